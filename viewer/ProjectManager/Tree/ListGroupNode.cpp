/*
 * Keeps a group's child nodes equal in number to the entries of a data list and sums up their
 * visibility for the group's row. recount() just marks the totals as stale and reports the row;
 * counted() renews them when data, getVisible or getFullData next asks. syncWithList adds or drops
 * rows at the end, with the model told before and after each change.
 */
#include "ProjectManager/Tree/ListGroupNode.h"

#include "ProjectManager/Tree/treeModel.h"

#include <utility>

ListGroupNode::ListGroupNode(const QString& nm, node* parent, treeModel* mod) : node(nm, parent, mod) {}

QVariant ListGroupNode::data(int column)
{
    switch (column) {
    case nameCol:
        counted();
        return name + countText;
    case valueCol:
        counted();
        return countText;
    case visCol: {
        // Testing for zero first makes an empty group unchecked, although 0 visible also equals 0
        // children. With three children, one visible gives a partial check and three a full one.
        const int visible = calculateVisible();
        visState = visible == 0 ? Qt::Unchecked
                                : (visible == childCount() ? Qt::Checked : Qt::PartiallyChecked);
        return int(visState);
    }
    default:
        return QVariant();
    }
}

QList<QVariant> ListGroupNode::getFullData()
{
    counted();
    return {name, isVisible};
}

bool ListGroupNode::getVisible()
{
    counted();
    return isVisible;
}

void ListGroupNode::setFullData(QList<QVariant> params)
{
    name = params.value(nameCol).toString();
    isVisible = params.value(visCol).toBool();
}

bool ListGroupNode::setGroupData(int column, const QVariant& value)
{
    switch (column) {
    case nameCol:
        name = value.toString();
        return true;
    case valueCol:
        recount();
        return true;
    case visCol:
        // Settles a pending count first; a stale flag left standing would let the next read
        // overwrite the value set below.
        counted();
        isVisible = value.toBool(); // until a child's change is counted
        for (int i = 0; i < childCount(); ++i)
            child(i)->setData(visCol, value);
        reportVisibilityChange();
        return true;
    default:
        return false;
    }
}

void ListGroupNode::recount()
{
    m_countStale = true;
    model->reportRowChanged(this);
}

void ListGroupNode::counted()
{
    // Clears the flag as it tests it, so repeated reads cost nothing until the next recount().
    if (!std::exchange(m_countStale, false))
        return;
    countText = calculatedString();
    isVisible = calculateVisible() > 0;
}

void ListGroupNode::reportVisibilityChange()
{
    if (childCount() == 0)
        return;
    model->reportRowChanged(this);
    model->reportChildrenChanged(this);
}

void ListGroupNode::appendItemNode(node* item)
{
    const int row = int(childs.size());
    model->beginInsertChildren(this, row, row);
    childs.append(item);
    model->endInsertChildren();
}

void ListGroupNode::syncWithList()
{
    const int size = listSize();
    const int before = int(childs.size());
    if (before == size)
        return;
    while (childs.size() < size)
        appendItemNode(createItemNode());
    // Compares the size from before the loop, so a list that has grown does not come here. Going
    // from 5 nodes to 3 entries announces rows 3 to 4 and takes them from the end; child i shows
    // entry i, so the remaining nodes need no reordering.
    if (before > size) {
        model->beginRemoveChildren(this, size, before - 1);
        while (childs.size() > size)
            takeChild(int(childs.size()) - 1);
        model->endRemoveChildren();
    }
    recount();
}

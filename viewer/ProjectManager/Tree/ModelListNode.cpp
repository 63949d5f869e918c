/*
 * Shows the group's name with a count of its ticked children and passes ticks down to them. The
 * check box is derived from the children, so a tick sets no flag on the group here.
 */
#include "ProjectManager/Tree/ModelListNode.h"

#include "ProjectManager/Tree/treeModel.h"

ModelListNode::ModelListNode(node* parent, treeModel* mod) : node(tr("Models"), parent, mod) {}

void ModelListNode::setVisualState(QVariant state)
{
    setVisualStateToChildren(state);
}

QVariant ModelListNode::data(int column)
{
    switch (column) {
    case nameCol: {
        // Counted anew at each call. A partly checked child does not count: three children, one
        // checked and one partly, give "(1/3)".
        int checked = 0;
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->data(visCol).toInt() == Qt::Checked)
                ++checked;
        return name + QStringLiteral("(%1/%2)").arg(checked).arg(childCount());
    }
    case visCol:
        return getVisualStateBasedOnChildren();
    default:
        return QVariant();
    }
}

bool ModelListNode::setData(int column, const QVariant& value)
{
    switch (column) {
    case nameCol: name = value.toString(); return true;
    case valueCol: return true;
    case visCol: setVisualState(value); return true;
    default: return false;
    }
}

void ModelListNode::removeChild(int index)
{
    if (index < 0 || index >= childs.size())
        return;
    // Must come before takeChild, as index addresses this child only while it is still in the
    // list.
    child(index)->setData(visCol, false);
    takeChild(index);
}

QMenu* ModelListNode::createMenu(QWidget* parentWindow)
{
    return menuOf(parentWindow, {tr("&Add"), tr("&Remove"), QString(), tr("Cache Manager"), QString(),
                                 tr("Zoom to fit"), QString(), tr("Select All"), tr("Select None"),
                                 tr("Invert Selection")});
}

#pragma once
// What the groups over a data list share (files, WMS sources, server connections): child
// i shows entry i of the list, through a proxy that all children share. The group shows
// its name with the count "(visible/children)", and a tri-state check box over its
// children (a partly visible child counts as visible). Entries that other code adds to or
// removes from the list reach the tree after the list's countChanged(): the group then
// appends item nodes, or drops its last ones, announcing the rows. GUI thread only.
#include "ProjectManager/Tree/node.h"

class ListGroupNode : public node {
    Q_OBJECT
public:
    QVariant data(int column) override;
    // name, isVisible
    QList<QVariant> getFullData() override;
    bool getVisible() override;
    // name from entry 0, isVisible from entry visCol
    void setFullData(QList<QVariant> params) override;

    // Appends or drops item nodes until there is one per list entry.
    void syncWithList();

protected:
    ListGroupNode(const QString& nm, node* parent, treeModel* mod);

    virtual int listSize() = 0;
    // A new item node bound to the shared proxy, not yet a child.
    virtual node* createItemNode() = 0;

    template <class List>
    void followList(List* list)
    {
        // Queued: a group's own change of the list is complete (rows announced) before it
        // compares the sizes.
        connect(list, &List::countChanged, this, &ListGroupNode::syncWithList, Qt::QueuedConnection);
        syncWithList();
    }
    // Appends the item node as the last row, announced.
    void appendItemNode(node* item);
    // The count text follows the children; the group is visible when any child is. Counted
    // when next asked for, not at each of ten thousand rows added or removed in a row.
    void recount();
    // Handles nameCol, valueCol (recount) and visCol (each child gets the value, then the
    // changes are reported); false for other columns.
    bool setGroupData(int column, const QVariant& value);
    void reportVisibilityChange();

    // countText and isVisible as the children are now.
    void counted();

    Qt::CheckState visState = Qt::Unchecked;

private:
    QString countText = QStringLiteral("(0/0)");
    bool m_countStale = false;
};

#pragma once
// An item node of the WMS sources or server connections group: it keeps no state of its
// own and shows the name and visible flag of the list entry at its row, through the
// group's shared item proxy. Every access first moves the proxy to the node's row. A row
// without an entry gives an empty name and false. GUI thread only.
#include "ProjectManager/Tree/node.h"

template <class ItemProxy, class ListProxy>
class NamedItemNode : public node {
public:
    void setProxy(ItemProxy* proxy) { srcData = proxy; }
    // Binds the shared proxy to the list of the group's list proxy.
    void setSrcData(ListProxy* list) { srcData->bindToList(list); }

    QVariant data(int column) override
    {
        const bool here = at(childNumber());
        switch (column) {
        case nameCol: return here ? srcData->getName() : QString("");
        case visCol: return here && srcData->getVisible();
        default: return QVariant();
        }
    }
    // A new name already listed is refused: names are unique in these lists.
    bool setData(int column, const QVariant& value) override
    {
        if (!at(childNumber()))
            return false;
        switch (column) {
        case nameCol:
            return srcData->setName(value.toString());
        case visCol:
            srcData->setVisible(value.toBool());
            if (parentNode)
                parentNode->setData(valueCol, QString());
            return true;
        default:
            return false;
        }
    }
    QList<QVariant> getFullData() override
    {
        if (!at(row()))
            return {QString(""), false};
        return {srcData->getName(), srcData->getVisible()};
    }
    // The node and the entry take the name of entry 0, the entry the visibility of entry visCol.
    void setFullData(QList<QVariant> params) override
    {
        name = params.value(nameCol).toString();
        if (!at(row()))
            return;
        srcData->setName(name);
        srcData->setVisible(params.value(visCol).toBool());
    }
    QPixmap getIcon() override { return treeIcon("WMS-source.png"); }
    int columnCount() override { return 3; }
    int childCount() override { return 0; }
    void removeChild(int) override {}

protected:
    NamedItemNode(const QString& nm, node* parent, treeModel* mod) : node(nm, parent, mod) {}
    // Moves the shared proxy to row r; false when the list has no entry there.
    bool at(int r) { return srcData->setIndex(r); }

    ItemProxy* srcData = nullptr;
};

#pragma once
// A group over a list of named entries with a visible flag (WMS sources, server
// connections): the list proxy, the item proxy its children share, and adding and removing
// entries together with their nodes. GUI thread only.
#include "ProjectManager/Tree/ListGroupNode.h"

#include <memory>

template <class List, class Item, class ListProxy, class ItemProxy, class ItemNode>
class NamedListGroup : public ListGroupNode {
public:
    ListProxy* getDataList() { return dataList.get(); }
    ItemNode* child(int index) const { return static_cast<ItemNode*>(node::child(index)); }

    // A new empty entry named and shown like `child` (which is not inserted).
    void addChild(node* child) override
    {
        if (!dataList->addEmptyEntry())
            return;
        tmpSrc->setIndex(dataList->getSize() - 1);
        tmpSrc->setName(child->getName());
        tmpSrc->setVisible(child->getVisible());
        appendItemNode(createItemNode());
    }
    // Removes every entry named like the one at `index`, then recounts.
    void removeChild(int index) override
    {
        if (index < 0 || index >= childs.size())
            return;
        takeChild(index);
        dataList->removeEntry(index);
        setData(valueCol, QString());
    }

protected:
    NamedListGroup(const QString& nm, node* parent, treeModel* mod)
        : ListGroupNode(nm, parent, mod)
        , dataList(std::make_unique<ListProxy>())
        , tmpSrc(std::make_unique<ItemProxy>())
    {
    }

    void bindList(List* list)
    {
        if (!list)
            return;
        dataList->setList(list);
        tmpSrc->bindToList(dataList.get());
        followList(list);
    }
    // False when an entry of that name is listed; otherwise appended, shown, given a node.
    ItemNode* addEntry(Item* entry)
    {
        if (dataList->isOnList(entry) || !dataList->addEntry(entry))
            return nullptr;
        auto* item = static_cast<ItemNode*>(createItemNode());
        appendItemNode(item);
        recount();
        return item;
    }
    int listSize() override { return dataList->getSize(); }
    node* createItemNode() override
    {
        auto* item = new ItemNode("noName", this, model);
        item->setProxy(tmpSrc.get());
        item->setSrcData(dataList.get());
        return item;
    }

    std::unique_ptr<ListProxy> dataList;
    std::unique_ptr<ItemProxy> tmpSrc;
};

#pragma once
// The shape shared by the accessors of the WMS source list and the server connection
// list: a list proxy for the whole list, and an item proxy for the entry at one position,
// shared by all nodes of a group. Entries are named and carry a visible flag; the lists
// show and hide them by name. A position outside the list gives null, an empty text or
// false. No lock. GUI thread only.
#include <QString>

#include <memory>

template <class List, class Item>
class NamedListProxy {
public:
    void setList(List* ls) { list = ls; }
    List* getList() const { return list; }
    int getSize() const { return list ? list->count() : 0; }
    // Null for an index outside the list.
    Item* itemAt(int index) const { return list && index >= 0 && index < list->count() ? list->at(index) : nullptr; }
    bool isOnList(Item* entry) const { return list && list->NameOnList(entry->Entry()); }
    // Appended unless its name is listed, then shown.
    bool addEntry(Item* entry)
    {
        if (!list || !list->Add(entry))
            return false;
        list->setVisible(entry->Entry());
        return true;
    }
    // Appends an empty entry; false (nothing added) when an entry of its name is listed.
    bool addEmptyEntry()
    {
        auto* entry = new Item();
        if (list && list->Add(entry))
            return true;
        delete entry;
        return false;
    }
    // Hides, then takes off the list, every entry named like the one at `index`.
    void removeEntry(int index)
    {
        if (!list)
            return;
        const QString name = list->GetNameAt(index);
        list->setHidden(name);
        list->Remove(name);
    }

private:
    List* list = nullptr;
};

template <class List, class Item>
class NamedItemProxy {
public:
    NamedItemProxy() : ownList(std::make_unique<List>()), list(ownList.get()) {}

    // Binds to the list of a list proxy; null is ignored.
    void bindToList(const NamedListProxy<List, Item>* ls)
    {
        if (ls)
            bindList(ls->getList());
    }
    bool setIndex(int i)
    {
        const bool valid = i >= 0 && i < list->count();
        index = valid ? i : 0;
        return valid;
    }
    Item* item() const { return index >= 0 && index < list->count() ? list->at(index) : nullptr; }
    QString getName() const
    {
        Item* e = item();
        return e ? e->Entry() : QString("");
    }
    // False, nothing renamed, when another entry has that name: names are unique on
    // these lists, and removing by name must take one entry only.
    bool setName(const QString& nm)
    {
        Item* e = item();
        if (!e)
            return false;
        if (e->Entry() != nm && list->NameOnList(nm))
            return false;
        e->setEntryName(nm);
        return true;
    }
    bool getVisible() const
    {
        const Item* e = item();
        return e && e->getVisible();
    }
    bool setVisible(bool value)
    {
        Item* e = item();
        if (!e)
            return false;
        const QString name = e->Entry();
        value ? list->setVisible(name) : list->setHidden(name);
        return true;
    }

protected:
    // Null is ignored.
    void bindList(List* ls)
    {
        if (ls)
            list = ls;
    }

private:
    int index = 0;
    std::unique_ptr<List> ownList;
    List* list;
};

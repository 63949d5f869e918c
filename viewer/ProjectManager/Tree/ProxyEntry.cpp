/*
 * Gives the tree's file groups access to a data list by position. A node moves the entry proxy to
 * its row with setIndex, then reads or changes the entry there. The position is checked again at
 * every access, since the list can shrink in between. Visibility changes through ProxyEntry go by
 * entry name to the list, not straight to the entry.
 */
#include "ProjectManager/Tree/ProxyEntry.h"

ProxyEntry::ProxyEntry()
    : ownList(std::make_unique<ListEntries>())
{
    list = ownList.get();
}

ProxyEntry::~ProxyEntry() = default;

ListEntry* ProxyEntry::entryLocked() const
{
    return index >= 0 && index < list->count() ? list->getListEntry(index) : nullptr;
}

bool ProxyEntry::setIndex(int i)
{
    QMutexLocker lock(&locker);
    const bool valid = i >= 0 && i < list->count();
    // With three entries, setIndex(5) returns false and leaves position 0, so a caller that
    // ignores the result reads the first entry.
    index = valid ? i : 0;
    return valid;
}

void ProxyEntry::setEntries(ListEntries* ls)
{
    if (!ls)
        return;
    QMutexLocker lock(&locker);
    // The position is kept when the list changes; entryLocked checks it against the new list.
    list = ls;
}

void ProxyEntry::setEntries(ProxyEntries* ls)
{
    if (ls)
        setEntries(ls->getList());
}

ListEntry* ProxyEntry::Entry()
{
    QMutexLocker lock(&locker);
    return entryLocked();
}

QString ProxyEntry::getName()
{
    QMutexLocker lock(&locker);
    const ListEntry* e = entryLocked();
    return e ? e->Entry() : QString();
}

bool ProxyEntry::setName(const QString& nm)
{
    QMutexLocker lock(&locker);
    ListEntry* e = entryLocked();
    if (!e)
        return false;
    e->setEntryName(nm);
    return true;
}

int ProxyEntry::getVisible()
{
    QMutexLocker lock(&locker);
    const ListEntry* e = entryLocked();
    return e ? e->getVisible() : VS_UNVISIBLE;
}

bool ProxyEntry::setVisible(bool value)
{
    QString name;
    ListEntries* target = nullptr;
    {
        QMutexLocker lock(&locker);
        const ListEntry* e = entryLocked();
        if (!e)
            return false;
        // Name and list are copied under the lock because the calls below run without it: QMutex
        // is not recursive, and a listener coming back to this proxy would block.
        name = e->Entry();
        target = list;
    }
    if (value)
        target->setVisible(name);
    else
        target->setHidden(name);
    return true;
}

int ProxyEntries::getSize()
{
    QMutexLocker lock(&locker);
    return list ? list->count() : 0;
}

ListEntry* ProxyEntries::getEntry(int index)
{
    QMutexLocker lock(&locker);
    return list && index >= 0 && index < list->count() ? list->getListEntry(index) : nullptr;
}

bool ProxyEntries::isOnList(const ListEntry* entry)
{
    QMutexLocker lock(&locker);
    return list && list->IsOnList(entry);
}

bool ProxyEntries::addEntry(ListEntry* entry)
{
    if (!list)
        return false;
    entry->setVisible(false);
    return list->Add(entry);
}

void ProxyEntries::addEntry(ProxyEntry*)
{
    if (!list)
        return;
    auto* entry = new ListEntry(QStringLiteral("noName"));
    // A refused entry still belongs to this method, so it is destroyed here.
    if (!list->Add(entry))
        delete entry;
}

void ProxyEntries::removeEntry(int index)
{
    const ListEntry* entry = getEntry(index);
    if (!entry)
        return;
    // Hiding comes first because it needs the name of an entry that still exists.
    list->setHidden(entry->Entry());
    list->Remove(index);
}

void ProxyEntries::removeEntries(int first, int last)
{
    if (list)
        list->hideAndRemove(first, last);
}

bool ProxyEntries::getListRange(double& min, double& max)
{
    return list && list->GetListIntRange(min, max);
}

bool ProxyEntries::getListElevation(double& min, double& max)
{
    return list && list->GetElevationRange(min, max);
}

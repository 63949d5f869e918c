#pragma once
// Accessors through which the nodes of a file group (point clouds, server downloads,
// rasters) reach their data list: ProxyEntries for the whole list, ProxyEntry for the entry
// at one position, shared by all nodes of the group (each node moves it to its own row
// before use). A position outside the list gives null, an empty text, 0 or false.
//
// GUI thread only. Each object serialises the calls made through it with a mutex of its
// own; the mutex is released before the list is asked to change, so that listeners of the
// list's signals may use the proxies again.
#include "Settings/ListEntries.h"

#include <QMutex>

#include <memory>

class ProxyEntries;

class ProxyEntry {
public:
    // Reads an empty list of its own until it is bound.
    ProxyEntry();
    ~ProxyEntry();

    // A valid position becomes the current one; otherwise position 0 and false.
    bool setIndex(int index);
    // Null is ignored.
    void setEntries(ListEntries* ls);
    void setEntries(ProxyEntries* ls);
    ListEntry* Entry();
    // The entry's full path; a null text at an invalid position.
    QString getName();
    bool setName(const QString& nm);
    // The entry's VisibleState (VS_UNVISIBLE at an invalid position).
    int getVisible();
    // Shown in all four views, or hidden in all, through the list (which emits its signals).
    bool setVisible(bool value);

private:
    ListEntry* entryLocked() const;

    int index = 0;
    ListEntries* list;
    std::unique_ptr<ListEntries> ownList;
    QMutex locker;
};

class ProxyEntries {
public:
    void setList(ListEntries* ls) { list = ls; }
    ListEntries* getList() const { return list; }
    int getSize();
    // Null for an index outside the list.
    ListEntry* getEntry(int index);
    bool isOnList(const ListEntry* entry);
    // The entry is made invisible, then appended unless its path is listed (then the listed
    // one is reloaded and false returned; `entry` stays the caller's).
    bool addEntry(ListEntry* entry);
    // Appends an entry for the file name "noName".
    void addEntry(ProxyEntry* item);
    // Hides the entry, then removes (destroys) it; nothing outside the list.
    void removeEntry(int index);
    // The same for the entries first..last, together (one count change for all).
    void removeEntries(int first, int last);
    bool getListRange(double& min, double& max);
    bool getListElevation(double& min, double& max);

private:
    QMutex locker;
    ListEntries* list = nullptr;
};

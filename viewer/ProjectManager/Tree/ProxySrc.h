#pragma once
// Accessors of the WMS source list for the WMS group and its nodes (see NamedEntryProxy).
#include "ProjectManager/Tree/NamedEntryProxy.h"
#include "Settings/SrcEntries.h"

class ProxySrcList : public NamedListProxy<SrcEntries, SrcEntry> {
public:
    SrcEntry* getEntry(int index) const { return itemAt(index); }
};

class ProxySrc : public NamedItemProxy<SrcEntries, SrcEntry> {
public:
    void setSrcEntries(SrcEntries* ls) { bindList(ls); }
    void setSrcEntries(ProxySrcList* ls) { bindToList(ls); }
    SrcEntry* srcEntry() const { return item(); }
};

#pragma once
// Accessors of the server connection list for the connections group and its nodes (see
// NamedEntryProxy).
#include "ProjectManager/Tree/NamedEntryProxy.h"
#include "Server/VexalServerConnectionInfos.h"

class ProxyQSConnList : public NamedListProxy<VexalServerConnectionInfos, VexalServerConnectionInfo> {
public:
    VexalServerConnectionInfo* getQSConnInfo(int index) const { return itemAt(index); }
};

class ProxyQSConn : public NamedItemProxy<VexalServerConnectionInfos, VexalServerConnectionInfo> {
public:
    void setQSConnEntries(VexalServerConnectionInfos* ls) { bindList(ls); }
    void setQSConnEntries(ProxyQSConnList* ls) { bindToList(ls); }
    VexalServerConnectionInfo* QSConnInfo() const { return item(); }
};

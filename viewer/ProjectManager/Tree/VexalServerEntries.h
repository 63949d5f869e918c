#pragma once
// The "Server connections" group over the project's server connection records. A checked
// connection is a target of area downloads. Its connections keep no state of their own,
// so they are interchangeable views of the records at their rows. GUI thread only.
#include "ProjectManager/Tree/NamedListGroup.h"
#include "ProjectManager/Tree/VexalServerEntry.h"

using ConnectionGroupBase = NamedListGroup<VexalServerConnectionInfos, VexalServerConnectionInfo,
                                           ProxyQSConnList, ProxyQSConn, VexalServerEntry>;

class VexalServerEntries : public ConnectionGroupBase {
    Q_OBJECT
public:
    VexalServerEntries(const QString& nm, node* parent, treeModel* mod);

    void setSrcList(VexalServerConnectionInfos* data) { bindList(data); }
    // False when a record of that name is listed; otherwise the record is appended, gets a
    // node and is shown (ticked), and the group recounts.
    bool addChild(VexalServerConnectionInfo* child);
    using ConnectionGroupBase::addChild;

    // The recount (valueCol) answers false.
    bool setData(int column, const QVariant& value) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    QString getType() override { return "VexalServerEntries"; }
    bool hasPureName() override { return true; }
    // The group has no edit dialog.
    commonDelegate* getDelegate(QWidget*) override { return nullptr; }
};

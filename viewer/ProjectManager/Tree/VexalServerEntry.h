#pragma once
// One connection of the "Server connections" group: the name and visibility (selected for
// downloads) of the record at its row, and after the name, while the server is gone, that
// the connection is lost, with why in its tool tip (its menu then connects again); its
// extent is the record's project box. GUI thread only.
#include "ProjectManager/Tree/NamedItemNode.h"
#include "ProjectManager/Tree/ProxyQSConn.h"

class VexalServerEntry : public NamedItemNode<ProxyQSConn, ProxyQSConnList> {
    Q_OBJECT
public:
    VexalServerEntry(const QString& nm, node* parent, treeModel* mod);

    QString getName() override { return data(nameCol).toString(); }
    // "connection lost" and the reason, while it is.
    Trouble trouble() override;
    bool getBoundingBox(SDoubleBBox& bbox) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    QString getType() override { return "VexalServerEntry"; }
    // A connection has no edit dialog.
    commonDelegate* getDelegate(QWidget*) override { return nullptr; }
};

#pragma once
// One WMS source of the "WMS Sources" group: the name and visibility of the source at its
// row; its extent is the source's coordinate-system bounds in local coordinates.
// GUI thread only.
#include "ProjectManager/Tree/NamedItemNode.h"
#include "ProjectManager/Tree/ProxySrc.h"

class velkorSrc : public NamedItemNode<ProxySrc, ProxySrcList> {
    Q_OBJECT
public:
    velkorSrc(const QString& nm, node* parent, treeModel* mod);

    bool getBoundingBox(SDoubleBBox& bbox) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    QString getType() override { return "velkor_src"; }
    commonDelegate* getDelegate(QWidget* parent) override;
};

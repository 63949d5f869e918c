#pragma once
// The "WMS Sources" group over the project's WMS source list. Its sources keep no state
// of their own, so they are interchangeable views of the entries at their rows.
// GUI thread only.
#include "ProjectManager/Tree/NamedListGroup.h"
#include "ProjectManager/Tree/velkorSrc.h"

using SrcGroupBase = NamedListGroup<SrcEntries, SrcEntry, ProxySrcList, ProxySrc, velkorSrc>;

class velkorSrcList : public SrcGroupBase {
    Q_OBJECT
public:
    velkorSrcList(const QString& nm, node* parent, treeModel* mod);

    // The count and check boxes follow the list: a source switched on or off anywhere (a
    // project read, a map server declined) is counted as it is.
    void setSrcList(SrcEntries* data);
    // False when a source of that name is listed; otherwise the source is appended, shown,
    // given a node and counted.
    bool addChild(SrcEntry* child) { return addEntry(child) != nullptr; }
    using SrcGroupBase::addChild;

    bool setData(int column, const QVariant& value) override { return setGroupData(column, value); }
    QMenu* createMenu(QWidget* parentWindow) override;
    QString getType() override { return "velkor_srcList"; }
    bool hasPureName() override { return true; }
    commonDelegate* getDelegate(QWidget* parent) override;
};

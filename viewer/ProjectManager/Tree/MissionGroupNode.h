#pragma once
// The "Mission" group: the parent of the one mission node, created with the tree so that
// it exists before a mission is loaded. Its check box follows the mission node; removing
// the mission node tells the panel, which forgets the mission. GUI thread only.
#include "ProjectManager/Tree/node.h"

class MissionGroupNode : public node {
    Q_OBJECT
public:
    MissionGroupNode(const QString& nm, node* parent, treeModel* mod);

    // visCol: the children's state, or the group's own flag while it has none.
    QVariant data(int column) override;
    // visCol: the group and every child take the value.
    bool setData(int column, const QVariant& value) override;
    void removeChild(int index) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    QString getType() override { return "missionGroup"; }
    // A mission the project lists and could not read is said on the group (none: empty).
    void setTrouble(const Trouble& trouble) { m_trouble = trouble; }
    Trouble trouble() override { return m_trouble; }

private:
    Trouble m_trouble;
};

/*
 * Gives the group row a check box that follows its children, and reports a removed child to the
 * tree's host.
 */
#include "ProjectManager/Tree/MissionGroupNode.h"

#include "ProjectManager/Tree/IProjectTreeHost.h"
#include "ProjectManager/Tree/treeModel.h"

MissionGroupNode::MissionGroupNode(const QString& nm, node* parent, treeModel* mod) : node(nm, parent, mod)
{
    type = "missionGroup";
}

QVariant MissionGroupNode::data(int column)
{
    if (column == visCol && childCount() > 0)
        return getVisualStateBasedOnChildren();
    return node::data(column);
}

bool MissionGroupNode::setData(int column, const QVariant& value)
{
    if (column != visCol)
        return node::setData(column, value);
    // The own flag is kept in step, since it is what the group shows once it has no children.
    isVisible = value.toBool();
    setVisualStateToChildren(isVisible);
    return true;
}

void MissionGroupNode::removeChild(int index)
{
    if (index < 0 || index >= childs.size())
        return;
    // The child is taken out first, so the host is told when the group no longer holds it.
    takeChild(index);
    model->host().missionRemoved();
}

QMenu* MissionGroupNode::createMenu(QWidget* parentWindow)
{
    return menuOf(parentWindow, {tr("&Add"), tr("&Remove"), QString(), tr("Display &On"), tr("Display O&ff"),
                                 QString(), tr("Zoom to fit")});
}

/*
 * Adds connection records to their group as ticked nodes and supplies the group's answers to
 * column changes and its menu.
 */
#include "ProjectManager/Tree/VexalServerEntries.h"

VexalServerEntries::VexalServerEntries(const QString& nm, node* parent, treeModel* mod)
    : ConnectionGroupBase(nm, parent, mod)
{
    type = "VexalServerEntries";
}

bool VexalServerEntries::addChild(VexalServerConnectionInfo* child)
{
    VexalServerEntry* item = addEntry(child);
    if (!item)
        return false;
    // Ticking through the node sets the record's flag and makes the group recount.
    item->setData(visCol, true);
    return true;
}

bool VexalServerEntries::setData(int column, const QVariant& value)
{
    // setGroupData stands first so that it also runs for valueCol.
    return setGroupData(column, value) && column != valueCol;
}

QMenu* VexalServerEntries::createMenu(QWidget* parentWindow)
{
    return menuOf(parentWindow, {tr("&Add"), tr("&Remove"), QString(), tr("Display &On"), tr("Display O&ff"),
                                 QString(), tr("Select All"), tr("Select None"), tr("Invert Selection")});
}

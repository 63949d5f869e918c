/*
 * Answers for one connection by moving the group's shared proxy to its own row and reading the
 * record found there.
 */
#include "ProjectManager/Tree/VexalServerEntry.h"

VexalServerEntry::VexalServerEntry(const QString& nm, node* parent, treeModel* mod)
    : NamedItemNode(nm, parent, mod)
{
    type = "VexalServerEntry";
}

bool VexalServerEntry::getBoundingBox(SDoubleBBox& bbox)
{
    // The proxy may still stand at a sibling's row, so it is moved before the record is read; a
    // row without a record gives false.
    VexalServerConnectionInfo* record = at(childNumber()) ? srcData->QSConnInfo() : nullptr;
    return record && record->GetBBox(&bbox);
}

node::Trouble VexalServerEntry::trouble()
{
    VexalServerConnectionInfo* record = at(childNumber()) ? srcData->QSConnInfo() : nullptr;
    // An empty reason means no trouble, whatever the connection id holds.
    if (!record || record->m_lostReason.isEmpty())
        return {};
    // A connection that never opened this run was not lost: it is not connected.
    return {record->m_ConnectionId.isEmpty() ? tr("not connected") : tr("connection lost"), record->m_lostReason};
}

QMenu* VexalServerEntry::createMenu(QWidget* parentWindow)
{
    return menuOf(parentWindow, {tr("Zoom to fit"), tr("&Download all data"), tr("Connect again"), QString(),
                                 tr("&Remove"),
                                 QString(), tr("Display &On"), tr("Display O&ff"), QString(),
                                 tr("Select All"), tr("Select None"), tr("Invert Selection")});
}

/*
 * Maps each dialog kind to a newly allocated dialog, passing the parent on to its constructor.
 */
#include "ProjectManager/Tree/Dialogs/NodeDialogFactory.h"

#include "ProjectManager/Tree/Dialogs/NameVisibleDialogs.h"
#include "ProjectManager/Tree/Dialogs/markerDialog.h"
#include "ProjectManager/Tree/Dialogs/markersDialog.h"
#include "ProjectManager/Tree/Dialogs/nodeDialog.h"

commonDelegate* NodeDialogFactory::create(NodeDialogKind kind, QWidget* parent)
{
    // With no default case, a compiler can warn when a new kind is not handled here. A value
    // outside the enum ends at the null pointer below, so callers may receive null.
    switch (kind) {
    case NodeDialogKind::Node: return new nodeDialog(parent);
    case NodeDialogKind::Entries: return new entriesDialog(parent);
    case NodeDialogKind::Entry: return new entryDialog(parent);
    case NodeDialogKind::Src: return new srcDialog(parent);
    case NodeDialogKind::SrcList: return new srcListDialog(parent);
    case NodeDialogKind::Marker: return new markerDialog(parent);
    case NodeDialogKind::Markers: return new markersDialog(parent);
    }
    return nullptr;
}

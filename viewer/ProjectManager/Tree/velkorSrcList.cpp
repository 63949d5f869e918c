/*
 * Fills in the source group: it binds the entry list and follows its visibility signal, describes
 * the context menu as a row of labels, and gets the editing delegate from the dialog factory.
 */
#include "ProjectManager/Tree/velkorSrcList.h"

#include "ProjectManager/Tree/INodeDialogFactory.h"

velkorSrcList::velkorSrcList(const QString& nm, node* parent, treeModel* mod) : SrcGroupBase(nm, parent, mod)
{
    type = "velkor_srcList";
}

void velkorSrcList::setSrcList(SrcEntries* data)
{
    // A null list is passed on as well; only the signal below needs a real one.
    bindList(data);
    if (data)
        connect(data, &SrcEntries::visibleChanged, this, [this] {
            recount();
            reportVisibilityChange();
        });
}

QMenu* velkorSrcList::createMenu(QWidget* parentWindow)
{
    return menuOf(parentWindow, {tr("&Add"), tr("&Remove"), QString(), tr("Display &On"), tr("Display O&ff"),
                                 QString(), tr("Zoom to fit"), QString(), tr("Select All"),
                                 tr("Select None"), tr("Invert Selection")});
}

commonDelegate* velkorSrcList::getDelegate(QWidget* parent)
{
    return dialogFactory().create(NodeDialogKind::SrcList, parent);
}

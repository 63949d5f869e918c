/*
 * Shows one map source under its group, turning the bounds in its definition into a bounding box
 * and supplying its menu and dialog.
 */
#include "ProjectManager/Tree/velkorSrc.h"

#include "ProjectManager/Tree/INodeDialogFactory.h"
#include "WMS/WMSRange.h"

velkorSrc::velkorSrc(const QString& nm, node* parent, treeModel* mod) : NamedItemNode(nm, parent, mod)
{
    type = "velkor_src";
}

bool velkorSrc::getBoundingBox(SDoubleBBox& bbox)
{
    // srcEntry() is asked only after at() has accepted the node's row. Without an entry or its
    // data, bbox stays untouched.
    const SrcEntry* entry = at(childNumber()) ? srcData->srcEntry() : nullptr;
    wmssourcedef def;
    if (!entry || !entry->GetData(&def))
        return false;
    SDoubleRect extent;
    extent.m_XMin = def.srs.minx;
    extent.m_YMin = def.srs.miny;
    extent.m_XMax = def.srs.maxx;
    extent.m_YMax = def.srs.maxy;
    WMSRange range(extent);
    // The bounds are given in the source's own EPSG system, so the box must be read after this
    // conversion.
    range.convertFromEPSG(def.getEPSGCode(), def.reverseXY);
    const SDoubleRect& local = range.getBBox();
    bbox.m_XMin = local.m_XMin;
    bbox.m_YMin = local.m_YMin;
    bbox.m_XMax = local.m_XMax;
    bbox.m_YMax = local.m_YMax;
    // The definition's bounds carry no heights, so the box is flat at zero.
    bbox.m_ZMin = bbox.m_ZMax = 0.0;
    return true;
}

QMenu* velkorSrc::createMenu(QWidget* parentWindow)
{
    return menuOf(parentWindow, {tr("&Add"), tr("&Remove"), QString(), tr("&Properties"), tr("Info"),
                                 QString(), tr("Display &On"), tr("Display O&ff"), QString(),
                                 tr("Zoom to fit"), QString(), tr("Select All"), tr("Select None"),
                                 tr("Invert Selection"), QString()});
}

commonDelegate* velkorSrc::getDelegate(QWidget* parent)
{
    return dialogFactory().create(NodeDialogKind::Src, parent);
}

/*
 * Keeps four corners and their box in step while an area moves between local coordinates and a
 * source's EPSG system. Each public change ends by recomputing the box from the corners. The two
 * conversions mirror each other's steps, but going out, taking the box and coming back gives a
 * quadrilateral around the first area, not the area itself.
 */
#include "WMS/WMSRange.h"

#include "Settings/ViewerState.h"
#include "Tools/CoordsysInfo.h"

#include <utility>

void WMSRange::generateFromBBox(const SDoubleRect& box)
{
    // An inverted box is not put right: XMin 10 and XMax 0 come back as 10 and 0, because left
    // corners feed only XMin and right ones only XMax.
    points.lowerLeftCorner = CVector2d(box.m_XMin, box.m_YMin);
    points.lowerRightCorner = CVector2d(box.m_XMax, box.m_YMin);
    points.upperLeftCorner = CVector2d(box.m_XMin, box.m_YMax);
    points.upperRightCorner = CVector2d(box.m_XMax, box.m_YMax);
    calcBBoxFromPoints();
}

void WMSRange::generateFromRangePoints(const WMSRangePoints& corners)
{
    points = corners;
    calcBBoxFromPoints();
}

// Each bound looks only at the two corners on its side.
void WMSRange::calcBBoxFromPoints()
{
    const WMSRangePoints& p = points;
    bbox.m_XMin = std::min(p.lowerLeftCorner.m_X, p.upperLeftCorner.m_X);
    bbox.m_YMin = std::min(p.lowerLeftCorner.m_Y, p.lowerRightCorner.m_Y);
    bbox.m_XMax = std::max(p.upperRightCorner.m_X, p.lowerRightCorner.m_X);
    bbox.m_YMax = std::max(p.upperRightCorner.m_Y, p.upperLeftCorner.m_Y);
}

// Exchanges x and y of every corner, then gives the corners their roles again.
void WMSRange::swapPointsXY()
{
    // For x 0..10 and y 100..120, the upper left (0,120) becomes (120,0) and must now serve as
    // lower right. Without new roles the box would take its bounds from the wrong corners.
    auto swapped = [](const CVector2d& v) { return CVector2d(v.m_Y, v.m_X); };
    const CVector2d ll = swapped(points.lowerLeftCorner);
    const CVector2d lr = swapped(points.lowerRightCorner);
    const CVector2d ul = swapped(points.upperLeftCorner);
    const CVector2d ur = swapped(points.upperRightCorner);

    WMSRangePoints n;
    n.lowerLeftCorner = ll.m_X <= ul.m_X ? ll : ul;
    n.lowerRightCorner = ll.m_X <= ul.m_X ? ul : ll;
    n.upperLeftCorner = lr.m_X <= ur.m_X ? lr : ur;
    n.upperRightCorner = lr.m_X <= ur.m_X ? ur : lr;
    // These swaps matter for skewed corners: first the left and right pairs are separated by x,
    // then each pair is ordered by y.
    if (n.lowerRightCorner.m_X < n.upperLeftCorner.m_X)
        std::swap(n.lowerRightCorner, n.upperLeftCorner);
    if (n.upperRightCorner.m_X < n.lowerLeftCorner.m_X)
        std::swap(n.upperRightCorner, n.lowerLeftCorner);
    if (n.lowerLeftCorner.m_Y > n.upperLeftCorner.m_Y)
        std::swap(n.lowerLeftCorner, n.upperLeftCorner);
    if (n.lowerRightCorner.m_Y > n.upperRightCorner.m_Y)
        std::swap(n.lowerRightCorner, n.upperRightCorner);
    points = n;
    calcBBoxFromPoints();
}

void WMSRange::convertFromEPSG(int epsgCode, bool reverseXY)
{
    convertFromEPSG(epsgCode, reverseXY, appstate.coordInfo);
}

void WMSRange::convertFromEPSG(int epsgCode, bool reverseXY, CoordsysInfo& cs)
{
    // The swap comes first here and last in convertToEPSG, since only external values follow the
    // source's axis order.
    if (axesSwapped(epsgCode, reverseXY, cs))
        swapPointsXY();
    for (CVector2d* corner : {&points.lowerLeftCorner, &points.lowerRightCorner,
                              &points.upperLeftCorner, &points.upperRightCorner}) {
        cs.coordsFromExternal(corner->m_X, corner->m_Y, epsgCode, &corner->m_X, &corner->m_Y);
        corner->m_X -= cs.GetOriginX();
        corner->m_Y -= cs.GetOriginY();
    }
    calcBBoxFromPoints();
}

void WMSRange::convertToEPSG(int epsgCode, bool reverseXY)
{
    convertToEPSG(epsgCode, reverseXY, appstate.coordInfo);
}

void WMSRange::convertToEPSG(int epsgCode, bool reverseXY, CoordsysInfo& cs)
{
    for (CVector2d* corner : {&points.lowerLeftCorner, &points.lowerRightCorner,
                              &points.upperLeftCorner, &points.upperRightCorner}) {
        const double x = corner->m_X + cs.GetOriginX();
        const double y = corner->m_Y + cs.GetOriginY();
        cs.coordsToExternal(x, y, epsgCode, &corner->m_X, &corner->m_Y);
    }
    if (axesSwapped(epsgCode, reverseXY, cs))
        swapPointsXY();
    calcBBoxFromPoints();
}

bool WMSRange::axesSwapped(int epsgCode, bool reverseXY, const CoordsysInfo& cs)
{
    // The two flags cancel out: a system with vertical x and reverseXY set needs no swap.
    return cs.IsXVertical(epsgCode) != reverseXY;
}

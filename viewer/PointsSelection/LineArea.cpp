/*
 * Turns a polyline drawn in a view into planes and tests points against them. The constructor
 * makes one plane across the drawing direction at each vertex and one along each segment;
 * containsPoint uses the first set to find the segment and the second to find the side. The
 * bounding planes only enclose the area roughly.
 */
#include "PointsSelection/LineArea.h"

#include "Cameras/Camera.h"

#include <stdexcept>

LineArea::LineArea(const QList<CVector3d>& points, const Camera& camera, const CVector3d& globalOrigin, bool under)
    : underLine(under)
{
    if (points.size() < 2)
        throw std::invalid_argument("LineArea - not enough points");
    const CMatrix3d& toCamera = camera.getGlobalToCamera();
    CVector3d extreme = toCamera * points.first();
    CVector3d x = camera.getXAxis();
    CVector3d z = camera.getZAxis();
    // Drawn from right to left: the same side stays over (under) the line.
    if ((toCamera * points[1]).m_X < extreme.m_X) {
        x = x * -1.0;
        z = z * -1.0;
    }
    for (int i = 0; i < points.size(); ++i) {
        segmentsRangePlanes.push_back(CPlane(points[i], x));
        if (i >= 1)
            segmentLinePlanes.push_back(CPlane(points[i], z.CrossProduct(points[i] - points[i - 1])));
        const CVector3d c = toCamera * points[i];
        // Over the line the lowest vertex sets the bound, under it the highest, so no part of the
        // area is cut off.
        if (underLine ? c.m_Y > extreme.m_Y : c.m_Y < extreme.m_Y)
            extreme.m_Y = c.m_Y;
    }
    const CVector3d y = camera.getYAxis();
    boundingPlanes = {CPlane(points.first() + globalOrigin, x), CPlane(points.last() + globalOrigin, x * -1.0),
                      CPlane(camera.getCameraToGlobal() * extreme + globalOrigin, underLine ? y * -1.0 : y)};
}

bool LineArea::containsPoint(const float* coords) const
{
    size_t vertex = 0;
    // With vertices at 0, 10 and 20 along x, a point at 12 stops at vertex 2 and is tested against
    // segment 1.
    while (vertex < segmentsRangePlanes.size() && segmentsRangePlanes[vertex].PlaneSide(coords) != CPlane::SIDE_BACK)
        ++vertex;
    if (vertex == segmentsRangePlanes.size() || vertex == 0)
        return false;
    const int side = segmentLinePlanes[vertex - 1].PlaneSide(coords);
    return underLine ? side == CPlane::SIDE_BACK : side == CPlane::SIDE_FRONT;
}

/*
 * Turns two opposite corners of a drawn rectangle into four edge planes, built once relative to
 * the global origin for testing points and once shifted by that origin for culling.
 */
#include "PointsSelection/RectArea.h"

#include "Cameras/Camera.h"
#include "VelkorGeometry/GeometricProc.h"

#include <utility>

namespace {
Planes edgePlanes(const CVector3d& leftUpper, const CVector3d& rightLower, const CVector3d& x, const CVector3d& y)
{
    // The normals point into the rectangle: x and -y from the left upper corner, -x and y from the
    // right lower one.
    return {CPlane(leftUpper, x), CPlane(leftUpper, y * -1.0), CPlane(rightLower, x * -1.0), CPlane(rightLower, y)};
}
} // namespace

RectArea::RectArea(CVector3d first, CVector3d second, const Camera& camera, const CVector3d& globalOrigin)
{
    requireOrthographic(camera, "RectArea");
    // The first corner becomes the left upper one, the second the right lower one.
    if (first.m_X > second.m_X)
        std::swap(first.m_X, second.m_X);
    if (first.m_Y < second.m_Y)
        std::swap(first.m_Y, second.m_Y);
    // Corners given as (3, 1) and (1, 4) have become (1, 4) and (3, 1) by now.
    const CVector3d f = camera.getCameraToGlobal() * first;
    const CVector3d s = camera.getCameraToGlobal() * second;
    const CVector3d x = camera.getXAxis();
    const CVector3d y = camera.getYAxis();
    planesInLocalOrigin = edgePlanes(f, s, x, y);
    planesInGlobalOrigin = edgePlanes(f + globalOrigin, s + globalOrigin, x, y);
}

bool RectArea::containsPoint(const float* coords) const
{
    return GeometricProc::PointInsidePlanes(coords, planesInLocalOrigin);
}

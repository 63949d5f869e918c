/*
 * Measures squared distances from points to a line of sight and keeps the nearest point that
 * passes the filter. The caller owns the best distance and passes it from buffer to buffer, so one
 * search can span many of them.
 */
#include "FunctionStack/SnapKernel.h"

#include <cmath>

SnapLine::SnapLine(const CVector3d& center, const CVector3d& direction)
    : m_cx(center.m_X), m_cy(center.m_Y), m_cz(center.m_Z)
{
    const double length = direction.GetLength();
    // The negated test also treats a NaN length as zero.
    m_zero = !(length > 0.0);
    if (!m_zero) {
        // With a unit direction, the length of the cross product in distance2() is the distance
        // itself. For a centre at the origin and direction (0, 0, 5), the point (3, 4, 9) gives 16
        // + 9 = 25, a distance of 5.
        m_ux = direction.m_X / length;
        m_uy = direction.m_Y / length;
        m_uz = direction.m_Z / length;
    }
}

double SnapLine::distance(const CVector3d& p) const
{
    return std::sqrt(distance2(p.m_X, p.m_Y, p.m_Z));
}

SnapFilter::SnapFilter(const QSet<quint16>& classes, const QList<CPlane>& absolutePlanes, const CVector3d& origin,
                       ProfileContainment profile)
    : m_profile(std::move(profile))
{
    for (const quint16 u : classes) {
        // One bit per class: class 70 sets bit 6 of word 1. The 1024 words cover all 65536 codes.
        m_classMask[u >> 6] |= std::uint64_t(1) << (u & 63);
    }
    // n.(p + origin) + s = n.p + (n.origin + s): the same plane for relative points.
    for (const CPlane& plane : absolutePlanes)
        m_planes.emplace_back(plane.GetNormal(), plane.GetShift() + plane.GetNormal().DotProduct(origin));
}

bool SnapFilter::accepts(double x, double y, double z) const
{
    const CVector3d p(x, y, z);
    for (const CPlane& plane : m_planes) {
        if (plane.PlaneSide(p) == CPlane::SIDE_BACK)
            return false;
    }
    return !m_profile || m_profile(p);
}

bool examinePoints(const PointsBuffer& buffer, const SnapLine& line, const SnapFilter& filter, double& best2,
                   CVector3d& best)
{
    const float* coords = buffer.coords;
    const ClassCode* classes = buffer.containsClasses ? buffer.classes : nullptr;
    const bool otherTests = filter.hasOtherTests();
    int taken = -1;
    for (int i = 0; i < buffer.pointsCount; ++i) {
        // A buffer without classes skips this test, so its points pass whatever the view shows.
        if (classes && !filter.hasClass(classes[i]))
            continue;
        const double x = coords[3 * i], y = coords[3 * i + 1], z = coords[3 * i + 2];
        const double d2 = line.distance2(x, y, z);
        // Of equally near points the first one stays, and a NaN distance is rejected. Testing this
        // before accepts() spares most points the costlier plane and profile tests.
        if (!(d2 < best2))
            continue;
        if (otherTests && !filter.accepts(x, y, z))
            continue;
        best2 = d2;
        taken = i;
    }
    // Neither best nor best2 has changed here, so the caller's earlier answer survives.
    if (taken < 0)
        return false;
    best = CVector3d(coords[3 * taken], coords[3 * taken + 1], coords[3 * taken + 2]);
    return true;
}

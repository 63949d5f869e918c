#pragma once
// The inner loop of the snapper: finds, in one buffer of points, the point nearest to a line
// of sight that passes the view's class, clipping and profile filters and is strictly nearer
// than the best so far. Coordinates relative to the global origin throughout. Plain values;
// the snapper's thread only.
#include "fileio/ClassCode.h"
#include "FunctionStack/IProfilerManager.h"
#include "PointsInternal/PointsBuffer.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QSet>

#include <cstdint>
#include <vector>

// The infinite line through a centre along a direction (of any length but zero; a zero
// direction measures the distance from the centre).
class SnapLine {
public:
    SnapLine(const CVector3d& center, const CVector3d& direction);
    double distance2(double x, double y, double z) const
    {
        const double dx = x - m_cx, dy = y - m_cy, dz = z - m_cz;
        const double px = dy * m_uz - dz * m_uy;
        const double py = dz * m_ux - dx * m_uz;
        const double pz = dx * m_uy - dy * m_ux;
        return m_zero ? dx * dx + dy * dy + dz * dz : px * px + py * py + pz * pz;
    }
    double distance(const CVector3d& p) const;

private:
    double m_cx, m_cy, m_cz;
    double m_ux = 0.0, m_uy = 0.0, m_uz = 0.0;
    bool m_zero = false;
};

// Which points may be taken: classes shown in the view, inside every clipping plane, inside
// the profile in the profile view.
class SnapFilter {
public:
    SnapFilter() = default;
    // Planes in absolute coordinates; origin is the global origin the points are relative to.
    SnapFilter(const QSet<quint16>& classes, const QList<CPlane>& absolutePlanes, const CVector3d& origin,
               ProfileContainment profile);
    bool hasClass(ClassCode c) const { return (m_classMask[c >> 6] >> (c & 63)) & 1u; }
    // The tests after the class and the distance: planes and profile.
    bool accepts(double x, double y, double z) const;
    bool hasOtherTests() const { return !m_planes.empty() || bool(m_profile); }

private:
    std::vector<std::uint64_t> m_classMask = std::vector<std::uint64_t>(1024, 0);
    Planes m_planes; // moved to relative coordinates
    ProfileContainment m_profile;
};

// Examines the buffer's points in order; when one is taken, best2 (squared distance) and best
// follow it. Returns whether any point was taken.
bool examinePoints(const PointsBuffer& buffer, const SnapLine& line, const SnapFilter& filter, double& best2,
                   CVector3d& best);

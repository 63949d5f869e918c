/*
 * Turns a polyline into slabs and converts points between global and unrolled profile coordinates.
 * segments() does the groundwork: it drops unusable pieces, lays the rest end to end and gives
 * each a transform and four inward planes. The other queries rebuild that list on each call, so
 * they follow the current points, up direction and width; containment() instead keeps the list it
 * was made with. Inside tests use the planes, while the conversions choose one slab and apply its
 * transform or the inverse.
 */
#include "CrossSections/ProfileShape.h"

#include "Common/BaseClass.h"
#include "VelkorGeometry/GeometricProc.h"

#include <cmath>
#include <memory>

namespace {

// The finite test comes into play for a zero-length segment, whose axis is 0 times infinity and so
// not a number.
bool isUsable(const CVector3d& v)
{
    return std::isfinite(v.m_X) && std::isfinite(v.m_Y) && std::isfinite(v.m_Z) && v.GetLength() > 0.0;
}

// Relies on the plane order set in segments(): 0 is the start, 1 the end, 2 and 3 the sides. The
// flags leave the start or end open; the sides are tested in any case.
bool insideAll(const CVector3d& p, const std::array<CPlane, 4>& planes, bool withStart, bool withEnd)
{
    for (int i = 0; i < 4; ++i) {
        if ((i == 0 && !withStart) || (i == 1 && !withEnd))
            continue;
        if (planes[size_t(i)].PlaneSide(p) == CPlane::SIDE_BACK)
            return false;
    }
    return true;
}

} // namespace

QList<ProfileShape::Segment> ProfileShape::segments() const
{
    QList<Segment> out;
    double pos = 0.0;
    for (int i = 0; i + 1 < points.size(); ++i) {
        Segment s;
        s.prev = points[i];
        s.next = points[i + 1];
        s.length = (s.next - s.prev).GetLength();
        const CVector3d axis = (s.next - s.prev) * (1.0 / s.length);
        // Zero when the segment runs along the up direction, which leaves no way to tell across
        // from along.
        const CVector3d side = upDirection.CrossProduct(axis);
        if (!(s.length > 0.0) || !isUsable(axis) || !isUsable(side))
            continue;
        s.axis = axis;
        s.side = side.GetNormalized();
        s.pos = pos;
        // Advances for kept segments alone, so a dropped one leaves no gap in the unrolled
        // profile.
        pos += s.length;
        out.append(s);
    }
    const double half = pos / 2;
    for (Segment& s : out) {
        // Segment frame: X across (-side), Y along the axis, Z up; not orthonormal for a
        // sloping segment, hence the general inverse.
        CMatrix3d frame;
        frame.SetXAxis(s.side * -1.0);
        frame.SetYAxis(s.axis);
        frame.SetZAxis(upDirection);
        frame.SetTranslation(s.prev);
        CMatrix3d shift;
        // Centres the profile on Y = 0, which needs the full length and hence a second pass.
        // Lengths 6 and 4 give half = 5, so the slabs cover Y -5 to 1 and 1 to 5.
        shift.SetTranslation(CVector3d(0.0, -half + s.pos, 0.0));
        s.globalToSegment = shift * frame.GetInverted();
        const CVector3d across = s.side * (width / 2);
        s.planes = {CPlane(s.prev, s.axis), CPlane(s.next, s.axis * -1.0), CPlane(s.prev - across, s.side),
                    CPlane(s.prev + across, s.side * -1.0)};
    }
    return out;
}

double ProfileShape::totalLength() const
{
    double total = 0.0;
    for (const Segment& s : segments())
        total += s.length;
    return total;
}

bool ProfileShape::contains(const CVector3d& global) const
{
    for (const Segment& s : segments())
        if (insideAll(global, s.planes, true, true))
            return true;
    return false;
}

ProfileContainment ProfileShape::containment() const
{
    // The list is shared by copies of the returned function and is never written again, so later
    // changes to the shape do not reach it.
    auto slabs = std::make_shared<const QList<Segment>>(segments());
    return [slabs](const CVector3d& p) {
        for (const Segment& s : *slabs)
            if (insideAll(p, s.planes, true, true))
                return true;
        return false;
    };
}

CVector3d ProfileShape::profileFromGlobal(const CVector3d& global) const
{
    const QList<Segment> list = segments();
    const Segment* best = nullptr;
    double bestDistance = 0.0;
    for (int i = 0; i < list.size(); ++i) {
        // The first slab is open at its start and the last at its end. With lengths 6 and 4, a
        // point 2 beyond the end gets Y = 7.
        if (!insideAll(global, list[i].planes, i > 0, i + 1 < list.size()))
            continue;
        const double d = GeometricProc::PointLineDistance(list[i].prev, list[i].next, global, nullptr);
        if (!best || d < bestDistance) {
            best = &list[i];
            bestDistance = d;
        }
    }
    return best ? best->globalToSegment * global : CVector3d();
}

CVector3d ProfileShape::globalFromProfile(const CVector3d& profile) const
{
    const QList<Segment> list = segments();
    if (list.isEmpty())
        return CVector3d();
    double total = 0.0;
    for (const Segment& s : list)
        total += s.length;
    // Stays the last segment when no end lies beyond Y. With lengths 6 and 4, Y = 1 is not below
    // the first end at 1 and goes to the second segment.
    int chosen = int(list.size()) - 1;
    for (int i = 0; i < list.size(); ++i)
        if (-total / 2 + list[i].pos + list[i].length > profile.m_Y) {
            chosen = i;
            break;
        }
    return list[chosen].globalToSegment.GetInverted() * profile;
}

SDoubleBBox ProfileShape::boxInProfileCoords() const
{
    const double half = totalLength() / 2;
    return SDoubleBBox{-width / 2, -half, -height / 2, width / 2, half, height / 2};
}

SDoubleBBox ProfileShape::boxInGlobalCoords() const
{
    // Starts empty and grows by eight corners per segment; corners of neighbouring slabs differ at
    // a bend, so both ends of each are merged.
    SDoubleBBox box;
    SDoubleBBox_init(box);
    const CVector3d up = upDirection * (height / 2);
    for (const Segment& s : segments()) {
        const CVector3d across = s.side * (width / 2);
        for (const CVector3d& p : {s.prev, s.next})
            for (const CVector3d& c : {p + across + up, p + across - up, p - across + up, p - across - up})
                GeometricProc::mergeBBoxWithPoint(box, c);
    }
    return box;
}

#include "VelkorGeometry/GeometricProc.h"

#include "Common/BaseClass.h"

#include <algorithm>
#include <cmath>

namespace GeometricProc {

namespace {

// The six box planes in their fixed order: XMin, XMax, YMin, YMax, ZMin, ZMax.
template <typename Container>
void appendBBoxPlanes(const SDoubleBBox& b, Container& planes)
{
    planes.push_back(CPlane(CVector3d(b.m_XMin, 0, 0), CVector3d(1, 0, 0)));
    planes.push_back(CPlane(CVector3d(b.m_XMax, 0, 0), CVector3d(-1, 0, 0)));
    planes.push_back(CPlane(CVector3d(0, b.m_YMin, 0), CVector3d(0, 1, 0)));
    planes.push_back(CPlane(CVector3d(0, b.m_YMax, 0), CVector3d(0, -1, 0)));
    planes.push_back(CPlane(CVector3d(0, 0, b.m_ZMin), CVector3d(0, 0, 1)));
    planes.push_back(CPlane(CVector3d(0, 0, b.m_ZMax), CVector3d(0, 0, -1)));
}

// Corners in the order the box test visits them: the ZMin face counter-clockwise from
// (XMin, YMin), then the ZMax face in the same way.
void boxCorners(const SDoubleBBox& b, CVector3d (&corners)[8])
{
    corners[0] = CVector3d(b.m_XMin, b.m_YMin, b.m_ZMin);
    corners[1] = CVector3d(b.m_XMin, b.m_YMax, b.m_ZMin);
    corners[2] = CVector3d(b.m_XMax, b.m_YMax, b.m_ZMin);
    corners[3] = CVector3d(b.m_XMax, b.m_YMin, b.m_ZMin);
    corners[4] = CVector3d(b.m_XMin, b.m_YMin, b.m_ZMax);
    corners[5] = CVector3d(b.m_XMin, b.m_YMax, b.m_ZMax);
    corners[6] = CVector3d(b.m_XMax, b.m_YMax, b.m_ZMax);
    corners[7] = CVector3d(b.m_XMax, b.m_YMin, b.m_ZMax);
}

} // namespace

void GetBBoxPlanes(const SDoubleBBox& bbox, std::list<CPlane>& planes)
{
    planes.clear();
    appendBBoxPlanes(bbox, planes);
}

void GetBBoxPlanes(const SDoubleBBox& bbox, Planes& planes)
{
    planes.clear();
    planes.reserve(6);
    appendBBoxPlanes(bbox, planes);
}

Planes GetRectPlanes(const SDoubleRect& rect)
{
    Planes planes;
    planes.reserve(4);
    planes.push_back(CPlane(CVector3d(rect.m_XMin, 0, 0), CVector3d(1, 0, 0)));
    planes.push_back(CPlane(CVector3d(rect.m_XMax, 0, 0), CVector3d(-1, 0, 0)));
    planes.push_back(CPlane(CVector3d(0, rect.m_YMin, 0), CVector3d(0, 1, 0)));
    planes.push_back(CPlane(CVector3d(0, rect.m_YMax, 0), CVector3d(0, -1, 0)));
    return planes;
}

bool GetRectPlanes(const CVector3d& xAxis, const CVector3d& zAxis, const CVector3d& center,
                   double width, double height, CPlane* planes)
{
    // Only the plane that xAxis spans with zAxis matters: X is rebuilt perpendicular to Z.
    CVector3d y = zAxis.CrossProduct(xAxis);
    if (!(y.GetLength() > 0.0))
        return false;
    y.Normalize();
    const CVector3d x = y.CrossProduct(zAxis).GetNormalized();
    const CVector3d halfX = x * (0.5 * width);
    const CVector3d halfY = y * (0.5 * height);
    planes[0] = CPlane(center + halfX, x * -1.0);
    planes[1] = CPlane(center + halfY, y * -1.0);
    planes[2] = CPlane(center - halfX, x);
    planes[3] = CPlane(center - halfY, y);
    return true;
}

bool GetRectPlanes(const CVector3d& xAxis, const CVector3d& zAxis, const CVector3d& center,
                   double width, double height, Planes& planes)
{
    CPlane sides[4];
    if (!GetRectPlanes(xAxis, zAxis, center, width, height, sides))
        return false;
    planes.insert(planes.end(), std::begin(sides), std::end(sides));
    return true;
}

bool GetFrustumPlanes(const CVector3d& xAxis, const CVector3d& zAxis, const CVector3d& center,
                      double left, double right, double bottom, double top, double nearDist,
                      Planes& planes)
{
    const CVector3d z = zAxis.GetNormalized();
    CVector3d y = z.CrossProduct(xAxis);
    if (!(y.GetLength() > 0.0))
        return false;
    y.Normalize();
    const CVector3d x = y.CrossProduct(z).GetNormalized();
    const CVector3d toNear = z * nearDist;

    // The eye looks along -Z; each side plane contains the eye and one window edge.
    const CVector3d leftEdge = (x * left - toNear).GetNormalized();
    const CVector3d rightEdge = (x * right - toNear).GetNormalized();
    const CVector3d bottomEdge = (y * bottom - toNear).GetNormalized();
    const CVector3d topEdge = (y * top - toNear).GetNormalized();
    planes.push_back(CPlane(center, leftEdge.CrossProduct(y)));
    planes.push_back(CPlane(center, y.CrossProduct(rightEdge)));
    planes.push_back(CPlane(center, x.CrossProduct(bottomEdge)));
    planes.push_back(CPlane(center, topEdge.CrossProduct(x)));
    planes.push_back(CPlane(center - toNear, y.CrossProduct(x)));
    return true;
}

QList<CPlane> getMovedPlanes(const QList<CPlane>& planes, const CVector3d& shift)
{
    QList<CPlane> moved;
    moved.reserve(planes.size());
    for (const CPlane& p : planes)
        moved.append(CPlane(p.GetNormal(), p.GetShift() - p.GetNormal().DotProduct(shift)));
    return moved;
}

TElementSide IsBBoxInsidePlanes(const SDoubleBBox& bbox, const Planes& planes)
{
    CVector3d corners[8];
    boxCorners(bbox, corners);
    bool allInside = true;
    for (const CPlane& plane : planes) {
        bool someIn = false;
        bool someOut = false;
        for (const CVector3d& corner : corners) {
            if (plane.PlaneSide(corner) == CPlane::SIDE_FRONT) {
                someIn = true;
            } else {
                someOut = true;
                allInside = false;
            }
            if (someIn && someOut)
                break;
        }
        if (someOut && !someIn)
            return esOutside;
    }
    return allInside ? esInside : esPartial;
}

bool IsPointInsidePlanes(const CVector3d& point, const Planes& planes)
{
    for (const CPlane& plane : planes) {
        if (plane.PlaneSide(point) == CPlane::SIDE_BACK)
            return false;
    }
    return true;
}

bool PointInsidePlanes(const CVector3d& point, const Planes& planes)
{
    return IsPointInsidePlanes(point, planes);
}

bool PointInsidePlanes(const float* point, const Planes& planes)
{
    for (const CPlane& plane : planes) {
        if (plane.PlaneSide(point) == CPlane::SIDE_BACK)
            return false;
    }
    return true;
}

bool IsPointInRect(const SDoubleRect& rect, const CVector2d& point)
{
    return rect.m_XMin <= point.m_X && point.m_X <= rect.m_XMax && rect.m_YMin <= point.m_Y
        && point.m_Y <= rect.m_YMax;
}

bool IsPointInsideBox(const CVector3d& point, const SDoubleBBox& bbox)
{
    return bbox.m_XMin <= point.m_X && point.m_X <= bbox.m_XMax && bbox.m_YMin <= point.m_Y
        && point.m_Y <= bbox.m_YMax && bbox.m_ZMin <= point.m_Z && point.m_Z <= bbox.m_ZMax;
}

bool LinePlaneIntersection(const CVector3d& p1, const CVector3d& p2, const CPlane& plane,
                           CVector3d* intersection, bool* inside)
{
    const CVector3d v = p2 - p1;
    const CVector3d& n = plane.GetNormal();
    const double nv = n.DotProduct(v);
    if (nv == 0.0)
        return false;
    // n * (-shift) is the plane's point nearest the origin when n has unit length.
    const double t = n.DotProduct(n * -plane.GetShift() - p1) / nv;
    if (intersection)
        *intersection = p1 + v * t;
    if (inside)
        *inside = t >= 0.0 && t <= 1.0;
    return true;
}

bool LineLineIntersection(const CVector2d& p1, const CVector2d& d1, const CVector2d& p2,
                          const CVector2d& d2, CVector2d* intersection)
{
    const double m = d1.m_X * d2.m_Y - d2.m_X * d1.m_Y;
    if (!(std::fabs(m) > 0.0))
        return false;
    const double t = (d2.m_X * (p1.m_Y - p2.m_Y) - d2.m_Y * (p1.m_X - p2.m_X)) / m;
    if (intersection)
        *intersection = p1 + d1 * t;
    return true;
}

bool segmentSegmentIntersection(const CVector2d& a, const CVector2d& b, const CVector2d& c,
                                const CVector2d& d, CVector2d& intersection)
{
    // The crossing test runs in single precision (as the selection tools always did), so
    // nearly parallel segments count as parallel; the point itself is computed in double.
    const float den = float((d.m_Y - c.m_Y) * (b.m_X - a.m_X) - (d.m_X - c.m_X) * (b.m_Y - a.m_Y));
    const float num1 = float((d.m_X - c.m_X) * (a.m_Y - c.m_Y) - (d.m_Y - c.m_Y) * (a.m_X - c.m_X));
    const float num2 = float((b.m_X - a.m_X) * (a.m_Y - c.m_Y) - (b.m_Y - a.m_Y) * (a.m_X - c.m_X));
    if (den == 0.0f)
        return false;
    const float u1 = num1 / den;
    const float u2 = num2 / den;
    if (u1 < 0.0f || u1 > 1.0f || u2 < 0.0f || u2 > 1.0f)
        return false;
    LineLineIntersection(a, b - a, c, d - c, &intersection);
    return true;
}

bool LineLineDistance(const CVector3d& p1l1, const CVector3d& p2l1, const CVector3d& p1l2,
                      const CVector3d& p2l2, CVector3d& onLine1, CVector3d& onLine2)
{
    constexpr double kEps = 1e-9; // absolute, not relative to the line lengths
    auto degenerate = [](const CVector3d& v) {
        return std::fabs(v.m_X) < kEps && std::fabs(v.m_Y) < kEps && std::fabs(v.m_Z) < kEps;
    };
    const CVector3d p13 = p1l1 - p1l2;
    const CVector3d p43 = p2l2 - p1l2;
    if (degenerate(p43))
        return false;
    const CVector3d p21 = p2l1 - p1l1;
    if (degenerate(p21))
        return false;

    const double d1343 = p13.DotProduct(p43);
    const double d4321 = p43.DotProduct(p21);
    const double d1321 = p13.DotProduct(p21);
    const double d4343 = p43.DotProduct(p43);
    const double d2121 = p21.DotProduct(p21);
    const double denom = d2121 * d4343 - d4321 * d4321;
    if (std::fabs(denom) < kEps)
        return false;
    const double mua = (d1343 * d4321 - d1321 * d4343) / denom;
    const double mub = (d1343 + d4321 * mua) / d4343;
    onLine1 = p1l1 + p21 * mua;
    onLine2 = p1l2 + p43 * mub;
    return true;
}

double PointLineDistance(const CVector3d& l1, const CVector3d& l2, const CVector3d& p, double* t)
{
    const CVector3d v = l2 - l1;
    const double param = (p - l1).DotProduct(v) / v.DotProduct(v);
    if (t)
        *t = param;
    return (l1 + v * param - p).GetLength();
}

SDoubleBBox getMergedBBox(const SDoubleBBox& a, const SDoubleBBox& b)
{
    SDoubleBBox r = a;
    SDoubleBBox_SumRange(r, b);
    return r;
}

SDoubleRect getMergedRect(const SDoubleRect& r1, const SDoubleRect& r2)
{
    SDoubleRect r;
    r.m_XMin = std::min(r1.m_XMin, r2.m_XMin);
    r.m_YMin = std::min(r1.m_YMin, r2.m_YMin);
    r.m_XMax = std::max(r1.m_XMax, r2.m_XMax);
    r.m_YMax = std::max(r1.m_YMax, r2.m_YMax);
    return r;
}

void mergeBBoxWithPoint(SDoubleBBox& bbox, const CVector3d& point)
{
    if (bbox.m_XMin > point.m_X)
        bbox.m_XMin = point.m_X;
    if (bbox.m_YMin > point.m_Y)
        bbox.m_YMin = point.m_Y;
    if (bbox.m_ZMin > point.m_Z)
        bbox.m_ZMin = point.m_Z;
    if (bbox.m_XMax < point.m_X)
        bbox.m_XMax = point.m_X;
    if (bbox.m_YMax < point.m_Y)
        bbox.m_YMax = point.m_Y;
    if (bbox.m_ZMax < point.m_Z)
        bbox.m_ZMax = point.m_Z;
}

SDoubleRect getMovedRect(const SDoubleRect& rect, const CVector2d& shift)
{
    SDoubleRect r;
    r.m_XMin = rect.m_XMin + shift.m_X;
    r.m_XMax = rect.m_XMax + shift.m_X;
    r.m_YMin = rect.m_YMin + shift.m_Y;
    r.m_YMax = rect.m_YMax + shift.m_Y;
    return r;
}

SDoubleBBox getMovedBBox(const SDoubleBBox& bbox, double dx, double dy, double dz)
{
    SDoubleBBox r = bbox;
    r.m_XMin += dx;
    r.m_XMax += dx;
    r.m_YMin += dy;
    r.m_YMax += dy;
    r.m_ZMin += dz;
    r.m_ZMax += dz;
    return r;
}

SDoubleBBox getBBoxRelativeTo(const SDoubleBBox& bbox, const CVector3d& origin)
{
    // Adding the negated origin gives the very bits subtracting it does.
    return getMovedBBox(bbox, -origin.m_X, -origin.m_Y, -origin.m_Z);
}

SDoubleRect ScaleRect(const SDoubleRect& rect, double factor)
{
    if (factor == 1.0)
        return rect; // exactly, without the rounding of centre +- half-extent
    const double cx = (rect.m_XMin + rect.m_XMax) / 2.0;
    const double cy = (rect.m_YMin + rect.m_YMax) / 2.0;
    const double hx = (rect.m_XMax - rect.m_XMin) / 2.0 * factor;
    const double hy = (rect.m_YMax - rect.m_YMin) / 2.0 * factor;
    SDoubleRect r;
    r.m_XMin = cx - hx;
    r.m_XMax = cx + hx;
    r.m_YMin = cy - hy;
    r.m_YMax = cy + hy;
    return r;
}

SDoubleBBox getTransformedBBox(const SDoubleBBox& bbox, const CMatrix3d& matrix)
{
    const CVector3d corners[8] = {
        {bbox.m_XMin, bbox.m_YMin, bbox.m_ZMin}, {bbox.m_XMax, bbox.m_YMin, bbox.m_ZMin},
        {bbox.m_XMax, bbox.m_YMin, bbox.m_ZMax}, {bbox.m_XMin, bbox.m_YMin, bbox.m_ZMax},
        {bbox.m_XMin, bbox.m_YMax, bbox.m_ZMin}, {bbox.m_XMax, bbox.m_YMax, bbox.m_ZMin},
        {bbox.m_XMax, bbox.m_YMax, bbox.m_ZMax}, {bbox.m_XMin, bbox.m_YMax, bbox.m_ZMax},
    };
    SDoubleBBox r;
    SDoubleBBox_init(r);
    for (const CVector3d& corner : corners)
        mergeBBoxWithPoint(r, matrix * corner);
    return r;
}

CVector3d snapSecPoint45DegToAxes(const CVector3d& first, const CVector3d& second)
{
    // Close to tan 22.5 and tan 67.5 degrees; these decimal values are the contract.
    constexpr double kHorizontalLimit = 0.414;
    constexpr double kDiagonalLimit = 2.414;
    CVector3d r = second;
    const double dx = second.m_X - first.m_X;
    const double dy = second.m_Y - first.m_Y;
    if (dx == 0.0) {
        r.m_X = first.m_X;
        return r;
    }
    const double tan = std::fabs(dy / dx);
    if (tan < kHorizontalLimit) {
        r.m_Y = first.m_Y;
    } else if (tan < kDiagonalLimit) {
        const double l = (std::fabs(dx) + std::fabs(dy)) / 2.0;
        r.m_X = dx < 0.0 ? first.m_X - l : first.m_X + l;
        r.m_Y = dy < 0.0 ? first.m_Y - l : first.m_Y + l;
    } else {
        r.m_X = first.m_X;
    }
    return r;
}

} // namespace GeometricProc

/*
 * Holds a marker's vertices and geometry type, and derives closing, bounds and plane measures from
 * them. The type can be set apart from the vertices, so code that changes one must see to the
 * other; hasVerticesForKind() tells whether there are enough vertices for the type. Perimeter and
 * area count only the sides stored, so an open ring needs closeArea() first.
 */
#include "Markers/Marker.h"

#include <cmath>

namespace {

// The kind tests look at the type without its 2.5D (or ISO Z/M) flags.
OGRwkbGeometryType flat(OGRwkbGeometryType type)
{
    return wkbFlatten(type);
}

bool closeTo(double a, double b)
{
    return std::fabs(a - b) < 0.0001;
}

} // namespace

Marker::Marker(const QString& name, double x, double y, double z) : m_type(wkbPoint25D), m_name(name)
{
    m_coords.emplace_back(x, y, z);
}

QString Marker::GetGroupName() const
{
    return m_group.isEmpty() ? QStringLiteral("Default") : m_group;
}

void Marker::Clear()
{
    m_type = wkbUnknown;
    m_name.clear();
    m_group.clear();
    m_coords.clear();
}

void Marker::AddCoords(const double3& global, const CVector3d& origin)
{
    m_coords.emplace_back(global.getX() - origin.m_X, global.getY() - origin.m_Y, global.getZ() - origin.m_Z);
}

bool Marker::SetTypeFromCoords()
{
    m_type = wkbUnknown;
    const size_t n = m_coords.size();
    if (n == 0)
        return false;
    if (n == 1) {
        m_type = wkbPoint25D;
    } else if (n < 4) {
        // A ring needs three corners and the repeated first vertex, so 2 or 3 vertices are a line
        // even when the ends meet.
        m_type = wkbLineString25D;
    } else {
        m_type = isClosed() ? wkbPolygon25D : wkbLineString25D;
    }
    return true;
}

bool Marker::isClosed() const
{
    if (m_coords.empty())
        return false;
    // A single vertex is both first and last and so counts as closed.
    const double3& a = m_coords.front();
    const double3& b = m_coords.back();
    return closeTo(a.getX(), b.getX()) && closeTo(a.getY(), b.getY()) && closeTo(a.getZ(), b.getZ());
}

// Goes by the type already set: SetTypeFromCoords() makes an open ring a line, which is left alone
// here. Three corners become four vertices, the least hasVerticesForKind() accepts for an area.
void Marker::closeArea()
{
    if (IsPolygonMarker() && !m_coords.empty() && !isClosed())
        m_coords.push_back(m_coords.front());
}

bool Marker::GetBBox(SDoubleBBox& bbox) const
{
    return GetBBox(bbox, CVector3d(0, 0, 0));
}

bool Marker::GetBBox(SDoubleBBox& bbox, const CVector3d& origin) const
{
    if (m_coords.empty())
        return false;
    SDoubleBBox_init(bbox);
    for (const double3& c : m_coords) {
        bbox.m_XMin = std::min(bbox.m_XMin, c.getX());
        bbox.m_YMin = std::min(bbox.m_YMin, c.getY());
        bbox.m_ZMin = std::min(bbox.m_ZMin, c.getZ());
        bbox.m_XMax = std::max(bbox.m_XMax, c.getX());
        bbox.m_YMax = std::max(bbox.m_YMax, c.getY());
        bbox.m_ZMax = std::max(bbox.m_ZMax, c.getZ());
    }
    // The vertices are relative, so the origin is added once at the end: x from 2 to 5 with an
    // origin of 100 gives 102 to 105.
    bbox.m_XMin += origin.m_X;
    bbox.m_XMax += origin.m_X;
    bbox.m_YMin += origin.m_Y;
    bbox.m_YMax += origin.m_Y;
    bbox.m_ZMin += origin.m_Z;
    bbox.m_ZMax += origin.m_Z;
    return true;
}

double Marker::GetPerimeter() const
{
    if (!IsPolygonMarker())
        return 0.0;
    double sum = 0.0;
    // Heights are left out. The test is `i + 1 < size()` because `size() - 1` would wrap to a huge
    // number without vertices.
    for (size_t i = 0; i + 1 < m_coords.size(); ++i)
        sum += std::hypot(m_coords[i + 1].getX() - m_coords[i].getX(), m_coords[i + 1].getY() - m_coords[i].getY());
    return sum;
}

// The shoelace formula on the plane projection; the stored ring repeats its first vertex.
double Marker::GetArea() const
{
    if (!IsPolygonMarker())
        return 0.0;
    // The square (0,0), (2,0), (2,2), (0,2), (0,0) adds 0, 0, 8 and 0, so its area is 4. The sign
    // of the sum depends on the ring's direction, hence fabs().
    double s = 0.0;
    for (size_t i = 0; i + 1 < m_coords.size(); ++i)
        s += (m_coords[i].getX() - m_coords[i + 1].getX()) * (m_coords[i].getY() + m_coords[i + 1].getY());
    return std::fabs(s) / 2.0;
}

bool Marker::IsPointMarker() const
{
    return flat(m_type) == wkbPoint;
}

bool Marker::IsLineStringMarker() const
{
    return flat(m_type) == wkbLineString;
}

bool Marker::IsPolygonMarker() const
{
    return flat(m_type) == wkbPolygon;
}

bool Marker::IsMultiPoint25Marker() const
{
    return flat(m_type) == wkbMultiPoint;
}

bool Marker::hasVerticesForKind() const
{
    const size_t n = m_coords.size();
    if (IsPointMarker())
        return n >= 1;
    if (IsLineStringMarker() || IsMultiPoint25Marker())
        return n >= 2;
    if (IsPolygonMarker())
        return n >= 4;
    return false;
}

DzMarker::DzMarker(const CVector3d& startPoint, const CVector3d& endPoint)
{
    AddCoords(double3(startPoint.m_X, startPoint.m_Y, startPoint.m_Z));
    AddCoords(double3(endPoint.m_X, endPoint.m_Y, endPoint.m_Z));
    // Set explicitly, since SetTypeFromCoords() would make two vertices a line.
    SetType(wkbMultiPoint25D);
    SetVisible(true);
}

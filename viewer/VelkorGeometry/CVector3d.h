#pragma once
// A 3D point or vector of doubles: the coordinate type of cameras, views, tools and
// planes. Plain value type, any thread. The cross product is right-handed.
#include "Common/BaseClass.h"
#include "Common/GeometryStructs.h"

#include <QMetaType>

class CVector3d {
public:
    CVector3d() = default;
    CVector3d(double x, double y, double z) : m_X(x), m_Y(y), m_Z(z) {}
    CVector3d(const SVector3d& v) : m_X(v.x), m_Y(v.y), m_Z(v.z) {}
    CVector3d(const double3& p) : m_X(p.getX()), m_Y(p.getY()), m_Z(p.getZ()) {}

    CVector3d& operator=(const SVector3d& v);
    operator SVector3d() const { return SVector3d{m_X, m_Y, m_Z}; }
    operator SVector3f() const { return SVector3f{float(m_X), float(m_Y), float(m_Z)}; }

    double GetLength() const;
    // Length of the projection on the X-Y plane.
    double GetLength2D() const;
    // Divide by GetLength() without a check: a zero vector gives non-numbers, so callers
    // that can meet one test the length first.
    void Normalize();
    CVector3d GetNormalized() const;
    double DotProduct(const CVector3d& v) const { return m_X * v.m_X + m_Y * v.m_Y + m_Z * v.m_Z; }
    // this x v
    CVector3d CrossProduct(const CVector3d& v) const;

    CVector3d operator*(double f) const { return CVector3d(m_X * f, m_Y * f, m_Z * f); }
    CVector3d& operator*=(double f);
    CVector3d operator+(const CVector3d& v) const { return CVector3d(m_X + v.m_X, m_Y + v.m_Y, m_Z + v.m_Z); }
    CVector3d& operator+=(const CVector3d& v);
    CVector3d operator-(const CVector3d& v) const { return CVector3d(m_X - v.m_X, m_Y - v.m_Y, m_Z - v.m_Z); }
    // Exact comparison of all three components.
    bool operator==(const CVector3d& v) const { return m_X == v.m_X && m_Y == v.m_Y && m_Z == v.m_Z; }
    bool operator!=(const CVector3d& v) const { return !(*this == v); }

    double m_X = 0.0;
    double m_Y = 0.0;
    double m_Z = 0.0;
};

Q_DECLARE_METATYPE(CVector3d)

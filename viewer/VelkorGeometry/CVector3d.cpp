#include "VelkorGeometry/CVector3d.h"

#include <cmath>

CVector3d& CVector3d::operator=(const SVector3d& v)
{
    m_X = v.x;
    m_Y = v.y;
    m_Z = v.z;
    return *this;
}

double CVector3d::GetLength() const
{
    return std::sqrt(m_X * m_X + m_Y * m_Y + m_Z * m_Z);
}

double CVector3d::GetLength2D() const
{
    return std::sqrt(m_X * m_X + m_Y * m_Y);
}

void CVector3d::Normalize()
{
    const double length = GetLength();
    m_X /= length;
    m_Y /= length;
    m_Z /= length;
}

CVector3d CVector3d::GetNormalized() const
{
    CVector3d v(*this);
    v.Normalize();
    return v;
}

CVector3d CVector3d::CrossProduct(const CVector3d& v) const
{
    return CVector3d(m_Y * v.m_Z - v.m_Y * m_Z, m_Z * v.m_X - v.m_Z * m_X, m_X * v.m_Y - v.m_X * m_Y);
}

CVector3d& CVector3d::operator*=(double f)
{
    m_X *= f;
    m_Y *= f;
    m_Z *= f;
    return *this;
}

CVector3d& CVector3d::operator+=(const CVector3d& v)
{
    m_X += v.m_X;
    m_Y += v.m_Y;
    m_Z += v.m_Z;
    return *this;
}

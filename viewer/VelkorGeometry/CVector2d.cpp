#include "VelkorGeometry/CVector2d.h"

#include <cmath>

double CVector2d::GetLength() const
{
    return std::sqrt(m_X * m_X + m_Y * m_Y);
}

void CVector2d::Normalize()
{
    const double length = GetLength();
    m_X /= length;
    m_Y /= length;
}

CVector2d CVector2d::GetNormalized() const
{
    CVector2d v(*this);
    v.Normalize();
    return v;
}

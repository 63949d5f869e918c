#include "VelkorGeometry/CQuaternion.h"

#include <cmath>

CQuaternion::CQuaternion(double angle, const CVector3d& axis)
{
    const double s = std::sin(angle / 2.0);
    m_X = axis.m_X * s;
    m_Y = axis.m_Y * s;
    m_Z = axis.m_Z * s;
    m_A = std::cos(angle / 2.0);
}

#include "VelkorGeometry/CPlane.h"

#include "VelkorGeometry/GeometricProc.h"

CPlane::CPlane(const CVector3d& point, const CVector3d& normal)
    : m_Normal(normal.GetNormalized())
{
    m_Shift = -point.DotProduct(m_Normal);
}

bool CPlane::LinePlaneIntersection(const CVector3d& p1, const CVector3d& p2, CVector3d* intersection,
                                   bool* inside) const
{
    return GeometricProc::LinePlaneIntersection(p1, p2, *this, intersection, inside);
}

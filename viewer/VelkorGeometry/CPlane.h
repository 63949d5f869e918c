#pragma once
// An oriented plane: the points p with n.p + shift = 0. The front side is the side the
// normal points to. Plane side is the one classification primitive of the system:
// region tests, cube culling and per-point clipping all reduce to PlaneSide. Plain value
// type, any thread.
#include "VelkorGeometry/CVector3d.h"

#include <QList>
#include <QMetaType>

#include <vector>

class CPlane {
public:
    static constexpr int SIDE_FRONT = 1;
    static constexpr int SIDE_BACK = -1;
    static constexpr int SIDE_ONPLANE = 0;

    CPlane() = default; // the plane z = 0, front side up
    // Through point, with the normal normalised.
    CPlane(const CVector3d& point, const CVector3d& normal);
    // Both stored unchanged, without normalising (moved and stored planes).
    CPlane(const CVector3d& normal, double shift) : m_Normal(normal), m_Shift(shift) {}

    const CVector3d& GetNormal() const { return m_Normal; }
    double GetShift() const { return m_Shift; }

    // SIDE_FRONT when n.p + shift > 0, SIDE_BACK when < 0, SIDE_ONPLANE otherwise
    // (also when the value is not a number).
    int PlaneSide(const CVector3d& p) const
    {
        const double s = m_Normal.DotProduct(p) + m_Shift;
        return s > 0.0 ? SIDE_FRONT : (s < 0.0 ? SIDE_BACK : SIDE_ONPLANE);
    }

    // For three consecutive floats, in the per-point clipping loops: the value is summed in
    // double and rounded to float before the sign test, so a value too small for a float
    // counts as on the plane.
    int PlaneSide(const float* p) const
    {
        const float s = float(m_Normal.m_X * double(p[0]) + m_Normal.m_Y * double(p[1])
                              + m_Normal.m_Z * double(p[2]) + m_Shift);
        return s > 0.0f ? SIDE_FRONT : (s < 0.0f ? SIDE_BACK : SIDE_ONPLANE);
    }

    // The crossing of the line p1-p2 with this plane (GeometricProc::LinePlaneIntersection).
    bool LinePlaneIntersection(const CVector3d& p1, const CVector3d& p2, CVector3d* intersection,
                               bool* inside) const;

    bool operator==(const CPlane& o) const { return m_Normal == o.m_Normal && m_Shift == o.m_Shift; }
    bool operator!=(const CPlane& o) const { return !(*this == o); }

private:
    CVector3d m_Normal{0.0, 0.0, 1.0};
    double m_Shift = 0.0;
};

// A plane set describes the convex region on the front side of all its planes (normals
// point inwards); an empty set imposes no restriction.
using Planes = std::vector<CPlane>;

Q_DECLARE_METATYPE(CPlane)

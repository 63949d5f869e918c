#pragma once
// A rotation quaternion: vector part (m_X, m_Y, m_Z), scalar part m_A. Angles are in
// radians. Plain value type, any thread.
#include "VelkorGeometry/CVector3d.h"

class CQuaternion {
public:
    CQuaternion() = default;
    CQuaternion(double x, double y, double z, double a) : m_X(x), m_Y(y), m_Z(z), m_A(a) {}
    // The rotation by angle about axis. The axis is used as given: pass a unit vector.
    CQuaternion(double angle, const CVector3d& axis);

    double m_X = 0.0;
    double m_Y = 0.0;
    double m_Z = 0.0;
    double m_A = 1.0;
};

#pragma once
// A 4x4 transformation matrix of doubles, stored column by column as OpenGL expects:
// element index = column * 4 + row. Elements 0-2, 4-6 and 8-10 are the images of the X,
// Y and Z axes, 12-14 the translation. Plain value type, any thread.
#include "VelkorGeometry/CQuaternion.h"
#include "VelkorGeometry/CVector3d.h"

class CMatrix3d {
public:
    CMatrix3d(); // identity
    // The rotation of a unit quaternion, no translation.
    CMatrix3d(const CQuaternion& q);
    // A right-handed frame at origin: X along xAxis, Y towards the side of offAxisPoint
    // within the plane the two span, Z = X x Y.
    CMatrix3d(const CVector3d& origin, const CVector3d& xAxis, const CVector3d& offAxisPoint);

    void LoadIndentity();
    // Writes the rotation of q (assumed of unit length) and clears the translation and
    // the bottom row to (0, 0, 0, 1).
    void SetRotation(const CQuaternion& q);
    // Sets the diagonal elements 0, 5 and 10 only.
    void SetScaling(double sx, double sy, double sz);
    void SetTranslation(const CVector3d& v);
    void SetXAxis(const CVector3d& v);
    void SetYAxis(const CVector3d& v);
    void SetZAxis(const CVector3d& v);
    CVector3d GetTranslation() const;

    // The affine image of a point; the bottom row is ignored (no perspective division).
    CVector3d operator*(const CVector3d& p) const;
    // this x b: applied to a point, b acts first.
    CMatrix3d operator*(const CMatrix3d& b) const;

    // The general inverse. ok (when given) is false when the determinant is exactly 0;
    // the returned matrix is then meaningless.
    CMatrix3d GetInverted(bool* ok = nullptr) const;

    double m_Matrix[16];
};

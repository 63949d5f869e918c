#include "VelkorGeometry/CMatrix3d.h"

#include <algorithm>

namespace {
constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

CMatrix3d::CMatrix3d()
{
    LoadIndentity();
}

CMatrix3d::CMatrix3d(const CQuaternion& q)
{
    LoadIndentity();
    SetRotation(q);
}

CMatrix3d::CMatrix3d(const CVector3d& origin, const CVector3d& xAxis, const CVector3d& offAxisPoint)
{
    const CVector3d x = xAxis.GetNormalized();
    const CVector3d v = (offAxisPoint - origin).GetNormalized();
    const CVector3d z = x.CrossProduct(v).GetNormalized();
    const CVector3d y = z.CrossProduct(x).GetNormalized();
    LoadIndentity();
    SetXAxis(x);
    SetYAxis(y);
    SetZAxis(z);
    SetTranslation(origin);
}

void CMatrix3d::LoadIndentity()
{
    std::copy(std::begin(kIdentity), std::end(kIdentity), m_Matrix);
}

void CMatrix3d::SetRotation(const CQuaternion& q)
{
    const double x = q.m_X, y = q.m_Y, z = q.m_Z, a = q.m_A;
    double* m = m_Matrix;
    m[0] = 1 - 2 * y * y - 2 * z * z;
    m[1] = 2 * x * y + 2 * a * z;
    m[2] = 2 * x * z - 2 * a * y;
    m[3] = 0;
    m[4] = 2 * x * y - 2 * a * z;
    m[5] = 1 - 2 * x * x - 2 * z * z;
    m[6] = 2 * y * z + 2 * a * x;
    m[7] = 0;
    m[8] = 2 * x * z + 2 * a * y;
    m[9] = 2 * y * z - 2 * a * x;
    m[10] = 1 - 2 * x * x - 2 * y * y;
    m[11] = 0;
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
}

void CMatrix3d::SetScaling(double sx, double sy, double sz)
{
    m_Matrix[0] = sx;
    m_Matrix[5] = sy;
    m_Matrix[10] = sz;
}

void CMatrix3d::SetTranslation(const CVector3d& v)
{
    m_Matrix[12] = v.m_X;
    m_Matrix[13] = v.m_Y;
    m_Matrix[14] = v.m_Z;
}

void CMatrix3d::SetXAxis(const CVector3d& v)
{
    m_Matrix[0] = v.m_X;
    m_Matrix[1] = v.m_Y;
    m_Matrix[2] = v.m_Z;
}

void CMatrix3d::SetYAxis(const CVector3d& v)
{
    m_Matrix[4] = v.m_X;
    m_Matrix[5] = v.m_Y;
    m_Matrix[6] = v.m_Z;
}

void CMatrix3d::SetZAxis(const CVector3d& v)
{
    m_Matrix[8] = v.m_X;
    m_Matrix[9] = v.m_Y;
    m_Matrix[10] = v.m_Z;
}

CVector3d CMatrix3d::GetTranslation() const
{
    return CVector3d(m_Matrix[12], m_Matrix[13], m_Matrix[14]);
}

CVector3d CMatrix3d::operator*(const CVector3d& p) const
{
    const double* m = m_Matrix;
    return CVector3d(m[0] * p.m_X + m[4] * p.m_Y + m[8] * p.m_Z + m[12],
                     m[1] * p.m_X + m[5] * p.m_Y + m[9] * p.m_Z + m[13],
                     m[2] * p.m_X + m[6] * p.m_Y + m[10] * p.m_Z + m[14]);
}

CMatrix3d CMatrix3d::operator*(const CMatrix3d& b) const
{
    CMatrix3d r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += m_Matrix[k * 4 + row] * b.m_Matrix[c * 4 + k];
            r.m_Matrix[c * 4 + row] = sum;
        }
    }
    return r;
}

CMatrix3d CMatrix3d::GetInverted(bool* ok) const
{
    // a(r, c): row r, column c of the column-major array.
    auto a = [this](int r, int c) { return m_Matrix[c * 4 + r]; };

    // 2x2 minors of the top two rows (s) and of the bottom two rows (c); the determinant
    // and every cofactor are sums of their products (Laplace expansion by row pairs).
    const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    const double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);

    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (ok)
        *ok = det != 0.0;
    CMatrix3d inv;
    if (det == 0.0)
        return inv; // identity: callers must check the flag

    auto set = [&inv](int r, int c, double v) { inv.m_Matrix[c * 4 + r] = v; };
    set(0, 0, (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) / det);
    set(0, 1, (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) / det);
    set(0, 2, (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) / det);
    set(0, 3, (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) / det);
    set(1, 0, (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) / det);
    set(1, 1, (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) / det);
    set(1, 2, (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) / det);
    set(1, 3, (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) / det);
    set(2, 0, (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) / det);
    set(2, 1, (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) / det);
    set(2, 2, (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) / det);
    set(2, 3, (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) / det);
    set(3, 0, (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) / det);
    set(3, 1, (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) / det);
    set(3, 2, (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) / det);
    set(3, 3, (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) / det);
    return inv;
}

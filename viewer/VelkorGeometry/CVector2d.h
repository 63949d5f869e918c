#pragma once
// A 2D vector or point of doubles (plan positions, screen directions). Plain value type,
// any thread.
#include <QMetaType>

class CVector2d {
public:
    CVector2d() = default;
    CVector2d(double x, double y) : m_X(x), m_Y(y) {}

    double GetLength() const;
    // Divide by GetLength() without a check: a zero vector gives non-numbers.
    void Normalize();
    CVector2d GetNormalized() const;
    double DotProduct(const CVector2d& v) const { return m_X * v.m_X + m_Y * v.m_Y; }

    CVector2d operator*(double f) const { return CVector2d(m_X * f, m_Y * f); }
    CVector2d operator+(const CVector2d& v) const { return CVector2d(m_X + v.m_X, m_Y + v.m_Y); }
    CVector2d operator-(const CVector2d& v) const { return CVector2d(m_X - v.m_X, m_Y - v.m_Y); }
    bool operator==(const CVector2d& v) const { return m_X == v.m_X && m_Y == v.m_Y; }
    bool operator!=(const CVector2d& v) const { return !(*this == v); }

    double m_X = 0.0;
    double m_Y = 0.0;
};

Q_DECLARE_METATYPE(CVector2d)

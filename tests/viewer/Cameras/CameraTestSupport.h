#pragma once
// Small helpers shared by the camera tests: vector comparison, a depth picker that answers
// one depth, and a way to give a camera chosen near and far depths.
#include "Cameras/Camera.h"
#include "Cameras/DepthPicker.h"

#include <gtest/gtest.h>

#include <numbers>

constexpr double kPi = std::numbers::pi;

inline double degrees(double radians)
{
    return radians * 180.0 / kPi;
}

#define EXPECT_VEC_NEAR(actual, expected, tol)                                                     \
    do {                                                                                           \
        const CVector3d a_ = (actual);                                                             \
        const CVector3d e_ = (expected);                                                           \
        EXPECT_NEAR(a_.m_X, e_.m_X, tol) << "x";                                                   \
        EXPECT_NEAR(a_.m_Y, e_.m_Y, tol) << "y";                                                   \
        EXPECT_NEAR(a_.m_Z, e_.m_Z, tol) << "z";                                                   \
    } while (0)

// Answers one depth everywhere and remembers where it was asked.
class ConstantDepth : public DepthPicker {
public:
    explicit ConstantDepth(double depth) : m_depth(depth) {}
    double depthAt(double fx, double fy) override
    {
        lastFx = fx;
        lastFy = fy;
        return m_depth;
    }
    double lastFx = -1;
    double lastFy = -1;

private:
    double m_depth;
};

// A box on the viewing axis whose sphere gives the camera exactly these near and far
// depths (up to rounding) at the next applyChanges: centre at depth (near + far) / 2,
// radius (far - near) / 2.2.
inline SDoubleBBox boxForDepthRange(const Camera& camera, double nearDepth, double farDepth)
{
    const double half = (farDepth - nearDepth) / 2.2;
    const CVector3d c = camera.getCameraToGlobal() * CVector3d(0, 0, -(nearDepth + farDepth) / 2.0);
    // Along the global axis nearest to the viewing axis only, so the diagonal is 2 * half.
    const CVector3d z = camera.getZAxis();
    const CVector3d d = std::abs(z.m_Z) >= std::abs(z.m_X) && std::abs(z.m_Z) >= std::abs(z.m_Y)
        ? CVector3d(0, 0, half)
        : (std::abs(z.m_X) >= std::abs(z.m_Y) ? CVector3d(half, 0, 0) : CVector3d(0, half, 0));
    return SDoubleBBox{c.m_X - d.m_X, c.m_Y - d.m_Y, c.m_Z - d.m_Z,
                       c.m_X + d.m_X, c.m_Y + d.m_Y, c.m_Z + d.m_Z};
}

inline void setDepthRange(Camera& camera, double nearDepth, double farDepth)
{
    camera.applyChanges(boxForDepthRange(camera, nearDepth, farDepth), 100, 100);
}

#pragma once
// Constants and box measures shared by the camera's source files (this folder only).
#include "Common/GeometryStructs.h"
#include "VelkorGeometry/CVector3d.h"

namespace CameraMath {

constexpr double kPi = 3.141592653589793;

inline CVector3d centreOf(const SDoubleBBox& box)
{
    return CVector3d(box.m_XMin + (box.m_XMax - box.m_XMin) / 2.0,
                     box.m_YMin + (box.m_YMax - box.m_YMin) / 2.0,
                     box.m_ZMin + (box.m_ZMax - box.m_ZMin) / 2.0);
}

// Half the length of the box's diagonal: the radius of the sphere around it.
inline double halfDiagonal(const SDoubleBBox& box)
{
    return CVector3d(box.m_XMax - box.m_XMin, box.m_YMax - box.m_YMin, box.m_ZMax - box.m_ZMin)
               .GetLength()
        / 2.0;
}

// The radius a camera frames and draws a box by: a box without extent (a cloud of one point)
// is taken as a sphere 1 m across, in scene units, so that it has a size to fit and a depth to
// draw in.
constexpr double kLeastRadius = 0.5;
inline double framedRadius(const SDoubleBBox& box)
{
    const double r = halfDiagonal(box);
    return r > 0.0 ? r : kLeastRadius;
}

} // namespace CameraMath

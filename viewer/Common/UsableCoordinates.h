#pragma once
// Which world coordinates this system can hold: finite and within a million kilometres, far
// beyond any survey, yet far below where adding and subtracting an origin loses metres.
// Values read from outside (a server's box, a project's origin) are checked against it
// before they become an extent or the origin. Any thread.
#include "Common/GeometryStructs.h"

constexpr double kMaxWorldCoordinate = 1e9;

inline bool isUsableCoordinate(double v)
{
    return v >= -kMaxWorldCoordinate && v <= kMaxWorldCoordinate;   // false for NaN too
}

inline bool isUsableBox(const SDoubleBBox& b)
{
    return isUsableCoordinate(b.m_XMin) && isUsableCoordinate(b.m_YMin) && isUsableCoordinate(b.m_ZMin)
        && isUsableCoordinate(b.m_XMax) && isUsableCoordinate(b.m_YMax) && isUsableCoordinate(b.m_ZMax);
}

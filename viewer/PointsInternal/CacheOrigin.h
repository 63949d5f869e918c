#pragma once
// Where a cube cache's origin lies, and whether its floats hold its points to their step: the
// one rule of the viewer's conversion, the cube count before a build and the converter's cache.
// A cache stores each point as three floats relative to its origin, so the origin must lie
// where the survey lies: its first point, unless that is a stray far from the rest of its first
// points (one record kilometres from the survey), never drawn from. Plain functions, any thread.
#include "Common/GeometryStructs.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace CacheOrigin {

// The first points of a source an origin is taken from (fewer when it holds fewer).
constexpr std::size_t kSamplePoints = 1024;

// The origin of a cache whose source's first points (absolute, in source order, at most
// kSamplePoints are looked at) are `first`: the first of them that is no stray. A stray lies, on
// some axis, farther beyond the middle half of the points than 8 times that half's width (so a
// survey's own first point, wherever it starts, is its origin, and two points are no strays).
// (0, 0, 0) for none.
SVector3d of(std::vector<SVector3d> first);

// The largest move a coordinate up to `distance` from the origin makes when it is stored as a
// float relative to it: half the float spacing there.
double largestMove(double distance);

// What to say of a cache whose points span lo..hi (absolute, per axis x, y, z) from `origin`
// when its floats cannot hold them to `step` (per axis; the spacing there coarser than the
// step): per axis that moves, how far a point moves at most, at what step and how far from
// the origin. Empty when they hold them.
QString spreadText(const SVector3d& origin, const double lo[3], const double hi[3], const double step[3]);

} // namespace CacheOrigin

#pragma once
// Where a cube cache's origin lies, and whether its floats hold its points to their step: the
// one rule of the viewer's conversion, the cube count before a build and the converter's cache.
// A cache stores each point as three floats relative to its origin, so the origin must lie
// where the survey lies: its first point, unless that is a stray far from the rest of its first
// points (one record kilometres from the survey, the run of records a scanner writes at one
// place before its position fix, or records drifting there), never drawn from. Plain functions and a small value type, any
// thread.
#include "Common/GeometryStructs.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>
#include <vector>

namespace CacheOrigin {

// The distinct places among a source's first records an origin is taken from (fewer when it
// holds fewer), and how many of its first records are looked at for them at most: every
// record looked at may be a place, so that records drifting ahead of the survey count for no
// more than their share of them.
constexpr std::size_t kSampleRecords = 8192;
constexpr std::size_t kSamplePoints = kSampleRecords;

// The first points of a source, in source order, as the origin is decided from them: each place
// once, however many records lie there (a thousand records at (0, 0, 0) before a position fix
// are one place, not the survey's middle), up to kSamplePoints places among the first
// kSampleRecords points given. Every reader that decides an origin gathers its sample here.
class Sample {
public:
    // Takes one more point (absolute); false once the sample wants no more.
    bool add(const SVector3d& p);
    bool wants() const
    {
        return m_places.size() < kSamplePoints && m_looked < kSampleRecords && m_looked < m_shareEnd;
    }
    // The records the next source of a merge may give at most: each of a merge's sources gives
    // its share of kSampleRecords (shareOf), so that the origin comes from where the merged
    // survey lies, not from the first source alone (300 stray records heading it would be all
    // its places were it small).
    void share(std::size_t records) { m_shareEnd = m_looked + records; }
    static std::size_t shareOf(std::size_t sources) { return kSampleRecords / std::max<std::size_t>(sources, 1); }
    bool empty() const { return m_places.empty(); }
    // The cache's origin: the first place that is no stray. A stray lies, on some axis, farther
    // from the places' median than 16 times their median distance from it (so a survey's own
    // first point, wherever it starts, is its origin, and two places are no strays). Strays are
    // told from the survey while they are fewer than half the places, at one place or drifting;
    // records at one place are one place however many. A point that is not finite is no place.
    // (0, 0, 0) for none.
    SVector3d origin() const;

private:
    std::vector<SVector3d> m_places;
    std::set<std::array<double, 3>> m_seen;
    std::size_t m_looked = 0;
    std::size_t m_shareEnd = kSampleRecords;
};

// The largest move a coordinate up to `distance` from the origin makes when it is stored as a
// float relative to it: half the float spacing there.
double largestMove(double distance);

// What to say of a cache whose points span lo..hi (absolute, per axis x, y, z) from `origin`
// when its floats cannot hold them to `step` (per axis; the spacing there coarser than the
// step): per axis that moves, how far a point moves at most, at what step and how far from
// the origin. Empty when they hold them.
QString spreadText(const SVector3d& origin, const double lo[3], const double hi[3], const double step[3]);

} // namespace CacheOrigin

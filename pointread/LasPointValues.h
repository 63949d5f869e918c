#pragma once
// The values a LAS record gives the programs, taken one way by the converter's LAS reader, its
// cube cache and the viewer's conversion, so that one file is one set of points in each: the
// coordinates as the header scales them, the intensity as a real, the colour at the file's own
// depth (PointColours decides how it is cached), the class, the last-return flag; and for the
// converter's outputs of point format 3 the record's other fields as that format holds them,
// with a mark for each value it cannot hold, which the outputs' account says. Inline: every
// record of a survey goes through here. Plain functions, any thread.
#include "las/LasPoint.h"
#include "pointread/CCPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace LasPointValues {

// What a cube cache takes of a point.
struct SCached {
    double x, y, z;
    float intensity;                 // as both programs read it (CCPoint::intensityRead)
    std::uint16_t red, green, blue;  // 8 or 16 bits, as the file holds them
    std::uint16_t cls;               // a LAS record's class byte, a text line's 16-bit class
    bool isLast;                     // the last return of its pulse
    bool channelDropped;             // a LAS 1.4 scanner channel other than 0, which no cache holds
};

inline SCached cached(const LasPoint& p)
{
    return {p.x,   p.y,  p.z, float(p.intensity), p.red, p.green, p.blue, p.classification, p.isLastReturn(),
            p.scannerChannel != 0};
}

// A point a text reader gave (no pulse: no last return).
inline SCached cached(const CCPoint& p)
{
    return {p.X, p.Y, p.Z, p.intensityRead, p.R, p.G, p.B, p.classification, false,
            (p.changed & CCPoint::kScannerChannelDropped) != 0};
}

// The record as point format 3 holds it (`extended`: the file's format is 6 to 10). Formats 6-10
// count returns to 15 and measure the scan angle in 0.006 degree; format 3 counts to 7 in whole
// degrees and has no overlap flag or scanner channel: each such change is marked in `changed`.
inline CCPoint point(const LasPoint& p, bool extended)
{
    const SCached v = cached(p);
    CCPoint c(v.x, v.y, v.z, p.intensity, v.cls, v.red, v.green, v.blue);
    c.gpsTime = p.gpsTime;
    c.pointSourceId = p.pointSourceId;
    c.userData = p.userData;
    c.scanDirection = p.scanDirection;
    c.edgeOfFlightLine = p.edgeOfFlightLine;
    c.classFlags = p.classFlags & (LasClassFlag::kSynthetic | LasClassFlag::kKeyPoint | LasClassFlag::kWithheld);
    if (extended) {
        c.returnNumber = std::min<std::uint8_t>(p.returnNumber, 7);
        c.numberOfReturns = std::min<std::uint8_t>(p.numberOfReturns, 7);
        c.scanAngle = std::int8_t(std::clamp(std::lround(p.scanAngle * 0.006), -90L, 90L));
        // k steps of 0.006 degree are c whole degrees when 500 c = 3 k. (Without branches: every
        // record of a LAS 1.4 survey goes through here.)
        c.changed = std::uint8_t((c.scanAngle * 500 != p.scanAngle * 3 ? CCPoint::kScanAngleRounded : 0)
                                 | ((p.returnNumber | p.numberOfReturns) > 7 ? CCPoint::kReturnsClamped : 0)
                                 | (p.classFlags & LasClassFlag::kOverlap ? CCPoint::kOverlapDropped : 0)
                                 | (v.channelDropped ? CCPoint::kScannerChannelDropped : 0));
    } else {
        c.returnNumber = p.returnNumber;
        c.numberOfReturns = p.numberOfReturns;
        c.scanAngle = std::int8_t(p.scanAngle);
    }
    return c;
}

} // namespace LasPointValues

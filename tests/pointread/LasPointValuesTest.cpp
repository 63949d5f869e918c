// A LAS record as the programs take it: the cache's values, and point format 3's fields with a
// mark for each value that format cannot hold (the outputs' account counts the marks).
#include "pointread/LasPointValues.h"

#include <gtest/gtest.h>

namespace {

// Scan angle, class flags and scanner channel are left at LasPoint's own defaults; each test sets
// the ones it needs. The return number equals the number of returns, so the record is a last
// return.
LasPoint record()
{
    LasPoint p;
    p.x = 512000.25;
    p.y = 5403000.5;
    p.z = 301.75;
    p.intensity = 40000;
    p.red = 65280;
    p.green = 256;
    p.blue = 0;
    p.classification = 200;
    p.returnNumber = 2;
    p.numberOfReturns = 2;
    p.gpsTime = 1.5e8;
    p.pointSourceId = 7;
    p.userData = 9;
    p.scanDirection = 1;
    p.edgeOfFlightLine = 1;
    return p;
}

// One row holds the record's input first, then what point() must give for it. The rows are filled
// by position, so a member moved here shifts the values of the whole table.
struct Extended {
    const char* name;
    std::int16_t scanAngle; // in 0.006 degree
    std::uint8_t returns;   // return number and count
    std::uint8_t flags;
    std::uint8_t channel;
    std::int8_t angleHeld;  // whole degrees
    std::uint8_t returnsHeld;
    std::uint8_t changed;
};

const Extended kExtended[] = {
    {"AllHeld", 5000, 3, LasClassFlag::kWithheld, 0, 30, 3, 0},
    {"AngleBetweenDegrees", 5001, 3, 0, 0, 30, 3, CCPoint::kScanAngleRounded},
    {"AngleBeyondNinety", 30000, 3, 0, 0, 90, 3, CCPoint::kScanAngleRounded},
    {"NegativeAngle", -5000, 3, 0, 0, -30, 3, 0},
    {"ReturnsAboveSeven", 0, 12, 0, 0, 0, 7, CCPoint::kReturnsClamped},
    {"Overlap", 0, 1, LasClassFlag::kOverlap | LasClassFlag::kSynthetic, 0, 0, 1, CCPoint::kOverlapDropped},
    {"ScannerChannel", 0, 1, 0, 2, 0, 1, CCPoint::kScannerChannelDropped},
    {"Everything", 5001, 15, LasClassFlag::kOverlap, 3, 30, 7,
     CCPoint::kScanAngleRounded | CCPoint::kReturnsClamped | CCPoint::kOverlapDropped
         | CCPoint::kScannerChannelDropped},
};

class LasPointValuesOfExtendedRecords : public ::testing::TestWithParam<Extended> {};

TEST_P(LasPointValuesOfExtendedRecords, AreHeldAsFormatThreeHoldsThemAndMarkedWhereNot)
{
    const Extended& c = GetParam();
    LasPoint p = record();
    p.scanAngle = c.scanAngle;
    // One value serves both fields, so 12 must come back as 7 in each, with a single mark for the
    // pair.
    p.returnNumber = p.numberOfReturns = c.returns;
    p.classFlags = c.flags;
    p.scannerChannel = c.channel;
    // With true the angle is taken in 0.006 degree steps; the test below passes false for whole
    // degrees.
    const CCPoint point = LasPointValues::point(p, true);
    EXPECT_EQ(point.scanAngle, c.angleHeld);
    EXPECT_EQ(point.returnNumber, c.returnsHeld);
    EXPECT_EQ(point.numberOfReturns, c.returnsHeld);
    EXPECT_EQ(point.changed, c.changed);
    // Only the overlap bit may go: overlap with synthetic leaves synthetic set.
    EXPECT_EQ(point.classFlags, c.flags & ~LasClassFlag::kOverlap);
    // The cache reports a lost channel through its own field, so channel 2 must show here as well
    // as in the point's marks.
    EXPECT_EQ(LasPointValues::cached(p).channelDropped, c.channel != 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LasPointValuesOfExtendedRecords, ::testing::ValuesIn(kExtended),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LasPointValues, CacheAndFormatThreeTakeOneValueOfEachField)
{
    LasPoint p = record();
    p.scanAngle = -12; // whole degrees in formats 0-5
    const CCPoint point = LasPointValues::point(p, false);
    const LasPointValues::SCached cached = LasPointValues::cached(p);
    // Exact comparison works because the fractions .25, .5 and .75 have exact binary forms.
    EXPECT_EQ(point.X, p.x);
    EXPECT_EQ(point.Y, p.y);
    EXPECT_EQ(point.Z, p.z);
    // 40000 lies above 32767, so a pass through a signed 16-bit value would show.
    EXPECT_EQ(point.intens, 40000);
    EXPECT_EQ(point.intensityRead, 40000.0f);
    EXPECT_EQ(cached.intensity, 40000.0f);
    EXPECT_EQ(point.R, 65280);
    EXPECT_EQ(point.G, 256);
    EXPECT_EQ(point.classification, 200);
    EXPECT_EQ(point.scanAngle, -12);
    EXPECT_EQ(point.gpsTime, 1.5e8);
    EXPECT_EQ(point.pointSourceId, 7);
    EXPECT_EQ(point.userData, 9);
    // Nothing was lost on the way, so no mark may be set; this also relies on the flags and
    // channel that record() leaves alone.
    EXPECT_EQ(point.changed, 0);
    EXPECT_TRUE(cached.isLast);
    // The converter's point gives the cache the same values as the record does.
    const LasPointValues::SCached fromPoint = LasPointValues::cached(point);
    EXPECT_EQ(fromPoint.x, cached.x);
    EXPECT_EQ(fromPoint.intensity, cached.intensity);
    EXPECT_EQ(fromPoint.red, cached.red);
    EXPECT_EQ(fromPoint.cls, cached.cls);
}

} // namespace

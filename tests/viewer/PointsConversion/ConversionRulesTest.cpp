#include "PointsConversion/ConversionRules.h"
#include "PointsConversion/SupportedFormats.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ConversionRules;

namespace {

struct CubeCase {
    const char* name;
    double dx, dy, dz;
    quint64 points;
    double edge;
};

class CubeSizeRule : public ::testing::TestWithParam<CubeCase> {};

TEST_P(CubeSizeRule, SmallestPowerOfTwoTimesFour)
{
    const CubeCase& c = GetParam();
    EXPECT_EQ(getCubeSize(c.dx, c.dy, c.dz, c.points), c.edge);
}

INSTANTIATE_TEST_SUITE_P(
    All, CubeSizeRule,
    ::testing::Values(
        // 128^3 points in a 128 m cube: one cube of edge 128.
        CubeCase{"ExactlyOneCube", 128, 128, 128, 128ull * 128 * 128, 128},
        CubeCase{"JustAboveDoubles", 129, 128, 128, 128ull * 128 * 128, 256},
        CubeCase{"DenseGivesFour", 1, 1, 1, 100000000, 4},
        // Flat, thin, or counted empty over a real extent: the grid stays within the cube cap.
        CubeCase{"FlatCountsItsHeightAsOneEdge", 1000, 1000, 0, 5000000, 1024},
        CubeCase{"ThinIsCapped", 10000, 10000, 0.01, 100000000, 2048},
        CubeCase{"NoPointsIsCapped", 1000, 1000, 100, 0, 64},
        CubeCase{"SmallFlatKeepsFour", 49, 49, 0, 50, 4},
        CubeCase{"NegativeExtentGivesFour", -10, 10, 10, 1000, 4},
        CubeCase{"NotFiniteGivesFour", std::numeric_limits<double>::infinity(), 1, 1, 10, 4},
        // One point in a huge box: the doubling stops instead of running away.
        CubeCase{"SparseIsBounded", 1e12, 1e12, 1e12, 1, 1099511627776.0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ConversionRulesTest, RoundingAndColourDepth)
{
    EXPECT_EQ(roundHalfUp(2.5), 3);
    EXPECT_EQ(roundHalfUp(-2.5), -2);
    EXPECT_EQ(roundHalfUp(2.49), 2);
    // A survey has colours unless all three channels are 0 everywhere: a pure red or a
    // pure green survey is coloured.
    EXPECT_EQ(PointColours::depthOf(0, 0, 0), ColorDepth::None);
    EXPECT_EQ(PointColours::depthOf(65535, 0, 0), ColorDepth::Bits16);
    EXPECT_EQ(PointColours::depthOf(0, 200, 0), ColorDepth::Bits8);
    EXPECT_EQ(PointColours::depthOf(255, 255, 1), ColorDepth::Bits8);
    EXPECT_EQ(PointColours::depthOf(256, 1, 1), ColorDepth::Bits16);
}

TEST(ConversionRulesTest, KeyHistogramCountsNearAndFarKeysInOrder)
{
    KeyHistogram h;
    EXPECT_TRUE(h.empty());
    for (qint64 key : std::initializer_list<qint64>{5, 5, -3, 5, qint64(1) << 40, -(qint64(1) << 40), 6})
        h.add(key);
    const auto bins = h.sorted();
    const std::vector<std::pair<qint64, quint64>> expected = {
        {-(qint64(1) << 40), 1}, {-3, 1}, {5, 3}, {6, 1}, {qint64(1) << 40, 1}};
    EXPECT_EQ(bins, expected);
    EXPECT_FALSE(h.empty());
}

// Ten heights 0..9 with 10 points each, one outlier at 50.
Bins tenHeights()
{
    Bins bins;
    for (int z = 0; z < 10; ++z)
        bins.emplace_back(double(z), 10);
    bins.emplace_back(50.0, 1);
    return bins;
}

TEST(ConversionRulesTest, LasWalksCutPercentAndNoise)
{
    // P = round(101 x 20 / 100) = 20: the first two bins are passed over at each end, except
    // that the downward walk starts on the outlier (sum 1 < 20, taken) and stops in bin 8.
    SZRanges r = lasZRanges(tenHeights(), 101, 20.0, 15, -1.0, 60.0);
    EXPECT_DOUBLE_EQ(r.autoMin, 0.0);
    EXPECT_DOUBLE_EQ(r.autoMax, 9.0);
    // N = 15: the outlier and bin 9 (sum 11) are noise; the lower walk stops at bin 1 (20 > 15).
    EXPECT_DOUBLE_EQ(r.lowZ, 0.0);
    EXPECT_DOUBLE_EQ(r.highZ, 9.0);

    // P = 0: nothing is cut, the header range stands.
    r = lasZRanges(tenHeights(), 101, 0.0, 0, -1.0, 60.0);
    EXPECT_DOUBLE_EQ(r.autoMin, -1.0);
    EXPECT_DOUBLE_EQ(r.autoMax, 60.0);

    // A walk past the middle crosses the range: it falls back to the extreme values.
    r = lasZRanges(tenHeights(), 101, 90.0, 0, -1.0, 60.0);
    EXPECT_DOUBLE_EQ(r.autoMin, 0.0);
    EXPECT_DOUBLE_EQ(r.autoMax, 50.0);
}

TEST(ConversionRulesTest, NoiseLimitsOfASmallCloudNeverCross)
{
    // 30 points and N = 100: each walk would take the far end of the other.
    const Bins bins = {{1.0, 10}, {2.0, 10}, {3.0, 10}};
    for (const SZRanges& r : {lasZRanges(bins, 30, 2.0, 100, 0.0, 0.0), asciiZRanges(bins, 30, 2.0, 100, 0.0, 0.0)}) {
        EXPECT_DOUBLE_EQ(r.lowZ, 1.0);
        EXPECT_DOUBLE_EQ(r.highZ, 3.0);
    }
    EXPECT_DOUBLE_EQ(lasZRanges({}, 0, 2.0, 100, 5.0, 6.0).lowZ, 0.0);
}

TEST(ConversionRulesTest, AsciiWalksStopOnEqualNoiseAndKeepCrossedRanges)
{
    Bins bins = {{1.0, 5}, {2.0, 5}, {3.0, 5}, {4.0, 5}};
    // N = 10: after two bins the sum equals N; the LAS walk takes the second bin, ASCII stops.
    EXPECT_DOUBLE_EQ(lasZRanges(bins, 20, 0.0, 10, 0.0, 0.0).lowZ, 2.0);
    EXPECT_DOUBLE_EQ(asciiZRanges(bins, 20, 0.0, 10, 0.0, 0.0).lowZ, 1.0);
    // P = 18: the upward walk reaches 3, the downward one 2; only LAS repairs that.
    const SZRanges crossed = asciiZRanges(bins, 20, 90.0, 0, 0.5, 4.5);
    EXPECT_DOUBLE_EQ(crossed.autoMin, 3.0);
    EXPECT_DOUBLE_EQ(crossed.autoMax, 2.0);
    const SZRanges repaired = lasZRanges(bins, 20, 90.0, 0, 0.5, 4.5);
    EXPECT_DOUBLE_EQ(repaired.autoMin, 1.0);
    EXPECT_DOUBLE_EQ(repaired.autoMax, 4.0);
}

TEST(ConversionRulesTest, IntensityRangeSkipsTheHighestKey)
{
    // Keys are I x 10000.
    Bins keys = {{10000.0, 50}, {20000.0, 50}, {30000.0, 50}, {2550000.0, 1}};
    auto [lo, hi] = intensityRange(keys, 151, 0.0, 1.0f, 255.0f);
    EXPECT_FLOAT_EQ(lo, 1.0f);
    EXPECT_FLOAT_EQ(hi, 255.0f);
    std::tie(lo, hi) = intensityRange(keys, 151, 40.0, 1.0f, 255.0f); // P = 60
    EXPECT_FLOAT_EQ(lo, 1.0f);
    EXPECT_FLOAT_EQ(hi, 3.0f);
    // One value only: the running range stays.
    std::tie(lo, hi) = intensityRange({{70000.0, 9}}, 9, 2.0, 7.0f, 7.0f);
    EXPECT_FLOAT_EQ(lo, 7.0f);
    EXPECT_FLOAT_EQ(hi, 7.0f);
}

struct TypeCase {
    const char* ext;
    EntryType type;
    const char* description;
};

class FormatLookup : public ::testing::TestWithParam<TypeCase> {};

TEST_P(FormatLookup, FirstRowWinsWhateverTheCase)
{
    EXPECT_EQ(VtFormats.GetType(GetParam().ext), GetParam().type);
    EXPECT_EQ(VtFormats.GetDescription(GetParam().ext), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(All, FormatLookup,
                         ::testing::Values(TypeCase{"LAS", etLAS, "LAS up to 1.4"},
                                           TypeCase{"Las", etLAS, "LAS up to 1.4"},
                                           TypeCase{"laz", etLAS, "LAS zipped"},
                                           TypeCase{"TXT", etTXT, "ASCII point cloud"},
                                           TypeCase{"xyz", etTXT, "ASCII point cloud"},
                                           TypeCase{"pts", etTXT, "Cyclone PTS point cloud"},
                                           TypeCase{"hdr", etLoaded, "Server Download"},
                                           TypeCase{"prehdr", etLoaded, "Server Downloaded cache"},
                                           TypeCase{"qsv", etVexalSrv, "Vexal Server"},
                                           TypeCase{"TIF", etIMG, "TIFF image"},
                                           TypeCase{"shp", etVector, "Shapefile"},
                                           TypeCase{"mis", etMission, "Mission header file"},
                                           TypeCase{"dxf", etUnknown, ""},
                                           TypeCase{"", etUnknown, ""}),
                         [](const auto& i) { return std::string(*i.param.ext ? i.param.ext : "empty"); });

TEST(SupportedFormatsTest, FilterStrings)
{
    EXPECT_EQ(VtFormats.rows().size(), 30);
    EXPECT_EQ(VtFormats.GetFilterString(etLAS), "LAS point cloud (*.las *.laz);;");
    EXPECT_EQ(VtFormats.GetFilterString(allSupportedCloudsFormats),
              "All supported formats (*.las *.laz *.asc *.ascii *.txt *.xyz *.pts *.qsv);;");
    EXPECT_EQ(VtFormats.GetFilterString(etIMG), "Raster data (*.jpg *.jpeg *.jp2 *.j2k *.tiff *.tif *.ecw);;");
    EXPECT_EQ(VtFormats.GetFilterString(etVector), "Vector data (*.kml *.shp *.txt *.xyz);;");
    EXPECT_EQ(VtFormats.GetFilterString(etLoaded), "Vexal Server download (*.hdr *.prehdr);;");
    EXPECT_EQ(VtFormats.GetFilterString(etZFS), "Z+F point cloud ();;");
    EXPECT_EQ(VtFormats.GetFilterString(etVexalSrv), "");
    EXPECT_EQ(VtFormats.GetFilterString(etUnknown), "");
    EXPECT_EQ(VtFormats.GetFilterString(etVexalSrv, true), "Vexal Server (*.qsv);;");
    EXPECT_EQ(VtFormats.GetFilterString(etLAS, true), "LAS up to 1.4 (*.las);;LAS zipped (*.laz);;");
    EXPECT_EQ(VtFormats.GetFilterString(etZFS, true), "");
}

TEST(SupportedFormatsTest, InvalidRowsAreIgnored)
{
    SupportedFormats table;
    table.Add(etUnknown, "abc", "x");
    table.Add(ecLast, "abc", "x");
    table.Add(etLAS, "", "x");
    EXPECT_EQ(table.rows().size(), 30);
    table.Add(etLoaded, "ABC", "mine");
    EXPECT_EQ(table.rows().last().ext, "ABC");
    EXPECT_EQ(table.GetType("abc"), etLoaded);
}

} // namespace

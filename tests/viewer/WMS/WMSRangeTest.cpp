// A WMS source's extent brought into the views' local coordinates: axis order by the EPSG
// table and the source's reverseXY flag, conversion, and the global origin.
#include "WMS/WMSRange.h"

#include "Tools/CoordsysInfo.h"

#include <gtest/gtest.h>

namespace {

SDoubleRect rect(double x0, double y0, double x1, double y1)
{
    SDoubleRect r;
    r.m_XMin = x0; r.m_YMin = y0; r.m_XMax = x1; r.m_YMax = y1;
    return r;
}

void expectRect(const SDoubleRect& r, double x0, double y0, double x1, double y1)
{
    EXPECT_NEAR(r.m_XMin, x0, 1e-6);
    EXPECT_NEAR(r.m_YMin, y0, 1e-6);
    EXPECT_NEAR(r.m_XMax, x1, 1e-6);
    EXPECT_NEAR(r.m_YMax, y1, 1e-6);
}

constexpr int kEastingFirst = 3857;  // axes not swapped in the EPSG table
constexpr int kLatitudeFirst = 4326; // the table lists latitude first

class WMSRangeConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cs.Initialize());
        ASSERT_FALSE(cs.IsXVertical(kEastingFirst));
        ASSERT_TRUE(cs.IsXVertical(kLatitudeFirst));
    }
    CoordsysInfo cs;
};

} // namespace

TEST(WMSRange, CornersAndBoxFromARectangle)
{
    const WMSRange r(rect(1, 2, 3, 4));
    const WMSRangePoints& p = r.getRangePoints();
    EXPECT_EQ(p.lowerLeftCorner, CVector2d(1, 2));
    EXPECT_EQ(p.lowerRightCorner, CVector2d(3, 2));
    EXPECT_EQ(p.upperLeftCorner, CVector2d(1, 4));
    EXPECT_EQ(p.upperRightCorner, CVector2d(3, 4));
    expectRect(r.getBBox(), 1, 2, 3, 4);
}

struct AxisCase {
    const char* name;
    int epsg;
    bool reverseXY;
    bool swapped;
};

class WMSRangeAxisOrder : public WMSRangeConversion, public ::testing::WithParamInterface<AxisCase> {};

// Source and active system are the same, so only the axis order and the origin act.
TEST_P(WMSRangeAxisOrder, SwapsWhenTableAndFlagDiffer)
{
    ASSERT_TRUE(cs.SetActive(GetParam().epsg));
    cs.SetOrigin(1000, 2000, 0);
    WMSRange r(rect(1100, 2500, 1200, 2700));
    r.convertFromEPSG(GetParam().epsg, GetParam().reverseXY, cs);
    if (GetParam().swapped)
        expectRect(r.getBBox(), 2500 - 1000, 1100 - 2000, 2700 - 1000, 1200 - 2000);
    else
        expectRect(r.getBBox(), 100, 500, 200, 700);
    const WMSRangePoints& p = r.getRangePoints();
    EXPECT_LT(p.lowerLeftCorner.m_X, p.lowerRightCorner.m_X);
    EXPECT_LT(p.lowerLeftCorner.m_Y, p.upperLeftCorner.m_Y);
}

INSTANTIATE_TEST_SUITE_P(All, WMSRangeAxisOrder,
    ::testing::Values(AxisCase{"EastingFirst", kEastingFirst, false, false},
                      AxisCase{"EastingFirstReversed", kEastingFirst, true, true},
                      AxisCase{"LatitudeFirst", kLatitudeFirst, false, true},
                      AxisCase{"LatitudeFirstReversed", kLatitudeFirst, true, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(WMSRangeConversion, GeographicExtentBecomesLocalProjectedCorners)
{
    ASSERT_TRUE(cs.SetActive(kEastingFirst));
    // The source lists latitude first: its "x" range is latitude.
    WMSRange r(rect(50, 19, 51, 20));
    r.convertFromEPSG(kLatitudeFirst, false, cs);
    double x = 0, y = 0;
    ASSERT_TRUE(cs.coordsFromExternal(19, 50, kLatitudeFirst, &x, &y));
    EXPECT_NEAR(r.getRangePoints().lowerLeftCorner.m_X, x, 1e-6);
    EXPECT_NEAR(r.getRangePoints().lowerLeftCorner.m_Y, y, 1e-6);
    EXPECT_NEAR(r.getBBox().m_XMin, x, 1e-6);
    EXPECT_NEAR(r.getBBox().m_YMin, y, 1e-6);
}

TEST_F(WMSRangeConversion, WithoutActiveSystemCornersStayExternalLessOrigin)
{
    WMSRange r(rect(1100, 2500, 1200, 2700));
    cs.SetOrigin(1000, 2000, 0);
    r.convertFromEPSG(kEastingFirst, false, cs);
    expectRect(r.getBBox(), 100, 500, 200, 700);
}

struct ToEpsgCase {
    const char* name;
    int active;
    bool reverseXY;
    bool swapped;
};

class WMSRangeToEPSG : public WMSRangeConversion, public ::testing::WithParamInterface<ToEpsgCase> {};

// Into the active system itself: the origin comes back and the axes follow the table and
// the flag (EPSG 2180 lists northing first, 32633 easting first).
TEST_P(WMSRangeToEPSG, OriginAddedAxesByTableAndFlag)
{
    ASSERT_TRUE(cs.SetActive(GetParam().active));
    cs.SetOrigin(500000, 300000, 0);
    WMSRange r(rect(100, 200, 400, 600));
    r.convertToEPSG(GetParam().active, GetParam().reverseXY, cs);
    if (GetParam().swapped)
        expectRect(r.getBBox(), 300200, 500100, 300600, 500400);
    else
        expectRect(r.getBBox(), 500100, 300200, 500400, 300600);
}

INSTANTIATE_TEST_SUITE_P(All, WMSRangeToEPSG,
    ::testing::Values(ToEpsgCase{"Epsg2180", 2180, false, true},
                      ToEpsgCase{"Epsg2180Reversed", 2180, true, false},
                      ToEpsgCase{"Epsg32633", 32633, false, false},
                      ToEpsgCase{"Epsg32633Reversed", 32633, true, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(WMSRangeConversion, ToGeographicAndBackIsTheSameArea)
{
    ASSERT_TRUE(cs.SetActive(2180));
    cs.SetOrigin(500000, 300000, 0);
    const SDoubleRect local = rect(-1000, -2000, 3000, 1500);
    WMSRange r(local);
    r.convertToEPSG(kLatitudeFirst, false, cs);
    // Latitude first: around 50.5 N, 19 E.
    EXPECT_NEAR(r.getBBox().m_XMin, 50.5, 1.0);
    EXPECT_NEAR(r.getBBox().m_YMin, 19.0, 1.0);
    WMSRange back(r.getRangePoints());
    back.convertFromEPSG(kLatitudeFirst, false, cs);
    EXPECT_NEAR(back.getRangePoints().lowerLeftCorner.m_X, -1000, 1e-4);
    EXPECT_NEAR(back.getRangePoints().upperRightCorner.m_Y, 1500, 1e-4);
    EXPECT_NEAR(back.getRangePoints().lowerRightCorner.m_X, 3000, 1e-4);
}

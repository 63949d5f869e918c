// The sample survey generator writes files that this layer reads back, with what the
// generator promises: the point count, the classes, several returns, and the same bytes for
// the same seed.
#include "SampleSurvey/SampleSurveyGenerator.h"

#include "las/LasReader.h"
#include "LasFixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(SampleSurvey, ReadsBackWithEveryClassAndReturns)
{
    lastest::TempDir dir;
    SampleSurveyOptions options;
    options.seed = 7;
    options.pointCount = 200000;
    writeSampleSurvey(dir.file("s.las"), options);
    LasReader reader(dir.file("s.las"));
    EXPECT_EQ(reader.header().pointFormat(), 3);
    EXPECT_EQ(reader.pointCount(), 200000u);
    std::set<int> classes;
    int maxReturns = 0;
    std::uint16_t maxIntensity = 0, maxRed = 0;
    double lastTime = 0;
    bool timeOrdered = true;
    LasPointBlock block;
    while (reader.readBlock(block)) {
        for (const LasPoint& p : block.points) {
            classes.insert(p.classification);
            maxReturns = std::max<int>(maxReturns, p.numberOfReturns);
            maxIntensity = std::max(maxIntensity, p.intensity);
            maxRed = std::max(maxRed, p.red);
            timeOrdered = timeOrdered && p.gpsTime >= lastTime;
            lastTime = p.gpsTime;
        }
    }
    EXPECT_EQ(classes, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_GE(maxReturns, 3);
    EXPECT_GT(maxIntensity, 0);
    EXPECT_GT(maxRed, 255); // 16-bit colour
    EXPECT_TRUE(timeOrdered);
    EXPECT_TRUE(reader.headerDisagreements(reader.scanStatistics()).empty());
}

TEST(SampleSurvey, SameSeedSameBytesOtherSeedOtherScene)
{
    lastest::TempDir dir;
    SampleSurveyOptions options;
    options.pointCount = 5000;
    writeSampleSurvey(dir.file("a.las"), options);
    writeSampleSurvey(dir.file("b.las"), options);
    options.seed = 2;
    writeSampleSurvey(dir.file("c.las"), options);
    const auto a = lastest::readBytes(dir.file("a.las"));
    // The creation date is today's: compare past it.
    auto body = [](std::vector<std::uint8_t> v) { v[90] = v[91] = v[92] = v[93] = 0; return v; };
    EXPECT_EQ(body(a), body(lastest::readBytes(dir.file("b.las"))));
    EXPECT_NE(body(a), body(lastest::readBytes(dir.file("c.las"))));
}

class SampleSurveyFormats : public ::testing::TestWithParam<int> {};

TEST_P(SampleSurveyFormats, AnyFormatOnRequest)
{
    lastest::TempDir dir;
    SampleSurveyOptions options;
    options.pointFormat = GetParam();
    options.pointCount = 3000;
    writeSampleSurvey(dir.file("f.las"), options);
    LasReader reader(dir.file("f.las"));
    EXPECT_EQ(reader.header().pointFormat(), GetParam());
    EXPECT_EQ(reader.pointCount(), 3000u);
}

INSTANTIATE_TEST_SUITE_P(All, SampleSurveyFormats, ::testing::Range(0, 11),
                         [](const auto& i) { return "format" + std::to_string(i.param); });

} // namespace

// Where a cache's origin lies, from its source's first records: where the survey lies, whatever
// came before it (one stray record far off, or the run of records a scanner writes at one place
// before its position fix), and its own first point otherwise.
#include "pointread/CacheOrigin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct OriginCase {
    const char* name;
    std::vector<SVector3d> records; // in record order; a survey of 30 points follows when `survey`
    bool survey;
    SVector3d origin;
};

// 30 points 1 m apart from (512000, 5403000, 300).
void addSurvey(std::vector<SVector3d>& records)
{
    for (int i = 0; i < 30; ++i)
        records.push_back({512000.0 + i % 6, 5403000.0 + i / 6, 300.0 + 0.1 * (i % 4)});
}

class CacheOriginOf : public ::testing::TestWithParam<OriginCase> {};

TEST_P(CacheOriginOf, TheFirstPlaceWhereTheSurveyLies)
{
    const OriginCase& c = GetParam();
    std::vector<SVector3d> records = c.records;
    if (c.survey)
        addSurvey(records);
    CacheOrigin::Sample sample;
    for (const SVector3d& p : records)
        if (!sample.add(p))
            break;
    const SVector3d o = sample.origin();
    EXPECT_EQ(o.x, c.origin.x);
    EXPECT_EQ(o.y, c.origin.y);
    EXPECT_EQ(o.z, c.origin.z);
}

const SVector3d kSurveyStart{512000.0, 5403000.0, 300.0};

INSTANTIATE_TEST_SUITE_P(
    All, CacheOriginOf,
    ::testing::Values(OriginCase{"None", {}, false, {0, 0, 0}},
                      OriginCase{"TheSurveysOwnFirstPoint", {}, true, kSurveyStart},
                      OriginCase{"OneStrayFarOff", {{5500000.0, 5403000.0, 300.0}}, true, kSurveyStart},
                      OriginCase{"AThousandRecordsAtZeroBeforeTheFix",
                                 std::vector<SVector3d>(1000, SVector3d{0, 0, 0}), true, kSurveyStart},
                      OriginCase{"APointNoFloatHoldsIsNoPlace",
                                 {{NAN, 0, 0}, {INFINITY, 5403000.0, 300.0}}, true, kSurveyStart},
                      OriginCase{"TwoPlacesAreNoStrays", {{2e9, 0, 0}, {0, 10, 10}}, false, {2e9, 0, 0}}),
    [](const ::testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

// Records drifting ahead of a survey, each a place of its own, are strays while they are fewer
// than half the places sampled; at half or more they are where the source lies.
TEST(CacheOriginSample, DriftingStraysAreToldApartUpToJustUnderHalfThePlaces)
{
    const auto originAfter = [](int drifting) {
        CacheOrigin::Sample sample;
        for (int i = 0; i < drifting; ++i)
            sample.add({3.0 * i / drifting, 1.5 * i / drifting, 0.0});
        for (int i = 0; i < 1000; ++i)
            sample.add({512000.0 + (i % 40) * 0.5, 5403000.0 + (i / 40) * 0.5, 300.0 + 0.01 * (i % 9)});
        return sample.origin();
    };
    for (const int drifting : {300, 999}) {
        const SVector3d o = originAfter(drifting);
        EXPECT_EQ(o.x, kSurveyStart.x) << drifting;
        EXPECT_EQ(o.y, kSurveyStart.y) << drifting;
    }
    EXPECT_EQ(originAfter(1000).x, 0.0);
}

// The sample looks at a bounded head of the source: a survey that starts only after more junk
// records than it looks at is not reached.
TEST(CacheOriginSample, LooksAtABoundedHeadOfTheSource)
{
    CacheOrigin::Sample sample;
    std::size_t taken = 0;
    while (sample.add({0, 0, 0}))
        ++taken;
    EXPECT_EQ(taken + 1, CacheOrigin::kSampleRecords);
    EXPECT_FALSE(sample.add(kSurveyStart));
    EXPECT_EQ(sample.origin().x, 0.0);

    // As many distinct places as it keeps end it sooner.
    CacheOrigin::Sample distinct;
    std::size_t places = 0;
    while (distinct.add({double(places), 0, 0}))
        ++places;
    EXPECT_EQ(places + 1, CacheOrigin::kSamplePoints);
}

} // namespace

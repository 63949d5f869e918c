// Generated surveys with known classes, classified end to end through the library's exported
// interface exactly as the viewer calls it: the default sequence, plain arrays in and out.

#include "pipeline/SyntheticSurvey.h"

#include "PipelineTestSupport.h"

#include <gtest/gtest.h>

#include <map>

#ifdef VX_WITH_QUILLANT
#include "Calssification_Controll.h"
#endif

namespace {

// Share of the points of each generated class that ended in an acceptable class.
struct Agreement {
    std::map<int, int> total, right;
    double share(int truth) const
    {
        const auto t = total.find(truth);
        return t == total.end() || t->second == 0 ? 1.0 : double(right.at(truth)) / t->second;
    }
};

TEST(SyntheticSurvey, IsDeterministicAndHoldsEveryGeneratedClass)
{
    SyntheticSurveyOptions o;
    o.bushes = 1;
    const SyntheticSurvey a = generateSyntheticSurvey(o), b = generateSyntheticSurvey(o);
    ASSERT_EQ(a.coordinates, b.coordinates);
    ASSERT_EQ(a.count() * 3, static_cast<int>(a.coordinates.size()));
    std::map<int, int> counts;
    for (ClassCode t : a.truth)
        ++counts[t];
    for (int c : {2, 5, 6, 7})
        EXPECT_GT(counts[c], 0) << c;
}

#ifdef VX_WITH_QUILLANT

Agreement classify(const SyntheticSurvey& s, Calculation_Mode mode)
{
    std::vector<short> classes(s.classes.begin(), s.classes.end());   // the caller's shorts
    pipelinetest::printed([&] {
        Calssification_Controll controller;
        controller.set_message_level(0);
        controller.clear_memory();
        controller.loadBufferData(s.coordinates.data(), classes.data(), s.lastFlags(), s.count());
        controller.run(mode);
        controller.saveClassesToBuffer(classes.data(), s.count());
    });
    Agreement a;
    for (int i = 0; i < s.count(); ++i) {
        const int t = s.truth[i], c = static_cast<ClassCode>(classes[i]);
        ++a.total[t];
        a.right[t] += mode == GROUND ? (t == 2) == (c == 2) && (t != 7 || c == 7) : t == c;
    }
    return a;
}

TEST(SyntheticScene, APlaneWithBuildingsAndTreesGetsEveryClass)
{
    SyntheticSurveyOptions o;
    o.width = o.depth = 80.0;
    o.buildings = 3;
    o.trees = 4;
    o.bushes = 2;
    o.lowOutliers = 5;
    const Agreement a = classify(generateSyntheticSurvey(o), ALL_CLASSES);
    EXPECT_GE(a.share(2), 0.99) << "ground";
    EXPECT_GE(a.share(6), 0.98) << "roofs";
    EXPECT_GE(a.share(5), 0.95) << "tree crowns: high vegetation";
    EXPECT_GE(a.share(4), 0.60) << "bushes: medium vegetation";
    EXPECT_EQ(a.share(7), 1.0) << "low outliers";
}

TEST(SyntheticScene, ASlopeWithObjectsKeepsItsGroundAndLowPoints)
{
    for (double slope : {10.0, 25.0}) {
        SyntheticSurveyOptions o;
        o.width = o.depth = 80.0;
        o.slopeDegrees = slope;
        o.buildings = 2;
        o.trees = 3;
        o.lowOutliers = 8;
        o.seed = 5;
        const Agreement a = classify(generateSyntheticSurvey(o), GROUND);
        EXPECT_GE(a.share(2), 0.99) << "ground on a slope of " << slope;
        EXPECT_GE(a.share(6), 0.99) << "roofs are not ground, slope " << slope;
        EXPECT_GE(a.share(5), 0.99) << "crowns are not ground, slope " << slope;
        EXPECT_EQ(a.share(7), 1.0) << "low outliers, slope " << slope;
    }
}

#endif

} // namespace

// What the writers share: output names of a "*" pattern, the class filter, the LAS scaling.
#include "cindrel/asciiWriteWorker.h"
#include "cindrel/lasWriteWorker.h"

#include <gtest/gtest.h>

namespace {

TEST(WriteWorker, OutputNamePerInput)
{
    asciiWriteWorker w;
    EXPECT_EQ(w.getOutFileName("C:/d/a.las", "D:/out/*.txt"), "D:/out/a_exported.txt");
    EXPECT_EQ(w.getOutFileName("C:\\d\\b.laz", "D:/out/*.txt"), "D:/out/b_exported.txt");
    EXPECT_EQ(w.getOutFileName("/d/scan.part2.las", "/o/*.las"), "/o/scan.part2_exported.las");
    w.setOutputFilesNameExt("_utm");
    EXPECT_EQ(w.getOutFileName("C:/d/points", "D:/out/*.xyz"), "D:/out/points_utm.xyz");
    EXPECT_EQ(w.getOutFileName("/d/a.las", "/o/*/*.txt"), "/o/a_utm/a_utm.txt");
}

TEST(WriteWorker, ClassFilter)
{
    asciiWriteWorker w;
    const auto passes = [&](QList<int> filter, int cls) {
        w.prepare("x.txt", {}, filter);
        CCPoint p;
        p.classification = std::uint8_t(cls);
        return w.exportPoint(p);
    };
    EXPECT_TRUE(passes({}, 7));
    EXPECT_TRUE(passes({-1}, 7));
    EXPECT_FALSE(passes({-1, 2}, 7));
    EXPECT_TRUE(passes({-1, 2}, 255));
    EXPECT_TRUE(passes({-1, 2}, 2));
    EXPECT_TRUE(passes({258}, 2));
    EXPECT_FALSE(passes({2, 6}, 5));
}

TEST(LasWriteWorker, ScalingFitsUnitsAndSpan)
{
    const double mn[3] = {512345.67, -25000000.5, -12.0};
    const double mx[3] = {515000.0, -24000000.0, 180.0};
    LasScaling s = lasWriteWorker::scalingFor(mn, mx, false);
    EXPECT_DOUBLE_EQ(s.scale[0], 0.01);
    EXPECT_DOUBLE_EQ(s.offset[0], 512000.0);
    EXPECT_DOUBLE_EQ(s.offset[1], -25001000.0);
    EXPECT_DOUBLE_EQ(s.offset[2], -1000.0);

    const double gmn[3] = {-94.68, 31.03, 39.0};
    const double gmx[3] = {-94.66, 31.05, 78.0};
    s = lasWriteWorker::scalingFor(gmn, gmx, true);
    EXPECT_DOUBLE_EQ(s.scale[0], 1e-7);
    EXPECT_DOUBLE_EQ(s.scale[1], 1e-7);
    EXPECT_DOUBLE_EQ(s.scale[2], 0.01);
    EXPECT_DOUBLE_EQ(s.offset[0], -95.0);
    EXPECT_DOUBLE_EQ(s.offset[1], 31.0);

    // A span that 32 bits cannot hold at the unit's scale gets a coarser one.
    const double wmn[3] = {-180.0, -90.0, 0.0};
    const double wmx[3] = {180.0, 90.0, 1e8};
    s = lasWriteWorker::scalingFor(wmn, wmx, true);
    EXPECT_DOUBLE_EQ(s.scale[0], 1e-6);
    EXPECT_DOUBLE_EQ(s.scale[1], 1e-7);
    EXPECT_DOUBLE_EQ(s.scale[2], 0.1);
}

} // namespace

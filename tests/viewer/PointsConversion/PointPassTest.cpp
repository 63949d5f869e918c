// The first pass's point loop on a block of source points: coordinates relative to the cache
// origin, the records' ids, noise left out and counted, and a full output block ending a call
// that the next call resumes.
#include "PointsConversion/detail/PointPass.h"

#include <gtest/gtest.h>

namespace {

SSourceBlock blockOf(std::initializer_list<quint16> classes)
{
    SSourceBlock block;
    block.firstIndex = 100;
    double x = 5000.0;
    for (quint16 c : classes) {
        SSourcePoint& p = block.points.emplace_back();
        p.x = x;
        p.y = 2.0;
        p.z = 3.0;
        p.zKey = qint64(x);
        p.intensity = float(c * 10);
        p.red = 300;
        p.classification = c;
        p.isLast = c % 2;
        x += 1.0;
    }
    return block;
}

} // namespace

TEST(PointPass, TakesPointsRelativeToTheOriginAndLeavesNoiseOut)
{
    const SSourceBlock block = blockOf({7, 2, 7, 3, 300});
    const SPassRules rules{true, ConversionRules::ColorDepth::Bits16};
    ASSERT_EQ(firstKeptPoint(block, 0, rules), 1u);
    SPassStats stats(true);
    SPointBlock out(2, true);
    const SVector3d origin{5001.0, 2.0, 0.0};

    // The output holds two points: the call stops after the second point taken.
    size_t at = takePoints(block, 0, rules, origin, stats, out);
    EXPECT_EQ(at, 4u);
    ASSERT_TRUE(out.full());
    EXPECT_FLOAT_EQ(out.coords[0], 0.0f);
    EXPECT_FLOAT_EQ(out.coords[2], 3.0f);
    EXPECT_FLOAT_EQ(out.coords[3], 2.0f);
    EXPECT_EQ(out.ids[0], 101);
    EXPECT_EQ(out.ids[1], 103);
    EXPECT_FALSE(out.lasts[0]);
    EXPECT_TRUE(out.lasts[1]);
    EXPECT_EQ(out.colors[0], SRGBA(1, 0, 0, 255)) << "16-bit colours keep their high byte";
    out.count = 0;
    at = takePoints(block, at, rules, origin, stats, out);
    EXPECT_EQ(at, block.points.size());
    EXPECT_EQ(out.classes[0], ClassCode(300));

    EXPECT_EQ(stats.kept, 3u);
    EXPECT_EQ(stats.noise, 2u);
    EXPECT_EQ(stats.classes[7], 0u);
    EXPECT_EQ(stats.classes[300], 1u);
    EXPECT_EQ(stats.intensities[20], 1u);
    EXPECT_DOUBLE_EQ(stats.minX, 5001.0);
    EXPECT_DOUBLE_EQ(stats.maxX, 5004.0);
    EXPECT_FLOAT_EQ(stats.maxI, 3000.0f);
    EXPECT_FALSE(stats.zKeys.empty());

    // Kept when noise is not removed.
    SPassStats all(false);
    out.count = 0;
    takePoints(block, 0, SPassRules{false, ConversionRules::ColorDepth::None}, origin, all, out);
    EXPECT_EQ(all.kept, 2u);
    EXPECT_EQ(all.noise, 0u);
    EXPECT_EQ(out.colors[0], SRGBA(126, 126, 126, 255));
}

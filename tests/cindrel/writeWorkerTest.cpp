// What the writers share: output names of a "*" pattern, the class filter, the LAS scaling.
#include "cindrel/asciiWriteWorker.h"
#include "cindrel/lasWriteWorker.h"
#include "support/NumberLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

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
        p.classification = std::uint16_t(cls);
        return w.exportPoint(p);
    };
    EXPECT_TRUE(passes({}, 7));
    EXPECT_TRUE(passes({}, 65535));
    EXPECT_TRUE(passes({-1}, 7));
    EXPECT_FALSE(passes({-1, 2}, 7));
    EXPECT_TRUE(passes({-1, 2}, 255));
    EXPECT_FALSE(passes({-1, 2}, 65535));
    EXPECT_TRUE(passes({-1, 2}, 2));
    // The whole 16-bit code is compared: 258 is not 2, 300 not 44.
    EXPECT_TRUE(passes({258}, 258));
    EXPECT_FALSE(passes({258}, 2));
    EXPECT_FALSE(passes({2, 44}, 300));
    EXPECT_TRUE(passes({2, 300, 65535}, 65535));
    EXPECT_FALSE(passes({2, 6}, 5));
}

// A few strays are left out of a written output; a part of the survey never is.
TEST(WriteWorker, FewLeftOut)
{
    struct Case {
        qint64 leftOut, taken;
        bool few;
    };
    for (const Case& c : {Case{0, 0, true}, Case{0, 5, true}, Case{1, 100, true}, Case{1, 99, false},
                          Case{1, 3, false}, Case{10, 1000, true}, Case{11, 100000000, false},
                          Case{2, 101, false}, Case{50, 100, false}})
        EXPECT_EQ(writeWorker::fewLeftOut(c.leftOut, c.taken), c.few) << c.leftOut << " of " << c.taken;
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

    // The unit's step is kept whatever the span: longitudes round the globe are stored from
    // the middle; a span 32 bits cannot hold at all keeps the step (its far points are left
    // out by the writer).
    const double wmn[3] = {-180.0, -90.0, 0.0};
    const double wmx[3] = {180.0, 90.0, 1e8};
    s = lasWriteWorker::scalingFor(wmn, wmx, true);
    EXPECT_DOUBLE_EQ(s.scale[0], 1e-7);
    EXPECT_DOUBLE_EQ(s.offset[0], 0.0);
    EXPECT_DOUBLE_EQ(s.scale[1], 1e-7);
    EXPECT_DOUBLE_EQ(s.offset[1], -90.0);
    EXPECT_DOUBLE_EQ(s.scale[2], 0.01);
}

// LAS inputs at a finer scale than the centimetre keep it: with their common offset when
// nothing changes system, and only for z (metres either way) when x and y go into another one.
TEST(LasWriteWorker, ScalingKeepsTheInputsFinerScale)
{
    const double mn[3] = {512345.678, 5403000.5, 100.0};
    const double mx[3] = {512999.0, 5403999.0, 180.0};
    const double fine[3] = {0.001, 0.001, 0.0001};
    const double offset[3] = {512000.0, 5400000.0, 0.0};

    lasWriteWorker::InputScaling one;
    one.take(fine, offset);
    one.keepOffsets = true;
    LasScaling s = lasWriteWorker::scalingFor(mn, mx, false, one);
    for (int a = 0; a < 3; ++a) {
        EXPECT_DOUBLE_EQ(s.scale[a], fine[a]) << a;
        EXPECT_DOUBLE_EQ(s.offset[a], offset[a]) << a;
    }

    // Another offset among the inputs: the finest scale, the offset from the span.
    lasWriteWorker::InputScaling two = one;
    const double other[3] = {0.01, 0.01, 0.01};
    const double otherOffset[3] = {0.0, 0.0, 0.0};
    two.take(other, otherOffset);
    s = lasWriteWorker::scalingFor(mn, mx, false, two);
    EXPECT_DOUBLE_EQ(s.scale[0], 0.001);
    EXPECT_DOUBLE_EQ(s.offset[0], 512000.0);
    EXPECT_DOUBLE_EQ(s.offset[1], 5403000.0);

    // Into another system: x and y by the rule, z keeps its finer steps.
    lasWriteWorker::InputScaling moved = one;
    moved.transformed = true;
    moved.keepOffsets = false;
    s = lasWriteWorker::scalingFor(mn, mx, false, moved);
    EXPECT_DOUBLE_EQ(s.scale[0], 0.01);
    EXPECT_DOUBLE_EQ(s.scale[1], 0.01);
    EXPECT_DOUBLE_EQ(s.scale[2], 0.0001);

    // Degrees at 1e-7, or an input's finer step; a coarser input scale changes nothing.
    const double gmn[3] = {-94.68, 31.03, 39.0};
    const double gmx[3] = {-94.66, 31.05, 78.0};
    const double tiny[3] = {1e-9, 1e-9, 0.1};
    lasWriteWorker::InputScaling geo;
    geo.take(tiny, otherOffset);
    geo.keepOffsets = true;
    s = lasWriteWorker::scalingFor(gmn, gmx, true, geo);
    EXPECT_DOUBLE_EQ(s.scale[0], 1e-9);
    EXPECT_DOUBLE_EQ(s.scale[1], 1e-9);
    EXPECT_DOUBLE_EQ(s.scale[2], 0.01);
    EXPECT_DOUBLE_EQ(lasWriteWorker::scalingFor(gmn, gmx, true).scale[0], 1e-7);
}

// The text line against printf: "%.12g " three times, then the four integers.
std::string printfLine(const CCPoint& p)
{
    const vxtest::CNumbersOnThisThread cNumbers; // printf of the C locale, the file's form
    char buf[256];
    std::snprintf(buf, sizeof buf, "%.12g %.12g %.12g %u %u %u %u \n", p.X, p.Y, p.Z,
                  unsigned(p.intens), unsigned(p.R), unsigned(p.G), unsigned(p.B));
    return buf;
}

std::string ourLine(const CCPoint& p, double* moves = nullptr)
{
    char buf[asciiWriteWorker::kMaxLineLength];
    double ignored[3] = {0.0, 0.0, 0.0};
    return std::string(buf, asciiWriteWorker::formatLine(buf, buf + sizeof buf, p, moves ? moves : ignored));
}

TEST(AsciiWriteWorker, LinesAreThoseOfPrintf)
{
    const double table[] = {0.0, -0.0, 1.0, 2.5, -3.25, 1234567.891234, 0.0001, 0.00012345678901234,
                            9.99999999999949e-5, 999999999999.5, 999999999999.4, 1e12, 1e-5, 123.0,
                            0.1, 0.3, 100.0, 5403123.455, 2345.678, 1e300, -1e-300, 4.35, 0.5e-4,
                            512000.005, 99999999999.95, 0.000999999999999999};
    for (double v : table) {
        const CCPoint p(v, -v, v / 7, 65535, 0, 0, 255, 1000);
        EXPECT_EQ(ourLine(p), printfLine(p)) << v;
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-7, 14);
    std::uniform_int_distribution<int> cents(0, 100000000);
    double moves[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 200000; ++i) {
        const double a = mantissa(random) * std::pow(10.0, exponent(random));
        const double b = 500000.0 + cents(random) / 100.0; // coordinates at centimetres
        const double c = std::round(a * 1000.0) / 1000.0;
        const CCPoint p(a, b, c, 1, 0, 2, 3, 4);
        ASSERT_EQ(ourLine(p, moves), printfLine(p)) << a << " " << b << " " << c;
    }
    EXPECT_EQ(moves[1], 0.0) << "coordinates of twelve digits are written where they are";

    // A thirteenth digit is said as the largest move of its axis.
    double moved[3] = {0.0, 0.0, 0.0};
    ourLine(CCPoint(5800000.123456, 5800000.12345, 0.25, 1, 0, 0, 0, 0), moved);
    ourLine(CCPoint(5800000.123451, 1.5, 0.5, 1, 0, 0, 0, 0), moved);
    EXPECT_NEAR(moved[0], 4e-6, 1e-9);
    EXPECT_EQ(moved[1], 0.0);
    EXPECT_EQ(moved[2], 0.0);
}

} // namespace

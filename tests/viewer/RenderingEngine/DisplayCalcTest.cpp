/*
 * Pins down, to the exact byte, the colour a point gets in each display mode. A test fills a
 * DisplayParams, builds a PointRun with one entry per point, and lets colour() run DisplayCalc,
 * which overwrites the colours in place for the test to compare. Palette tests share a ten-entry
 * ramp whose red channel reveals the chosen entry, and the mix cases reuse it in a parameter
 * table. The last test covers the step before all this, reading the parameters out of the display
 * settings.
 */
#include "RenderingEngine/DisplayCalc.h"
#include "RenderingEngine/MixColor.h"
#include "SettingsManager/DisplaySettings.h"
#include "PointsInternal/PointsBuffer.h"

#include "support/RecordingViewManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes ints so that expressions such as i * 10 need no cast at the call. Values must stay within
// 0 to 255, since the conversion wraps: 256 would become 0.
SRGBA rgba(int r, int g, int b, int a)
{
    return SRGBA(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a));
}

// Runs one mode over points given by height, intensity, class and file colour.
struct PointRun {
    // Three floats per point here, one element per point in the other arrays. All four must
    // describe the same number of points, because only the size of colors is passed on as the
    // count.
    std::vector<float> coords;
    std::vector<SRGBA> colors;
    std::vector<float> intens;
    std::vector<ClassCode> classes;

    // Points sit at x = y = 0 with intensity 0 and class 0. A test that needs others replaces
    // intens or classes afterwards, with as many values as there are heights.
    PointRun(std::vector<float> heights, SRGBA fileColor = rgba(10, 20, 30, 200))
    {
        for (float z : heights) {
            coords.insert(coords.end(), {0.0f, 0.0f, z});
            colors.push_back(fileColor);
            intens.push_back(0.0f);
            classes.push_back(0);
        }
    }
    // Results replace the input colours, so a second call starts from what the first one left, not
    // from the file colour.
    void colour(DisplayMode mode, const DisplayParams& p, SRGBA dedicated = rgba(0, 0, 0, 0))
    {
        DisplayCalc calc(mode, p);
        calc.setDedicatedColor(dedicated);
        calc.calcAndOverwriteColors(coords.data(), reinterpret_cast<unsigned char*>(colors.data()),
                                    intens.data(), classes.data(), int(colors.size()));
    }
};

// Entry i has red i * 10, so red 50 means entry 5. Ten entries over a range of 50 give each one 5
// units of height, starting from 100.
DisplayParams tenStepPalette()
{
    DisplayParams p;
    for (int i = 0; i < 10; ++i)
        p.elevationPalette.append(rgba(i * 10, 0, 0, 255));
    p.elevationStart = 100;
    p.elevationRange = 50;
    return p;
}

} // namespace

TEST(DisplayCalc, DataTypesEachModeReads)
{
    // The values add up as bits: hipsometric needs 1 alone, RGB adds 2, intensity 4 and
    // classification 8, and mix needs all of them, 15. Density reads nothing.
    EXPECT_EQ(DisplayCalc::getNecessaryDataTypes(dmRGB), 3);
    EXPECT_EQ(DisplayCalc::getNecessaryDataTypes(dmClassification), 9);
    EXPECT_EQ(DisplayCalc::getNecessaryDataTypes(dmHipsometric), 1);
    EXPECT_EQ(DisplayCalc::getNecessaryDataTypes(dmIntensity), 5);
    EXPECT_EQ(DisplayCalc::getNecessaryDataTypes(dmDensity), 0);
    EXPECT_EQ(DisplayCalc::getNecessaryDataTypes(dmMix), 15);
    EXPECT_EQ(DisplayCalc::getNecessaryDataTypes(dmDedicated), 1);
}

TEST(DisplayCalc, FileColoursDensityAndDedicated)
{
    PointRun run({1.0f, 2.0f});
    run.colour(dmRGB, DisplayParams());
    // Runs on top of the RGB result with no check between, so the comparison below fails if either
    // mode alters a colour.
    run.colour(dmDensity, DisplayParams());
    EXPECT_EQ(run.colors[0], rgba(10, 20, 30, 200));
    run.colour(dmDedicated, DisplayParams(), rgba(1, 2, 3, 4));
    EXPECT_EQ(run.colors[1], rgba(1, 2, 3, 4));
}

TEST(DisplayCalc, SteppedPaletteRepeatsPerRangeAndWraps)
{
    // Heights 100, 125, 149.9, 160 give entries 0, 5, 0 (wrap) and 2; 90 lies a fifth of the
    // range below the start and counts down from the palette's end.
    PointRun run({100.0f, 125.0f, 149.9f, 160.0f, 90.0f});
    run.colour(dmHipsometric, tenStepPalette());
    EXPECT_EQ(run.colors[0].r, 0);
    EXPECT_EQ(run.colors[1].r, 50);
    // The height is 49.9 / 50 of the way, or 9.98 entries, which rounds to 10 and wraps to 0.
    // Truncating would pick entry 9 and give 90.
    EXPECT_EQ(run.colors[2].r, 0);
    // 60 above the start is one whole range plus 10; the remaining 10 / 50 of ten entries is entry
    // 2.
    EXPECT_EQ(run.colors[3].r, 20);
    // 10 below the start is -0.2 of the range, two entries back from the end: 10 - 2 = 8.
    EXPECT_EQ(run.colors[4].r, 80);
}

TEST(DisplayCalc, ElevationUsesTheGlobalOriginZ)
{
    DisplayParams p = tenStepPalette();
    p.originZ = 1000.0; // stored height 25 is 1025 absolute
    p.elevationStart = 1000.0;
    PointRun run({25.0f});
    run.colour(dmHipsometric, p);
    EXPECT_EQ(run.colors[0].r, 50);
}

TEST(DisplayCalc, ElevationEdgeValues)
{
    // With no palette entries there is nothing to index, and the colour falls back to grey 120.
    // The 200 is the file colour's alpha.
    DisplayParams empty;
    empty.elevationRange = 10;
    PointRun grey({1.0f});
    grey.colour(dmHipsometric, empty);
    EXPECT_EQ(grey.colors[0], rgba(120, 120, 120, 200)) << "alpha stays";

    DisplayParams zeroRange = tenStepPalette();
    zeroRange.elevationRange = 0;
    // Heights below, at and above the start, since a range of 0 leaves no fraction to compute on
    // either side.
    PointRun flat({90.0f, 100.0f, 110.0f});
    flat.colour(dmHipsometric, zeroRange);
    for (const SRGBA& c : flat.colors)
        EXPECT_EQ(c.r, 0) << "a range of 0 gives entry 0 everywhere";
}

TEST(DisplayCalc, SmoothPaletteBlendsBetweenKeys)
{
    DisplayParams p;
    p.elevationSmooth = true;
    p.elevationPalette = {rgba(0, 0, 0, 255), rgba(255, 0, 0, 255), rgba(255, 255, 255, 255)};
    p.elevationStart = 0;
    p.elevationRange = 100;
    // Fractions 0.25 (127), 0.5 on a key (entry 1), below the start (entry 0), 0.75.
    PointRun run({25.0f, 50.0f, -10.0f, 75.0f});
    run.colour(dmHipsometric, p);
    EXPECT_EQ(run.colors[0], rgba(127, 0, 0, 255));
    EXPECT_EQ(run.colors[1], rgba(255, 0, 0, 255));
    EXPECT_EQ(run.colors[2], rgba(0, 0, 0, 255));
    EXPECT_EQ(run.colors[3], rgba(255, 127, 127, 255));

    p.elevationPalette = {rgba(9, 8, 7, 255)};
    PointRun single({25.0f});
    single.colour(dmHipsometric, p);
    EXPECT_EQ(single.colors[0], rgba(9, 8, 7, 255)) << "one entry colours every height";
}

TEST(DisplayCalc, IntensityRampAndValuesOutsideIt)
{
    DisplayParams p;
    p.intensityStart = 0;
    p.intensityRange = 255;
    p.intensityMin = rgba(0, 0, 0, 255);
    p.intensityMax = rgba(255, 255, 255, 255);
    // The zeros are heights and play no part in this mode; they only create three points.
    PointRun run({0, 0, 0});
    run.intens = {127.5f, -1.0f, 300.0f};
    run.colour(dmIntensity, p);
    EXPECT_EQ(run.colors[0], rgba(127, 127, 127, 255));
    // Intensities outside 0 to 255 come out with alpha 0, which hides the point instead of
    // clamping it.
    EXPECT_EQ(run.colors[1], rgba(0, 0, 0, 0));
    EXPECT_EQ(run.colors[2], rgba(0, 0, 0, 0));
    // With this flag the outliers take the end colours. The points were left transparent by the
    // first run, so the checks also show that alpha is written again.
    p.drawIntensityBeyondAutoScale = true;
    p.intensityMin = rgba(1, 1, 1, 255);
    run.colour(dmIntensity, p);
    EXPECT_EQ(run.colors[1], p.intensityMin);
    EXPECT_EQ(run.colors[2], p.intensityMax);
}

TEST(DisplayCalc, ClassColoursWithAndWithoutEntries)
{
    DisplayParams p;
    // Class 2 appears twice to show that the first entry wins, and its alpha of 17 shows that the
    // stored alpha is replaced by 255. The -1 entry has the same 16-bit pattern as class 65535,
    // which must still count as unlisted.
    p.classColors = {{2, rgba(0, 200, 0, 17)}, {2, rgba(9, 9, 9, 255)}, {-1, rgba(1, 1, 1, 255)}};
    PointRun run({0, 0, 0});
    run.classes = {2, 6, 65535};
    run.colour(dmClassification, p);
    EXPECT_EQ(run.colors[0], rgba(0, 200, 0, 255)) << "the first entry, opaque";
    EXPECT_EQ(run.colors[1], rgba(250, 0, 0, 255));
    EXPECT_EQ(run.colors[2], rgba(250, 0, 0, 255)) << "class 65535 is no entry -1";
    // An empty class table gives the same fallback red as a class missing from a filled one.
    run.colour(dmClassification, DisplayParams());
    EXPECT_EQ(run.colors[0], rgba(250, 0, 0, 255));
}

// The weights run rgb, elevation, intensity, class, whereas mixSettingsSet_Update takes intensity
// before elevation; mind this when copying numbers between them.
struct MixCase {
    const char* name;
    int rgb, elevation, intensity, cls;
    ClassCode pointClass;
    SRGBA expected;
};

class MixChain : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixChain, BlendsLinksByWeight)
{
    const MixCase& c = GetParam();
    DisplayParams p = tenStepPalette(); // height 125: entry 5 = (50, 0, 0, 255)
    p.classColors = {{2, rgba(200, 0, 50, 255)}};
    p.intensityStart = 0;
    p.intensityRange = 100;
    p.intensityMin = rgba(0, 0, 0, 255);
    p.intensityMax = rgba(100, 100, 100, 255);
    p.mixRgb = c.rgb;
    p.mixElevation = c.elevation;
    p.mixIntensity = c.intensity;
    p.mixClassification = c.cls;
    PointRun run({125.0f}, rgba(100, 100, 100, 255));
    run.intens = {50.0f}; // ramp (50, 50, 50, 255)
    run.classes = {c.pointClass};
    run.colour(dmMix, p);
    EXPECT_EQ(run.colors[0], c.expected);
}

// Equal weights average two links: file (100, 100, 100) with class (200, 0, 50) gives (150, 50,
// 75). Hidden points keep the file's red, green and blue and lose only alpha. An unlisted class
// hides the point when the class weight is set; in the last case that weight is 0, so class 6
// stays visible. The names become part of the test names and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    All, MixChain,
    ::testing::Values(
        MixCase{"AllWeightsZeroHide", 0, 0, 0, 0, 2, rgba(100, 100, 100, 0)},
        MixCase{"RgbAndClassHalfway", 1, 0, 0, 1, 2, rgba(150, 50, 75, 255)},
        MixCase{"RgbHeadHidesUnknownClass", 1, 0, 0, 1, 6, rgba(100, 100, 100, 0)},
        MixCase{"ClassHeadHidesUnknownClass", 0, 0, 0, 1, 6, rgba(100, 100, 100, 0)},
        MixCase{"ClassAloneIsTheClassColour", 0, 0, 0, 1, 2, rgba(200, 0, 50, 255)},
        MixCase{"ElevationHeadThenClass", 0, 1, 0, 1, 2, rgba(125, 0, 25, 255)},
        MixCase{"ElevationHeadThenIntensity", 0, 1, 1, 0, 2, rgba(50, 25, 25, 255)},
        MixCase{"IntensityHeadIgnoresClassTest", 0, 0, 1, 0, 6, rgba(50, 50, 50, 255)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayParams, ReadsViewportOneWhateverTheView)
{
    Settings::DisplaySettings settings(0.0, 255.0);
    RecordingViewManager views;
    settings.setViewManager(&views);
    settings.elevationSettingsSet_Update({1}, QString(), true, 10.0, 50.0);
    // View 2 is written last and with different values, so a read that took the latest update
    // would return 20 and 7.
    settings.elevationSettingsSet_Update({2}, QString(), false, 20.0, 7.0);
    // Four distinct weights expose the argument order: the second is intensity and the third
    // elevation.
    settings.mixSettingsSet_Update({1}, 1, 2, 3, 4);
    const DisplayParams p = DisplayParams::read(settings, true, 1000.0);
    EXPECT_EQ(p.elevationStart, 10.0);
    EXPECT_EQ(p.elevationRange, 50.0);
    EXPECT_TRUE(p.elevationSmooth);
    EXPECT_EQ(p.mixRgb, 1);
    EXPECT_EQ(p.mixIntensity, 2);
    EXPECT_EQ(p.mixElevation, 3);
    EXPECT_EQ(p.mixClassification, 4);
    EXPECT_TRUE(p.drawIntensityBeyondAutoScale);
    EXPECT_EQ(p.originZ, 1000.0);
}

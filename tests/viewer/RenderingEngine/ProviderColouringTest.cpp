// The colouring as the providers run it: display passes over an in-memory cache coloured
// through the colouring of their read context.
#include "PointsInternal/PointsBufferPool.h"
#include "PointsInternal/RAMPointsProvider.h"
#include "RenderingEngine/DisplayCalc.h"
#include "SettingsManager/DisplaySettings.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Six points at (1, 1, z) with heights 0 to 5, classes 1, 2, 3, 1, 2, 3, intensity 0 and colour
// (5, 5, 5) in one memory cube.
RAMPointsCachePtr sixPoints()
{
    RAMPointsCachePtr cache(new RAMPointsCache("mem.las"));
    cache->pointsCount = 6;
    RAMCube& cube = cache->cubes.emplace_back();
    cube.bbox.m_XMax = cube.bbox.m_YMax = cube.bbox.m_ZMax = 10;
    PointsBufferPtr b = PointsBufferPool::getInstance()->getBuffer(RAMPointsCache::kBufferCapacity);
    b->pointsCount = 6;
    // The flags name the arrays that the loop below fills; ids, lasts and attributes stay unfilled
    // and are marked as absent.
    b->containsCoords = b->containsColors = b->containsClasses = b->containsIntensities = true;
    b->containsIds = b->containsLasts = b->containsAttributes = false;
    const ClassCode classes[6] = {1, 2, 3, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        b->coords[3 * i] = b->coords[3 * i + 1] = 1.0f;
        b->coords[3 * i + 2] = float(i);
        b->classes[i] = classes[i];
        b->intensities[i] = 0.0f;
        // The value 5 occurs in none of the class colours expected below, so a colour taken over
        // from the cache would be noticed.
        b->colors[4 * i] = b->colors[4 * i + 1] = b->colors[4 * i + 2] = 5;
        b->colors[4 * i + 3] = 255;
    }
    cube.buffers.append(b);
    cube.pointsCount = 6;
    return cache;
}

} // namespace

TEST(ProviderColouring, ClassModeThroughTheColouringOfTheReadContext)
{
    RAMPointsCachePtr cache = sixPoints();
    // Kept to look at the cache's own buffer after the pass.
    const PointsBufferPtr b = cache->cubes.front().buffers.first();
    DisplayParams params;
    params.classColors = {{1, SRGBA(10, 20, 30, 255)}, {2, SRGBA(40, 50, 60, 255)}};
    RAMPointsProvider provider(cache);
    // Classes 1 and 3 are shown and colours exist for 1 and 2, so each class meets a different
    // case: shown with a colour, hidden despite having one, and shown without one.
    provider.resetForDisplay(DT_COORDS, Planes(), dmClassification, {1, 3}, {{}, DisplayCalc::coloring(params)});
    PointsBufferPtr got = provider.readPoints(100);
    ASSERT_EQ(got->pointsCount, 6);
    for (int i = 0; i < 6; ++i) {
        const SRGBA c(got->colors + 4 * i);
        if (got->classes[i] == 1)
            EXPECT_EQ(c, SRGBA(10, 20, 30, 255));
        else if (got->classes[i] == 2)
            EXPECT_EQ(c.a, 0) << "class 2 is not shown";
        else
            EXPECT_EQ(c, SRGBA(250, 0, 0, 255)) << "class 3 has no colour entry";
    }
    EXPECT_EQ(b->colors[0], 5) << "the cache's own colours are never overwritten";
}

// The feed thread colours with the settings as they stood when the pass was asked for on the
// GUI thread: a change made meanwhile reaches the next pass, never the one under way.
TEST(ProviderColouring, APassOnAnotherThreadKeepsTheSettingsOfItsContext)
{
    Settings::DisplaySettings& settings = *Settings::DisplaySettings::getInstance();
    const int id = DisplayParams::kViewportId;
    // The settings object is shared by the whole process, so the weights are remembered and put
    // back at the end.
    const qint32 was[4] = {settings.getMixRgb(id), settings.getMixIntensity(id), settings.getMixElevation(id),
                           settings.getMixClassification(id)};
    settings.mixSettingsSet_Init({id}, 1, 0, 0, 0);
    // The context and the parameters are both taken while RGB alone has weight, before the next
    // call moves the weight to intensity. With the order changed, both passes would see the same
    // weights.
    const PointsReadContext asked = DisplayCalc::currentReadContext();
    const DisplayParams then = DisplayParams::current();
    settings.mixSettingsSet_Init({id}, 0, 1, 0, 0);

    // Runs one pass on a thread of its own, with a new provider and cache so that no pass sees
    // another's state. The result is read after join(), so the vector needs no lock.
    auto colours = [](const PointsReadContext& context) {
        RAMPointsProvider provider(sixPoints());
        std::vector<SRGBA> out;
        std::thread feed([&] {
            provider.resetForDisplay(DT_COORDS, Planes(), dmMix, {1, 2, 3}, context);
            const PointsBufferPtr got = provider.readPoints(100);
            for (int i = 0; i < got->pointsCount; ++i)
                out.emplace_back(got->colors + 4 * i);
        });
        feed.join();
        return out;
    };
    const std::vector<SRGBA> underWay = colours(asked);
    const std::vector<SRGBA> next = colours(DisplayCalc::currentReadContext());
    // Built from the parameters saved at the time of asking, which gives the colours to expect
    // without using the captured context.
    const std::vector<SRGBA> expected = colours({{}, DisplayCalc::coloring(then)});
    // Put back before the checks, because a failing ASSERT leaves the test at once and would hand
    // the changed weights to later tests.
    settings.mixSettingsSet_Init({id}, was[0], was[1], was[2], was[3]);

    ASSERT_EQ(underWay.size(), 6u);
    EXPECT_EQ(underWay, expected);
    EXPECT_NE(underWay, next) << "the next pass takes the changed weights";
}

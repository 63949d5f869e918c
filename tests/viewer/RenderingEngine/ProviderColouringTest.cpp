// The colouring as the providers run it: a display pass over an in-memory cache coloured by
// class through the installed factory.
#include "PointsInternal/PointsBufferPool.h"
#include "PointsInternal/RAMPointsProvider.h"
#include "RenderingEngine/DisplayCalc.h"

#include <gtest/gtest.h>

TEST(ProviderColouring, ClassModeThroughTheInstalledFactory)
{
    RAMPointsCachePtr cache(new RAMPointsCache("mem.las"));
    cache->pointsCount = 6;
    RAMCube& cube = cache->cubes.emplace_back();
    cube.bbox.m_XMax = cube.bbox.m_YMax = cube.bbox.m_ZMax = 10;
    PointsBufferPtr b = PointsBufferPool::getInstance()->getBuffer(RAMPointsCache::kBufferCapacity);
    b->pointsCount = 6;
    b->containsCoords = b->containsColors = b->containsClasses = true;
    b->containsIntensities = b->containsIds = b->containsLasts = b->containsAttributes = false;
    const short classes[6] = {1, 2, 3, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        b->coords[3 * i] = b->coords[3 * i + 1] = b->coords[3 * i + 2] = 1.0f;
        b->classes[i] = classes[i];
        b->colors[4 * i] = b->colors[4 * i + 1] = b->colors[4 * i + 2] = 5;
        b->colors[4 * i + 3] = 255;
    }
    cube.buffers.append(b);
    cube.pointsCount = 6;

    DisplayParams params;
    params.classColors = {{1, SRGBA(10, 20, 30, 255)}, {2, SRGBA(40, 50, 60, 255)}};
    setDisplayCalcFactory([params](DisplayMode m) { return std::make_unique<DisplayCalc>(m, params); });
    RAMPointsProvider provider(cache);
    provider.resetForDisplay(DT_COORDS, Planes(), dmClassification, {1, 3});
    PointsBufferPtr got = provider.readPoints(100);
    setDisplayCalcFactory(DisplayCalcFactory());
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

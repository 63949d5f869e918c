#include "PointsInternal/DisplayCacheRAM.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<unsigned char> colours(int n, int seed)
{
    std::vector<unsigned char> c(4 * size_t(n));
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = static_cast<unsigned char>(i * 7 + size_t(seed));
    return c;
}
} // namespace

TEST(DisplayCacheRAM, AppendedColoursComeBackInOrderAfterResetCounter)
{
    DisplayCacheRAM cache;
    const auto a = colours(3, 1);
    const auto b = colours(5, 2);
    cache.resetCounter();
    cache.saveColorsFrom(a.data(), 3);
    cache.saveColorsFrom(b.data(), 5);
    EXPECT_EQ(cache.getPointsTotal(), 8);
    cache.resetCounter(); // no pending clear: everything stays
    EXPECT_EQ(cache.numOfPointsLeftInCache(), 8);
    std::vector<unsigned char> out(32);
    cache.loadColorsInto(out.data(), 3);
    cache.loadColorsInto(out.data() + 12, 5);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), out.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), out.begin() + 12));
    EXPECT_EQ(cache.numOfPointsLeftInCache(), 0);
}

TEST(DisplayCacheRAM, ClearIsCarriedOutOnlyAtTheNextResetCounter)
{
    DisplayCacheRAM cache;
    const auto a = colours(4, 3);
    cache.saveColorsFrom(a.data(), 4);
    cache.clear();
    std::vector<unsigned char> out(16);
    cache.loadColorsInto(out.data(), 4); // a reader in the middle of its pass still loads
    EXPECT_EQ(out, a);
    cache.resetCounter();
    EXPECT_EQ(cache.getPointsTotal(), 0);
    EXPECT_EQ(cache.numOfPointsLeftInCache(), 0);
}

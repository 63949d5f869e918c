#include "Models/Triangulation/LargePages.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

bool holdsItsIndices(const largepages::Array<int>& a, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != int(i))
            return false;
    }
    return true;
}

// Growing a step at a time takes the array from a small block to a mapping of its own
// (12 MB at the end) that is then moved several times: the written slots must survive
// every move, and copies and moves must hold the same values.
TEST(LargePagesArray, KeepsItsValuesWhileGrowingPastLargePagesAndWhenCopied)
{
    constexpr size_t kCount = 3000000;
    largepages::Array<int> a;
    for (size_t i = 0; i < kCount; ++i) {
        if (i == a.size())
            a.resize(a.size() + 10000);
        a[i] = int(i);
    }
    EXPECT_EQ(a.size(), kCount);
    EXPECT_TRUE(holdsItsIndices(a, kCount));

    const largepages::Array<int> copy = a;
    EXPECT_EQ(copy.size(), kCount);
    EXPECT_TRUE(holdsItsIndices(copy, kCount));

    a.resize(5);
    a.clear();
    EXPECT_TRUE(a.empty());
    a.resize(kCount);
    EXPECT_TRUE(holdsItsIndices(a, kCount)) << "shrinking keeps the block and its values";

    largepages::Array<int> moved = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(holdsItsIndices(moved, kCount));
    largepages::Array<int> small;
    small.resize(3);
    small = copy;
    EXPECT_TRUE(holdsItsIndices(small, kCount));
}

} // namespace

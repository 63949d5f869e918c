// The global origin is decided by opening order: the first claim that gives a usable position
// decides once every claim before it has given one or gone; the waiters run from the event loop.
#include "Tools/CoordsysInfo.h"
#include "Tools/OriginDecider.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void runEvents()
{
    QCoreApplication::processEvents();
}

struct Step {
    int claim;       // index into the claims opened
    double x;        // NaN: withdraw; else give (x, 5500, 0); an infinite x gives no place at all
};

struct OrderCase {
    const char* name;
    int claims;
    std::vector<Step> steps;
    double originX; // NaN: still undecided
};

class OriginOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OriginOrder, TheFirstOpenedThatGivesAPositionDecides)
{
    const OrderCase& c = GetParam();
    CoordsysInfo coords;
    std::vector<OriginClaim> claims;
    std::vector<int> placedRuns(size_t(c.claims), 0);
    for (int i = 0; i < c.claims; ++i) {
        claims.push_back(coords.origins().open());
        claims.back().whenPlaced([&placedRuns, i] { ++placedRuns[size_t(i)]; });
    }
    for (const Step& s : c.steps) {
        if (std::isnan(s.x))
            claims[size_t(s.claim)].withdraw();
        else
            claims[size_t(s.claim)].give(s.x, 5500.0, 0.0);
    }
    EXPECT_EQ(std::count(placedRuns.begin(), placedRuns.end(), 1), 0) << "waiters never run inside the decision";
    runEvents();
    if (std::isnan(c.originX)) {
        EXPECT_FALSE(coords.isGOSet());
        const bool anyOpen = std::any_of(claims.begin(), claims.end(), [](const OriginClaim& k) { return k.isOpen(); });
        EXPECT_EQ(coords.origins().busy(), anyOpen) << "an item still opened keeps the origin from being cleared";
        for (int runs : placedRuns)
            EXPECT_EQ(runs, 0);
        return;
    }
    ASSERT_TRUE(coords.isGOSet());
    EXPECT_EQ(coords.GetOriginX(), c.originX);
    EXPECT_FALSE(coords.origins().busy());
    for (int i = 0; i < c.claims; ++i)
        EXPECT_EQ(placedRuns[size_t(i)], claims[size_t(i)].isOpen() ? 1 : 0) << "claim " << i;
}

const double kWithdraw = std::nan("");
const double kUnusable = INFINITY;
const double kFar = 2e9; // a place of its own, beyond what a view can show

INSTANTIATE_TEST_SUITE_P(
    All, OriginOrder,
    ::testing::Values(
        OrderCase{"TheFirstGivesAtOnce", 2, {{0, 1200.0}, {1, 9900.0}}, 1000.0},
        OrderCase{"ALaterOneReadyFirstWaitsForTheFirst", 2, {{1, 9900.0}, {0, 1200.0}}, 1000.0},
        OrderCase{"TheFirstStillWithoutAPositionHoldsItsPlace", 2, {{1, 9900.0}}, kWithdraw},
        OrderCase{"TheFirstGoneTheNextDecides", 3, {{2, 7700.0}, {1, 9900.0}, {0, kWithdraw}}, 9000.0},
        OrderCase{"TheFirstGoneTheNextStillWaitingHolds", 3, {{2, 7700.0}, {0, kWithdraw}}, kWithdraw},
        OrderCase{"AnUnusablePositionPassesToTheNext", 2, {{0, kUnusable}, {1, 9900.0}}, 9000.0},
        OrderCase{"AFarPositionWaitsForTheNextStillWithout", 2, {{0, kFar}}, kWithdraw},
        OrderCase{"OnlyFarPositionsTakeTheWorldsOrigin", 2, {{1, kFar}, {0, kFar}}, 0.0},
        OrderCase{"AFarPositionLeftAloneTakesTheWorldsOrigin", 2, {{0, kFar}, {1, kWithdraw}}, 0.0},
        OrderCase{"NoPlaceAtAllLeavesItUndecided", 1, {{0, kUnusable}}, kWithdraw},
        OrderCase{"EveryOneGoneLeavesItUndecided", 2, {{0, kWithdraw}, {1, kWithdraw}}, kWithdraw}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(OriginDecider, AClaimOpenedOnceDecidedIsPlacedAtOnceAndAClaimThatGoesRunsNothing)
{
    CoordsysInfo coords;
    OriginClaim first = coords.origins().openAt(636729.5, 5500200.0, 120.0);
    ASSERT_TRUE(first.isPlaced());
    EXPECT_EQ(coords.GetOriginX(), 636000.0);
    bool ran = false;
    OriginClaim later = coords.origins().open();
    later.whenPlaced([&] { ran = true; });
    EXPECT_TRUE(ran) << "decided already: at once";
    later.give(1000.0, 1000.0, 0.0);
    EXPECT_EQ(coords.GetOriginX(), 636000.0) << "the origin stays";

    // Undecided again: the claim waits; gone before its turn, its waiter never runs.
    coords.Reset();
    int runs = 0;
    {
        OriginClaim waiting = coords.origins().open();
        waiting.whenPlaced([&] { ++runs; });
        OriginClaim giving = coords.origins().open();
        giving.whenPlaced([&] { ++runs; });
        giving.give(2000.0, 3000.0, 0.0);
        EXPECT_FALSE(coords.isGOSet()) << "the first holds its place";
    } // both go before the first gave: nothing was decided, nothing runs
    runEvents();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(coords.origins().busy());
}

} // namespace

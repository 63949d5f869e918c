/*
 * Checks the layout rules of ViewportSplitter: how a split divides a rectangle, which ids the
 * parts get, when a split or a line move is refused, and what a removal leaves behind. The tests
 * compare leaves(), which lists the viewports with the left or lower part first, as VP values of
 * xMin, yMin, xMax, yMax, id and parent id. Rows count upwards, so the lower part has the smaller
 * y. A line takes one column or row of its own, and a title bar takes 23 rows above its viewport.
 * SignalLog shows which calls announce a change and which stay silent.
 */
#include "SplitterTestSupport.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A window whose drawing area is 1000 x 700: one viewport (0, 0, 1000, 677).
class Splitter : public ::testing::Test {
protected:
    ViewportSplitter splitter{1000, 700};
    // Must come after splitter, which it is built on. It listens from the start, so tests clear
    // its lines before the step they want to look at.
    SignalLog log{splitter};
};

TEST(ViewportValue, HalfOpenRectangleTitleBarAboveAndEqualityWithoutIds)
{
    const Viewport v(10, 20, 110, 220, 3, 1);
    EXPECT_EQ(v.getWidth(), 100);
    EXPECT_EQ(v.getHeight(), 200);
    EXPECT_TRUE(v.contains(10, 20));
    EXPECT_FALSE(v.contains(110, 20));
    EXPECT_FALSE(v.contains(10, 220));
    // The title bar covers the 23 rows from yMax on, 220 to 242, so row 243 is the first one
    // outside.
    EXPECT_TRUE(v.containsWithTitleBar(10, 242));
    EXPECT_FALSE(v.containsWithTitleBar(10, 243));
    EXPECT_EQ(v, Viewport(10, 20, 110, 220));
    EXPECT_NE(v, Viewport(10, 20, 110, 221, 3, 1));
    // The invalid viewport has id 0, which is why the lookups below test for id 0 where a point
    // hits nothing.
    EXPECT_EQ(vp(Viewport::invalidViewport), (VP{-1, -1, -1, -1, 0, 0}));
    EXPECT_EQ(Viewport::getTitleBarHeight(), 23);
}

TEST_F(Splitter, StartsWithOneViewportUnderItsTitleBar)
{
    EXPECT_EQ(splitter.getNumberOfViewports(), 1);
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 1000, 677, 1, 0}));
    // The stored parent id of the first viewport is 0, yet getParent() answers with the viewport's
    // own id.
    EXPECT_EQ(splitter.getParent(1), 1);
    EXPECT_EQ(splitter.getNextId(), 2);
}

TEST_F(Splitter, VerticalSplitGivesTheNewViewTheRightPart)
{
    ASSERT_TRUE(splitter.splitAt(500, 300));
    // Column 500 becomes the line. The left part ends before it and the right part begins at 501.
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 500, 677, 1, 0}, VP{501, 0, 1000, 677, 2, 1}));
    EXPECT_EQ(log.lines, QStringList({"changed", "new 2 from 1"}));
    EXPECT_EQ(splitter.getParent(2), 1);
    EXPECT_EQ(splitter.getParent(1), 1);
    // An id that is not in the tree gives 0.
    EXPECT_EQ(splitter.getParent(9), 0);
    // The line lies at half the width: it follows the window.
    splitter.resplit(2001, 400);
    // Half of 2001 is 1000.5, cut to column 1000 for the line; the height is 400 less the title
    // bar of 23.
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 1000, 377, 1, 0}, VP{1001, 0, 2001, 377, 2, 1}));
    EXPECT_EQ(log.lines.size(), 2); // a new layout is no new set of viewports
}

TEST_F(Splitter, HorizontalSplitGivesTheNewViewTheLowerPart)
{
    // The line takes row 400. The lower viewport ends at 377, 23 rows below it, and the upper one
    // starts at 401.
    ASSERT_TRUE(splitter.splitAt(300, 400, TopBottom));
    // The lower part leaves its title bar room under the line; the upper keeps view 1.
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 1000, 377, 2, 1}, VP{0, 401, 1000, 677, 1, 0}));
    EXPECT_EQ(log.lines, QStringList({"changed", "new 2 from 1"}));
}

struct SplitLimit {
    const char* name;
    int x, y;
    SplitType type;
    bool allowed;
};

class SplitLimits : public ::testing::TestWithParam<SplitLimit> {};

// In the viewport (0, 0, 1000, 677): parts at least 130 wide, the line not counted, or at
// least 100 high, the lower one with its title bar.
TEST_P(SplitLimits, MinimumPartSizes)
{
    ViewportSplitter splitter(1000, 700);
    // Asked before splitAt(), since a successful split changes the layout the question is about.
    // Both must give the same answer.
    EXPECT_EQ(splitter.canSplitAt(GetParam().x, GetParam().y, GetParam().type), GetParam().allowed);
    EXPECT_EQ(splitter.splitAt(GetParam().x, GetParam().y, GetParam().type), GetParam().allowed);
}

// The line's own column or row explains the uneven limits. At x = 870 the right part runs from 871
// to 1000 and is 129 wide, one too few; at 869 it has 130. At y = 577 the upper part runs from 578
// to 677 and has 99 rows, at 576 it has 100. The lower part counts its title bar, so y = 100 is
// enough. Row 690 lies in the title bar, above the viewport, and cannot be split.
const SplitLimit kSplitLimits[] = {
    {"LeftPart130", 130, 300, LeftRight, true},
    {"LeftPart129", 129, 300, LeftRight, false},
    {"RightPart130", 870, 300, LeftRight, false},
    {"RightPart131", 869, 300, RightLeft, true},
    {"LowerPart100", 500, 100, TopBottom, true},
    {"LowerPart99", 500, 99, BottomTop, false},
    {"UpperPart100", 500, 577, TopBottom, false},
    {"UpperPart101", 500, 576, BottomTop, true},
    {"OutsideEveryViewport", 500, 690, LeftRight, false},
    {"UnknownSplitType", 500, 300, SplitType(7), false},
};
INSTANTIATE_TEST_SUITE_P(All, SplitLimits, ::testing::ValuesIn(kSplitLimits),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Splitter, FourViewportsAreTheMost)
{
    ASSERT_TRUE(splitter.splitAt(500, 300));
    ASSERT_TRUE(splitter.splitAt(250, 300, TopBottom));
    ASSERT_TRUE(splitter.splitAt(750, 300, TopBottom));
    EXPECT_EQ(splitter.getNumberOfViewports(), 4);
    log.lines.clear();
    for (int x : {200, 400, 600, 800})
        for (int y : {150, 500})
            EXPECT_FALSE(splitter.canSplitAt(x, y)) << x << " " << y;
    // The parts would be 200 and 299 wide, enough for the size limits, so it is the count of four
    // that refuses this split.
    EXPECT_FALSE(splitter.splitAt(200, 500));
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_THAT(splitter.getViewportsIds(), UnorderedElementsAre(1, 2, 3, 4));
}

TEST_F(Splitter, SplitsFindTheViewportUnderThePoint)
{
    ASSERT_TRUE(splitter.splitAt(500, 300));            // 1 | 2
    ASSERT_TRUE(splitter.splitAt(750, 300, TopBottom)); // 2 split: 3 below
    // View 3 ends at 277, which leaves rows 277 to 299 for its title bar under the line at row
    // 300.
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 500, 677, 1, 0}, VP{501, 0, 1000, 277, 3, 2},
                                              VP{501, 301, 1000, 677, 2, 1}));
    EXPECT_EQ(log.lines, QStringList({"changed", "new 2 from 1", "changed", "new 3 from 2"}));
    // getParent() looks at the line above a viewport: view 3 lies under the horizontal line, which
    // carries id 2.
    EXPECT_EQ(splitter.getParent(3), 2);
    EXPECT_EQ(splitter.getParent(2), 2); // the line keeps the id of the viewport split there
    // Node, right branch, left branch.
    EXPECT_EQ(splitter.treeUsingId(), QList<int>({1, 2, 2, 3, 1}));
}

TEST_F(Splitter, LinesBetweenViewportsBelongToNone)
{
    ASSERT_TRUE(splitter.splitAt(500, 300));
    ASSERT_TRUE(splitter.splitAt(750, 300, TopBottom));
    EXPECT_EQ(splitter.getViewportAt(500, 100).getId(), 0); // the vertical line
    EXPECT_EQ(splitter.getViewportAt(800, 300).getId(), 0); // the horizontal line
    // The columns next to the line belong to viewports: 499 is the last of view 1, 501 the first
    // of view 3.
    EXPECT_EQ(splitter.getViewportAt(499, 100).getId(), 1);
    EXPECT_EQ(splitter.getViewportAt(501, 100).getId(), 3);
    EXPECT_EQ(splitter.getViewportAt(501, 301).getId(), 2);
    EXPECT_EQ(vp(splitter.getViewportAt(-1, 5)), vp(Viewport::invalidViewport));
}

TEST_F(Splitter, TitleBarRowsAreFoundOnlyWithTheTitleBar)
{
    ASSERT_TRUE(splitter.splitAt(500, 300, TopBottom)); // lower (0, 0, 1000, 277) id 2
    // The first and the last row of the lower title bar: outside the viewport itself, but found by
    // the lookup that includes title bars.
    for (int y : {277, 299}) {
        EXPECT_EQ(splitter.getViewportAt(10, y).getId(), 0) << y;
        EXPECT_EQ(splitter.getViewportWithTitleBarAt(10, y).getId(), 2) << y;
    }
    EXPECT_EQ(splitter.getViewportWithTitleBarAt(10, 300).getId(), 0); // the line
    EXPECT_EQ(splitter.getViewportWithTitleBarAt(10, 699).getId(), 1); // top title bar
    // The top title bar covers rows 677 to 699, so 700 is outside the window.
    EXPECT_EQ(splitter.getViewportWithTitleBarAt(10, 700).getId(), 0);
}

TEST_F(Splitter, RemovedIdsAreHandedOutAgainSmallestFirst)
{
    ASSERT_TRUE(splitter.splitAt(500, 300));
    log.lines.clear();
    splitter.removeViewport(2);
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 1000, 677, 1, 0}));
    // A removal sends "changed" alone; the removed id is not announced in the log.
    EXPECT_EQ(log.lines, QStringList({"changed"}));
    ASSERT_TRUE(splitter.splitAt(500, 300));
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 500, 677, 1, 0}, VP{501, 0, 1000, 677, 2, 1}));

    ASSERT_TRUE(splitter.splitAt(750, 300, TopBottom)); // 3
    ASSERT_TRUE(splitter.splitAt(250, 300, TopBottom)); // 4
    splitter.removeViewport(3);
    splitter.removeViewport(2);
    // Removed in the order 3, 2, but kept sorted.
    EXPECT_EQ(splitter.getIdsToReuse(), QList<int>({2, 3}));
    log.lines.clear();
    // With the right side gone, view 1 spans the full width above row 300, so this point lies in
    // it. The new view gets 2, the smaller of the two free ids.
    ASSERT_TRUE(splitter.splitAt(750, 500));
    EXPECT_EQ(log.lines, QStringList({"changed", "new 2 from 1"}));
}

TEST_F(Splitter, RemovingASiblingLetsTheOtherTakeTheWholeRectangle)
{
    ASSERT_TRUE(splitter.splitAt(500, 300));            // 1 | 2
    ASSERT_TRUE(splitter.splitAt(750, 300, TopBottom)); // 3 below 2
    // The vertical line goes away with view 1, while the horizontal line stays at row 300 and now
    // reaches across the window.
    splitter.removeViewport(1);
    // The right subtree fills the window; its parents named the removed 1 and now name 2.
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 1000, 277, 3, 2}, VP{0, 301, 1000, 677, 2, 2}));
    EXPECT_THAT(splitter.getViewportsIds(), UnorderedElementsAre(2, 3));
    EXPECT_EQ(splitter.getIdsToReuse(), QList<int>({1}));
}

TEST_F(Splitter, TheLastViewportStays)
{
    // Removing the sole viewport or an unknown id does nothing and sends no signal.
    splitter.removeViewport(1);
    splitter.removeViewport(7);
    EXPECT_EQ(splitter.getNumberOfViewports(), 1);
    EXPECT_TRUE(log.lines.isEmpty());
    ASSERT_TRUE(splitter.splitAt(500, 300));
    splitter.removeViewport(7);
    // The two lines come from the split; the unknown id added none.
    EXPECT_EQ(log.lines.size(), 2);
}

TEST_F(Splitter, ReplaceSwapsTheIdsOfTwoViewportsOnly)
{
    ASSERT_TRUE(splitter.splitAt(500, 300));
    log.lines.clear();
    // View 3 is not shown anywhere yet, so this only renames the leaf. Its rectangle and the
    // parent ids stay as they were.
    splitter.replace(1, 3); // viewport 1 now shows view 3
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 500, 677, 3, 0}, VP{501, 0, 1000, 677, 2, 1}));
    EXPECT_THAT(splitter.getViewportsIds(), UnorderedElementsAre(1, 2, 3)); // the line keeps 1
    EXPECT_EQ(log.lines, QStringList({"changed"}));

    // Now both ids are shown, so the two leaves exchange them and keep their rectangles.
    splitter.replace(2, 3);
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 500, 677, 2, 0}, VP{501, 0, 1000, 677, 3, 1}));
    log.lines.clear();
    // Neither id is in the tree: no change and no signal.
    splitter.replace(5, 6);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(Splitter, ShowingAnotherViewKeepsTheIdListsConsistent)
{
    // What the renderer does to show view 3 in viewport 2 of two viewports.
    ASSERT_TRUE(splitter.splitAt(500, 300));
    // The calls after replace() bring the id lists in line with the tree: 3 is now in use, 2 is
    // free again, and the next new id must lie above 3.
    splitter.replace(2, 3);
    splitter.removeCurIdViewportFromReuse(3);
    splitter.addReuseId(2);
    splitter.setNextId();
    EXPECT_EQ(splitter.getIdsToReuse(), QList<int>({2}));
    EXPECT_EQ(splitter.getNextId(), 4);
    ASSERT_TRUE(splitter.splitAt(250, 300));
    // The split took the free 2 and not 4, which would have appeared here.
    EXPECT_THAT(splitter.getViewportsIds(), UnorderedElementsAre(1, 2, 3));
}

struct LineMove {
    const char* name;
    // The column or row the line is moved to, in the window's coordinates.
    float position;
    // The direction of the movement, not of the line: true moves the horizontal line up or down.
    bool isVertical;
    bool moves;
};

class SplitLineMoves : public ::testing::TestWithParam<LineMove> {};

// Viewports 1 | 2 side by side, then 2 split into 3 below and 2 above (rows 0-277, 301-677).
TEST_P(SplitLineMoves, RefusedWhenAViewportWouldGetTooSmall)
{
    ViewportSplitter splitter(1000, 700);
    ASSERT_TRUE(splitter.splitAt(500, 300));
    ASSERT_TRUE(splitter.splitAt(750, 300, TopBottom));
    const std::vector<VP> before = leaves(splitter);
    const LineMove& m = GetParam();
    // The two ids name the viewports on either side of the line: 3 below and 2 above the
    // horizontal one, 1 left and 3 right of the vertical one.
    if (m.isVertical)
        splitter.setSplitPosition(m.position, 3, 2, true);
    else
        splitter.setSplitPosition(m.position, 1, 3);
    const std::vector<VP> after = leaves(splitter);
    EXPECT_EQ(after != before, m.moves);
    // The leaves are in the order 1, 3, 2, so after[1] is the lower right viewport and after[2]
    // the upper right one.
    if (m.moves && !m.isVertical) {
        EXPECT_EQ(after[0].xMax, int(m.position));
        EXPECT_EQ(after[1].xMin, int(m.position) + 1);
    }
    // For position 655 the upper viewport starts at 656 and the lower one ends at 632, with its
    // title bar between that and the line.
    if (m.moves && m.isVertical) {
        EXPECT_EQ(after[2].yMin, int(m.position) + 1);
        EXPECT_EQ(after[1].yMax, int(m.position) - 23);
    }
}

// A move may make parts smaller than a split may. Sideways the limit is 120 columns: at 879 the
// right side runs from 880 to 1000 and just fits, at 880 it has 119. Up and down a viewport must
// keep more than 20 rows without its title bar: at 655 the upper one has 677 - 656 = 21, at 44 the
// lower one has 44 - 23 = 21, and one row further either has 20 and the move is refused.
const LineMove kLineMoves[] = {
    {"SidewaysLeftWide", 120, false, true},
    {"SidewaysLeftTooNarrow", 119, false, false},
    {"SidewaysRightWide", 879, false, true},
    {"SidewaysRightTooNarrow", 880, false, false},
    {"UpKeepsUpperHigh", 655, true, true},
    {"UpLeavesUpperTwentyRows", 656, true, false},
    {"DownKeepsLowerHigh", 44, true, true},
    {"DownLeavesLowerTwentyRows", 43, true, false},
};
INSTANTIATE_TEST_SUITE_P(All, SplitLineMoves, ::testing::ValuesIn(kLineMoves),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SplitLineMove, OnlyTheLineBetweenTheGivenViewportsMoves)
{
    ViewportSplitter splitter(1000, 700);
    ASSERT_TRUE(splitter.splitAt(500, 300));
    ASSERT_TRUE(splitter.splitAt(750, 300, TopBottom));
    splitter.setSplitPosition(400, 3, 2, true); // the horizontal line on the right
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 500, 677, 1, 0}, VP{501, 0, 1000, 377, 3, 2},
                                              VP{501, 401, 1000, 677, 2, 1}));
    splitter.resplit(1000, 700); // the new fraction holds at the next layout
    // Row 401 follows the moved line at 400; with the old fraction it would be 301 again.
    EXPECT_EQ(leaves(splitter)[2].yMin, 401);
}

TEST(ViewportIteratorOrder, CopiesInOrderAndInvalidPastTheEnd)
{
    ViewportSplitter splitter(1000, 700);
    ASSERT_TRUE(splitter.splitAt(500, 300));
    ViewportIteratorPtr it = splitter.getViewportIterator();
    // View 2 leaves the splitter after the iterator was made, yet it is still returned below.
    splitter.removeViewport(2); // the iterator holds copies
    ASSERT_TRUE(it->hasNext());
    EXPECT_EQ(it->getNext().getId(), 1);
    EXPECT_EQ(it->getNext().getId(), 2);
    EXPECT_FALSE(it->hasNext());
    // Reading past the end is allowed and gives the invalid viewport.
    EXPECT_EQ(vp(it->getNext()), vp(Viewport::invalidViewport));
}

} // namespace

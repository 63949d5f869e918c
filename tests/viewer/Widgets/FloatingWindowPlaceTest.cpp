// Where a floating window opens, on screens of any size: where the user had it, on the main
// window's desktop; else beside the main window's frame, or inside its right or left edge
// where the screen has no room beside it, level with the top of its contents or below another
// tool window, clear of the centre of the views. Whole on the screen, and over the main window
// never over its menus, tool bars or status line: a window taller than that room is cut to it.
#include "Widgets/FloatingWindowPlace.h"

#include <gtest/gtest.h>

namespace {

struct PlaceCase {
    const char* name;
    QRect kept;
    QRect anchorFrame;
    int contentsTop;
    int contentsBottom;
    QList<QRect> screens; // the main window's first
    QRect expected;
    QSize size = QSize(283, 627);
    QSize minimum = QSize(206, 359);
    QRect views = QRect();
    QList<QRect> others = {};
    QList<QRect> toolBars = {};
};

const PlaceCase kPlaces[] = {
    {"BesideTheFrame", {}, {0, 0, 1000, 800}, 90, 770, {{0, 0, 1920, 1080}}, {1000, 90, 283, 627}},
    {"InsideTheRightEdgeWithoutRoomBeside", {}, {0, 0, 1280, 1000}, 90, 975, {{0, 0, 1280, 1024}},
     {997, 90, 283, 627}},
    {"LevelWithTheContentsOfAWindowLowerDown", {}, {100, 200, 800, 600}, 290, 770, {{0, 0, 1920, 1080}},
     {900, 290, 283, 627}},
    // The room below the menus and above the status line of a maximised window on 800 x 600.
    {"ShorterScreenCutsItsHeight", {}, {0, 0, 800, 600}, 90, 575, {{0, 0, 800, 600}}, {517, 90, 283, 486}},
    // A window that would cover the middle of the views at the right edge goes to the left.
    {"InsideTheLeftEdgeClearOfTheViewsCentre", {}, {0, 0, 800, 600}, 90, 575, {{0, 0, 800, 600}},
     {0, 90, 430, 205}, {430, 205}, {430, 205}, {250, 90, 550, 300}},
    {"InsideTheRightEdgeWhereBothCoverTheViewsCentre", {}, {0, 0, 800, 600}, 90, 575, {{0, 0, 800, 600}},
     {30, 90, 770, 205}, {770, 205}, {770, 205}, {0, 90, 800, 486}},
    // Below the dock that shows at the right edge, not over it.
    {"BelowAnotherToolWindow", {}, {0, 0, 1920, 1080}, 71, 1055, {{0, 0, 1920, 1080}}, {1488, 720, 432, 226},
     {432, 226}, {432, 226}, {210, 71, 1040, 985}, {{1637, 71, 283, 649}}},
    {"ARoomSmallerThanTheLeastHeightKeepsTheTopBelowTheMenus", {}, {0, 0, 800, 480}, 90, 420, {{0, 0, 800, 480}},
     {517, 90, 283, 359}},
    {"ARoomSmallerThanTheLeastHeightOfAScreenStaysOnIt", {}, {0, 0, 800, 400}, 90, 375, {{0, 0, 800, 400}},
     {517, 41, 283, 359}},
    {"KeptOverTheMenusComesDownBelowThem", {300, 10, 283, 627}, {0, 0, 1280, 1000}, 90, 975, {{0, 0, 1920, 1080}},
     {300, 90, 283, 627}},
    {"KeptTallerThanTheRoomIsCutBelowTheToolBars", {997, 34, 283, 990}, {0, 0, 1280, 1024}, 100, 999,
     {{0, 0, 1280, 1024}}, {997, 100, 283, 900}},
    {"KeptPastTheBottomComesBackWholeAboveTheStatusLine", {446, 894, 430, 205}, {0, 0, 1280, 1024}, 100, 999,
     {{0, 0, 1280, 1024}}, {446, 795, 430, 205}, {430, 205}, {430, 205}},
    {"KeptBelowASmallWindowStaysThere", {100, 700, 430, 205}, {0, 0, 1000, 600}, 90, 575, {{0, 0, 1920, 1080}},
     {100, 700, 430, 205}, {430, 205}, {430, 205}},
    {"WhereTheUserHadIt", {300, 300, 283, 627}, {0, 0, 1280, 1000}, 90, 975, {{0, 0, 1920, 1080}},
     {300, 300, 283, 627}},
    {"KeptOverTheStatusLineComesUpAboveIt", {300, 400, 283, 627}, {0, 0, 1280, 1000}, 90, 975, {{0, 0, 1920, 1080}},
     {300, 349, 283, 627}},
    {"KeptOnALargerScreenIsFitted", {1100, 700, 283, 627}, {0, 0, 900, 700}, 90, 675, {{0, 0, 1280, 1024}},
     {997, 397, 283, 627}},
    {"OnTheSecondScreenOfTheDesktop", {2000, 100, 283, 627}, {0, 0, 1000, 700}, 90, 675,
     {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {2000, 100, 283, 627}},
    {"KeptOnAScreenNoLongerThereGoesBeside", {4000, 100, 283, 627}, {0, 0, 1000, 700}, 90, 675,
     {{0, 0, 1920, 1080}}, {1000, 90, 283, 627}},
    // A second X screen of 1024 x 768 holding the main window, beside a first one of 1280 x
    // 1024 (both start at 0, 0): a place kept at the right of the larger one comes onto this.
    {"KeptOnAnotherXScreenComesOntoTheMainWindowsOwn", {997, 90, 283, 627}, {0, 0, 1024, 768}, 90, 743,
     {{0, 0, 1024, 768}}, {741, 90, 283, 627}},
    // The main window on the right half of a wide screen: the room left of it is used.
    {"LeftOfTheFrameWhereOnlyThatSideHasRoom", {}, {1280, 0, 1280, 1000}, 90, 975, {{0, 0, 2560, 1080}},
     {997, 90, 283, 627}},
    // A maximised 1366 x 768 window whose tool bar at the right is cut short behind its "»":
    // the rows its hidden tools open into stay clear.
    {"BelowTheRowsOfAToolBarsHiddenTools", {}, {0, 0, 1366, 768}, 71, 743, {{0, 0, 1366, 768}},
     {1083, 105, 283, 627}, QSize(283, 627), QSize(206, 359), {}, {}, {{900, 37, 466, 68}}},
};

class FloatingWindowPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(FloatingWindowPlaces, OpenOnTheScreenAndNeverOverTheMenus)
{
    const PlaceCase& c = GetParam();
    const QRect place =
        FloatingWindowPlace::placeFor(c.kept, c.size, c.minimum,
                                      {c.anchorFrame, c.contentsTop, c.contentsBottom, c.screens, c.views, c.others,
                                       c.toolBars});
    EXPECT_EQ(place, c.expected);
    bool onAScreen = false;
    for (const QRect& s : c.screens)
        onAScreen = onAScreen || s.contains(place);
    EXPECT_TRUE(onAScreen);
}

INSTANTIATE_TEST_SUITE_P(All, FloatingWindowPlaces, ::testing::ValuesIn(kPlaces),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace

// Where a floating window opens, on screens of any size: where the user had it, fitted to
// the screen that shows most of it; else beside the main window's frame, or inside its right
// edge where the screen has no room beside it, level with the top of its contents.
#include "Widgets/FloatingWindowPlace.h"

#include <gtest/gtest.h>

namespace {

struct PlaceCase {
    const char* name;
    QRect kept;
    QRect anchorFrame;
    int contentsTop;
    QList<QRect> screens;
    QRect expected;
};

const QSize kDock(283, 627);

const PlaceCase kPlaces[] = {
    {"BesideTheFrame", {}, {0, 0, 1000, 800}, 90, {{0, 0, 1920, 1080}}, {1000, 90, 283, 627}},
    {"InsideTheRightEdgeWithoutRoomBeside", {}, {0, 0, 1280, 1000}, 90, {{0, 0, 1280, 1024}}, {997, 90, 283, 627}},
    {"LevelWithTheContentsOfAWindowLowerDown", {}, {100, 200, 800, 600}, 290, {{0, 0, 1920, 1080}}, {900, 290, 283, 627}},
    {"ShorterScreenCutsItsHeight", {}, {0, 0, 1024, 700}, 90, {{0, 0, 1024, 600}}, {741, 0, 283, 600}},
    {"KeptOverTheMenusComesDownBelowThem", {300, 10, 283, 627}, {0, 0, 1280, 1000}, 90, {{0, 0, 1920, 1080}},
     {300, 90, 283, 627}},
    {"WhereTheUserHadIt", {300, 400, 283, 627}, {0, 0, 1280, 1000}, 90, {{0, 0, 1920, 1080}}, {300, 400, 283, 627}},
    {"KeptOnALargerScreenIsFitted", {1100, 700, 283, 627}, {0, 0, 1000, 700}, 90, {{0, 0, 1280, 1024}},
     {997, 397, 283, 627}},
    {"OnTheSecondScreen", {2000, 100, 283, 627}, {0, 0, 1000, 700}, 90, {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
     {2000, 100, 283, 627}},
    {"KeptOnAScreenNoLongerThereGoesBeside", {4000, 100, 283, 627}, {0, 0, 1000, 700}, 90, {{0, 0, 1920, 1080}},
     {1000, 90, 283, 627}},
};

class FloatingWindowPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(FloatingWindowPlaces, OpenOnTheScreenAndNeverOverTheMenus)
{
    const PlaceCase& c = GetParam();
    const QRect place = FloatingWindowPlace::placeFor(c.kept, kDock, c.anchorFrame, c.contentsTop, c.screens);
    EXPECT_EQ(place, c.expected);
    bool onAScreen = false;
    for (const QRect& s : c.screens)
        onAScreen = onAScreen || s.contains(place);
    EXPECT_TRUE(onAScreen);
}

INSTANTIATE_TEST_SUITE_P(All, FloatingWindowPlaces, ::testing::ValuesIn(kPlaces),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace

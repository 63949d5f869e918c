// Where a queued text is painted relative to its anchor, and which texts are skipped.
#include "RenderingEngine/TextToPrint.h"

#include <gtest/gtest.h>

// One row holds an alignment and the point expected from it for a 40 by 12 text box anchored at
// (100, 50).
struct AlignCase {
    const char* name;
    TextToPrint::Alignment alignment;
    int x, y;
};

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, MovesTheAnchorByTheBox)
{
    TextToPrint t(100, 50, "t");
    t.setAlignment(GetParam().alignment);
    EXPECT_EQ(t.alignedPosition(40, 12), QPoint(GetParam().x, GetParam().y));
}

// Horizontally, Center takes off half the width (100 - 20 = 80) and Right all of it (100 - 40 =
// 60). Vertically, Center adds half the height (50 + 6 = 56) and Bottom all of it (50 + 12 = 62),
// so y grows from Top to Bottom.
const AlignCase kAlignCases[] = {
    {"LeftTop", TextToPrint::LeftTop, 100, 50},          {"CenterTop", TextToPrint::CenterTop, 80, 50},
    {"RightTop", TextToPrint::RightTop, 60, 50},         {"LeftCenter", TextToPrint::LeftCenter, 100, 56},
    {"CenterCenter", TextToPrint::CenterCenter, 80, 56}, {"RightCenter", TextToPrint::RightCenter, 60, 56},
    {"LeftBottom", TextToPrint::LeftBottom, 100, 62},    {"CenterBottom", TextToPrint::CenterBottom, 80, 62},
    {"RightBottom", TextToPrint::RightBottom, 60, 62},
};
INSTANTIATE_TEST_SUITE_P(All, TextAlignment, ::testing::ValuesIn(kAlignCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(TextToPrint, DefaultsAndViewportSkipping)
{
    TextToPrint t(-60, 10, "left of the view", QRect(0, 0, 200, 100));
    EXPECT_EQ(t.color, QColor(Qt::white));
    EXPECT_EQ(t.alignment, TextToPrint::LeftTop);
    EXPECT_TRUE(t.textMaskState);
    EXPECT_EQ(t.scale, 0.0);
    // The scale default depends on the constructor form: 1.0 without a viewport, 0.0 with one.
    EXPECT_EQ(TextToPrint(1, 2, "x").scale, 1.0);
    // LeftTop leaves the anchor where it is, so the box spans x from -60 to -20 and ends before
    // the viewport's left edge at 0.
    const QPoint p = t.alignedPosition(40, 12);
    EXPECT_TRUE(t.isOutsideViewport(p, 40, 12));
    t.setRotation(30);
    EXPECT_FALSE(t.isOutsideViewport(p, 40, 12)) << "a rotated text is always painted";
    TextToPrint inside(10, 10, "in", QRect(0, 0, 200, 100));
    EXPECT_FALSE(inside.isOutsideViewport(inside.alignedPosition(40, 12), 40, 12));
}

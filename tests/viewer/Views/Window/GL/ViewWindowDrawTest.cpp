// The view window drawing for real (Mesa's software OpenGL on the test command's virtual
// display): a generated survey's cube cache renders progressively into the view under its
// title bar, whose buttons are painted over the frame; "Save as image" writes the view's own
// pixels. Skips when no OpenGL context can be made.
#include "DrawnSurvey.h"

#include <QPushButton>

#include <gtest/gtest.h>

TEST(ViewWindowDraws, GeneratedSurveyUnderItsTitleBar)
{
    DrawnSurvey s(QSize(504, 427)); // a drawing area of 500 x 423 inside the margins
    if (s.skip)
        GTEST_SKIP() << s.skip;
    ASSERT_TRUE(s.gl) << "the program's drawing widget is the OpenGL one";
    Renderer& renderer = s.renderer();
    ASSERT_EQ(renderer.getWidth(), 500);
    ASSERT_EQ(renderer.getHeight(), 423);
    ASSERT_TRUE(s.drawToTheEnd());

    const QImage frame = s.gl->grabFramebuffer();
    ASSERT_EQ(frame.size(), QSize(500, 423));
    // The points fill the view below the title bar: neither the window's grey nor black.
    const QRect viewArea(0, 23, 500, 400);
    EXPECT_GT(countPixels(frame, viewArea, surveyColour), 5000);

    // The title bar: its buttons' grey from the style sheet and lighter text on it, with the
    // close button at the right end.
    const TitleBarPtr bar = s.window->getViewControls().titleBar(1);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->viewButton->text(), "View 1");
    EXPECT_FALSE(bar->viewButton->isHidden());
    const QRect titleArea(0, 0, 500, 23);
    const QRgb buttonGrey = qRgb(114, 112, 112);
    EXPECT_GT(countPixels(frame, titleArea, [&](QRgb p) { return p == buttonGrey; }), 2000);
    EXPECT_GT(countPixels(frame, QRect(0, 0, bar->viewButton->width(), 23), [](QRgb p) { return qGray(p) > 180; }),
              10)
        << "the text of the view button";
    EXPECT_GT(countPixels(frame, QRect(468, 0, 32, 23), [&](QRgb p) { return p == buttonGrey; }), 200)
        << "the close button";
}

TEST(ViewWindowDraws, SaveAsImageWritesTheViewsOwnPixels)
{
    DrawnSurvey s(QSize(404, 327));
    if (s.skip)
        GTEST_SKIP() << s.skip;
    // A second view beside the first, so that the view is not the whole frame.
    ASSERT_TRUE(s.renderer().getViewportSplitter().splitAt(200, 150, LeftRight));
    ASSERT_TRUE(s.drawToTheEnd());
    expectSavedViewIsTheFrame(s);
}

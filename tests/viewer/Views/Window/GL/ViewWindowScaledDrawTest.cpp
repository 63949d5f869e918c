// The view window on a screen of device pixel ratio 2 (QT_SCALE_FACTOR, set by this
// program's main before the application starts): the renderer counts device pixels, the
// survey fills the whole view (not its lower-left quarter), the title bar sits on top, and
// "Save as image" writes the view's device pixels. Skips when no OpenGL context can be made.
#include "DrawnSurvey.h"

#include <gtest/gtest.h>

TEST(ViewWindowDrawsAtRatioTwo, TheSurveyFillsTheViewAndSavesAtDeviceResolution)
{
    DrawnSurvey s(QSize(254, 214)); // the window may keep a larger minimum height
    if (s.skip)
        GTEST_SKIP() << s.skip;
    ASSERT_DOUBLE_EQ(s.gl->devicePixelRatioF(), 2.0) << "the main sets a scale factor of 2";
    Renderer& renderer = s.renderer();
    const int w = renderer.getWidth(), h = renderer.getHeight();
    EXPECT_EQ(w, 2 * s.gl->width());
    EXPECT_EQ(h, 2 * s.gl->height());
    ASSERT_TRUE(s.drawToTheEnd());

    const QImage frame = s.gl->grabFramebuffer();
    ASSERT_EQ(frame.size(), QSize(w, h));
    // Points in each quarter of the view below its 23-pixel title bar.
    const int w2 = w / 2, h2 = (h - 23) / 2;
    for (const QRect& quarter : {QRect(0, 23, w2, h2), QRect(w2, 23, w2, h2), QRect(0, 23 + h2, w2, h2),
                                 QRect(w2, 23 + h2, w2, h2)})
        EXPECT_GT(countPixels(frame, quarter, surveyColour), 500)
            << quarter.x() << "," << quarter.y() << " " << quarter.width() << "x" << quarter.height();
    // The title bar's greys (strip and buttons) across the top of the view.
    EXPECT_GT(countPixels(frame, QRect(0, 0, w, 23),
                          [](QRgb p) { return p == qRgb(114, 112, 112) || p == qRgb(153, 153, 153); }),
              w * 10);
    expectSavedViewIsTheFrame(s);
}

// The view window drawing for real (Mesa's software OpenGL on the test command's virtual
// display): a generated survey's cube cache renders progressively into the view under its
// title bar, whose buttons are painted over the frame; "Save as image" writes the view's own
// pixels; portions that arrive before the first paint are refused. Skips when no OpenGL
// context can be made.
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

TEST(ViewWindowDraws, PortionsBeforeTheFirstPaintAreRefusedAndTheViewDrawsOnceShown)
{
    QOpenGLContext probe;
    if (!probe.create())
        GTEST_SKIP() << "no OpenGL context can be created here (run under xvfb-run for this test)";
    QTemporaryDir dir;
    const SurveyCache survey = writeSurveyCache(dir.filePath("cache"), 20000);
    appstate.coordInfo.Reset();
    appstate.coordInfo.SetOrigin(survey.origin.x, survey.origin.y, survey.origin.z);
    RecordingWindowShell shell;
    RecordingNotifier notifier;
    ViewWindow window(ViewWindowSetup{shell, notifier, SceneCapacities{20000, 20000, 1000, 20000}});
    window.initializeConnections();
    Renderer& renderer = *window.getRendererPtr();
    // Never shown yet: the widget has no context and no function table.
    renderer.resize(300, 223);
    renderer.attachPointsProvider(
        1, PointsProviderPtr(new HDDPointsProvider(HDDPointsCachePtr(new HDDPointsCache(survey.source)))));
    ViewPtr view = renderer.getView(1);
    ASSERT_TRUE(view);
    view->zoomAllScene();
    renderer.requestFullRenderAllViews(false);
    QTest::qWait(1500); // portions arrive and are dropped
    EXPECT_NE(view->getRenderResultId(), view->getRenderRequestId()) << "nothing was drawn";

    window.resize(304, 227);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        GTEST_SKIP() << "the view window was not shown on this display";
    auto* gl = qobject_cast<QOpenGLWidget*>(window.getRenderingEngineWidget());
    ASSERT_TRUE(gl);
    gl->grabFramebuffer();
    QTRY_VERIFY_WITH_TIMEOUT(!view->isWaitingForPortion() && view->getRenderResultId() == view->getRenderRequestId(),
                             20000);
    EXPECT_GT(countPixels(gl->grabFramebuffer(), QRect(0, 23, 300, 200), surveyColour), 2000);
}

// The view window drawing for real (Mesa's software OpenGL on the test command's virtual
// display): a generated survey's cube cache renders progressively into the view under its
// title bar, whose buttons are painted over the frame. Skips when no OpenGL context can be
// made.
#include "../ViewWindowTestSupport.h"
#include "support/SurveyCache.h"

#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "Settings/ViewerState.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pixels inside a rectangle whose colour (opaque) is wanted.
int count(const QImage& image, const QRect& rect, const std::function<bool(QRgb)>& wanted)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (const QRgb p = image.pixel(x, y); wanted(qRgb(qRed(p), qGreen(p), qBlue(p))))
                ++n;
    return n;
}

} // namespace

TEST(ViewWindowDraws, GeneratedSurveyUnderItsTitleBar)
{
    QOpenGLContext probe;
    if (!probe.create())
        GTEST_SKIP() << "no OpenGL context can be created here (run under xvfb-run for this test)";

    QTemporaryDir dir;
    const SurveyCache survey = writeSurveyCache(dir.filePath("cache"), 40000);
    appstate.coordInfo.Reset();
    appstate.coordInfo.SetOrigin(survey.origin.x, survey.origin.y, survey.origin.z);
    appstate.config.cloudDetail = 50;

    RecordingWindowShell shell;
    RecordingNotifier notifier;
    ViewWindow window(ViewWindowSetup{shell, notifier, SceneCapacities{20000, 20000, 1000, 20000}});
    window.initializeConnections();
    auto* gl = qobject_cast<QOpenGLWidget*>(window.getRenderingEngineWidget());
    ASSERT_TRUE(gl) << "the program's drawing widget is the OpenGL one";
    window.resize(504, 427); // a drawing area of 500 x 423 inside the margins
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        GTEST_SKIP() << "the view window was not shown on this display";
    gl->grabFramebuffer();
    Renderer& renderer = *window.getRendererPtr();
    ASSERT_EQ(renderer.getWidth(), 500);
    ASSERT_EQ(renderer.getHeight(), 423);

    PointsProviderPtr cloud(new HDDPointsProvider(HDDPointsCachePtr(new HDDPointsCache(survey.source))));
    renderer.attachPointsProvider(1, cloud);
    ViewPtr view = renderer.getView(1);
    ASSERT_TRUE(view);
    view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    view->zoomAllScene();
    renderer.requestFullRenderAllViews(false);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isWaitingForPortion() && view->getRenderResultId() == view->getRenderRequestId(),
                             20000);

    const QImage frame = gl->grabFramebuffer();
    ASSERT_EQ(frame.size(), QSize(500, 423));
    // The points fill the view below the title bar: neither the window's grey nor black.
    const QRect viewArea(0, 23, 500, 400);
    const int points = count(frame, viewArea, [](QRgb p) { return p != qRgb(186, 186, 186) && p != qRgb(0, 0, 0); });
    EXPECT_GT(points, 5000);

    // The title bar: its buttons' grey from the style sheet and lighter text on it, with the
    // close button at the right end.
    const TitleBarPtr bar = window.getViewControls().titleBar(1);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->viewButton->text(), "View 1");
    EXPECT_FALSE(bar->viewButton->isHidden());
    const QRect titleArea(0, 0, 500, 23);
    const QRgb buttonGrey = qRgb(114, 112, 112);
    EXPECT_GT(count(frame, titleArea, [&](QRgb p) { return p == buttonGrey; }), 2000);
    EXPECT_GT(count(frame, QRect(0, 0, bar->viewButton->width(), 23), [](QRgb p) { return qGray(p) > 180; }), 10)
        << "the text of the view button";
    EXPECT_GT(count(frame, QRect(468, 0, 32, 23), [&](QRgb p) { return p == buttonGrey; }), 200)
        << "the close button";
}

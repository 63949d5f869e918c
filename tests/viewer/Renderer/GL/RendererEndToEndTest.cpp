// The renderer drawing for real (Mesa's software OpenGL on the test command's virtual
// display): a generated survey's cube cache read through the real providers renders
// progressively to its last portion, the project's "Cameras" and "DisplayModes" come back
// as written, and a high-resolution export writes a PNG with the points on it and a DXF
// drawing that refers to it. Skips when no OpenGL context can be made.
#include "support/SurveyCache.h"
#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "Renderer/HiResExport.h"
#include "Renderer/Renderer.h"
#include "RenderingEngine/GL/OpenGLWidget.h"
#include "Settings/ViewerState.h"
#include "support/WaitFor.h"

#include <QOpenGLContext>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pixels whose colour is neither the clear colour nor black.
int coloured(const QImage& image, QRgb clear)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xffffff;
            if (p != (clear & 0xffffff) && p != 0)
                ++n;
        }
    return n;
}

} // namespace

TEST(RendererEndToEnd, SurveyRendersSavesReloadsAndExports)
{
    QOpenGLContext probe;
    if (!probe.create())
        GTEST_SKIP() << "no OpenGL context can be created here (run under xvfb-run for this test)";

    QTemporaryDir dir;
    const SurveyCache survey = writeSurveyCache(dir.filePath("cache"), 60000);
    appstate.coordInfo.Reset();
    appstate.coordInfo.SetOrigin(survey.origin.x, survey.origin.y, survey.origin.z);
    appstate.config.cloudDetail = 50;

    Renderer renderer(20000, SceneCapacities{20000, 20000, 1000, 20000});
    OpenGLWidget widget(OpenGLWidget::engineFormat(false), false);
    widget.setRenderer(&renderer);
    renderer.setRenderingEngine(&widget);
    widget.resize(400, 323);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        GTEST_SKIP() << "the OpenGL widget was not shown on this display";
    widget.grabFramebuffer();
    if (!widget.isReady())
        GTEST_SKIP() << "the OpenGL widget could not initialise on this display";

    PointsProviderPtr cloud(new HDDPointsProvider(HDDPointsCachePtr(new HDDPointsCache(survey.source))));
    ASSERT_EQ(cloud->getPointsCount(), survey.points);
    renderer.attachPointsProvider(1, cloud);
    ViewPtr view = renderer.getView(1);
    ASSERT_TRUE(view);
    view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    view->zoomAllScene();
    renderer.requestFullRenderAllViews(false);

    // Progressive rendering to the last portion of the current request.
    VX_ASSERT_WITHIN(30000, !view->isWaitingForPortion() && view->getRenderResultId() == view->getRenderRequestId());
    EXPECT_FLOAT_EQ(view->getPortionRenderingProgress(), 1.0f);
    const QImage frame = widget.grabFramebuffer();
    EXPECT_GT(coloured(frame, qRgb(186, 186, 186)), 2000) << "the survey's points reach the screen";

    // The project's groups come back as written.
    const double frustum = view->camera->getFrustum();
    const QString project = dir.filePath("survey.qvp");
    {
        QSettings out(project, QSettings::IniFormat);
        renderer.writeToSettings(out);
    }
    view->camera->zoom(0.25);
    view->getDisplayOptions().setCloudDisplayMode(EDM_INTENSITY);
    {
        QSettings in(project, QSettings::IniFormat);
        renderer.readFromSettings(in);
    }
    EXPECT_NEAR(renderer.getView(1)->camera->getFrustum(), frustum, 1e-9 * frustum);
    EXPECT_EQ(renderer.getView(1)->getDisplayOptions().getCloudDisplayMode(), EDM_RGB);

    // A picture of twice the view's resolution, with its DXF drawing.
    view = renderer.getView(1);
    const double f = view->camera->getFrustum();
    const double aspect = double(view->width()) / double(view->height());
    const SDoubleRect rect{-f * aspect, -f, f * aspect, f};
    const double pixel = 2.0 * f / (2.0 * view->height());
    appstate.applicationDirPath = dir.path();
    const QString dxf = dir.filePath("survey.dxf");
    renderer.beginHiResRendering(dxf, 1, rect, pixel, 0.1, nullptr, nullptr);
    ASSERT_TRUE(renderer.isHiResRenderingInProgress());
    QSignalSpy finished(renderer.hiResExport(), &HiResExport::finished);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.first().at(0).toBool());

    const QImage picture(dxf + ".PNG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 2 * view->width());
    EXPECT_EQ(picture.height(), 2 * view->height());
    // Without a document page the tile's clear stays red where no point is drawn; the points
    // cover the picture in all four quarters, as on the screen.
    const int w2 = picture.width() / 2, h2 = picture.height() / 2;
    for (const QRect& quarter : {QRect(0, 0, w2, h2), QRect(w2, 0, w2, h2), QRect(0, h2, w2, h2), QRect(w2, h2, w2, h2)})
        EXPECT_GT(coloured(picture.copy(quarter), qRgb(255, 0, 0)), 1000);
    EXPECT_EQ(picture.pixel(0, 0) & 0xffffff, qRgb(255, 0, 0) & 0xffffff);

    QFile drawing(dxf);
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    const QByteArray text = drawing.readAll();
    EXPECT_TRUE(text.contains("  1\n.\\survey.dxf.PNG\n"));
    EXPECT_TRUE(text.contains(" 13\n" + QByteArray::number(picture.width()) + "\n"));
    EXPECT_TRUE(text.endsWith("  0\nEOF\n"));
    EXPECT_FALSE(renderer.isHiResRenderingInProgress());
}

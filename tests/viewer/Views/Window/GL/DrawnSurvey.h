#pragma once
// A real view window on the test command's virtual display with a generated survey drawn to
// its last portion in view 1, for the tests that read the frame back. Skips (with its reason
// in `skip`) when no OpenGL context can be made or the window is not shown.
#include "../ViewWindowTestSupport.h"
#include "support/SurveyCache.h"

#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "Settings/ViewerState.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Pixels inside a rectangle whose colour (opaque) is wanted.
inline int countPixels(const QImage& image, const QRect& rect, const std::function<bool(QRgb)>& wanted)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (const QRgb p = image.pixel(x, y); wanted(qRgb(qRed(p), qGreen(p), qBlue(p))))
                ++n;
    return n;
}

// Neither the window's grey nor the view's black.
inline bool surveyColour(QRgb p)
{
    return p != qRgb(186, 186, 186) && p != qRgb(0, 0, 0) && p != qRgb(153, 153, 153);
}

struct DrawnSurvey {
    // The window's size in device-independent pixels; the drawing area is 4 pixels smaller.
    explicit DrawnSurvey(QSize windowSize, int points = 40000)
    {
        QOpenGLContext probe;
        if (!probe.create()) {
            skip = "no OpenGL context can be created here (run under xvfb-run for this test)";
            return;
        }
        survey = writeSurveyCache(dir.filePath("cache"), points);
        appstate.coordInfo.Reset();
        appstate.coordInfo.SetOrigin(survey.origin.x, survey.origin.y, survey.origin.z);
        appstate.config.cloudDetail = 50;
        window = std::make_unique<ViewWindow>(
            ViewWindowSetup{shell, notifier, SceneCapacities{20000, 20000, 1000, 20000}});
        window->initializeConnections();
        gl = qobject_cast<QOpenGLWidget*>(window->getRenderingEngineWidget());
        window->resize(windowSize);
        window->show();
        if (!gl || !QTest::qWaitForWindowExposed(window.get())) {
            skip = "the view window was not shown on this display";
            return;
        }
        gl->grabFramebuffer();
    }

    Renderer& renderer() { return *window->getRendererPtr(); }

    // Attaches the survey to view 1, zooms to it and waits for the last portion.
    bool drawToTheEnd()
    {
        PointsProviderPtr cloud(new HDDPointsProvider(HDDPointsCachePtr(new HDDPointsCache(survey.source))));
        renderer().attachPointsProvider(1, cloud);
        ViewPtr view = renderer().getView(1);
        if (!view)
            return false;
        view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
        view->zoomAllScene();
        renderer().requestFullRenderAllViews(false);
        return QTest::qWaitFor(
            [&] { return !view->isWaitingForPortion() && view->getRenderResultId() == view->getRenderRequestId(); },
            20000);
    }

    QTemporaryDir dir;
    SurveyCache survey;
    RecordingWindowShell shell;
    RecordingNotifier notifier;
    std::unique_ptr<ViewWindow> window;
    QOpenGLWidget* gl = nullptr;
    const char* skip = nullptr;
};

// "Save as image" of view 1 writes the view's own pixels: the saved picture is the view's
// rectangle of the frame on the screen (device pixels), points and all.
inline void expectSavedViewIsTheFrame(DrawnSurvey& s)
{
    const QString path = s.dir.filePath("view.png");
    s.window->setImageFileChooser([&](QWidget*, const QStringList&, QString& name, QString& format) {
        name = path;
        format = QStringLiteral("png");
        return true;
    });
    s.window->saveAsImage();
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull()) << s.notifier.messageTexts().join(QLatin1Char(10)).toStdString();
    const QImage frame = s.gl->grabFramebuffer();
    const Viewport v = s.renderer().getView(1)->getViewportRect();
    const QRect viewRect(v.getXMin(), s.renderer().getHeight() - v.getYMax(), v.getWidth(), v.getHeight());
    ASSERT_EQ(saved.size(), viewRect.size());
    const QImage expected = frame.copy(viewRect).convertToFormat(QImage::Format_RGB32);
    const QImage got = saved.convertToFormat(QImage::Format_RGB32);
    // The frame is drawn again for the comparison: points of the last portions may land a
    // pixel apart, so the pictures are compared by their content, not bit for bit. Read from
    // the wrong place (the window's docks and status bar) the picture would hold no point.
    int same = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            same += got.pixel(x, y) == expected.pixel(x, y) ? 1 : 0;
    EXPECT_GT(same, got.width() * got.height() * 3 / 4);
    const int savedPoints = countPixels(got, got.rect(), surveyColour);
    const int framePoints = countPixels(expected, expected.rect(), surveyColour);
    EXPECT_GT(savedPoints, got.width() * got.height() / 10) << "the survey's points";
    // The frame grabbed for the comparison is drawn anew and may already hold portions the
    // saved picture did not: the saved one holds at least half of its points.
    EXPECT_GT(savedPoints, framePoints / 2);
}

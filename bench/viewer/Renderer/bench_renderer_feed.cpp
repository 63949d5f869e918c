// Opens a generated survey's cube cache in one view and in four views of a real OpenGL
// widget and prints, for a camera change (noticed by the next frame, as a drag or a zoom
// is), the time to the first picture drawn from the cache, the time to the complete frame
// (the request's last portion), and the points per second through feed and draw, beside
// the provider's own read rate (one thread reading and colouring the whole cloud) measured
// in the same run; and the feed alone (portions handed back at once, nothing drawn). The
// frame is timed without a point budget (as in an export) and with the program's budget.
// Under Mesa's software OpenGL the drawing, not the feed, sets the frame's pace.
// Usage (under xvfb-run, Release build): bench_renderer_feed [points, default 20000000]
#include "support/SurveyCache.h"

#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "Renderer/Renderer.h"
#include "RenderingEngine/DisplayCalc.h"
#include "RenderingEngine/GL/OpenGLWidget.h"
#include "RenderingEngine/RenderingPortionDataFeed.h"
#include "Settings/ViewerState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kCapacity = 200000; // the card's rendering capacity in the program

// One pass of one provider copy, reading and colouring every point as the feed does.
double providerReadRate(const PointsProviderPtr& provider, const PointsReadContext& context, qint64& points)
{
    PointsProviderPtr copy = provider->getCopy();
    QElapsedTimer timer;
    timer.start();
    copy->resetForDisplay(DT_COORDS | DT_COLORS, Planes(), dmRGB, {}, context);
    points = 0;
    for (;;) {
        PointsBufferPtr b = copy->readPoints(kCapacity);
        if (b->pointsCount <= 0)
            break;
        points += b->pointsCount;
    }
    copy->finish();
    return double(points) / (double(timer.nsecsElapsed()) / 1e9);
}

struct FrameFigures {
    double previewMs = 0.0; // the first frame after the change (the scene's previews)
    double firstMs = 0.0;   // the first portion of the new request drawn
    double completeMs = 0.0;
    qint64 points = 0;
};

// A camera change in every view, noticed by the next frame; waits for each view's first
// portion of the new request and its last one, and counts the points of the portions drawn
// for the new requests.
FrameFigures timeFrame(Renderer& renderer, OpenGLWidget& widget)
{
    const QList<ViewPtr> views = renderer.getViewList()->values();
    FrameFigures f;
    QList<QMetaObject::Connection> counters;
    QMap<View*, int> before;
    for (const ViewPtr& v : views) {
        View* view = v.data();
        before.insert(view, view->getRenderRequestId());
        counters << QObject::connect(view, &View::renderingPortionReleased, view, [&f, view](RenderingPortionPtr p) {
            if (p->renderRequestId == view->getRenderRequestId())
                f.points += p->count;
        });
        // A small pan: the camera moved, as under a drag.
        v->camera->moveTo(v->camera->getOrigin() + v->camera->getXAxis() * v->getPixelSize());
    }
    QElapsedTimer timer;
    bool swapped = false;
    counters << QObject::connect(&widget, &QOpenGLWidget::frameSwapped, &widget, [&] {
        if (!swapped)
            f.previewMs = double(timer.nsecsElapsed()) / 1e6;
        swapped = true;
    });
    timer.start();
    widget.update();
    const auto allDrawn = [&] {
        for (const ViewPtr& v : views)
            if (v->getRenderRequestId() == before.value(v.data()) || v->getRenderResultId() != v->getRenderRequestId())
                return false;
        return true;
    };
    while (!allDrawn())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    f.firstMs = double(timer.nsecsElapsed()) / 1e6;
    const auto complete = [&] {
        for (const ViewPtr& v : views)
            if (v->isWaitingForPortion())
                return false;
        return true;
    };
    while (!complete())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    widget.repaint();
    f.completeMs = double(timer.nsecsElapsed()) / 1e6;
    for (const QMetaObject::Connection& c : counters)
        QObject::disconnect(c);
    return f;
}

// The feed on its thread with every portion handed back at once: points per second.
double feedAloneRate(const PointsProviderPtr& cloud, const PointsReadContext& context, qint64& points)
{
    RenderingPortionDataFeed feed(kCapacity);
    QObject receiver;
    points = 0;
    QObject::connect(&feed, &RenderingPortionDataFeed::renderingPortionReady, &receiver,
                     [&](RenderingPortionPtr p) {
                         points += p->count;
                         QMetaObject::invokeMethod(&feed, "reuseRenderingPortion", Qt::QueuedConnection,
                                                   Q_ARG(RenderingPortionPtr, p));
                     });
    bool done = false;
    QObject::connect(&feed, &RenderingPortionDataFeed::portionsDone, &receiver, [&] { done = true; });
    feed.start();
    QMetaObject::invokeMethod(&feed, "attachPointsProvider", Qt::QueuedConnection,
                              Q_ARG(PointsProviderPtr, cloud->getCopy()));
    FeedRequest request;
    request.renderRequestId = 1;
    request.cloudDisplayMode = EDM_RGB;
    request.readContext = context;
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(&feed, "startProvidingPortions", Qt::QueuedConnection, Q_ARG(FeedRequest, request));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double rate = double(points) / (double(timer.nsecsElapsed()) / 1e9);
    feed.stop();
    return rate;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    const qint64 total = argc > 1 ? QString(argv[1]).toLongLong() : 20000000;
    QTemporaryDir temp;
    QElapsedTimer timer;
    timer.start();
    const SurveyCache survey = writeSurveyCache(temp.filePath("cache"), total, 8);
    std::printf("data: %lld survey points in a cube cache, written in %.1f s\n", static_cast<long long>(total),
                double(timer.elapsed()) / 1000.0);
    appstate.coordInfo.SetOrigin(survey.origin.x, survey.origin.y, survey.origin.z);
    appstate.config.cloudDetail = 50;
    // The renderer's passes take the colouring of the display settings as they stand.
    const PointsReadContext context = DisplayCalc::currentReadContext();

    PointsProviderPtr cloud(new HDDPointsProvider(HDDPointsCachePtr(new HDDPointsCache(survey.source))));
    // Best of three runs after a warm-up (page cache, readers, pooled buffers), each: the
    // machine is shared, and the best run is the one least disturbed.
    qint64 readPoints = 0;
    qint64 fedPoints = 0;
    providerReadRate(cloud, context, readPoints);
    feedAloneRate(cloud, context, fedPoints);
    double readRate = 0.0;
    double feedRate = 0.0;
    for (int run = 0; run < 3; ++run) {
        readRate = std::max(readRate, providerReadRate(cloud, context, readPoints));
        feedRate = std::max(feedRate, feedAloneRate(cloud, context, fedPoints));
    }
    std::printf("feed alone: %.1f M pts/s, %lld points (provider read: %.1f M pts/s on 1 thread, %.0f %%)\n",
                feedRate / 1e6, static_cast<long long>(fedPoints), readRate / 1e6, 100.0 * feedRate / readRate);

    Renderer renderer(kCapacity, SceneCapacities::fromGpuInfo());
    OpenGLWidget widget(OpenGLWidget::engineFormat(false), false);
    widget.setRenderer(&renderer);
    renderer.setRenderingEngine(&widget);
    widget.resize(1200, 823);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget) || (widget.grabFramebuffer(), !widget.isReady())) {
        std::printf("no OpenGL widget on this display (run under xvfb-run)\n");
        return 1;
    }
    renderer.attachPointsProvider(1, cloud);
    renderer.getView(1)->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    renderer.getView(1)->zoomAllScene();

    for (int layout = 0; layout < 2; ++layout) {
        if (layout == 1) {
            ViewportSplitter& splitter = renderer.getViewportSplitter();
            splitter.splitAt(600, 400, LeftRight);
            splitter.splitAt(300, 400, TopBottom);
            splitter.splitAt(900, 400, TopBottom);
            for (int id = 2; id <= 4; ++id)
                renderer.attachPointsProvider(id, cloud);
        }
        const int viewCount = renderer.getViewList()->size();
        for (const ViewPtr& v : renderer.getViewList()->values())
            v->zoomAllScene();
        timeFrame(renderer, widget); // warm-up
        for (int budget = 0; budget < 2; ++budget) {
            // The program's budget, or none (every point, as a high-resolution export reads).
            appstate.config.cloudDetail = budget == 0 ? 1000 : 50;
            const FrameFigures f = timeFrame(renderer, widget);
            const double rate = double(f.points) / (f.completeMs / 1000.0);
            std::printf("%d view%s, %s: first preview %.1f ms, first portion %.1f ms, complete frame %.1f ms"
                        " (%lld points), feed and draw %.1f M pts/s (provider read: %.1f M pts/s on 1 thread,"
                        " %.0f %%)\n",
                        viewCount, viewCount > 1 ? "s" : "", budget == 0 ? "every point" : "with the budget",
                        f.previewMs, f.firstMs, f.completeMs, static_cast<long long>(f.points), rate / 1e6,
                        readRate / 1e6, 100.0 * rate / readRate);
        }
    }
    return 0; // the views stop their feeds with the renderer
}

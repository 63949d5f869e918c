#include "Main/WindowScreenshot.h"
#include "Common/ErrorText.h"
#include "Common/FileReplace.h"

#include "Main/MainWindow.h"

#include "PointsConversion/CloudConvertManager.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererNeighbours.h"
#include "RenderingEngine/ImageOnOneThread.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Views/Viewport.h"
#include "Views/Window/ViewWindow.h"

#include <QDockWidget>
#include <QImageWriter>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kCheckMs = 250;
// Drawn at this many checks in a row: a view may start its next request between two.
constexpr int kStableChecks = 4;
constexpr qint64 kReportMs = 30000;
} // namespace

WindowScreenshot::WindowScreenshot(MainWindow& window, const QString& path, QStringList openFailures, int timeoutMs)
    : m_window(window), m_path(path), m_openFailures(std::move(openFailures)), m_timeoutMs(timeoutMs)
{
    connect(&m_timer, &QTimer::timeout, this, &WindowScreenshot::check);
    m_timer.start(kCheckMs);
    m_clock.start();
}

bool WindowScreenshot::isDrawn(MainWindow& window, int expectedClouds)
{
    return waitingFor(window, expectedClouds).isEmpty();
}

QString WindowScreenshot::waitingFor(MainWindow& window, int expectedClouds)
{
    const CloudConvertManager& queue = window.conversions();
    if (queue.waitingCount() > 0 || queue.startedCount() > 0)
        return QStringLiteral("conversions (%1 waiting, %2 started)").arg(queue.waitingCount()).arg(queue.startedCount());
    const std::pair<int, int> clouds = window.getLoadedClouds();
    if (clouds.first < expectedClouds || clouds.first < clouds.second)
        return QStringLiteral("point clouds (%1 ready of %2 in the project, %3 given)")
            .arg(clouds.first)
            .arg(clouds.second)
            .arg(expectedClouds);
    Renderer* renderer = window.getRendererPtr();
    if (!renderer || !window.isVisible())
        return QStringLiteral("the window to be shown");
    if (!window.rastersIdle())
        return QStringLiteral("raster tiles");
    int shown = 0;
    const QSet<int> open = renderer->getViewportSplitter().getViewportsIds();
    for (const ViewPtr& view : *renderer->getViewList()) {
        if (!open.contains(view->getViewId()))
            continue; // a closed view keeps its object
        // A view without clouds is sent no portion at all: its rasters and layers are
        // drawn with the frame.
        const int viewClouds = int(view->getPointsProviders().size());
        if (viewClouds == 0)
            continue;
        // A view that shows no cloud (mode None), or whose camera sees none of its points,
        // is drawn once the feed has said so.
        if (!view->isDrawn())
            return QStringLiteral("view %1 (request %2, drawn %3%4)")
                .arg(view->getViewId())
                .arg(view->getRenderRequestId())
                .arg(view->getRenderResultId())
                .arg(view->isWaitingForPortion() ? QStringLiteral(", waiting for a portion") : QString());
        // What the layers that load on threads of their own (the surface model) draw with the
        // points: as the sheet export does, the view's area has arrived, failed or all.
        for (const ILoadingLayer* layer : renderer->loadingLayers())
            if (!layer->isSettled(*view))
                return QStringLiteral("%1 of view %2").arg(layer->loadingName()).arg(view->getViewId());
        shown += viewClouds;
    }
    // The views waited for are those with clouds: once a cloud is ready, some view must
    // show one, or the picture would be taken before the clouds reach the views.
    const int wanted = std::max(expectedClouds, std::min(clouds.first, 1));
    if (shown < wanted)
        return QStringLiteral("the views to show the clouds (%1 shown of %2)").arg(shown).arg(wanted);
    return {};
}

bool WindowScreenshot::hasFailedToLoad(MainWindow& window, int expectedClouds)
{
    const CloudConvertManager& queue = window.conversions();
    if (queue.waitingCount() > 0 || queue.startedCount() > 0)
        return false;
    // A cloud that was converted and then not drawn (its cache damaged and not built again)
    // counts as loaded, but is one the picture cannot show.
    return window.getLoadedClouds().first < expectedClouds || !window.getProjectMngr()->askedCloudsNotLoaded().isEmpty();
}

QString WindowScreenshot::reasonAfterName(const QString& why, const QString& file)
{
    // The reasons the window shows say the file on a line of its own ("Unable to open file:
    // <file>" and the reason below): on the run's one line, which names the file first, it is
    // not said again, and each line is set apart from the next.
    QStringList parts;
    for (QString line : why.split(QLatin1Char('\n'))) {
        line = line.simplified();
        if (line == file)
            continue;
        if (line.endsWith(QStringLiteral(": ") + file))
            line.chop(file.size() + 2);
        if (!line.isEmpty())
            parts << line;
    }
    return parts.join(QStringLiteral(": "));
}

QStringList WindowScreenshot::layerFailures(MainWindow& window)
{
    QStringList failures;
    Renderer* renderer = window.getRendererPtr();
    if (!renderer)
        return failures;
    const QSet<int> open = renderer->getViewportSplitter().getViewportsIds();
    for (const ViewPtr& view : *renderer->getViewList()) {
        if (!open.contains(view->getViewId()))
            continue;
        for (const ILoadingLayer* layer : renderer->loadingLayers()) {
            const QString failure = layer->failure(*view);
            if (!failure.isEmpty())
                failures << QStringLiteral("%1 of view %2 could not be made: %3")
                                .arg(layer->loadingName())
                                .arg(view->getViewId())
                                .arg(failure);
        }
    }
    return failures;
}

QString WindowScreenshot::placeLines(QMainWindow& window)
{
    const auto line = [](const QString& what, const QRect& r) {
        return QStringLiteral("VexalViewer: %1 at %2,%3 size %4x%5\n")
            .arg(what)
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    };
    QString lines;
    if (const QScreen* screen = window.screen())
        lines += line(QStringLiteral("screen space"), screen->availableGeometry());
    lines += line(QStringLiteral("window frame"), window.frameGeometry());
    lines += line(QStringLiteral("window contents"), window.geometry());
    for (const QDockWidget* dock : window.findChildren<QDockWidget*>())
        if (dock->isFloating() && dock->isVisible())
            lines += line(QStringLiteral("floating dock \"%1\"").arg(dock->objectName()), dock->frameGeometry());
    return lines;
}

int WindowScreenshot::expectedClouds() const
{
    return int(m_window.getProjectMngr()->askedClouds().size());
}

void WindowScreenshot::check()
{
    // A slow run says every half minute what it still waits for.
    if (m_clock.elapsed() >= m_nextReportMs) {
        m_nextReportMs += kReportMs;
        const QString waiting = waitingFor(m_window, expectedClouds());
        if (!waiting.isEmpty())
            std::fprintf(stderr, "VexalViewer: after %lld s still waiting for %s\n", m_clock.elapsed() / 1000,
                         qPrintable(waiting));
    }
    if (!m_openFailures.isEmpty()) {
        saveAndClose(Outcome::OpenFailed);
        return;
    }
    m_stableChecks = isDrawn(m_window, expectedClouds()) ? m_stableChecks + 1 : 0;
    // Seen at several checks in a row: a cloud's next step may be queued between two.
    m_failedChecks = hasFailedToLoad(m_window, expectedClouds()) ? m_failedChecks + 1 : 0;
    if (m_stableChecks >= kStableChecks)
        saveAndClose(layerFailures(m_window).isEmpty() ? Outcome::Drawn : Outcome::LayerFailed);
    else if (m_failedChecks >= kStableChecks)
        saveAndClose(Outcome::LoadFailed);
    else if (m_clock.elapsed() > m_timeoutMs)
        saveAndClose(Outcome::TimedOut);
}

void WindowScreenshot::saveAndClose(Outcome outcome)
{
    m_timer.stop();
    QImage picture = m_window.grab().toImage();
    QStringList viewRects;
    // The window's grab lays the views' frame over the window's grey with the alpha the
    // drawing left: the views are put in again as the window shows them.
    if (QWidget* views = m_window.getViewWindow()->getRenderingEngineWidget()) {
        const QPoint at = views->mapTo(&m_window, QPoint(0, 0));
        Renderer& renderer = *m_window.getRendererPtr();
        // The views' rectangles in the picture's pixels: the renderer's viewports are in the
        // drawing widget's device pixels, upwards from its bottom.
        const double ratio = picture.devicePixelRatio();
        const QPoint origin(qRound(at.x() * ratio), qRound(at.y() * ratio));
        if (RenderingEngine* engine = renderer.getRenderingEngine()) {
            // On this thread alone: the run may be one whose window can start no thread.
            ImageOnOneThread::place(picture, engine->shownFrame(), origin);
        }
        const QSet<int> open = renderer.getViewportSplitter().getViewportsIds();
        for (const ViewPtr& view : *renderer.getViewList()) {
            if (!open.contains(view->getViewId()))
                continue;
            const Viewport& vp = view->getViewportRect();
            viewRects << QStringLiteral("VexalViewer: view %1 at %2,%3 size %4x%5 in the picture\n")
                             .arg(view->getViewId())
                             .arg(origin.x() + vp.getXMin())
                             .arg(origin.y() + renderer.getHeight() - vp.getYMax())
                             .arg(vp.getWidth())
                             .arg(vp.getYMax() - vp.getYMin());
        }
    }
    FileReplace::Output file(m_path);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved) {
        QImageWriter writer(&file, "png");
        saved = writer.write(picture) && file.commit();
    }
    if (saved) {
        std::printf("VexalViewer: saved a picture of the window to %s\n", qPrintable(m_path));
        for (const QString& line : std::as_const(viewRects))
            std::printf("%s", qPrintable(line));
        std::printf("%s", qPrintable(placeLines(m_window)));
    } else
        std::fprintf(stderr, "VexalViewer: could not save the picture of the window to %s\n", qPrintable(m_path));
    if (outcome == Outcome::TimedOut)
        std::fprintf(stderr, "VexalViewer: the views were not drawn within %d s; still waiting for %s\n",
                     m_timeoutMs / 1000, qPrintable(waitingFor(m_window, expectedClouds())));
    if (outcome == Outcome::LoadFailed) {
        std::fprintf(stderr, "VexalViewer: loading ended with %d of %d point clouds ready\n",
                     m_window.getLoadedClouds().first, expectedClouds());
        // Why each was not loaded was said when it was refused; here the run names them, with
        // the reason where the cloud still knows it.
        const ProjectManagerWidget& panel = *m_window.getProjectMngr();
        for (const QString& cloud : panel.askedCloudsNotLoaded()) {
            const QString why = reasonAfterName(userErrorText(panel.whyNotLoaded(cloud), cloud), cloud);
            std::fprintf(stderr, "VexalViewer: point cloud not loaded: %s%s\n", qPrintable(cloud),
                         qPrintable(why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        }
    }
    if (outcome == Outcome::LayerFailed)
        for (const QString& failure : layerFailures(m_window))
            std::fprintf(stderr, "VexalViewer: %s\n", qPrintable(userErrorText(failure)));
    for (const QString& failure : std::as_const(m_openFailures))
        std::fprintf(stderr, "VexalViewer: could not open %s\n", qPrintable(userErrorText(failure)));
    std::fflush(stdout);
    m_succeeded = saved && outcome == Outcome::Drawn;
    m_window.close();
}

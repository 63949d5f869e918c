// Snaps on a generated survey's cube cache and prints, for cursors over the data in a top view
// and in a side view of the whole survey (1200 pixels across it, a search square of 10
// pixels): the time from the request (the GUI side's snapshot and snapStarted) to the first
// answer on the GUI thread, through the snapper's own thread; the whole search of a request
// (every point in the search prism) with the points tested per second; and the inner loop
// alone on buffers already read, beside the provider's own read rate of coordinates and classes
// measured in the same run.
// Usage (Release build): bench_snapper [points, default 20000000]
#include "support/SurveyCache.h"

#include "FunctionStack/SnapKernel.h"
#include "FunctionStack/SnapSearch.h"
#include "FunctionStack/Snapper.h"
#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Counts the points its copies deliver, so that the search's work can be told from outside.
class CountingProvider : public PointsProvider {
public:
    CountingProvider(PointsProviderPtr inner, std::shared_ptr<std::atomic<qint64>> counter)
        : m_inner(std::move(inner)), m_counter(std::move(counter))
    {
    }
    QString getSourceName() const override { return m_inner->getSourceName(); }
    qint64 getPointsCount() const override { return m_inner->getPointsCount(); }
    qint64 getVisiblePointsCount() const override { return m_inner->getVisiblePointsCount(); }
    SDoubleBBox getBoundBox(const SVector3d& origin) const override { return m_inner->getBoundBox(origin); }
    QSet<quint16> getClasses() const override { return m_inner->getClasses(); }
    void setDedicatedColor(SRGBA color) override { m_inner->setDedicatedColor(color); }
    void displayParamsChanged() override { m_inner->displayParamsChanged(); }
    void reset(int dataTypes, Planes planes, const PointsReadContext& context) override
    {
        m_inner->reset(dataTypes, std::move(planes), context);
    }
    void resetForDisplay(int dataTypes, Planes planes, DisplayMode mode, QSet<quint16> classes,
                         const PointsReadContext& context) override
    {
        m_inner->resetForDisplay(dataTypes, std::move(planes), mode, std::move(classes), context);
    }
    PointsBufferPtr readPoints(int maxPointCount) override
    {
        PointsBufferPtr b = m_inner->readPoints(maxPointCount);
        *m_counter += b->pointsCount;
        return b;
    }
    void finish() override { m_inner->finish(); }
    PointsProviderPtr getCopy() const override
    {
        return PointsProviderPtr(new CountingProvider(m_inner->getCopy(), m_counter));
    }

private:
    PointsProviderPtr m_inner;
    std::shared_ptr<std::atomic<qint64>> m_counter;
};

struct Cursor {
    CVector3d center; // relative to the origin
    CVector3d direction;
    CVector3d right;
};

// What the stack's move does on the GUI thread: the snapshot with a copy of every provider.
SnapRequest makeRequest(const PointsProviderPtr& cloud, const Cursor& c, double radius, int snapId,
                        const CVector3d& origin)
{
    SnapRequest r;
    r.viewId = 1;
    r.snapId = snapId;
    r.center = c.center;
    r.direction = c.direction;
    r.right = c.right;
    r.radius = radius;
    r.hasView = true;
    r.providers = {cloud->getCopy()};
    r.visibleClasses = cloud->getClasses();
    r.globalOrigin = origin;
    return r;
}

struct SearchFigures {
    double firstAnswerMs = -1.0; // through the snapper's thread; -1 without an answer
    double wholeMs = 0.0;        // the whole search on this thread
    qint64 tested = 0;
};

// Time to the first answer through the snapper's thread, as the stack sees it.
double timeToFirstAnswer(Snapper& snapper, const PointsProviderPtr& cloud, const Cursor& c, double radius,
                         const CVector3d& origin, int snapId)
{
    bool answered = false;
    const QMetaObject::Connection conn =
        QObject::connect(&snapper, &Snapper::snapResult, &snapper, [&](int id, const CVector3d&) {
            answered = answered || id == snapId;
        });
    QElapsedTimer timer;
    timer.start();
    emit snapper.snap(makeRequest(cloud, c, radius, snapId, origin));
    // Most searches answer at once; a cursor off the data never does.
    while (!answered && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = answered ? double(timer.nsecsElapsed()) / 1e6 : -1.0;
    QObject::disconnect(conn);
    // A request without a view ends the search at its next portion; a call that the
    // snapper's thread runs after that request shows it has been taken, so that the next
    // figure is not measured beside a search still running.
    emit snapper.snap(SnapRequest{});
    QObject barrier;
    barrier.moveToThread(snapper.findChild<QThread*>());
    QThread* gui = QThread::currentThread();
    QMetaObject::invokeMethod(&barrier, [&barrier, gui] { barrier.moveToThread(gui); }, Qt::BlockingQueuedConnection);
    return ms;
}

// The whole search of one request (every portion of every provider) on this thread.
SearchFigures wholeSearch(const PointsProviderPtr& cloud, std::atomic<qint64>& counter, const Cursor& c,
                          double radius, const CVector3d& origin, int snapId)
{
    SnapSearch search;
    SearchFigures f;
    const qint64 before = counter;
    QElapsedTimer timer;
    timer.start();
    search.snap(makeRequest(cloud, c, radius, snapId, origin));
    while (search.isSearching())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    f.wholeMs = double(timer.nsecsElapsed()) / 1e6;
    f.tested = counter - before;
    return f;
}

// The provider's pass over the same prism (coordinates and classes), points per second.
double prismReadRate(const PointsProviderPtr& cloud, const Cursor& c, double radius, const CVector3d& origin,
                     qint64& points)
{
    Planes prism;
    GeometricProc::GetRectPlanes(c.right, c.direction, c.center + origin, 2.0 * radius, 2.0 * radius, prism);
    PointsProviderPtr copy = cloud->getCopy();
    QElapsedTimer timer;
    timer.start();
    copy->reset(DT_COORDS | DT_CLASSES, prism, PointsReadContext{SVector3d(origin.m_X, origin.m_Y, origin.m_Z), {}});
    points = 0;
    for (;;) {
        PointsBufferPtr b = copy->readPoints(SnapSearch::kNextPortion);
        if (b->pointsCount <= 0)
            break;
        points += b->pointsCount;
    }
    copy->finish();
    return double(points) / (double(timer.nsecsElapsed()) / 1e9);
}

// The inner loop alone over the whole cloud (read time excluded), and the provider's read
// rate of the whole cloud; points per second on one thread each.
void kernelAndReadRates(const PointsProviderPtr& cloud, const CVector3d& origin, const Cursor& c,
                        double& kernelRate, double& readRate)
{
    PointsProviderPtr copy = cloud->getCopy();
    const SnapFilter filter(cloud->getClasses(), {}, origin, {});
    const SnapLine line(c.center, c.direction);
    QElapsedTimer all;
    all.start();
    copy->reset(DT_COORDS | DT_CLASSES, Planes(), PointsReadContext{SVector3d(origin.m_X, origin.m_Y, origin.m_Z), {}});
    qint64 points = 0;
    qint64 kernelNs = 0;
    double best2 = 1e300;
    CVector3d best;
    QElapsedTimer kernel;
    for (;;) {
        PointsBufferPtr b = copy->readPoints(SnapSearch::kFirstPortion);
        if (b->pointsCount <= 0)
            break;
        points += b->pointsCount;
        kernel.start();
        // A fresh best for every buffer, as a new request starts: every point is tested
        // against a best that keeps falling, as in the search.
        best2 = 1e300;
        examinePoints(*b, line, filter, best2, best);
        kernelNs += kernel.nsecsElapsed();
    }
    copy->finish();
    const qint64 allNs = all.nsecsElapsed();
    kernelRate = double(points) / (double(kernelNs) / 1e9);
    readRate = double(points) / (double(allNs - kernelNs) / 1e9);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const qint64 total = argc > 1 ? QString(argv[1]).toLongLong() : 20000000;
    QTemporaryDir temp;
    QElapsedTimer timer;
    timer.start();
    const SurveyCache survey = writeSurveyCache(temp.filePath("cache"), total, 8);
    std::printf("data: %lld survey points in a cube cache of 8 x 8 cubes, written in %.1f s\n",
                static_cast<long long>(survey.points), double(timer.elapsed()) / 1000.0);
    const CVector3d origin(survey.origin.x, survey.origin.y, survey.origin.z);
    auto counter = std::make_shared<std::atomic<qint64>>(0);
    PointsProviderPtr cloud(new CountingProvider(
        PointsProviderPtr(new HDDPointsProvider(HDDPointsCachePtr(new HDDPointsCache(survey.source)))), counter));

    // Cursors over the data: nine points of the cloud (its cubes are shuffled, so the first
    // read is an even sample), each under a vertical and a horizontal line of sight.
    std::vector<CVector3d> targets;
    {
        PointsProviderPtr copy = cloud->getCopy();
        copy->reset(DT_COORDS, Planes(), PointsReadContext{survey.origin, {}});
        PointsBufferPtr b = copy->readPoints(9);
        for (int i = 0; i < b->pointsCount; ++i)
            targets.emplace_back(b->coords[3 * i], b->coords[3 * i + 1], b->coords[3 * i + 2]);
        copy->finish();
    }
    const double extent = std::max(survey.box.m_XMax - survey.box.m_XMin, survey.box.m_YMax - survey.box.m_YMin);
    const double radius = 5.0 * extent / 1200.0; // 5 pixels of a view 1200 pixels across the survey
    struct ViewKind {
        const char* name;
        CVector3d direction, right;
    };
    const ViewKind kinds[] = {{"top view", CVector3d(0, 0, -1), CVector3d(1, 0, 0)},
                              {"side view", CVector3d(0, 1, 0), CVector3d(1, 0, 0)}};

    // Warm-up: the page cache, the readers, the pooled buffers.
    double kernelRate = 0.0, readRate = 0.0;
    kernelAndReadRates(cloud, origin, Cursor{targets.front(), kinds[0].direction, kinds[0].right}, kernelRate,
                       readRate);
    double bestKernel = 0.0, bestRead = 0.0;
    for (int run = 0; run < 3; ++run) {
        kernelAndReadRates(cloud, origin, Cursor{targets.front(), kinds[0].direction, kinds[0].right}, kernelRate,
                           readRate);
        bestKernel = std::max(bestKernel, kernelRate);
        bestRead = std::max(bestRead, readRate);
    }
    std::printf("inner loop alone: %.0f M pts tested/s on 1 thread (provider read of coordinates and classes:"
                " %.1f M pts/s on 1 thread)\n",
                bestKernel / 1e6, bestRead / 1e6);

    Snapper snapper;
    int snapId = 0;
    for (const ViewKind& kind : kinds) {
        std::vector<double> answers, wholes;
        qint64 tested = 0;
        double wholeMs = 0.0, prismRate = 0.0;
        int unanswered = 0;
        for (const CVector3d& t : targets) {
            const Cursor c{t, kind.direction, kind.right};
            timeToFirstAnswer(snapper, cloud, c, radius, origin, ++snapId); // warm-up of this prism
            double first = -1.0;
            SearchFigures whole;
            whole.wholeMs = 1e300;
            for (int run = 0; run < 3; ++run) {
                const double ms = timeToFirstAnswer(snapper, cloud, c, radius, origin, ++snapId);
                if (ms >= 0.0)
                    first = first < 0.0 ? ms : std::min(first, ms);
                const SearchFigures w = wholeSearch(cloud, *counter, c, radius, origin, ++snapId);
                if (w.wholeMs < whole.wholeMs)
                    whole = w;
            }
            if (first < 0.0)
                ++unanswered;
            else
                answers.push_back(first);
            wholes.push_back(whole.wholeMs);
            tested += whole.tested;
            wholeMs += whole.wholeMs;
            qint64 n = 0;
            prismRate += prismReadRate(cloud, c, radius, origin, n);
        }
        const double testedRate = double(tested) / (wholeMs / 1000.0);
        std::printf("%s, %zu cursors on points: first answer median %.1f ms, worst %.1f ms (%d without an answer);"
                    " whole search median %.1f ms, %.2f M pts per prism, %.1f M pts tested/s on the snapper's"
                    " thread (provider read of the same prisms: %.1f M pts/s on 1 thread, %.0f %%)\n",
                    kind.name, targets.size(), median(answers),
                    answers.empty() ? -1.0 : *std::max_element(answers.begin(), answers.end()), unanswered,
                    median(wholes), double(tested) / 1e6 / double(targets.size()), testedRate / 1e6,
                    prismRate / double(targets.size()) / 1e6,
                    100.0 * testedRate / (prismRate / double(targets.size())));
    }
    return 0; // the snapper stops its thread
}

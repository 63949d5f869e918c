// Prints the figures of the cross sections and the profile:
//  - snapping on a generated survey's cube cache in the view of a profile of 50 segments,
//    against the same searches in an ordinary view (points tested per second, the profile's
//    test applied to every candidate near the line of sight);
//  - one preview step of a cross section (what every mouse move costs while a section is
//    drawn), against a plain pass boxing the scene's preview sample in the section frame.
// Usage (Release build): bench_sections [survey points, default 20000000] [preview points,
// default 200000]
#include "FakePointsProvider.h"
#include "RecordingRenderingEngine.h"
#include "support/SurveyCache.h"

#include "CrossSections/CrossSectionManagerImplementation.h"
#include "CrossSections/ProfileShape.h"
#include "FunctionStack/SnapSearch.h"
#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The whole search of one request on this thread, in ms.
double wholeSearchMs(const PointsProviderPtr& cloud, const CVector3d& target, double radius, const CVector3d& origin,
                     const ProfileContainment& profile, int snapId)
{
    SnapRequest r;
    r.viewId = 1;
    r.snapId = snapId;
    r.center = target;
    r.direction = CVector3d(0, 0, -1);
    r.right = CVector3d(1, 0, 0);
    r.radius = radius;
    r.hasView = true;
    r.providers = {cloud->getCopy()};
    r.visibleClasses = cloud->getClasses();
    r.globalOrigin = origin;
    // The ordinary view passes an empty test here. The two searches compared at a cursor differ in
    // this and in their number alone, so the gap between their times is the cost of the profile's
    // test.
    r.profileContains = profile;
    SnapSearch search;
    QElapsedTimer timer;
    timer.start();
    search.snap(r);
    // The search advances through this thread's events, so they have to be handled here until it
    // ends. Without the loop the time would cover only what snap() does before it returns.
    while (search.isSearching())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Points in the search prism of a cursor: what a search reads and tests.
qint64 prismPoints(const PointsProviderPtr& cloud, const CVector3d& target, double radius, const CVector3d& origin)
{
    Planes prism;
    // The target is relative to the origin, so the origin is added back to place the prism in the
    // survey's own coordinates. Its sides are twice the radius: a radius of 5 gives a square of 10
    // by 10 around the line of sight.
    GeometricProc::GetRectPlanes(CVector3d(1, 0, 0), CVector3d(0, 0, -1), target + origin, 2.0 * radius,
                                 2.0 * radius, prism);
    PointsProviderPtr copy = cloud->getCopy();
    copy->reset(DT_COORDS | DT_CLASSES, prism, PointsReadContext{SVector3d(origin.m_X, origin.m_Y, origin.m_Z), {}});
    qint64 n = 0;
    for (;;) {
        PointsBufferPtr b = copy->readPoints(SnapSearch::kNextPortion);
        // A buffer without points ends the pass.
        if (b->pointsCount <= 0)
            break;
        n += b->pointsCount;
    }
    copy->finish();
    return n;
}

// Takes a few of the cloud's own points as cursors, counts the points in the prism of each, then
// times the whole search there with and without the profile. Both rates divide the same count of
// points, so their percentage is the inverse ratio of the times: 100 ms without the profile and
// 125 ms with it print as 80 %.
void snappingFigures(qint64 total)
{
    // Declared first and so destroyed last: the cache's directory stays until the provider reading
    // it is gone.
    QTemporaryDir temp;
    const SurveyCache survey = writeSurveyCache(temp.filePath("cache"), total, 8);
    const CVector3d origin(survey.origin.x, survey.origin.y, survey.origin.z);
    PointsProviderPtr cloud(new HDDPointsProvider(HDDPointsCachePtr(new HDDPointsCache(survey.source))));
    std::vector<CVector3d> targets;
    {
        PointsProviderPtr copy = cloud->getCopy();
        // Read with the survey's origin in the context, the coordinates come relative to it, as
        // the centre of a request has to be. The box below is brought to the same frame, so
        // cursors and profile fit together.
        copy->reset(DT_COORDS, Planes(), PointsReadContext{survey.origin, {}});
        PointsBufferPtr b = copy->readPoints(9);
        for (int i = 0; i < b->pointsCount; ++i)
            targets.emplace_back(b->coords[3 * i], b->coords[3 * i + 1], b->coords[3 * i + 2]);
        copy->finish();
    }
    const SDoubleBBox box = GeometricProc::getBBoxRelativeTo(survey.box, origin);
    const double extent = std::max(box.m_XMax - box.m_XMin, box.m_YMax - box.m_YMin);
    // Five pixels of a view 1200 pixels across the longer side of the survey: an extent of 2400
    // gives a radius of 10.
    const double radius = 5.0 * extent / 1200.0;

    // A zigzag of 50 segments across the survey, each slab a 50th of it wide: a candidate
    // point is tested against every slab before one holds it or none does.
    ProfileShape shape;
    shape.upDirection = CVector3d(0, 0, 1);
    shape.width = extent / 50.0;
    shape.height = box.m_ZMax - box.m_ZMin;
    // The 51 points bound 50 segments. Even ones lie on the lower Y edge and odd ones on the
    // upper, so each segment crosses the whole depth of the survey; point 25 is halfway along X on
    // the upper edge.
    for (int i = 0; i <= 50; ++i)
        shape.points.append(CVector3d(box.m_XMin + (box.m_XMax - box.m_XMin) * i / 50.0,
                                      i % 2 ? box.m_YMax : box.m_YMin, 0.0));
    const ProfileContainment profile = shape.containment();

    // Counted apart from the timed searches, so that the counting adds nothing to their times.
    qint64 points = 0;
    for (const CVector3d& t : targets)
        points += prismPoints(cloud, t, radius, origin);
    double plainMs = 0.0, profileMs = 0.0;
    // Raised before each request, so no two requests share a number.
    int snapId = 0;
    for (const CVector3d& t : targets) { // warm-up
        wholeSearchMs(cloud, t, radius, origin, {}, ++snapId);
        wholeSearchMs(cloud, t, radius, origin, profile, ++snapId);
    }
    for (const CVector3d& t : targets) {
        // Larger than any measured time, so the first run replaces it. The two kinds of search
        // take turns, so a slow spell of the machine is less likely to fall on one of them alone,
        // and the best of three runs counts.
        double plain = 1e300, withProfile = 1e300;
        for (int run = 0; run < 3; ++run) {
            plain = std::min(plain, wholeSearchMs(cloud, t, radius, origin, {}, ++snapId));
            withProfile = std::min(withProfile, wholeSearchMs(cloud, t, radius, origin, profile, ++snapId));
        }
        plainMs += plain;
        profileMs += withProfile;
    }
    const double plainRate = double(points) / (plainMs / 1000.0);
    const double profileRate = double(points) / (profileMs / 1000.0);
    std::printf("snapping, %lld survey points, %zu cursors (%.2f M pts per prism): profile view of 50 segments"
                " %.1f M pts tested/s (ordinary view: %.1f M pts tested/s, %.0f %%)\n",
                static_cast<long long>(survey.points), targets.size(), double(points) / 1e6 / double(targets.size()),
                profileRate / 1e6, plainRate / 1e6, 100.0 * profileRate / plainRate);
}

// Points spread evenly over a box of 500 x 500 x 40, stored as x, y, z in turn. The fixed seed
// gives the same cloud at each run of a build, so its figures can be compared.
std::vector<float> block(int n)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> xy(0.0f, 500.0f), z(0.0f, 40.0f);
    std::vector<float> c(size_t(n) * 3);
    for (int i = 0; i < n; ++i) {
        c[size_t(i) * 3] = xy(random);
        c[size_t(i) * 3 + 1] = xy(random);
        c[size_t(i) * 3 + 2] = z(random);
    }
    return c;
}

// Sets up a renderer with two views of one cloud, then times 50 edits of a section against 50
// plain passes over the same sample.
void previewStepFigures(int previewPoints)
{
    appstate.crossSectionSettings = CrossSectionSettings();
    appstate.crossSectionSettings.FromView_id = 1;
    appstate.crossSectionSettings.ToView_id = 2;
    RecordingRenderingEngine engine;
    Renderer renderer(1000, SceneCapacities{previewPoints, 1000, 1000, 1000});
    renderer.setRenderingEngine(&engine);
    CrossSectionManagerImplementation sections(renderer);
    RendererNeighbours parts;
    parts.crossSections = &sections;
    renderer.setNeighbours(parts);
    renderer.resize(1600, 823);
    // Splits the 1600 pixels of width in the middle. This comes before the cloud is attached to
    // views 1 and 2, the two the settings above name.
    renderer.getViewportSplitter().splitAt(800, 400, LeftRight);
    renderer.renderFrame();
    auto cloud = QSharedPointer<FakePointsProvider>::create("block", block(previewPoints));
    renderer.attachPointsProvider(1, cloud);
    renderer.attachPointsProvider(2, cloud);
    renderer.renderFrame();
    const ViewPtr view = renderer.getView(1);
    // The scene's own count, asked after a frame with the cloud attached. The printed line gives
    // this one, not the number requested.
    const int sample = renderer.getScanScene().getCpuPreviewSize();

    const int runs = 50;
    const Camera& camera = *view->camera;
    QElapsedTimer timer;
    double plainMs = 1e300, editMs = 1e300;
    for (int round = 0; round < 5; ++round) {
        timer.start();
        double sink = 0.0;
        for (int i = 0; i < runs; ++i) {
            const CVector3d eye = camera.getOrigin();
            // The direction turns a little with each pass, and N is perpendicular to it in the XY
            // plane: for i = 0, D is (1, 0, 0) and N is (0, -1, 0).
            const CVector3d D = CVector3d(1, 0.001 * i, 0).GetNormalized();
            const CVector3d N(D.m_Y, -D.m_X, 0);
            sink += renderer.getScanScene().getBoundingBoxInLocalSpace(CMatrix3d(eye, D, eye + N).GetInverted()).m_ZMax;
        }
        plainMs = std::min(plainMs, double(timer.nsecsElapsed()) / 1e6 / runs);
        timer.start();
        // The end moves by 0.3 a step, from y = 250 to 264.7, so each call gets a changed section,
        // as a mouse move would give it. The points passed stay inside the block's 500 x 500 x 40.
        for (int i = 0; i < runs; ++i)
            sections.edit(CVector3d(100, 250, 20), CVector3d(400, 250 + 0.3 * i, 20), CVector3d(100, 245, 20), view);
        // The mean of one step in this round; the lowest of the five rounds is kept.
        editMs = std::min(editMs, double(timer.nsecsElapsed()) / 1e6 / runs);
        // Testing the sum makes the plain passes' results count, so that the optimiser cannot drop
        // them.
        if (sink == 12345.678)
            std::printf(" ");
    }
    std::printf("preview step of a section over a sample of %d points: %.2f ms (plain pass boxing the sample in"
                " the section frame: %.2f ms, %.2f x)\n",
                sample, editMs, plainMs, editMs / plainMs);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which chooses its platform when constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Debug messages are dropped and the others go to stderr, which leaves stdout to the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    const qint64 total = argc > 1 ? QString(argv[1]).toLongLong() : 20000000;
    const int preview = argc > 2 ? QString(argv[2]).toInt() : 200000;
    previewStepFigures(preview);
    snappingFigures(total);
    return 0;
}

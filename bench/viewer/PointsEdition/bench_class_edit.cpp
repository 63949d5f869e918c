// Hand classification on a generated survey held as a disk cube cache beside its LAS file, one
// run printing: the provider reading every data type of the whole cloud (the reference pass);
// a 12-vertex polygon over the west half seen from above (points examined per second, goal at
// least 30 % of the reference, and the peak bytes per selected point of the selection, the
// operation and the pending edit, goal at most 64); applying, undoing and redoing that edit on
// the disk cache through the operation controller (each at most 3 times the reference pass); a
// 1000-point edit (at most 10 % of the reference pass: cubes away from it are neither read nor
// written); and saving into the LAS next to a plain copy of it (at most 3 times).
// Usage: bench_class_edit [points, default 20000000] [folder, default a temporary one]
#include "BenchEditStage.h"
#include "BenchMeasures.h"

#include "Cameras/Camera.h"
#include "Common/INotifier.h"
#include "Common/Logging.h"
#include "Common/TempFilePool.h"
#include "PointsConversion/CloudFile.h"
#include "PointsEdition/ClassOperation.h"
#include "PointsEdition/IEditHost.h"
#include "PointsEdition/OperationController.h"
#include "PointsInternal/HDDPointsEditor.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "PointsInternal/LASPointsEditor.h"
#include "PointsInternal/PointsBufferPool.h"
#include "PointsInternal/cacheTools.h"
#include "PointsSelection/PointsSelector.h"
#include "PointsSelection/RectArea.h"
#include "PointsSelection/ShapeArea.h"
#include "SampleSurvey/Cubes/SurveyCubes.h"
#include "Settings/ListEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <malloc.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <cstdio>

using namespace benchedit;

namespace {

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Reads every point with every data type; returns the seconds.
double referencePass(const PointsProviderPtr& provider, const PointsReadContext& context, qint64& points)
{
    PointsProviderPtr copy = provider->getCopy();
    QElapsedTimer t;
    t.start();
    copy->reset(DT_ALL, Planes(), context);
    points = 0;
    for (;;) {
        PointsBufferPtr b = copy->readPoints(PointsSelector::kReadPortion);
        if (b->pointsCount == 0)
            break;
        points += b->pointsCount;
    }
    copy->finish();
    TempFilePool::getInstance().closeAll();
    return seconds(t);
}

// Seconds the system takes to hand out and fill `bytes` of fresh memory, as a selection of
// that size must: on some virtual machines that alone costs far more than reading the points.
double freshMemorySeconds(size_t bytes)
{
    if (bytes == 0)
        return 0.0;
    std::unique_ptr<char[]> memory(new char[bytes]);
    QElapsedTimer t;
    t.start();
    std::memset(memory.get(), 1, bytes);
    const double elapsed = seconds(t);
    volatile char keep = memory[bytes / 2];
    (void)keep;
    return elapsed;
}

// Bytes the heap has handed out and not had back.
double heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quietDebugLines(); // the per-cube lines are the log's
    const qint64 total = argc > 1 ? QString(argv[1]).toLongLong() : 20000000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString(argv[2]) : temp.path();
    QDir().mkpath(folder);
    const QString las = folder + "/survey.las";
    const QString root = folder + "/cache";

    // The LAS file and its cache: the same generated points in the same order, so a point's
    // id in the cache is its index in the file.
    QElapsedTimer t;
    t.start();
    SampleSurveyOptions options;
    options.pointCount = std::uint64_t(total);
    writeSampleSurvey(QFile::encodeName(las).toStdString(), options);
    cacheTools::setCacheRoot(root);
    const QString base = cacheTools::getCacheFilePath(root, las) + cacheTools::getEncryptedFileName(las);
    const SurveyCubes cubes = writeSurveyCubes(base, options, 8);
    TempFilePool::getInstance().closeAll();
    std::printf("data: %lld points in %lld cubes, LAS and cache written in %.1f s (load %.1f)\n",
                static_cast<long long>(cubes.points), static_cast<long long>(cubes.cubeFiles.size()),
                seconds(t), benchmeasures::loadAverage());

    const CVector3d origin(cubes.origin.x, cubes.origin.y, cubes.origin.z);
    const PointsReadContext context{cubes.origin, {}};
    HDDPointsCachePtr disk(new HDDPointsCache(las));
    PointsProviderPtr provider(new HDDPointsProvider(disk));
    qint64 points = 0;
    referencePass(provider, context, points); // warm-up: page cache, pooled buffers
    const double reference = std::min(referencePass(provider, context, points), referencePass(provider, context, points));
    const double referenceRate = double(points) / reference / 1e6;
    std::printf("reference: provider reading all data types: %.2f s, %.1f M pts/s\n", reference, referenceRate);

    // From straight above; the polygon over the west half (12 vertices, 3 a side).
    Camera camera;
    camera.setProjection(CAMERA_PROJECTION_ORTHO);
    const SDoubleBBox& box = cubes.box;
    const double midX = (box.m_XMin + box.m_XMax) / 2 - origin.m_X;
    const double x0 = box.m_XMin - origin.m_X - 1, y0 = box.m_YMin - origin.m_Y - 1, y1 = box.m_YMax - origin.m_Y + 1;
    camera.setCamera(CVector3d(midX, (y0 + y1) / 2, box.m_ZMax - origin.m_Z + 1000), CVector3d(0, 0, -1),
                     CVector3d(0, 1, 0));
    QVector<CVector3d> vertices;
    for (int i = 0; i < 3; ++i)
        vertices << CVector3d(x0 + (midX - x0) * i / 3, y0, 0);
    for (int i = 0; i < 3; ++i)
        vertices << CVector3d(midX, y0 + (y1 - y0) * i / 3, 0);
    for (int i = 0; i < 3; ++i)
        vertices << CVector3d(midX - (midX - x0) * i / 3, y1, 0);
    for (int i = 0; i < 3; ++i)
        vertices << CVector3d(x0, y1 - (y1 - y0) * i / 3, 0);
    const ShapeArea polygon(vertices, camera, origin);
    PointsChange filter;
    filter.setMode(PointsChange::Normal);
    filter.setClasses({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});

    const double before = heapBytes();
    benchmeasures::resetPeakMemory();
    PointsSelector selector;
    SelectionResult selection;
    t.restart();
    selector.selectFromClouds({provider}, polygon, filter, {}, origin, selection, nullptr);
    const double selectSeconds = seconds(t);
    TempFilePool::getInstance().closeAll();
    const qint64 selected = selection.isEmpty() ? 0 : selection.first()->size();
    const double examinedRate = double(selector.lastExamined()) / selectSeconds / 1e6;
    std::printf("selection: 12-vertex polygon, %lld of %lld points in %.2f s: %.1f M pts examined/s "
                "(%.0f %% of the reference, goal >= 30 %%)\n",
                static_cast<long long>(selected), static_cast<long long>(points), selectSeconds, examinedRate,
                100.0 * examinedRate / referenceRate);

    const double withSelection = heapBytes();
    const double selectionBytes = std::max(withSelection - before, 0.0);
    std::printf("           (the same %.0f MB of fresh memory filled alone: %.2f s)\n", selectionBytes / 1e6,
                freshMemorySeconds(size_t(selectionBytes)));

    BenchFactory factory(base);
    ListEntry::setFileFactory(&factory);
    ListEntries clouds;
    clouds.Add(new ListEntry(las));
    BenchHost host;
    host.origin = origin;
    OperationController controller(clouds, host);
    t.restart();
    OperationMap action{{las, PointsOperationPtr(new ClassOperation(selection.first(), 6))}};
    const double buildSeconds = seconds(t);
    const int changes = action.first()->getPointsCount();
    std::printf("           (the operation built from it: %.2f s; selection and operation together %.2f s)\n",
                buildSeconds, selectSeconds + buildSeconds);
    t.restart();
    controller.executeOperations(action);
    const double applySeconds = seconds(t);
    TempFilePool::getInstance().closeAll();
    const double withPending = heapBytes();
    const double perPoint = double(std::max<qint64>(selected, 1));
    std::printf("memory on the heap: selection %.0f, operation and pending edit %.0f, together %.0f bytes per "
                "selected point (goal <= 64)\n",
                (withSelection - before) / perPoint, (withPending - withSelection) / perPoint,
                (withPending - before) / perPoint);
    if (selected > 0) {
        // What the information and automatic modes pay on top: the coordinates, colours,
        // intensities and flags of a large selection are read again on their first use.
        t.restart();
        volatile float z = selection.first()->coordsAt(0)[2];
        (void)z;
        std::printf("other values of the selection read on first use: %.2f s\n", seconds(t));
        TempFilePool::getInstance().closeAll();
    }
    selection.clear();
    t.restart();
    controller.undoOperation();
    const double undoSeconds = seconds(t);
    TempFilePool::getInstance().closeAll();
    t.restart();
    controller.redoOperation();
    const double redoSeconds = seconds(t);
    TempFilePool::getInstance().closeAll();
    std::printf("edit of %d classes on the disk cache: apply %.2f s (%.1fx the reference pass), undo %.2f s (%.1fx), "
                "redo %.2f s (%.1fx); goal <= 3x each\n",
                changes, applySeconds, applySeconds / reference, undoSeconds, undoSeconds / reference, redoSeconds,
                redoSeconds / reference);

    // About 1000 points: a small square in the middle of the east half, which the big edit left alone.
    const double side = std::sqrt(1000.0 / (double(points) / ((box.m_XMax - box.m_XMin) * (box.m_YMax - box.m_YMin))));
    const double cx = (midX + box.m_XMax - origin.m_X) / 2, cy = (y0 + y1) / 2;
    const RectArea small(camera.getGlobalToCamera() * CVector3d(cx - side / 2, cy + side / 2, 0),
                         camera.getGlobalToCamera() * CVector3d(cx + side / 2, cy - side / 2, 0), camera, origin);
    PointsChange smallFilter = filter;
    smallFilter.setClasses({0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    SelectionResult few;
    selector.selectFromClouds({provider}, small, smallFilter, {}, origin, few, nullptr);
    if (!few.isEmpty()) {
        OperationMap smallAction{{las, PointsOperationPtr(new ClassOperation(few.first(), 6))}};
        t.restart();
        controller.executeOperations(smallAction);
        const double smallSeconds = seconds(t);
        TempFilePool::getInstance().closeAll();
        std::printf("small edit of %d classes: %.3f s (%.1f %% of the reference pass, goal <= 10 %%)\n",
                    smallAction.first()->getPointsCount(), smallSeconds, 100.0 * smallSeconds / reference);
    }

    ::sync();
    const double copyBefore = benchmeasures::syncedCopySeconds(las.toStdString());
    ::sync();
    t.restart();
    const bool saved = controller.updateSourceFile(las);
    const double saveSeconds = seconds(t);
    ::sync();
    // The faster of two copies, one before and one after, so disk noise never flatters us.
    const double copySeconds = std::min(copyBefore, benchmeasures::syncedCopySeconds(las.toStdString()));
    std::printf("save into the LAS: %.2f s%s (plain copy with sync: %.2f s; %.1fx, goal <= 3x)\n", saveSeconds,
                saved ? "" : " FAILED", copySeconds, saveSeconds / copySeconds);
    ListEntry::setFileFactory(nullptr);
    PointsBufferPool::getInstance()->releaseMemory();
    return 0;
}

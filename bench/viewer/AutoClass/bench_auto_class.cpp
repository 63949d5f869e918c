// Automatic classification of a generated survey held as a disk cube cache beside its LAS
// file, the way the window runs it: the selection of every point seen from above, the plain
// arrays the library takes, the controller with its worker thread and a fresh library, the
// class operation and its write into the disk cache. Printed beside the library's own run on
// the same arrays (load to save) in the same run; goal: the window's path within 1.25 times
// the library's run.
// Usage: bench_auto_class [points, default 1000000] [folder, default a temporary one]
#include "BenchEditStage.h"
#include "BenchLoopWait.h"
#include "BenchMeasures.h"

#include "AutoClass/AutoClassController.h"
#include "AutoClass/QuillantLibrary.h"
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
#include "SampleSurvey/Cubes/SurveyCubes.h"
#include "Settings/ListEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace benchedit;

namespace {


double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The arrays of a selection, as the editor builds them.
struct Arrays {
    explicit Arrays(const FileSelection& s)
        : n(s.size()), coords(new float[size_t(n) * 3]), classes(new ClassCode[size_t(n)]), last(new bool[size_t(n)])
    {
        for (int i = 0; i < n; ++i) {
            const float* xyz = s.coordsAt(i);
            std::copy(xyz, xyz + 3, coords.get() + size_t(i) * 3);
            classes[size_t(i)] = *s.classAt(i);
            last[size_t(i)] = *s.isLastAt(i);
        }
    }
    int n;
    std::unique_ptr<float[]> coords;
    std::unique_ptr<ClassCode[]> classes;
    std::unique_ptr<bool[]> last;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quietDebugLines();
    const qint64 total = argc > 1 ? QString(argv[1]).toLongLong() : 1000000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString(argv[2]) : temp.path();
    QDir().mkpath(folder);
    const QString las = folder + "/survey.las";
    const QString root = folder + "/cache";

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
                static_cast<long long>(cubes.points), static_cast<long long>(cubes.cubeFiles.size()), seconds(t),
                benchmeasures::loadAverage());

    const CVector3d origin(cubes.origin.x, cubes.origin.y, cubes.origin.z);
    HDDPointsCachePtr disk(new HDDPointsCache(las));
    PointsProviderPtr provider(new HDDPointsProvider(disk));
    Camera camera;
    camera.setProjection(CAMERA_PROJECTION_ORTHO);
    const SDoubleBBox& box = cubes.box;
    const double x0 = box.m_XMin - origin.m_X - 1, x1 = box.m_XMax - origin.m_X + 1;
    const double y0 = box.m_YMin - origin.m_Y - 1, y1 = box.m_YMax - origin.m_Y + 1;
    camera.setCamera(CVector3d((x0 + x1) / 2, (y0 + y1) / 2, box.m_ZMax - origin.m_Z + 1000), CVector3d(0, 0, -1),
                     CVector3d(0, 1, 0));
    const RectArea all(camera.getGlobalToCamera() * CVector3d(x0, y1, 0), camera.getGlobalToCamera() * CVector3d(x1, y0, 0),
                       camera, origin);
    PointsChange filter;
    filter.setMode(PointsChange::Normal);
    QSet<quint16> classes;
    for (quint16 c = 0; c < 256; ++c)
        classes.insert(c);
    filter.setClasses(classes);

    BenchFactory factory(base);
    ListEntry::setFileFactory(&factory);
    ListEntries clouds;
    clouds.Add(new ListEntry(las));
    BenchHost host;
    host.origin = origin;
    OperationController controller(clouds, host);

    // The window's path.
    QElapsedTimer whole;
    whole.start();
    PointsSelector selector;
    SelectionResult selection;
    t.restart();
    selector.selectFromClouds({provider}, all, filter, {}, origin, selection, nullptr);
    TempFilePool::getInstance().closeAll();
    const double selectSeconds = seconds(t);
    if (selection.isEmpty()) {
        std::printf("nothing selected\n");
        return 1;
    }
    const FileSelectionPtr file = selection.first();
    t.restart();
    Arrays arrays(*file);
    const std::unique_ptr<ClassCode[]> before(new ClassCode[size_t(arrays.n)]);
    std::copy(arrays.classes.get(), arrays.classes.get() + arrays.n, before.get());
    const double arraySeconds = seconds(t);
    t.restart();
    {
        BenchLoopWait wait;
        AutoClassController classify(&QuillantLibrary::make, wait);
        classify.setParams(AutoClassControllerParams());
        classify.classifyPoints(arrays.classes.get(), arrays.coords.get(), arrays.last.get(), arrays.n,
                                {"survey.las", 1, 1});
    }
    const double controllerSeconds = seconds(t);
    t.restart();
    ClassPairs pairs;
    pairs.reserve(arrays.n);
    for (int i = 0; i < arrays.n; ++i)
        pairs.insert(int(file->idAt(i)), {before[size_t(i)], arrays.classes[size_t(i)]});
    OperationMap action{{las, PointsOperationPtr(new ClassOperation(las, file->getBoundingRect(), pairs))}};
    const int changed = action.first()->getPointsCount();
    controller.executeOperations(action);
    TempFilePool::getInstance().closeAll();
    const double writeSeconds = seconds(t);
    const double windowSeconds = seconds(whole);

    // The library alone on the same arrays.
    Arrays again(*file);
    t.restart();
    {
        QuillantLibrary cc; // the library behind the window's one adapter of its arrays
        cc.set_message_level(0);
        cc.loadBufferData(again.coords.get(), again.classes.get(), again.last.get(), again.n);
        cc.run(ALL_CLASSES);
        cc.saveClassesToBuffer(again.classes.get(), again.n);
    }
    const double librarySeconds = seconds(t);

    std::printf("window path: %d points in %.2f s (selection %.2f, arrays %.2f, controller %.2f, operation and cache "
                "write %.2f; %d classes changed)\n",
                arrays.n, windowSeconds, selectSeconds, arraySeconds, controllerSeconds, writeSeconds, changed);
    std::printf("library alone, load to save: %.2f s\n", librarySeconds);
    std::printf("window path / library: %.2fx (goal <= 1.25x)\n", windowSeconds / librarySeconds);
    ListEntry::setFileFactory(nullptr);
    PointsBufferPool::getInstance()->releaseMemory();
    return 0;
}

#include "PointsInternal/HDDPointsEditor.h"

#include "Common/LogCategories.h"
#include "Common/TempFilePool.h"
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/EditWriteSteps.h"
#include "PointsInternal/detail/CubeFileLayout.h"
#include "PointsInternal/detail/FileFailure.h"
#include "fileio/ParallelLoop.h"

#include <QDebug>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

using namespace CubeFileLayout;

namespace {

[[noreturn]] void fail(const QString& path, const std::string& what)
{
    throw std::runtime_error("HDDPointsEditor::flush - " + path.toStdString() + ": " + what);
}

void readAt(QFile& file, const QString& path, qint64 at, void* into, qint64 bytes, const char* what, qint64 portion)
{
    const qint64 got = file.seek(at) ? file.read(static_cast<char*>(into), bytes) : -1;
    if (got != bytes)
        fail(path, "portion " + std::to_string(portion) + " ends inside its " + what + " ("
                       + std::to_string(std::max<qint64>(got, 0)) + " of " + std::to_string(bytes)
                       + " bytes): " + file.errorString().toStdString());
}

bool outside(const SDoubleBBox& box, const SDoubleRect& region)
{
    return box.m_XMax < region.m_XMin || box.m_XMin > region.m_XMax || box.m_YMax < region.m_YMin
        || box.m_YMin > region.m_YMax;
}

} // namespace

HDDPointsEditor::HDDPointsEditor(HDDPointsCachePtr cache) : pointsCache(std::move(cache)) {}

HDDPointsEditor::~HDDPointsEditor() = default;

int HDDPointsEditor::flushThreads()
{
    // Each cube is mostly its ids read and its classes written back through the page cache:
    // past four threads the memory, not the processors, sets the pace.
    constexpr int kMostUseful = 4;
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, kMostUseful);
}

void HDDPointsEditor::updatePointClass(const int& pointId, const ClassCode& newClass)
{
    uncommitedClassUpdates.record(pointId, newClass);
}

void HDDPointsEditor::expectUpdates(qint64 count, int largestId)
{
    uncommitedClassUpdates.expect(count, largestId);
}

void HDDPointsEditor::flush()
{
    CubeCounts counts;
    uncommitedClassUpdates.prepare();
    if (!uncommitedClassUpdates.empty())
        flushCubes(counts);
    affectedPoints = counts.points;
    rewrittenPortions = counts.portions;
    qCDebug(lcCache).noquote() << "affected points = " + QString::number(affectedPoints);
    QSet<ClassCode> newClasses;
    for (int c = 0; c < int(counts.classes.size()); ++c)
        if (counts.classes[size_t(c)])
            newClasses.insert(ClassCode(c));
    if (!newClasses.isEmpty())
        EditWriteSteps::pass(pointsCache->getBasePath().toStdString() + ".classList");
    QString problem;
    int systemError = 0;
    if (!newClasses.isEmpty() && !pointsCache->addClasses(newClasses, &problem, &systemError))
        throw WriteError("HDDPointsEditor::flush - " + pointsCache->getBasePath().toStdString()
                             + ".classList: cannot be written: " + problem.toStdString(),
                         systemError);
    uncommitedClassUpdates.clear();
}

void HDDPointsEditor::CubeCounts::add(const CubeCounts& other)
{
    points += other.points;
    portions += other.portions;
    classes |= other.classes;
}

void HDDPointsEditor::flushCubes(CubeCounts& counts) const
{
    const QList<HDDCube>& cubes = pointsCache->cubes;
    // What each thread keeps from cube to cube: the arrays made for the first cube it rewrites,
    // and its counts.
    struct ThreadState {
        std::vector<int> ids;
        std::vector<ClassCode> classes;
        CubeCounts counts;
    };
    std::vector<ThreadState> states(std::size_t(ParallelLoop::threadsFor(std::size_t(cubes.size()), flushThreads())));
    const auto gather = qScopeGuard([&] {
        for (const ThreadState& state : states)
            counts.add(state.counts);
    });
    ParallelLoop::run(
        std::size_t(cubes.size()), int(states.size()),
        [&](std::size_t i, int thread) {
            ThreadState& state = states[std::size_t(thread)];
            flushCube(cubes[qsizetype(i)], state.ids, state.classes, state.counts);
        },
        // The pooled files of every thread of the loop, the caller's too, hold the cubes it read:
        // closed before the flush returns, as every reader of the pool does once it is done. A
        // caller's file kept open would outlive a rebuild of the cache and be read again in place
        // of the new cube.
        [](int) { TempFilePool::getInstance().closeAll(); });
}

void HDDPointsEditor::flushCube(const HDDCube& cube, std::vector<int>& ids, std::vector<ClassCode>& classes,
                                CubeCounts& counts) const
{
    const RecordedClassUpdates& lookup = uncommitedClassUpdates;
    const QString path = cube.getCacheFileName();
    // The ids are read as every reader of the cache reads a cube: the header, and each portion
    // not proven yet, against the digests the build recorded. A fault found makes the whole
    // cache damaged (its owner builds it again) and fails the flush.
    CacheFileReader reader(path);
    reader.proveBy(cube.getProof());
    const auto finish = qScopeGuard([&reader] {
        if (reader.hasBegin())
            reader.finish();
    });
    const auto read = [this](auto step) {
        try {
            return step();
        } catch (const std::runtime_error& e) {
            pointsCache->reportDamage(QString::fromStdString(e.what()));
            throw;
        }
    };
    read([&reader] {
        reader.begin();
        return 0;
    });
    if (region && outside(reader.getBoundingBox(), *region))
        return;
    if (!reader.getContainsIds())
        return; // its points cannot be found by id
    const qint64 portionSize = reader.getPortionSize();
    ids.resize(kPortionPoints);
    classes.resize(kPortionPoints);
    // A file of its own for the classes, unbuffered: the classes written go to the system at
    // once, and no reader's open file is disturbed.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        FileFailure::throwFor("HDDPointsEditor::flush - " + path.toStdString() + ": cannot be opened for writing", file);
    // Portions are planar: coordinates, colours, intensities, classes, ids, lasts.
    const qint64 record = pointRecordSize(true, reader.getContainsLasts());
    const qint64 classOffset = kCoordBytes + kColorBytes + kIntensityBytes;
    for (qint64 first = 0, portion = 0;; first += portionSize, ++portion) {
        const qint64 n = read([&reader, &ids] {
            return qint64(reader.readBuffers(nullptr, nullptr, nullptr, nullptr, ids.data(), nullptr));
        });
        if (n == 0)
            break;
        const qint64 classesAt = kHeaderSize + first * record + n * classOffset;
        bool changed = false;
        for (qint64 k = 0; k < n; ++k) {
            ClassCode cls;
            if (!lookup.find(ids[size_t(k)], cls))
                continue;
            if (!changed)
                readAt(file, path, classesAt, classes.data(), n * kClassBytes, "classes", portion);
            changed = true;
            classes[size_t(k)] = cls;
            counts.classes.set(cls);
            ++counts.points;
        }
        if (!changed)
            continue;
        const qint64 bytes = n * kClassBytes;
        EditWriteSteps::pass(path.toStdString() + " portion " + std::to_string(portion));
        if (!file.seek(classesAt) || file.write(reinterpret_cast<const char*>(classes.data()), bytes) != bytes)
            FileFailure::throwFor("HDDPointsEditor::flush - " + path.toStdString() + ": cannot write the classes of portion "
                                      + std::to_string(portion),
                                  file);
        ++counts.portions;
    }
}

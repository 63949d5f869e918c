#include "PointsInternal/PointCacheBuilder.h"

#include "PointsInternal/cacheTools.h"
#include "PointsInternal/detail/CubeFileLayout.h"

#include "Common/Logging.h"
#include "Common/TempFilePool.h"
#include "Common/LogCategories.h"
#include "fileio/NumberText.h"

#include <QDebug>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

PointCacheBuilder::PointCacheBuilder() = default;

PointCacheBuilder::~PointCacheBuilder()
{
    if (endFlag.getFlag()) {
        dropHeld();
        return;
    }
    try {
        close();
    } catch (const std::exception& e) {
        // A destructor must not throw: the caller that wanted to know closed explicitly.
        qWarning() << "PointCacheBuilder::~PointCacheBuilder -" << e.what();
    }
}

void PointCacheBuilder::setPortionPoints(int points)
{
    if (points <= 0 || points > CubeFileLayout::kPortionPoints)
        throw std::invalid_argument("PointCacheBuilder::setPortionPoints - " + std::to_string(points)
                                    + " points is outside 1.." + std::to_string(CubeFileLayout::kPortionPoints));
    if (!boxes.isEmpty())
        throw std::logic_error("PointCacheBuilder::setPortionPoints - a build is under way");
    portionPoints = points;
    slabs.resize(PortionSlabs::baseBytes(points));
    extraSlabs.resize(PortionSlabs::extraBytes(points));
}

void PointCacheBuilder::setData(QString name, double edge, SVector3d cacheOrigin)
{
    endFlag.setFlag(false);
    divider = PointCacheDividerPtr::create(edge);
    fileName = std::move(name);
    origin = cacheOrigin;
    cubeSize = edge;
    lastBox = nullptr;
    forgetCounts();
}

void PointCacheBuilder::expectCounts(std::shared_ptr<const CubeCounts> counts, CubeFinished finished)
{
    forgetCounts();
    expected = std::move(counts);
    onFinished = std::move(finished);
}

void PointCacheBuilder::holdCubes(std::shared_ptr<HeldRecordPool> pool, qint64 maxPoints, HeldCubeFinished finished)
{
    heldPool = std::move(pool);
    heldMaxPoints = maxPoints;
    onHeldFinished = std::move(finished);
}

void PointCacheBuilder::forgetCounts()
{
    expected.reset();
    onFinished = nullptr;
    taken.clear();
    finishedCubes.clear();
    dropHeld();
    heldPool.reset();
    heldMaxPoints = 0;
    onHeldFinished = nullptr;
}

void PointCacheBuilder::dropHeld()
{
    for (SHeldCube* cube : std::as_const(held))
        delete cube;
    held.clear();
    lastHeld = nullptr;
}

void PointCacheBuilder::checkCubeLimit() const
{
    if (boxes.size() + held.size() + finishedCubes.size() >= maxOccupiedCubes)
        throw CubeLimitExceeded("PointCacheBuilder::writePoints - " + fileName.toStdString()
                                 + ": more than " + std::to_string(maxOccupiedCubes)
                                 + " cubes with edge " + NumberText::fixed(cubeSize)
                                 + ": the edge is too small for the cloud");
}

SHeldCube* PointCacheBuilder::heldFor(const PointCacheBoxIndex& index, bool withExtras)
{
    if (!heldPool)
        return nullptr;
    SHeldCube* cube = nullptr;
    if (lastHeld && index == lastHeldIndex) {
        cube = lastHeld;
    } else if (const auto it = held.constFind(index); it != held.cend()) {
        cube = *it;
    } else {
        // Only a cube not begun yet: one written already, or finished, stays as it is.
        if (withExtras || boxes.contains(index) || finishedCubes.contains(index))
            return nullptr;
        const auto counted = expected->constFind(index);
        if (counted == expected->cend() || *counted > heldMaxPoints)
            return nullptr;
        checkCubeLimit();
        // Held only with room for all its points: a cube given up half way is written twice.
        if (!heldPool->reserve(*counted))
            return nullptr;
        cube = new SHeldCube(cacheTools::cubeFileName(fileName, index.getX(), index.getY(), index.getZ()), origin,
                             divider->getBoxBoundingBox(index, origin), heldPool, *counted);
        held.insert(index, cube);
    }
    if (withExtras) {
        // Ids and last-return flags are the file writer's to place.
        spill(index);
        return nullptr;
    }
    lastHeldIndex = index;
    lastHeld = cube;
    return cube;
}

void PointCacheBuilder::spill(const PointCacheBoxIndex& index)
{
    const std::unique_ptr<SHeldCube> cube(held.take(index));
    if (lastHeld == cube.get())
        lastHeld = nullptr;
    PointCacheBox& box = boxFor(index);
    // The points as they came, a portion's worth at a time, as the writer would have had them.
    constexpr int kStep = HeldRecordPool::kBlockRecords;
    std::vector<float> points(3 * std::size_t(kStep));
    std::vector<SRGBA> colors(kStep);
    std::vector<float> intens(kStep);
    std::vector<ClassCode> clas(kStep);
    for (qint64 first = 0; first < cube->count(); first += kStep) {
        const int n = int(std::min<qint64>(kStep, cube->count() - first));
        cube->copyTo(first, n, points.data(), colors.data(), intens.data(), clas.data());
        box.writePoints(n, points.data(), colors.data(), intens.data(), clas.data());
    }
}

void PointCacheBuilder::finishHeld(const PointCacheBoxIndex& index)
{
    HeldCubePtr cube(held.take(index));
    if (lastHeld == cube.get())
        lastHeld = nullptr;
    finishedCubes.insert(index);
    taken.remove(index);
    onHeldFinished(std::move(cube));
}

bool PointCacheBuilder::takeCounted(const PointCacheBoxIndex& index, int count)
{
    const auto counted = expected->constFind(index);
    qint64& so = taken[index];
    if (counted == expected->cend() || so + count > *counted) {
        const std::string cube = std::to_string(index.getX()) + "_" + std::to_string(index.getY()) + "_"
                                 + std::to_string(index.getZ());
        throw CubeCountMismatch("PointCacheBuilder::writePoints - " + fileName.toStdString() + ": cube " + cube
                                + " gets more points than were counted in the input before (" + std::to_string(so + count)
                                + " of " + std::to_string(counted == expected->cend() ? 0 : *counted)
                                + "): the input changed while it was read");
    }
    so += count;
    return so == *counted;
}

void PointCacheBuilder::finishCube(const PointCacheBoxIndex& index)
{
    const auto it = boxes.find(index);
    const PointCacheBoxPtr box = *it;
    box->flush();
    const QString name = box->getFileName();
    boxes.erase(it);
    if (lastBox == box.data())
        lastBox = nullptr;
    finishedCubes.insert(index);
    taken.remove(index);
    if (onFinished)
        onFinished(name);
}

PointCacheBox& PointCacheBuilder::boxFor(const PointCacheBoxIndex& index)
{
    if (lastBox && index == lastIndex)
        return *lastBox;
    auto it = boxes.find(index);
    if (it == boxes.end()) {
        if (finishedCubes.contains(index))
            throw CubeCountMismatch("PointCacheBuilder::writePoints - " + fileName.toStdString()
                                    + ": a point arrives for a cube already finished with all the points counted "
                                      "in the input before: the input changed while it was read");
        checkCubeLimit();
        const QString cubeName =
            cacheTools::cubeFileName(fileName, index.getX(), index.getY(), index.getZ());
        it = boxes.insert(index, PointCacheBoxPtr::create(cubeName, origin, divider->getBoxBoundingBox(index, origin),
                                                          &slabs, &extraSlabs, portionPoints));
    }
    lastIndex = index;
    lastBox = it->data();
    return *lastBox;
}

void PointCacheBuilder::writePoints(int count, const float* points, const SRGBA* colors,
                                    const float* intens, const ClassCode* clas, const int* ids,
                                    const bool* isLasts, const PointCacheBoxIndex* cubes,
                                    const quint8* owners, int owner)
{
    if (count < 1 || endFlag.getFlag())
        return;
    if (!divider)
        throw std::logic_error("PointCacheBuilder::writePoints - setData was not called");
    if (!cubes) {
        foundCubes.resize(size_t(count));
        divider->getBoxIndices(points, count, origin, foundCubes.data());
        cubes = foundCubes.data();
        owners = nullptr;
    }
    // Each run of points through one cube goes to it in one call.
    for (int i = 0; i < count;) {
        if (owners && owners[i] != owner) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < count && cubes[end] == cubes[i])
            ++end;
        if (SHeldCube* cube = heldFor(cubes[i], ids || isLasts)) {
            const bool whole = takeCounted(cubes[i], end - i);
            cube->append(end - i, points + 3 * qint64(i), colors + i, intens + i, clas + i);
            if (whole)
                finishHeld(cubes[i]);
            i = end;
            continue;
        }
        PointCacheBox& box = boxFor(cubes[i]);
        const bool whole = expected && takeCounted(cubes[i], end - i);
        box.writePoints(end - i, points + 3 * qint64(i), colors + i, intens + i, clas + i,
                        ids ? ids + i : nullptr, isLasts ? isLasts + i : nullptr);
        if (whole)
            finishCube(cubes[i]);
        i = end;
    }
}

void PointCacheBuilder::flush()
{
    // A held cube that did not get all its points counted is written as it is.
    for (const PointCacheBoxIndex& index : held.keys())
        spill(index);
    for (const PointCacheBoxPtr& box : std::as_const(boxes))
        box->flush();
}

void PointCacheBuilder::close()
{
    // Whatever happens while flushing, the cubes and the pooled handles are let go, so that
    // a failed cache can be removed.
    struct Release {
        PointCacheBuilder& b;
        ~Release()
        {
            b.boxes.clear();
            b.dropHeld();
            b.slabs.release();
            b.extraSlabs.release();
            b.lastBox = nullptr;
            qCDebug(lcCache) << "Thread" << getThreadId() << "(pointcachebuilder) is releasing resources";
            TempFilePool::getInstance().closeAll();
        }
    } release{*this};
    flush();
}

void PointCacheBuilder::discard()
{
    forgetCounts();
    boxes.clear();
    slabs.release();
    extraSlabs.release();
    lastBox = nullptr;
    TempFilePool::getInstance().closeAll();
}

void PointCacheBuilder::setEndFlag(bool value)
{
    endFlag.setFlag(value);
}

QStringList PointCacheBuilder::cubeFileNames() const
{
    QStringList names;
    for (const PointCacheBoxIndex& index : finishedCubes)
        names.append(cacheTools::cubeFileName(fileName, index.getX(), index.getY(), index.getZ()));
    for (const PointCacheBoxPtr& box : boxes)
        names.append(box->getFileName());
    for (const SHeldCube* cube : held)
        names.append(cube->path);
    names.sort();
    return names;
}

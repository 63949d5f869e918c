#include "PointsInternal/PointCacheBuilder.h"

#include "PointsInternal/cacheTools.h"
#include "PointsInternal/detail/CubeFileLayout.h"

#include "Common/Logging.h"
#include "Common/TempFilePool.h"
#include "Common/LogCategories.h"

#include <QDebug>

#include <stdexcept>

PointCacheBuilder::PointCacheBuilder() = default;

PointCacheBuilder::~PointCacheBuilder()
{
    if (endFlag.getFlag())
        return;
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

void PointCacheBuilder::forgetCounts()
{
    expected.reset();
    onFinished = nullptr;
    taken.clear();
    finishedCubes.clear();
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
        if (boxes.size() + finishedCubes.size() >= maxOccupiedCubes)
            throw CubeLimitExceeded("PointCacheBuilder::writePoints - " + fileName.toStdString()
                                     + ": more than " + std::to_string(maxOccupiedCubes)
                                     + " cubes with edge " + std::to_string(cubeSize)
                                     + ": the edge is too small for the cloud");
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
                                    const float* intens, const short* clas, const int* ids,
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
    names.sort();
    return names;
}

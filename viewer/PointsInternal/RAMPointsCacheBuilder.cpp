#include "PointsInternal/RAMPointsCacheBuilder.h"

#include "PointsInternal/CubePointsProvider.h"
#include "PointsInternal/PointCacheDivider.h"
#include "PointsInternal/PointsBufferPool.h"
#include "VelkorGeometry/GeometricProc.h"
#include "Common/LogCategories.h"

#include <QDebug>

#include <cmath>
#include <cstring>
#include <stdexcept>

RAMPointsCacheBuilder::RAMPointsCacheBuilder() = default;
RAMPointsCacheBuilder::~RAMPointsCacheBuilder() = default;

double RAMPointsCacheBuilder::getCubeSize(const PointsProviderPtr& provider, const SVector3d& origin)
{
    const SDoubleBBox b = provider->getBoundBox(origin);
    const double volume = (b.m_XMax - b.m_XMin) * (b.m_YMax - b.m_YMin) * (b.m_ZMax - b.m_ZMin);
    const double density = double(provider->getPointsCount()) / volume;
    const double size = std::cbrt(128.0 * 128.0 * 128.0 / density);
    double edge = 2;
    while (edge < size && std::isfinite(edge))
        edge *= 2;
    edge = std::max(2.0, edge / 4);
    // A flat or very thin cloud gets so small an edge that its box spans far more cubes than
    // it has points to fill, each cube taking a buffer of kBufferCapacity points at its first
    // point; no points at all give no finite edge. The edge then grows until the grid is in
    // proportion to the points (on average at least 4096 a cell), which leaves the edge of
    // ordinary clouds as it is.
    if (!std::isfinite(edge))
        edge = 2.0;
    const auto extent = [](double from, double to) { return std::max(to - from, 0.0); };
    const double dx = extent(b.m_XMin, b.m_XMax), dy = extent(b.m_YMin, b.m_YMax),
                 dz = extent(b.m_ZMin, b.m_ZMax);
    const double maxCells = std::max(64.0, double(provider->getPointsCount()) / 4096.0);
    constexpr double kLargestEdge = 1099511627776.0; // 2^40: beyond any survey
    while (edge < kLargestEdge && PointCacheDivider::cellsSpanned(dx, dy, dz, edge) > maxCells)
        edge *= 2;
    qCDebug(lcCache).noquote() << "ram finalSize = " + QString::number(edge);
    return edge;
}

RAMPointsCachePtr RAMPointsCacheBuilder::buildCacheFromProvider(PointsProviderPtr provider,
                                                               const PointsReadContext& context)
{
    origin = context.origin;
    divider = std::make_unique<PointCacheDivider>(getCubeSize(provider, origin));
    producedCache = RAMPointsCachePtr(new RAMPointsCache(provider->getSourceName()));
    struct Cleanup {
        RAMPointsCacheBuilder* b;
        ~Cleanup()
        {
            b->divider.reset();
            b->cubes.clear();
            b->producedCache.reset();
        }
    } cleanup{this};
    producedCache->pointsCount = unsigned(provider->getPointsCount());
    producedCache->bbox = GeometricProc::getMovedBBox(provider->getBoundBox(origin), origin.x, origin.y, origin.z);
    producedCache->setClasses(provider->getClasses());
    prepareCubes(provider, context);
    return producedCache;
}

void RAMPointsCacheBuilder::prepareCubes(const PointsProviderPtr& provider, const PointsReadContext& context)
{
    qCDebug(lcCache) << "prepareCubes";
    provider->reset(DT_ALL, Planes(), context);
    const qint64 count = provider->getPointsCount();
    producedCache->buffersToIds.resize(count);
    producedCache->bufferPosToIds.resize(count);
    qCDebug(lcCache).noquote() << "sizeof(PointsBuffer*) = " + QString::number(sizeof(PointsBuffer*));
    for (;;) {
        if (cancelled.load())
            throw std::runtime_error("RAMPointsCacheBuilder::buildCacheFromProvider - "
                                     + provider->getSourceName().toStdString() + ": cancelled");
        PointsBufferPtr portion = provider->readPoints(200000);
        if (portion->pointsCount <= 0)
            break;
        appendPortion(*portion);
    }
}

void RAMPointsCacheBuilder::appendPortion(const PointsBuffer& s)
{
    auto& toIds = producedCache->buffersToIds;
    auto& posToIds = producedCache->bufferPosToIds;
    for (int i = 0; i < s.pointsCount; ++i) {
        RAMCube* cube = getSurroundingCube(s.coords + 3 * i);
        if (cube->buffers.isEmpty() || cube->buffers.last()->pointsCount == cube->buffers.last()->maxPointsCount) {
            PointsBufferPtr b = CubePointsProvider::bufferPool()->getBuffer(RAMPointsCache::kBufferCapacity);
            b->containsCoords = s.containsCoords;
            b->containsColors = s.containsColors;
            b->containsIntensities = s.containsIntensities;
            b->containsClasses = s.containsClasses;
            b->containsAttributes = s.containsAttributes;
            b->containsIds = s.containsIds;
            b->containsLasts = s.containsLasts;
            b->pointsCount = 0;
            cube->buffers.append(b);
        }
        PointsBuffer& d = *cube->buffers.last();
        const int p = d.pointsCount;
        if (s.containsCoords)
            std::memcpy(d.coords + 3 * p, s.coords + 3 * i, 3 * sizeof(float));
        if (s.containsColors)
            std::memcpy(d.colors + 4 * p, s.colors + 4 * i, 4);
        if (s.containsIntensities)
            d.intensities[p] = s.intensities[i];
        if (s.containsClasses)
            d.classes[p] = s.classes[i];
        if (s.containsLasts)
            d.isLasts[p] = s.isLasts[i];
        if (s.containsIds) {
            const unsigned id = s.ids[i];
            d.ids[p] = id;
            if (qint64(id) >= toIds.size()) {
                toIds.resize(qint64(id) + 1000);
                posToIds.resize(qint64(id) + 1000);
            }
            toIds[id] = &d;
            posToIds[id] = static_cast<unsigned short>(p);
        }
        ++d.pointsCount;
        ++cube->pointsCount;
    }
}

RAMCube* RAMPointsCacheBuilder::getSurroundingCube(const float* coords)
{
    const PointCacheBoxIndex index = divider->getBoxIndex(coords, origin);
    auto found = cubes.constFind(index);
    if (found != cubes.constEnd())
        return *found;
    RAMCube& cube = producedCache->cubes.emplace_back();
    cube.origin = origin;
    cube.bbox = divider->getBoxBoundingBox(index, origin);
    cubes.insert(index, &cube);
    return &cube;
}

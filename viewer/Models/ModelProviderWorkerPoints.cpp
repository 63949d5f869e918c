// Reading the clouds' points and collecting what a run triangulates.
#include "Models/ModelProviderWorker.h"

#include "Common/ScopedTimer.h"
#include "Models/Triangulation/TriangulationPointsBuffer.h"
#include "PointsInternal/PointsBuffer.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Picks the area a run reads, loads the points there and fills trBuffer with what is to be
// triangulated. setActualClippingPlanes settles which tiles of currentLodTiles are visible, and
// setReadClippingPlanes, which relies on those visibilities, turns the unfilled ones into planes.
// readPointBuffers reads with the global planes, addBufferPointsToTrBuffer sorts out points in
// local coordinates, and addEdgePointsToTrBuffer adds border vertices of finished tiles. The loops
// over points and tiles test stop, so an ended run can leave trBuffer partly filled. unionOf needs
// a non-empty list, which both callers check first.
SDoubleBBox unionOf(const QList<ModelTilePtr>& tiles)
{
    SDoubleBBox u = tiles.first()->getBBox();
    for (const ModelTilePtr& t : tiles)
        u = GeometricProc::getMergedBBox(u, t->getBBox());
    return u;
}

// Bounds X and Y only, so neither a tile nor a point is rejected for its height.
Planes horizontalPlanes(const SDoubleBBox& box)
{
    Planes planes;
    GeometricProc::GetBBoxPlanes(box, planes);
    planes.resize(4); // the last two bound Z
    return planes;
}

// Moves the last `n` points of `from` to the end of `to` (which has room for them).
void moveTail(PointsBuffer& to, PointsBuffer& from, int n, bool withColors)
{
    // Offsets count points, so each array scales them itself: three floats per coordinate, one
    // class code, four colour bytes.
    const int src = from.pointsCount - n;
    const int dst = to.pointsCount;
    if (to.coords && from.coords)
        std::memcpy(to.coords + 3 * dst, from.coords + 3 * src, sizeof(float) * 3 * size_t(n));
    if (to.classes && from.classes)
        std::memcpy(to.classes + dst, from.classes + src, sizeof(ClassCode) * size_t(n));
    if (withColors && to.colors && from.colors)
        std::memcpy(to.colors + 4 * dst, from.colors + 4 * src, 4 * size_t(n));
    to.pointsCount += n;
    from.pointsCount -= n;
}

} // namespace

QList<PointsBufferPtr> ModelProviderWorker::readPointBuffers(const Planes& globalPlanes, qint64 fixedCount,
                                                             double factor)
{
    QList<PointsProviderPtr> providers;
    for (const PointsProviderPtr& p : pointsProviders) {
        if (stop)
            return {};
        // With a still colour the points' own colours are never used, so they are not requested.
        if (colorSource.hasStillColor)
            p->reset(DT_COORDS | DT_CLASSES, globalPlanes, settings.context);
        else
            p->resetForDisplay(DT_COORDS | DT_COLORS | DT_CLASSES, globalPlanes, colorSource.displayMode, {},
                               settings.context);
        if (p->getVisiblePointsCount() > 0)
            providers.append(p);
    }
    if (providers.isEmpty()) {
        qDebug() << "ModelProviderWorker::readPointBuffers - visiblePointsCount = 0";
        return {};
    }
    qint64 visible = 0;
    for (const PointsProviderPtr& p : providers)
        visible += p->getVisiblePointsCount();
    // A positive fixedCount overrides factor, which otherwise thins the visible points: 1,000,000
    // visible at 0.25 gives 250,000.
    const qint64 toRead = fixedCount > 0 ? fixedCount : qint64(double(visible) * factor);
    qDebug() << "pointsToReadCount = " << toRead << "cachePtr->getVisiblePointsCount = " << visible;

    ScopedTimer timer(QStringLiteral("read points from buffers"));
    QList<PointsBufferPtr> result;
    qint64 remainingCount = toRead;
    qint64 remainingVisible = visible;
    qint64 read = 0;
    for (const PointsProviderPtr& p : providers) {
        if (stop)
            return {};
        const qint64 own = p->getVisiblePointsCount();
        // Shares follow each provider's part of what is still left, so the last one has ratio 1
        // and takes up the rounding. With 300 and 100 visible and 200 to read, the first gets 200
        // * 300/400 = 150 and the second 50 * 100/100 = 50.
        qint64 share = remainingVisible > 0 ? qint64(double(remainingCount) * (double(own) / double(remainingVisible)))
                                            : 0;
        remainingVisible -= own;
        remainingCount -= share;
        while (share > 0) {
            if (stop)
                return {};
            PointsBufferPtr buffer = p->readPoints(int(std::min<qint64>(share, std::numeric_limits<int>::max())));
            if (!buffer || buffer->pointsCount == 0) {
                qDebug() << "pointBuffer->pointsCount = 0!!!";
                break;
            }
            // Counted before the merge below, because moveTail lowers buffer->pointsCount.
            share -= buffer->pointsCount;
            read += buffer->pointsCount;
            if (!result.isEmpty()) {
                PointsBuffer& last = *result.last();
                const int room = last.maxPointsCount - last.pointsCount;
                // Tops up the last buffer before a new one is appended, to keep the buffers few
                // and full. If the last holds 800 of 1000 and 500 arrive, points 300..499 move
                // over and the other 300 stay in place as a new buffer. The order of points is
                // therefore not kept.
                const int n = std::min(buffer->pointsCount, room);
                if (n > 0)
                    moveTail(last, *buffer, n, !colorSource.hasStillColor);
            }
            if (buffer->pointsCount > 0)
                result.append(buffer);
        }
    }
    for (const PointsProviderPtr& p : providers)
        p->finish();
    // A provider that runs dry early only shortens the result; the difference is logged and the
    // points read are still returned.
    if (read != toRead) {
        qDebug() << "model problem - pointsRead != pointsToRead";
        qDebug() << "pointsToRead = " << toRead;
        qDebug() << "pointsRead = " << read;
    }
    return result;
}

void ModelProviderWorker::addBufferPointsToTrBuffer(const QList<PointsBufferPtr>& buffers, const Planes& localPlanes)
{
    const bool still = colorSource.hasStillColor;
    for (const PointsBufferPtr& buffer : buffers) {
        const PointsBuffer& b = *buffer;
        for (int i = 0; i < b.pointsCount; ++i) {
            if (stop)
                return;
            // Buffers without class codes skip this filter, so all their points pass it.
            if (b.classes && !classes.contains(b.classes[i]))
                continue;
            const float* c = b.coords + 3 * i;
            const ModelTilePtr tile = currentLodTiles->getTileForCoords(c);
            if (!tile) {
                qDebug() << "tile.isNull() = true";
                continue;
            }
            // A filled tile in view already has its triangles and takes part through its border
            // vertices instead. A filled tile out of view gives no border vertices, so its points
            // must still go in.
            if (tile->getVisibility() != MTV_NOT_VISIBLE && tile->getTrianglesBuffer().isFilled())
                continue;
            if (!localPlanes.empty() && !GeometricProc::PointInsidePlanes(c, localPlanes))
                continue;
            const SRGBA color = still || !b.colors ? colorSource.stillColor : SRGBA(b.colors + 4 * i);
            trBuffer->addPoint(CVector3d(c[0], c[1], c[2]), color);
        }
    }
}

void ModelProviderWorker::addEdgePointsToTrBuffer()
{
    for (const ModelTilePtr& tile : currentLodTiles->getVisibleTiles()) {
        if (stop)
            return;
        TrianglesBuffer& buffer = tile->getTrianglesBuffer();
        if (!buffer.isFilled())
            continue;
        const SDoubleBBox& b = tile->getBBox();
        // The centre lies well away from the tile's edges, so rounding cannot shift the lookup to
        // a neighbouring index.
        const float centre[2] = {float((b.m_XMax + b.m_XMin) / 2), float((b.m_YMax + b.m_YMin) / 2)};
        const QList<ModelTilePtr> neighbours = currentLodTiles->getNeighbourTiles(centre);
        // Border vertices matter only where new triangles may have to join on: next to a tile that
        // is out of view or has no triangles. Places beyond the grid return no neighbour and so do
        // not make a tile open.
        const bool open = std::any_of(neighbours.begin(), neighbours.end(), [](const ModelTilePtr& n) {
            return n->getVisibility() == MTV_NOT_VISIBLE || n->getTrianglesBuffer().getTrianglesCount() == 0;
        });
        if (!open)
            continue;
        for (int i = 0; i < buffer.getBorderTrianglesCount(); ++i) {
            auto add = [&](const SVector3f& p, const SRGBA& color) { trBuffer->addPoint(CVector3d(p.x, p.y, p.z), color); };
            add(buffer.getBorderCoords1(i), buffer.getBorderColor1(i));
            add(buffer.getBorderCoords2(i), buffer.getBorderColor2(i));
            add(buffer.getBorderCoords3(i), buffer.getBorderColor3(i));
        }
    }
}

void ModelProviderWorker::setActualClippingPlanes(const Planes& planes)
{
    // The first pass finds the tiles the view touches; the second marks again with their common
    // rectangle, widened by the overlap. Tiles inside it become fully visible, even those the view
    // missed. If the rectangle spans 0..96 in X and the overlap is 12, the planes stand at -12 and
    // 108, and a tile at 96..144 becomes partially visible.
    currentLodTiles->setClippingPlanes(planes);
    const QList<ModelTilePtr> visible = currentLodTiles->getVisibleTiles();
    if (visible.isEmpty())
        return;
    SDoubleBBox u = unionOf(visible);
    const double o = overlap();
    qDebug() << "overlap = " << o;
    u.m_XMin -= o;
    u.m_XMax += o;
    u.m_YMin -= o;
    u.m_YMax += o;
    currentLodTiles->setClippingPlanes(horizontalPlanes(u));
}

bool ModelProviderWorker::setReadClippingPlanes(Planes& localPlanes, Planes& globalPlanes) const
{
    // Partially visible tiles, such as the ring made by the overlap, do not cause a read by
    // themselves. When nothing is left to fill, both plane sets stay untouched and the result is
    // false.
    QList<ModelTilePtr> toRead;
    for (const ModelTilePtr& t : currentLodTiles->getVisibleTiles(true))
        if (!t->getTrianglesBuffer().isFilled())
            toRead.append(t);
    if (toRead.isEmpty())
        return false;
    SDoubleBBox u = unionOf(toRead);
    const double o = overlap();
    u.m_XMin -= o;
    u.m_XMax += o;
    u.m_YMin -= o;
    u.m_YMax += o;
    localPlanes = horizontalPlanes(u);
    // Tiles are in local coordinates and the providers are reset with global planes, so the origin
    // is added back here.
    const SVector3d& origin = settings.context.origin;
    const SDoubleBBox global{u.m_XMin + origin.x, u.m_YMin + origin.y, u.m_ZMin + origin.z,
                             u.m_XMax + origin.x, u.m_YMax + origin.y, u.m_ZMax + origin.z};
    GeometricProc::GetBBoxPlanes(global, globalPlanes);
    return true;
}

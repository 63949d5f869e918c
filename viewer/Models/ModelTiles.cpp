/*
 * Covers the clouds' boxes with square tiles in X and Y, records how each tile lies to the
 * clipping planes and finds tiles by coordinates. The constructor fixes the origin and creates
 * tiles only near the boxes, so the grid can have gaps. getVisibleTiles reports what the last
 * setClippingPlanes stored. The lookups turn an offset from the origin into a TileIndex and give a
 * null pointer where no tile exists.
 */
#include "Models/ModelTiles.h"

#include "VelkorGeometry/GeometricProc.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

void ModelTile::setClippingPlanes(const Planes& planes)
{
    switch (GeometricProc::IsBBoxInsidePlanes(bbox, planes)) {
    case GeometricProc::esInside: visibility = MTV_VISIBLE; break;
    case GeometricProc::esOutside: visibility = MTV_NOT_VISIBLE; break;
    default: visibility = MTV_PARTIALLY_VISIBLE; break;
    }
}

size_t qHash(const TileIndex& index, size_t)
{
    const unsigned int x = unsigned(index.x) % TileIndex::MAX_EXPECTED_INDEX;
    const unsigned int y = unsigned(index.y) % TileIndex::MAX_EXPECTED_INDEX;
    return size_t(unsigned(x + y * TileIndex::MAX_EXPECTED_INDEX));
}

// Indices that agree modulo MAX_EXPECTED_INDEX count as the same key, so lookups must reject
// negative indices beforehand.
bool TileIndex::operator==(const TileIndex& o) const { return qHash(*this) == qHash(o); }

ModelTileCollection::ModelTileCollection(double size, const QList<SDoubleBBox>& bboxes) : tileSize(size)
{
    if (bboxes.isEmpty())
        return;
    SDoubleBBox u = bboxes.first();
    for (int i = 1; i < bboxes.size(); ++i)
        u = GeometricProc::getMergedBBox(u, bboxes[i]);
    origin = SVector3f{float(u.m_XMin), float(u.m_YMin), float(u.m_ZMin)};
    // Read back from the float origin, so that tile boxes and lookups start from the same rounded
    // value.
    const double ox = origin.x;
    const double oy = origin.y;
    // The extra column holds points exactly on the far edge: a width of 960 with tiles of 480
    // gives 3 columns, and x = 960 falls in index 2.
    const int horizontal = int((u.m_XMax - u.m_XMin) / tileSize) + 1;
    const int vertical = int((u.m_YMax - u.m_YMin) / tileSize) + 1;
    for (const SDoubleBBox& b : bboxes) {
        // Leaves up to three spare tiles on each side of the box, cut off at the grid's edges.
        // With tile size 10, origin 0 and a box from 52 to 68 in X, xStart is 5 - 3 = 2 and xCount
        // is 5 + 3 = 8, so columns 2..9 are made if the grid is that wide.
        const int xStart = std::max(int(std::floor((b.m_XMin - ox) / tileSize)) - 3, 0);
        const int yStart = std::max(int(std::floor((b.m_YMin - oy) / tileSize)) - 3, 0);
        const int xCount = std::min(int(std::ceil((b.m_XMax - ox - xStart * tileSize) / tileSize)) + 3,
                                    horizontal - xStart);
        const int yCount = std::min(int(std::ceil((b.m_YMax - oy - yStart * tileSize) / tileSize)) + 3,
                                    vertical - yStart);
        for (int y = 0; y < yCount; ++y)
            for (int x = 0; x < xCount; ++x) {
                const TileIndex index{xStart + x, yStart + y};
                // Neighbouring clouds' ranges can overlap; the tile made first is kept.
                if (tiles.contains(index))
                    continue;
                const SDoubleBBox box{ox + index.x * tileSize,       oy + index.y * tileSize,       u.m_ZMin,
                                      ox + (index.x + 1) * tileSize, oy + (index.y + 1) * tileSize, u.m_ZMax};
                tiles.insert(index, ModelTilePtr::create(box));
            }
    }
}

void ModelTileCollection::setClippingPlanes(const Planes& planes)
{
    for (const ModelTilePtr& tile : tiles)
        tile->setClippingPlanes(planes);
}

QList<ModelTilePtr> ModelTileCollection::getVisibleTiles(bool onlyTotalVisibility) const
{
    QList<ModelTilePtr> out;
    for (const ModelTilePtr& tile : tiles) {
        const ModelTileVisibility v = tile->getVisibility();
        if (v == MTV_VISIBLE || (!onlyTotalVisibility && v == MTV_PARTIALLY_VISIBLE))
            out.append(tile);
    }
    return out;
}

ModelTilePtr ModelTileCollection::tileAt(const TileIndex& index) const { return tiles.value(index); }

QList<ModelTilePtr> ModelTileCollection::getNeighbourTiles(const float* coords) const
{
    const TileIndex centre{int((coords[0] - origin.x) / float(tileSize)), int((coords[1] - origin.y) / float(tileSize))};
    QList<ModelTilePtr> out;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            if (i == 0 && j == 0)
                continue;
            const int x = centre.x + i;
            const int y = centre.y + j;
            // Indices outside the grid would alias other tiles through the hash.
            if (x < 0 || y < 0)
                continue;
            if (ModelTilePtr tile = tileAt(TileIndex{x, y}))
                out.append(tile);
        }
    return out;
}

ModelTilePtr ModelTileCollection::getTileForCoords(const float* coords) const
{
    const float fx = (coords[0] - origin.x) / float(tileSize);
    const float fy = (coords[1] - origin.y) / float(tileSize);
    ModelTilePtr tile;
    // The range is tested before the cast, since converting NaN or a huge value to int is
    // undefined. Values between -1 and 0 truncate to 0, so a point just before the origin still
    // gets the first tile.
    if (std::isfinite(fx) && std::isfinite(fy) && fx > -1.0f && fy > -1.0f && fx < 1e6f && fy < 1e6f)
        tile = tileAt(TileIndex{int(fx), int(fy)});
    if (!tile)
        qDebug() << "tile not found";
    return tile;
}

ModelTilePtr ModelTileCollection::getTileForCoords(const CVector3d* coords) const
{
    // Subtracts and divides in double, unlike the float overload, so the two may choose different
    // tiles for a point right on a border.
    const double fx = (coords->m_X - double(origin.x)) / tileSize;
    const double fy = (coords->m_Y - double(origin.y)) / tileSize;
    ModelTilePtr tile;
    if (std::isfinite(fx) && std::isfinite(fy) && fx > -1.0 && fy > -1.0 && fx < 1e6 && fy < 1e6)
        tile = tileAt(TileIndex{int(fx), int(fy)});
    if (!tile)
        qDebug() << "tile not found";
    return tile;
}

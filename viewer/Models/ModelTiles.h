#pragma once
// The square cells in which a view's model is built and kept: one tile with its box, its
// visibility against the current clipping planes and its own triangle buffer, and the grid
// of tiles of one level of detail over the clouds' area (tiles exist only within three
// tiles of a cloud's box). Local coordinates (global less the project's origin). Owned and
// used by the model worker's thread only.
#include "Models/TrianglesBuffer.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>

enum ModelTileVisibility { MTV_NOT_VISIBLE = 0, MTV_PARTIALLY_VISIBLE = 1, MTV_VISIBLE = 2 };

class ModelTile {
public:
    explicit ModelTile(const SDoubleBBox& bbox) : bbox(bbox) {}

    // An empty set makes the tile visible.
    void setClippingPlanes(const Planes& planes);
    const SDoubleBBox& getBBox() const { return bbox; }
    ModelTileVisibility getVisibility() const { return visibility; }
    // The tile's own buffer, filled and cleared in place by the worker.
    TrianglesBuffer& getTrianglesBuffer() { return trBuffer; }

private:
    SDoubleBBox bbox;
    ModelTileVisibility visibility = MTV_NOT_VISIBLE;
    TrianglesBuffer trBuffer;
};

using ModelTilePtr = QSharedPointer<ModelTile>;

struct TileIndex {
    static constexpr unsigned int MAX_EXPECTED_INDEX = 1000000;
    int x = 0;
    int y = 0;
    // Equal when their hashes are: inside the grid's limits (x below 1,000,000, y at most
    // 4,294) that means equal indices.
    bool operator==(const TileIndex& o) const;
};

size_t qHash(const TileIndex& index, size_t seed = 0);

class ModelTileCollection {
public:
    // The grid of tiles of edge tileSize over the union of the boxes; each box is covered
    // with a margin of three tiles, clipped to the union's grid. No boxes: no tiles.
    ModelTileCollection(double tileSize, const QList<SDoubleBBox>& bboxes);

    void setClippingPlanes(const Planes& localClippingPlanes);
    QList<ModelTilePtr> getTiles() const { return tiles.values(); }
    int tilesCount() const { return int(tiles.size()); }
    // Visible tiles, with the partly visible ones unless onlyTotalVisibility.
    QList<ModelTilePtr> getVisibleTiles(bool onlyTotalVisibility = false) const;
    // The existing tiles among the eight around the one holding the point.
    QList<ModelTilePtr> getNeighbourTiles(const float* coords) const;
    // The tile holding the point, or null (logged).
    ModelTilePtr getTileForCoords(const float* coords) const;
    ModelTilePtr getTileForCoords(const CVector3d* coords) const;
    double getTileSize() const { return tileSize; }
    const SVector3f& getOrigin() const { return origin; }

private:
    ModelTilePtr tileAt(const TileIndex& index) const;

    double tileSize;
    SVector3f origin;
    QHash<TileIndex, ModelTilePtr> tiles;
};

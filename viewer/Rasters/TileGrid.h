#pragma once
// The tile provider's bookkeeping of one view: the tiles of one level over an index range
// (TileGrid), a level with the grid of the last frame and the one being filled (Overview),
// and the five levels of a view, the current one with two finer and two coarser ones kept
// as a cache for zooming back (OverviewBuffer). GUI thread only.
#include "Rasters/Tile.h"

#include <QList>
#include <QSharedPointer>
#include <QVector>

#include <list>

class TileGrid {
public:
    // Null outside the range or for an empty slot.
    TilePtr getTileAt(int x, int y);
    // False (nothing stored) outside the range; counts a slot that was empty.
    bool setTileAt(int x, int y, TilePtr tile);
    // Empties every slot and sets the range (from inclusive, to exclusive).
    void setRange(int fromX, int fromY, int toX, int toY);
    // Releases every tile; the range stays.
    void clear();

    int getCapacity() const { return capacity; }
    int getCount() const { return count; }
    int getFromX() const { return fromX; }
    int getFromY() const { return fromY; }
    int getToX() const { return toX; }
    int getToY() const { return toY; }

private:
    bool contains(int x, int y) const { return x >= fromX && x < toX && y >= fromY && y < toY; }
    TilePtr& slot(int x, int y);

    int fromX = 0;
    int fromY = 0;
    int toX = 0;
    int toY = 0;
    QVector<QVector<TilePtr>> tiles; // columns of rows, grown on demand
    int capacity = 0;
    int count = 0;
};

typedef QSharedPointer<TileGrid> TileGridPtr;

struct Overview {
    // pixelSize is a power of two; ov its exponent.
    explicit Overview(double pixelSize);

    int ov;
    double pixelSize;
    TileGridPtr previousTiles;
    TileGridPtr currentTiles;
};

typedef QSharedPointer<Overview> OverviewPtr;

class OverviewBuffer {
public:
    // Level 0 current, levels -2 and -1 finer, 1 and 2 coarser.
    OverviewBuffer();

    void switchToFinerOverview();
    void switchToCoarserOverview();
    // The level ov among the five: the current one, else the finer or coarser one; null
    // when it is none of them.
    OverviewPtr find(int ov) const;
    // Every level, for invalidation.
    QList<OverviewPtr> all() const;

    std::list<OverviewPtr> finerOverviews;   // finest first
    OverviewPtr currentOverview;
    std::list<OverviewPtr> coarserOverviews; // nearest first
    QList<TilePtr> previousNonEmptyResult;
};

typedef QSharedPointer<OverviewBuffer> OverviewBufferPtr;

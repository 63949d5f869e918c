/*
 * Keeps one view's tiles by place and level. A grid stores its slots relative to the start of its
 * range, so setting a new range empties it first. Five neighbouring levels slide as a window along
 * the powers of two: a step drops the level at one end, with its grids, and adds an empty one at
 * the other.
 */
#include "Rasters/TileGrid.h"

#include <cmath>
#include <utility>

// Callers check contains first, since an index below the range would turn negative here. Growing
// can move the slots, so the reference is good only until the next call.
TilePtr& TileGrid::slot(int x, int y)
{
    const int column = x - fromX;
    const int row = y - fromY;
    if (tiles.size() <= column)
        tiles.resize(column + 1);
    QVector<TilePtr>& rows = tiles[column];
    if (rows.size() <= row)
        rows.resize(row + 1);
    return rows[row];
}

TilePtr TileGrid::getTileAt(int x, int y)
{
    if (!contains(x, y))
        return {};
    return slot(x, y);
}

bool TileGrid::setTileAt(int x, int y, TilePtr tile)
{
    if (!contains(x, y))
        return false;
    TilePtr& s = slot(x, y);
    if (!s)
        ++count;
    s = std::move(tile);
    return true;
}

void TileGrid::setRange(int fromX, int fromY, int toX, int toY)
{
    clear();
    this->fromX = fromX;
    this->fromY = fromY;
    this->toX = toX;
    this->toY = toY;
    capacity = (toX - fromX) * (toY - fromY);
}

void TileGrid::clear()
{
    // Swapped out first: a tile's destructor may run code that looks at this grid.
    QVector<QVector<TilePtr>> released;
    // Columns keep their length but get null slots; the old references go with released at the
    // end, when count is already zero.
    for (QVector<TilePtr>& column : tiles) {
        QVector<TilePtr> emptied(column.size());
        released.append(std::exchange(column, emptied));
    }
    count = 0;
}

Overview::Overview(double pixelSize)
    : ov(int(std::floor(std::log(pixelSize) / std::log(2.0)))),
      pixelSize(pixelSize),
      previousTiles(new TileGrid),
      currentTiles(new TileGrid)
{
}

OverviewBuffer::OverviewBuffer()
    : finerOverviews{OverviewPtr(new Overview(0.25)), OverviewPtr(new Overview(0.5))},
      currentOverview(new Overview(1.0)),
      coarserOverviews{OverviewPtr(new Overview(2.0)), OverviewPtr(new Overview(4.0))}
{
}

void OverviewBuffer::switchToFinerOverview()
{
    coarserOverviews.pop_back();
    coarserOverviews.push_front(currentOverview);
    currentOverview = finerOverviews.back();
    finerOverviews.pop_back();
    finerOverviews.push_front(OverviewPtr(new Overview(finerOverviews.front()->pixelSize / 2.0)));
}

// The same start gives current 2, finer 0.5, 1 and coarser 4, 8.
void OverviewBuffer::switchToCoarserOverview()
{
    finerOverviews.pop_front();
    finerOverviews.push_back(currentOverview);
    currentOverview = coarserOverviews.front();
    coarserOverviews.pop_front();
    coarserOverviews.push_back(OverviewPtr(new Overview(coarserOverviews.back()->pixelSize * 2.0)));
}

OverviewPtr OverviewBuffer::find(int ov) const
{
    if (currentOverview->ov == ov)
        return currentOverview;
    const std::list<OverviewPtr>& side = currentOverview->ov > ov ? finerOverviews : coarserOverviews;
    for (const OverviewPtr& o : side)
        if (o->ov == ov)
            return o;
    return {};
}

QList<OverviewPtr> OverviewBuffer::all() const
{
    QList<OverviewPtr> levels(finerOverviews.begin(), finerOverviews.end());
    levels.append(currentOverview);
    levels.append(QList<OverviewPtr>(coarserOverviews.begin(), coarserOverviews.end()));
    return levels;
}

#pragma once
// A raster that the tile feed paints into tiles, the address of one tile, and the painted
// tile as it travels back to the GUI thread. The feed thread calls reset and getPixels (one
// pair at a time); the GUI thread reads the fixed properties (size, matrix, name) when the
// raster is attached. An implementation must tolerate both at once.
#include "Common/GeometryStructs.h"
#include "VelkorGeometry/CMatrix3d.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// One tile: the viewport it is drawn in (1 to 4), the generation of the set of attached
// rasters it was asked for, its level (pixel size 2^ov) and its column and row in the
// level's grid anchored at the local origin.
struct TileCoords {
    int viewId = 0;
    int providerSetId = 0;
    int ov = 0;
    int x = 0;
    int y = 0;

    TileCoords() = default;
    TileCoords(int viewId, int providerSetId, int ov, int x, int y)
        : viewId(viewId), providerSetId(providerSetId), ov(ov), x(x), y(y) {}
    bool operator==(const TileCoords&) const = default;
};

class RasterProvider : public QObject {
    Q_OBJECT
public:
    ~RasterProvider() override = default;
    // Raster pixel (column, row, z) to local coordinates; row 0 is the top row.
    virtual CMatrix3d GetTransformationMatrix() = 0;
    // Prepares the pixels covering viewRange (local coordinates) at viewPixelSize scene
    // units per pixel; false when the raster misses the range. On true, elements 12 and 13
    // of pixelsToGlobal are the local X and Y of the block's top-left corner.
    virtual bool reset(const SDoubleRect& viewRange, double viewPixelSize, CMatrix3d& pixelsToGlobal,
                       TileCoords& tc) = 0;
    // The block of the last reset: rect (0, 0, width, height) and width x height pixels,
    // rows from the top, each pixel's bytes blue, green, red, alpha. Valid until the next
    // reset; false when no block is prepared.
    virtual bool getPixels(SIntRect& rect, SRGBA*& pixels) = 0;
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual bool isWMS() { return false; }
    // The name of its entry in the project's image list: how the layer and the feed find it.
    virtual QString getName() = 0;
    // Called on the feed thread when the feed lets the raster go (detached, or the feed
    // stops): closes what painting opened. A later reset opens it again.
    virtual void releaseResources() {}
};

typedef QSharedPointer<RasterProvider> RasterProviderPtr;
typedef QSharedPointer<QImage> ImagePtr;

Q_DECLARE_METATYPE(TileCoords)
Q_DECLARE_METATYPE(RasterProviderPtr)
Q_DECLARE_METATYPE(ImagePtr)

namespace Rasters {
// Registers the types above (and the tile lists and centres) for queued signals. Idempotent.
void registerMetaTypes();
}

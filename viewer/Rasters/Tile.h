#pragma once
// One raster tile of one view: 256 x 256 pixels of level ov covering a square of the local
// plane. It waits for its painted pixels (image), which the raster layer uploads into a
// texture of the pool on the first frame after they arrive, with two triangles at a height
// fixed then. A tile that goes before its pixels came withdraws its request; one that holds
// a texture hands it back to the pool. GUI thread only.
#include "Common/GeometryStructs.h"
#include "Rasters/RasterProvider.h"
#include "RenderingEngine/Texture.h"
#include "RenderingEngine/VertexBuffer.h"

#include <QObject>
#include <QSharedPointer>

class TileTexturePool;

class Tile : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 256;
    static constexpr int height = 256;

    Tile(TileTexturePool& pool, int providerSetId, int ov, int x, int y);
    ~Tile() override;

    // The square of level ov at (x, y): x*T <= X < (x+1)*T with T = 256 * 2^ov.
    static SDoubleRect rectOf(int ov, int x, int y);
    static double pixelSizeOf(int ov);

    TileTexturePool& tileTexturePool;
    VertexBufferPtr vertexBuffer;
    TexturePtr texture;
    ImagePtr image;
    SDoubleRect rect;
    int providerSetId;
    int ov;
    int x;
    int y;

signals:
    void pixelsNotNeededAnymore(int providerSetId, int ov, int x, int y);
};

typedef QSharedPointer<Tile> TilePtr;

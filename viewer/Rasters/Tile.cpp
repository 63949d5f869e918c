/*
 * Maps a tile's level and indices to its square in local coordinates, and on destruction settles
 * what the tile still holds or awaits.
 */
#include "Rasters/Tile.h"

#include "Rasters/TileTexturePool.h"

#include <cmath>

Tile::Tile(TileTexturePool& pool, int providerSetId, int ov, int x, int y)
    : tileTexturePool(pool), rect(rectOf(ov, x, y)), providerSetId(providerSetId), ov(ov), x(x), y(y)
{
}

Tile::~Tile()
{
    if (!image && !texture)
        emit pixelsNotNeededAnymore(providerSetId, ov, x, y);
    if (texture)
        tileTexturePool.recycleTexture(texture);
}

double Tile::pixelSizeOf(int ov)
{
    return std::ldexp(1.0, ov);
}

SDoubleRect Tile::rectOf(int ov, int x, int y)
{
    // At ov 1, t is 512, so x = -1 spans -512 to 0.
    const double t = width * pixelSizeOf(ov);
    return SDoubleRect{x * t, y * t, (x + 1) * t, (y + 1) * t};
}

/*
 * Hands out textures last in, first out, and creates one through the engine only when none is
 * waiting.
 */
#include "Rasters/TileTexturePool.h"

#include "RenderingEngine/RenderingEngine.h"

#include <QImage>

TexturePtr TileTexturePool::getTexture(RenderingEngine& renderingEngine, const QImage& pixels)
{
    if (recycledTextures.isEmpty()) {
        ++createdTextures;
        return renderingEngine.createTexture(pixels);
    }
    // Every tile texture is 256 x 256, so a handed-back one always fits.
    TexturePtr texture = recycledTextures.takeLast();
    texture->update(pixels);
    return texture;
}

void TileTexturePool::recycleTexture(TexturePtr texture)
{
    // A null pointer is dropped here, so getTexture can call update on whatever it takes.
    if (texture)
        recycledTextures.append(std::move(texture));
}

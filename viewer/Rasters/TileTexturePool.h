#pragma once
// The textures of the raster tiles: a texture handed back by a tile that goes is reused for
// the next tile that arrives, updated in place, instead of deleted and created. The pool
// keeps every texture it made until it goes itself. GUI thread only, with the engine's
// context current.
#include "RenderingEngine/Texture.h"

#include <QList>

class QImage;
class RenderingEngine;

class TileTexturePool {
public:
    // A texture holding the pixels: the most recently handed back one, or a new one.
    TexturePtr getTexture(RenderingEngine& renderingEngine, const QImage& pixels);
    void recycleTexture(TexturePtr texture);

    int getCreatedTextures() const { return createdTextures; }
    int getRecycledCount() const { return int(recycledTextures.size()); }

private:
    int createdTextures = 0;
    QList<TexturePtr> recycledTextures;
};

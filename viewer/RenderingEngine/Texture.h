#pragma once
// An RGBA texture owned by a rendering engine. GUI thread only, with the engine's context
// current; released with its last reference.
#include <QSharedPointer>

class QImage;

class Texture {
public:
    virtual ~Texture() = default;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // Replaces the whole texture with the image mirrored vertically (texture (0, 0) is the
    // image's bottom-left pixel); the image is read as 32-bit ARGB (BGRA bytes).
    virtual void update(const QImage& pixels) = 0;
    // Reads the framebuffer bound now into `pixels` (width x height of the texture).
    virtual void read(QImage& pixels) = 0;
};

using TexturePtr = QSharedPointer<Texture>;

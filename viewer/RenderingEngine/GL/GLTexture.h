#pragma once
// An OpenGL texture of the engine (RGBA8, pixels handed over as BGRA bytes). The back
// buffers live as long as the widget; other textures are deleted with their last reference
// (owned), while the back buffer's texture is deleted by the widget, each only while the
// context it was made in is current. GUI thread only.
#include "RenderingEngine/Texture.h"

class QOpenGLContext;
class QOpenGLFunctions_2_1;

class GLTexture : public Texture {
public:
    GLTexture(QOpenGLFunctions_2_1* gl, unsigned int textureId, int width, int height, bool owned);
    ~GLTexture() override;
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    void update(const QImage& pixels) override;
    void read(QImage& pixels) override;
    unsigned int id() const { return textureId; }

private:
    QOpenGLFunctions_2_1* gl;
    QOpenGLContext* context; // current when it was made
    unsigned int textureId;
    int width;
    int height;
    bool owned;
};

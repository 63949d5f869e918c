#include "RenderingEngine/GL/GLTexture.h"
#include "RenderingEngine/ImageOnOneThread.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>

GLTexture::GLTexture(QOpenGLFunctions_2_1* f, unsigned int id, int w, int h, bool own)
    : gl(f), context(QOpenGLContext::currentContext()), textureId(id), width(w), height(h), owned(own)
{
}

GLTexture::~GLTexture()
{
    // A texture is deleted only in the context it was made in: in another, or in none, its
    // name means nothing (and the functions may be gone with their context); it is then left
    // to its context, which frees it when it goes.
    if (owned && context && QOpenGLContext::currentContext() == context)
        gl->glDeleteTextures(1, &textureId);
}

void GLTexture::update(const QImage& pixels)
{
    // Mirrored: texture row 0 is the image's bottom row. Scaled to the texture's own size, so
    // an image of another size never reads out of bounds.
    QImage image = ImageOnOneThread::converted(pixels, QImage::Format_ARGB32).mirrored(false, true);
    if (image.width() != width || image.height() != height)
        image = ImageOnOneThread::scaled(image, QSize(width, height));
    gl->glBindTexture(GL_TEXTURE_2D, textureId);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, image.constBits());
}

void GLTexture::read(QImage& pixels)
{
    if (pixels.width() != width || pixels.height() != height || pixels.format() != QImage::Format_ARGB32)
        pixels = QImage(width, height, QImage::Format_ARGB32);
    gl->glFlush();
    gl->glReadBuffer(GL_COLOR_ATTACHMENT0);
    gl->glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.bits());
    gl->glFlush();
}

#pragma once
// Everything the viewer draws goes through this interface: clears, fixed-function states,
// projection and transformation, vertex data and buffers, textures, the render target (the
// screen or the back-buffer texture), stereo targets, texts and cursors. OpenGLWidget
// (RenderingEngine/GL) is the real implementation; tests use the recording engine of
// tests/support. GUI thread only: an implementation issues OpenGL calls in its own context.
//
// Window coordinates are pixels with the origin at the bottom left, y up.
#include "RenderingEngine/RenderingEngineTypes.h"
#include "RenderingEngine/TextToPrint.h"
#include "RenderingEngine/Texture.h"
#include "RenderingEngine/VertexBuffer.h"
#include "RenderingEngine/VertexDataBuilder.h"
#include "RenderingEngine/VertexShader.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QList>

class QColor;
class QCursor;
class QImage;
class QPainter;

class RenderingEngine {
public:
    virtual ~RenderingEngine() = default;

    // Clears to the colour with alpha 0, whatever the colour's alpha: only drawn points
    // (alpha 255) pass the alpha test of the blit.
    virtual void clearColorBuffer(const QColor& color) = 0;
    virtual void clearDepthBuffer() = 0;
    virtual void enableScissorTest() = 0;
    virtual void disableScissorTest() = 0;
    virtual void enableDepthTest() = 0; // less or equal
    virtual void disableDepthTest() = 0;
    virtual void enableAlphaTest() = 0; // passes alpha above 0.5
    virtual void disableAlphaTest() = 0;
    virtual void enableTransparency() = 0; // blending by source alpha
    virtual void disableTransparency() = 0;
    virtual void setViewport(int x, int y, int width, int height) = 0;
    virtual void setScissor(int x, int y, int width, int height) = 0;
    // One plane per entry, in the frame of the current transformation; a point survives
    // where n.p + shift >= 0. An engine enables at most as many planes as the card offers
    // (getMaxClippingPlanes) and logs the planes it drops.
    virtual void setClippingPlanes(const QList<CPlane>& clippingPlanes) = 0;
    virtual void resetClippingPlanes() = 0;
    virtual int getMaxClippingPlanes() const = 0;
    virtual void setPointSize(float size) = 0;
    virtual void setLineWidth(float width) = 0;
    virtual void setPolygonMode(PolygonMode mode) = 0;
    virtual void enableLineStripple() = 0;
    virtual void disableLineStripple() = 0;
    virtual void typeLineStripple(int factor, unsigned short pattern) = 0;
    virtual void enableLighting() = 0;
    virtual void disableLighting() = 0;
    // Brightness in percent.
    virtual void setAmbientLight(float brightness) = 0;
    virtual void setDirectionalLight(float brightness, const CVector3d& direction) = 0;
    // Overlays and frames draw in the depth range 0 to 0.01, points in 0.01 to 1.
    virtual void setDepthRange(double nearValue, double farValue) = 0;
    virtual void pushProjectionAndTransformation() = 0;
    virtual void popProjectionAndTransformation() = 0;
    virtual void setOrthoProjection(float left, float right, float bottom, float top,
                                    float nearPlane, float farPlane) = 0;
    virtual void setFrustumProjection(float left, float right, float bottom, float top,
                                      float nearPlane, float farPlane) = 0;
    virtual void setIdentityTransformation() = 0;
    // The global-to-camera transformation: 16 doubles, column-major.
    virtual void setTransformation(const double matrix[]) = 0;
    virtual void enterLocalCoordinateSystem(const double matrix[]) = 0;
    virtual void exitLocalCoordinateSystem() = 0;

    virtual VertexDataBuilderPtr getVertexDataBuilder(int capacity) = 0;
    // An empty buffer of `capacity` vertices; contents undefined until written.
    virtual VertexBufferPtr createVertexBuffer(int capacity, bool isTextured = false,
                                               bool hasClassInts = true, bool hasNormals = false) = 0;
    virtual VertexBufferPtr createVertexBuffer(const VertexDataBuilderPtr& builder) = 0;
    virtual void modifyVertexBuffer(const VertexBufferPtr& buffer, const VertexDataBuilderPtr& builder) = 0;
    virtual CircularVertexBufferWriterPtr getCircularVertexBufferWriter(const VertexBufferPtr& buffer) = 0;
    virtual VertexBufferWriterPtr getVertexBufferWriter(const VertexBufferPtr& buffer) = 0;
    // Counts beyond what the buffer holds are drawn up to its capacity.
    virtual void drawPoints(const VertexBufferPtr& buffer, int pointCount, const VertexShaderPtr& shader) = 0;
    virtual void drawPoints(const VertexBufferPtr& buffer, int pointCount) = 0;
    virtual void drawLines(const VertexBufferPtr& buffer, int lineCount, const VertexShaderPtr& shader) = 0;
    virtual void drawLines(const VertexBufferPtr& buffer, int lineCount) = 0;
    virtual void drawTriangles(const VertexBufferPtr& buffer, int triangleCount, const VertexShaderPtr& shader) = 0;
    virtual void drawTriangles(const VertexBufferPtr& buffer, int triangleCount, unsigned int* indices) = 0;
    virtual void drawTriangles(const VertexBufferPtr& buffer, int triangleCount) = 0;

    // Schedules a new frame.
    virtual void repaint() = 0;
    virtual void bindTexture(const TexturePtr& texture) = 0;
    virtual void unbindTexture() = 0;
    // The texture portions are drawn into (the right eye's while the stereo target is RIGHT).
    virtual const TexturePtr& getBackBufferTexture() const = 0;
    virtual void setRenderTarget(RenderTarget target) = 0;
    virtual void setStereoTarget(StereoTarget target) = 0;
    virtual StereoTarget getStereoTarget() const = 0;
    virtual bool supportsStereo() const = 0;
    virtual void beginPortionRendering() = 0;
    virtual void endPortionRendering() = 0;
    virtual TexturePtr createTexture(const QImage& image) = 0;
    // BGRA bytes, width x height, rows bottom up.
    virtual TexturePtr createTexture(int width, int height, const void* pixels) = 0;
    // The one point-cloud shader, loaded with the parameters of the next draws.
    virtual VertexShaderPtr getPointCloudVertexShader(const PointCloudVertexShaderData& data) = 0;

    // Texts are queued for the current viewport and painted after the frame.
    virtual void print(const TextToPrint& text) = 0;
    virtual void print(int x, int y, const TextToPrint& text) = 0;
    virtual void print(int x, int y, const QString& text) = 0;
    virtual void drawTextLine(const AltitudeTextLine& line) = 0;
    virtual void drawTextLine(int x, int y, int dx) = 0;
    virtual void setViewCursor(const QCursor& cursor) = 0;
    virtual void enableFaceCulling(FaceSide side) = 0;
    virtual void disableFaceCulling() = 0;
    // Edge of the back buffer in pixels: what a portion or an exported tile may cover.
    virtual int getMaxRenderingBufferSize() = 0;
    virtual void renderTexts(QPainter& painter) = 0;
    virtual void clearTextBuffer() = 0;
    virtual QList<TextToPrint>& getTextsToPrint() = 0;
    // Reads the bound framebuffer from (0, 0) into the image (its size, clamped to what
    // the framebuffer holds).
    virtual void readPixels(QImage& image) = 0;
    // The views' frame as the window shows it, texts and title bars included: the colours
    // the drawing left, opaque whatever alpha it left (the window composes the views without
    // blending them into what lies below). Top row first, device pixels; null when nothing
    // was drawn. The one way a picture of the window takes the views.
    virtual QImage shownFrame() = 0;
};

#pragma once
// The OpenGL implementation of RenderingEngine on a QOpenGLWidget (OpenGL 2.1 compatibility
// profile: fixed function, the GLSL 1.20 point shader, framebuffer objects for the back
// buffers). Clipped points are drawn through a small program of our own that applies every
// plane, so their clipping does not end at the card's fixed clip planes. One per view window; the renderer draws through it and gets its events.
// Points accumulate in a square back-buffer texture (4096 pixels where the card allows,
// else the largest the card offers) with a depth buffer; a second one serves the right eye
// in stereo. GUI thread only; no engine operation may be used before initializeGL (the
// first paint), and outside paintGL only between makeCurrent() and doneCurrent().
// The renderer works in device pixels: on a screen of device pixel ratio 2 a widget of
// 400 x 300 is a frame of 800 x 600. Sizes, viewports, scissors and the positions of mouse
// events reach it in device pixels, and the painter of texts and title bars is scaled to
// them; the back buffers cover the frame where the card allows.
#include "RenderingEngine/GL/StereoTargetSetter.h"
#include "RenderingEngine/IFrameRenderer.h"
#include "RenderingEngine/RenderingEngine.h"

#include <QCursor>
#include <QOpenGLWidget>
#include <QVector>

#include <memory>

class GLVertexBuffer;
class GLVertexShader;
class QOpenGLShaderProgram;
class QOpenGLFunctions_2_1;

class OpenGLWidget : public QOpenGLWidget, public RenderingEngine {
    Q_OBJECT
public:
    enum StereoMode { NONE, RED_CYAN_ANAGLYPH, QUAD_BUFFER };
    enum LastCursor { UNDEFINED_CURSOR, VIEW_CURSOR, HORIZONTAL_SIZE_CURSOR, VERTICAL_SIZE_CURSOR, ARROW_CURSOR };

    // The format of the engine: OpenGL 2.1, compatibility profile, depth buffer; stereo asks
    // for quad-buffer stereo.
    static QSurfaceFormat engineFormat(bool stereo);
    // Whether this platform shows OpenGL widgets at all ("-platform offscreen", "minimal",
    // "vnc", "linuxfb", "vkkhrdisplay" do not), by its name, without making a widget or a
    // context: whether its OpenGL is enough is a later question. Once the application object
    // exists.
    static bool platformShowsOpenGLWidgets();

    // Anaglyph stereo when enableAnaglyph; else quad-buffer stereo when the format asks for
    // stereo; else none.
    OpenGLWidget(const QSurfaceFormat& format, bool enableAnaglyph, QWidget* parent = nullptr);
    ~OpenGLWidget() override;

    void setRenderer(IFrameRenderer* renderer) { m_renderer = renderer; }
    StereoMode getStereoMode() const { return stereoMode; }
    // True once initializeGL made the back buffers and loaded the shader.
    bool isReady() const { return m_ready; }
    // The widget's size in device pixels: what the renderer is told.
    QSize deviceSize() const;
    bool isShaderValid() const;

    // RenderingEngine
    void clearColorBuffer(const QColor& color) override;
    void clearDepthBuffer() override;
    void enableScissorTest() override;
    void disableScissorTest() override;
    void enableDepthTest() override;
    void disableDepthTest() override;
    void enableAlphaTest() override;
    void disableAlphaTest() override;
    void enableTransparency() override;
    void disableTransparency() override;
    void setViewport(int x, int y, int width, int height) override;
    void setScissor(int x, int y, int width, int height) override;
    // Points drawn without a shader take every plane (up to the program's capacity after
    // repeats go, the first given first; the renderer is told of any left), counting those a
    // rounding step behind a plane as on it; lines and triangles take the card's fixed planes,
    // the rest logged.
    void setClippingPlanes(const QList<CPlane>& clippingPlanes) override;
    void resetClippingPlanes() override;
    int getMaxClippingPlanes() const override { return m_maxClipPlanes; }
    void setPointSize(float size) override;
    void setLineWidth(float width) override;
    void setPolygonMode(PolygonMode mode) override;
    void enableLineStripple() override;
    void disableLineStripple() override;
    void typeLineStripple(int factor, unsigned short pattern) override;
    void enableLighting() override;
    void disableLighting() override;
    void setAmbientLight(float brightness) override;
    void setDirectionalLight(float brightness, const CVector3d& direction) override;
    void setDepthRange(double nearValue, double farValue) override;
    void pushProjectionAndTransformation() override {}
    void popProjectionAndTransformation() override {}
    void setOrthoProjection(float left, float right, float bottom, float top, float nearPlane,
                            float farPlane) override;
    void setFrustumProjection(float left, float right, float bottom, float top, float nearPlane,
                              float farPlane) override;
    void setIdentityTransformation() override;
    void setTransformation(const double matrix[]) override;
    void enterLocalCoordinateSystem(const double matrix[]) override;
    void exitLocalCoordinateSystem() override;
    VertexDataBuilderPtr getVertexDataBuilder(int capacity) override;
    VertexBufferPtr createVertexBuffer(int capacity, bool isTextured = false, bool hasClassInts = true,
                                       bool hasNormals = false) override;
    VertexBufferPtr createVertexBuffer(const VertexDataBuilderPtr& builder) override;
    void modifyVertexBuffer(const VertexBufferPtr&, const VertexDataBuilderPtr&) override {}
    CircularVertexBufferWriterPtr getCircularVertexBufferWriter(const VertexBufferPtr& buffer) override;
    VertexBufferWriterPtr getVertexBufferWriter(const VertexBufferPtr& buffer) override;
    void drawPoints(const VertexBufferPtr& buffer, int pointCount, const VertexShaderPtr& shader) override;
    void drawPoints(const VertexBufferPtr& buffer, int pointCount) override;
    void drawLines(const VertexBufferPtr& buffer, int lineCount, const VertexShaderPtr& shader) override;
    void drawLines(const VertexBufferPtr& buffer, int lineCount) override;
    void drawTriangles(const VertexBufferPtr& buffer, int triangleCount, const VertexShaderPtr& shader) override;
    void drawTriangles(const VertexBufferPtr& buffer, int triangleCount, unsigned int* indices) override;
    void drawTriangles(const VertexBufferPtr& buffer, int triangleCount) override;
    void repaint() override { update(); }
    void bindTexture(const TexturePtr& texture) override;
    void unbindTexture() override;
    const TexturePtr& getBackBufferTexture() const override;
    void setRenderTarget(RenderTarget target) override;
    void setStereoTarget(StereoTarget target) override;
    StereoTarget getStereoTarget() const override { return stereoTarget; }
    bool supportsStereo() const override { return stereoMode != NONE; }
    void beginPortionRendering() override {}
    void endPortionRendering() override {}
    TexturePtr createTexture(const QImage& image) override;
    TexturePtr createTexture(int width, int height, const void* pixels) override;
    VertexShaderPtr getPointCloudVertexShader(const PointCloudVertexShaderData& data) override;
    void print(const TextToPrint& text) override;
    void print(int x, int y, const TextToPrint& text) override;
    void print(int x, int y, const QString& text) override;
    void drawTextLine(const AltitudeTextLine& line) override { linesToDraw << line; }
    void drawTextLine(int x, int y, int dx) override { linesToDraw << AltitudeTextLine(x, y, dx); }
    void setViewCursor(const QCursor& cursor) override;
    void enableFaceCulling(FaceSide side) override;
    void disableFaceCulling() override;
    int getMaxRenderingBufferSize() override { return m_backBufferSize; }
    void renderTexts(QPainter& painter) override;
    QImage shownFrame() override;
    void clearTextBuffer() override { textsToPrint.clear(); }
    QList<TextToPrint>& getTextsToPrint() override { return textsToPrint; }
    void readPixels(QImage& image) override;

    // The edge of the back buffer: 4096, or the longer side of the frame when it is longer,
    // within what the card allows. `memoryBytes` (0: no bound) is what one view's back
    // buffers may take of the memory the program is allowed (colour and depth, 8 bytes a
    // pixel): the 4096 is halved until they fit, never below the frame's own edge.
    static int chooseBackBufferSize(int maxTextureSize, int maxRenderbufferSize, int frameEdge = 0,
                                    quint64 memoryBytes = 0);
    // The bound above for every view made from now on; set at start-up, before any view
    // (GUI thread). A software driver keeps the buffers in the program's own memory, where
    // four views of 4096 would take half of a 1 GiB limit and leave the driver no room to
    // compile its drawing code.
    static void setBackBufferMemory(quint64 bytes);

    // The planes the clipped-points program applies (its uniform array): as many as the card's
    // vertex uniforms hold beside the program's other uniforms, at least what every OpenGL
    // 2.1 card holds and at most kMostPointClipPlanes.
    static constexpr int kLeastPointClipPlanes = 64;
    static constexpr int kMostPointClipPlanes = 1024;
    static int choosePointClipPlanes(int maxVertexUniformComponents);
    int getPointClipPlaneCapacity() const { return m_pointPlaneCapacity; }
    // The planes of a clipped-points draw as the program's uniforms (4 floats a plane): the
    // planes were given in `callFrame` (the model-view matrix current at setClippingPlanes,
    // column order) and are carried into `drawFrame`; repeats are dropped, and so are the
    // planes beyond `capacity`, counted in `dropped` (the first given are kept).
    static QVector<float> pointClipPlanes(const QList<CPlane>& planes, const double callFrame[16],
                                          const double drawFrame[16], int capacity, int& dropped);

public slots:
    void setCrossCursor();
    void setSizeCursor(bool verticalBorder);
    void setArrowCursor();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool prepareBackBuffer(unsigned int& framebuffer, TexturePtr& texture, unsigned int& depth);
    // (Re)makes the back buffers at the edge the card and the frame ask for; false when no
    // size the driver completes was found.
    bool createBackBuffers();
    void releaseBackBuffers();
    void releaseGL();
    // What initializeGL made goes while its context is current: when the context is about to
    // go (Qt makes a new one when the widget moves to another window or screen, and the next
    // initializeGL starts afresh) and with the widget.
    void releaseContextObjects();
    // A mouse or wheel event in device pixels, for the renderer; the event itself at ratio 1.
    template <class Event> bool forward(Event* event, bool (IFrameRenderer::*handler)(Event*));
    void draw(const VertexBufferPtr& buffer, unsigned int mode, int vertexCount, const VertexShaderPtr* shader);
    // Points under the planes of the last setClippingPlanes, through the clipped-points program.
    void drawClippedPoints(GLVertexBuffer& buffer, int count);
    // Leaves the fixed-function state the painter expects after our own drawing.
    void resetStateForPainter();
    unsigned int screenFramebuffer() const;
    // The framebuffer of the back buffer drawn to now (the right eye's while it is the target).
    unsigned int getBackBufferFramebuffer() const;

    IFrameRenderer* m_renderer = nullptr;
    QOpenGLFunctions_2_1* gl = nullptr;
    QOpenGLFunctions* f = nullptr;
    StereoFramebuffers fbos;
    unsigned int leftDepthBuffer = 0;
    unsigned int rightDepthBuffer = 0;
    TexturePtr leftBackBufferTexture;
    TexturePtr rightBackBufferTexture;
    RenderTarget renderTarget = SCREEN;
    StereoTarget stereoTarget = BOTH;
    std::unique_ptr<StereoTargetSetter> stereoTargetSetter;
    QSharedPointer<GLVertexShader> pointCloudVertexShader;
    StereoMode stereoMode = NONE;
    QList<TextToPrint> textsToPrint;
    QList<AltitudeTextLine> linesToDraw;
    QRect viewport;
    QCursor viewCursor{Qt::CrossCursor};
    LastCursor lastCursor = UNDEFINED_CURSOR;
    int clippingPlanesCount = 0;         // fixed clip planes enabled, for lines and triangles
    QList<CPlane> m_clipPlanes;          // every plane of the last setClippingPlanes
    double m_clipFrame[16] = {};         // the model-view matrix current at that call
    std::unique_ptr<QOpenGLShaderProgram> m_clippedPointsProgram;
    int m_maxClipPlanes = 6;
    int m_backBufferSize = BACK_BUFFER_SIZE;
    int m_maxTextureSize = 0;
    int m_maxRenderbufferSize = 0;
    bool m_ready = false;
    bool m_warnedPlanes = false;
    int m_pointPlaneCapacity = kLeastPointClipPlanes;
    int m_reportedDroppedPointPlanes = 0; // what the renderer was last told
};

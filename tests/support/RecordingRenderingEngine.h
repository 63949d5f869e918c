#pragma once
// A RenderingEngine that draws nothing and records everything: each call as one line of
// text (calls), the states in force, and every draw with the states it was made under and
// the vertices it drew. Vertex buffers and writers are CPU arrays with the real writers'
// arithmetic, so a test can read back what reached a buffer. For headless tests of the
// renderer, views, tools and layers. GUI thread, like a real engine.
#include "RenderingEngine/RenderingEngine.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

#include <array>
#include <vector>

class FakeVertexBuffer : public VertexBuffer {
public:
    FakeVertexBuffer(int capacity, bool textured, bool classInts, bool withNormals);
    void bind(const VertexShaderPtr&) override {}
    void bind() override {}
    int getCapacity() const override { return capacity; }

    int capacity;
    bool hasTexCoords;
    bool hasClassInts;
    bool hasNormals;
    std::vector<float> coords;        // 3 a vertex
    std::vector<unsigned char> colors; // 4 a vertex
    std::vector<float> classInts;     // 3 a vertex, empty without class attributes
    std::vector<float> texCoords;     // 2 a vertex
    std::vector<float> normals;       // 3 a vertex
    int uploads = 0;                  // writes and builder uploads into this buffer
};

class FakeTexture : public Texture {
public:
    explicit FakeTexture(QImage image) : pixels(std::move(image)) {}
    int getWidth() const override { return pixels.width(); }
    int getHeight() const override { return pixels.height(); }
    void update(const QImage& image) override { pixels = image.convertToFormat(QImage::Format_ARGB32); }
    void read(QImage& out) override { out = pixels; }
    QImage pixels;
};

class FakeVertexShader : public VertexShader {
public:
    PointCloudVertexShaderData data;
};

class RecordingRenderingEngine : public RenderingEngine {
public:
    enum Primitive { Points, Lines, Triangles };
    struct Draw {
        Primitive primitive;
        QSharedPointer<FakeVertexBuffer> buffer;
        int count;                 // points, lines or triangles asked for
        int vertexCount;           // vertices drawn: count x vertices per primitive, clamped
        bool withShader;
        PointCloudVertexShaderData shaderData; // valid when withShader
        float pointSize;
        float lineWidth;
        QList<CPlane> clippingPlanes; // the planes that apply to this draw
        double depthNear;
        double depthFar;
        bool depthTest;
        bool alphaTest;
        bool lighting;
        float ambientLight;
        RenderTarget renderTarget;
        StereoTarget stereoTarget;
        QRect viewport;
        bool lineStipple;
        // Planes set but not applied, as the OpenGL engine does: lines, triangles and shader
        // draws take at most the card's fixed planes.
        int planesNotApplied = 0;
        // Coordinates of the i-th drawn vertex.
        float x(int i) const { return buffer->coords[size_t(i) * 3]; }
        float y(int i) const { return buffer->coords[size_t(i) * 3 + 1]; }
        float z(int i) const { return buffer->coords[size_t(i) * 3 + 2]; }
        QColor color(int i) const;
    };

    RecordingRenderingEngine();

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
    void setClippingPlanes(const QList<CPlane>& clippingPlanes) override;
    void resetClippingPlanes() override;
    int getMaxClippingPlanes() const override { return maxClippingPlanes; }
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
    void pushProjectionAndTransformation() override;
    void popProjectionAndTransformation() override;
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
    void modifyVertexBuffer(const VertexBufferPtr& buffer, const VertexDataBuilderPtr& builder) override;
    CircularVertexBufferWriterPtr getCircularVertexBufferWriter(const VertexBufferPtr& buffer) override;
    VertexBufferWriterPtr getVertexBufferWriter(const VertexBufferPtr& buffer) override;
    void drawPoints(const VertexBufferPtr& buffer, int pointCount, const VertexShaderPtr& shader) override;
    void drawPoints(const VertexBufferPtr& buffer, int pointCount) override;
    void drawLines(const VertexBufferPtr& buffer, int lineCount, const VertexShaderPtr& shader) override;
    void drawLines(const VertexBufferPtr& buffer, int lineCount) override;
    void drawTriangles(const VertexBufferPtr& buffer, int triangleCount, const VertexShaderPtr& shader) override;
    void drawTriangles(const VertexBufferPtr& buffer, int triangleCount, unsigned int* indices) override;
    void drawTriangles(const VertexBufferPtr& buffer, int triangleCount) override;
    void repaint() override;
    void bindTexture(const TexturePtr& texture) override;
    void unbindTexture() override;
    const TexturePtr& getBackBufferTexture() const override;
    void setRenderTarget(RenderTarget target) override;
    void setStereoTarget(StereoTarget target) override;
    StereoTarget getStereoTarget() const override { return stereoTarget; }
    bool supportsStereo() const override { return stereo; }
    void beginPortionRendering() override;
    void endPortionRendering() override;
    TexturePtr createTexture(const QImage& image) override;
    TexturePtr createTexture(int width, int height, const void* pixels) override;
    VertexShaderPtr getPointCloudVertexShader(const PointCloudVertexShaderData& data) override;
    void print(const TextToPrint& text) override;
    void print(int x, int y, const TextToPrint& text) override;
    void print(int x, int y, const QString& text) override;
    void drawTextLine(const AltitudeTextLine& line) override;
    void drawTextLine(int x, int y, int dx) override;
    void setViewCursor(const QCursor& cursor) override;
    void enableFaceCulling(FaceSide side) override;
    void disableFaceCulling() override;
    int getMaxRenderingBufferSize() override { return backBufferSize; }
    void renderTexts(QPainter& painter) override;
    void clearTextBuffer() override;
    QList<TextToPrint>& getTextsToPrint() override { return texts; }
    void readPixels(QImage& image) override;
    // Nothing is drawn: no frame.
    QImage shownFrame() override { return {}; }

    // What a test looks at.
    QStringList calls;
    std::vector<Draw> draws;
    QList<TextToPrint> texts;
    QList<AltitudeTextLine> textLines;
    QList<QColor> colorClears;
    int depthClears = 0;
    int repaints = 0;
    int buffersCreated = 0;

    // States in force.
    bool depthTest = false;
    bool alphaTest = false;
    bool lighting = false;
    bool transparency = false;
    bool scissorTest = false;
    bool lineStipple = false;
    float pointSize = 1.0f;
    float lineWidth = 1.0f;
    float ambientLight = 0.0f;
    double depthNear = 0.0;
    double depthFar = 1.0;
    QList<CPlane> clippingPlanes; // every plane of the last setClippingPlanes
    QRect viewport;
    RenderTarget renderTarget = SCREEN;
    StereoTarget stereoTarget = BOTH;
    int transformationDepth = 0; // local coordinate systems entered and not left
    std::vector<std::array<double, 16>> localMatrices; // every local system entered, in order

    // What the test sets up.
    bool stereo = false;
    int backBufferSize = BACK_BUFFER_SIZE;
    int maxClippingPlanes = 6; // the card's fixed clip planes
    TexturePtr backBuffer;

    // Drops what was recorded; the states stay.
    void clearRecord();
    // Draws of one primitive kind, in order.
    std::vector<Draw> drawsOf(Primitive primitive) const;

private:
    void record(const QString& line) { calls << line; }
    void addDraw(Primitive primitive, const VertexBufferPtr& buffer, int count, int perPrimitive,
                 const VertexShaderPtr& shader);
};

/*
 * Replaces the graphics card with arrays in memory and a log. Many state setters store the value
 * in force as well as appending a line to calls. Point, line and triangle draws go through
 * addDraw, which copies those states and the buffer's pointer into a Draw, so a setter counts only
 * for draws made after it. Vertices arrive through a writer or are copied from a builder, and both
 * end in a FakeVertexBuffer. Draws share that buffer instead of copying it, so a test must read
 * the vertices before they are overwritten.
 */
#include "RecordingRenderingEngine.h"

#include "RenderingEngine/GLVertexDataBuilder.h"

#include <QCursor>

#include <algorithm>
#include <cstring>

namespace {

QString planeText(const CPlane& p)
{
    const CVector3d& n = p.GetNormal();
    return QStringLiteral("(%1 %2 %3 %4)").arg(n.m_X).arg(n.m_Y).arg(n.m_Z).arg(p.GetShift());
}

// The writers of the recording engine: the real writers' arithmetic over CPU arrays.
class FakeWriter : public CircularVertexBufferWriter {
public:
    // One class serves both kinds of writer: the flag is passed on to the write plan and also
    // decides whether class attributes are copied.
    FakeWriter(QSharedPointer<FakeVertexBuffer> b, bool circular) : buffer(std::move(b)), wrap(circular) {}
    // Rewinds the position and the count only; the vertices already in the buffer stay until they
    // are overwritten.
    void reset() override { pos = written = 0; }
    int getCount() const override { return written; }
    void write(const float* coords, const unsigned char* colors, const float* classInts, int count) override
    {
        // The plan splits the input into at most two runs, each with its own source and
        // destination offset, both in vertices. A run without vertices is skipped and does not
        // count as an upload.
        const RingWrite plan = RingWrite::plan(buffer->capacity, pos, written, count, wrap);
        for (const RingWrite::Run& run : {plan.first, plan.second}) {
            if (run.count <= 0)
                continue;
            // Offsets are scaled from vertices to floats: a run to vertex 5 starts at element 15.
            // The cast to size_t comes before the multiplication, so large buffers do not overflow
            // int.
            std::memcpy(&buffer->coords[size_t(run.dst) * 3], coords + size_t(run.src) * 3,
                        size_t(run.count) * 3 * sizeof(float));
            std::memcpy(&buffer->colors[size_t(run.dst) * 4], colors + size_t(run.src) * 4, size_t(run.count) * 4);
            // Linear writers never write class attributes.
            if (wrap && classInts && buffer->hasClassInts)
                std::memcpy(&buffer->classInts[size_t(run.dst) * 3], classInts + size_t(run.src) * 3,
                            size_t(run.count) * 3 * sizeof(float));
            // Counts runs, not calls: a write that is split in two adds 2.
            ++buffer->uploads;
        }
        // Position and count move on only after both runs are copied, and the next write is
        // planned from them.
        pos = plan.newPos;
        written = plan.newWritten;
    }

private:
    // Shared ownership keeps the arrays alive for as long as the writer exists.
    QSharedPointer<FakeVertexBuffer> buffer;
    bool wrap;
    int pos = 0;
    int written = 0;
};

} // namespace

// A negative capacity becomes 0. The arrays are sized from the member, not the parameter, which
// works because capacity is declared before them and so is initialised first. All elements start
// at zero.
FakeVertexBuffer::FakeVertexBuffer(int cap, bool textured, bool withClassInts, bool withNormals)
    : capacity(std::max(cap, 0)), hasTexCoords(textured), hasClassInts(withClassInts), hasNormals(withNormals),
      coords(size_t(capacity) * 3), colors(size_t(capacity) * 4)
{
    // Optional arrays stay empty unless asked for, so the matching flag has to be checked before
    // indexing them.
    if (hasClassInts)
        classInts.resize(size_t(capacity) * 3);
    if (hasTexCoords)
        texCoords.resize(size_t(capacity) * 2);
    if (hasNormals)
        normals.resize(size_t(capacity) * 3);
}

QColor RecordingRenderingEngine::Draw::color(int i) const
{
    // Reads the shared buffer as it is now, not as it was at the time of the draw. The index must
    // lie below vertexCount, and the draw must have a buffer.
    const unsigned char* c = &buffer->colors[size_t(i) * 4];
    return QColor(c[0], c[1], c[2], c[3]);
}

RecordingRenderingEngine::RecordingRenderingEngine()
{
    // A small transparent image gives getBackBufferTexture something to return from the start. Its
    // size is independent of backBufferSize.
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    backBuffer = TexturePtr(new FakeTexture(image));
}

void RecordingRenderingEngine::clearRecord()
{
    // The matrices are dropped but transformationDepth is a state and stays, so after a clear
    // inside a local system the depth can exceed the number of matrices.
    calls.clear();
    draws.clear();
    texts.clear();
    textLines.clear();
    localMatrices.clear();
    colorClears.clear();
    depthClears = repaints = buffersCreated = 0;
}

std::vector<RecordingRenderingEngine::Draw> RecordingRenderingEngine::drawsOf(Primitive primitive) const
{
    // The result holds copies of the draws, which still point to the same vertex buffers.
    std::vector<Draw> out;
    std::copy_if(draws.begin(), draws.end(), std::back_inserter(out),
                 [&](const Draw& d) { return d.primitive == primitive; });
    return out;
}

void RecordingRenderingEngine::clearColorBuffer(const QColor& color)
{
    colorClears << color;
    // The name has no alpha: half-transparent red is logged as "#ff0000". The full colour is in
    // colorClears.
    record("clearColorBuffer " + color.name());
}
void RecordingRenderingEngine::clearDepthBuffer() { ++depthClears; record("clearDepthBuffer"); }
void RecordingRenderingEngine::enableScissorTest() { scissorTest = true; record("enableScissorTest"); }
void RecordingRenderingEngine::disableScissorTest() { scissorTest = false; record("disableScissorTest"); }
void RecordingRenderingEngine::enableDepthTest() { depthTest = true; record("enableDepthTest"); }
void RecordingRenderingEngine::disableDepthTest() { depthTest = false; record("disableDepthTest"); }
void RecordingRenderingEngine::enableAlphaTest() { alphaTest = true; record("enableAlphaTest"); }
void RecordingRenderingEngine::disableAlphaTest() { alphaTest = false; record("disableAlphaTest"); }
void RecordingRenderingEngine::enableTransparency() { transparency = true; record("enableTransparency"); }
void RecordingRenderingEngine::disableTransparency() { transparency = false; record("disableTransparency"); }

void RecordingRenderingEngine::setViewport(int x, int y, int width, int height)
{
    // Kept as well as logged, because later draws and printed texts take a copy of it.
    viewport = QRect(x, y, width, height);
    record(QStringLiteral("setViewport %1 %2 %3 %4").arg(x).arg(y).arg(width).arg(height));
}

void RecordingRenderingEngine::setScissor(int x, int y, int width, int height)
{
    record(QStringLiteral("setScissor %1 %2 %3 %4").arg(x).arg(y).arg(width).arg(height));
}

void RecordingRenderingEngine::setClippingPlanes(const QList<CPlane>& planes)
{
    // The whole list is kept, even beyond maxClippingPlanes; addDraw does the cutting, since the
    // limit depends on the kind of draw.
    clippingPlanes = planes;
    QString line = "setClippingPlanes";
    for (const CPlane& p : planes)
        line += " " + planeText(p);
    record(line);
}

void RecordingRenderingEngine::resetClippingPlanes() { clippingPlanes.clear(); record("resetClippingPlanes"); }
void RecordingRenderingEngine::setPointSize(float size) { pointSize = size; record(QStringLiteral("setPointSize %1").arg(size)); }
void RecordingRenderingEngine::setLineWidth(float width) { lineWidth = width; record(QStringLiteral("setLineWidth %1").arg(width)); }
void RecordingRenderingEngine::setPolygonMode(PolygonMode mode)
{
    record(mode == PM_LINE ? "setPolygonMode line" : "setPolygonMode fill");
}
void RecordingRenderingEngine::enableLineStripple() { lineStipple = true; record("enableLineStripple"); }
void RecordingRenderingEngine::disableLineStripple() { lineStipple = false; record("disableLineStripple"); }
void RecordingRenderingEngine::typeLineStripple(int factor, unsigned short pattern)
{
    // The pattern is written in hexadecimal without leading zeros: 0x00FF appears as "0xff".
    record(QStringLiteral("typeLineStripple %1 0x%2").arg(factor).arg(QString::number(pattern, 16)));
}
void RecordingRenderingEngine::enableLighting() { lighting = true; record("enableLighting"); }
void RecordingRenderingEngine::disableLighting() { lighting = false; record("disableLighting"); }
void RecordingRenderingEngine::setAmbientLight(float brightness)
{
    ambientLight = brightness;
    record(QStringLiteral("setAmbientLight %1").arg(brightness));
}
void RecordingRenderingEngine::setDirectionalLight(float brightness, const CVector3d& d)
{
    record(QStringLiteral("setDirectionalLight %1 (%2 %3 %4)").arg(brightness).arg(d.m_X).arg(d.m_Y).arg(d.m_Z));
}
void RecordingRenderingEngine::setDepthRange(double n, double f)
{
    depthNear = n;
    depthFar = f;
    record(QStringLiteral("setDepthRange %1 %2").arg(n).arg(f));
}
void RecordingRenderingEngine::pushProjectionAndTransformation() { record("pushProjectionAndTransformation"); }
void RecordingRenderingEngine::popProjectionAndTransformation() { record("popProjectionAndTransformation"); }
void RecordingRenderingEngine::setOrthoProjection(float l, float r, float b, float t, float n, float f)
{
    record(QStringLiteral("setOrthoProjection %1 %2 %3 %4 %5 %6").arg(l).arg(r).arg(b).arg(t).arg(n).arg(f));
}
void RecordingRenderingEngine::setFrustumProjection(float l, float r, float b, float t, float n, float f)
{
    record(QStringLiteral("setFrustumProjection %1 %2 %3 %4 %5 %6").arg(l).arg(r).arg(b).arg(t).arg(n).arg(f));
}
void RecordingRenderingEngine::setIdentityTransformation() { record("setIdentityTransformation"); }
void RecordingRenderingEngine::setTransformation(const double m[])
{
    QString line = "setTransformation";
    // Reads exactly 16 values in the order of the array, so the caller must pass a full 4x4
    // matrix.
    for (int i = 0; i < 16; ++i)
        line += QStringLiteral(" %1").arg(m[i]);
    record(line);
}
void RecordingRenderingEngine::enterLocalCoordinateSystem(const double matrix[])
{
    ++transformationDepth;
    std::array<double, 16> m;
    // Copied by value, so the record stays right when the caller reuses its array for the next
    // system.
    std::copy(matrix, matrix + 16, m.begin());
    localMatrices.push_back(m);
    record("enterLocalCoordinateSystem");
}
void RecordingRenderingEngine::exitLocalCoordinateSystem()
{
    // Not clamped: an exit without an enter takes the depth below zero, where a test can see it.
    --transformationDepth;
    record("exitLocalCoordinateSystem");
}

VertexDataBuilderPtr RecordingRenderingEngine::getVertexDataBuilder(int capacity)
{
    // Tests fill the real builder, so createVertexBuffer receives data laid out as production code
    // lays it out.
    return VertexDataBuilderPtr(new GLVertexDataBuilder(capacity));
}

VertexBufferPtr RecordingRenderingEngine::createVertexBuffer(int capacity, bool isTextured, bool hasClassInts,
                                                             bool hasNormals)
{
    ++buffersCreated;
    record(QStringLiteral("createVertexBuffer %1").arg(capacity));
    return VertexBufferPtr(new FakeVertexBuffer(capacity, isTextured, hasClassInts, hasNormals));
}

VertexBufferPtr RecordingRenderingEngine::createVertexBuffer(const VertexDataBuilderPtr& builder)
{
    // Never copies past the builder's capacity: a count of 120 with a capacity of 100 gives a
    // buffer of 100 vertices.
    const int n = std::min(builder->getCount(), builder->getCapacity());
    ++buffersCreated;
    record(QStringLiteral("createVertexBuffer builder %1").arg(n));
    // A null array from the builder means the attribute is absent, and the buffer is then made
    // without it. Class attributes are always off on this path.
    auto buffer = QSharedPointer<FakeVertexBuffer>::create(n, builder->getTexCoords() != nullptr, false,
                                                           builder->getNormals() != nullptr);
    std::copy_n(builder->getCoords(), size_t(n) * 3, buffer->coords.begin());
    std::copy_n(builder->getColors(), size_t(n) * 4, buffer->colors.begin());
    if (builder->getTexCoords())
        std::copy_n(builder->getTexCoords(), size_t(n) * 2, buffer->texCoords.begin());
    if (builder->getNormals())
        std::copy_n(builder->getNormals(), size_t(n) * 3, buffer->normals.begin());
    // The whole builder counts as one upload, however many arrays were copied.
    ++buffer->uploads;
    return buffer;
}

void RecordingRenderingEngine::modifyVertexBuffer(const VertexBufferPtr&, const VertexDataBuilderPtr&)
{
    record("modifyVertexBuffer");
}

CircularVertexBufferWriterPtr RecordingRenderingEngine::getCircularVertexBufferWriter(const VertexBufferPtr& buffer)
{
    // Differs from getVertexBufferWriter only in the flag, here true for a ring.
    return CircularVertexBufferWriterPtr(new FakeWriter(buffer.dynamicCast<FakeVertexBuffer>(), true));
}

VertexBufferWriterPtr RecordingRenderingEngine::getVertexBufferWriter(const VertexBufferPtr& buffer)
{
    return VertexBufferWriterPtr(new FakeWriter(buffer.dynamicCast<FakeVertexBuffer>(), false));
}

void RecordingRenderingEngine::addDraw(Primitive primitive, const VertexBufferPtr& buffer, int count,
                                       int perPrimitive, const VertexShaderPtr& shader)
{
    auto fake = buffer.dynamicCast<FakeVertexBuffer>();
    // The values are listed in the order in which Draw declares its fields, so a field added or
    // moved there has to be matched here. They are copies, so later state changes leave the
    // recorded draw alone.
    Draw d{primitive, fake, count, 0, false, {}, pointSize, lineWidth, clippingPlanes, depthNear, depthFar,
           depthTest, alphaTest, lighting, ambientLight, renderTarget, stereoTarget, viewport, lineStipple};
    // Converts primitives to vertices and limits them to the buffer: 10 triangles need 30
    // vertices, but with a capacity of 24 only 24 count. A buffer of another type, or none, gives
    // 0.
    d.vertexCount = fake ? std::min(count * perPrimitive, fake->capacity) : 0;
    // Without a shader, or with one not made by getPointCloudVertexShader, the draw is recorded as
    // unshaded. The data is copied, so the draw does not depend on the shader's later contents.
    if (auto s = shader.dynamicCast<FakeVertexShader>()) {
        d.withShader = true;
        d.shaderData = s->data;
    }
    // Points without a shader take every plane; everything else the card's fixed planes only.
    if (primitive != Points || d.withShader) {
        // With 8 planes set and a limit of 6, 2 are reported as not applied and the first 6 are
        // kept. With 4 set, the difference of -2 is raised to 0 and all 4 stay.
        d.planesNotApplied = std::max(0, int(clippingPlanes.size()) - maxClippingPlanes);
        d.clippingPlanes = clippingPlanes.mid(0, maxClippingPlanes);
    }
    // Indexed by Primitive, so the names must follow the order of that enum.
    static const char* names[] = {"drawPoints", "drawLines", "drawTriangles"};
    QString line = QStringLiteral("%1 %2%3").arg(names[primitive]).arg(count).arg(d.withShader ? " shader" : "");
    // Added only when planes were dropped, so an ordinary draw of five points stays "drawPoints
    // 5".
    if (d.planesNotApplied > 0)
        line += QStringLiteral(" planesNotApplied %1").arg(d.planesNotApplied);
    record(line);
    draws.push_back(d);
}

// These overloads differ in the number of vertices per primitive, 1, 2 or 3, and in whether a
// shader is handed on.
void RecordingRenderingEngine::drawPoints(const VertexBufferPtr& b, int n, const VertexShaderPtr& s) { addDraw(Points, b, n, 1, s); }
void RecordingRenderingEngine::drawPoints(const VertexBufferPtr& b, int n) { addDraw(Points, b, n, 1, {}); }
void RecordingRenderingEngine::drawLines(const VertexBufferPtr& b, int n, const VertexShaderPtr& s) { addDraw(Lines, b, n, 2, s); }
void RecordingRenderingEngine::drawLines(const VertexBufferPtr& b, int n) { addDraw(Lines, b, n, 2, {}); }
void RecordingRenderingEngine::drawTriangles(const VertexBufferPtr& b, int n, const VertexShaderPtr& s) { addDraw(Triangles, b, n, 3, s); }
void RecordingRenderingEngine::drawTriangles(const VertexBufferPtr& b, int n, unsigned int*) { addDraw(Triangles, b, n, 3, {}); }
void RecordingRenderingEngine::drawTriangles(const VertexBufferPtr& b, int n) { addDraw(Triangles, b, n, 3, {}); }

void RecordingRenderingEngine::repaint() { ++repaints; record("repaint"); }
void RecordingRenderingEngine::bindTexture(const TexturePtr&) { record("bindTexture"); }
void RecordingRenderingEngine::unbindTexture() { record("unbindTexture"); }
const TexturePtr& RecordingRenderingEngine::getBackBufferTexture() const { return backBuffer; }
void RecordingRenderingEngine::setRenderTarget(RenderTarget target)
{
    renderTarget = target;
    record(target == SCREEN ? "setRenderTarget SCREEN" : "setRenderTarget BACK_BUFFER_TEXTURE");
}
void RecordingRenderingEngine::setStereoTarget(StereoTarget target)
{
    stereoTarget = target;
    // Looked up by the enum's numeric value, so the order here must match that of StereoTarget.
    static const char* names[] = {"LEFT", "RIGHT", "BOTH"};
    record(QStringLiteral("setStereoTarget %1").arg(names[target]));
}
void RecordingRenderingEngine::beginPortionRendering() { record("beginPortionRendering"); }
void RecordingRenderingEngine::endPortionRendering() { record("endPortionRendering"); }

TexturePtr RecordingRenderingEngine::createTexture(const QImage& image)
{
    record(QStringLiteral("createTexture %1x%2").arg(image.width()).arg(image.height()));
    // Converted to the same format that FakeTexture::update uses, so read gives back ARGB32 in
    // both cases.
    return TexturePtr(new FakeTexture(image.convertToFormat(QImage::Format_ARGB32)));
}

TexturePtr RecordingRenderingEngine::createTexture(int width, int height, const void* pixels)
{
    record(QStringLiteral("createTexture %1x%2").arg(width).arg(height));
    QImage image(width, height, QImage::Format_ARGB32);
    if (pixels)
        for (int row = 0; row < height; ++row)
            std::memcpy(image.scanLine(height - 1 - row), static_cast<const uchar*>(pixels) + size_t(row) * width * 4,
                        size_t(width) * 4);
    return TexturePtr(new FakeTexture(image));
}

VertexShaderPtr RecordingRenderingEngine::getPointCloudVertexShader(const PointCloudVertexShaderData& data)
{
    // A new shader for each call, so draws made with different settings keep their own data.
    auto shader = QSharedPointer<FakeVertexShader>::create();
    shader->data = data;
    return shader;
}

void RecordingRenderingEngine::print(const TextToPrint& text)
{
    // The argument is const, so a copy gets the viewport in force, replacing the one it carried.
    // The viewport therefore has to be set before printing.
    TextToPrint t = text;
    t.setViewport(viewport);
    texts << t;
    record(QStringLiteral("print %1 %2 %3").arg(t.x).arg(t.y).arg(t.text));
}
void RecordingRenderingEngine::print(int, int, const TextToPrint& text) { print(text); }
void RecordingRenderingEngine::print(int x, int y, const QString& text) { print(TextToPrint(x, y, text, viewport)); }
void RecordingRenderingEngine::drawTextLine(const AltitudeTextLine& line)
{
    textLines << line;
    record(QStringLiteral("drawTextLine %1 %2 %3").arg(line.x).arg(line.y).arg(line.dx));
}
void RecordingRenderingEngine::drawTextLine(int x, int y, int dx) { drawTextLine(AltitudeTextLine(x, y, dx)); }
void RecordingRenderingEngine::setViewCursor(const QCursor& cursor)
{
    // Logs the shape as its Qt number, for example 0 for the arrow and 2 for the cross.
    record(QStringLiteral("setViewCursor %1").arg(int(cursor.shape())));
}
void RecordingRenderingEngine::enableFaceCulling(FaceSide side)
{
    record(side == CLOCKWISE ? "enableFaceCulling CLOCKWISE" : "enableFaceCulling COUNTER_CLOCKWISE");
}
void RecordingRenderingEngine::disableFaceCulling() { record("disableFaceCulling"); }
void RecordingRenderingEngine::renderTexts(QPainter&) { record("renderTexts"); }
// Empties the same list a test inspects, so texts must be read before this call; the "print" lines
// in calls remain.
void RecordingRenderingEngine::clearTextBuffer() { texts.clear(); record("clearTextBuffer"); }
void RecordingRenderingEngine::readPixels(QImage& image)
{
    // Only the size is logged; the caller's image keeps its contents.
    record(QStringLiteral("readPixels %1x%2").arg(image.width()).arg(image.height()));
}

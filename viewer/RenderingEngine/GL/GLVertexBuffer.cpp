#include "RenderingEngine/GL/GLVertexBuffer.h"

#include "RenderingEngine/GL/GLVertexShader.h"
#include "RenderingEngine/RenderingEngineTypes.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QOpenGLFunctions_2_1>

#include <algorithm>

namespace {

std::unique_ptr<QOpenGLBuffer> makeBuffer(int bytes)
{
    auto b = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    if (!b->create())
        return nullptr;
    b->setUsagePattern(QOpenGLBuffer::DynamicDraw);
    b->bind();
    b->allocate(bytes);
    return b;
}

} // namespace

GLVertexBuffer::GLVertexBuffer(QOpenGLFunctions_2_1* f, int cap, bool isTextured, bool withClassInts, bool withNormals)
    : gl(f), capacity(std::max(cap, 0))
{
    for (QOpenGLBuffer* b : {&coords, &colors}) {
        b->create();
        b->setUsagePattern(QOpenGLBuffer::DynamicDraw);
        b->bind();
        b->allocate(capacity * (b == &coords ? 12 : 4));
    }
    if (isTextured)
        texCoords = makeBuffer(capacity * 8);
    if (withNormals)
        normals = makeBuffer(capacity * 12);
    if (withClassInts)
        classInts = makeBuffer(capacity * 12);
    QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
    valid = coords.isCreated() && colors.isCreated();
}

bool GLVertexBuffer::allocate(QOpenGLBuffer& b, int bytes, const void* data, const char* name)
{
    if (!b.create()) {
        qCDebug(lcRender) << "Error in creating QGLBuffer" << name;
        return false;
    }
    b.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    if (!b.bind()) {
        qCDebug(lcRender) << "Error in binding QGLBuffer" << name;
        return false;
    }
    b.allocate(data, bytes);
    return true;
}

GLVertexBuffer::GLVertexBuffer(QOpenGLFunctions_2_1* f, const VertexDataBuilder& builder) : gl(f)
{
    // With indices the count is theirs; never read beyond the builder's arrays.
    capacity = std::min(builder.getCount(), builder.getCapacity());
    if (!allocate(coords, capacity * 12, builder.getCoords(), "coords")
        || !allocate(colors, capacity * 4, builder.getColors(), "colors")) {
        QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
        return;
    }
    if (builder.getTexCoords()) {
        texCoords = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
        if (!allocate(*texCoords, capacity * 8, builder.getTexCoords(), "texCoords"))
            texCoords.reset();
    }
    if (builder.getNormals()) {
        normals = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
        if (!allocate(*normals, capacity * 12, builder.getNormals(), "normals"))
            normals.reset();
    }
    QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
    valid = true;
}

GLVertexBuffer::~GLVertexBuffer() = default;

void GLVertexBuffer::commonBind()
{
    coords.bind();
    gl->glVertexPointer(3, GL_FLOAT, 0, nullptr);
    colors.bind();
    gl->glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    if (texCoords) {
        texCoords->bind();
        gl->glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    }
    if (normals) {
        normals->bind();
        gl->glNormalPointer(GL_FLOAT, 0, nullptr);
    }
    if (classInts) {
        classInts->bind();
        gl->glVertexAttribPointer(CLASS_INT_ATTRIB_INDEX, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
}

void GLVertexBuffer::bind()
{
    gl->glUseProgram(0);
    commonBind();
}

void GLVertexBuffer::bind(const VertexShaderPtr& shader)
{
    auto* s = dynamic_cast<GLVertexShader*>(shader.data());
    if (s)
        s->use();
    else
        gl->glUseProgram(0);
    commonBind();
}

void GLVertexBuffer::enableArrays(bool on)
{
    auto set = [&](GLenum array, bool present) {
        if (!present)
            return;
        if (on)
            gl->glEnableClientState(array);
        else
            gl->glDisableClientState(array);
    };
    set(GL_VERTEX_ARRAY, true);
    set(GL_COLOR_ARRAY, true);
    set(GL_TEXTURE_COORD_ARRAY, texCoords != nullptr);
    set(GL_NORMAL_ARRAY, normals != nullptr);
    if (classInts) {
        if (on)
            gl->glEnableVertexAttribArray(CLASS_INT_ATTRIB_INDEX);
        else
            gl->glDisableVertexAttribArray(CLASS_INT_ATTRIB_INDEX);
    }
}

void GLVertexBuffer::writeVertices(int first, const float* c, const unsigned char* col, const float* ci, int count)
{
    if (!valid || count <= 0)
        return;
    coords.bind();
    coords.write(first * 12, c, count * 12);
    colors.bind();
    colors.write(first * 4, col, count * 4);
    if (ci && classInts) {
        classInts->bind();
        classInts->write(first * 12, ci, count * 12);
    }
    QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
}

void GLVertexBufferWriter::write(const float* coords, const unsigned char* colors, const float* classInts, int count)
{
    const RingWrite plan =
        RingWrite::plan(vertexBuffer->getCapacity(), currentPos, writtenCount, count, wrap);
    const float* ci = wrap ? classInts : nullptr;
    for (const RingWrite::Run& run : {plan.first, plan.second})
        if (run.count > 0)
            vertexBuffer->writeVertices(run.dst, coords + size_t(run.src) * 3, colors + size_t(run.src) * 4,
                                        ci ? ci + size_t(run.src) * 3 : nullptr, run.count);
    currentPos = plan.newPos;
    writtenCount = plan.newWritten;
}

#pragma once
// The OpenGL vertex buffers of the engine: one buffer object per attribute array (dynamic
// draw), allocated once at their capacity and updated with sub-range writes, and their
// linear and circular writers. GUI thread only, with the widget's context current.
#include "RenderingEngine/VertexBuffer.h"
#include "RenderingEngine/VertexDataBuilder.h"

#include <QOpenGLBuffer>

#include <memory>

class QOpenGLFunctions_2_1;

class GLVertexBuffer : public VertexBuffer {
public:
    // An empty buffer of `capacity` vertices.
    GLVertexBuffer(QOpenGLFunctions_2_1* gl, int capacity, bool isTextured, bool hasClassInts, bool hasNormals);
    // A buffer holding the builder's vertices (no class attributes).
    GLVertexBuffer(QOpenGLFunctions_2_1* gl, const VertexDataBuilder& builder);
    ~GLVertexBuffer() override;

    void bind(const VertexShaderPtr& shader) override;
    void bind() override;
    int getCapacity() const override { return capacity; }
    bool isValid() const { return valid; }

    // Enables the client arrays present, draws with `draw`, disables them again.
    template <typename Draw>
    void drawArrays(Draw draw)
    {
        enableArrays(true);
        draw();
        enableArrays(false);
    }

    // Sub-range writes, in vertices.
    void writeVertices(int first, const float* coords, const unsigned char* colors, const float* classInts, int count);
    bool hasClassInts() const { return classInts != nullptr; }

private:
    void commonBind();
    void enableArrays(bool on);
    static bool allocate(QOpenGLBuffer& buffer, int bytes, const void* data, const char* name);

    QOpenGLFunctions_2_1* gl;
    QOpenGLBuffer coords{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer colors{QOpenGLBuffer::VertexBuffer};
    std::unique_ptr<QOpenGLBuffer> texCoords;
    std::unique_ptr<QOpenGLBuffer> normals;
    std::unique_ptr<QOpenGLBuffer> classInts;
    int capacity = 0;
    bool valid = false;
};

// Linear (drops what does not fit) or circular (keeps the newest vertices) writes into a
// GLVertexBuffer. Linear writers never write class attributes.
class GLVertexBufferWriter : public CircularVertexBufferWriter {
public:
    GLVertexBufferWriter(QSharedPointer<GLVertexBuffer> buffer, bool circular)
        : vertexBuffer(std::move(buffer)), wrap(circular)
    {
    }
    void reset() override { currentPos = writtenCount = 0; }
    void write(const float* coords, const unsigned char* colors, const float* classInts, int count) override;
    int getCount() const override { return writtenCount; }

private:
    QSharedPointer<GLVertexBuffer> vertexBuffer;
    bool wrap;
    int currentPos = 0;
    int writtenCount = 0;
};

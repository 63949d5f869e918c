#pragma once
// Small one-off geometry built vertex by vertex on the CPU and uploaded into a new vertex
// buffer by the engine (createVertexBuffer). Made, filled and turned into a buffer within
// one drawing call. One thread (the GUI thread).
//
// xyz() starts the next vertex; the attribute calls that follow set that vertex. At the
// capacity further vertices are dropped and their attribute calls overwrite the last stored
// vertex. Calls chain: builder->xyz(x, y, z).rgb(color).
#include <QColor>
#include <QSharedPointer>

#include <vector>

class VertexDataBuilder {
public:
    virtual ~VertexDataBuilder() = default;
    virtual VertexDataBuilder& xyz(float x, float y, float z) = 0;
    virtual VertexDataBuilder& rgb1(float r, float g, float b) = 0;
    virtual VertexDataBuilder& rgb255(unsigned char r, unsigned char g, unsigned char b) = 0;
    virtual VertexDataBuilder& rgb(const QColor& color) = 0;
    virtual VertexDataBuilder& rgba1(float r, float g, float b, float a) = 0;
    virtual VertexDataBuilder& rgba255(unsigned char r, unsigned char g, unsigned char b,
                                       unsigned char a) = 0;
    virtual VertexDataBuilder& rgba(const QColor& color) = 0;
    // Also makes the vertex opaque white.
    virtual VertexDataBuilder& tex(float u, float v) = 0;
    virtual VertexDataBuilder& normal(float x, float y, float z) = 0;
    virtual void index(unsigned int id) = 0;
    virtual void normalIndex(unsigned int id) = 0;
    // The number of indices when there are any, else the number of vertices stored.
    virtual int getCount() const = 0;
    // The most vertices the arrays hold; an upload never reads beyond it.
    virtual int getCapacity() const = 0;
    virtual const void* getVertices() const = 0;
    // 3 floats, 4 bytes, 2 floats and 3 floats per vertex; null for arrays never made.
    virtual const float* getCoords() const = 0;
    virtual const unsigned char* getColors() const = 0;
    virtual const float* getTexCoords() const = 0;
    virtual const float* getNormals() const = 0;
    virtual const std::vector<unsigned int>& getIndices() const = 0;
};

using VertexDataBuilderPtr = QSharedPointer<VertexDataBuilder>;

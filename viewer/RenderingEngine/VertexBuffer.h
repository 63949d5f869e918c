#pragma once
// A vertex buffer on the GPU, its writers, and the ring arithmetic they share. Buffers keep
// separate arrays per attribute (coordinates, colours, texture coordinates, normals, class
// attributes), so writers update coordinates and colours without touching the rest. GUI
// thread only, with the engine's context current; released with the last reference.
#include <QSharedPointer>

class VertexShader;
using VertexShaderPtr = QSharedPointer<VertexShader>;

class VertexBuffer {
public:
    virtual ~VertexBuffer() = default;
    // Makes the buffer's arrays current for the next draw, with or without the shader.
    virtual void bind(const VertexShaderPtr& shader) = 0;
    virtual void bind() = 0;
    // Vertices the buffer was made for.
    virtual int getCapacity() const = 0;
};
using VertexBufferPtr = QSharedPointer<VertexBuffer>;

// Writes points (3 floats, 4 colour bytes and, optionally, 3 class-attribute floats each)
// into a buffer. reset() moves back to the start; the buffer's contents stay.
class VertexBufferWriter {
public:
    virtual ~VertexBufferWriter() = default;
    virtual void reset() = 0;
    virtual void write(const float* coords, const unsigned char* colors, const float* classInts,
                       int count) = 0;
    // Vertices holding data, at most the capacity.
    virtual int getCount() const = 0;
};
using VertexBufferWriterPtr = QSharedPointer<VertexBufferWriter>;

// The same contract, wrapping around: the buffer keeps the newest `capacity` vertices.
class CircularVertexBufferWriter : public VertexBufferWriter {};
using CircularVertexBufferWriterPtr = QSharedPointer<CircularVertexBufferWriter>;

// Where `count` new items go in a store of `capacity` places, from place `pos`: at most two
// runs (the second from place 0), then the new position and count. With `wrap` false the
// items beyond the end are dropped instead (linear writers). A capacity below 1 takes
// nothing.
struct RingWrite {
    struct Run {
        int dst = 0;    // first place written
        int src = 0;    // first item taken
        int count = 0;  // items in the run
    };
    Run first;
    Run second;
    int newPos = 0;
    int newWritten = 0;

    static RingWrite plan(int capacity, int pos, int written, int count, bool wrap);
};

#pragma once
// A batch of points as a structure of arrays of fixed capacity, handed out by the
// PointsBufferPool and given back to it when the last PointsBufferPtr goes away. Producers
// set pointsCount and the contains flags of every fill: a reused buffer keeps those of its
// previous fill. A buffer is filled by one thread and read afterwards; several threads may
// read one buffer (the in-memory cache) as long as nobody writes it.
#include "fileio/ClassCode.h"

#include <QMetaType>
#include <QSharedPointer>

// Data-type bits, combined into the `dataTypes` argument of the points providers.
enum DataType : unsigned int {
    DT_NONE = 0x00000000,
    DT_COORDS = 0x00000001,
    DT_COLORS = 0x00000002,
    DT_INTENSITIES = 0x00000004,
    DT_CLASSES = 0x00000008,
    DT_ATTRIBUTES = 0x00000010, // a flag only: no array carries data for it
    DT_IDS = 0x00000020,
    DT_LASTS = 0x00000040,
    DT_ALL = 0xffffffff
};

class PointsBufferPool;

struct PointsBuffer {
    explicit PointsBuffer(int capacity, PointsBufferPool* owner = nullptr)
        : maxPointsCount(capacity), pool(owner)
    {
    }
    // Gives the arrays back to the pool that made the buffer.
    ~PointsBuffer();
    PointsBuffer(const PointsBuffer&) = default;
    PointsBuffer& operator=(const PointsBuffer&) = delete;

    const int maxPointsCount;
    int pointsCount = 0;
    bool containsCoords = false;
    bool containsColors = false;
    bool containsIntensities = false;
    bool containsClasses = false;
    bool containsAttributes = false;
    bool containsIds = false;
    bool containsLasts = false;
    float* coords = nullptr;          // x, y, z per point, relative to the global origin
    unsigned char* colors = nullptr;  // r, g, b, a per point; alpha 0 = not drawn
    float* intensities = nullptr;
    ClassCode* classes = nullptr;
    unsigned int* ids = nullptr;      // 0-based index of the point in its source file
    bool* isLasts = nullptr;

    PointsBufferPool* pool; // not owning; null for a record that is not the pool's
};

using PointsBufferPtr = QSharedPointer<PointsBuffer>;

Q_DECLARE_METATYPE(PointsBufferPtr)

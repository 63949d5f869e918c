#pragma once
// The buffered writer of one cube file: collects up to 32768 points and writes them as one
// portion. Its buffers start small and grow to a portion as points arrive (never zeroed: what
// is copied in is all they hold), so that the many nearly empty cubes at a cloud's edges cost
// little memory. Whether the file holds ids and last-return flags is fixed when its first
// portion is written, from whether its first points came with them. One thread at a time.
#include "PointsInternal/CacheFileWriter.h"

#include <QSharedPointer>

#include <memory>

class PointCacheBox {
public:
    PointCacheBox(QString fileName, SVector3d origin, SDoubleBBox bbox);

    void writePoint(const float* point, const SRGBA* color, const float* inten, const short* cla,
                    const int* id = nullptr, const bool* isLast = nullptr);
    // n points at once, as n calls of writePoint would store them (ids and isLasts: one per
    // point, or null).
    void writePoints(int n, const float* points, const SRGBA* colors, const float* intens, const short* clas,
                     const int* ids = nullptr, const bool* isLasts = nullptr);
    // Writes the buffered points and finishes the file (flushed); throws on a write error.
    void flush();
    QString getFileName() const { return cacheFileWriter.getFileName(); }
    int bufferedPoints() const { return numberOfPointsInBuffers; }

private:
    void writeBuffersToFile();
    void grow();

    CacheFileWriter cacheFileWriter;
    std::unique_ptr<float[]> pointBuffer;
    std::unique_ptr<SRGBA[]> colorBuffer;
    std::unique_ptr<float[]> intenBuffer;
    std::unique_ptr<short[]> clasBuffer;
    std::unique_ptr<int[]> idBuffer;        // allocated at the first point with an id
    std::unique_ptr<bool[]> isLastBuffer;   // allocated at the first point with a last flag
    int numberOfPointsInBuffers = 0;
    int capacity = 0;
};

using PointCacheBoxPtr = QSharedPointer<PointCacheBox>;

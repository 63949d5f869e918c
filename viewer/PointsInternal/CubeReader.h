#pragma once
// Delivers the points of one cube in their stored order for a cube points provider: moves
// them from the cube's origin to the global origin of the pass and, in a display pass, colours
// them, keeping the colours of costly modes in its display cache. Owned by one provider and
// used by the thread reading that provider; displayParamsChanged() is thread-safe.
#include "Common/BaseClass.h"
#include "fileio/ClassCode.h"
#include "Common/GeometryStructs.h"
#include "PointsInternal/DisplayCache.h"
#include "PointsInternal/IDisplayCalc.h"
#include "PointsInternal/PointsBuffer.h"

#include <memory>
#include <optional>

class QReadWriteLock;

// The arrays a reader writes into; a null array is not wanted.
struct CubeReadArrays {
    float* coords = nullptr;
    unsigned char* colors = nullptr;
    float* intensities = nullptr;
    ClassCode* classes = nullptr;
    unsigned int* ids = nullptr;
    bool* isLasts = nullptr;
};

class CubeReader {
public:
    virtual ~CubeReader();
    CubeReader(const CubeReader&) = delete;
    CubeReader& operator=(const CubeReader&) = delete;

    // A plain pass from the first point, its coordinates made relative to `globalOrigin`.
    void reset(const SVector3d& globalOrigin);
    // A display pass in `displayMode`, coloured by `calc`: a new mode drops the cached colours.
    void reset(const SVector3d& globalOrigin, DisplayMode displayMode, std::unique_ptr<IDisplayCalc> calc);
    virtual bool containsIds() = 0;
    virtual bool containsLasts() = 0;

    SDoubleBBox getBBox() const { return bbox; }
    int getPointsCount() const { return pointsCount; }
    void setDedicatedColor(SRGBA color) { dedicatedColor = color; }
    // Thread-safe: the cached colours are dropped at the next reset.
    void displayParamsChanged() { displayCache->clear(); }
    // Gives the source buffer back to the pool.
    void releaseMemory() { sourceBuffer.reset(); }
    // Writes up to `max` points at position `at` of the arrays; returns how many.
    int readPoints(int max, int at, const CubeReadArrays& arrays);

    // The display cache, for tests and diagnostics.
    DisplayCache& getDisplayCache() { return *displayCache; }

protected:
    CubeReader();
    // Back to the first point of the cube; subclasses rewind their source too.
    virtual void rewind();
    // Makes the next block of the cube the source buffer, reading only the wanted arrays;
    // sets sourceBufferLeft to 0 at the end of the cube.
    virtual void prepareNextBuffer(bool containsCoords, bool containsColors, bool containsIntens,
                                   bool containsClasses, bool containsIds, bool containsLasts) = 0;
    // A lock the source buffers' writers take (the in-memory editor); null when none.
    virtual QReadWriteLock* sourceLock() { return nullptr; }

    SDoubleBBox bbox;
    int pointsCount = 0;
    SVector3d pointsOrigin;
    PointsBufferPtr sourceBuffer;
    int sourceBufferPos = 0;
    int sourceBufferLeft = 0;
    std::unique_ptr<DisplayCache> displayCache;
    std::optional<DisplayMode> lastDisplayMode;
    int pointsLeftCount = 0;
    std::unique_ptr<IDisplayCalc> displayCalc;
    bool displayPass = false;
    SRGBA dedicatedColor{255, 255, 255, 255};

private:
    int copyPointsFromBuffer(int max, int at, const CubeReadArrays& arrays);
    void shiftPointsInBuffer(float* coords, int count) const;
    void calcColorsInBuffer(float* coords, unsigned char* colors, const float* intensities,
                            const ClassCode* classes, int count);

    // The move from the cube's origin to the pass's global origin, formed in double and
    // rounded to float once, so every point of a cube moves by the same amount.
    float shift[3] = {0.0f, 0.0f, 0.0f};
};

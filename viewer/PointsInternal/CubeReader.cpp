/*
 * Delivers one cube's points in their stored order, a source buffer at a time. reset() sets the
 * shift to the pass's origin and rewinds; readPoints() then alternates between
 * prepareNextBuffer(), which supplies the source buffer, and copyPointsFromBuffer(), which copies
 * a run, shifts it and colours it in the caller's arrays. Colours computed for some display modes
 * stay in displayCache from pass to pass, which works because every pass begins at the cube's
 * first point.
 */
#include "PointsInternal/CubeReader.h"

#include "PointsInternal/CubePointsProvider.h"
#include "PointsInternal/DisplayCacheRAM.h"

#include <QReadLocker>

#include <algorithm>
#include <cstring>

CubeReader::CubeReader() : displayCache(std::make_unique<DisplayCacheRAM>()) {}

CubeReader::~CubeReader() = default;

void CubeReader::rewind()
{
    // Dropping the calculator makes every rewound pass a plain one; the display reset() sets it
    // again afterwards.
    displayCalc.reset();
    displayPass = false;
    pointsLeftCount = pointsCount;
    // With nothing left in the source buffer, the next read has to prepare one from the start of
    // the cube.
    sourceBufferLeft = 0;
    displayCache->resetCounter();
}

void CubeReader::reset(const SVector3d& globalOrigin)
{
    // Subtracted in double and only then narrowed: origins at 500100 and 500000 give a shift of
    // 100, whereas floats of large coordinates would already have lost precision.
    shift[0] = float(pointsOrigin.x - globalOrigin.x);
    shift[1] = float(pointsOrigin.y - globalOrigin.y);
    shift[2] = float(pointsOrigin.z - globalOrigin.z);
    rewind();
}

void CubeReader::reset(const SVector3d& globalOrigin, DisplayMode displayMode, std::unique_ptr<IDisplayCalc> calc)
{
    // Cached colours hold for one mode only. A pass in the same mode as the last display pass
    // keeps them, even with a plain pass in between.
    if (!lastDisplayMode || *lastDisplayMode != displayMode) {
        displayCache->clear();
        lastDisplayMode = displayMode;
    }
    reset(globalOrigin); // carries the clear out: the pass starts with an empty cache
    // Must follow the reset above, whose rewind() clears both members.
    displayCalc = std::move(calc);
    displayPass = true;
}

int CubeReader::readPoints(int max, int at, const CubeReadArrays& arrays)
{
    const int n = std::min(max, pointsLeftCount);
    if (n <= 0)
        return 0;
    int read = 0;
    while (read < n) {
        if (sourceBufferLeft <= 0) {
            prepareNextBuffer(arrays.coords, arrays.colors, arrays.intensities, arrays.classes,
                              arrays.ids, arrays.isLasts);
            // A source that yields nothing ends the read early. The caller gets the smaller count,
            // and pointsLeftCount falls only by what was delivered.
            if (sourceBufferLeft <= 0)
                break;
        }
        const int copied = copyPointsFromBuffer(n - read, at + read, arrays);
        // Without this stop a full destination would keep the loop running for ever, since `read`
        // would no longer grow.
        if (copied == 0)
            break;
        read += copied;
    }
    pointsLeftCount -= read;
    return read;
}

int CubeReader::copyPointsFromBuffer(int max, int at, const CubeReadArrays& a)
{
    int k = std::min(max, sourceBufferLeft);
    // The run ends where the source buffer does: from position 90 of 100 points, a wish for 20
    // becomes 10.
    if (sourceBufferPos + k > sourceBuffer->pointsCount)
        k = std::max(0, sourceBuffer->pointsCount - sourceBufferPos);
    const int capacity = CubePointsProvider::renderingCapacity();
    // The destination arrays hold `capacity` points: at 199990 of 200000, at most 10 more fit.
    if (at + k > capacity)
        k = std::max(0, capacity - at);
    if (k == 0)
        return 0;
    const PointsBuffer& s = *sourceBuffer;
    const size_t p = size_t(sourceBufferPos);
    const size_t n = size_t(k);
    {
        // The in-memory editor writes classes into shared source buffers from the GUI thread.
        QReadWriteLock* lock = sourceLock();
        std::optional<QReadLocker> guard;
        if (lock)
            guard.emplace(lock);
        if (a.coords)
            std::memcpy(a.coords + 3 * size_t(at), s.coords + 3 * p, 3 * n * sizeof(float));
        if (a.colors)
            std::memcpy(a.colors + 4 * size_t(at), s.colors + 4 * p, 4 * n);
        if (a.intensities)
            std::memcpy(a.intensities + at, s.intensities + p, n * sizeof(float));
        if (a.classes)
            std::memcpy(a.classes + at, s.classes + p, n * sizeof(ClassCode));
        if (a.ids)
            std::memcpy(a.ids + at, s.ids + p, n * sizeof(unsigned int));
        if (a.isLasts)
            std::memcpy(a.isLasts + at, s.isLasts + p, n * sizeof(bool));
    }
    // Shifting and colouring work on the copy, after the lock is released, so the source keeps its
    // own coordinates for later passes with another origin. The shift comes first, so the
    // calculator sees coordinates relative to the pass's origin.
    if (a.coords)
        shiftPointsInBuffer(a.coords + 3 * size_t(at), k);
    if (a.colors)
        calcColorsInBuffer(a.coords ? a.coords + 3 * size_t(at) : nullptr, a.colors + 4 * size_t(at),
                           a.intensities ? a.intensities + at : nullptr,
                           a.classes ? a.classes + at : nullptr, k);
    sourceBufferLeft -= k;
    sourceBufferPos += k;
    return k;
}

void CubeReader::shiftPointsInBuffer(float* coords, int count) const
{
    const float dx = shift[0];
    const float dy = shift[1];
    const float dz = shift[2];
    if (dx == 0.0f && dy == 0.0f && dz == 0.0f)
        return;
    for (int i = 0; i < count; ++i) {
        coords[3 * i] += dx;
        coords[3 * i + 1] += dy;
        coords[3 * i + 2] += dz;
    }
}

void CubeReader::calcColorsInBuffer(float* coords, unsigned char* colors, const float* intensities,
                                    const ClassCode* classes, int count)
{
    // In a plain pass the colours stay as copied from the source.
    if (!displayPass || !displayCalc || !lastDisplayMode)
        return;
    displayCalc->setDedicatedColor(dedicatedColor);
    // These three modes are computed afresh on every read and bypass the display cache, so a
    // changed dedicated colour takes effect at once.
    switch (*lastDisplayMode) {
    case dmClassification:
    case dmRGB:
    case dmDedicated:
        displayCalc->calcAndOverwriteColors(coords, colors, intensities, classes, count);
        return;
    default:
        break;
    }
    // The i-th point of a pass is always the i-th point of the cube, so the i-th cached
    // colour belongs to it.
    const int cached = displayCache->numOfPointsLeftInCache();
    // Only the points beyond the cached ones are computed: with 60 cached and 100 wanted, `from`
    // is 60 and 40 colours are computed and saved. The pointers advance by `from` points, 3 floats
    // or 4 bytes each.
    if (cached < count) {
        const int from = std::max(0, cached);
        displayCalc->calcAndOverwriteColors(coords ? coords + 3 * from : nullptr, colors + 4 * from,
                                            intensities ? intensities + from : nullptr,
                                            classes ? classes + from : nullptr, count - from);
        displayCache->saveColorsFrom(colors + 4 * from, count - from);
    }
    // Loads the whole run, replacing the source colours that still stand in the first `from`
    // places.
    displayCache->loadColorsInto(colors, count);
}

#pragma once
// Writes one cube file: the header at begin, then one planar portion per writeBuffers call.
// Every write, seek, resize and flush is checked: a failure throws std::runtime_error naming
// the file and what failed, so that a cache with a broken cube is never taken as complete.
// One thread at a time (the file comes from the calling thread's open-file pool).
#include "fileio/ClassCode.h"
#include "PointsInternal/CacheFile.h"

struct SCubeDigest;

class CacheFileWriter : public CacheFile {
public:
    CacheFileWriter(QString fileName, SVector3d origin, SDoubleBBox bbox);

    // The points of a full portion, written into the header at begin: the writers' size
    // unless set (a rewrite in place keeps the size of the cube it rewrites). 1 .. 32768;
    // throws std::invalid_argument otherwise.
    void setPortionSize(int points);
    // Starts writing. With overwrite the file is cut back to its header; the header is
    // always (re)written from the flags, the portion size, the box and the origin.
    void begin(bool containsIds, bool overwrite = true, bool containsLasts = false);
    // Writes n points as one portion at the object's position: callers pass a full portion
    // in every call but the last. ids and lasts are written only when the file has them.
    // Nothing when idle or n is 0.
    void writeBuffers(const float* points, const SRGBA* colors, const float* intensities,
                      const ClassCode* classes, const int* ids, const bool* lasts, int n);
    // Flushes the file to the system and returns to idle.
    void finish();
    // The whole file at once, in place of begin, writeBuffers and finish: `image` holds
    // kHeaderSize bytes of room for the header (filled here from the flags, the portion size,
    // the box and the origin), then the portions of `points` points as writeBuffers lays them
    // out. Written in one write; the file ends with it. Idle afterwards.
    void writeWhole(char* image, qint64 points, bool containsIds, bool containsLasts);

    // The digests of what this writer writes from here on are kept in `into` (CubeDigest), taken
    // of the bytes in memory as they are written: for a file written whole, from its header
    // (begin with overwrite, or writeWhole). Null: none kept.
    void keepDigest(SCubeDigest* into) { digest = into; }

private:
    void writeHeader();
    void fillHeader(char* header) const;
    void writeChecked(QFile& file, const void* data, qint64 bytes, const char* what);

    SCubeDigest* digest = nullptr;
};

#pragma once
// One cube file of a cube cache: a 79-byte header (flags, portion size, the cube's box and
// the cache origin) and the points in planar portions of up to 32768 points. This base holds
// what readers and writers share: the header fields and the object's own byte position. It
// keeps no file handle: every access fetches the file from the calling thread's open-file
// pool by its path, so the pool may close and reopen it between calls. Positions are 64-bit,
// so cube files above 2 GiB read and write at the right offsets.
// One thread at a time.
#include "Common/GeometryStructs.h"

#include <QString>
#include <QtGlobal>

class QFile;

class CacheFile {
public:
    // The portion size writers write, and the least room callers' arrays must have.
    static uint getBufferSize();

    bool hasBegin() const { return isWorking; }
    QString getFileName() const { return fileName; }
    SDoubleBBox getBoundingBox() const { return bbox; }
    SVector3d getOrigin() const { return origin; }
    bool getContainsIds() const { return containsIds; }
    bool getContainsLasts() const { return containsLasts; }
    int getPortionSize() const { return bufferPointsCount; }

    // (file size - 79) div record size, 0 for a file of 79 bytes or less, from the current
    // flags (read the header first).
    qint64 getNumberOfPointsInFile() const;
    // The next portion read or written is portion k (0 ... C div P).
    void skipToPortion(qint64 k);
    void skipToLastPortion();

protected:
    explicit CacheFile(QString fileName);

    void begin();
    void finish();
    // Seek the pooled file to filePos when its position differs.
    void checkFilePos(QFile& file);
    void updateFilePos(QFile& file);
    static int getHeaderSizeInBytes();
    int getSinglePointSizeInBytes() const;
    qint64 getBufferSizeInBytes() const;

    QString fileName;
    SDoubleBBox bbox;
    SVector3d origin;
    bool containsColors = true;
    bool containsIntens = true;
    bool containsClass = true;
    bool containsIds = false;
    bool containsLasts = false;
    int bufferPointsCount;
    qint64 bufferId = 0;        // the portion read or written next
    bool isWorking = false;     // between begin and finish
    qint64 filePos = 0;         // this object's byte position in the file
};

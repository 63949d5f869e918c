#include "PointsInternal/CacheFileWriter.h"

#include "PointsInternal/CubeDigest.h"
#include "PointsInternal/detail/CubeFileLayout.h"
#include "PointsInternal/detail/FileFailure.h"

#include "Common/TempFilePool.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QFile>

#include <cstring>
#include <stdexcept>

using namespace CubeFileLayout;

namespace {

[[noreturn]] void fail(const QString& fileName, const std::string& what, const QFile& file)
{
    FileFailure::throwFor("CacheFileWriter - " + fileName.toStdString() + ": " + what, file);
}

QFile& openedForWriting(const QString& fileName)
{
    QFile& file = TempFilePool::getInstance().getTempFile(fileName);
    if (!file.isOpen())
        fail(fileName, "cannot open the cube file for writing", file);
    return file;
}

} // namespace

CacheFileWriter::CacheFileWriter(QString name, SVector3d cacheOrigin, SDoubleBBox cubeBox)
    : CacheFile(std::move(name))
{
    origin = cacheOrigin;
    bbox = cubeBox;
}

void CacheFileWriter::setPortionSize(int points)
{
    if (points <= 0 || points > kPortionPoints)
        throw std::invalid_argument("CacheFileWriter::setPortionSize - " + fileName.toStdString() + ": portion size "
                                    + std::to_string(points) + " is outside 1.." + std::to_string(kPortionPoints));
    bufferPointsCount = points;
}

void CacheFileWriter::begin(bool withIds, bool overwrite, bool withLasts)
{
    CacheFile::begin();
    containsIds = withIds;
    containsLasts = withLasts;
    if (!containsLasts)
        qCDebug(lcCache) << "CacheFileWriter::begin - containsLasts = false";
    if (overwrite) {
        QFile& file = openedForWriting(fileName);
        if (!file.resize(kHeaderSize))
            fail(fileName, "cannot cut the cube file back to its header", file);
    }
    writeHeader();
}

void CacheFileWriter::fillHeader(char* header) const
{
    header[kIdsAbsentOffset] = containsIds ? 0 : 1;
    header[kLastsAbsentOffset] = containsLasts ? 0 : 1;
    header[kReservedOffset] = 1;
    qToLittleEndian<qint32>(bufferPointsCount, header + kPortionSizeOffset);
    const double box[6] = {bbox.m_XMin, bbox.m_XMax, bbox.m_YMin,
                           bbox.m_YMax, bbox.m_ZMin, bbox.m_ZMax};
    for (int i = 0; i < 6; ++i)
        putF64(header + kBoxOffset + 8 * i, box[i]);
    putF64(header + kOriginOffset, origin.x);
    putF64(header + kOriginOffset + 8, origin.y);
    putF64(header + kOriginOffset + 16, origin.z);
}

void CacheFileWriter::writeHeader()
{
    if (!isWorking)
        return;
    char header[kHeaderSize];
    fillHeader(header);
    QFile& file = openedForWriting(fileName);
    if (!file.seek(0))
        fail(fileName, "cannot seek to the header", file);
    writeChecked(file, header, kHeaderSize, "header");
    if (!file.flush())
        fail(fileName, "cannot flush the header", file);
    filePos = kHeaderSize;
    if (digest) {
        digest->header = CubeDigest::ofHeader(header);
        digest->portions.clear();
        digest->bytes = kHeaderSize;
    }
}

void CacheFileWriter::writeWhole(char* image, qint64 points, bool withIds, bool withLasts)
{
    CacheFile::begin();
    containsIds = withIds;
    containsLasts = withLasts;
    fillHeader(image);
    const qint64 bytes = kHeaderSize + points * getSinglePointSizeInBytes();
    QFile& file = openedForWriting(fileName);
    if (!file.seek(0))
        fail(fileName, "cannot seek to the header", file);
    writeChecked(file, image, bytes, "header and points");
    // What lay past the new end (a file that held more) goes, as a rewrite from the header does.
    if (file.size() != bytes && !file.resize(bytes))
        fail(fileName, "cannot cut the cube file back to its points", file);
    if (!file.flush())
        fail(fileName, "cannot flush the cube file", file);
    updateFilePos(file);
    bufferId = points / bufferPointsCount + 1;
    CacheFile::finish();
    if (digest)
        *digest = CubeDigest::ofImage(image, points, bufferPointsCount, withIds, withLasts);
}

void CacheFileWriter::writeBuffers(const float* points, const SRGBA* colors,
                                   const float* intensities, const ClassCode* classes,
                                   const int* ids, const bool* lasts, int n)
{
    if (!isWorking || n <= 0)
        return;
    QFile& file = openedForWriting(fileName);
    checkFilePos(file);
    // Arrays that lie one after the other in memory, as the portion lays them out (a full
    // portion of the cube builder's), go in one write.
    const char* coordBytes = reinterpret_cast<const char*>(points);
    const qint64 base = qint64(n) * (kCoordBytes + kColorBytes + kIntensityBytes + kClassBytes);
    const bool adjacent = points && colors && intensities && classes
                          && reinterpret_cast<const char*>(colors) == coordBytes + qint64(n) * kCoordBytes
                          && reinterpret_cast<const char*>(intensities)
                                 == coordBytes + qint64(n) * (kCoordBytes + kColorBytes)
                          && reinterpret_cast<const char*>(classes)
                                 == coordBytes + qint64(n) * (kCoordBytes + kColorBytes + kIntensityBytes);
    if (adjacent) {
        writeChecked(file, points, base, "points");
    } else {
        writeChecked(file, points, qint64(n) * kCoordBytes, "coordinates");
        writeChecked(file, colors, qint64(n) * kColorBytes, "colours");
        writeChecked(file, intensities, qint64(n) * kIntensityBytes, "intensities");
        writeChecked(file, classes, qint64(n) * kClassBytes, "classes");
    }
    if (containsIds)
        writeChecked(file, ids, qint64(n) * kIdBytes, "point ids");
    if (containsLasts)
        writeChecked(file, lasts, qint64(n) * kLastBytes, "last-return flags");
    // Flushed per portion: the pool may close this handle at any time, and an error found
    // by that close would go unreported.
    if (!file.flush())
        fail(fileName, "cannot flush portion " + std::to_string(bufferId), file);
    updateFilePos(file);
    if (digest) {
        digest->portions.push_back(CubeDigest::ofPortion(digest->header, bufferId, points, colors, intensities,
                                                         containsIds ? ids : nullptr,
                                                         containsLasts ? lasts : nullptr, n));
        digest->bytes = filePos;
    }
    ++bufferId;
}

void CacheFileWriter::finish()
{
    if (isWorking) {
        QFile& file = openedForWriting(fileName);
        if (!file.flush())
            fail(fileName, "cannot flush the cube file", file);
    }
    CacheFile::finish();
}

void CacheFileWriter::writeChecked(QFile& file, const void* data, qint64 bytes, const char* what)
{
    if (bytes == 0)
        return;
    if (!data)
        throw std::invalid_argument("CacheFileWriter::writeBuffers - " + fileName.toStdString()
                                    + ": no " + what + " given for a file that holds them");
    const qint64 written = file.write(static_cast<const char*>(data), bytes);
    if (written != bytes)
        fail(fileName,
             std::string("wrote ") + std::to_string(written) + " of " + std::to_string(bytes)
                 + " bytes of " + what + " at offset " + std::to_string(filePos),
             file);
}

#include "PointsInternal/CacheFileReader.h"

#include "PointsInternal/CubeDigest.h"
#include "PointsInternal/detail/CubeFileLayout.h"

#include "Common/TempFilePool.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace CubeFileLayout;

namespace {

void readChecked(QFile& file, const QString& fileName, void* into, qint64 bytes, const char* what,
                 qint64 portion)
{
    const qint64 got = into ? file.read(static_cast<char*>(into), bytes)
                            : (file.seek(file.pos() + bytes) ? bytes : -1);
    if (got != bytes)
        throw std::runtime_error("CacheFileReader::readBuffers - " + fileName.toStdString()
                                 + ": portion " + std::to_string(portion) + " ends inside its "
                                 + what + " (" + std::to_string(got) + " of "
                                 + std::to_string(bytes) + " bytes)");
}

// A class code a cube holds only by damage: one its source cannot hold (a LAS classification
// byte, or a text cloud's 16-bit field). Classes keep no digest (edits rewrite them in place),
// so this is their proof.
void checkClasses(const ClassCode* classes, qint64 n, quint16 highest, const QString& fileName, qint64 portion)
{
    if (!classes || highest == kWideHighestClass)
        return;
    for (qint64 i = 0; i < n; ++i)
        if (classes[i] > highest)
            throw std::runtime_error("CacheFileReader::readBuffers - " + fileName.toStdString() + ": portion "
                                     + std::to_string(portion) + " holds class code "
                                     + std::to_string(classes[i]) + ", which its source cannot hold (0 to "
                                     + std::to_string(highest) + ")");
}

} // namespace

CacheFileReader::CacheFileReader(QString name)
    : CacheFile(std::move(name))
{
}

void CacheFileReader::begin()
{
    CacheFile::begin();
    readHeader();
}

void CacheFileReader::finish()
{
    CacheFile::finish();
}

void CacheFileReader::readHeader()
{
    if (!isWorking)
        return;
    QFile& file = TempFilePool::getInstance().getReadOnlyTempFile(fileName);
    if (!file.isOpen()) {
        isWorking = false;
        throw std::runtime_error("CacheFileReader::readHeader - " + fileName.toStdString()
                                 + ": cannot be opened: " + file.errorString().toStdString());
    }
    char header[kHeaderSize];
    const qint64 got = file.seek(0) ? file.read(header, kHeaderSize) : -1;
    if (got != kHeaderSize) {
        isWorking = false;
        throw std::runtime_error("CacheFileReader::readHeader - " + fileName.toStdString()
                                 + ": header has " + std::to_string(qMax<qint64>(got, 0))
                                 + " bytes, expected " + std::to_string(kHeaderSize));
    }
    if (proof && CubeDigest::ofHeader(header) != proof->header()) {
        isWorking = false;
        throw std::runtime_error("CacheFileReader::readHeader - " + fileName.toStdString()
                                 + ": the header is not the one the cache's build wrote");
    }
    const Header fields = parseHeader(header);
    const qint32 portion = fields.portionSize;
    // Callers size their arrays for getBufferSize() points: a larger portion would overrun them.
    if (portion <= 0 || portion > kPortionPoints) {
        isWorking = false;
        throw std::runtime_error("CacheFileReader::readHeader - " + fileName.toStdString()
                                 + ": portion size " + std::to_string(portion)
                                 + " is outside 1.." + std::to_string(kPortionPoints));
    }
    containsIds = fields.ids;
    containsLasts = fields.lasts;
    // Only the viewer's conversion of a LAS file writes ids: what a record that does not say
    // the source's classes (an earlier build's, or none) leaves to the cube itself.
    const std::optional<quint16> recorded = proof ? proof->highestClass() : std::nullopt;
    highestClass = recorded ? *recorded : (containsIds ? kLasHighestClass : kWideHighestClass);
    bufferPointsCount = portion;
    bbox.m_XMin = fields.box[0];
    bbox.m_XMax = fields.box[1];
    bbox.m_YMin = fields.box[2];
    bbox.m_YMax = fields.box[3];
    bbox.m_ZMin = fields.box[4];
    bbox.m_ZMax = fields.box[5];
    origin.x = fields.origin[0];
    origin.y = fields.origin[1];
    origin.z = fields.origin[2];
    filePos = kHeaderSize;
}

uint CacheFileReader::readBuffers(float* points, SRGBA* colors, float* intensities,
                                  ClassCode* classes, int* ids, bool* lasts)
{
    if (!isWorking)
        return 0;
    const qint64 count = getNumberOfPointsInFile();
    const qint64 last = count / bufferPointsCount;
    const qint64 n = bufferId == last ? count % bufferPointsCount
                                      : (bufferId < last ? bufferPointsCount : 0);
    if (n == 0)
        return 0;

    QFile& file = TempFilePool::getInstance().getReadOnlyTempFile(fileName);
    if (!file.isOpen())
        throw std::runtime_error("CacheFileReader::readBuffers - " + fileName.toStdString()
                                 + ": cannot be opened: " + file.errorString().toStdString());
    checkFilePos(file);
    // Ids are what an edit writes into the user's file by: proven at every read that asks for
    // them, so a cube changed on disk since its first read never sends an edit elsewhere.
    if (proof && (!proof->proven(bufferId) || (ids && containsIds)))
        readProven(file, n, points, colors, intensities, classes, ids, lasts);
    else
        readPlain(file, n, points, colors, intensities, classes, ids, lasts);
    updateFilePos(file);
    if (bufferId == last)
        finish();
    ++bufferId;
    return uint(n);
}

void CacheFileReader::readPlain(QFile& file, qint64 n, float* points, SRGBA* colors, float* intensities,
                                ClassCode* classes, int* ids, bool* lasts)
{
    readChecked(file, fileName, points, n * kCoordBytes, "coordinates", bufferId);
    readChecked(file, fileName, colors, n * kColorBytes, "colours", bufferId);
    readChecked(file, fileName, intensities, n * kIntensityBytes, "intensities", bufferId);
    readChecked(file, fileName, classes, n * kClassBytes, "classes", bufferId);
    checkClasses(classes, n, highestClass, fileName, bufferId);
    if (containsIds)
        readChecked(file, fileName, ids, n * kIdBytes, "point ids", bufferId);
    if (containsLasts) {
        readChecked(file, fileName, lasts, n * kLastBytes, "last-return flags", bufferId);
        if (lasts) {
            // A stored byte other than 0 or 1 must not reach a bool as it is.
            auto* bytes = reinterpret_cast<unsigned char*>(lasts);
            for (qint64 i = 0; i < n; ++i)
                bytes[i] = bytes[i] != 0;
        }
    }
}

void CacheFileReader::readProven(QFile& file, qint64 n, float* points, SRGBA* colors, float* intensities,
                                 ClassCode* classes, int* ids, bool* lasts)
{
    const std::string where = "CacheFileReader::readBuffers - " + fileName.toStdString() + ": portion "
                              + std::to_string(bufferId);
    if (bufferId >= proof->portions())
        throw std::runtime_error(where + " is more than the cache's build wrote ("
                                 + std::to_string(proof->portions()) + " portions)");
    // The whole portion in one read, through a buffer of the thread's own.
    thread_local std::vector<char> portion;
    const qint64 bytes = n * getSinglePointSizeInBytes();
    portion.resize(std::size_t(bytes));
    const qint64 got = file.read(portion.data(), bytes);
    if (got != bytes)
        throw std::runtime_error(where + " ends inside its points (" + std::to_string(std::max<qint64>(got, 0))
                                 + " of " + std::to_string(bytes) + " bytes)");
    if (CubeDigest::ofPortion(proof->header(), bufferId, portion.data(), n, containsIds, containsLasts)
        != proof->portion(bufferId))
        throw std::runtime_error(where + " is not the one the cache's build wrote");
    proof->setProven(bufferId);
    const char* at = portion.data();
    const auto take = [&at](void* into, qint64 size) {
        if (into)
            std::memcpy(into, at, std::size_t(size));
        at += size;
    };
    take(points, n * kCoordBytes);
    take(colors, n * kColorBytes);
    take(intensities, n * kIntensityBytes);
    take(classes, n * kClassBytes);
    checkClasses(classes, n, highestClass, fileName, bufferId);
    if (containsIds)
        take(ids, n * kIdBytes);
    if (containsLasts) {
        take(lasts, n * kLastBytes);
        if (lasts) {
            auto* flags = reinterpret_cast<unsigned char*>(lasts);
            for (qint64 i = 0; i < n; ++i)
                flags[i] = flags[i] != 0;
        }
    }
}

void CacheFileReader::readAllPortions(char* into, qint64 points)
{
    if (!isWorking || points <= 0)
        return;
    QFile& file = TempFilePool::getInstance().getReadOnlyTempFile(fileName);
    if (!file.isOpen())
        throw std::runtime_error("CacheFileReader::readAllPortions - " + fileName.toStdString()
                                 + ": cannot be opened: " + file.errorString().toStdString());
    filePos = kHeaderSize;
    checkFilePos(file);
    const qint64 bytes = points * getSinglePointSizeInBytes();
    const qint64 got = file.read(into, bytes);
    if (got != bytes)
        throw std::runtime_error("CacheFileReader::readAllPortions - " + fileName.toStdString() + ": "
                                 + std::to_string(std::max<qint64>(got, 0)) + " of " + std::to_string(bytes)
                                 + " bytes of points after the header");
    updateFilePos(file);
    bufferId = points / bufferPointsCount + 1;
    finish();
}

bool CacheFileReader::fileContainsIds()
{
    if (!isWorking) {
        begin();
        finish();
    }
    return containsIds;
}

bool CacheFileReader::fileContainsLasts()
{
    if (!isWorking) {
        begin();
        finish();
    }
    return containsLasts;
}

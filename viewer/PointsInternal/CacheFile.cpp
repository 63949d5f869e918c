#include "PointsInternal/CacheFile.h"

#include "PointsInternal/detail/CubeFileLayout.h"

#include "Common/TempFilePool.h"

#include <QFile>

#include <stdexcept>

CacheFile::CacheFile(QString name)
    : fileName(std::move(name))
    , bufferPointsCount(CubeFileLayout::kPortionPoints)
{
}

uint CacheFile::getBufferSize()
{
    return CubeFileLayout::kPortionPoints;
}

qint64 CacheFile::getNumberOfPointsInFile() const
{
    const qint64 size = TempFilePool::getInstance().getReadOnlyTempFile(fileName).size();
    if (size <= CubeFileLayout::kHeaderSize)
        return 0;
    return (size - CubeFileLayout::kHeaderSize) / getSinglePointSizeInBytes();
}

void CacheFile::skipToPortion(qint64 k)
{
    bufferId = k;
    filePos = CubeFileLayout::kHeaderSize + k * getBufferSizeInBytes();
}

void CacheFile::skipToLastPortion()
{
    skipToPortion(getNumberOfPointsInFile() / bufferPointsCount);
}

void CacheFile::begin()
{
    if (isWorking)
        return;
    filePos = 0;
    bufferId = 0;
    isWorking = true;
}

void CacheFile::finish()
{
    isWorking = false;
}

void CacheFile::checkFilePos(QFile& file)
{
    if (file.pos() != filePos && !file.seek(filePos))
        throw std::runtime_error("CacheFile::checkFilePos - " + fileName.toStdString()
                                 + ": cannot seek to " + std::to_string(filePos) + ": "
                                 + file.errorString().toStdString());
}

void CacheFile::updateFilePos(QFile& file)
{
    filePos = file.pos();
}

int CacheFile::getHeaderSizeInBytes()
{
    return CubeFileLayout::kHeaderSize;
}

int CacheFile::getSinglePointSizeInBytes() const
{
    return CubeFileLayout::pointRecordSize(containsIds, containsLasts);
}

qint64 CacheFile::getBufferSizeInBytes() const
{
    return qint64(bufferPointsCount) * getSinglePointSizeInBytes();
}

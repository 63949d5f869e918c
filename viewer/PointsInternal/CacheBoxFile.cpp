#include "PointsInternal/CacheBoxFile.h"
#include "Common/FileReplace.h"
#include "fileio/WriteError.h"

#include "PointsInternal/detail/CubeFileLayout.h"

#include <QFile>

#include <stdexcept>

using namespace CubeFileLayout;

QByteArray CacheBoxFile::encode(const SCacheBox& box)
{
    QByteArray bytes(kBoxFileSize, '\0');
    char* p = bytes.data();
    qToLittleEndian<qint64>(box.pointsCount, p);
    putF64(p + 8, box.bbox.m_XMin);
    putF64(p + 16, box.bbox.m_YMin);
    putF64(p + 24, box.bbox.m_ZMin);
    putF64(p + 32, box.bbox.m_XMax);
    putF64(p + 40, box.bbox.m_YMax);
    putF64(p + 48, box.bbox.m_ZMax);
    putF32(p + 56, box.minIntensity);
    putF32(p + 60, box.maxIntensity);
    putF64(p + 64, box.origin.x);
    putF64(p + 72, box.origin.y);
    putF64(p + 80, box.origin.z);
    putF64(p + 88, box.minZ);
    putF64(p + 96, box.maxZ);
    putF64(p + 104, box.cubeSize);
    return bytes;
}

std::optional<SCacheBox> CacheBoxFile::decode(const QByteArray& bytes)
{
    if (bytes.size() < kBoxFileReadSize)
        return std::nullopt;
    const char* p = bytes.constData();
    SCacheBox box;
    box.pointsCount = qFromLittleEndian<qint64>(p);
    box.bbox.m_XMin = getF64(p + 8);
    box.bbox.m_YMin = getF64(p + 16);
    box.bbox.m_ZMin = getF64(p + 24);
    box.bbox.m_XMax = getF64(p + 32);
    box.bbox.m_YMax = getF64(p + 40);
    box.bbox.m_ZMax = getF64(p + 48);
    box.minIntensity = getF32(p + 56);
    box.maxIntensity = getF32(p + 60);
    box.origin = {getF64(p + 64), getF64(p + 72), getF64(p + 80)};
    box.minZ = getF64(p + 88);
    box.maxZ = getF64(p + 96);
    box.cubeSize = bytes.size() >= kBoxFileSize ? getF64(p + 104) : 0.0;
    return box;
}

std::optional<SCacheBox> CacheBoxFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.read(kBoxFileSize));
}

void CacheBoxFile::write(const QString& path, const SCacheBox& box)
{
    FileReplace::Output file(path);
    const QByteArray bytes = encode(box);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw WriteError("CacheBoxFile::write - " + path.toStdString() + ": cannot write the box file: "
                             + file.errorString().toStdString(),
                         file.systemError());
}

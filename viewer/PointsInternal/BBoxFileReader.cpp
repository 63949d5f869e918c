#include "PointsInternal/BBoxFileReader.h"

#include "PointsInternal/CacheBoxFile.h"

BBoxFileReader::BBoxFileReader(QString name)
    : BBoxFile(std::move(name))
{
}

bool BBoxFileReader::read()
{
    const std::optional<SCacheBox> box = CacheBoxFile::read(fileName);
    if (!box)
        return false;
    pointsCount64 = box->pointsCount;
    pointsCount = int(quint32(quint64(box->pointsCount) & 0xffffffffu));
    bbox = box->bbox;
    origin = CVector3d(box->origin);
    minIntensity = box->minIntensity;
    maxIntensity = box->maxIntensity;
    return true;
}

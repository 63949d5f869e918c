/*
 * Adapts GeometryQSSerializer to the read and write form of a settings table row. The serializer
 * reads missing keys as zeros, so each read first checks whether something is stored and otherwise
 * returns the row's absent value. A stored value that can't be read also falls back to the absent
 * value.
 */
#include "VelkorGeometry/GeometrySettingsCodecs.h"

#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QSettings>

#include <initializer_list>

namespace {

// One key is enough to count as stored. With only _x = 5 present, a vector reads as (5, 0, 0); y
// and z do not come from the absent value.
bool anyPresent(const QSettings& qs, const QString& key, std::initializer_list<const char*> suffixes)
{
    for (const char* suffix : suffixes)
        if (qs.contains(key + QLatin1String(suffix)))
            return true;
    return false;
}

} // namespace

void Vector3dSettingsCodec::write(QSettings& qs, const QString& key, const CVector3d& v)
{
    GeometryQSSerializer::writeVector3d(v, key, qs);
}

CVector3d Vector3dSettingsCodec::read(QSettings& qs, const QString& key, const CVector3d& absent)
{
    // A value that is no number is noted by the reader and takes the absent value.
    return anyPresent(qs, key, {"_x", "_y", "_z"}) ? GeometryQSSerializer::readVector3d(key, qs).value_or(absent)
                                                   : absent;
}

void PlaneSettingsCodec::write(QSettings& qs, const QString& key, const CPlane& p)
{
    GeometryQSSerializer::writeCPlane(p, key, qs);
}

CPlane PlaneSettingsCodec::read(QSettings& qs, const QString& key, const CPlane& absent)
{
    return anyPresent(qs, key, {"_normal_x", "_normal_y", "_normal_z", "_shift"})
        ? GeometryQSSerializer::readCPlane(key, qs).value_or(absent)
        : absent;
}

void Matrix3dSettingsCodec::write(QSettings& qs, const QString& key, const CMatrix3d& m)
{
    GeometryQSSerializer::writeMatrix3d(m, key, qs);
}

CMatrix3d Matrix3dSettingsCodec::read(QSettings& qs, const QString& key, const CMatrix3d& absent)
{
    // A matrix has one key, so contains() settles it. A key that is there with blank text gives
    // the zero matrix, not the absent one.
    return qs.contains(key) ? GeometryQSSerializer::readMatrix3d(key, qs).value_or(absent) : absent;
}

void BBoxSettingsCodec::write(QSettings& qs, const QString& key, const SDoubleBBox& b)
{
    GeometryQSSerializer::writeBBox(b, key, qs);
}

SDoubleBBox BBoxSettingsCodec::read(QSettings& qs, const QString& key, const SDoubleBBox& absent)
{
    return anyPresent(qs, key, {"XMax", "XMin", "YMax", "YMin", "ZMax", "ZMin"})
        ? GeometryQSSerializer::readBBox(key, qs).value_or(absent)
        : absent;
}

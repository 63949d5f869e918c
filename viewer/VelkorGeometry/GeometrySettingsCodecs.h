#pragma once
// Codecs that keep geometry in a settings table row (SettingsField::storedBy), written and
// read by GeometryQSSerializer under the same keys and in the same forms:
//
//     SettingsField("eye", &Camera::eye).storedBy<Vector3dSettingsCodec>()
//
// A value none of whose keys is present reads as the row's absent value; a value with only
// some of its keys reads as the serialiser reads it (missing numbers are 0). Stateless.
#include "Common/GeometryStructs.h"
#include "VelkorGeometry/CMatrix3d.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QString>

class QSettings;

struct Vector3dSettingsCodec {
    static void write(QSettings& qs, const QString& key, const CVector3d& v);
    static CVector3d read(QSettings& qs, const QString& key, const CVector3d& absent);
};

struct PlaneSettingsCodec {
    static void write(QSettings& qs, const QString& key, const CPlane& p);
    static CPlane read(QSettings& qs, const QString& key, const CPlane& absent);
};

struct Matrix3dSettingsCodec {
    static void write(QSettings& qs, const QString& key, const CMatrix3d& m);
    static CMatrix3d read(QSettings& qs, const QString& key, const CMatrix3d& absent);
};

struct BBoxSettingsCodec {
    static void write(QSettings& qs, const QString& key, const SDoubleBBox& b);
    static SDoubleBBox read(QSettings& qs, const QString& key, const SDoubleBBox& absent);
};

#pragma once
// The names by which the converter's warnings name the fields of points beyond x, y and z:
// what a reader says its file's points carry, and what each output keeps. Plain values.
#include <QString>
#include <QStringList>

namespace PointFields {

inline QString intensity() { return QStringLiteral("intensity"); }
inline QString classes() { return QStringLiteral("class"); }
inline QString colour() { return QStringLiteral("colour"); }
inline QString gpsTime() { return QStringLiteral("GPS time"); }
inline QString returns() { return QStringLiteral("returns"); }
inline QString scanAngle() { return QStringLiteral("scan angle"); }
inline QString classFlags() { return QStringLiteral("class flags"); }
// What every LAS point carries besides intensity and class (LAS 1.2 format 3 holds them all).
inline QStringList format3Extras()
{
    return {returns(), scanAngle(), QStringLiteral("scan direction and edge flags"), classFlags(),
            QStringLiteral("user data"), QStringLiteral("point source id")};
}

} // namespace PointFields

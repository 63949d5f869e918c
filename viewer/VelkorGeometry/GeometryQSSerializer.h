#pragma once
// The one way geometry is kept in settings files (configuration and project INI). Works
// in the settings' current group or array entry; the caller picks the key name and the
// actual keys are the name plus fixed suffixes. Every number is read by SettingsIO's one
// reader: a stored text that is no number makes the read none (and is noted on the settings
// object for the file's reader to say), never 0. Stateless; a QSettings object belongs to
// one thread, and so does a call.
#include "Common/GeometryStructs.h"
#include "VelkorGeometry/CMatrix3d.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QString>

#include <optional>

class QSettings;

class GeometryQSSerializer {
public:
    // name_x, name_y, name_z; a missing key reads as 0.
    static void writeVector3d(const CVector3d& vec, QString name, QSettings& qs);
    static std::optional<CVector3d> readVector3d(QString name, QSettings& qs);

    // The normal as a vector under name_normal, then name_shift. Read back unchanged
    // (not normalised); missing keys give a zero normal.
    static void writeCPlane(const CPlane& plane, QString name, QSettings& qs);
    static std::optional<CPlane> readCPlane(QString name, QSettings& qs);

    // nameXMax, nameXMin, nameYMax, nameYMin, nameZMax, nameZMin; missing keys read as 0.
    static void writeBBox(const SDoubleBBox& bbox, QString name, QSettings& qs);
    static std::optional<SDoubleBBox> readBBox(QString name, QSettings& qs);

    // One text "[e0,e1,...,e15]", column by column, each element with 17 significant digits
    // in the general format (trailing zeros dropped, so 1 stays "1"): a double reads back
    // exactly and a saved view does not move. Files written with fewer digits read the same way. Reading fills all 16
    // elements: absent elements (and a missing key) give 0, so a missing matrix reads as all
    // zeros, not the identity; an element that is there and no number makes the read none.
    static void writeMatrix3d(const CMatrix3d& mat, QString name, QSettings& qs);
    static std::optional<CMatrix3d> readMatrix3d(QString name, QSettings& qs);
};

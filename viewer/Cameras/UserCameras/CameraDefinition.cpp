/*
 * Saves a camera definition to QSettings and loads it back, both through one table of fields, so
 * the two directions cannot drift apart in their keys.
 */
#include "Cameras/UserCameras/CameraDefinition.h"

#include "Common/SettingsTable.h"
#include "VelkorGeometry/GeometrySettingsCodecs.h"

const SettingsTable<CameraDefinition>& CameraDefinition::settingsTable()
{
    // Built at the first call and shared by all definitions. Stored projects are read by these key
    // strings; the two vectors need a codec, the other fields name none.
    static const SettingsTable<CameraDefinition> table(QStringLiteral("CameraDefinition"), {
        SettingsField(QStringLiteral("name"), &CameraDefinition::name),
        SettingsField(QStringLiteral("position"), &CameraDefinition::position).storedBy<Vector3dSettingsCodec>(),
        SettingsField(QStringLiteral("target"), &CameraDefinition::target).storedBy<Vector3dSettingsCodec>(),
        SettingsField(QStringLiteral("destinationViewId"), &CameraDefinition::destinationViewId),
        SettingsField(QStringLiteral("roll"), &CameraDefinition::roll),
        SettingsField(QStringLiteral("angle"), &CameraDefinition::angle),
    });
    return table;
}

void CameraDefinition::writeToSettings(QSettings& qs)
{
    settingsTable().write(*this, qs);
}

void CameraDefinition::readFromSettings(QSettings& qs)
{
    settingsTable().read(*this, qs);
}

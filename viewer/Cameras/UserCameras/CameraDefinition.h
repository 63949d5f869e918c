#pragma once
// A camera the user placed in the scene: its name, eye position and target (global
// coordinates, relative to the global origin), the view it drives, its roll and vertical
// viewing angle in degrees. Kept in the project in the group "CameraDefinition"; travels in
// signals by value. Plain value, GUI thread like its manager.
#include "Common/ProjectEntity.h"
#include "VelkorGeometry/CVector3d.h"

#include <QMetaType>
#include <QString>

template <class Owner>
class SettingsTable;

class CameraDefinition : public ProjectEntity {
public:
    CameraDefinition() = default;
    CameraDefinition(const CameraDefinition&) = default;
    CameraDefinition& operator=(const CameraDefinition&) = default;

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    QString name;
    CVector3d position;
    CVector3d target;
    int destinationViewId = 0;
    double roll = 0.0;
    double angle = 20.0;

private:
    static const SettingsTable<CameraDefinition>& settingsTable();
};

Q_DECLARE_METATYPE(CameraDefinition)

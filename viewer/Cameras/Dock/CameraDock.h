#pragma once
// The dock "Camera": lists the user's cameras (names editable in place) and edits the
// current one's destination view, position, target (Cartesian, or elevation, azimuth and
// radius seen from the position), roll and viewing angle; deletes it, and asks for a new
// one to be defined. It keeps no camera data of its own: it shows what the camera manager
// reports and sends every edit to it. Coordinates are absolute, angles in degrees; the
// azimuth counts from north (+Y) toward east (+X), -180 to 180. GUI thread only.
#include "Cameras/UserCameras/CameraDefinition.h"
#include "VelkorGeometry/CVector3d.h"

#include <QDockWidget>

class CameraManagerImplementation;
namespace Ui {
class cameradock;
}

class CameraDock : public QDockWidget {
    Q_OBJECT
public:
    // The target as elevation above the horizontal plane, azimuth and radius seen from the
    // position. No direction (the target on the position) gives zeros; straight up or
    // down gives azimuth 0.
    struct Spherical {
        double elevation = 0.0;
        double azimuth = 0.0;
        double radius = 0.0;
    };
    static Spherical toSpherical(const CVector3d& position, const CVector3d& target);
    static CVector3d fromSpherical(const CVector3d& position, const Spherical& spherical);

    explicit CameraDock(QWidget* parent = nullptr);
    ~CameraDock() override;

    // Both ways between the dock and the manager.
    void initializeConnections(CameraManagerImplementation* manager);
    // Presses "Define camera" as the user would (a 100 ms animated click).
    void pbDefineClick();

signals:
    void cameraNameChanged(int index, QString newName);
    void positionChanged(CVector3d position);
    void targetChanged(CVector3d target);
    // "Define camera" was pressed: the main window starts the define-camera tool.
    void defineCameraRequested();

private slots:
    void setCameraName(const QString& newName);
    void updateCameraNames(const QStringList& names);
    void selectCamera(const QString& name);
    void setCameraParams(const CameraDefinition& params);
    void emitNewPosition();
    void emitNewTargetFromSphericalCoords();
    void emitNewTargetFromCartesianCoords();
    // 0: the spherical fields from the Cartesian ones; else the other way.
    void updateTargetValues(int currentTab);
    void changeTarget(int index);

private:
    CVector3d positionFields() const;
    CVector3d cartesianTargetFields() const;
    Spherical sphericalFields() const;
    void showSpherical(const Spherical& spherical);
    void showCartesianTarget(const CVector3d& target);

    Ui::cameradock* ui;
};

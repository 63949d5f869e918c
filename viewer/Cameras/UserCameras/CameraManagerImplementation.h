#pragma once
// The user's named perspective cameras: each a position, a target, a viewing angle, a roll
// and the view it drives. While one is current its destination view looks through it, and
// every other view shows it as a translucent pyramid (the camera glyph). The camera dock
// edits the definitions through the slots and shows them through the signals, in absolute
// coordinates (the global origin added); the define-camera tool places them in global ones.
// Definitions, current index and glyph are kept in the project group "CameraManager". The
// renderer draws it among its neighbours.
//
// GUI thread only; the signals go to the dock by direct connection.
#include "Cameras/UserCameras/CameraDefinition.h"
#include "FunctionStack/ICameraManager.h"
#include "Renderer/RendererNeighbours.h"
#include "VelkorGeometry/CMatrix3d.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <array>

class FunctionContext;
class RenderingEngine;
class View;

class CameraManagerImplementation : public QObject, public ICameraManager, public IRendererCameras {
    Q_OBJECT
public:
    // The glyph in its own coordinates: the apex at the eye, the screen at z = -1.
    static const std::array<CVector3d, 21> kGlyphTriangles;
    static const std::array<CVector3d, 8> kGlyphLines;

    explicit CameraManagerImplementation(FunctionContext* context);

    // --- ICameraManager (the define-camera tool) ---
    // Adds "Camera n" (the lowest free n from 1) for the default view and makes it current;
    // the destination view's camera saves its state first.
    void newCamera() override;
    // Global coordinates; only with a current definition.
    void setCurrentCamera(const CVector3d& position, const CVector3d& target) override;
    // The destination view gets its saved camera back.
    void removeCurrentCamera() override;

    // The glyph of the current definition, in every view but its destination.
    void render(RenderingEngine& engine, View& view) override;

    void writeToSettings(QSettings& qs) override;
    // Replaces the definitions with the project's; nothing is recalculated and no view
    // camera is set (the views read their own cameras from the project).
    void readFromSettings(QSettings& qs) override;

    const QList<CameraDefinition>& definitions() const { return cameras; }
    int getCurrentCameraIndex() const { return currentCameraIndex; }
    bool isGlyphCalculated() const { return isCameraCalculated; }
    const CMatrix3d& getCameraToGlobal() const { return cameraToGlobal; }

signals:
    void cameraNamesChanged(QStringList names);
    // "" for none.
    void selectCamera(QString name);
    // The current definition in absolute coordinates.
    void cameraParamsChanged(CameraDefinition params);

public slots:
    void setCameraName(int index, const QString& newName) override;
    // Absolute coordinates.
    void setCameraPosition(const CVector3d& position);
    void setCameraTarget(const CVector3d& target);
    // Makes the definition at index current (an empty list gets a first one).
    void setCurrentCamera(int index);
    void setCameraAngle(double angle);
    void setCameraRoll(double roll);
    // Also the view that new definitions drive.
    void setDestinationViewId(int viewId);

private:
    bool hasCurrent() const { return currentCameraIndex >= 0 && currentCameraIndex < cameras.size(); }
    CameraDefinition& current() { return cameras[currentCameraIndex]; }
    QStringList names() const;
    CameraDefinition inAbsolute(const CameraDefinition& definition, const CVector3d& origin) const;
    // The glyph of the current definition, and its destination view's camera.
    void recalculate();

    FunctionContext* context;
    QList<CameraDefinition> cameras;
    int currentCameraIndex = -1;
    bool isCameraCalculated = false;
    CMatrix3d cameraToGlobal;
    std::array<CVector3d, 21> triangles = kGlyphTriangles;
    std::array<CVector3d, 8> lines = kGlyphLines;
    int defaultViewIdForNewCamera = 0;
};

#pragma once
// The camera of one view: maps global coordinates (the scene's in-memory space, relative to
// the global origin) to the pixels of a viewport with an orthographic, perspective or
// stereo projection, and back; moves, turns, zooms and fits; keeps a stack of states for
// previews during a drag, one saved state, and links through which followers copy every
// change of their leader. GUI thread only; other threads get a copy or plain values.
//
// Camera coordinates: x to the right of the screen, y up, z backwards, so visible points
// have negative z and their depth is -z. Viewport pixels count from the bottom-left
// corner, y upward. The class is spread over files by concern: Camera.cpp (model and
// projection), CameraNavigation.cpp, CameraDepthRange.cpp, CameraLinks.cpp (edits, saved
// state, links) and CameraSettings.cpp (project file).
#include "Cameras/CameraTypes.h"
#include "Common/GeometryStructs.h"
#include "Common/ProjectEntity.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class DepthPicker;
class QSettings;
class RenderingEngine;
struct SceneCamera;
template <class Owner>
class SettingsTable;

class Camera : public ProjectEntity {
public:
    // Looks straight down the global -Z axis from the origin, orthographic, "Top".
    Camera();
    // Copies the view and the locks; the copy has no links, no saved state and the
    // default stereo separation.
    Camera(const Camera& other);
    // Takes over the other camera's view and state, but keeps this camera's own links and
    // hands the new view to its followers: the links stay consistent.
    Camera& operator=(const Camera& other);
    // Leaves its leader; its followers no longer follow anything.
    ~Camera() override;

    // --- the top matrix set (the current camera) ---
    const CMatrix3d& getCameraToGlobal() const { return top().cameraToGlobalMatrix; }
    const CMatrix3d& getGlobalToCamera() const { return top().globalToCameraMatrix; }
    CVector3d getXAxis() const;
    CVector3d getYAxis() const;
    CVector3d getZAxis() const; // points back to the eye, opposite to the viewing direction
    CVector3d getOrigin() const; // the eye position

    double getNearDistance() const { return m_nearPlane; }
    double getFarDistance() const { return m_farPlane; }
    // Orthographic: half the visible height in global units; otherwise at unit distance.
    double getFrustum() const { return m_frustum; }
    double getVerticalFieldOfView() const { return m_verticalFieldOfView; } // radians
    double getEyeSeparation() const { return m_eyeSeparation; }
    double getStereoSeparation() const { return m_stereoSeparation; }
    // Stereo: nearest and farthest depth of the visible part of the scene box.
    double getBoxNearDistance() const { return m_bboxNearPlane; }
    double getBoxFarDistance() const { return m_bboxFarPlane; }
    CameraProjectionType getProjection() const { return m_projectionType; }
    QString getCalculatedDirectionName() const { return m_calculatedDirectionName; }
    QString getGivenDirectionName() const { return m_givenDirectionName; }
    void lockRotation(bool locked) { m_isRotationLocked = locked; }
    bool getRotationLocked() const { return m_isRotationLocked; }
    void lockZoom(bool locked) { m_isZoomLocked = locked; }
    bool getZoomLocked() const { return m_isZoomLocked; }
    // Marks a copy used for a high-resolution export; there is no way back.
    void convertToHiResCamera() { m_hiResCamera = true; }
    bool isHiResCamera() const { return m_hiResCamera; }

    // --- projection (width and height are viewport sizes in pixels, both positive) ---

    // Projection and transformation of the engine for a viewport of that size. Stereo on a
    // stereo engine draws the eye the engine asks for, both eyes sharing a screen plane in
    // the middle of the visible box; without stereo support it draws as perspective.
    void setupProjection(RenderingEngine& engine, double width, double height) const;
    // An orthographic window of a high-resolution export tile, whatever the projection.
    void setupHiResRenderingTileProjection(RenderingEngine& engine, double left, double right,
                                           double bottom, double top) const;

    // Pixel centre and depth to camera and global coordinates.
    void unproject(int x, int y, int width, int height, double depth, CVector3d& cameraCoords,
                   CVector3d& globalCoords) const;
    // The same with the depth the picker reports at the pixel's corner fractions.
    void unproject(int x, int y, int width, int height, DepthPicker* picker,
                   CVector3d& cameraCoords, CVector3d& globalCoords) const;
    // Global point to pixel. Points behind the eye land where their mirror image in front
    // of it would; a point in the eye's plane lands in the centre in perspective.
    void project(const CVector3d& globalCoords, int width, int height, int& x, int& y) const;
    // Half the visible height at a depth.
    double getFrustumAt(double depth) const;
    double getMidDistance() const;
    // One pixel in global units (at the middle depth in perspective), never negative.
    double calculatePixelSize(int width, int height) const;
    // Inward planes around the visible region, widened by multiplier: four side planes in
    // orthographic projection, the pyramid with its near plane at distance 1 otherwise. The
    // translation form shifts the apex (the global origin gives absolute coordinates).
    QList<CPlane> getClippingPlanes(int width, int height, double multiplier) const;
    QList<CPlane> getClippingPlanes(int width, int height, double multiplier,
                                    const CVector3d& translation) const;
    QString getProjectionName() const;
    // The values the scene's preview queries and depth map take from the view's camera.
    SceneCamera getSceneCamera() const;

    // --- navigation and fitting (CameraNavigation.cpp) ---
    // Locks: rotation stops setCamera and rotateByDelta, zoom stops the zooms and fits; a
    // locked operation changes nothing. Every operation below except setDirection hands the
    // new view to the followers.

    // The eye at position looking along direction, up as near to up as the direction allows.
    void setCamera(const CVector3d& position, const CVector3d& direction, const CVector3d& up);
    // Also switches to perspective with that vertical field of view (degrees), even when
    // rotation is locked.
    void setCamera(const CVector3d& position, const CVector3d& direction, const CVector3d& up,
                   double verticalFieldOfViewDegrees);
    // Names the preset the caller just set up (after setCamera, which recomputes names).
    void setDirection(CameraDirection direction);
    // Keeps the visible extent at the middle depth when switching between orthographic and
    // perspective or stereo.
    void setProjection(CameraProjectionType projection);
    void moveTo(const CVector3d& position);
    // Looks at position from depth along the current direction.
    void moveOver(const CVector3d& position, double depth);
    // Turns the world about pivotPoint: delta.x about the global vertical axis, then delta.y
    // about the camera's horizontal axis, in whole turns (1 = 360 degrees).
    void rotateByDelta(const CVector3d& delta, const CVector3d& pivotPoint);
    // Pans so that the scene point under the start pixel ends under the end pixel.
    void translateByVector(int startX, int startY, int endX, int endY, int width, int height,
                           DepthPicker& depthPicker);
    // A factor below 1 zooms in. The field of view never exceeds 170 degrees.
    void zoom(double factor);
    void zoomToPoint(double factor, CVector3d globalCoords);
    void zoomBoundingBox(const SDoubleBBox& box, double width, double height);
    void zoomCameraSpaceBoundingBox(const SDoubleBBox& box, double width, double height);
    // Fits the sphere around the box into the vertical opening; direction and field of
    // view stay.
    void zoomBoundingBoxKeepFov(const SDoubleBBox& box);
    void zoomCameraSpaceBoundingBoxKeepFov(const SDoubleBBox& box);
    void zoomRectInCameraSpace(const SDoubleRect& rect, int width, int height);
    // scale: global units per pixel (at the middle depth in perspective).
    void zoomToScale(double scale, int width, int height);

    // --- depth range and stereo (CameraDepthRange.cpp) ---

    // True once after the stereo separation changed (and once for a new camera), otherwise
    // whether the top set moved since the last applyChanges.
    bool hasChanged();
    // Fits near and far to the scene box, and in stereo the box depth range and the eye
    // separation; refreshes the names and the eye matrices. Not propagated.
    void applyChanges(const SDoubleBBox& sceneBBox, int width, int height);
    // The corners of the box inside the view and the points where the box's and the view's
    // boundaries cross, in global coordinates.
    QVector<CVector3d> getVisibleBBoxPoints(const SDoubleBBox& bbox, int width, int height) const;
    // Ten times the value, truncated, is the wanted eye separation in pixels.
    void modifyStereoSeparation(double separation);

    // --- edits, saved state and links (CameraLinks.cpp) ---

    // A drag previews on a copy of the top set: edit() on press, reedit() and a movement on
    // each move, reedit(), the final movement and commit() on release.
    void edit();
    void revert();
    void reedit();
    void commit();
    int getEditDepth() const { return int(m_matrixStack.size()); }

    void save();
    // Gives back the saved pose, field of view, frustum and projection once; followers are
    // not updated.
    void restore();
    bool hasSavedState() const { return !m_savedCamera.isNull(); }

    // Follows leader from now on, taking its view at once.
    void linkTo(Camera& leader);
    void unlink();
    bool isLinked() const { return m_cameraLinkedTo != nullptr; }
    const Camera* getLeader() const { return m_cameraLinkedTo; }
    const QSet<Camera*>& getFollowers() const { return m_linkedCameras; }
    // Takes other's place among the links (its leader and followers); this camera's own
    // earlier links are dropped and other is left without any.
    void transferLinksFromCamera(Camera& other);

    // --- project file (CameraSettings.cpp), in the caller's current group ---
    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    static QString directionName(CameraDirection direction);

private:
    // The scalar keys of the project file; the matrix stack is an array beside them.
    static const SettingsTable<Camera>& settingsTable();

    const MatrixSet& top() const { return m_matrixStack.last(); }
    MatrixSet& top() { return m_matrixStack.last(); }
    bool isOrtho() const { return m_projectionType == CAMERA_PROJECTION_ORTHO; }
    // Viewport width / height.
    static double ratioOf(double width, double height) { return width / height; }

    // Sets the eye position of the top set, recomputes the inverse and marks it changed;
    // does not propagate.
    void placeEye(const CVector3d& position);
    // The top set takes this camera-to-global matrix and its inverse and is marked changed.
    void setTopCameraToGlobal(const CMatrix3d& cameraToGlobal);
    void fitCameraSpaceExtents(double xMin, double xMax, double yMin, double yMax,
                               double width, double height);
    void keepFovAround(const CVector3d& centre, double radius);
    void computeDirectionNames();
    void computeNearFar(const SDoubleBBox& sceneBBox, int width, int height);
    void computeStereoRange(const SDoubleBBox& sceneBBox, int width, int height);
    void computeEyeMatrices();

    void updateLinkedCameras();
    void inheritView(const Camera& leader);
    // Leaves the leader and lets every follower go.
    void releaseLinks();
    void copyViewFrom(const Camera& other);

    double m_frustum;
    double m_verticalFieldOfView;
    double m_horizontalFieldOfView = 0.0; // stored in projects; nothing computes it
    double m_eyeSeparation = 1.0;
    QList<MatrixSet> m_matrixStack; // never empty; the last set is the current camera
    double m_nearPlane = 1.0;
    double m_farPlane = 1000.0;
    double m_bboxNearPlane = 1.0; // stereo: depth range of the visible scene box
    double m_bboxFarPlane = 1000.0;
    QString m_calculatedDirectionName;
    QString m_givenDirectionName;
    CameraProjectionType m_projectionType = CAMERA_PROJECTION_PERSPECTIVE;
    bool m_isRotationLocked = false;
    bool m_isZoomLocked = false;
    bool m_hiResCamera = false;
    SavedCameraPtr m_savedCamera;
    QSet<Camera*> m_linkedCameras; // followers, not owned
    Camera* m_cameraLinkedTo = nullptr; // leader, not owned
    bool m_isUpdateInvoker = false; // set while handing the view to followers (cycle guard)
    double m_stereoSeparation = 2.5;
    double m_lastStereoSeparation; // unset (NaN) until the first hasChanged()
};

using CameraPtr = QSharedPointer<Camera>;

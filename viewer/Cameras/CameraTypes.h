#pragma once
// The vocabulary of cameras: projection kinds, preset directions, the matrices of one
// camera state and a saved state. Plain values, GUI thread like the cameras that hold them.
#include "VelkorGeometry/CMatrix3d.h"

#include <QSharedPointer>

// The integers are stored in project files.
enum CameraProjectionType {
    CAMERA_PROJECTION_ORTHO = 0,
    CAMERA_PROJECTION_PERSPECTIVE = 1,
    CAMERA_PROJECTION_STEREO = 2,
};

enum CameraDirection {
    CAMERA_DIRECTION_TOP = 0,
    CAMERA_DIRECTION_LEFT = 1,
    CAMERA_DIRECTION_FRONT = 2,
    CAMERA_DIRECTION_BOTTOM = 3,
    CAMERA_DIRECTION_RIGHT = 4,
    CAMERA_DIRECTION_BACK = 5,
    CAMERA_DIRECTION_ISOMETRIC = 6,
    CAMERA_DIRECTION_ISOMETRIC_BACK = 7,
    CAMERA_DIRECTION_FREE = 8,
};

// One camera state. globalToCameraMatrix is always the inverse of cameraToGlobalMatrix;
// the eye pairs follow them only at Camera::applyChanges (stereo drawing reads them).
struct MatrixSet {
    CMatrix3d cameraToGlobalMatrix;
    CMatrix3d globalToCameraMatrix;
    CMatrix3d leftCameraToGlobalMatrix;
    CMatrix3d leftGlobalToCameraMatrix;
    CMatrix3d rightCameraToGlobalMatrix;
    CMatrix3d rightGlobalToCameraMatrix;
    bool hasChanged = false; // the camera moved or turned since the view last fitted it
};

// What Camera::save keeps for a later Camera::restore.
struct SavedCamera {
    CMatrix3d cameraToGlobal;
    double verticalFieldOfView = 0.0;
    double frustum = 0.0;
    CameraProjectionType projectionType = CAMERA_PROJECTION_ORTHO;
};
using SavedCameraPtr = QSharedPointer<SavedCamera>;

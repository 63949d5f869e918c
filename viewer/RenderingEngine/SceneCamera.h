#pragma once
// The values of a view's camera that the scene's queries and depth map need, taken from the
// camera on the GUI thread. Plain value.
#include "VelkorGeometry/CMatrix3d.h"
#include "VelkorGeometry/CVector3d.h"

struct SceneCamera {
    CMatrix3d globalToCamera;
    CMatrix3d cameraToGlobal;
    CVector3d xAxis{1, 0, 0};   // camera axes and eye in global coordinates
    CVector3d zAxis{0, 0, 1};   // the camera looks along -zAxis
    CVector3d origin;
    double frustumAt1 = 1.0;    // half the view's height at distance 1 (orthographic: at any)
    double nearDistance = 0.1;
    bool orthographic = true;
};

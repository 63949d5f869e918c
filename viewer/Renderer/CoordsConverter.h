#pragma once
// Converts a point between the three spaces of a view: global (the scene's, relative to the
// global origin), camera (the view camera's) and render (what the view draws in: global,
// except in the profile view, whose unrolled strip has coordinates of the profile). A view
// is the profile view while the broken section is on and shows in it. Nothing is cached:
// each call looks at the settings and the view as they are. GUI thread only.
#include "VelkorGeometry/CVector3d.h"

class Renderer;

class CoordsConverter {
public:
    explicit CoordsConverter(const Renderer& renderer) : renderer(renderer) {}

    // The view must exist.
    CVector3d getCameraFromGlobalCoords(const CVector3d& globalCoords, int viewId) const;
    CVector3d getGlobalFromCameraCoords(const CVector3d& cameraCoords, int viewId) const;
    CVector3d getRenderFromGlobalCoords(const CVector3d& globalCoords, int viewId) const;
    CVector3d getGlobalFromRenderCoords(const CVector3d& renderCoords, int viewId) const;
    CVector3d getRenderFromCameraCoords(const CVector3d& cameraCoords, int viewId) const;

private:
    // The profile's manager when the view shows the profile, else null.
    const class IRendererProfile* profileOf(int viewId) const;

    const Renderer& renderer;
};

#pragma once
// An axis-parallel rectangle of an orthographic view: four planes through its edges that
// contain the view's depth direction; edges count as inside. GUI thread only.
#include "PointsSelection/SelectionArea.h"
#include "VelkorGeometry/CVector3d.h"

class RectArea : public SelectionArea {
public:
    // Two opposite corners in camera coordinates, in either order; globalOrigin is the
    // absolute position of the global origin. Throws std::invalid_argument for a camera
    // that is not orthographic.
    RectArea(CVector3d firstPointInCamera, CVector3d secPointInCamera, const Camera& camera,
             const CVector3d& globalOrigin);

    Planes getBoundingPlanes() const override { return planesInGlobalOrigin; }
    bool containsPoint(const float* coords) const override;

private:
    Planes planesInLocalOrigin;  // relative to the global origin: the point test
    Planes planesInGlobalOrigin; // absolute: culling
};

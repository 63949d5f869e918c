#pragma once
// The part of a view above (over) or below (under) a polyline, between its first and last
// vertex. A point exactly on the polyline lies in neither. Independent of the projection: all
// planes contain the camera's depth direction. GUI thread only.
#include "PointsSelection/SelectionArea.h"
#include "VelkorGeometry/CVector3d.h"

#include <QList>

class LineArea : public SelectionArea {
public:
    // Vertices relative to the global origin, in drawing order. Throws std::invalid_argument
    // "LineArea - not enough points" for fewer than two.
    LineArea(const QList<CVector3d>& pointsGlobal, const Camera& camera, const CVector3d& globalOrigin,
             bool underLine);

    Planes getBoundingPlanes() const override { return boundingPlanes; }
    bool containsPoint(const float* coords) const override;

private:
    Planes segmentsRangePlanes; // one a vertex: what lies before it in the drawing direction
    Planes segmentLinePlanes;   // one a segment, normal up in the view
    Planes boundingPlanes;
    bool underLine;
};

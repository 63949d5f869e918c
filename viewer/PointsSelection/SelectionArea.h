#pragma once
// The region a selection tool has drawn in one view: planes to skip whole clouds and cache
// cubes (absolute coordinates, the frame the providers cull in) and the test of one point
// (coordinates relative to the global origin, three floats). Areas reach without limit along
// the view's depth. An area is a value built by the tool for one call of the editor and
// never changes afterwards. GUI thread only.
#include "VelkorGeometry/CPlane.h"

#include <QString>

class Camera;

class SelectionArea {
public:
    virtual ~SelectionArea() = default;
    // Every point of the area lies behind none of them; they never decide alone.
    virtual Planes getBoundingPlanes() const = 0;
    // Called once for every point read: allocates nothing.
    virtual bool containsPoint(const float* coords) const = 0;
    // Of the points at places[0 .. n) of `coords` (three floats a point), keeps in order those
    // that containsPoint takes; returns how many are kept.
    virtual int keepContained(const float* coords, int* places, int n) const;

    // Rectangles and polygons are defined by the view's projection onto its screen plane,
    // which only an orthographic camera has; the constructors of those areas throw
    // std::invalid_argument with this text for any other camera.
    static QString notOrthographicMessage();
    static void requireOrthographic(const Camera& camera, const char* area);
};

#pragma once
// The drawing source of the mission's trajectories and cameras: line geometry handed out
// batch by batch. Vertices come in pairs, one segment each, as x, y, z floats relative to
// the global origin and r, g, b, a bytes. The arrays belong to the source and stay valid
// until its next getVertices or its destruction. GUI thread only.
#include "Common/GeometryStructs.h"
#include "VelkorGeometry/CVector3d.h"

// What drawing needs of the display configuration, taken on the GUI thread when the
// overlays are made: the origin every vertex is relative to and the colours and sizes.
struct MissionDrawStyle {
    CVector3d origin;
    SRGBA trajectoryLine{0, 0, 254, 255};
    SRGBA footprintLine{254, 254, 0, 255};
    bool footprintInMeters = true; // else the footprint arms are one unit long
    double footprintMeters = 2.5;
    int totalImages = 0; // photos of the whole mission: sets the footprint budget
};

class VectorProvider {
public:
    virtual ~VectorProvider() = default;
    // Rewinds: the next getVertices starts from the first geometry.
    virtual void reset() = 0;
    // The next batch: the number of vertices N, 0 when nothing is left.
    virtual int getVertices(float*& coords, unsigned char*& colors) = 0;
    // Whether the geometry depends on the zoom of the view.
    virtual bool isZoomDependent() { return false; }
    void setDrawStyle(const MissionDrawStyle& style) { m_style = style; }
    const MissionDrawStyle& drawStyle() const { return m_style; }

protected:
    VectorProvider() = default;
    VectorProvider(const VectorProvider&) = default;
    VectorProvider& operator=(const VectorProvider&) = default;

    MissionDrawStyle m_style;
};

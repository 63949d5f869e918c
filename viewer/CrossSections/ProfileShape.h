#pragma once
// The geometry of a profile (a broken cross section): a polyline whose segments become slabs
// of one width standing along an up direction, unrolled end to end along the Y axis of the
// profile coordinates (the whole profile spans Y from -L/2 to +L/2, X runs across the slabs,
// Z along the up direction from each segment's start). A plain value: the profile manager
// keeps one and hands copies to other threads. Any thread.
#include "Common/GeometryStructs.h"
#include "FunctionStack/IProfilerManager.h"
#include "VelkorGeometry/CMatrix3d.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QList>

#include <array>

struct ProfileShape {
    // One slab. Segments of zero length, or running along the up direction, have no frame
    // and are left out of every loop (right after placing starts the polyline holds its
    // start twice).
    struct Segment {
        CVector3d prev, next;
        CVector3d axis;  // unit, prev to next
        CVector3d side;  // unit, up x axis
        double length = 0.0;
        double pos = 0.0; // where it starts along the unrolled profile, from 0
        CMatrix3d globalToSegment;
        std::array<CPlane, 4> planes; // start (axis), end (-axis), the two sides (inwards)
    };

    QList<CVector3d> points;
    CVector3d upDirection;
    double height = 0.0;
    double width = 0.0; // full width of every slab

    QList<Segment> segments() const;
    double totalLength() const;
    // Whether the point lies inside all four planes of any slab.
    bool contains(const CVector3d& global) const;
    // The same test over slabs worked out once now: a value any thread may call.
    ProfileContainment containment() const;
    // Through the slab holding the point, the profile's two ends open along their axes; of
    // two slabs (the inner side of a bend) the one whose axis is nearer, the earlier on a
    // tie. The zero vector outside every slab.
    CVector3d profileFromGlobal(const CVector3d& global) const;
    // Through the first segment whose end lies beyond the point's Y (the last one after the
    // end); the zero vector without segments.
    CVector3d globalFromProfile(const CVector3d& profile) const;
    // X +-width/2, Y +-L/2, Z +-height/2.
    SDoubleBBox boxInProfileCoords() const;
    // The slabs' corners at +-width/2 and +-height/2 around every segment's ends; empty
    // without segments.
    SDoubleBBox boxInGlobalCoords() const;
};

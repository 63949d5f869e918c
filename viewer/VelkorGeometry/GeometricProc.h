#pragma once
// Free geometric routines over the geometry types: plane sets of clipping regions (box,
// prism over a rectangle, oriented rectangle, view frustum), point and box
// classification against them, intersections and distances, and box/rectangle
// arithmetic. All pure: they write only their out-parameters; safe on any thread.
#include "Common/GeometryStructs.h"
#include "VelkorGeometry/CMatrix3d.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector2d.h"
#include "VelkorGeometry/CVector3d.h"

#include <QList>

#include <list>

namespace GeometricProc {

enum TElementSide { esInside = 0, esPartial = 1, esOutside = 2 };

// --- plane sets (normals point into the region) ---

// Clears the output, then the six planes of the closed box: XMin (+X), XMax (-X),
// YMin (+Y), YMax (-Y), ZMin (+Z), ZMax (-Z).
void GetBBoxPlanes(const SDoubleBBox& bbox, std::list<CPlane>& planes);
void GetBBoxPlanes(const SDoubleBBox& bbox, Planes& planes);
// The infinite vertical prism over the rectangle: XMin (+X), XMax (-X), YMin (+Y), YMax (-Y).
Planes GetRectPlanes(const SDoubleRect& rect);
// The four side planes of a rectangle centred on center, width along its X axis and
// height along its Y axis (zAxis x xAxis), extruded along zAxis. False, output untouched,
// when the axes are parallel. The array form fills planes[0..3]; the vector form appends.
bool GetRectPlanes(const CVector3d& xAxis, const CVector3d& zAxis, const CVector3d& center,
                   double width, double height, CPlane* planes);
bool GetRectPlanes(const CVector3d& xAxis, const CVector3d& zAxis, const CVector3d& center,
                   double width, double height, Planes& planes);
// Appends the left, right, bottom, top and near planes of a perspective pyramid whose eye
// is at center looking along -zAxis; left..top are the window edges at distance nearDist.
// No far plane. False, nothing appended, when the axes are parallel.
bool GetFrustumPlanes(const CVector3d& xAxis, const CVector3d& zAxis, const CVector3d& center,
                      double left, double right, double bottom, double top, double nearDist,
                      Planes& planes);
// Each plane (n, s) becomes (n, s - n.shift): the region moved by shift.
QList<CPlane> getMovedPlanes(const QList<CPlane>& planes, const CVector3d& shift);

// --- classification ---

// Conservative: esOutside when every corner is off the front side of one plane (a corner
// exactly on a plane counts as off), esInside when every corner is strictly in front of
// every plane, esPartial otherwise. An empty set gives esInside.
TElementSide IsBBoxInsidePlanes(const SDoubleBBox& bbox, const Planes& planes);
// False as soon as one plane has the point on its back side; a point on a boundary plane
// is inside; an empty set gives true.
bool IsPointInsidePlanes(const CVector3d& point, const Planes& planes);
bool PointInsidePlanes(const CVector3d& point, const Planes& planes);
bool PointInsidePlanes(const float* point, const Planes& planes);
// Bounds included.
bool IsPointInRect(const SDoubleRect& rect, const CVector2d& point);
bool IsPointInsideBox(const CVector3d& point, const SDoubleBBox& bbox);

// --- intersections and distances ---

// The crossing of the line p1-p2 with the plane; inside = it lies on the segment. False,
// outputs untouched, when the line is parallel to the plane.
bool LinePlaneIntersection(const CVector3d& p1, const CVector3d& p2, const CPlane& plane,
                           CVector3d* intersection, bool* inside);
// Two 2D lines by point and direction. False, output untouched, when parallel.
bool LineLineIntersection(const CVector2d& p1, const CVector2d& d1, const CVector2d& p2,
                          const CVector2d& d2, CVector2d* intersection);
// Segments a-b and c-d; touching at an end point counts. Parallel or collinear segments
// (overlapping or not) give false.
bool segmentSegmentIntersection(const CVector2d& a, const CVector2d& b, const CVector2d& c,
                                const CVector2d& d, CVector2d& intersection);
// The closest points of two infinite 3D lines. False, outputs untouched, when a line is
// degenerate or the lines are parallel.
bool LineLineDistance(const CVector3d& p1l1, const CVector3d& p2l1, const CVector3d& p1l2,
                      const CVector3d& p2l2, CVector3d& onLine1, CVector3d& onLine2);
// The distance from p to the infinite line l1-l2; t (when given) receives the foot's
// parameter, 0 at l1 and 1 at l2. The line points must differ.
double PointLineDistance(const CVector3d& l1, const CVector3d& l2, const CVector3d& p, double* t);

// --- box and rectangle arithmetic ---

SDoubleBBox getMergedBBox(const SDoubleBBox& a, const SDoubleBBox& b);
SDoubleRect getMergedRect(const SDoubleRect& r1, const SDoubleRect& r2);
void mergeBBoxWithPoint(SDoubleBBox& bbox, const CVector3d& point);
SDoubleRect getMovedRect(const SDoubleRect& rect, const CVector2d& shift);
// The box moved by (dx, dy, dz): a local box and its origin give the world box.
SDoubleBBox getMovedBBox(const SDoubleBBox& bbox, double dx, double dy, double dz);
// The box less `origin`: absolute coordinates made relative to the origin.
SDoubleBBox getBBoxRelativeTo(const SDoubleBBox& bbox, const CVector3d& origin);
// Scaled about the centre: each half-extent times factor.
SDoubleRect ScaleRect(const SDoubleRect& rect, double factor);
// The axis-aligned box of the eight transformed corners.
SDoubleBBox getTransformedBBox(const SDoubleBBox& bbox, const CMatrix3d& matrix);
// second moved onto the horizontal, vertical or diagonal line through first, in X and Y
// only; Z is second's.
CVector3d snapSecPoint45DegToAxes(const CVector3d& first, const CVector3d& second);

} // namespace GeometricProc

Q_DECLARE_METATYPE(GeometricProc::TElementSide)

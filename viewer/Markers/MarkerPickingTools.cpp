/*
 * Finds the marker under a click and lets two tools act on it. A click is turned once into a line
 * of sight and a gate, the visible markers are measured against them, and the smallest distance
 * wins if it is below the limit. The tools share cursor handling and ending through their base
 * class, and leave the deletion or the question for a name to the pick target.
 */
#include "Markers/MarkerPickingTools.h"

#include "Cameras/Camera.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IToolViewManager.h"
#include "Markers/Marker.h"
#include "Markers/MarkersList.h"
#include "VelkorGeometry/GeometricProc.h"
#include "Views/ViewCursor.h"

#include <QCoreApplication>

#include <limits>

namespace {
// Stands for "cannot be measured": pickMarker accepts strictly smaller distances, so a marker with
// this value is not picked.
constexpr double kNoDistance = std::numeric_limits<double>::max();
constexpr double kPickDistance = 5.0;
constexpr double kGateHalfPixels = 3.0; // the gate is 6 pixels wide

// The distance between the infinite lines a0-a1 and b0-b1, or from b0 to a0-a1 when the
// lines are parallel or a line is degenerate.
double calculateLineLineDistance(const CVector3d& a0, const CVector3d& a1, const CVector3d& b0, const CVector3d& b1)
{
    // When the lines have a definite pair of closest points, the one on b is measured against line
    // a, which gives the gap between them. For parallel lines any point of b would give the same
    // result, so b0 serves.
    CVector3d onA, onB;
    if (GeometricProc::LineLineDistance(a0, a1, b0, b1, onA, onB))
        return GeometricProc::PointLineDistance(a0, a1, onB, nullptr);
    return GeometricProc::PointLineDistance(a0, a1, b0, nullptr);
}

// The line of sight of one event and the gate around it, worked out once for a whole pick.
struct PickRay {
    CVector3d p0;
    CVector3d d;
    Planes gate;
    bool gateValid = false;
};

PickRay pickRay(const FunctionParams& params)
{
    PickRay ray;
    ray.p0 = params.globalCoords;
    ray.d = params.view->getCamera().getZAxis();
    // The gate is set in pixels, so its world size follows the zoom: at 0.5 units per pixel, w is
    // 2 * 3 * 0.5 = 3 units.
    const double w = 2.0 * kGateHalfPixels * params.pixelSize;
    ray.gateValid = GeometricProc::GetRectPlanes(params.view->getCamera().getXAxis(), ray.d, ray.p0, w, w, ray.gate);
    return ray;
}

double segmentDistance(const Marker& marker, const PickRay& ray)
{
    const std::vector<double3>& v = marker.coords();
    if (v.size() < 2)
        return kNoDistance;
    SDoubleBBox box;
    // The box test is more than a shortcut: the lines measured below are infinite, and it keeps
    // out markers whose box lies away from the click but whose segments, if extended, would pass
    // near the line of sight.
    if (!ray.gateValid || !marker.GetBBox(box) || GeometricProc::IsBBoxInsidePlanes(box, ray.gate) == GeometricProc::esOutside)
        return kNoDistance;
    const CVector3d& p0 = ray.p0;
    const CVector3d& d = ray.d;
    double best = kNoDistance;
    for (size_t i = 1; i < v.size(); ++i) {
        const CVector3d a(v[i]), b(v[i - 1]);
        // A segment of one repeated point measures as that point.
        const double dist = (a - b).GetLength() == 0.0 ? GeometricProc::PointLineDistance(p0, p0 + d, a, nullptr)
                                                      : calculateLineLineDistance(a, b, p0, p0 + d);
        best = std::min(best, dist);
    }
    return best;
}

double pickDistance(const Marker& marker, const PickRay& ray)
{
    const CVector3d& p0 = ray.p0;
    const CVector3d& d = ray.d;
    if (marker.IsPolygonMarker() || marker.IsLineStringMarker())
        return segmentDistance(marker, ray);
    if (marker.IsMultiPoint25Marker()) {
        // The end point is measured without the gate, so it can still be hit when segmentDistance
        // gives kNoDistance, as it does for a single vertex.
        double dist = segmentDistance(marker, ray);
        if (!marker.coords().empty())
            dist = std::min(dist, GeometricProc::PointLineDistance(p0, p0 + d, CVector3d(marker.coords().back()), nullptr));
        return dist;
    }
    SDoubleBBox box;
    if (!marker.GetBBox(box))
        return kNoDistance;
    // A box from x = 10 to x = 14 gives 12; a marker of one vertex has a box of no size, so its
    // centre is the vertex itself.
    const CVector3d centre((box.m_XMin + box.m_XMax) / 2, (box.m_YMin + box.m_YMax) / 2, (box.m_ZMin + box.m_ZMax) / 2);
    return GeometricProc::PointLineDistance(p0, p0 + d, centre, nullptr);
}
} // namespace

double markerPickDistance(const Marker& marker, const FunctionParams& params)
{
    if (!params.view)
        return kNoDistance;
    return pickDistance(marker, pickRay(params));
}

Marker* pickMarker(const MarkersList& markers, const FunctionParams& params)
{
    if (!params.view)
        return nullptr;
    const PickRay ray = pickRay(params);
    double best = kNoDistance;
    Marker* picked = nullptr;
    for (int i = 0; i < int(markers.getCount()); ++i) {
        Marker* marker = markers.getMarkerPtr(i);
        if (!marker || !marker->GetVisible())
            continue;
        const double dist = pickDistance(*marker, ray);
        if (dist < best) {
            best = dist;
            picked = marker;
        }
    }
    // best starts at kNoDistance, so an empty list, or one with nothing visible or measurable,
    // ends above the limit and gives null.
    return best < kPickDistance ? picked : nullptr;
}

// --- the picking tools ---

MarkerPickingFunction::MarkerPickingFunction(FunctionContext& context, const MarkerToolParts& parts,
                                             const QString& functionName, const QString& prompt)
    : BaseFunction(context, chooseViewportFunctionId), parts(parts)
{
    context.getShell().statusFuncName(functionName);
    statusMessage(prompt);
    context.getViewManager().setCursor(GunpointCursorRed);
}

bool MarkerPickingFunction::breakPointEnd(const FunctionParams&)
{
    // Keep this the last use of the object's members, since the stack may let go of the tool here.
    context.getFunctionStack().popFunction();
    return true;
}

bool MarkerPickingFunction::activate()
{
    // deactivate() puts the default cursor back, so a tool that becomes active again has to set
    // its own once more.
    context.getViewManager().setCursor(GunpointCursorRed);
    return true;
}

bool MarkerPickingFunction::deactivate()
{
    context.getViewManager().setCursor(DefaultCursor);
    return true;
}

deleteMarkerFunction::deleteMarkerFunction(FunctionContext& context, const MarkerToolParts& parts)
    : MarkerPickingFunction(context, parts, tr("DeleteMarker"),
                            QCoreApplication::translate("QObject", "Select marker or end delete"))
{
}

bool deleteMarkerFunction::dataPointBegin(const FunctionParams& params)
{
    // An empty list returns false without a message; a miss among existing markers says "Marker
    // not found" and returns true.
    if (parts.markers.getCount() == 0)
        return false;
    if (Marker* marker = pickMarker(parts.markers, params)) {
        // Do not use the pointer after this call, as the marker may be gone.
        parts.pickTarget.deleteMarker(marker);
        statusInfo(tr("Marker deleted"), mlInfo);
    } else {
        statusInfo(tr("Marker not found"), mlInfo);
    }
    return true;
}

RenameMarkerFunction::RenameMarkerFunction(FunctionContext& context, const MarkerToolParts& parts)
    : MarkerPickingFunction(context, parts, tr("Rename"),
                            QCoreApplication::translate("QObject", "Select marker or end rename"))
{
}

bool RenameMarkerFunction::dataPointBegin(const FunctionParams& params)
{
    if (parts.markers.getCount() == 0)
        return false;
    Marker* marker = pickMarker(parts.markers, params);
    if (!marker) {
        statusInfo(tr("Marker not found"), mlInfo);
        return true;
    }
    // The question runs a nested event loop, in which this tool may end and the marker
    // go: only what outlives both is used after it.
    const MarkersList& markers = parts.markers;
    IMarkerPickTarget& target = parts.pickTarget;
    const unsigned long id = marker->getId();
    const std::optional<QString> name = target.askMarkerName(marker->GetName());
    // Looked up again by id, because the old pointer may dangle once the question has been
    // answered.
    marker = markers.getMarkerById(id);
    // Without a name from the question, or with the marker gone, nothing is changed and the target
    // is not notified.
    if (name && marker) {
        marker->SetName(*name);
        target.markerRenamed(marker);
    }
    return true;
}

// The scene's bounding volumes and the frames it draws from them.
#include "RenderingEngine/ScanScene.h"

#include "Common/BaseClass.h"
#include "Common/ScopedInfo.h"
#include "VelkorGeometry/CQuaternion.h"
#include "VelkorGeometry/GeometricProc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A box counts as empty while its X minimum still holds the largest double, which the first merged
// point lowers. It must therefore have been through SDoubleBBox_init before it is tested.
bool isEmpty(const SDoubleBBox& b)
{
    return b.m_XMin == std::numeric_limits<double>::max();
}

bool isFinite(const SDoubleBBox& b)
{
    // The largest double passes std::isfinite, so it is tested separately; this also turns away a
    // box that was initialized and never widened.
    for (double v : {b.m_XMin, b.m_YMin, b.m_ZMin, b.m_XMax, b.m_YMax, b.m_ZMax})
        if (!std::isfinite(v) || std::abs(v) >= std::numeric_limits<double>::max())
            return false;
    return true;
}

// The 12 edges of a box as 24 line vertices.
VertexBufferPtr boxEdges(RenderingEngine& engine, const SDoubleBBox& b, const QColor& color)
{
    // Two rings of four edges take 16 vertices and the four uprights take 8.
    auto builder = engine.getVertexDataBuilder(24);
    const double x[2] = {b.m_XMin, b.m_XMax};
    const double y[2] = {b.m_YMin, b.m_YMax};
    // Neighbouring corners differ in one coordinate only, so joining them in this order follows
    // the sides and not a diagonal.
    const int ring[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto add = [&](int corner, double z) {
        builder->xyz(float(x[ring[corner][0]]), float(y[ring[corner][1]]), float(z)).rgb(color);
    };
    for (double z : {b.m_ZMin, b.m_ZMax})
        for (int i = 0; i < 4; ++i) {
            add(i, z);
            // The remainder closes the ring: corner 3 is joined back to corner 0.
            add((i + 1) % 4, z);
        }
    for (int i = 0; i < 4; ++i) {
        add(i, b.m_ZMin);
        add(i, b.m_ZMax);
    }
    return engine.createVertexBuffer(builder);
}

// The box in camera space that holds a global box seen through `m`.
SDoubleBBox inCameraSpace(const SDoubleBBox& bbox, const CMatrix3d& m)
{
    SDoubleBBox out;
    SDoubleBBox_init(out);
    // The bits of i pick the corner: 5 is binary 101, so it takes the X maximum, Y minimum and Z
    // maximum. All eight are needed because after a rotation any of them may be the outermost.
    for (int i = 0; i < 8; ++i)
        GeometricProc::mergeBBoxWithPoint(out, m * CVector3d(i & 1 ? bbox.m_XMax : bbox.m_XMin,
                                                             i & 2 ? bbox.m_YMax : bbox.m_YMin,
                                                             i & 4 ? bbox.m_ZMax : bbox.m_ZMin));
    return out;
}

} // namespace

void ScanScene::widenByLayers(SDoubleBBox& bbox) const
{
    SDoubleBBox layer;
    if (ctx.rasterBoundingBox(layer))
        bbox = GeometricProc::getMergedBBox(bbox, layer);
    if (ctx.modelBoundingBox(layer))
        bbox = GeometricProc::getMergedBBox(bbox, layer);
    for (const VectorProviderData& v : vectorProviders)
        bbox = GeometricProc::getMergedBBox(bbox, v.boundingBox);
}

// A null view contributes no clouds, and the box is then widened by the server extents alone.
void ScanScene::widenByClouds(SDoubleBBox& bbox, const ISceneView* view) const
{
    if (view) {
        const SVector3d origin = ctx.pointsReadContext().origin;
        for (const PointsProviderPtr& p : view->getPointsProviders())
            bbox = GeometricProc::getMergedBBox(bbox, p->getBoundBox(origin));
    }
    for (const SDoubleBBox& e : ctx.serverExtents())
        bbox = GeometricProc::getMergedBBox(bbox, e);
}

QList<CPlane> ScanScene::withRoundingSlack(const ISceneView& view, const QList<CPlane>& planes) const
{
    if (planes.isEmpty())
        return planes;
    // A point's coordinates reach the card in single precision as its cube's own coordinates
    // plus the cube's offset from the global origin, each rounded: a point lying on a plane (a
    // box side placed on the clouds' extent) may land rounding steps behind it, and the steps
    // are those of the larger of the two, up to twice the clouds' largest coordinate, not of
    // the point's own. Each plane moves out by eight such steps, which keeps points on a plane
    // (they count as inside) and leaves those clearly outside outside.
    // The clouds' box is read from their caches: once per view and rendering pass.
    auto known = pointPlaneSlack.constFind(view.getViewId());
    if (known == pointPlaneSlack.constEnd()) {
        SDoubleBBox box;
        SDoubleBBox_init(box);
        widenByClouds(box, &view);
        double found = 0.0;
        // With no clouds, or with a box that is not finite, the slack stays 0. That result is
        // stored too, and the planes are then returned unchanged.
        if (!isEmpty(box) && isFinite(box)) {
            const double scale = std::max({std::abs(box.m_XMin), std::abs(box.m_XMax), std::abs(box.m_YMin),
                                           std::abs(box.m_YMax), std::abs(box.m_ZMin), std::abs(box.m_ZMax)});
            constexpr double kStep = 1.0 / 16777216.0; // 2^-24, a float's relative rounding
            // Clouds reaching a coordinate of 1,000,000 give 8 * 2 * 1,000,000 / 16,777,216, about
            // 0.95 units.
            found = 8.0 * kStep * 2.0 * scale;
        }
        // The stored value holds until renderPortion removes it at portion 0, so clouds that
        // change in between do not alter it.
        known = pointPlaneSlack.insert(view.getViewId(), found);
    }
    const double slack = *known;
    if (slack == 0.0)
        return planes;
    QList<CPlane> moved;
    moved.reserve(planes.size());
    for (const CPlane& p : planes)
        moved.append(CPlane(p.GetNormal(), p.GetShift() + slack * p.GetNormal().GetLength()));
    return moved;
}

// The first source that applies decides: the profile's own box in the profile view, then the
// view's cross sections, and only without those the layers and clouds together. The result is
// false when nothing has widened the box.
bool ScanScene::getBoundingBox(SDoubleBBox& bbox, int viewId) const
{
    ScopedInfo trace("ScanScene::getBoundingBox");
    if (ctx.profileViewId() == viewId) {
        bbox = ctx.profileBoxInProfileCoords();
        return true;
    }
    SDoubleBBox_init(bbox);
    ctx.crossSectionsBoundingBox(viewId, bbox);
    if (!isEmpty(bbox))
        return true;
    SDoubleBBox_init(bbox);
    widenByLayers(bbox);
    widenByClouds(bbox, ctx.view(viewId));
    // The view the section is taken from must also have room for the profile's box, here in global
    // coordinates like everything else merged.
    if (viewId == ctx.sectionSourceViewId())
        bbox = GeometricProc::getMergedBBox(bbox, ctx.profileBoxInGlobalCoords());
    return !isEmpty(bbox);
}

bool ScanScene::getCameraSpaceBoundingBox(SDoubleBBox& bbox, const ISceneView& view) const
{
    ScopedInfo trace("ScanScene::getCameraSpaceBoundingBox");
    const CMatrix3d m = view.getSceneCamera().globalToCamera;
    if (ctx.profileViewId() == view.getViewId()) {
        const SDoubleBBox p = ctx.profileBoxInProfileCoords();
        const CVector3d mn = m * CVector3d(p.m_XMin, p.m_YMin, p.m_ZMin);
        const CVector3d mx = m * CVector3d(p.m_XMax, p.m_YMax, p.m_ZMax);
        bbox = SDoubleBBox{mn.m_X, mn.m_Y, mn.m_Z, mx.m_X, mx.m_Y, mx.m_Z};
        return true;
    }
    SDoubleBBox_init(bbox);
    // Unlike getBoundingBox, a section here replaces only the clouds; the layers are merged in
    // either case.
    const bool hasSection = ctx.crossSectionsBoundingBox(view.getViewId(), bbox) && !isEmpty(bbox);
    // Throws away whatever the call may have written when it reports no usable section, so that
    // the merges start from an empty box.
    if (!hasSection)
        SDoubleBBox_init(bbox);
    widenByLayers(bbox);
    if (!hasSection)
        widenByClouds(bbox, &view);
    if (isEmpty(bbox))
        return false;
    bbox = inCameraSpace(bbox, m);
    return true;
}

bool ScanScene::getCameraSpaceBoundingBoxOfClouds(SDoubleBBox& bbox, const ISceneView& view) const
{
    SDoubleBBox_init(bbox);
    widenByClouds(bbox, &view);
    // Checked before the transform, because multiplying the huge values of an empty box would hide
    // that it was empty.
    if (isEmpty(bbox) || !isFinite(bbox))
        return false;
    bbox = inCameraSpace(bbox, view.getSceneCamera().globalToCamera);
    return true;
}

bool ScanScene::getBoundingBoxPointClouds(SDoubleBBox& bbox, int viewId) const
{
    widenByClouds(bbox, ctx.view(viewId));
    return !isEmpty(bbox);
}

void ScanScene::drawBoundingBox(RenderingEngine& engine, int viewId) const
{
    engine.setDepthRange(0.0, 0.01);
    SDoubleBBox box;
    // The return value can be ignored: an empty box still holds the largest double and fails the
    // finite test that follows.
    getBoundingBox(box, viewId);
    // Nothing is drawn from a box that is empty or not finite.
    if (isFinite(box))
        engine.drawLines(boxEdges(engine, box, Qt::yellow), 12);
    // Hands the rest of the depth range back, as the points and the other frames expect it.
    engine.setDepthRange(0.01, 1.0);
}

void ScanScene::drawVexalServerBoundBox(RenderingEngine& engine) const
{
    engine.setDepthRange(0.0, 0.01);
    engine.enableLineStripple();
    engine.typeLineStripple(3, 0xAAAA);
    for (const SDoubleBBox& e : ctx.serverExtents())
        if (isFinite(e))
            engine.drawLines(boxEdges(engine, e, Qt::yellow), 12);
    // Stippling is engine state; left on, lines drawn later would be broken as well.
    engine.disableLineStripple();
    engine.setDepthRange(0.01, 1.0);
}

// Draws the sphere around the scene box as a set of circles turned about the camera's Y axis. They
// are laid out in camera space around the centre and then carried back to global coordinates, so
// the figure keeps its orientation to the viewer as the camera turns.
void ScanScene::drawBoundingSphere(const ISceneView& view, RenderingEngine& engine) const
{
    SDoubleBBox box;
    getBoundingBox(box, view.getViewId());
    if (!isFinite(box))
        return;
    const CVector3d mn(box.m_XMin, box.m_YMin, box.m_ZMin);
    const CVector3d mx(box.m_XMax, box.m_YMax, box.m_ZMax);
    // Half the diagonal, so the sphere passes through the box's corners: a box of 3 by 4 by 12 has
    // a diagonal of 13 and a radius of 6.5.
    const double radius = (mx - mn).GetLength() / 2;
    const CVector3d m = (mn + mx) * 0.5;
    const SceneCamera cam = view.getSceneCamera();
    const CVector3d mc = cam.globalToCamera * m;
    constexpr int kCircles = 36;
    constexpr int kSegments = 32;
    // 36 circles of 32 segments make 1152 lines, or 2304 vertices.
    auto builder = engine.getVertexDataBuilder(2 * kSegments * kCircles);
    CMatrix3d toCentre, fromCentre;
    toCentre.SetTranslation(mc);
    fromCentre.SetTranslation(mc * -1.0);
    for (int j = 0; j < kCircles; ++j) {
        const CMatrix3d r(CQuaternion(j * 2 * M_PI / kCircles, CVector3d(0, 1, 0)));
        // Applied from right to left: the centre moves to the origin, the circle is turned, the
        // centre moves back, and the result goes to global space. Without the two moves the turn
        // would swing the circles around the camera.
        const CMatrix3d t = cam.cameraToGlobal * toCentre * r * fromCentre;
        CVector3d s = mc + CVector3d(radius, 0, 0);
        for (int i = 0; i < kSegments; ++i) {
            // The end angle is one step ahead of the segment's index, so the last one reaches the
            // full turn and closes the circle.
            const double a = (i + 1) * 2 * M_PI / kSegments;
            const CVector3d e = mc + CVector3d(radius * std::cos(a), radius * std::sin(a), 0);
            const CVector3d gs = t * s;
            const CVector3d ge = t * e;
            builder->xyz(float(gs.m_X), float(gs.m_Y), float(gs.m_Z)).rgb(Qt::green);
            builder->xyz(float(ge.m_X), float(ge.m_Y), float(ge.m_Z)).rgb(Qt::green);
            // Each segment starts where the previous one ended, which leaves no gaps; the start
            // lives in camera space and is transformed again in the next round.
            s = e;
        }
    }
    engine.drawLines(engine.createVertexBuffer(builder), kSegments * kCircles);
}

// The clipping boxes of the views: made and reset to the clouds' extent, copied, switched
// on and off, handed to their views, and edited (a side moved, the box turned or pushed).
//
// A box lives in its own frame: `clippingBoxToGlobal` turns about the vertical by
// `rotationAngle` and moves to the box's centre; `bbox` is the extent in that frame. Every
// edit changes the bounds of `bbox` and then rebuilds the box around its new centre, so that
// after it `bbox` is centred and the twelve planes and the triangles follow from `bbox` and
// the frame.
#include "CrossSections/CrossSectionManagerImplementation.h"

#include "Common/BaseClass.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometricProc.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

CVector3d origin()
{
    return appstate.coordInfo.GetOrigin();
}

bool isEmptyBox(const SDoubleBBox& b)
{
    return b.m_XMin > b.m_XMax || b.m_YMin > b.m_YMax || b.m_ZMin > b.m_ZMax;
}

double component(const CVector3d& v, int axis)
{
    return axis == 0 ? v.m_X : (axis == 1 ? v.m_Y : v.m_Z);
}

// The turn about global z by `degrees` (counter-clockwise seen from above), then the move.
CMatrix3d turnAndMove(double degrees, const CVector3d& translation)
{
    CMatrix3d m(CQuaternion(degrees * kPi / 180.0, CVector3d(0, 0, 1)));
    m.SetTranslation(translation);
    return m;
}

// The matrix without its translation: carries directions.
CMatrix3d turnOnly(const CMatrix3d& m)
{
    CMatrix3d r = m;
    r.m_Matrix[12] = r.m_Matrix[13] = r.m_Matrix[14] = 0.0;
    return r;
}

CPlane absentPlane()
{
    return CPlane(CVector3d(0, 0, 0), 0.0);
}

bool isAbsent(const CPlane& plane)
{
    const CVector3d& n = plane.GetNormal();
    return n.m_X == 0.0 && n.m_Y == 0.0 && n.m_Z == 0.0;
}

// p, or its foot on the plane when it lies behind it.
CVector3d keepInFront(const CPlane& plane, const CVector3d& p)
{
    if (isAbsent(plane) || plane.PlaneSide(p) != CPlane::SIDE_BACK)
        return p;
    CVector3d foot = p;
    bool onSegment = false;
    GeometricProc::LinePlaneIntersection(p, p + plane.GetNormal(), plane, &foot, &onSegment);
    return foot;
}

// The twelve planes from the box's extent and frame: the minimum-side planes through the
// minimum corner, the others through the maximum corner, all facing into the box.
void buildSides(BoxClippingPlanes& box)
{
    const CMatrix3d r = turnOnly(box.clippingBoxToGlobal);
    const SDoubleBBox& b = box.bbox;
    const CVector3d m0 = box.clippingBoxToGlobal * CVector3d(b.m_XMin, b.m_YMin, b.m_ZMin);
    const CVector3d M0 = box.clippingBoxToGlobal * CVector3d(b.m_XMax, b.m_YMax, b.m_ZMax);
    const CVector3d o = origin();
    const CVector3d x = r * CVector3d(1, 0, 0), y = r * CVector3d(0, 1, 0), z = r * CVector3d(0, 0, 1);
    box.left = CPlane(m0, x);
    box.right = CPlane(M0, x * -1.0);
    box.top = CPlane(M0, z * -1.0);
    box.bottom = CPlane(m0, z);
    box.front = CPlane(m0, y);
    box.back = CPlane(M0, y * -1.0);
    box.leftInExternal = CPlane(m0 + o, x);
    box.rightInExternal = CPlane(M0 + o, x * -1.0);
    box.topInExternal = CPlane(M0 + o, z * -1.0);
    box.bottomInExternal = CPlane(m0 + o, z);
    box.frontInExternal = CPlane(m0 + o, y);
    box.backInExternal = CPlane(M0 + o, y * -1.0);
}

// The limits: the clouds' global extent seen in the box's frame; absent without one, since
// the empty extent's bounds (the largest double) overflow once turned.
void buildLimits(BoxClippingPlanes& box, const SDoubleBBox* extent)
{
    Limits& l = box.limits;
    if (!extent) {
        l.left = l.right = l.front = l.back = l.top = l.bottom = absentPlane();
        return;
    }
    const SDoubleBBox s = GeometricProc::getTransformedBBox(*extent, box.globalToClippingBox);
    const CMatrix3d r = turnOnly(box.clippingBoxToGlobal);
    const CVector3d m = box.clippingBoxToGlobal * CVector3d(s.m_XMin, s.m_YMin, s.m_ZMin);
    const CVector3d M = box.clippingBoxToGlobal * CVector3d(s.m_XMax, s.m_YMax, s.m_ZMax);
    const CVector3d x = r * CVector3d(1, 0, 0), y = r * CVector3d(0, 1, 0), z = r * CVector3d(0, 0, 1);
    l.left = CPlane(m, x);
    l.right = CPlane(M, x * -1.0);
    l.front = CPlane(m, y);
    l.back = CPlane(M, y * -1.0);
    l.top = CPlane(M, z * -1.0);
    l.bottom = CPlane(m, z);
}

} // namespace

// --- extents ---

bool CrossSectionManagerImplementation::cloudsExtent(int viewId, SDoubleBBox& extent) const
{
    SDoubleBBox_init(extent);
    return renderer.getScanScene().getBoundingBoxPointClouds(extent, viewId) && !isEmptyBox(extent);
}

bool CrossSectionManagerImplementation::limitsExtent(SDoubleBBox& extent) const
{
    for (int id = 1; id <= 4; ++id)
        if (renderer.getView(id))
            return cloudsExtent(id, extent);
    return false;
}

void CrossSectionManagerImplementation::fillToExtent(const BoxClippingPlanesPtr& box, const SDoubleBBox& extent) const
{
    const CVector3d c((extent.m_XMin + extent.m_XMax) / 2, (extent.m_YMin + extent.m_YMax) / 2,
                      (extent.m_ZMin + extent.m_ZMax) / 2);
    box->rotationPoint = c;
    box->rotationAngle = 0.0;
    box->clippingBoxToGlobal = turnAndMove(0.0, c);
    box->globalToClippingBox = box->clippingBoxToGlobal.GetInverted();
    box->bbox = GeometricProc::getMovedBBox(extent, -c.m_X, -c.m_Y, -c.m_Z);
    buildSides(*box);
    Limits& l = box->limits;
    l.left = box->left;
    l.right = box->right;
    l.front = box->front;
    l.back = box->back;
    l.top = box->top;
    l.bottom = box->bottom;
    createClippingBoxTriangles(box);
}

// --- life cycle ---

// A view that shows no point data gets no box: the empty extent's planes keep no point, and
// the shader clips with every box whatever its state, so a cloud shown there later would
// stay invisible.
void CrossSectionManagerImplementation::resetClippingBox(int viewId, ClippingBoxResetType operationType)
{
    if (!renderer.getView(viewId))
        return;
    SDoubleBBox extent;
    if (!cloudsExtent(viewId, extent))
        return;
    if (!clippingBoxes.value(viewId)) {
        auto box = BoxClippingPlanesPtr::create();
        fillToExtent(box, extent);
        box->clippingBoxState = ClippingBoxState::Off;
        clippingBoxes.insert(viewId, box);
    }
    switch (operationType) {
    case ClippingBoxResetType::CreateNewClippingBox:
        break;
    case ClippingBoxResetType::ResetAllBoxToBBoxSize:
        // A box whose view shows no point data now keeps its shape, as a reset of that view
        // alone would.
        for (auto it = clippingBoxes.cbegin(); it != clippingBoxes.cend(); ++it) {
            SDoubleBBox own;
            if (it.value() && renderer.getView(it.key()) && cloudsExtent(it.key(), own))
                fillToExtent(it.value(), own);
        }
        break;
    case ClippingBoxResetType::ResetOneBoxToBBoxSize: {
        auto box = BoxClippingPlanesPtr::create();
        fillToExtent(box, extent);
        box->clippingBoxState = ClippingBoxState::On;
        clippingBoxes.insert(viewId, box);
        break;
    }
    }
    setClippingPlanesToView(viewId);
}

// The views stop culling their feeds with the planes of boxes that are gone: clouds loaded
// next may lie elsewhere.
void CrossSectionManagerImplementation::removeAllClippingBox()
{
    for (auto it = clippingBoxes.cbegin(); it != clippingBoxes.cend(); ++it)
        if (const ViewPtr view = renderer.getView(it.key()))
            view->setClippingBoxClippingPlanes({}, {});
    clippingBoxes.clear();
}

void CrossSectionManagerImplementation::onClippingBox()
{
    if (appstate.LASfiles.count() > 0 || appstate.srvDownloads.count() > 0)
        for (int id = 1; id <= 4; ++id)
            if (!clippingBoxes.value(id) && renderer.getView(id))
                resetClippingBox(id, ClippingBoxResetType::ResetAllBoxToBBoxSize);
    clippingBoxStateFunction = ClippingBoxState::On;
}

void CrossSectionManagerImplementation::offClippingBox()
{
    clippingBoxStateFunction = ClippingBoxState::Off;
}

// The other views keep the planes they were handed before.
void CrossSectionManagerImplementation::onCurrentClippingBox(int viewId)
{
    if (!clippingBoxes.value(viewId))
        return;
    for (int id = 1; id <= 4; ++id) {
        const BoxClippingPlanesPtr box = clippingBoxes.value(id);
        if (!box)
            continue;
        if (id == viewId) {
            box->clippingBoxState = ClippingBoxState::On;
            setClippingPlanesToView(id);
        } else {
            box->clippingBoxState = ClippingBoxState::Off;
        }
    }
}

void CrossSectionManagerImplementation::offCurrentClippingBox(int viewId)
{
    if (const BoxClippingPlanesPtr box = clippingBoxes.value(viewId))
        box->clippingBoxState = ClippingBoxState::Off;
}

void CrossSectionManagerImplementation::onClippingBoxWithPoints()
{
    clippingBoxMode = ClippingBoxMode::OnWithClippedPoints;
    for (auto it = clippingBoxes.cbegin(); it != clippingBoxes.cend(); ++it)
        setClippingPlanesToView(it.key());
}

// The views get their planes again at their next refresh (the dock's, an edit, a reset).
void CrossSectionManagerImplementation::onClippingBoxWithoutPoints()
{
    clippingBoxMode = ClippingBoxMode::OnWithoutClippedPoints;
}

void CrossSectionManagerImplementation::copyClippingBox(int fromViewId, int toViewId)
{
    const BoxClippingPlanesPtr from = clippingBoxes.value(fromViewId);
    if (!from)
        return;
    if (const BoxClippingPlanesPtr to = clippingBoxes.value(toViewId)) {
        *to = *from;
        return;
    }
    auto copy = BoxClippingPlanesPtr::create(*from);
    copy->clippingBoxState = ClippingBoxState::Off;
    clippingBoxes.insert(toViewId, copy);
}

void CrossSectionManagerImplementation::setClippingPlanesToView(int viewId)
{
    const BoxClippingPlanesPtr box = clippingBoxes.value(viewId);
    if (!box)
        return;
    QList<CPlane> global, external;
    if (box->clippingBoxState == ClippingBoxState::On && clippingBoxMode == ClippingBoxMode::OnWithoutClippedPoints) {
        global = {box->left, box->right, box->top, box->bottom, box->front, box->back};
        external = {box->leftInExternal,   box->rightInExternal, box->topInExternal,
                    box->bottomInExternal, box->frontInExternal, box->backInExternal};
    }
    if (const ViewPtr view = renderer.getView(viewId))
        view->setClippingBoxClippingPlanes(global, external);
}

// --- edits ---

void CrossSectionManagerImplementation::changeAngle(int viewId, double value)
{
    setClippingBoxPlane(ClippingBoxPlane::Rotate, CVector3d(value, 0, 0), viewId);
}

void CrossSectionManagerImplementation::setClippingBoxPlane(ClippingBoxPlane planeType, const CVector3d& position,
                                                            int viewId)
{
    if (clippingBoxStateFunction == ClippingBoxState::Off || viewId == 0)
        return;
    const BoxClippingPlanesPtr box = clippingBoxes.value(viewId);
    if (!box)
        return;
    updateClippingBox(planeType, box, position);
    setClippingPlanesToView(viewId);
}

bool CrossSectionManagerImplementation::setClippingBoxPlaneInClippingBoxCoords(ClippingBoxPlane planeType,
                                                                               const CVector3d& position, int viewId)
{
    if (viewId == 0 || clippingBoxStateFunction == ClippingBoxState::Off)
        return false;
    const BoxClippingPlanesPtr box = clippingBoxes.value(viewId);
    if (!box)
        return false;
    setClippingBoxPlane(planeType, box->clippingBoxToGlobal * position, viewId);
    return true;
}

CPlane CrossSectionManagerImplementation::offsetPlane(const CPlane& plane, double offset)
{
    return CPlane(plane.GetNormal(), plane.GetShift() - offset);
}

void CrossSectionManagerImplementation::updateClippingBox(ClippingBoxPlane planeType, const BoxClippingPlanesPtr& box,
                                                          const CVector3d& position)
{
    BoxClippingPlanes& b = *box;
    const CMatrix3d r = turnOnly(b.clippingBoxToGlobal);
    const CMatrix3d& toBox = b.globalToClippingBox;
    const double d = minClippingBoxSize;
    const Limits& l = b.limits;
    SDoubleBBox& e = b.bbox;
    switch (planeType) {
    case ClippingBoxPlane::Left:
        updateClippingBoxInner(l.left, offsetPlane(l.right, d), position, r * CVector3d(1, 0, 0), toBox, 0, b.left,
                               b.leftInExternal, e.m_XMin, b.right, b.rightInExternal, e.m_XMax);
        break;
    case ClippingBoxPlane::Right:
        updateClippingBoxInner(l.right, offsetPlane(l.left, d), position, r * CVector3d(-1, 0, 0), toBox, 0, b.right,
                               b.rightInExternal, e.m_XMax, b.left, b.leftInExternal, e.m_XMin);
        break;
    case ClippingBoxPlane::Top:
        updateClippingBoxInner(l.top, offsetPlane(l.bottom, d), position, r * CVector3d(0, 0, -1), toBox, 2, b.top,
                               b.topInExternal, e.m_ZMax, b.bottom, b.bottomInExternal, e.m_ZMin);
        break;
    case ClippingBoxPlane::Bottom:
        updateClippingBoxInner(l.bottom, offsetPlane(l.top, d), position, r * CVector3d(0, 0, 1), toBox, 2, b.bottom,
                               b.bottomInExternal, e.m_ZMin, b.top, b.topInExternal, e.m_ZMax);
        break;
    case ClippingBoxPlane::Front:
        updateClippingBoxInner(l.front, offsetPlane(l.back, d), position, r * CVector3d(0, 1, 0), toBox, 1, b.front,
                               b.frontInExternal, e.m_YMin, b.back, b.backInExternal, e.m_YMax);
        break;
    case ClippingBoxPlane::Back:
        updateClippingBoxInner(l.back, offsetPlane(l.front, d), position, r * CVector3d(0, -1, 0), toBox, 1, b.back,
                               b.backInExternal, e.m_YMax, b.front, b.frontInExternal, e.m_YMin);
        break;
    case ClippingBoxPlane::Rotate:
        rotateClippingBox(box, position.m_X);
        break;
    case ClippingBoxPlane::Push:
        pushClippingBox(box);
        break;
    }
    if (e.m_XMax == 0.0 && e.m_YMax == 0.0)
        return;
    rotateZeroBox(box);
    createClippingBoxTriangles(box);
}

// Only the part of the position along the normal matters: the side is the plane through it
// across the box's axis. An absent limit (no clouds to bound by) is passed over; the
// minimum size from the opposite side holds all the same.
void CrossSectionManagerImplementation::updateClippingBoxInner(const CPlane& limit, const CPlane& oppositeLimit,
                                                               CVector3d position, const CVector3d& normal,
                                                               const CMatrix3d& globalToClippingBox, int axis,
                                                               CPlane& globalPlane, CPlane& externalPlane,
                                                               double& coord, CPlane& oppositeGlobalPlane,
                                                               CPlane& oppositeExternalPlane,
                                                               double& oppositeCoord) const
{
    const double d = minClippingBoxSize;
    CVector3d p = keepInFront(limit, position);
    p = keepInFront(oppositeLimit, p);
    globalPlane = CPlane(p, normal);
    externalPlane = CPlane(p + origin(), normal);
    coord = component(globalToClippingBox * p, axis);
    if (offsetPlane(oppositeGlobalPlane, d).PlaneSide(p) == CPlane::SIDE_BACK) {
        p = p + normal * d;
        oppositeGlobalPlane = CPlane(p, normal * -1.0);
        oppositeExternalPlane = CPlane(p + origin(), normal * -1.0);
        oppositeCoord = component(globalToClippingBox * p, axis);
    }
}

// Along the thinnest axis (x before y before z on a tie), always forward; at the far end of
// the clouds the box stops flush with it.
void CrossSectionManagerImplementation::pushClippingBox(const BoxClippingPlanesPtr& box) const
{
    SDoubleBBox& b = box->bbox;
    int axis = 0;
    double h = std::abs(b.m_XMax - b.m_XMin);
    if (std::abs(b.m_YMax - b.m_YMin) < h) {
        axis = 1;
        h = std::abs(b.m_YMax - b.m_YMin);
    }
    if (std::abs(b.m_ZMax - b.m_ZMin) < h) {
        axis = 2;
        h = std::abs(b.m_ZMax - b.m_ZMin);
    }
    double& amin = axis == 0 ? b.m_XMin : (axis == 1 ? b.m_YMin : b.m_ZMin);
    double& amax = axis == 0 ? b.m_XMax : (axis == 1 ? b.m_YMax : b.m_ZMax);
    SDoubleBBox extent;
    if (limitsExtent(extent)) {
        const SDoubleBBox s = GeometricProc::getTransformedBBox(extent, box->globalToClippingBox);
        const double sMax = axis == 0 ? s.m_XMax : (axis == 1 ? s.m_YMax : s.m_ZMax);
        if (amax + h >= sMax) {
            if (amax != sMax) {
                amax = sMax;
                amin = sMax - h;
            }
            return;
        }
    }
    amin += h;
    amax += h;
}

void CrossSectionManagerImplementation::rotateClippingBox(const BoxClippingPlanesPtr& box, double angle) const
{
    box->rotationAngle = angle;
    rotateZeroBox(box);
}

// The box keeps its size and centre; its frame turns to the stored angle and the limits
// follow the turned frame.
void CrossSectionManagerImplementation::rotateZeroBox(const BoxClippingPlanesPtr& box) const
{
    SDoubleBBox& b = box->bbox;
    const CVector3d c = box->clippingBoxToGlobal
                        * CVector3d((b.m_XMin + b.m_XMax) / 2, (b.m_YMin + b.m_YMax) / 2, (b.m_ZMin + b.m_ZMax) / 2);
    const double ex = b.m_XMax - b.m_XMin, ey = b.m_YMax - b.m_YMin, ez = b.m_ZMax - b.m_ZMin;
    b.m_XMin = -ex / 2;
    b.m_XMax = ex / 2;
    b.m_YMin = -ey / 2;
    b.m_YMax = ey / 2;
    b.m_ZMin = -ez / 2;
    b.m_ZMax = ez / 2;
    box->clippingBoxToGlobal = turnAndMove(box->rotationAngle, c);
    box->globalToClippingBox = box->clippingBoxToGlobal.GetInverted();
    buildSides(*box);
    SDoubleBBox extent;
    const bool hasExtent = limitsExtent(extent);
    buildLimits(*box, hasExtent ? &extent : nullptr);
    createClippingBoxTriangles(box);
}

// Defining a section from three points picked in its source view: the screen-plane geometry,
// the depth range of the scene's preview sample, the outline, planes and arrow, and turning
// the destination view to look across the slab.
#include "CrossSections/CrossSectionManagerImplementation.h"

#include "Common/BaseClass.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QDebug>

#include <cmath>
#include <numbers>

namespace {

CVector3d flat(const CVector3d& p)
{
    return CVector3d(p.m_X, p.m_Y, 0.0);
}

bool isFinite(const CVector3d& v)
{
    return std::isfinite(v.m_X) && std::isfinite(v.m_Y) && std::isfinite(v.m_Z);
}

bool isEmptyBox(const SDoubleBBox& b)
{
    return !(b.m_XMin <= b.m_XMax && b.m_YMin <= b.m_YMax && b.m_ZMin <= b.m_ZMax);
}

CVector3d centreOf(const SDoubleBBox& b)
{
    return CVector3d((b.m_XMin + b.m_XMax) / 2, (b.m_YMin + b.m_YMax) / 2, (b.m_ZMin + b.m_ZMax) / 2);
}

// The arrow's outline in its own frame: the tip at the origin, the tail at x = -1.
constexpr double kArrow[CrossSection::kArrowVertexCount][2] = {
    {0, 0},        {-0.5, -0.5}, {-0.5, -0.5}, {-0.5, -0.25}, {-0.5, -0.25}, {-1, -0.25}, {-1, -0.25},
    {-1, 0.25},    {-1, 0.25},   {-0.5, 0.25}, {-0.5, 0.25},  {-0.5, 0.5},   {-0.5, 0.5}, {0, 0}};
constexpr double kArrowPixels = 50.0;

} // namespace

void CrossSectionManagerImplementation::edit(const CVector3d& startPoint, const CVector3d& endPoint,
                                             const CVector3d& widthPoint, const ViewPtr& view, int defineMode)
{
    define(startPoint, endPoint, widthPoint, view, true, defineMode);
}

void CrossSectionManagerImplementation::edit(const CVector3d& startPoint, const CVector3d& endPoint,
                                             const CVector3d& widthPoint, const ViewPtr& view)
{
    define(startPoint, endPoint, widthPoint, view, false, 0);
}

void CrossSectionManagerImplementation::commit(const QString& name)
{
    if (!currentCrossSection)
        return;
    currentCrossSection->name = name;
    currentCrossSection.reset();
}

void CrossSectionManagerImplementation::define(const CVector3d& startPoint, const CVector3d& endPoint,
                                               const CVector3d& widthPoint, const ViewPtr& view, bool finalStep,
                                               int defineMode)
{
    if (!view)
        return;
    CrossSectionSettings& settings = appstate.crossSectionSettings;
    const Camera& camera = *view->camera;
    const CMatrix3d& G = camera.getGlobalToCamera();
    const CMatrix3d& C = camera.getCameraToGlobal();
    CMatrix3d C0 = C;
    C0.SetTranslation(CVector3d());

    // The three points on the source camera's screen plane.
    const CVector3d s = flat(G * startPoint);
    CVector3d e = flat(G * endPoint);
    CVector3d w = flat(G * widthPoint);
    CVector3d h = flat(G * ((startPoint + endPoint) * 0.5));

    // Points that differ only in depth give no direction: the step is ignored rather than
    // filling the section with non-numbers.
    const double screenLength = (e - s).GetLength();
    if (!(screenLength > 0.0) || !std::isfinite(screenLength))
        return;
    CVector3d d = (e - s) * (1.0 / screenLength);

    // A fixed angle gives the direction itself, so that the outline and the planes agree;
    // a fixed length the distance from the start.
    if (settings.useAngle) {
        const double a = settings.angle * std::numbers::pi / 180.0;
        d = CVector3d(std::cos(a), std::sin(a), 0.0);
        e = s + d * (settings.useLength ? settings.length : screenLength);
    } else if (settings.useLength) {
        e = s + d * settings.length;
        if (!finalStep)
            h = (s + e) * 0.5;
    }
    const CVector3d n(d.m_Y, -d.m_X, 0.0); // d turned clockwise on the screen
    if (settings.useWidth)
        w = s + n * (settings.width / 2);
    if ((e - s).GetLength() == 0.0)
        return;
    const double hw = GeometricProc::PointLineDistance(s, e, w, nullptr);
    const CVector3d D = C0 * d;
    const CVector3d N = C0 * n;

    // Depth range: the scene's preview sample in the section frame (x = D, y = N, z into
    // the screen). Without preview points there is no depth to give the slab.
    const CVector3d eye = camera.getOrigin();
    const SDoubleBBox local = renderer.getScanScene().getBoundingBoxInLocalSpace(CMatrix3d(eye, D, eye + N).GetInverted());
    if (isEmptyBox(local) || !std::isfinite(hw) || !isFinite(D) || !isFinite(N))
        return;
    const double nearDepth = local.m_ZMin;
    const double farDepth = local.m_ZMax;

    settings.isCrossSectionDefined = true;
    if (!currentCrossSection) {
        currentCrossSection = CrossSection::createForDefinition();
        crossSections.append(currentCrossSection);
    }
    CrossSection& section = *currentCrossSection;

    if (!finalStep) {
        angle = std::atan2(d.m_Y, d.m_X) * 180.0 / std::numbers::pi;
        width = 2 * hw;
        section.width = 2 * hw;
        section.lenght = (startPoint - endPoint).GetLength();

        const ViewPtr source = renderer.getView(settings.FromView_id);
        const double pixel = (source ? source : view)->getPixelSize();
        const CVector3d depth(0.0, 0.0, -farDepth);
        const CVector3d origin = C * (h + n * hw + depth);
        CMatrix3d frame(origin, N * -1.0, D + C * (h + n * (hw + 30) + depth));
        CMatrix3d scale;
        scale.SetScaling(kArrowPixels * pixel, kArrowPixels * pixel, 1.0);
        const CMatrix3d arrow = frame * scale;
        section.arrowVertives.clear();
        for (const auto& p : kArrow)
            section.arrowVertives.append(arrow * CVector3d(p[0], p[1], 0.0));
    }

    auto P = [&](const CVector3d& x, double k, double t) { return C * (x + n * k + CVector3d(0, 0, -t)); };
    QList<CVector3d>& v = section.vertices;
    v.resize(CrossSection::kVertexCount);
    for (int face = 0; face < 2; ++face) {
        const double k = face == 0 ? -hw : hw;
        const int b = face * 8;
        v[b + 0] = P(s, k, nearDepth);
        v[b + 1] = P(e, k, nearDepth);
        v[b + 2] = v[b + 1];
        v[b + 3] = P(e, k, farDepth);
        v[b + 4] = v[b + 3];
        v[b + 5] = P(s, k, farDepth);
        v[b + 6] = v[b + 5];
        v[b + 7] = v[b + 0];
    }
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    const CVector3d through[4] = {v[0], v[8], v[0], v[1]};
    const CVector3d normals[4] = {N, N * -1.0, D, D * -1.0};
    section.clippingPlanes.clear();
    section.clippingPlanesInExternalCoords.clear();
    for (int i = 0; i < CrossSection::kPlaneCount; ++i) {
        section.clippingPlanes.append(CPlane(through[i], normals[i]));
        section.clippingPlanesInExternalCoords.append(CPlane(through[i] + origin, normals[i]));
    }
    section.viewSourceId = settings.FromView_id;
    section.viewId = settings.ToView_id;

    if (section.viewId != section.viewSourceId || (finalStep && defineMode == 2))
        turnDestinationCamera(section, D, N, finalStep);
}

// The destination view keeps the camera it had before its first section (given back on
// removal) and looks across the slab: its x axis along the section, its up the source
// camera's axis towards the viewer.
void CrossSectionManagerImplementation::turnDestinationCamera(CrossSection& section, const CVector3d& D,
                                                              const CVector3d& N, bool finalStep)
{
    const ViewPtr view = renderer.getView(section.viewId);
    if (!view)
        return;
    if (!view->savedCamera) {
        view->savedCamera = CameraPtr::create(*view->camera);
        view->savedCamera->transferLinksFromCamera(*view->camera);
    }
    const SDoubleBBox box = section.verticesBox();
    const CVector3d M = centreOf(box);
    Camera& camera = *view->camera;
    const bool wasLocked = camera.getRotationLocked();
    camera.lockRotation(false);
    camera.setProjection(CAMERA_PROJECTION_ORTHO);
    const CVector3d direction = (N * -1.0).GetNormalized();
    const CVector3d up = N.CrossProduct(D).GetNormalized();
    if (finalStep) {
        section.camera = CameraPtr::create(camera);
        section.position = M;
        section.direction = direction;
        section.up = up;
        section.bbox = box;
    }
    setClipingPlanesToViewForCrossSection(view);
    camera.setCamera(M, direction, up);

    SDoubleBBox B;
    const CMatrix3d& toCamera = camera.getGlobalToCamera();
    if (const BoxClippingPlanesPtr clip = clippingBoxes.value(section.viewId))
        B = GeometricProc::getTransformedBBox(clip->bbox, toCamera * clip->clippingBoxToGlobal);
    else {
        SDoubleBBox_init(B);
        for (const CVector3d& v : section.vertices)
            GeometricProc::mergeBBoxWithPoint(B, toCamera * v);
    }
    copyClippingBox(section.viewSourceId, section.viewId);
    const SDoubleBBox visible = view->getRangeOfVisiblePoints();
    if (!isEmptyBox(visible)) {
        const SDoubleBBox R = GeometricProc::getTransformedBBox(visible, toCamera);
        B.m_YMin = R.m_YMin - 1.0;
        B.m_YMax = R.m_YMax + 1.0;
    }
    camera.zoomCameraSpaceBoundingBox(B, view->width(), view->height());

    if (finalStep) {
        camera.lockRotation(true);
        disablePage(section.viewId);
        renderer.lockCameraRotation(section.viewId);
    } else {
        disablePage(section.viewId);
        if (camera.getRotationLocked() || wasLocked)
            renderer.lockCameraRotation(section.viewId);
    }
}

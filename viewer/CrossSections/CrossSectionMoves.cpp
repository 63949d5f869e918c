// Stepping a view's newest section forward, backward, left and right, and changing its
// length and width: the planes move by shifts along their own normals, the outline with
// them; left and right moves take the destination camera along while it still looks across
// the section.
#include "CrossSections/CrossSectionManagerImplementation.h"

#include "Common/BaseClass.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QDebug>

namespace {

constexpr double kDefaultSize = 10.0;

// Vertices 0, 5, 6, 7 of each face lie on the start face, 1 to 4 on the end face.
bool atStartCap(int vertex)
{
    const int k = vertex % 8;
    return k == 0 || k >= 5;
}

} // namespace

CrossSectionPtr CrossSectionManagerImplementation::newestOf(int viewId, bool finishedOnly) const
{
    for (int i = int(crossSections.size()) - 1; i >= 0; --i) {
        const CrossSectionPtr& s = crossSections[i];
        if (s->viewId != viewId || (finishedOnly && s == currentCrossSection))
            continue;
        // A section without its planes and outline (a damaged project) cannot move.
        return s->hasValidShape() ? s : CrossSectionPtr();
    }
    return {};
}

double CrossSectionManagerImplementation::getLastAngle(int) const
{
    return 0.0;
}

double CrossSectionManagerImplementation::getLastWidth(int viewId) const
{
    for (int i = int(crossSections.size()) - 1; i >= 0; --i)
        if (crossSections[i]->viewId == viewId)
            return crossSections[i]->width;
    return kDefaultSize;
}

double CrossSectionManagerImplementation::getLastLenght(int viewId) const
{
    for (int i = int(crossSections.size()) - 1; i >= 0; --i)
        if (crossSections[i]->viewId == viewId)
            return crossSections[i]->lenght;
    return kDefaultSize;
}

// Adds shifts[i] to plane i of both lists: a positive shift moves the plane outwards.
void CrossSectionManagerImplementation::shiftPlanes(CrossSection& section, const double shifts[4])
{
    for (QList<CPlane>* list : {&section.clippingPlanes, &section.clippingPlanesInExternalCoords}) {
        QList<CPlane> moved;
        for (int i = 0; i < CrossSection::kPlaneCount; ++i)
            moved.append(CPlane((*list)[i].GetNormal(), (*list)[i].GetShift() + shifts[i]));
        *list = moved;
    }
}

void CrossSectionManagerImplementation::pushAcross(int viewId, double value, bool forward)
{
    const CrossSectionPtr section = newestOf(viewId, false);
    if (!section)
        return;
    const double shifts[4] = {forward ? value : -value, forward ? -value : value, 0.0, 0.0};
    shiftPlanes(*section, shifts);
    // Forward is away from the viewer, along the normal of plane 1.
    const CVector3d step = section->clippingPlanes[forward ? 1 : 0].GetNormal() * value;
    for (CVector3d& v : section->vertices)
        v += step;
    const ViewPtr view = renderer.getView(viewId);
    setClipingPlanesToViewForCrossSection(view);
    if (view)
        view->zoomToPoint(1.0, CVector3d());
    renderer.requestFullRender(section->viewId, false);
}

void CrossSectionManagerImplementation::pushAlong(int viewId, double value, bool right)
{
    const CrossSectionPtr section = newestOf(viewId, false);
    if (!section)
        return;
    const double shifts[4] = {0.0, 0.0, right ? -value : value, right ? value : -value};
    shiftPlanes(*section, shifts);
    const CVector3d step = section->clippingPlanes[right ? 2 : 3].GetNormal() * value;
    for (CVector3d& v : section->vertices)
        v += step;
    const int shownId = appstate.crossSectionSettings.ToView_id;
    const ViewPtr view = renderer.getView(shownId);
    setClipingPlanesToViewForCrossSection(view);
    section->bbox = section->verticesBox();
    section->position = CVector3d((section->bbox.m_XMin + section->bbox.m_XMax) / 2,
                                  (section->bbox.m_YMin + section->bbox.m_YMax) / 2,
                                  (section->bbox.m_ZMin + section->bbox.m_ZMax) / 2);
    if (view) {
        // The camera follows only while it still looks across the section (up to rounding:
        // the camera's axes are recomputed from the section's and rarely come back exact).
        Camera& camera = *view->camera;
        constexpr double kSame = 1.0 - 1e-9;
        if (section->up.DotProduct(camera.getYAxis()) >= kSame
            && section->direction.DotProduct(camera.getZAxis()) <= -kSame) {
            camera.lockRotation(false);
            camera.setProjection(CAMERA_PROJECTION_ORTHO);
            camera.moveTo(camera.getOrigin() + camera.getXAxis() * (right ? value : -value));
            camera.lockRotation(true);
        }
    }
    renderer.requestFullRender(shownId, false);
}

void CrossSectionManagerImplementation::pushBackwardCrossSection(int viewId, double value)
{
    pushAcross(viewId, value, false);
}

void CrossSectionManagerImplementation::pushForwardCrossSection(int viewId, double value)
{
    pushAcross(viewId, value, true);
}

void CrossSectionManagerImplementation::pushLeftCrossSection(int viewId, double value)
{
    pushAlong(viewId, value, false);
}

void CrossSectionManagerImplementation::pushRightCrossSection(int viewId, double value)
{
    pushAlong(viewId, value, true);
}

void CrossSectionManagerImplementation::changeLenght(int viewId, double value)
{
    qDebug() << "CrossSectionManagerImplementation::changeLenght" << value;
    const CrossSectionPtr section = newestOf(viewId, true);
    if (!section)
        return;
    section->lenght += value;
    const double shifts[4] = {0.0, 0.0, value / 2, value / 2};
    shiftPlanes(*section, shifts);
    const CVector3d toStart = section->clippingPlanes[3].GetNormal() * (value / 2);
    const CVector3d toEnd = section->clippingPlanes[2].GetNormal() * (value / 2);
    for (int i = 0; i < CrossSection::kVertexCount; ++i)
        section->vertices[i] += atStartCap(i) ? toStart : toEnd;
    setClipingPlanesToViewForCrossSection(renderer.getView(viewId));
    renderer.requestFullRender(viewId, false);
}

void CrossSectionManagerImplementation::changeWidth(int viewId, double value)
{
    const CrossSectionPtr section = newestOf(viewId, true);
    if (!section)
        return;
    section->width += value;
    const double shifts[4] = {value / 2, value / 2, 0.0, 0.0};
    shiftPlanes(*section, shifts);
    const CVector3d outOfFace0 = section->clippingPlanes[1].GetNormal() * (value / 2);
    const CVector3d outOfFace1 = section->clippingPlanes[0].GetNormal() * (value / 2);
    for (int i = 0; i < CrossSection::kVertexCount; ++i)
        section->vertices[i] += i < 8 ? outOfFace0 : outOfFace1;
    setClipingPlanesToViewForCrossSection(renderer.getView(viewId));
    renderer.requestFullRender(viewId, false);
}

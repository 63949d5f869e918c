/*
 * Keeps the list of cross sections and answers, per view, which planes clip it, what box its
 * sections fill and which outlines are drawn in it. Most operations walk that one list and pick
 * entries by destination view id; the section being defined is told apart by comparing its pointer
 * with the list entries. Views are handed plane lists, so removal and copying change the list
 * first and then hand the view what the list now holds. The settings in appstate name the source
 * and destination views for the range queries, independently of the sections held.
 */
#include "CrossSections/CrossSectionManagerImplementation.h"

#include "Common/BaseClass.h"
#include "Renderer/Renderer.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QColor>

namespace {

// Compares by plane value, so equal planes of two different sections, or repeats inside planes
// itself, also end up as one entry. The first occurrence keeps its place in the order.
void appendOnce(QList<CPlane>& list, const QList<CPlane>& planes)
{
    for (const CPlane& p : planes)
        if (!list.contains(p))
            list.append(p);
}

// Takes the vertices as consecutive pairs, each pair one separate segment: 24 vertices give 12
// lines. With an odd count the integer division leaves the last vertex without a line.
void drawYellowLines(RenderingEngine& engine, const QList<CVector3d>& vertices)
{
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(int(vertices.size()));
    for (const CVector3d& v : vertices)
        builder->xyz(float(v.m_X), float(v.m_Y), float(v.m_Z)).rgb(QColor(Qt::yellow));
    engine.drawLines(engine.createVertexBuffer(builder), int(vertices.size()) / 2);
}

} // namespace

// Only the reference is stored, so the renderer must outlive the manager.
CrossSectionManagerImplementation::CrossSectionManagerImplementation(Renderer& renderer) : renderer(renderer) {}

int CrossSectionManagerImplementation::getViewId() const
{
    return appstate.crossSectionSettings.ToView_id;
}

int CrossSectionManagerImplementation::getFromViewId() const
{
    return appstate.crossSectionSettings.FromView_id;
}

bool CrossSectionManagerImplementation::viewContainsCrossSection(int viewId) const
{
    for (const CrossSectionPtr& s : crossSections)
        if (s->viewId == viewId)
            return true;
    return false;
}

// --- boxes and planes ---

bool CrossSectionManagerImplementation::getCrossSectionsBoundingBox(int viewId, SDoubleBBox& bbox) const
{
    // Must precede the merging, because a box left over from the caller would otherwise widen the
    // result. Without a section in the view, bbox keeps this empty state and the answer is false.
    SDoubleBBox_init(bbox);
    bool any = false;
    for (const CrossSectionPtr& s : crossSections)
        if (s->viewId == viewId)
            for (const CVector3d& v : s->vertices) {
                GeometricProc::mergeBBoxWithPoint(bbox, v);
                any = true;
            }
    return any;
}

SDoubleBBox CrossSectionManagerImplementation::getCrossSectionsBoundingBox() const
{
    SDoubleBBox bbox;
    SDoubleBBox_init(bbox);
    for (const CrossSectionPtr& s : crossSections)
        bbox = GeometricProc::getMergedBBox(bbox, s->verticesBox());
    return bbox;
}

bool CrossSectionManagerImplementation::getCrossSectionsCameraSpaceBoundingBox(const View& view, SDoubleBBox& bbox) const
{
    const CMatrix3d& toCamera = view.camera->getGlobalToCamera();
    bool any = false;
    for (const CrossSectionPtr& s : crossSections)
        if (s->viewId == view.getViewId())
            for (const CVector3d& v : s->vertices) {
                // Each vertex is turned into camera space before merging. Transforming a finished
                // global box instead would give a looser one, as its corners can lie outside the
                // sections when the camera is rotated.
                GeometricProc::mergeBBoxWithPoint(bbox, toCamera * v);
                any = true;
            }
    return any;
}

QList<CPlane> CrossSectionManagerImplementation::getCrossSectionClippingPlanesInGlobalCoords(int viewId) const
{
    QList<CPlane> planes;
    for (const CrossSectionPtr& s : crossSections)
        if (s->viewId == viewId)
            planes += s->clippingPlanes;
    return planes;
}

// Walks the sections in the same order as the global variant, so both lists handed to a view
// follow the same section order.
QList<CPlane> CrossSectionManagerImplementation::getCrossSectionClippingPlanesInExternalCoords(int viewId) const
{
    QList<CPlane> planes;
    for (const CrossSectionPtr& s : crossSections)
        if (s->viewId == viewId)
            planes += s->clippingPlanesInExternalCoords;
    return planes;
}

// The rules by which a view's points are clipped: a section clips its destination view,
// except a section being defined within one view, which only marks that view as its source.
// The lists could name a section twice (once by each rule that holds); the shader takes a
// bounded number of planes, so each plane is handed once. The view's clipping box has a list
// of its own: the scene hands it before the sections', so that where the card cannot apply
// every plane the box's six are never among those left out.
CrossSectionShederDataPtr CrossSectionManagerImplementation::getCurrentCrossSectionClippingPlanes(int viewId,
                                                                                                  ViewportType& type) const
{
    auto data = CrossSectionShederDataPtr::create();
    const CrossSection* cur = currentCrossSection.data();
    const bool curWithinThisView = cur && cur->viewSourceId == viewId && cur->viewId == viewId;
    // Example: with nothing being defined, a section from view 1 to view 2 gives its planes to
    // view 1 as source planes and to view 2 as destination planes. A finished section within view
    // 1 gives view 1 destination planes; while it is still being defined, it gives source planes
    // only.
    for (const CrossSectionPtr& c : crossSections) {
        const bool isCur = c.data() == cur;
        if (c->viewSourceId == viewId && ((cur && curWithinThisView && isCur) || (!cur && c->viewId != viewId)))
            appendOnce(data->sourcePlanes, c->clippingPlanes);
        if (c->viewSourceId == viewId && c->viewId != viewId)
            appendOnce(data->sourcePlanes, c->clippingPlanes);
        if (c->viewId == viewId && !isCur)
            appendOnce(data->destinationPlanes, c->clippingPlanes);
        if (c->viewId == viewId && c->viewSourceId != viewId)
            appendOnce(data->destinationPlanes, c->clippingPlanes);
    }
    if (curWithinThisView)
        type = sourceViewport;
    // A view without a box yields a null pointer here, and the lookup adds no entry to the map.
    // Only the mode decides whether the planes are added; whether the box is the current one is
    // not asked.
    const BoxClippingPlanesPtr box = clippingBoxes.value(viewId);
    if (box && clippingBoxMode == ClippingBoxMode::OnWithoutClippedPoints)
        data->clippingBoxPlanes = box->globalPlanes();
    data->destinationPlanesSize = int(data->destinationPlanes.size());
    data->clippingBoxPlanesSize = int(data->clippingBoxPlanes.size());
    // Runs after the assignment of sourceViewport and overrides it: a section being defined that
    // has no planes yet, in a view with no other planes, yields withoutPlane. If neither
    // assignment applies, the caller's value stands, so it must be set before the call.
    if (data->sourcePlanes.isEmpty() && data->destinationPlanes.isEmpty() && data->clippingBoxPlanesSize == 0)
        type = withoutPlane;
    return data;
}

CrossSectionShaderData CrossSectionManagerImplementation::crossSectionPlanes(int viewId) const
{
    // The role is required by the call but dropped here; the renderer gets the record alone, as a
    // copy.
    ViewportType type = withoutPlane;
    return *getCurrentCrossSectionClippingPlanes(viewId, type);
}

bool CrossSectionManagerImplementation::crossSectionsBoundingBox(int viewId, SDoubleBBox& box) const
{
    return getCrossSectionsBoundingBox(viewId, box);
}

bool CrossSectionManagerImplementation::sectionPlanesForRange(int viewId, Planes& planes) const
{
    const CrossSectionSettings& s = appstate.crossSectionSettings;
    // On false, planes is left untouched. On true its former content is replaced, possibly by an
    // empty list, since the settings can name the view while no section has it as destination.
    if (!s.isCrossSectionDefined || s.ToView_id != viewId)
        return false;
    const QList<CPlane> list = getCrossSectionClippingPlanesInGlobalCoords(viewId);
    planes.assign(list.begin(), list.end());
    return true;
}

int CrossSectionManagerImplementation::sectionSourceViewId() const
{
    return appstate.crossSectionSettings.FromView_id;
}

void CrossSectionManagerImplementation::setClipingPlanesToViewForCrossSection(const ViewPtr& view) const
{
    if (view)
        view->setCrossSectionClippingPlanes(getCrossSectionClippingPlanesInGlobalCoords(view->getViewId()),
                                            getCrossSectionClippingPlanesInExternalCoords(view->getViewId()));
}

// --- removal ---

void CrossSectionManagerImplementation::removeCrossSection(bool last)
{
    // Covers view ids 1 to 4; a section with another destination id would stay in the list.
    for (int id = 1; id <= 4; ++id)
        removeCrossSectionByViewId(id, last);
}

void CrossSectionManagerImplementation::giveBackSavedCamera(View& view) const
{
    // The view's camera pointer itself is replaced, so a reference taken from it earlier no longer
    // refers to the view's camera. Clearing the saved pointer makes a second call do nothing.
    if (view.savedCamera) {
        view.camera = view.savedCamera;
        view.savedCamera.reset();
    }
}

void CrossSectionManagerImplementation::disablePage(int viewId) const
{
    if (IRendererDocument* document = renderer.getNeighbours().document)
        document->disablePage(viewId);
}

void CrossSectionManagerImplementation::removeCrossSectionByViewId(int viewId, bool last)
{
    // Done for both kinds of removal. Otherwise the pointer would keep a removed section alive and
    // hasCurrentCrossSection would go on answering true.
    if (currentCrossSection && currentCrossSection->viewId == viewId)
        currentCrossSection.reset();
    if (last) {
        removeNewest(viewId);
        return;
    }
    const int before = int(crossSections.size());
    // Runs from the end so that removeAt shifts only entries already visited; the lower indices
    // stay valid.
    for (int i = before - 1; i >= 0; --i) {
        const CrossSectionPtr section = crossSections[i];
        if (section->viewId != viewId)
            continue;
        disablePage(viewId);
        renderer.unlockCameraRotation(viewId);
        const ViewPtr view = renderer.getView(viewId);
        if (view) {
            renderer.setCameraTop(viewId);
            view->setCrossSectionClippingPlanes({}, {});
        }
        // Empties the section's own lists before the view is given its planes again: the section
        // is still in the list at that point, and its planes would otherwise be handed straight
        // back.
        section->clippingPlanes.clear();
        section->clippingPlanesInExternalCoords.clear();
        setClipingPlanesToViewForCrossSection(view);
        crossSections.removeAt(i);
        if (view)
            giveBackSavedCamera(*view);
    }
    // One redraw after the whole loop, and only if the list became shorter.
    if (before > 0 && crossSections.size() < before)
        renderer.requestFullRender(viewId, false);
}

void CrossSectionManagerImplementation::removeNewest(int viewId)
{
    for (int i = int(crossSections.size()) - 1; i >= 0; --i) {
        const CrossSectionPtr section = crossSections[i];
        if (section->viewId != viewId)
            continue;
        section->clippingPlanes.clear();
        section->clippingPlanesInExternalCoords.clear();
        crossSections.removeAt(i);
        const ViewPtr view = renderer.getView(viewId);
        // Comes after removeAt, so the view is handed the planes of its remaining older sections,
        // or empty lists when this was its last.
        setClipingPlanesToViewForCrossSection(view);
        if (view)
            giveBackSavedCamera(*view);
        return;
    }
}

// --- cameras ---

// A section that never had its final step has no camera pose: it is passed over.
void CrossSectionManagerImplementation::setCameraView(int viewId)
{
    for (int i = int(crossSections.size()) - 1; i >= 0; --i) {
        const CrossSectionPtr section = crossSections[i];
        if (section->viewId != viewId || section->direction.GetLength() == 0.0)
            continue;
        const ViewPtr view = renderer.getView(viewId);
        if (!view)
            continue;
        Camera& camera = *view->camera;
        // The lock is remembered and lifted while the pose is set, then put back through the
        // renderer only if it was on. A view that was free to rotate stays free.
        const bool locked = camera.getRotationLocked();
        camera.lockRotation(false);
        disablePage(viewId);
        camera.setProjection(CAMERA_PROJECTION_ORTHO);
        camera.setCamera(section->position, section->direction, section->up);
        camera.zoomBoundingBox(section->bbox, view->width(), view->height());
        if (locked)
            renderer.lockCameraRotation(viewId);
        renderer.requestFullRender(viewId, false);
    }
}

void CrossSectionManagerImplementation::setCameraFromView(int toViewId, int fromViewId)
{
    for (int i = int(crossSections.size()) - 1; i >= 0; --i) {
        if (crossSections[i]->viewId != toViewId)
            continue;
        const ViewPtr to = renderer.getView(toViewId);
        const ViewPtr from = renderer.getView(fromViewId);
        if (!to || !from)
            continue;
        Camera& camera = *to->camera;
        const bool locked = camera.getRotationLocked();
        camera.lockRotation(false);
        camera.setProjection(CAMERA_PROJECTION_ORTHO);
        // Places the camera at the other camera's origin less its X axis vector: origin (10, 0, 0)
        // with X axis (1, 0, 0) gives (9, 0, 0). The position depends on the source camera alone.
        camera.moveTo(from->camera->getOrigin() - from->camera->getXAxis());
        if (locked)
            renderer.lockCameraRotation(toViewId);
        renderer.requestFullRender(toViewId, false);
    }
}

void CrossSectionManagerImplementation::setBoundBoxVisible(bool visible)
{
    drawBBox = visible;
    renderer.requestFullRenderAllViews(false);
}

// --- copies ---

void CrossSectionManagerImplementation::copyCrossSection(int toViewId, int fromViewId)
{
    // Copies are gathered apart and appended after the loop, so the list does not change while it
    // is iterated. A copy of the section being defined is a separate object and does not become
    // the current one.
    QList<CrossSectionPtr> copies;
    for (const CrossSectionPtr& s : std::as_const(crossSections)) {
        if (s->viewId != fromViewId)
            continue;
        auto copy = CrossSectionPtr::create(*s);
        // Example for a copy into view 3: a section within view 1 becomes one within view 3, while
        // a section from view 1 to view 2, copied from view 2, becomes one from view 1 to view 3.
        if (s->viewSourceId == s->viewId)
            copy->viewSourceId = toViewId;
        copy->viewId = toViewId;
        copies.append(copy);
    }
    crossSections += copies;
    setClipingPlanesToViewForCrossSection(renderer.getView(toViewId));
    // Must follow the appending, because this call moves the camera only if the list holds a
    // section with the destination toViewId.
    setCameraFromView(toViewId, fromViewId);
    copyClippingBox(fromViewId, toViewId);
}

// --- drawing ---

void CrossSectionManagerImplementation::render(RenderingEngine& engine, View& view)
{
    const int viewId = view.getViewId();
    // Leaves before any drawing, so the profile view shows neither outlines nor the clipping box.
    if (renderer.profileViewId() == viewId)
        return;
    for (const CrossSectionPtr& s : std::as_const(crossSections)) {
        // The switch hides a section's lines only in its own destination view; the other views go
        // on showing where it lies.
        if (!drawBBox && s->viewId == viewId)
            continue;
        if (!s->vertices.isEmpty())
            drawYellowLines(engine, s->vertices);
        if (!s->arrowVertives.isEmpty())
            drawYellowLines(engine, s->arrowVertives);
    }
    // Drawn last because the box's faces are translucent and are blended over what is already
    // there, including the yellow lines.
    renderClippingBox(engine, view);
}

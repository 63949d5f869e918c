// The renderer's operations on its views and their cameras: a view for every viewport,
// layout changes, closing, swapping and linking, camera presets and projections, locks,
// zooms, look-ups and the cursor. Slots without a view id act on the current view (the one
// whose title-bar button was pressed last) and do nothing when it does not exist.
#include "Renderer/Renderer.h"

#include "Common/ErrorText.h"
#include "Common/LocalPath.h"
#include "RenderingEngine/RenderingEngine.h"
#include "RenderingEngine/RenderingPortionDataFeed.h"
#include "VelkorGeometry/CMatrix3d.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>

#include <cmath>

// Creates the views, held in m_views under their viewport's id, and keeps them in step with the
// splitter's layout, the title-bar controls and the neighbours. After a layout change,
// detectNewViewportsAndApplyParentSettingsToThem makes the views that lack and gives new ones
// their parent's camera. The camera presets all end in setCamera and the projections in
// setProjection, while the lock methods change the camera and its button together. Interactive
// tools are only started here, on the function stack. Views and neighbours may be missing, so
// look-ups are tested before use.
ViewPtr Renderer::createViewForViewportIfNotExistsYet(const Viewport& viewport)
{
    // A repeated call for the same viewport returns the view as it stands, with its camera and
    // clouds, and does not connect its feed a second time.
    if (ViewPtr existing = m_views.value(viewport.getId()))
        return existing;
    ViewContext context{*scanScene, *this, *this, viewProfile(), neighbours.models, feedCapacity};
    auto view = ViewPtr::create(viewport, CameraPtr::create(), context);
    m_views.insert(viewport.getId(), view);
    // Memory short comes back at each pass of each view: the user is told once per cloud.
    connect(
        &view->feed(), &RenderingPortionDataFeed::memoryShort, this,
        [this](const QString& cloud) {
            // The set is shared by all views: a cloud reported through view 1 is not reported
            // again through view 2. The queued connection brings the call to the renderer's
            // thread, whichever thread the feed emits from.
            if (cloudsSaidShortOfMemory.contains(cloud))
                return;
            cloudsSaidShortOfMemory.insert(cloud);
            emit drawingShortOfMemory(tr("%1: not all of its points can be drawn: %2").arg(cloud, memoryShortText()));
        },
        Qt::QueuedConnection);
    // From the most recently attached to the first.
    const QList<PointsProviderPtr> providers = attachedProviders.values(viewport.getId());
    for (const PointsProviderPtr& p : providers)
        view->attachPointsProvider(p->getCopy());
    return view;
}

void Renderer::detectNewViewportsAndApplyParentSettingsToThem()
{
    // Works in two passes. The first makes sure that every viewport has its view and notes the
    // parents; only then are cameras copied, so a parent that comes later in the iteration is
    // already there.
    QSet<int> ids;
    QMap<int, int> parents;
    ViewportIteratorPtr it = viewportSplitter->getViewportIterator();
    while (it->hasNext()) {
        const Viewport viewport = it->getNext();
        createViewForViewportIfNotExistsYet(viewport);
        ids.insert(viewport.getId());
        parents.insert(viewport.getId(), viewport.getParentId());
    }
    // With viewports 1, 2 and 3 now and 1 and 2 last time, only 3 is new. A closed id drops out of
    // lastViewports, so when it returns it counts as new and takes its parent's camera again, even
    // if its view still exists.
    const QSet<int> added = ids - lastViewports;
    lastViewports = ids;
    for (int id : added) {
        const int parentId = parents.value(id);
        ViewPtr parent = m_views.value(parentId);
        // A viewport without a parent keeps the camera it has, and no creation is announced for
        // it.
        if (parentId <= 0 || !parent)
            continue;
        // The values are copied into the camera the view already owns; the pointer is not shared,
        // so the two views can move apart afterwards.
        ViewPtr view = m_views.value(id);
        *view->camera = *parent->camera;
        // The locks came over with the camera, so the new view's buttons have to be brought in
        // line with them.
        if (controls) {
            view->camera->getRotationLocked() ? controls->lockCameraButton(id) : controls->unlockCameraButton(id);
            view->camera->getZoomLocked() ? controls->lockZoomButton(id) : controls->unlockZoomButton(id);
        }
        emit publishNewViewCreationInfo(id, viewportSplitter->getParent(id));
    }
}

QMap<int, QString> Renderer::getCurrentViewportList() const
{
    // Filled from the splitter and not from m_views, so it names only the viewports of the present
    // layout. Viewports 3 and 1 give "View 1" and "View 3", in order of id.
    QMap<int, QString> list;
    ViewportIteratorPtr it = viewportSplitter->getViewportIterator();
    while (it->hasNext()) {
        const int id = it->getNext().getId();
        list.insert(id, tr("View %1").arg(id));
    }
    return list;
}

void Renderer::emitCurrentViewportList()
{
    emit viewVisibilityChanged(getCurrentViewportList());
}

void Renderer::removeSectionAndProfile(int viewId)
{
    if (neighbours.crossSections)
        neighbours.crossSections->removeCrossSectionByViewId(viewId, false);
    if (neighbours.profiler)
        neighbours.profiler->removeProfile(viewId);
}

void Renderer::closeView(int viewId)
{
    // The followers are released before the viewport goes, or they would stay linked to a view
    // that is no longer shown.
    for (const ViewPtr& view : std::as_const(m_views))
        if (view->isLinked() && view->getLinkViewId() == viewId)
            view->unlink();
    viewportSplitter->removeViewport(viewId);
    removeSectionAndProfile(viewId);
    requestFullRenderAllViews(false);
    forceRenderingEngineRepaint();
}

// Shows view `id` in the place of the current view and settles which view ids are free to be given
// out again.
void Renderer::setView(int id)
{
    const int prevId = getCurrentViewId();
    viewportSplitter->replace(prevId, id);
    // Asked after the replacement, so that it describes the new layout. If 4 replaces 2 and the
    // tree then uses 1 and 4, the loop below offers 2 and 3.
    const QList<int> used = viewportSplitter->treeUsingId();
    viewportSplitter->removeCurIdViewportFromReuse(id);
    // Added by itself because the loop reaches only ids below the new one: when 1 replaces 3, the
    // loop adds nothing and 3 would be lost for reuse.
    viewportSplitter->addReuseId(prevId);
    for (int i = 1; i < id; ++i)
        if (!used.contains(i))
            viewportSplitter->addReuseId(i);
    viewportSplitter->setNextId();
    ViewPtr prev = getView(prevId);
    ViewPtr next = getView(id);
    if (prev)
        requestFullRender(prev->viewport, false);
    if (next)
        requestFullRender(next->viewport, false);
    // The main window's lock buttons follow the cameras.
    if (prev && next && prev->camera->getRotationLocked() && !next->camera->getRotationLocked()) {
        // Each lock is set after its signal, so the camera ends with this value even if a directly
        // connected slot changes it during the emit.
        emit cameraRotationLockRequested(id, false);
        next->camera->lockRotation(false);
        emit cameraRotationLockRequested(prevId, true);
        prev->camera->lockRotation(true);
    }
    forceRenderingEngineRepaint();
}

// The first view becomes the follower of the second. It gives up its own section and profile
// before the link is made; if either view is missing, nothing at all is changed.
void Renderer::linkViews(int fromViewId, int toViewId)
{
    ViewPtr from = getView(fromViewId);
    ViewPtr to = getView(toViewId);
    if (!from || !to)
        return;
    if (controls) {
        controls->unlockCameraButton(fromViewId);
        controls->unlockZoomButton(fromViewId);
    }
    removeSectionAndProfile(fromViewId);
    from->linkTo(to);
    requestFullRender(from->viewport, false);
}

void Renderer::unlinkView(int viewId)
{
    if (ViewPtr view = getView(viewId))
        view->unlink();
}

void Renderer::splitViewVertical()
{
    if (neighbours.functionStack)
        neighbours.functionStack->startSplitViewVerticalFunction();
}

void Renderer::splitViewHorizontal()
{
    if (neighbours.functionStack)
        neighbours.functionStack->startSplitViewHorizontalFunction();
}

void Renderer::copyCrossSection(int toViewport, int fromViewport)
{
    if (neighbours.crossSections)
        neighbours.crossSections->copyCrossSection(toViewport, fromViewport);
}

// The id may belong to no existing view, so the callers check it through getView or ifViewExists.
int Renderer::getCurrentViewId() const
{
    return controls ? controls->getLastDataPointViewId() : lastClickViewId;
}

void Renderer::cleanViewsActiveFlag()
{
    for (const ViewPtr& view : std::as_const(m_views))
        view->setActiveFlag(false);
}

QImage Renderer::depthMapImageOfFirstView()
{
    // The first view is the one with the lowest id; with no views the image is null.
    return m_views.isEmpty() ? QImage() : m_views.first()->depthMapImage();
}

// --- cameras ---

namespace {

// The viewing direction of the isometric presets: the X axis turned about Z by `turn`
// and tipped down by the angle whose sine is tan(30 degrees), negated.
CVector3d isometricDirection(double turn)
{
    // The product works from right to left: the X axis is tipped, then turned, then reversed. The
    // tip is asin(0.577), about 35.26 degrees, with a cosine of 0.816; turned to a diagonal this
    // leaves 0.816 * 0.707 = 0.577 in X and in Y, equal in size to Z. That equality makes the view
    // isometric, and it holds only for turns of 45 degrees or 45 plus a multiple of 90.
    const CMatrix3d turnAboutZ(CQuaternion(turn, CVector3d(0, 0, 1)));
    const CMatrix3d tipDown(CQuaternion(std::asin(std::tan(M_PI / 6.0)), CVector3d(0, -1, 0)));
    return (turnAboutZ * tipDown * CVector3d(1, 0, 0)) * -1.0;
}

} // namespace

// Looks at the centre of the visible points along the given direction, from the distance the
// camera already had, so a preset changes the angle and not how near the data is.
void Renderer::setCamera(CameraDirection cameraDirection, const CVector3d& direction, const CVector3d& up,
                         int viewId)
{
    // A running rotate tool is ended first, and this happens even if the view turns out not to
    // exist.
    if (neighbours.functionStack)
        neighbours.functionStack->popIfRotateFunction();
    ViewPtr view = getView(viewId);
    if (!view)
        return;
    Camera& camera = *view->camera;
    // The models are asked first; the scene's points give the centre only when there is no model
    // neighbour or it finds none. The width and height are converted before the division so that
    // the aspect ratio keeps its fraction: 800 by 600 gives 1.333.
    CVector3d centre;
    if (!(neighbours.models
          && neighbours.models->getCenterOfMassOfVisiblePoints(viewId, camera, view->width(), view->height(), centre)))
        centre = scanScene->getCenterOfMassOfVisiblePoints(viewId, camera.getSceneCamera(),
                                                           double(view->width()) / double(view->height()));
    // Has to be measured before the camera is moved. With the centre at the origin and the camera
    // at (3, 4, 0) the distance is 5, and the top preset places the camera at (0, 0, 5).
    const double distance = (centre - camera.getOrigin()).GetLength();
    CVector3d back = direction * -1.0;
    // Normalised so that the length of the given direction does not alter the distance.
    back.Normalize();
    camera.setCamera(centre + back * distance, direction, up);
    camera.setDirection(cameraDirection);
    view->invalidatePivot();
    forceRenderingEngineRepaint();
}

void Renderer::setCameraTop(int viewId)
{
    // Looking along Z, the up vector cannot be Z too, so the top and bottom presets use Y, while
    // the others use Z.
    setCamera(CAMERA_DIRECTION_TOP, CVector3d(0, 0, -1), CVector3d(0, 1, 0), viewId);
}

void Renderer::setCameraBottom()
{
    setCamera(CAMERA_DIRECTION_BOTTOM, CVector3d(0, 0, 1), CVector3d(0, 1, 0), getCurrentViewId());
}

void Renderer::setCameraLeft()
{
    setCamera(CAMERA_DIRECTION_LEFT, CVector3d(1, 0, 0), CVector3d(0, 0, 1), getCurrentViewId());
}

// An id of -1 stands for the current view.
void Renderer::setCameraRight(int viewId)
{
    setCamera(CAMERA_DIRECTION_RIGHT, CVector3d(-1, 0, 0), CVector3d(0, 0, 1),
              viewId == -1 ? getCurrentViewId() : viewId);
}

void Renderer::setCameraFront()
{
    setCamera(CAMERA_DIRECTION_FRONT, CVector3d(0, 1, 0), CVector3d(0, 0, 1), getCurrentViewId());
}

void Renderer::setCameraBack()
{
    setCamera(CAMERA_DIRECTION_BACK, CVector3d(0, -1, 0), CVector3d(0, 0, 1), getCurrentViewId());
}

void Renderer::setCameraIsometric()
{
    setCamera(CAMERA_DIRECTION_ISOMETRIC, isometricDirection(-3.0 * M_PI / 4.0), CVector3d(0, 0, 1),
              getCurrentViewId());
}

void Renderer::setCameraIsometricBack()
{
    setCamera(CAMERA_DIRECTION_ISOMETRIC_BACK, isometricDirection(M_PI / 4.0), CVector3d(0, 0, 1),
              getCurrentViewId());
}

// Starts the rotate tool and marks the direction as free; the camera itself stays where it is.
void Renderer::setCameraFree()
{
    if (neighbours.functionStack)
        neighbours.functionStack->startRotateCameraFunction();
    if (ViewPtr view = getView(getCurrentViewId()))
        view->camera->setDirection(CAMERA_DIRECTION_FREE);
}

void Renderer::setProjection(CameraProjectionType projectionType)
{
    if (ViewPtr view = getView(getCurrentViewId())) {
        view->camera->setProjection(projectionType);
        view->invalidatePivot();
        requestFullRender(view->viewport, false);
    }
    // The flag says whether at least one view of the present layout is in stereo, so the viewports
    // are searched again after each change and the search ends at the first hit. With two stereo
    // views, switching one to orthographic leaves the flag set.
    bool stereo = false;
    ViewportIteratorPtr it = viewportSplitter->getViewportIterator();
    while (it->hasNext() && !stereo)
        if (ViewPtr v = getView(it->getNext().getId()))
            stereo = v->camera->getProjection() == CAMERA_PROJECTION_STEREO;
    // Only a change of the flag concerns the other views. Going from orthographic to perspective
    // with no stereo view renders just the changed one.
    if (stereo != anyOfViewsIsInStereoMode) {
        anyOfViewsIsInStereoMode = stereo;
        requestFullRenderAllViews(false); // one eye or two, in the frame and the portions
    }
}

void Renderer::setOrthoProjection()
{
    setProjection(CAMERA_PROJECTION_ORTHO);
    if (neighbours.functionStack)
        neighbours.functionStack->startIdleFunction();
}

void Renderer::setPerspectiveProjection()
{
    setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    if (neighbours.functionStack)
        neighbours.functionStack->startIdleFunction();
}

void Renderer::setStereoProjection()
{
    setProjection(CAMERA_PROJECTION_STEREO);
    if (neighbours.functionStack)
        neighbours.functionStack->startIdleFunction();
}

void Renderer::lockCameraRotation()
{
    if (ViewPtr view = getView(getCurrentViewId())) {
        view->camera->lockRotation(true);
        if (controls)
            controls->lockCameraButton();
    }
}

void Renderer::lockCameraRotation(int viewId)
{
    if (ViewPtr view = getView(viewId)) {
        view->camera->lockRotation(true);
        if (controls)
            controls->lockCameraButton(viewId);
    }
}

// Unlike the overload with an id, this one also tells the document and switches off the view's
// page, if it has one, before the rotation is released.
void Renderer::unlockCameraRotation()
{
    const int viewId = getCurrentViewId();
    ViewPtr view = getView(viewId);
    if (!view)
        return;
    if (neighbours.document) {
        neighbours.document->viewIsUnlocked(viewId);
        if (neighbours.document->isPageEnabledForView(viewId))
            neighbours.document->disablePage(viewId);
    }
    view->camera->lockRotation(false);
    if (controls)
        controls->unlockCameraButton();
}

void Renderer::unlockCameraRotation(int viewId)
{
    if (ViewPtr view = getView(viewId)) {
        view->camera->lockRotation(false);
        if (controls)
            controls->unlockCameraButton(viewId);
    }
}

void Renderer::lockZoom()
{
    if (ViewPtr view = getView(getCurrentViewId())) {
        view->camera->lockZoom(true);
        if (controls)
            controls->lockZoomButton();
    }
}

void Renderer::unlockZoom()
{
    if (ViewPtr view = getView(getCurrentViewId())) {
        view->camera->lockZoom(false);
        if (controls)
            controls->unlockZoomButton();
    }
}

void Renderer::setCameraDefinitionName(int index, const QString& newName)
{
    if (neighbours.cameraManager)
        neighbours.cameraManager->setCameraName(index, newName);
}

// --- zooms ---

void Renderer::zoomAll(int viewId)
{
    // A positive id means that view alone, and nothing happens if it does not exist; zero or a
    // negative id means all views.
    if (viewId > 0) {
        if (ViewPtr view = getView(viewId))
            view->zoomAllScene();
        return;
    }
    for (const ViewPtr& view : std::as_const(m_views))
        view->zoomAllScene();
}

void Renderer::zoomAllClouds()
{
    for (const ViewPtr& view : std::as_const(m_views))
        view->zoomAllClouds();
}

void Renderer::zoomAll()
{
    // The check is needed because a current id of zero or less would otherwise reach the branch
    // above that zooms every view.
    if (ifViewExists(getCurrentViewId()))
        zoomAll(getCurrentViewId());
}

void Renderer::zoomRectangle()
{
    if (neighbours.functionStack)
        neighbours.functionStack->startZoomRectFunction();
}

void Renderer::zoomToScale()
{
    if (neighbours.functionStack)
        neighbours.functionStack->startZoomToScaleFunction();
}

void Renderer::zoomToScale(double scale)
{
    // The zoom-to-scale tool ended with its window (the window's owner ends it), before this.
    if (ViewPtr view = getView(getCurrentViewId()))
        view->camera->zoomToScale(scale, view->width(), view->height());
    requestFullRenderAllViews(false);
}

void Renderer::zoomBoundingBox(const SDoubleBBox& bbox)
{
    for (const ViewPtr& view : std::as_const(m_views)) {
        view->zoomBoundingBox(bbox);
        view->requestFullRender(true);
    }
}

void Renderer::zoomBoundingBox(const SDoubleBBox& bbox, int viewId)
{
    if (ViewPtr view = getView(viewId)) {
        view->zoomBoundingBox(bbox);
        view->requestFullRender(true);
    }
}

void Renderer::centerOnPoint(const SVector3d& point)
{
    for (const ViewPtr& view : std::as_const(m_views)) {
        view->centerOnPoint(point);
        view->requestFullRender(true);
    }
}

void Renderer::centerOnPoint(const SVector3d& point, int viewId)
{
    if (ViewPtr view = getView(viewId)) {
        view->centerOnPoint(point);
        requestFullRender(view->viewport, false);
    }
}

// --- cursor ---

QCursor Renderer::cursorFor(ViewCursor cursor) const
{
    struct Image {
        ViewCursor cursor;
        const char* path;
        Qt::CursorShape fallback; // where the program carries no image of its own
    };
    static const Image images[] = {
        {PanCursor, ":/cursors/cursor-move-view.png", Qt::SizeAllCursor},
        {ZoomCursor, ":/cursors/cursor-zoom-rect.png", Qt::CrossCursor},
        {RotateCursor, ":/cursors/cursor-rotate-view.png", Qt::ClosedHandCursor},
        {MeasureDistanceCursor, ":/cursors/cursor-distance.png", Qt::CrossCursor},
        {PointMarkerCursor, ":/cursors/cursor-place-marker.png", Qt::PointingHandCursor},
        {GunpointCursor, ":/cursors/cursor-target.png", Qt::CrossCursor},
        {GunpointCursorRed, ":/cursors/cursor-target-red.png", Qt::CrossCursor},
    };
    // Answered ahead of the table, since the blank cursor is a shape with no image.
    if (cursor == BlankCursor)
        return QCursor(Qt::BlankCursor);
    // These values serve the default cursor and any other that the table does not list.
    const char* path = ":/cursors/cursor-pointer.png";
    Qt::CursorShape fallback = Qt::ArrowCursor;
    for (const Image& image : images)
        if (image.cursor == cursor) {
            path = image.path;
            fallback = image.fallback;
        }
    // Pixmaps need the GUI application; headless runs get the shapes.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && LocalPath::exists(path))
        return QCursor(QPixmap(path), 15, 15);
    // Also reached when the image file is absent or there is no application object, as the cast
    // then gives null.
    return QCursor(fallback);
}

void Renderer::setCursor(ViewCursor cursor)
{
    // While the haircross is on, the blank cursor must stay, so the request is dropped. It is not
    // remembered: switching the haircross off brings the default cursor, not the one asked for
    // meanwhile.
    if (haircross.isEnabled() || !renderingEngine)
        return;
    renderingEngine->setViewCursor(cursorFor(cursor));
}

void Renderer::setHaircrossEnabled(bool enabled)
{
    // Goes to the engine directly, because setCursor would refuse: when switching off, the
    // haircross still counts as enabled at this point.
    if (renderingEngine)
        renderingEngine->setViewCursor(cursorFor(enabled ? BlankCursor : DefaultCursor));
    enabled ? haircross.enable() : haircross.disable();
}

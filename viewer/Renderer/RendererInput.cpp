// Mouse and wheel input of the drawing area: inside a view it goes to the function stack,
// on a title bar to the view controls, on a border it drags the split. Events arrive in
// widget coordinates (origin top left); the renderer works in window coordinates (origin
// bottom left, y up).
#include "Renderer/Renderer.h"

#include "Common/StringUtils.h"
#include "Settings/ViewerState.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace {

// Moves the event into the title bar's own coordinates, origin at its top left and y down, because
// the bar sits just above the view's yMax in window coordinates. With height 600, yMax 570 and a
// bar 20 high, the bar's top is at widget y 10, so an event at y 15 becomes 5.
QMouseEvent titleBarCopy(QMouseEvent* event, const Viewport& titleBar, int height)
{
    const QPointF local(event->position().x() - titleBar.getXMin(),
                        event->position().y() - (height - titleBar.getYMax() - Viewport::titleBarHeight));
    return QMouseEvent(event->type(), local, event->globalPosition(), event->button(), event->buttons(),
                       event->modifiers());
}

// Without a QGuiApplication instance the cast gives null and no modifier is reported, so the
// keyboard is not queried.
Qt::KeyboardModifiers currentModifiers()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::keyboardModifiers()
                                                                        : Qt::NoModifier;
}

} // namespace

// Press, move and release all come through here and all reach mousePressEvent of the controls; the
// copy keeps the event's type, which is what tells them apart. The copy lives on the stack for
// this call alone, so the controls must not keep its address.
bool Renderer::titleBarEvent(QMouseEvent* event, const Viewport& titleBar)
{
    emit cursorOnTitleBar();
    if (!controls)
        return false;
    QMouseEvent copy = titleBarCopy(event, titleBar, height);
    return controls->mousePressEvent(&copy, titleBar.getId());
}

// A press within 3 pixels of a border lands on it. True: the press is at the window's edge.
bool Renderer::snapToBorder(int& x, int& y) const
{
    const auto onBorder = [this](int px, int py) {
        return viewportSplitter->getViewportAt(px, py).getId() == 0
            && viewportSplitter->getViewportWithTitleBarAt(px, py).getId() == 0;
    };
    // Distances grow from 1, so the nearest border wins; at equal distance the order is left,
    // right, below, above. The pressed pixel itself is not tested: on a vertical border the test
    // at y - 1 hits, and the press just slides one pixel along it.
    for (int i = 1; i <= 3; ++i) {
        // With a width of 800, x from 4 to 796 passes all three rounds. Closer to the edge the
        // result is true with x and y unchanged, unless a border was found at a smaller distance
        // first.
        if (y + i >= height || y - i <= 0 || x - i <= 0 || x + i >= width)
            return true;
        if (onBorder(x - i, y)) {
            x -= i;
            return false;
        }
        if (onBorder(x + i, y)) {
            x += i;
            return false;
        }
        if (onBorder(x, y - i)) {
            y -= i;
            return false;
        }
        if (onBorder(x, y + i)) {
            y += i;
            return false;
        }
    }
    return false;
}

void Renderer::endPressesWithoutRelease(QMouseEvent* event)
{
    // A button held still is in the event's buttons beside the one pressed now; one pressed
    // again, or no longer held, lost its release.
    const Qt::MouseButtons stillHeld = event->buttons() & ~event->button();
    // Left open and still held while right goes down: stillHeld is left, nothing is lost. Left
    // open but let go unseen: stillHeld is empty, so left is lost.
    const Qt::MouseButtons lost = openPresses & ~stillHeld;
    if (!lost)
        return;
    // Resets the state a release would have reset, but sends the function stack no end event and
    // asks for no new maps or models.
    openPresses &= ~lost;
    blockLayerRequests(false);
    isInChangeSizeMode = false;
    idViewport1 = idViewport2 = -1;
    targetViewport = Viewport::invalidViewport;
    if (neighbours.functionStack)
        neighbours.functionStack->endRotateMode();
}

bool Renderer::mousePressEvent(QMouseEvent* event)
{
    // Must run before the button joins openPresses: stillHeld leaves out the button pressed now,
    // so it would count as lost at once.
    endPressesWithoutRelease(event);
    int x = int(event->position().x());
    // The last pixel row becomes 0: with height 600, widget y 0 gives 599 and 599 gives 0.
    int y = height - 1 - int(event->position().y());
    if (snapToBorder(x, y))
        return true;
    openPresses |= event->button();
    targetViewport = viewportSplitter->getViewportAt(x, y);
    lastClickViewId = targetViewport.getId();
    if (targetViewport.getId() == 0) {
        const Viewport titleBar = viewportSplitter->getViewportWithTitleBarAt(x, y);
        if (titleBar.getId() != 0)
            return titleBarEvent(event, titleBar);
        // A border: the split drag starts.
        wheelEventTimer.stop();
        blockLayerRequests(true);
        isInChangeSizeMode = true;
        const auto idAt = [this](int px, int py) { return viewportSplitter->getViewportAt(px, py).getId(); };
        // First guess is a vertical border, with view 1 on its right and view 2 on its left. A
        // view found on the left settles it.
        idViewport1 = idAt(x + 1, y);
        idViewport2 = idAt(x - 1, y);
        isVerticalMove = false;
        if (idViewport2 != 0) {
            emit cursorOnBorder(Vertical);
            return false;
        }
        // Otherwise the border is taken as horizontal: view 1 is directly above, while view 2 is
        // looked for 30 pixels down, past the title bar that lies on top of the lower view.
        idViewport1 = idAt(x, y + 1);
        idViewport2 = idAt(x, y - 30);
        if (idViewport1 == 0 && idViewport2 == 0) { // on a row of title bars
            emit cursorOnBorder(Vertical);
            // Between two title bars there is no view beside the point, so both sides are looked
            // up 25 pixels lower. isVerticalMove stays false and the drag follows x.
            idViewport1 = idAt(x + 1, y - 25);
            idViewport2 = idAt(x - 1, y - 25);
            return true;
        }
        emit cursorOnBorder(Horizontal);
        isVerticalMove = true;
        return true;
    }
    emit cursorInView();
    IRendererFunctionStack* stack = neighbours.functionStack;
    if (!stack)
        return false;
    // Ctrl with any button turns on rotate mode, before the press is handed over, so the stack
    // already is in that mode when it gets the event. The release ends it.
    if ((event->modifiers() & Qt::ControlModifier) && !stack->isRotateCameraFunctionOnTop()) {
        blockLayerRequests(true);
        stack->startRotateMode();
    }
    if (event->button() == Qt::LeftButton)
        return stack->dataPointBegin(x, y, targetViewport);
    if (event->button() == Qt::RightButton) {
        if (stack->isInRotateMode())
            wheelEventTimer.stop();
        return stack->breakPointBegin(x, y, targetViewport);
    }
    return false;
}

bool Renderer::mouseMoveEvent(QMouseEvent* event)
{
    int x = int(event->position().x());
    int y = height - 1 - int(event->position().y());
    Viewport viewport = viewportSplitter->getViewportAt(x, y);
    const auto onBorder = [this](int px, int py) {
        return viewportSplitter->getViewportWithTitleBarAt(px, py).getId() == 0;
    };
    // A move within 3 pixels of a border lands on it.
    for (int i = 1; i <= 3; ++i) {
        // Near the window's edge the move ends here: no cursor signal, no split drag and no update
        // of the active tool.
        if (y + i >= height || y - i <= 0 || x - i <= 0 || x + i >= width)
            return true;
        const int offsets[4][2] = {{-i, 0}, {i, 0}, {0, -i}, {0, i}};
        bool found = false;
        for (const auto& o : offsets) {
            if (onBorder(x + o[0], y + o[1])) {
                x += o[0];
                y += o[1];
                viewport = Viewport::invalidViewport;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    // The two view ids and the direction were fixed by the press, so the drag keeps to its border
    // wherever the mouse goes. The mode ends with a release, or with the next press if that
    // release was lost.
    if (isInChangeSizeMode) {
        viewportSplitter->setSplitPosition(float(isVerticalMove ? y : x), idViewport1, idViewport2, isVerticalMove);
        viewportSplitter->resplit(width, height);
        requestFullRenderAllViews(false);
        return true;
    }
    if (viewport.getId() == 0)
        viewport = viewportSplitter->getViewportAt(x, y);
    if (viewport.getId() == 0) {
        for (int i = 1; i <= 3; ++i) {
            if (onBorder(x - i, y)) {
                x -= i;
                break;
            }
            if (onBorder(x + i, y)) {
                x += i;
                break;
            }
        }
        const Viewport titleBar = viewportSplitter->getViewportWithTitleBarAt(x, y);
        if (titleBar.getId() != 0) {
            bool used = titleBarEvent(event, titleBar);
            if (haircross.isEnabled()) {
                haircross.updateCoords(-1, -1);
                used = true;
            }
            return used;
        }
        // The two probes lie on either side of a title bar's lower end. On a horizontal border at
        // y 300, y 277 is still in the bar and y 274 is in the view below; any other result counts
        // as vertical.
        const bool vertical = viewportSplitter->getViewportAt(x + 1, y - 23).getId() != 0
            || viewportSplitter->getViewportAt(x, y - 26).getId() == 0;
        emit cursorOnBorder(vertical ? Vertical : Horizontal);
        return false;
    }
    emit cursorInView();
    // The active tool gets the move even when the crosshair is on; the crosshair only makes the
    // result true.
    const bool used = neighbours.functionStack
        && neighbours.functionStack->dynamicUpdate(x, y, event->modifiers(), viewport);
    if (haircross.isEnabled()) {
        haircross.updateCoords(x, y);
        return true;
    }
    return used;
}

bool Renderer::mouseReleaseEvent(QMouseEvent* event)
{
    openPresses &= ~event->button();
    blockLayerRequests(false);
    idViewport1 = idViewport2 = -1;
    const int x = int(event->position().x());
    const int y = height - 1 - int(event->position().y());
    // The release position may lie outside this view, so coordinates relative to it can be
    // negative or exceed its size. If the press began on a border or title bar, the view under the
    // mouse is used instead, and the stack can get an end without a begin.
    Viewport viewport = targetViewport; // a release ends in the view where the press began
    targetViewport = Viewport::invalidViewport;
    if (isInChangeSizeMode) {
        // A moved split changes the views' areas, so maps and models are asked for once here,
        // after the requests were unblocked above, rather than at each step of the drag.
        for (const ViewPtr& view : std::as_const(m_views))
            if (neighbours.wms)
                neighbours.wms->requestNewMap(*view);
        for (const ViewPtr& view : std::as_const(m_views))
            if (neighbours.models)
                neighbours.models->prepare(*view);
        isInChangeSizeMode = false;
    }
    if (viewport.getId() == 0)
        viewport = viewportSplitter->getViewportAt(x, y);
    if (viewport.getId() == 0) {
        const Viewport titleBar = viewportSplitter->getViewportWithTitleBarAt(x, y);
        if (titleBar.getId() != 0)
            return titleBarEvent(event, titleBar);
        emit cursorOnBorder();
        return false;
    }
    IRendererFunctionStack* stack = neighbours.functionStack;
    bool result = false;
    if (stack && stack->isRotateCameraFunctionOnTop())
        viewStoppedChanging(viewport.getId());
    if (event->button() == Qt::LeftButton) {
        result = stack && stack->dataPointEnd(x, y, viewport);
        ViewPtr view = getView(viewport.getId());
        // Centering does not depend on the function stack or on its result; it takes the released
        // pixel, made relative to the view, at depth 0.
        if (centerViewOnPoint && view) {
            CVector3d cameraCoords, global;
            view->camera->unproject(x - viewport.getXMin(), y - viewport.getYMin(), viewport.getWidth(),
                                    viewport.getHeight(), 0.0, cameraCoords, global);
            centerOnPoint(SVector3d(global), viewport.getId());
        }
    } else if (event->button() == Qt::RightButton) {
        result = stack && stack->breakPointEnd(x, y, viewport);
    }
    // Runs after the end event, so the active tool still sees rotate mode while handling it. It is
    // called without a check, so it has to accept that no rotation was started.
    if (stack)
        stack->endRotateMode();
    emit cursorInView();
    return result;
}

bool Renderer::wheelEvent(QWheelEvent* event)
{
    // Qt gives the turn in eighths of a degree: a common wheel step of 120 is 15 degrees.
    const double degrees = event->angleDelta().y() / 8.0;
    const int x = int(event->position().x());
    const int y = height - int(event->position().y());
    const Viewport viewport = viewportSplitter->getViewportAt(x, y);
    const int id = viewport.getId();
    if (id != 0)
        lastClickViewId = id;
    lastWheelEventViewId = id;
    if (id < 1)
        return false;
    ViewPtr view = createViewForViewportIfNotExistsYet(viewport);
    const Qt::KeyboardModifiers modifiers = currentModifiers();
    // The modifiers are compared whole, so Alt or Ctrl together with another key falls through to
    // zooming.
    if (modifiers == Qt::AltModifier) {
        // Qt on X11 turns Alt+wheel into a horizontal turn: its steps come in x, y stays 0.
        const QPoint steps = event->angleDelta();
        const int turn = steps.y() != 0 ? steps.y() : steps.x();
        if (turn == 0)
            return false;
        emit publishPointSizeChangeRequest(id, turn < 0 ? 5 : -5);
    } else if (modifiers == Qt::ControlModifier) {
        return neighbours.functionStack && neighbours.functionStack->wheel(event->angleDelta().y());
    } else {
        // The factor holds for 45 degrees: one step of 15 gives 0.7 to the power 1/3, about 0.89,
        // and three steps give 0.7. The other direction uses the reciprocal, so equal turns back
        // and forth cancel out. A turn of 0 gives factor 1.
        double scale = degrees < 0 ? 0.7 : 1.0 / 0.7;
        if (appstate.mouseWheelInverted)
            scale = 1.0 / scale;
        CVector3d cameraCoords, global;
        view->camera->unproject(x - viewport.getXMin(), y - viewport.getYMin(), viewport.getWidth(),
                                viewport.getHeight(), 0.0, cameraCoords, global);
        view->zoomToPoint(std::pow(scale, std::fabs(degrees) / 45.0), global);
        blockLayerRequests(true);
        wheelEventTimer.start(400); // then the layers settle once
    }
    view->requestFullRenderDelayed();
    return true;
}

bool Renderer::leaveEvent(QEvent*)
{
    if (!haircross.isEnabled())
        return false;
    haircross.updateCoords(-1, -1);
    return true;
}

// Expects x and y of coords to be set in window coordinates and derives the rest. Without a view,
// only vx, vy, viewportId and a null view are written, and no signal is sent.
void Renderer::updateCoords(FunctionCoords& coords, const Viewport& viewport)
{
    coords.vx = coords.x - viewport.getXMin();
    coords.vy = coords.y - viewport.getYMin();
    coords.viewportId = viewport.getId();
    ViewPtr view = getView(viewport.getId());
    // A plain pointer that owns nothing: coords must not be used after the view is gone.
    coords.view = view.data();
    if (!view)
        return;
    const Camera& camera = *view->camera;
    view->unproject(coords.vx, coords.vy, coords.cameraCoords, coords.globalCoords);
    // The camera looks along negative z, so -z is the distance. The frustum value is half the
    // visible height there: 50 units in a view 500 pixels high make 0.2 units per pixel.
    coords.pixelSize = 2.0 * camera.getFrustumAt(-coords.cameraCoords.m_Z) / viewport.getHeight();
    // The pointed position at a fixed depth in the middle of the view's depth range.
    coords.stableGlobalCoords =
        camera.getCameraToGlobal()
        * CVector3d(coords.cameraCoords.m_X, coords.cameraCoords.m_Y,
                    -(camera.getNearDistance() + camera.getFarDistance()) / 2.0);
    if (IRendererProfile* profiler = neighbours.profiler;
        profiler && profiler->isEnabled() && profiler->getViewId() == viewport.getId()) {
        // In the profile's view the unprojected positions are still profile coordinates, so X is
        // zeroed before the conversion to global ones. The camera position comes last because it
        // is computed from the converted result.
        coords.globalCoords.m_X = 0;
        coords.stableGlobalCoords.m_X = 0;
        coords.globalCoords = profiler->getGlobalFromProfileCoords(coords.globalCoords);
        coords.stableGlobalCoords = profiler->getGlobalFromProfileCoords(coords.stableGlobalCoords);
        coords.cameraCoords = profiler->getCameraFromGlobalCoords(coords.globalCoords);
    }
    // The origin is added for the displayed text only; coords keeps positions relative to it.
    emit cursorCoordsChanged(formatCursorCoords(coords.globalCoords + getGlobalOrigin()));
}

QString Renderer::formatCursorCoords(const CVector3d& absolute)
{
    return QStringLiteral("%1, %2, %3")
        .arg(StringUtils::DoubleToMilions(absolute.m_X, 3), StringUtils::DoubleToMilions(absolute.m_Y, 3),
             StringUtils::DoubleToMilions(absolute.m_Z, 3));
}

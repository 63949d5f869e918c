/*
 * Turns window events into calls on the interactive tool at the top of a stack and keeps the
 * snapping state between them. A mouse event first refills the shared event record and may then be
 * given a snapped point, and only after that does the top tool's handler see it. Pointer moves
 * send numbered snap requests whose answers return through snapResult(), while a left click may
 * run the search itself. Pushing and popping keep a fixed order of deactivate, end and activate,
 * so that the tool on top is the active one. Drawing reads the same record and the stored snap
 * answer, so it depends on the last event.
 */
#include "FunctionStack/FunctionStack.h"

#include "Cameras/Camera.h"
#include "Common/INotifier.h"
#include "FunctionStack/CenterViewOnPointFunction.h"
#include "FunctionStack/CreateBoundBoxServerFunction.h"
#include "FunctionStack/DefineCameraFunction.h"
#include "FunctionStack/FunctionContext.h"
#include "FunctionStack/ICrossSectionManager.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"
#include "FunctionStack/IdleFunction.h"
#include "FunctionStack/MeasureDistanceFunction.h"
#include "FunctionStack/NewAreaFunction.h"
#include "FunctionStack/RotateCameraFunction.h"
#include "FunctionStack/SnapSearch.h"
#include "FunctionStack/SplitViewHorizontalFunction.h"
#include "FunctionStack/SplitViewVerticalFunction.h"
#include "FunctionStack/ZoomRectFunction.h"
#include "FunctionStack/ZoomToScaleFunction.h"
#include "FunctionStack/centerViewFunction.h"
#include "FunctionStack/chooseViewportFunction.h"
#include "RenderingEngine/RenderingEngine.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "Views/Viewport.h"

#include <QMetaMethod>
#include <QTimer>

// The idle tool is started from the event loop because pushFunction() is virtual: called inside
// this constructor, it would not reach a subclass override.
FunctionStack::FunctionStack(FunctionContext& context) : m_context(context)
{
    // Qt needs both types registered before a queued connection can carry them, as when a request
    // or an answer crosses threads.
    qRegisterMetaType<SnapRequest>();
    qRegisterMetaType<CVector3d>();
    QTimer::singleShot(0, this, &FunctionStack::init);
}

// Tools are released without deactivate().
FunctionStack::~FunctionStack() = default;

void FunctionStack::init()
{
    // A tool may have been pushed before the event loop ran, or the slot may be called again; idle
    // must then not land on top of it.
    if (m_stack.isEmpty())
        startIdleFunction();
}

FunctionId FunctionStack::getFunctionOnTop() const
{
    return m_stack.isEmpty() ? IdleFunctionId : m_stack.last()->getFunctionId();
}

BaseFunctionPtr FunctionStack::functionAt(int level) const
{
    return level >= 0 && level < m_stack.size() ? m_stack.at(level) : BaseFunctionPtr();
}

// --- push and pop ---

void FunctionStack::pushFunction(const BaseFunctionPtr& function)
{
    basePush(function);
}

void FunctionStack::popFunction()
{
    basePop();
}

// The new tool is already on the stack when activate() runs, so a query for the top made from
// there finds the tool itself. Name and status are read after activation and include whatever
// activate() set.
void FunctionStack::basePush(const BaseFunctionPtr& function)
{
    if (!m_stack.isEmpty())
        m_stack.last()->deactivate();
    m_stack.append(function);
    function->activate();
    emit functionPushed(function->getName(), function->getStatus());
}

// With idle and a measuring tool on the stack, a pop ends the measuring tool and activates idle
// again; with idle alone nothing happens, so events still have a receiver.
void FunctionStack::basePop()
{
    if (m_stack.size() <= 1)
        return;
    removeTop();
    m_stack.last()->activate();
}

// Can leave the stack empty or its new top inactive, so the caller must activate or push a tool
// next. When functionEnded and then functionPopped go out, the tool is already off the stack and
// getFunctionOnTop() reports the one below.
void FunctionStack::removeTop()
{
    // The tool may be the one whose handler is running: the dispatcher holds its own
    // reference until the handler returns.
    const BaseFunctionPtr top = m_stack.takeLast();
    top->deactivate();
    endFunction(top);
    emit functionPopped();
}

void FunctionStack::endFunction(const BaseFunctionPtr& function)
{
    function->end();
    // The raw pointer carries no ownership, so a receiver must not keep it after the signal
    // returns.
    emit functionEnded(function.data());
}

// --- events ---

void FunctionStack::fillRecord(int x, int y, const Viewport& viewport)
{
    m_functionParams.x = x;
    m_functionParams.y = y;
    // A new event makes the earlier snap answer invalid for the record; only snapClick() and
    // snapResult() set the flag again.
    m_functionParams.snapped = false;
    m_context.getViewManager().updateCoords(m_functionParams, viewport);
    // Read after updateCoords(), since nothing else here fills viewportId.
    m_lastEventViewportId = m_functionParams.viewportId;
}

// Calling through the member pointer still dispatches virtually, so the tool's own override runs.
// An empty stack answers false, meaning no repaint.
bool FunctionStack::forward(Handler handler)
{
    if (m_stack.isEmpty())
        return false;
    const BaseFunctionPtr top = m_stack.last(); // stays alive while the tool replaces itself
    return (top.data()->*handler)(m_functionParams);
}

bool FunctionStack::dataPointBegin(int x, int y, const Viewport& viewport)
{
    // The order matters: snapClick() compares the record's pixel and may replace globalCoords, so
    // the record must be filled before it and forwarded after it.
    fillRecord(x, y, viewport);
    snapClick();
    return forward(&BaseFunction::dataPointBegin);
}

bool FunctionStack::dataPointEnd(int x, int y, const Viewport& viewport)
{
    // A release is not snapped: the tool gets snapped as false here even when the press before it
    // was snapped.
    fillRecord(x, y, viewport);
    return forward(&BaseFunction::dataPointEnd);
}

bool FunctionStack::breakPointBegin(int x, int y, const Viewport& viewport)
{
    fillRecord(x, y, viewport);
    return forward(&BaseFunction::breakPointBegin);
}

bool FunctionStack::breakPointEnd(int x, int y, const Viewport& viewport)
{
    fillRecord(x, y, viewport);
    return forward(&BaseFunction::breakPointEnd);
}

bool FunctionStack::dynamicUpdate(int x, int y, Qt::KeyboardModifiers keyboardModifiers,
                                  const Viewport& viewport)
{
    m_functionParams.keyModifiers = keyboardModifiers;
    fillRecord(x, y, viewport);
    requestSnap();
    // Clearing the answer also makes a click on this same pixel run its own search until the new
    // answer arrives.
    m_snapCoords.reset(); // no marker until an answer for this move comes
    return forward(&BaseFunction::dynamicUpdate);
}

bool FunctionStack::wheel(int delta)
{
    if (m_stack.isEmpty())
        return false;
    const BaseFunctionPtr top = m_stack.last();
    return top->wheel(delta);
}

bool FunctionStack::backspace()
{
    if (m_stack.isEmpty())
        return false;
    const BaseFunctionPtr top = m_stack.last();
    return top->backspace();
}

// --- snapping ---

bool FunctionStack::isSnapping() const
{
    // The signal is looked up once and reused. Any connected receiver counts as snapping being on,
    // so connecting something else to snapStarted would turn on the snapshots and the search on
    // click.
    static const QMetaMethod started = QMetaMethod::fromSignal(&FunctionStack::snapStarted);
    return isSignalConnected(started);
}

// Without a view the direction, the right axis and the snapshot stay at their defaults.
SnapRequest FunctionStack::snapRequest(bool withSnapshot) const
{
    const FunctionParams& p = m_functionParams;
    SnapRequest request;
    request.viewId = p.viewportId;
    request.center = p.globalCoords;
    if (p.view) {
        const Camera& camera = p.view->getCamera();
        request.right = camera.getXAxis();
        if (m_context.getShell().isProfileView(p.viewportId)) {
            // The line of sight of the unrolled profile, mapped back: not of unit length.
            const IProfilerManager& profile = m_context.getProfilerManager();
            request.direction = profile.getGlobalFromProfileCoords(profile.getProfileFromGlobalCoords(p.globalCoords)
                                                                   + camera.getZAxis())
                                - p.globalCoords;
        } else if (camera.getProjection() == CAMERA_PROJECTION_ORTHO) {
            // Parallel projection has one line of sight for all pixels. In perspective it differs
            // by pixel, so it is taken from the cursor point towards the camera's origin.
            request.direction = camera.getZAxis();
        } else {
            request.direction = (camera.getOrigin() - p.globalCoords).GetNormalized();
        }
    }
    // Five pixels of reach in world units: a pixelSize of 0.02 gives a radius of 0.1, so the reach
    // looks the same at every zoom.
    request.radius = 5.0 * p.pixelSize;
    const ICrossSectionManager& sections = m_context.getCrossSectionManager();
    request.clippingPlanes = sections.getCrossSectionClippingPlanesInExternalCoords(p.viewportId)
                             + sections.getClippingBoxPlanesInExternalCoords(p.viewportId);

    // The snapshot costs a copy of every provider: taken only for a search.
    if (p.view && withSnapshot) {
        request.hasView = true;
        request.providers = p.view->getPointsProviders();
        const ViewDisplayOptions& options = p.view->getDisplayOptions();
        // A display mode of EDM_NONE adds no classes, which keeps hidden points from being offered
        // as snap targets.
        if (options.getCloudDisplayMode() != EDM_NONE)
            request.visibleClasses += options.getCloudClasses();
        if (options.getModelDisplayMode() != EDM_NONE)
            request.visibleClasses += options.getModelClasses();
        request.globalOrigin = m_context.getGlobalOrigin();
        if (m_context.getShell().isProfileView(p.viewportId))
            request.profileContains = m_context.getProfilerManager().profileContainment();
    }
    return request;
}

void FunctionStack::requestSnap()
{
    SnapRequest request = snapRequest(isSnapping());
    // The number rises on every move, even with snapping off, so answers still on their way for
    // earlier moves no longer match.
    request.snapId = ++m_snapId;
    m_snapPixel = {m_functionParams.viewportId, m_functionParams.x, m_functionParams.y};
    emit snapStarted(request);
}

// A click takes the point under it, never an answer for an earlier position of the pointer.
// The snapper's answer for this pixel is handed to the tool again (a restart may have dropped
// it); without one (the pointer jumped here, or the answer is still on its way) the search
// runs here, whole, before the tool sees the click.
void FunctionStack::snapClick()
{
    if (m_stack.isEmpty() || !isSnapping())
        return;
    const SnapPixel here{m_functionParams.viewportId, m_functionParams.x, m_functionParams.y};
    // Both conditions are needed: an answer must exist, and it must belong to this viewport and
    // pixel.
    if (!m_snapCoords || !(m_snapPixel == here)) {
        SnapRequest request = snapRequest(true);
        request.snapId = ++m_snapId; // the snapper's later answers for the moves are stale
        m_snapPixel = here;
        // This blocks the GUI thread until the search is done. An empty result leaves the record
        // with the plain cursor point and snapped false.
        m_snapCoords = SnapSearch::searchAll(request);
    }
    if (!m_snapCoords)
        return;
    m_functionParams.globalCoords = *m_snapCoords;
    m_functionParams.globalSnapCoords = *m_snapCoords;
    m_functionParams.snapped = true;
    const BaseFunctionPtr top = m_stack.last();
    // The tool gets snap() before its click handler. forward() looks up the top again, so if
    // snap() changes the stack, the new top receives the click.
    top->snap(m_functionParams);
}

void FunctionStack::snapResult(int snapId, const CVector3d& coords)
{
    m_snapCoords.reset();
    // If request 8 is the latest, an answer to 7 leaves the record and the tool untouched. Several
    // answers may carry the latest id, and each one replaces the point before it.
    if (snapId == m_snapId && !m_stack.isEmpty()) {
        m_functionParams.globalCoords = coords;
        m_functionParams.globalSnapCoords = coords;
        m_functionParams.snapped = true;
        const BaseFunctionPtr top = m_stack.last();
        top->snap(m_functionParams);
        m_snapCoords = coords;
    }
    m_context.getViewManager().forceRenderingEngineRepaint();
}

// --- drawing ---

void FunctionStack::render(RenderingEngine& engine)
{
    if (!m_stack.isEmpty()) {
        const BaseFunctionPtr top = m_stack.last();
        top->render(engine, m_functionParams);
    }
    renderSnapMarker(engine);
}

// The marker reaches as far from its centre along each camera axis as the search radius, 5 pixels.
// Without a view there is no camera to align it to, so nothing is drawn.
void FunctionStack::renderSnapMarker(RenderingEngine& engine)
{
    const FunctionParams& p = m_functionParams;
    if (!m_snapCoords || !p.view)
        return;
    // A square of ten pixels in the camera plane, laid out in render coordinates (the
    // unrolled profile in the profile view) and mapped back to global coordinates.
    const bool profileView = m_context.getShell().isProfileView(p.viewportId);
    const IProfilerManager& profile = m_context.getProfilerManager();
    const Camera& camera = p.view->getCamera();
    const CVector3d xAxis = camera.getXAxis();
    const CVector3d yAxis = camera.getYAxis();
    const double h = 5.0 * p.pixelSize;
    const CVector3d centre = profileView ? profile.getProfileFromGlobalCoords(*m_snapCoords) : *m_snapCoords;
    CVector3d corners[4] = {centre - xAxis * h + yAxis * h, centre + xAxis * h + yAxis * h,
                            centre + xAxis * h - yAxis * h, centre - xAxis * h - yAxis * h};
    if (profileView) {
        for (CVector3d& c : corners)
            c = profile.getGlobalFromProfileCoords(c);
    }
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(8);
    // Corner pairs for four separate lines that close the square: 3-0, 0-1, 1-2 and 2-3. That
    // takes 8 vertices, while the draw calls below count lines and so get 4.
    const int order[8] = {3, 0, 0, 1, 1, 2, 2, 3};
    for (int i : order)
        builder->xyz(float(corners[i].m_X), float(corners[i].m_Y), float(corners[i].m_Z)).rgb(QColor(Qt::yellow));
    const VertexBufferPtr buffer = engine.createVertexBuffer(builder);
    if (profileView)
        profile.drawLinesWithProfile(engine, buffer, 4);
    else
        engine.drawLines(buffer, 4);
}

// --- start slots ---

bool FunctionStack::requirePointData(const QString& message)
{
    if (m_context.getShell().hasPointData())
        return true;
    m_context.getNotifier().showMessage(MessageKind::Information, tr("Information"), message);
    return false;
}

// True means the request was dealt with, including the case where the user was only told that data
// is missing. The maker is checked first, so no message appears when no tool could be made at all.
bool FunctionStack::startSelectionTool(FunctionId id)
{
    if (!m_selectionToolMaker)
        return false;
    if (!requirePointData(tr("Function requires at least one point cloud file attached.")))
        return true;
    const BaseFunctionPtr tool = m_selectionToolMaker(m_context, id);
    if (!tool)
        return false;
    pushFunction(tool);
    return true;
}

// Each call creates a fresh tool and goes through the virtual pushFunction(), so a subclass's
// stacking rules apply to these slots too.
void FunctionStack::startIdleFunction() { start<IdleFunction>(); }
void FunctionStack::startRotateCameraFunction() { start<RotateCameraFunction>(); }
void FunctionStack::startZoomRectFunction() { start<ZoomRectFunction>(); }
void FunctionStack::startZoomToScaleFunction() { start<ZoomToScaleFunction>(); }
void FunctionStack::startChooseFunction() { start<chooseViewportFunction>(); }
void FunctionStack::startCenterFunction() { start<centerViewFunction>(); }
void FunctionStack::startCenterOnPointFunction() { start<CenterViewOnPointFunction>(); }
void FunctionStack::startSplitViewHorizontalFunction() { start<SplitViewHorizontalFunction>(); }
void FunctionStack::startSplitViewVerticalFunction() { start<SplitViewVerticalFunction>(); }
void FunctionStack::startDefineCameraFunction() { start<DefineCameraFunction>(); }
void FunctionStack::startMeasureDistanceFunction() { start<MeasureDistanceFunction>(); }
void FunctionStack::startMeasureAreaFunction() { start<NewAreaFunction>(); }

CreateBoundBoxServerFunction* FunctionStack::startCreateBoundBoxServer()
{
    // The shared pointer made on the next line owns the tool, so the caller must not delete the
    // returned pointer or use it once the tool has ended. The push activates the tool before the
    // caller can connect, so signals emitted during activation are missed.
    auto* tool = new CreateBoundBoxServerFunction(m_context);
    pushFunction(BaseFunctionPtr(tool));
    return tool;
}

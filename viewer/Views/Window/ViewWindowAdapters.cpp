/*
 * Carries calls both ways between the tools' function stack and the renderer. ToolViewManager
 * hands the tools' requests to the renderer, and RendererFunctionStack hands the renderer's input,
 * mode and drawing calls to the two-level stack; results go back to the caller unchanged. The few
 * methods that do more convert a type, wrap a view in a ToolView, compare a function id, or change
 * the stack before the renderer is called.
 */
#include "Views/Window/ViewWindowAdapters.h"

#include "FunctionStack/TwoLevelFunctionStack.h"
#include "Renderer/Renderer.h"

// --- the tools' view manager ---

bool ToolViewManager::getViewDisplayModes(int viewportId, int& cloudMode, int& modelMode) const
{
    return m_renderer.getViewDisplayModes(viewportId, cloudMode, modelMode);
}

void ToolViewManager::requestFullRender(int viewportId, bool rebuildPreviews)
{
    m_renderer.requestFullRender(viewportId, rebuildPreviews);
}

void ToolViewManager::requestFullRenderAllViews(bool rebuildPreviews)
{
    m_renderer.requestFullRenderAllViews(rebuildPreviews);
}

void ToolViewManager::forceRenderingEngineRepaint()
{
    m_renderer.forceRenderingEngineRepaint();
}

void ToolViewManager::updateModels()
{
    m_renderer.updateModels();
}

int ToolViewManager::getPointsRenderLimit(int viewportId) const
{
    return m_renderer.getPointsRenderLimit(viewportId);
}

// Makes a new wrapper on each call, so two results for the same view are different objects:
// compare their getViewId(), not the pointers. The result is null when the renderer has no view
// for the id, because a ToolView cannot work around a null view.
IToolViewPtr ToolViewManager::getView(int viewId)
{
    ViewPtr view = m_renderer.getView(viewId);
    return view ? IToolViewPtr(new ToolView(view)) : IToolViewPtr();
}

// Wrapped afresh like getView(), and null when the renderer has no such view, so a tool has to
// test the result before using it.
IToolViewPtr ToolViewManager::getLastDataPointView()
{
    ViewPtr view = m_renderer.getLastDataPointView();
    return view ? IToolViewPtr(new ToolView(view)) : IToolViewPtr();
}

void ToolViewManager::setCursor(ViewCursor cursor)
{
    m_renderer.setCursor(cursor);
}

void ToolViewManager::updateCoords(FunctionParams& params, const Viewport& viewport)
{
    // The tools and the renderer use separate structs, so only x and y go in and the results are
    // copied back one by one. Fields of params that are not assigned here keep the values they
    // came with, and a new result field needs its own line.
    FunctionCoords coords;
    coords.x = params.x;
    coords.y = params.y;
    m_renderer.updateCoords(coords, viewport);
    params.vx = coords.vx;
    params.vy = coords.vy;
    params.viewportId = coords.viewportId;
    // The renderer's view serves only as a yes-or-no test; the wrapper is fetched by viewport id,
    // which relies on views and viewports sharing their ids.
    params.view = coords.view ? getView(coords.viewportId) : IToolViewPtr();
    params.globalCoords = coords.globalCoords;
    params.stableGlobalCoords = coords.stableGlobalCoords;
    params.cameraCoords = coords.cameraCoords;
    params.pixelSize = coords.pixelSize;
}

void ToolViewManager::centerOnPoint(const CVector3d& point, int viewId)
{
    m_renderer.centerOnPoint(SVector3d(point), viewId);
}

void ToolViewManager::zoomBoundingBox(const SDoubleBBox& box, int viewId)
{
    m_renderer.zoomBoundingBox(box, viewId);
}

void ToolViewManager::setCameraTop(int viewId)
{
    // The stack is called before the camera is set. This is the one method of the class that
    // touches the stack.
    m_stack.popIfRotateFunction();
    m_renderer.setCameraTop(viewId);
}

// --- the renderer's function stack ---

bool RendererFunctionStack::dataPointBegin(int x, int y, const Viewport& viewport)
{
    return m_stack.dataPointBegin(x, y, viewport);
}

bool RendererFunctionStack::breakPointBegin(int x, int y, const Viewport& viewport)
{
    return m_stack.breakPointBegin(x, y, viewport);
}

bool RendererFunctionStack::dataPointEnd(int x, int y, const Viewport& viewport)
{
    return m_stack.dataPointEnd(x, y, viewport);
}

bool RendererFunctionStack::breakPointEnd(int x, int y, const Viewport& viewport)
{
    return m_stack.breakPointEnd(x, y, viewport);
}

bool RendererFunctionStack::dynamicUpdate(int x, int y, Qt::KeyboardModifiers modifiers, const Viewport& viewport)
{
    return m_stack.dynamicUpdate(x, y, modifiers, viewport);
}

bool RendererFunctionStack::wheel(int delta)
{
    return m_stack.wheel(delta);
}

void RendererFunctionStack::render(RenderingEngine& engine)
{
    m_stack.render(engine);
}

int RendererFunctionStack::getLastEventViewportId() const
{
    return m_stack.getLastEventViewportId();
}

bool RendererFunctionStack::isRotateCameraFunctionOnTop() const
{
    // The interface passes on only a bool, so the function ids stay on this side of it.
    return m_stack.getFunctionOnTop() == RotateCameraFunctionId;
}

void RendererFunctionStack::startRotateMode()
{
    m_stack.startRotateMode();
}

void RendererFunctionStack::endRotateMode()
{
    m_stack.endRotateMode();
}

bool RendererFunctionStack::isInRotateMode() const
{
    return m_stack.isInRotateMode();
}

void RendererFunctionStack::popIfRotateFunction()
{
    m_stack.popIfRotateFunction();
}

void RendererFunctionStack::popFunction()
{
    m_stack.popFunction();
}

void RendererFunctionStack::startIdleFunction()
{
    m_stack.startIdleFunction();
}

void RendererFunctionStack::startRotateCameraFunction()
{
    m_stack.startRotateCameraFunction();
}

void RendererFunctionStack::startSplitViewVerticalFunction()
{
    m_stack.startSplitViewVerticalFunction();
}

void RendererFunctionStack::startSplitViewHorizontalFunction()
{
    m_stack.startSplitViewHorizontalFunction();
}

void RendererFunctionStack::startZoomRectFunction()
{
    m_stack.startZoomRectFunction();
}

void RendererFunctionStack::startZoomToScaleFunction()
{
    m_stack.startZoomToScaleFunction();
}

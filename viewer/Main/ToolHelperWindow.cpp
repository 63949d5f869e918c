#include "Main/ToolHelperWindow.h"

#include "FunctionStack/FunctionStack.h"
#include "Main/IWindowParts.h"

#include <QDialog>

ToolHelperWindow::ToolHelperWindow(FunctionStack& stack, std::function<void()> endTopTool)
    : m_stack(stack), m_endTopTool(std::move(endTopTool))
{
    connect(&stack, &FunctionStack::functionPushed, this, [this] { follow(true); });
    connect(&stack, &FunctionStack::functionEnded, this, [this] { follow(false); });
}

void ToolHelperWindow::setWindows(const ToolDialogs& dialogs, QDialog* zoomToScale)
{
    m_windows = {
        {MeasureDistanceFunctionId, dialogs.distance},
        {MeasureAreaFunctionId, dialogs.area},
        {PointMarkerFunctionId, dialogs.pointMarker},
        {ShapeMarkerFunctionId, dialogs.shapeMarker}, // the line and the shape tool
        {CircleMarkerFunctionId, dialogs.circleMarker},
        {DzMarkerFunctionId, dialogs.dzMarker},
        {ShowDataOnTrajectoryFunctionId, dialogs.trajectoryPoint},
        {ZoomToScaleFunctionId, zoomToScale},
    };
    if (m_zoomToScale)
        disconnect(m_zoomToScale, &QDialog::finished, this, nullptr);
    m_zoomToScale = zoomToScale;
    // Finished comes with the window's own closing only (OK, Escape, its close button), never
    // with the hiding below; on OK it comes before the scale is asked for.
    if (zoomToScale)
        connect(zoomToScale, &QDialog::finished, this, [this] { windowClosed(ZoomToScaleFunctionId); });
}

void ToolHelperWindow::windowClosed(FunctionId tool)
{
    if (m_stack.getFunctionOnTop() == tool && m_endTopTool)
        m_endTopTool();
}

QDialog* ToolHelperWindow::windowOf(FunctionId tool) const
{
    const auto found = m_windows.find(tool);
    return found == m_windows.end() ? nullptr : found->second.data();
}

void ToolHelperWindow::follow(bool started)
{
    // An empty stack is one between two tools: the next decides, so that a tool started again
    // over one of its kind keeps the window where it stands.
    if (m_stack.size() == 0) {
        m_owner = nullptr;
        return;
    }
    const BaseFunction* owner = nullptr;
    QDialog* window = nullptr;
    // Down from the top through the view tools without a window, to the first tool with one
    // or the first editing tool: an editing tool takes the clicks, and what lies under it is
    // not the user's to work with.
    for (int level = m_stack.size() - 1; level >= 0; --level) {
        const BaseFunctionPtr tool = m_stack.functionAt(level);
        if (!tool)
            continue;
        if ((window = windowOf(tool->getFunctionId()))) {
            owner = tool.data();
            break;
        }
        if (!tool->isViewFunction())
            break;
    }
    // The same tool's window is left as the user left it (closed or moved) while other tools
    // come and go over it.
    if (owner == m_owner && window == m_shown)
        return;
    m_owner = owner;
    m_shown = window;
    for (const auto& [tool, other] : m_windows)
        if (other && other != window)
            other->hide();
    if (!window)
        return;
    window->show();
    window->raise();
    if (started && owner == m_stack.functionAt(m_stack.size() - 1).data())
        window->activateWindow();
}

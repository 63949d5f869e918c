#include "Main/ToolHelperWindow.h"

#include "FunctionStack/FunctionStack.h"
#include "Main/IWindowParts.h"

#include <QDialog>

ToolHelperWindow::ToolHelperWindow(FunctionStack& stack) : m_stack(stack)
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
    for (int level = m_stack.size() - 1; level >= 0 && !window; --level)
        if (const BaseFunctionPtr tool = m_stack.functionAt(level); tool && (window = windowOf(tool->getFunctionId())))
            owner = tool.data();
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

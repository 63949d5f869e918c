#pragma once
// The one owner of the tools' helper windows (the measurement, marker, zoom-to-scale and
// trajectory pick dialogs): it knows which window belongs to which kind of tool and follows the
// function stack. The window shown is that of the uppermost tool on the stack that has one: it
// shows, in front, when its tool starts, stays while a tool without a window of its own
// (zooming by rectangle, rotating, splitting) works over it, gives way to the window of a tool
// stacked over it (zoom to scale) and comes back when that tool ends. Every other helper
// window is hidden, so a window goes with its tool however the tool ends (Escape, its own
// right click, another tool, a new project). GUI thread only.
#include "FunctionStack/FunctionId.h"

#include <QObject>
#include <QPointer>

#include <map>

class BaseFunction;
class FunctionStack;
class QDialog;
struct ToolDialogs;

class ToolHelperWindow : public QObject {
    Q_OBJECT
public:
    explicit ToolHelperWindow(FunctionStack& stack);

    // The windows of the tools from now on (a null one: the tool has none), the window's own
    // zoom-to-scale dialog among them. Nothing is shown or hidden until the stack changes.
    void setWindows(const ToolDialogs& dialogs, QDialog* zoomToScale);

private:
    // The stack changed: `started` when a tool was put on top.
    void follow(bool started);
    QDialog* windowOf(FunctionId tool) const;

    FunctionStack& m_stack;
    std::map<FunctionId, QPointer<QDialog>> m_windows;
    // The tool whose window is shown, compared only: the stack reports its end while it still
    // lives, and it then stops being the owner.
    const BaseFunction* m_owner = nullptr;
    QPointer<QDialog> m_shown; // its window, or one kept up while the stack is between two tools
};

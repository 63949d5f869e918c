#pragma once
// The one owner of the tools' helper windows (the measurement, marker, zoom-to-scale and
// trajectory pick dialogs): it knows which window belongs to which kind of tool and follows the
// function stack. The window shown is that of the tool that takes the next click, or, while a
// view tool without a window of its own (zooming by rectangle, rotating, splitting) works over
// an editing tool, the editing tool's: it shows, in front, when its tool starts, gives way to
// the window of a tool stacked over it (zoom to scale) and comes back when that tool ends.
// Every other helper window is hidden, so a window goes with its tool however the tool ends
// (Escape, its own right click, another tool, a new project). A tool whose window is all it
// does (zoom to scale) ends when its window is closed, by its OK, Escape or close button,
// and the tool under it comes back with its window. GUI thread only.
#include "FunctionStack/FunctionId.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class BaseFunction;
class FunctionStack;
class QDialog;
struct ToolDialogs;

class ToolHelperWindow : public QObject {
    Q_OBJECT
public:
    // endTopTool: ends the tool on top of the stack as Escape in the views does.
    ToolHelperWindow(FunctionStack& stack, std::function<void()> endTopTool);

    // The windows of the tools from now on (a null one: the tool has none), the window's own
    // zoom-to-scale dialog among them. Nothing is shown or hidden until the stack changes.
    void setWindows(const ToolDialogs& dialogs, QDialog* zoomToScale);

private:
    // The stack changed: `started` when a tool was put on top.
    void follow(bool started);
    QDialog* windowOf(FunctionId tool) const;

    // Its tool's window was closed (finished): a tool whose window is all it does ends.
    void windowClosed(FunctionId tool);

    FunctionStack& m_stack;
    std::function<void()> m_endTopTool;
    std::map<FunctionId, QPointer<QDialog>> m_windows;
    QPointer<QDialog> m_zoomToScale; // the one window whose closing ends its tool
    // The tool whose window is shown, compared only: the stack reports its end while it still
    // lives, and it then stops being the owner.
    const BaseFunction* m_owner = nullptr;
    QPointer<QDialog> m_shown; // its window, or one kept up while the stack is between two tools
};

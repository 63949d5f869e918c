#pragma once
// The helper window of the tool at work (the marker, measurement and zoom-to-scale dialogs,
// the trajectory pick's): one is shown at a time, for the tool on top of the function stack
// when it is shown, and hidden when the stack ends that tool, however it ends (Escape, its
// own right click, another tool, a new project). GUI thread only.
#include <QObject>
#include <QPointer>

#include <initializer_list>

class BaseFunction;
class FunctionStack;
class QDialog;

class ToolHelperWindow : public QObject {
    Q_OBJECT
public:
    explicit ToolHelperWindow(FunctionStack& stack);

    // Shows `helper` as the window of the tool now on top, in front, and hides `others`.
    void show(QDialog* helper, std::initializer_list<QDialog*> others);

private:
    void toolEnded(const BaseFunction* tool);

    FunctionStack& m_stack;
    QPointer<QDialog> m_helper;
    const BaseFunction* m_tool = nullptr; // compared only: the stack says when it ends
};

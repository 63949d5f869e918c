#include "Main/ToolHelperWindow.h"

#include "FunctionStack/FunctionStack.h"

#include <QDialog>

ToolHelperWindow::ToolHelperWindow(FunctionStack& stack) : m_stack(stack)
{
    connect(&stack, &FunctionStack::functionEnded, this, &ToolHelperWindow::toolEnded);
}

void ToolHelperWindow::show(QDialog* helper, std::initializer_list<QDialog*> others)
{
    for (QDialog* other : others)
        if (other && other != helper)
            other->hide();
    m_helper = helper;
    m_tool = m_stack.functionAt(m_stack.size() - 1).data();
    if (helper) {
        helper->show();
        helper->activateWindow();
    }
}

void ToolHelperWindow::toolEnded(const BaseFunction* tool)
{
    if (!tool || tool != m_tool)
        return;
    m_tool = nullptr;
    if (m_helper)
        m_helper->hide();
    m_helper.clear();
}

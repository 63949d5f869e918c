#include "FunctionStack/TwoLevelFunctionStack.h"

#include "FunctionStack/RotateCameraFunction.h"

void TwoLevelFunctionStack::pushFunction(const BaseFunctionPtr& function)
{
    // Only the top tool is deactivated: those below it were deactivated when covered.
    if (!m_stack.isEmpty())
        m_stack.last()->deactivate();
    if (m_stack.size() > 1) {
        endFunction(m_stack.takeLast());
        emit functionPopped();
    }
    // An editing tool replaces everything: over a view tool in rotate mode (the rotation's
    // release starts the idle tool) the editing tool under both goes too, so that no editing
    // tool is left under another one, its helper window up while the top tool takes the clicks.
    while (!function->isViewFunction() && !m_stack.isEmpty()) {
        endFunction(m_stack.takeLast());
        emit functionPopped();
    }
    m_stack.append(function);
    function->activate();
    emit functionPushed(function->getName(), function->getStatus());
    m_isRotateMode = false;
}

void TwoLevelFunctionStack::popFunction()
{
    if (m_stack.size() > 1) {
        basePop();
    } else {
        if (!m_stack.isEmpty()) {
            const BaseFunctionPtr last = m_stack.takeLast();
            last->deactivate();
            endFunction(last);
        }
        emit functionPopped();
        startIdleFunction();
    }
    m_isRotateMode = false;
}

void TwoLevelFunctionStack::startRotateMode()
{
    if (m_isRotateMode)
        return;
    if (!m_stack.isEmpty())
        m_stack.last()->deactivate();
    const BaseFunctionPtr rotate(new RotateCameraFunction(m_context));
    m_stack.append(rotate);
    rotate->activate();
    emit functionPushed(rotate->getName(), rotate->getStatus());
    m_isRotateMode = true;
}

void TwoLevelFunctionStack::endRotateMode()
{
    if (!m_isRotateMode)
        return;
    m_isRotateMode = false;
    if (m_stack.isEmpty())
        return;
    removeTop();
    if (m_stack.isEmpty())
        startIdleFunction();
    else
        m_stack.last()->activate();
}

void TwoLevelFunctionStack::popIfRotateFunction()
{
    if (m_stack.size() >= 2 && m_stack.at(1)->getFunctionId() == RotateCameraFunctionId) {
        basePop();
        m_isRotateMode = false;
    }
}

void TwoLevelFunctionStack::render(RenderingEngine& engine)
{
    if (m_stack.size() > 1) {
        const BaseFunctionPtr bottom = m_stack.first();
        bottom->render(engine, getFunctionParams());
    }
    FunctionStack::render(engine);
}

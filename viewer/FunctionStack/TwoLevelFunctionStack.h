#pragma once
// The view window's function stack: at most one editing tool (level 0, the idle tool when
// nothing else is active) and above it at most one view tool (level 1), so that zooming or
// splitting leaves a measurement in progress underneath while an editing tool ends both.
// While a mouse button is held with Ctrl, a temporary rotate tool sits on top (rotate mode).
// GUI thread only.
#include "FunctionStack/FunctionStack.h"

class TwoLevelFunctionStack : public FunctionStack {
    Q_OBJECT
public:
    using FunctionStack::FunctionStack;

    // Level 0 draws first (under a view tool), then the top tool and the snap marker.
    void render(RenderingEngine& engine) override;

    // A rotate tool over whatever is active until endRotateMode; nothing when already on.
    void startRotateMode();
    void endRotateMode();
    bool isInRotateMode() const { return m_isRotateMode; }
    // Removes a rotate tool on level 1 (before a camera preset).
    void popIfRotateFunction();

public slots:
    // A view tool replaces the view tool on level 1; any other tool replaces everything.
    void pushFunction(const BaseFunctionPtr& function) override;
    // The last tool is replaced by a fresh idle tool: the stack is never empty.
    void popFunction() override;

private:
    bool m_isRotateMode = false;
};

#pragma once
// Cuts the viewport under a click into a left and a right view; a right click ends in the idle
// tool (the tool below ends too). GUI thread only.
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/SplitViewFunction.h"

class SplitViewVerticalFunction : public SplitViewFunction {
    Q_OBJECT
public:
    explicit SplitViewVerticalFunction(FunctionContext& context)
        : SplitViewFunction(context, SplitViewVerticallId, LeftRight, RightLeft, QStringLiteral("SplitV"))
    {
    }

    bool breakPointBegin(const FunctionParams&) override
    {
        context.getFunctionStack().startIdleFunction(); // this tool is gone now
        return true;
    }
};

#pragma once
// Cuts the viewport under a click into an upper and a lower view; a right click gives the tool
// below back. GUI thread only.
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/SplitViewFunction.h"

class SplitViewHorizontalFunction : public SplitViewFunction {
    Q_OBJECT
public:
    explicit SplitViewHorizontalFunction(FunctionContext& context)
        : SplitViewFunction(context, SplitViewHorizontalId, TopBottom, TopBottom, QStringLiteral("SplitHz"))
    {
    }

    bool breakPointBegin(const FunctionParams&) override
    {
        context.getFunctionStack().popFunction(); // this tool is gone now
        return true;
    }
};

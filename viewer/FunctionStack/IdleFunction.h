#pragma once
// The tool of the idle state: does nothing itself (rotation, panning and zooming come from the
// rotate mode and the renderer's wheel handling) and restores the idle status texts when it
// becomes active. GUI thread only.
#include "FunctionStack/BaseFunction.h"

class IdleFunction : public BaseFunction {
    Q_OBJECT
public:
    explicit IdleFunction(FunctionContext& context) : BaseFunction(context, IdleFunctionId) {}

    QString getName() const override { return QStringLiteral("Idle"); }
    QString getStatus() const override { return QStringLiteral("ok"); }
    // Keeps the cursor as it is.
    bool activate() override;
    bool dataPointBegin(const FunctionParams& params) override;
};

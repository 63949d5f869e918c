#pragma once
// Centre on selection: a click centres the view on the middle of the box of the items selected
// in the project panel; the release ends the tool. GUI thread only.
#include "FunctionStack/BaseFunction.h"

class centerViewFunction : public BaseFunction {
    Q_OBJECT
public:
    explicit centerViewFunction(FunctionContext& context) : BaseFunction(context, centerViewFunctionId) {}

    QString getName() const override { return QStringLiteral("center in view"); }
    QString getStatus() const override { return QStringLiteral("ok"); }
    bool dataPointBegin(const FunctionParams& params) override;
    bool dataPointEnd(const FunctionParams& params) override;
};

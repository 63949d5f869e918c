#pragma once
// Centre on point: every left click centres the view on the scene point under the cursor; a
// right click ends the tool. GUI thread only.
#include "FunctionStack/BaseFunction.h"

class CenterViewOnPointFunction : public BaseFunction {
    Q_OBJECT
public:
    explicit CenterViewOnPointFunction(FunctionContext& context);

    QString getName() const override { return QStringLiteral("Center on point"); }
    QString getStatus() const override { return QStringLiteral("Select point"); }
    bool activate() override;
    bool deactivate() override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool dataPointEnd(const FunctionParams&) override { return true; }
    bool breakPointBegin(const FunctionParams&) override { return true; }
    bool breakPointEnd(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams&) override { return true; }
};

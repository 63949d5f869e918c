#pragma once
// Zoom to selection: a click in a viewport fits that view to the box of the items selected in
// the project panel (to the profile's box in the profile view), first turning the view to the
// top preset when rasters are selected; the release ends the tool. A zoom-locked camera is
// refused with a message. GUI thread only.
#include "FunctionStack/BaseFunction.h"

class chooseViewportFunction : public BaseFunction {
    Q_OBJECT
public:
    explicit chooseViewportFunction(FunctionContext& context)
        : BaseFunction(context, chooseViewportFunctionId)
    {
    }

    QString getName() const override { return QStringLiteral("chooseViewPortFunction"); }
    QString getStatus() const override { return QStringLiteral("choosing viewport"); }
    bool dataPointBegin(const FunctionParams& params) override;
    bool dataPointEnd(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams&) override { return true; }
    bool snap(const FunctionParams&) override { return true; }

private:
    // Top preset for a raster selection, keeping the camera's rotation lock as it was.
    void turnToTop(const FunctionParams& params);
};

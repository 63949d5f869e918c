#pragma once
// Zoom to scale: publishes, when made, the pixel size of the last data-point view as "scale"
// for the zoom-to-scale dialog, and handles no events. The renderer pops it when the dialog's
// value is applied. GUI thread only.
#include "FunctionStack/BaseFunction.h"

class ZoomToScaleFunction : public BaseViewFunction {
    Q_OBJECT
public:
    explicit ZoomToScaleFunction(FunctionContext& context);

    QString getName() const override { return QStringLiteral("Zoom to scale"); }
    QString getStatus() const override { return QStringLiteral("Zoom to scale"); }
};

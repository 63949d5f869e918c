/*
 * Publishes the pixel size once, at construction, as the output value "scale"; without a last
 * data-point view the value is 0.0.
 */
#include "FunctionStack/ZoomToScaleFunction.h"

#include "FunctionStack/IToolViewManager.h"

ZoomToScaleFunction::ZoomToScaleFunction(FunctionContext& context)
    : BaseViewFunction(context, ZoomToScaleFunctionId)
{
    const IToolViewPtr view = context.getViewManager().getLastDataPointView();
    FunctionOutputValues values;
    values.insert(QStringLiteral("scale"), view ? view->getPixelSize() : 0.0);
    setOutput(values);
}

/*
 * Turns a function id into a newly built selection tool, each tied to the caller's context.
 */
#include "SelectionTools/SelectionToolMaker.h"

#include "SelectionTools/LineSelectFunc.h"
#include "SelectionTools/MarkerSelectFunc.h"
#include "SelectionTools/RectSelectFunc.h"
#include "SelectionTools/RoadSelectFunc.h"
#include "SelectionTools/ShapeSelectFunc.h"

BaseFunctionPtr makeSelectionTool(FunctionContext& context, FunctionId id, const MarkersList& markers)
{
    switch (id) {
    case classificationRectFunctionId: return BaseFunctionPtr(new RectSelectFunc(context));
    case classificationShapeFunctionId: return BaseFunctionPtr(new ShapeSelectFunc(context));
    case classificationOverLineFunctionId: return BaseFunctionPtr(new OverLineSelectFunc(context));
    case classificationUnderLineFunctionId: return BaseFunctionPtr(new UnderLineSelectFunc(context));
    case classificationRoadFunctionId: return BaseFunctionPtr(new RoadSelectFunc(context));
    // The only tool that needs more than the context: it also receives the project's marker list.
    case classificationMarkerFunctionId: return BaseFunctionPtr(new MarkerSelectFunc(context, markers));
    // Other ids yield an empty pointer, so the caller must test the result before using it.
    default: return {};
    }
}

#pragma once
// Makes the classification selection tool of an id for the function stack's start slots
// (the stack sits below this folder and is handed this maker by the window). GUI thread only.
#include "FunctionStack/BaseFunction.h"

class MarkersList;

// Null for an id that is not a selection tool. markers: the project's marker list, for the
// marker tool; it outlives the tools.
BaseFunctionPtr makeSelectionTool(FunctionContext& context, FunctionId id, const MarkersList& markers);

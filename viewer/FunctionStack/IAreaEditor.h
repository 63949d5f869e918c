#pragma once
// Where the selection tools hand the areas they finish: the point editor, which changes the
// classes in the area, reports its points, or takes an intensity range or ActiveZ height from
// it by its current mode. The view window hands out the installed editor (NoAreaEditor until
// then). GUI thread only.
#include "FunctionStack/FunctionId.h"

class SelectionArea;

class IAreaEditor {
public:
    virtual ~IAreaEditor() = default;
    // viewId: the viewport the area was drawn in; the area lives only for the call.
    virtual void executeCurrentFunction(int viewId, const SelectionArea& area) = 0;
    // A selection tool the user has just ended (already off the stack), by its id.
    virtual void breakCurrentFunction(FunctionId funcId) = 0;
};

class NoAreaEditor : public IAreaEditor {
public:
    void executeCurrentFunction(int, const SelectionArea&) override {}
    void breakCurrentFunction(FunctionId) override {}
};

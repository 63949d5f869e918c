#pragma once
// Deletes page items: a click selects (highlights) the item under the pointer, the next click
// anywhere deletes it. A right release while an item is selected gives up that choice and
// selects what lies under the release instead. GUI thread only.
#include "PageTools/PageFunction.h"

class DeletePageMarkersFunction : public PageFunction {
    Q_OBJECT
public:
    enum ButtonMode { FindElement, RemoveElement };

    explicit DeletePageMarkersFunction(FunctionContext& context);

    bool activate() override;
    bool deactivate() override;
    QString getName() const override { return {}; }
    QString getStatus() const override { return {}; }
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointEnd(const FunctionParams& params) override;

    ButtonMode getMode() const { return buttonMode; }

private:
    void find(const FunctionParams& params);

    ButtonMode buttonMode = FindElement;
};

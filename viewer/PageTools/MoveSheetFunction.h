#pragma once
// Moves the document sheet in its view: a click takes hold of it, the sheet then follows the
// pointer in the view plane and a second click puts it down. A right click during the move
// puts it back where it was; before it, it ends the tool. GUI thread only.
#include "PageTools/PageFunction.h"

class MoveSheetFunction : public PageFunction {
    Q_OBJECT
public:
    enum Mode { DefineStartPoint, DefineMoveToPoint };

    explicit MoveSheetFunction(FunctionContext& context);

    bool activate() override { return requireShownPage(); }
    QString getName() const override { return tr("Move page"); }
    QString getStatus() const override { return tr("Select start point and move sheet"); }
    bool dynamicUpdate(const FunctionParams& params) override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;

    Mode getMode() const { return mode; }

private:
    // The sheet's corner for the pointer, moved in the camera plane of the view held.
    void moveTo(const FunctionParams& params);

    Mode mode = DefineStartPoint;
    int viewId = 0;
    CVector3d storedOrigin;
    CVector3d startCoords;
};

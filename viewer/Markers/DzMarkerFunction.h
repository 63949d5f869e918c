#pragma once
// Places relative-height (dZ) markers: a left click chooses the start point, a second the end
// point, and the marker keeps both and is named after end z minus start z with the decimals
// of the relative-Z dialog. While the end point is chosen the segment, a pin at the end and,
// when the group shows names, the difference as a green label are drawn, and the label's text
// is published for the relative-Z dialog. With Shift held the end point snaps to the view's
// horizontal, vertical and diagonal directions from the start point; a start point is never
// snapped. A right click, and any other end of the tool, closes the placement dialogs. GUI
// thread only.
#include "FunctionStack/BaseFunction.h"
#include "Markers/MarkerToolParts.h"

#include <QSharedPointer>

class DzMarkerFunction : public BaseFunction {
    Q_OBJECT
public:
    enum Mode { DefineFirstPoint = 0, DefineSecondPoint = 1 };

    DzMarkerFunction(FunctionContext& context, const MarkerToolParts& parts);

    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool snap(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;
    bool activate() override;
    QString getName() const override { return QString(); }
    QString getStatus() const override { return QString(); }

    Mode getMode() const { return mode; }
    // The height difference as names and labels show it.
    static QString heightText(double dz, int precision);

private:
    MarkerToolParts parts;
    QSharedPointer<CVector3d> firstPoint;
    QSharedPointer<CVector3d> insertionPoint;
    Mode mode = DefineFirstPoint;
};

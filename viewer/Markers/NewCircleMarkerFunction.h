#pragma once
// Places circle markers: a left click fixes the centre, the pointer sets the radius while a
// preview circle in the group's colour follows, and a second left click makes an area marker
// of 100 points on a circle in the screen plane of the clicked view (the first point repeated
// at the end). Name and group come from the circle dialog, which then proposes the next name.
// A right click drops a circle under way, or, with none, closes the placement dialogs and
// ends the tool. GUI thread only.
#include "FunctionStack/BaseFunction.h"
#include "Markers/MarkerToolParts.h"

class NewCircleMarkerFunction : public BaseFunction {
    Q_OBJECT
public:
    enum Mode { DefineFirstPoint, DefineRay };

    NewCircleMarkerFunction(FunctionContext& context, const MarkerToolParts& parts);

    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;
    QString getName() const override { return tr("Place circle marker"); }
    QString getStatus() const override { return tr("Choose points"); }

    Mode getMode() const { return mode; }
    CVector3d getCenter() const { return centerPoint; }
    double getRay() const { return ray; }
    // The outline of 100 points in the plane through the centre parallel to the view's screen.
    QList<CVector3d> getPoints(const FunctionParams& params) const;

private:
    MarkerToolParts parts;
    CVector3d centerPoint;
    double ray = 0.0;
    Mode mode = DefineFirstPoint;
};

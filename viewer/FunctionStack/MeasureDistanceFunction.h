#pragma once
// Measures the straight distance between two picked points with its horizontal and vertical
// parts and the coordinate differences. The first click fixes the start, the second the end;
// while the end is chosen every pointer move republishes the whole measurement, so the
// distance dialog follows the pointer. A right click restarts, or leaves the tool before a
// start was picked. With Shift held the end snaps to the view's horizontal, vertical and
// diagonal directions. Distances are taken in the view's render coordinates (the unrolled
// profile in the profile view); the published points stay absolute. GUI thread only.
#include "FunctionStack/BaseFunction.h"

#include <QSharedPointer>

class MeasureDistanceFunction : public BaseFunction {
    Q_OBJECT
public:
    enum Mode { DefineFirstPoint = 0, DefineSecondPoint = 1, Display = 2 };

    explicit MeasureDistanceFunction(FunctionContext& context);

    bool activate() override;
    QString getName() const override;
    QString getStatus() const override;
    bool snap(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;

    Mode getMode() const { return mode; }

private:
    // For a move: the latest snap answer outside the profile view, else the pointer on the
    // view's stable depth.
    CVector3d pickPoint(const FunctionParams& params) const;
    bool updatePoints(const CVector3d& point, const FunctionParams& params);
    void computeDistances(const FunctionParams& params);

    QSharedPointer<CVector3d> currentSnapPoint;
    QSharedPointer<CVector3d> firstPoint;
    QSharedPointer<CVector3d> secondPoint;
    CVector3d delta;
    double slopeDistance = 0.0;
    double horizontalDistance = 0.0;
    double verticalDistance = 0.0;
    Mode mode = DefineFirstPoint;
};

#pragma once
// Places a dimension (a Length item) on the document sheet: the first click fixes the start,
// the pointer then gives the end (straight above or beside the start for the vertical and
// horizontal kinds, in the view's camera plane), the second click fixes it and the pointer
// moves the dimension line aside, parallel to the measured points, until the third click
// finishes it. Points are the pointer's stable global coordinates; a snap answer only
// refreshes the preview. A right click cancels the length being built (so does ending the
// tool from outside); a click in a view without the sheet is refused. GUI thread only.
#include "PageTools/PageFunction.h"

#include <QSharedPointer>

class Length;

class MeasureDistanceOnPageFunction : public PageFunction {
    Q_OBJECT
public:
    enum MeasureType { VerticalMeasure = 0, HorizontalMeasure = 1, DirectMeasure = 2 };
    enum Mode { DefineFirstPoint, DefineSecondPoint, MoveMeasure };

    MeasureDistanceOnPageFunction(FunctionContext& context, MeasureType type);

    bool activate() override;
    bool deactivate() override;
    QString getName() const override { return QStringLiteral("MDOPF"); }
    QString getStatus() const override { return QStringLiteral("MeasureDistanceOnPageFunction"); }
    bool dynamicUpdate(const FunctionParams& params) override;
    bool snap(const FunctionParams& params) override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void end() override;

    Mode getMode() const { return mode; }
    QSharedPointer<Length> getLength() const { return length; }

private:
    bool update(const FunctionParams& params);
    // The end point for the pointer: the start's camera x (vertical) or y (horizontal) kept.
    CVector3d endPointFor(const CVector3d& pointer, const FunctionParams& params) const;
    void restart();

    const MeasureType type;
    Mode mode = DefineFirstPoint;
    QSharedPointer<Length> length;
    QSharedPointer<CVector3d> firstPoint;
    QSharedPointer<CVector3d> secondPoint;
    QSharedPointer<CVector3d> currentSnapPoint;
};

#pragma once
// A polyline across a view whose points above (OverLineSelectFunc) or below
// (UnderLineSelectFunc) are handed to the point editor. The line advances monotonically in the
// camera's X direction, fixed by its second vertex: the moving point is held 0.01 units past
// the last click's camera X. A right press with two or more vertices executes; with one it is
// dropped; with none the tool ends. Dashed guide lines from both ends show the side taken.
// GUI thread only.
#include "SelectionTools/SelectionFunction.h"

#include <QList>

class LineSelectFunc : public SelectionFunction {
    Q_OBJECT
public:
    enum Mode { DefineDirection = 0, DirectionLeft = 1, DirectionRight = 2 };

    LineSelectFunc(FunctionContext& context, FunctionId functionId);

    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    bool backspace() override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;
    bool activate() override;

    Mode direction() const { return mode; }
    const QList<CVector3d>& polyline() const { return points; }

protected:
    void drawDottedLine(CVector3d p1, CVector3d p2, RenderingEngine& renderingEngine);
    // Dashed lines from both ends of the polyline to the view's top (over) or bottom edge.
    void renderGuides(RenderingEngine& engine, const FunctionParams& params);

    bool underLine = false;
    QString funcName;
    QList<CVector3d> points;

private:
    void reset();

    QList<double> camMaxX;
    Mode mode = DefineDirection;
};

class OverLineSelectFunc : public LineSelectFunc {
    Q_OBJECT
public:
    explicit OverLineSelectFunc(FunctionContext& context);
    QString getName() const override { return QStringLiteral("classificationOverLineFunction"); }
    QString getStatus() const override { return QStringLiteral("over line classify"); }
    void render(RenderingEngine& engine, const FunctionParams& params) override;
};

class UnderLineSelectFunc : public LineSelectFunc {
    Q_OBJECT
public:
    explicit UnderLineSelectFunc(FunctionContext& context);
    QString getName() const override { return QStringLiteral("classificationUnderLineFunction"); }
    QString getStatus() const override { return QStringLiteral("under line classify"); }
    void render(RenderingEngine& engine, const FunctionParams& params) override;
};

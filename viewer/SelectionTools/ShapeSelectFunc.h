#pragma once
// A polygon of clicked vertices in a view: each press adds a vertex at the cursor's middle
// depth, a moving point follows the pointer, Backspace takes the last vertex back, and a right
// click with three or more vertices hands the polygon to the point editor (drawn closed while
// the button is held); with fewer it is dropped, and with none the tool ends. Serves the
// classification and the points-info actions alike. GUI thread only.
#include "SelectionTools/SelectionFunction.h"

class ShapeSelectFunc : public SelectionFunction {
    Q_OBJECT
public:
    explicit ShapeSelectFunc(FunctionContext& context);

    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    bool breakPointEnd(const FunctionParams& params) override;
    bool backspace() override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;
    QString getName() const override { return QStringLiteral("classificationShapeFunction"); }
    QString getStatus() const override { return QStringLiteral("shape classify"); }

    // The clicked vertices followed by the moving point; empty between polygons.
    const QVector<CVector3d>& outline() const { return points; }

private:
    QVector<CVector3d> points;
};

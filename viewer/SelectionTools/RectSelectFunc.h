#pragma once
// A rectangle from two corners in a view: the first press fixes a corner at the cursor's
// middle depth, the pointer drags a yellow outline, the second press hands the rectangle to
// the point editor. A right click forgets the first corner, or, without one, ends the tool.
// Serves the classification and the points-info actions alike. GUI thread only.
#include "SelectionTools/SelectionFunction.h"

#include <array>

class RectSelectFunc : public SelectionFunction {
    Q_OBJECT
public:
    explicit RectSelectFunc(FunctionContext& context);

    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;
    QString getName() const override { return QStringLiteral("classificationRectFunction"); }
    QString getStatus() const override { return QStringLiteral("rect classify"); }

    bool isFirstPointDefined() const { return firstPointDefined; }
    bool paintsRect() const { return doPaintRect; }

private:
    void setLastPoint(const FunctionParams& params);
    void adjustRect(const FunctionParams& params);

    CVector3d firstPoint;
    CVector3d lastPoint;
    CVector3d firstPointInCameraSpace;
    CVector3d lastPointInCameraSpace;
    std::array<CVector3d, 4> corners; // global
    bool firstPointDefined = false;
    bool doPaintRect = false;
};

#pragma once
// Reuses a closed marker outline as the selection area: the visible marker nearest to the
// line of sight is highlighted in green while the pointer moves, and a left click hands its
// outline, as a polygon, to the point editor. Open outlines and markers of one or two
// vertices do nothing. A right release ends the tool. GUI thread only.
#include "SelectionTools/SelectionFunction.h"

class MarkersList;

class MarkerSelectFunc : public SelectionFunction {
    Q_OBJECT
public:
    // markers: the project's marker list; it outlives the tool.
    MarkerSelectFunc(FunctionContext& context, const MarkersList& markers);

    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointEnd(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;
    QString getName() const override { return QStringLiteral("classificationMarkerFunction"); }
    QString getStatus() const override { return QStringLiteral("marker classify"); }

    const QVector<CVector3d>& highlighted() const { return pointsTmp; }

private:
    const MarkersList& markers;
    QVector<CVector3d> pointsTmp;
};

#pragma once
// Picks the rectangle of point data to download from the remote data server: the first
// press and release fix a corner, the pointer draws the rectangle (yellow, at the camera's
// middle distance), the second press hands the box of the two picked points, in absolute
// coordinates, on through emitServerBoundBox and ends the tool. A right press goes back to
// the first corner, or, before any corner, ends in the idle tool. GUI thread only.
#include "FunctionStack/BaseFunction.h"

#include "Common/GeometryStructs.h"

#include <array>

class CreateBoundBoxServerFunction : public BaseViewFunction {
    Q_OBJECT
public:
    explicit CreateBoundBoxServerFunction(FunctionContext& context);

    QString getName() const override { return QString(); }
    QString getStatus() const override { return QString(); }
    bool activate() override;
    bool deactivate() override { return false; }
    bool dataPointBegin(const FunctionParams& params) override;
    bool dataPointEnd(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;

signals:
    // The range to download, absolute; the main window asks to confirm and sends it to
    // every visible server connection.
    void emitServerBoundBox(SDoubleBBox bbox);

private:
    void setLastPoint(const FunctionParams& params);
    void computeRectangle(const FunctionParams& params);

    CVector3d firstPoint;
    CVector3d lastPoint;
    CVector3d firstPointInCameraSpace;
    CVector3d lastPointInCameraSpace;
    std::array<CVector3d, 4> corners;
    bool isFirstPointDefined = false;
    bool doPaintRect = false;
};

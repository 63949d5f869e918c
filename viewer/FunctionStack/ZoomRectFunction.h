#pragma once
// Zooms the view to a rectangle of two clicks: the first fixes a corner, the pointer drags a
// yellow band kept at the viewport's aspect ratio, the second zooms and ends the tool. A right
// click starts again, or, before any corner, ends in the idle tool. GUI thread only.
#include "FunctionStack/BaseFunction.h"

#include <array>

class ZoomRectFunction : public BaseViewFunction {
    Q_OBJECT
public:
    explicit ZoomRectFunction(FunctionContext& context);

    QString getName() const override { return QStringLiteral("Zoom rect"); }
    QString getStatus() const override { return QStringLiteral("Zoom rect"); }
    bool activate() override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool dataPointEnd(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;

private:
    void setLastPoint(const FunctionParams& params);
    // Widens the band to the viewport's aspect and lays its corners at the middle depth.
    void adjustRectangle(const FunctionParams& params);

    CVector3d m_firstPoint;
    CVector3d m_lastPoint;
    CVector3d m_firstPointInCameraSpace;
    CVector3d m_lastPointInCameraSpace;
    std::array<CVector3d, 4> m_corners; // global
    bool m_isFirstPointDefined = false;
    bool m_doPaintRect = false;
};

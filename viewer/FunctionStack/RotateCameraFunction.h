#pragma once
// Turns the view's camera about its pivot with the left button and pans it with the right;
// also the tool of the temporary rotate mode. A drag previews on an edited copy of the camera
// and re-applies the whole gesture on every move; the release commits it. A left release ends
// the tool (the idle tool follows), a right release keeps it. GUI thread only.
#include "FunctionStack/BaseFunction.h"

class RotateCameraFunction : public BaseViewFunction {
    Q_OBJECT
public:
    explicit RotateCameraFunction(FunctionContext& context);

    QString getName() const override { return QStringLiteral("Rotate camera"); }
    QString getStatus() const override { return QStringLiteral("Rotate"); }
    bool activate() override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool dataPointEnd(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    bool breakPointEnd(const FunctionParams& params) override;

private:
    // Turns the edited camera by the drag from the press to (vx, vy).
    void applyRotation(const FunctionParams& params);
    // The pivots of the views whose cameras follow this view.
    void invalidateLinkedPivots(const FunctionParams& params);

    bool m_isRotating = false;
    bool m_isMoving = false;
    CVector3d m_startPoint; // viewport pixels of the left press
    int m_moveStartX = 0;   // viewport pixels of the right press
    int m_moveStartY = 0;
    CVector3d m_pivotPoint;
};

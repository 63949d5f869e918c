#pragma once
// Reshapes and turns the clipping box of the view chosen in the clipping-box dock: a left
// click catches the side under the pointer, which then follows the pointer along its normal
// until the next left click drops it; a right drag turns the box about the vertical (one
// viewport height to the right is 180 degrees); a right click puts a caught side back and
// ends the tool, as it does when nothing is caught. The side under the pointer is outlined.
// The box is published to the dock while it changes. Box editing is on while the tool
// exists. GUI thread only.
#include "CrossSections/CrossSectionManager.h"
#include "CrossSections/SectionToolParts.h"
#include "FunctionStack/BaseFunction.h"
#include "VelkorGeometry/CVector2d.h"

// The view's box as the tool publishes it and the dock shows it: "idViewport", the extent in
// the box's frame ("minX" .. "maxZ"), "positionX" .. "positionZ" 0, "rotationZ" and
// "isRotationMode".
FunctionOutputValues clippingBoxValues(const CrossSectionManager& sections, int viewId, bool rotating);

class EditClippingBoxFunction : public BaseFunction {
    Q_OBJECT
public:
    enum Mode { PickHandle, MoveHandle, RotateClippingBox };

    EditClippingBoxFunction(FunctionContext& context, const ClippingBoxToolParts& parts);
    // Box editing off.
    ~EditClippingBoxFunction() override;

    QString getName() const override { return QStringLiteral("EditClippingBoxFunction"); }
    QString getStatus() const override { return QStringLiteral("EditClippingBoxFunction"); }
    bool activate() override;
    bool deactivate() override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool snap(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    bool breakPointEnd(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;

    Mode getMode() const { return mode; }
    ClippingBoxPlaneHandlePtr getHandle() const { return handle; }

private:
    bool inDockView(const FunctionParams& params) const;
    ClippingBoxPlaneHandlePtr pick(const FunctionParams& params) const;
    void moveSide(const FunctionParams& params);
    void turn(const FunctionParams& params);
    // Both caught sides back where they were caught, the side let go.
    void cancelMove(int viewId);
    void publish(int viewId, bool rotating);

    ClippingBoxToolParts parts;
    ClippingBoxPlaneHandlePtr handle;
    Mode mode = PickHandle;
    CVector3d startPoint;
    CVector3d startPosition;
    CVector3d oppositeStartPosition;
    QSharedPointer<CVector3d> snapPoint;
    QSharedPointer<CVector2d> rotationStartCoords;
    double startAngle = 0.0;
};

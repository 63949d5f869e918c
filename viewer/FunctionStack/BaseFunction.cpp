/*
 * Supplies the default behaviour of interactive tools and the helpers they share for messages,
 * output values and coordinates. Event handlers here decline by returning false, so a tool
 * overrides just those it needs. Messages leave through the function stack and output through the
 * context. The coordinate helpers pick the profile manager for a profile view and the view's own
 * camera otherwise.
 */
#include "FunctionStack/BaseFunction.h"

#include "Cameras/Camera.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"
#include "VelkorGeometry/GeometricProc.h"

BaseFunction::BaseFunction(FunctionContext& ctx, FunctionId functionId)
    : context(ctx), m_functionId(functionId)
{
}

bool BaseFunction::dataPointBegin(const FunctionParams&) { return false; }
bool BaseFunction::dataPointEnd(const FunctionParams&) { return false; }
bool BaseFunction::dynamicUpdate(const FunctionParams&) { return false; }
bool BaseFunction::snap(const FunctionParams&) { return false; }
bool BaseFunction::breakPointBegin(const FunctionParams&) { return false; }
bool BaseFunction::breakPointEnd(const FunctionParams&) { return false; }
bool BaseFunction::backspace() { return false; }
bool BaseFunction::wheel(int) { return false; }
void BaseFunction::render(RenderingEngine&, const FunctionParams&) {}

bool BaseFunction::activate()
{
    context.getViewManager().setCursor(DefaultCursor);
    return false;
}

bool BaseFunction::deactivate() { return false; }
void BaseFunction::end() {}
bool BaseFunction::isViewFunction() const { return false; }

QList<FunctionUsage> BaseFunction::getFunctionUsage() const
{
    return {Perspective, CameraRotate};
}

void BaseFunction::statusMessage(const QString& message)
{
    context.getFunctionStack().emitStatusMessageSignal(message);
}

void BaseFunction::statusInfo(const QString& message, MessageLevel level)
{
    context.getFunctionStack().emitStatusInfoSignal(message, level);
}

// metaObject() is virtual, so the name is that of the most derived class declaring Q_OBJECT; a
// tool without the macro would publish under its base's name.
void BaseFunction::setOutput(const FunctionOutputValues& values) const
{
    context.setOutput(QString::fromLatin1(metaObject()->className()), values);
}

// With a global origin X of 1000, a p whose X is 5 is stored under name + "X" as 1005. Directions
// and differences belong in setVector, which adds no origin.
void BaseFunction::setPoint(FunctionOutputValues& values, const QString& name, const CVector3d& p) const
{
    setVector(values, name, p + context.getGlobalOrigin());
}

void BaseFunction::setVector(FunctionOutputValues& values, const QString& name, const CVector3d& v)
{
    values.insert(name + QLatin1String("X"), v.m_X);
    values.insert(name + QLatin1String("Y"), v.m_Y);
    values.insert(name + QLatin1String("Z"), v.m_Z);
}

CVector3d BaseFunction::snapSecPoint45DegToAxes(const CVector3d& first, const CVector3d& second,
                                                const FunctionParams& params) const
{
    // Without a view there is no camera plane to snap in, so the point is returned as it came even
    // with Shift held.
    if (!params.keyModifiers.testFlag(Qt::ShiftModifier) || !params.view)
        return second;
    // Both points go into camera coordinates so that the angles are those seen in the view, not
    // those of the world axes; the result is then taken back.
    const CVector3d snapped = GeometricProc::snapSecPoint45DegToAxes(cameraFromGlobal(first, params),
                                                                     cameraFromGlobal(second, params));
    return globalFromCamera(snapped, params);
}

// The profile test comes first because a profile view converts through the profile manager, even
// when params.view is set. Elsewhere, without a view the point passes through unchanged.
CVector3d BaseFunction::cameraFromGlobal(const CVector3d& global, const FunctionParams& params) const
{
    if (context.getShell().isProfileView(params.viewportId))
        return context.getProfilerManager().getCameraFromGlobalCoords(global);
    return params.view ? params.view->getCamera().getGlobalToCamera() * global : global;
}

// Chooses its branch by the same tests in the same order as cameraFromGlobal; keep the two in
// step, or a point taken there and back would mix two cameras.
CVector3d BaseFunction::globalFromCamera(const CVector3d& camera, const FunctionParams& params) const
{
    if (context.getShell().isProfileView(params.viewportId))
        return context.getProfilerManager().getGlobalFromCameraCoords(camera);
    return params.view ? params.view->getCamera().getCameraToGlobal() * camera : camera;
}

// Takes a bare view id because no camera is involved: only a profile view draws in coordinates
// other than the global ones.
CVector3d BaseFunction::renderFromGlobal(const CVector3d& global, int viewId) const
{
    return context.getShell().isProfileView(viewId) ? context.getProfilerManager().getProfileFromGlobalCoords(global)
                                                    : global;
}

/*
 * Steps through three modes, in which the first press creates a definition, moves re-aim it and
 * the second press fixes its target. The snap, move and click handlers share m_currentSnapPoint:
 * snap fills it, and a move or an accepted click empties it again.
 */
#include "FunctionStack/DefineCameraFunction.h"

#include "FunctionStack/ICameraManager.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IToolViewManager.h"

DefineCameraFunction::DefineCameraFunction(FunctionContext& context)
    : BaseFunction(context, DefineCameraFunctionId)
{
    statusMessage(tr("Select position"));
    context.getShell().statusFuncName(QStringLiteral("Camera"));
}

bool DefineCameraFunction::activate()
{
    context.getViewManager().setCursor(DefaultCursor);
    return true;
}

bool DefineCameraFunction::snap(const FunctionParams& params)
{
    m_currentSnapPoint = params.globalCoords; // already the snapped point
    return true;
}

bool DefineCameraFunction::dynamicUpdate(const FunctionParams& params)
{
    m_currentSnapPoint = params.globalCoords;
    if (m_mode == DefineTarget) {
        m_target = *m_currentSnapPoint;
        context.getCameraManager().setCurrentCamera(m_position, m_target);
    }
    // Without this reset a later click would take a snap that belongs to an earlier pointer
    // position.
    m_currentSnapPoint.reset();
    return true;
}

bool DefineCameraFunction::dataPointBegin(const FunctionParams& params)
{
    if (!m_currentSnapPoint)
        m_currentSnapPoint = params.globalCoords;
    ICameraManager& cameras = context.getCameraManager();
    switch (m_mode) {
    case DefinePosition:
        // The target starts on the position, so the definition has both values before the pointer
        // first moves.
        m_position = m_target = *m_currentSnapPoint;
        m_mode = DefineTarget;
        statusMessage(tr("Select target or Undo position"));
        // The definition must exist first, because setCurrentCamera names no camera and works on
        // the current one.
        cameras.newCamera();
        cameras.setCurrentCamera(m_position, m_target);
        m_currentSnapPoint.reset();
        return true;
    case DefineTarget:
        m_target = *m_currentSnapPoint;
        cameras.setCurrentCamera(m_position, m_target);
        m_mode = Display;
        statusMessage(tr("RMB to restart function"));
        m_currentSnapPoint.reset();
        return true;
    case Display:
        // A finished definition is left as it is: further left clicks return false until a right
        // press resets the mode.
        break;
    }
    return false;
}

bool DefineCameraFunction::breakPointBegin(const FunctionParams&)
{
    if (m_mode == DefineTarget)
        context.getCameraManager().removeCurrentCamera();
    if (m_mode != DefinePosition) {
        m_mode = DefinePosition;
        statusMessage(tr("Select position"));
    }
    setOutput(FunctionOutputValues()); // no receiver takes it
    return true;
}

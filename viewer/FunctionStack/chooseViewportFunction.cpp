/*
 * Fits the clicked viewport to a bounding box on the press and pops the tool on the release. The
 * box comes from the profile manager when the click is in its view, otherwise from the selection.
 */
#include "FunctionStack/chooseViewportFunction.h"

#include "Cameras/Camera.h"
#include "Common/INotifier.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IDocumentSheet.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"

bool chooseViewportFunction::dataPointBegin(const FunctionParams& params)
{
    // Checked before anything is turned or zoomed. The release still ends the tool, so the user
    // has to start it again after unlocking.
    if (params.view->getCamera().getZoomLocked()) {
        context.getNotifier().showMessage(MessageKind::Information, QStringLiteral("VexalViewer"),
                                          tr("Zoom is locked. Unlock zoom before using this function."));
        return true;
    }
    IFunctionShell& shell = context.getShell();
    // Turned before the fit, so that the zoom is made for the final orientation.
    if (shell.areImagesSelected())
        turnToTop(params);

    SDoubleBBox box = context.getProfilerManager().getViewId() == params.viewportId
                          ? context.getProfilerManager().getBoundingBoxInProfileCoords()
                          : shell.getSelectedBBox();
    // A flat or single-point box is widened by 1 on both sides of each empty axis.
    auto widen = [](double& lo, double& hi) {
        // An axis from 5 to 5 becomes 4 to 6, which gives the fit an extent to work with; an axis
        // with some extent is left alone.
        if (lo == hi) {
            lo -= 1.0;
            hi += 1.0;
        }
    };
    widen(box.m_XMin, box.m_XMax);
    widen(box.m_YMin, box.m_YMax);
    widen(box.m_ZMin, box.m_ZMax);
    context.getViewManager().zoomBoundingBox(box, params.viewportId);
    return true;
}

void chooseViewportFunction::turnToTop(const FunctionParams& params)
{
    const int viewId = params.viewportId;
    Camera& camera = params.view->getCamera();
    // The lock is kept in the camera and in the shell, so both are released for the preset and
    // both are set again, but only if the camera was locked on entry.
    const bool wasLocked = camera.getRotationLocked();
    camera.lockRotation(false);
    context.getShell().unlockCameraRotation(viewId);
    if (context.getDocument().isPageEnabledForView(viewId))
        context.getDocument().disablePage(viewId);
    context.getViewManager().setCameraTop(viewId);
    if (wasLocked) {
        camera.lockRotation(true);
        context.getShell().lockCameraRotation(viewId);
    }
}

bool chooseViewportFunction::dataPointEnd(const FunctionParams&)
{
    context.getFunctionStack().popFunction(); // this tool is gone now
    return true;
}

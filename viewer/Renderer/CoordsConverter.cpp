/*
 * Converts points by first testing whether the view shows the profile: if so, the neighbouring
 * profiler does the conversion, otherwise the view camera's matrices do, and render coordinates
 * equal global ones. Each conversion makes the same test, so opposite directions undo each other
 * as long as the settings do not change in between.
 */
#include "Renderer/CoordsConverter.h"

#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"

const IRendererProfile* CoordsConverter::profileOf(int viewId) const
{
    const CrossSectionSettings& s = appstate.crossSectionSettings;
    // Null also when the section shows in this view but no profiler is set; the callers then
    // convert as for an ordinary view.
    return s.isBrokenSectionOn && s.ToView_id == viewId ? renderer.getNeighbours().profiler : nullptr;
}

CVector3d CoordsConverter::getCameraFromGlobalCoords(const CVector3d& globalCoords, int viewId) const
{
    if (const IRendererProfile* profile = profileOf(viewId))
        return profile->getCameraFromGlobalCoords(globalCoords);
    return renderer.getView(viewId)->camera->getGlobalToCamera() * globalCoords;
}

CVector3d CoordsConverter::getGlobalFromCameraCoords(const CVector3d& cameraCoords, int viewId) const
{
    if (const IRendererProfile* profile = profileOf(viewId))
        return profile->getGlobalFromCameraCoords(cameraCoords);
    return renderer.getView(viewId)->camera->getCameraToGlobal() * cameraCoords;
}

CVector3d CoordsConverter::getRenderFromGlobalCoords(const CVector3d& globalCoords, int viewId) const
{
    const IRendererProfile* profile = profileOf(viewId);
    return profile ? profile->getProfileFromGlobalCoords(globalCoords) : globalCoords;
}

CVector3d CoordsConverter::getGlobalFromRenderCoords(const CVector3d& renderCoords, int viewId) const
{
    const IRendererProfile* profile = profileOf(viewId);
    return profile ? profile->getGlobalFromProfileCoords(renderCoords) : renderCoords;
}

CVector3d CoordsConverter::getRenderFromCameraCoords(const CVector3d& cameraCoords, int viewId) const
{
    // Goes through global space, which both steps share.
    return getRenderFromGlobalCoords(getGlobalFromCameraCoords(cameraCoords, viewId), viewId);
}

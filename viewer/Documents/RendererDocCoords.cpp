/*
 * Answers the document's coordinate questions by view id through the renderer's converter. Camera
 * conversions first check that the renderer holds that very view, and otherwise go to
 * PlainDocCoords.
 */
#include "Documents/RendererDocCoords.h"

#include "Renderer/Renderer.h"

RendererDocCoords::RendererDocCoords(const Renderer& r) : renderer(r), converter(r) {}

bool RendererDocCoords::known(const DocView& view) const
{
    // Matching the id is not enough: a view can carry a known id with a camera of its own, so the
    // camera's address is compared too.
    const ViewPtr v = renderer.getView(view.viewId);
    return v && v->camera.data() == view.camera;
}

// Only the view id matters here, not the camera, so no known() check is made.
CVector3d RendererDocCoords::renderFromGlobal(const CVector3d& global, const DocView& view) const
{
    return converter.getRenderFromGlobalCoords(global, view.viewId);
}

CVector3d RendererDocCoords::globalFromRender(const CVector3d& render, const DocView& view) const
{
    return converter.getGlobalFromRenderCoords(render, view.viewId);
}

CVector3d RendererDocCoords::cameraFromGlobal(const CVector3d& global, const DocView& view) const
{
    return known(view) ? converter.getCameraFromGlobalCoords(global, view.viewId)
                       : PlainDocCoords::instance().cameraFromGlobal(global, view);
}

CVector3d RendererDocCoords::globalFromCamera(const CVector3d& camera, const DocView& view) const
{
    return known(view) ? converter.getGlobalFromCameraCoords(camera, view.viewId)
                       : PlainDocCoords::instance().globalFromCamera(camera, view);
}

CVector3d RendererDocCoords::globalOrigin() const
{
    return renderer.getGlobalOrigin();
}

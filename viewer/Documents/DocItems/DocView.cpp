/*
 * Gathers what page items need from a view, and supplies the plain coordinate conversions that use
 * nothing but the view camera. The camera is held as a bare pointer, so a DocView must not outlive
 * the camera it was made from.
 */
#include "Documents/DocItems/DocView.h"

#include "Cameras/Camera.h"
#include "FunctionStack/IToolView.h"
#include "Views/View.h"

DocView::DocView(int id, const Camera& c, int w, int h, double pixel)
    : viewId(id), camera(&c), width(w), height(h), pixelSize(pixel)
{
}

DocView::DocView(View& view)
    : viewId(view.getViewId()),
      camera(view.camera.data()),
      width(view.width()),
      height(view.height()),
      pixelSize(view.getPixelSize())
{
}

DocView::DocView(IToolView& view)
    : viewId(view.getViewId()),
      camera(&view.getCamera()),
      width(view.getViewportWidth()),
      height(view.getViewportHeight()),
      pixelSize(view.getPixelSize())
{
}

QPoint DocView::project(const CVector3d& renderPoint) const
{
    int x = 0, y = 0;
    camera->project(renderPoint, width, height, x, y);
    return QPoint(x, y);
}

CVector3d PlainDocCoords::cameraFromGlobal(const CVector3d& global, const DocView& view) const
{
    return view.camera->getGlobalToCamera() * global;
}

CVector3d PlainDocCoords::globalFromCamera(const CVector3d& camera, const DocView& view) const
{
    return view.camera->getCameraToGlobal() * camera;
}

const PlainDocCoords& PlainDocCoords::instance()
{
    // Built on first use and then shared; the object has no data of its own, so one instance can
    // serve different views.
    static const PlainDocCoords plain;
    return plain;
}

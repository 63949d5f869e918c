#pragma once
// What tools, documents, cross sections and the main window ask of the views as a whole:
// the redraw requests of IViewManager, the views by id, the view last used, the cursor of
// the drawing area and the high-resolution export of a view. The renderer implements it.
// GUI thread only.
#include "Common/GeometryStructs.h"
#include "Common/IViewManager.h"
#include "Views/View.h"
#include "Views/ViewCursor.h"

class QObject;

class ViewManager : public IViewManager {
public:
    // Null when there is no view of that id.
    virtual ViewPtr getView(int viewId) const = 0;
    // The view whose title-bar button was pressed last.
    virtual ViewPtr getLastDataPointView() const = 0;
    virtual void setCursor(ViewCursor cursor) = 0;
    // Renders the rectangle (camera coordinates of the view) into an image of one pixel per
    // pixelSize and saves it under outputFileName (a name ending in .dxf saves the picture
    // beside it and writes a DXF drawing referring to it). Progress 0 to 100 goes to
    // progressSlot of progressObject.
    virtual void beginHiResRendering(const QString& outputFileName, int viewId, const SDoubleRect& rect,
                                     double pixelSize, double mmPixelSize, QObject* progressObject,
                                     const char* progressSlot) = 0;
    virtual bool isHiResRenderingInProgress() const = 0;
};

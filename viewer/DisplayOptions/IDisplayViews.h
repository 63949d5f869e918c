#pragma once
// What the display docks reach of the views: the views by id with their display options,
// their renders and repaint, the light, the cross-hair and the stereo separation of their
// cameras. The renderer answers it in the program (RendererDisplayViews); tests give a
// small fake. GUI thread only.
#include <QList>

class ViewDisplayOptions;

class IDisplayViews {
public:
    virtual ~IDisplayViews() = default;

    // Every view the renderer holds (also those whose viewport was closed), ascending.
    virtual QList<int> viewIds() const = 0;
    // The display options of a view; null for an id without a view.
    virtual ViewDisplayOptions* displayOptions(int viewId) = 0;
    virtual void requestFullRender(int viewId, bool redrawPreviews) = 0;
    virtual void requestFullRenderAllViews(bool redrawPreviews) = 0;
    virtual void repaint() = 0;

    virtual void setLightAngle(double degrees) = 0;
    virtual void setLightAzimuth(double degrees) = 0;
    virtual void setHaircrossEnabled(bool enabled) = 0;
    // Every view's camera.
    virtual void setStereoSeparation(double separation) = 0;
};

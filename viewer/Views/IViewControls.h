#pragma once
// What the renderer asks of the view controls: the title bars (painted and clicked), the
// rotation cube, axes and progress bars drawn in each view, the lock buttons and the view
// whose title-bar button was pressed last. The view controls implement it; the renderer
// relays their menu requests as its own signals. GUI thread only.
#include <QPoint>

class QMouseEvent;
class QPainter;
class RenderingEngine;
class View;

class IViewControls {
public:
    virtual ~IViewControls() = default;
    // Cube, axes and progress bars over the view.
    virtual void render(RenderingEngine& engine, View& view) = 0;
    // The title bar of the view with its top-left corner at pos (widget coordinates).
    virtual void renderTitleBar(QPainter& painter, View& view, const QPoint& pos) = 0;
    // A press, move or release on a title bar, in the title bar's own coordinates; true
    // when it was used.
    virtual bool mousePressEvent(QMouseEvent* event, int viewId) = 0;
    virtual int getLastDataPointViewId() const = 0;
    virtual void setViewWindowHeight(int height) = 0;
    // viewId -1: the current view.
    virtual void lockCameraButton(int viewId = -1) = 0;
    virtual void unlockCameraButton(int viewId = -1) = 0;
    virtual void lockZoomButton(int viewId = -1) = 0;
    virtual void unlockZoomButton(int viewId = -1) = 0;
    virtual void setCubeVisibility(bool visible) = 0;
    virtual void setAxesVisibility(bool visible) = 0;
};

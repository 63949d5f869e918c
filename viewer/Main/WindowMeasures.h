#pragma once
// The measurements in the window: the "Distance" and "Area" result windows (made once with
// the window as parent, fed by the view window's tool outputs, and starting the idle tool
// when closed) and the distance and area tools behind the window's actions. GUI thread only.
#include "Main/IWindowParts.h"

class Area2dDialog;
class Distance3dDialog;
class QWidget;
class ViewWindow;

class WindowMeasures : public IWindowTools {
public:
    WindowMeasures(QWidget& window, ViewWindow& views);

    Distance3dDialog& distanceDialog() const { return *m_distance; }
    Area2dDialog& areaDialog() const { return *m_area; }
    ToolDialogs toolDialogs() const;

    // IWindowTools
    void distance3D() override;
    void area2D() override;

private:
    ViewWindow& m_views;
    Distance3dDialog* m_distance;
    Area2dDialog* m_area;
};

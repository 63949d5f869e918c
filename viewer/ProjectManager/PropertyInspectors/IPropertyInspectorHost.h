#pragma once
// What the property inspectors ask of the main window: the one "Property Inspector" dock,
// and bringing a dock to the front of its tab group. The window implements it and the
// services object installs it (PropertyInspector::setHost). GUI thread only.
class PropertyInspectorWidget;
class QDockWidget;

class IPropertyInspectorHost {
public:
    virtual ~IPropertyInspectorHost() = default;
    virtual PropertyInspectorWidget* propertyInspectorWidget() = 0;
    // A visible dock becomes the front tab of its group; a hidden one is left alone.
    virtual void setDockWidgetOnTop(QDockWidget* dock) = 0;
};

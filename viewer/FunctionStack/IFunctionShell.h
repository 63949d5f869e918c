#pragma once
// What the tools ask of the main window, the project panel and the application state: the
// status bar's tool name and idle texts, the title bars' rotation locks, the panel's
// selection, whether any point data is loaded, and which view shows the profile by the
// cross-section settings. The view window implements it by forwarding; the tools' helper
// windows follow the function stack without the tools' help. GUI thread only.
#include "Common/GeometryStructs.h"

#include <QString>

class IFunctionShell {
public:
    virtual ~IFunctionShell() = default;

    // The active tool's name in the status bar.
    virtual void statusFuncName(const QString& name) = 0;
    // The idle tool's name and prompt ("MoveRotate", with the stereo hint while a view is
    // in stereo).
    virtual void setPrevStatusPromptAndName() = 0;
    // Lock or unlock that view camera's rotation and its title bar's lock button.
    virtual void lockCameraRotation(int viewId) = 0;
    virtual void unlockCameraRotation(int viewId) = 0;

    // The project panel: raster items selected, and the box of the selected items.
    virtual bool areImagesSelected() const = 0;
    virtual SDoubleBBox getSelectedBBox() const = 0;

    // At least one point cloud or server download is loaded.
    virtual bool hasPointData() const = 0;
    // The cross-section settings have the broken section on and show it in this view.
    virtual bool isProfileView(int viewId) const = 0;
};

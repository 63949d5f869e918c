#pragma once
// A cloud opened in a window is added as its user sees it: listed in the project panel as
// ready, which is when the window has taken the conversion's report and made the views'
// first framing. A cloud's classes are known a step earlier, on the conversion's thread: a
// test that moves the camera then has it moved back under it by that framing.
#include "Main/MainWindow.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Settings/ViewerState.h"

inline bool cloudsAdded(MainWindow& window, int clouds)
{
    return appstate.LASfiles.count() == clouds && !appstate.LASfiles.GetCurrentClasses().isEmpty()
           && window.getProjectMngr()->getLoadedClouds().first == clouds;
}

#pragma once
// What the project panel's mission part asks of the main window: the window the photo and
// video windows float over, the car sign redrawn from the application state's trajectory
// position, and a new video window wired to the window (its updates and its car sign). The
// main window implements it. GUI thread only.
class QWidget;
class VideoWindow;

class IMissionPanelWindow {
public:
    virtual ~IMissionPanelWindow() = default;
    virtual QWidget* mediaParent() = 0;
    virtual void changeCarPosition() = 0;
    virtual void videoWindowOpened(VideoWindow& window) = 0;
};

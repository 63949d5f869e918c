#pragma once
// What the project panel's mission part asks of the main window: the window the photo and
// video windows float over, the car sign redrawn from the application state's trajectory
// position, a new video window wired to the window (its updates and its car sign), and the
// mission entry's menu commands that act on the views (the trajectory-point pick, the view's
// extent sent to the peer program). The main window implements it. GUI thread only.
class QWidget;
class VideoWindow;

class IMissionPanelWindow {
public:
    virtual ~IMissionPanelWindow() = default;
    virtual QWidget* mediaParent() = 0;
    virtual void changeCarPosition() = 0;
    virtual void videoWindowOpened(VideoWindow& window) = 0;
    // Starts the pick of a trajectory point: the next click shows the nearest photos.
    virtual void startTrajectoryPointPick() = 0;
    // Sends the last clicked view's extent over the local command link ("Send coords").
    virtual void sendViewCoords() = 0;
};

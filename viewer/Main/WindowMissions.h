#pragma once
// The mission in the window: the application's one mission (appstate.mis) and its overlays
// on the view window, the project panel's mission part wired to the window (photo and
// video windows over it, the car sign, the overlays made again when the mission's
// visibility changes), the trajectory point dialog, and the mission view the trajectory
// tool and the playing videos reach. Made once the panel and the view window exist;
// taken down after them. GUI thread only.
#include "Main/IWindowParts.h"
#include "ProjectManager/IMissionPanelWindow.h"

#include <memory>

class MainWindow;
class Mission;
class MissionLayerSource;
class ProjectManagerWidget;
class TrajectoryPointDialog;
class ViewWindow;

class WindowMissions : public IMissionView, public IMissionPanelWindow {
public:
    WindowMissions(MainWindow& window, ProjectManagerWidget& panel, ViewWindow& views);
    ~WindowMissions() override;

    Mission& mission() const { return *m_mission; }
    TrajectoryPointDialog& trajectoryPointDialog() const { return *m_dialog; }
    // Opens a mission file (project, command line, drop): false when no load started.
    bool readMissionFile(const QString& path);
    // The panel's photo and video windows closed.
    void closeWindows();

    // IMissionView
    void processMissionView(const CVector3d& position, const CVector3d& direction, bool showPhotosOnly) override;
    void processMissionView_Update(const CVector3d& position, const CVector3d& previous, bool showPhotosOnly) override;

    // IMissionPanelWindow
    QWidget* mediaParent() override;
    void changeCarPosition() override;
    void videoWindowOpened(VideoWindow& window) override;
    void startTrajectoryPointPick() override;
    void sendViewCoords() override;

private:
    MainWindow& m_window;
    ProjectManagerWidget& m_panel;
    ViewWindow& m_views;
    std::unique_ptr<Mission> m_mission;
    std::unique_ptr<MissionLayerSource> m_layers;
    TrajectoryPointDialog* m_dialog;
};

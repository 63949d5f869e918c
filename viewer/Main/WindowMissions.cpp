/*
 * Owns the mission and its overlay source, makes them known to the application state, the view
 * window and the panel, and passes calls between the panel, the main window and the video windows.
 * Mission views asked for through IMissionView go to the panel, which has the photo and video
 * windows. Requests of the panel, such as moving the car or picking a trajectory point, go to the
 * main window.
 */
#include "Main/WindowMissions.h"

#include "Main/MainWindow.h"

#include "Missions/Mission.h"
#include "Missions/MissionLayerSource.h"
#include "Missions/Windows/PhotoWindow.h"
#include "Missions/Windows/VideoWindow.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

// The layer source is built on *m_mission, so m_mission must stay declared before m_layers.
// Members are destroyed in reverse order, and the source therefore goes before the mission it
// refers to.
WindowMissions::WindowMissions(MainWindow& window, ProjectManagerWidget& panel, ViewWindow& views)
    : m_window(window), m_panel(panel), m_views(views), m_mission(std::make_unique<Mission>()),
      m_layers(std::make_unique<MissionLayerSource>(*m_mission)), m_dialog(new TrajectoryPointDialog(&window))
{
    // The notifier is set before the mission is handed to anyone else, so that it is in place when
    // the first load starts.
    m_mission->setNotifier(&window);
    appstate.mis = m_mission.get();
    views.setMissionLayerSource(m_layers.get());
    panel.setMission(*m_mission, *this);
    QObject::connect(&panel, &ProjectManagerWidget::missionVisibilityChanged, &views,
                     &ViewWindow::ChangeMissionVisibility);
    QObject::connect(m_mission.get(), &Mission::loaded, &views, &ViewWindow::MissionLoaded);
    QObject::connect(&window, &MainWindow::showPhotosOnTrajectoryPoint, &window,
                     [this](CVector3d p, CVector3d previous, bool photosOnly) {
                         m_window.processMissionView(p, previous, photosOnly);
                     });
    // "End function": back to the idle tool, and the car sign goes.
    QObject::connect(m_dialog, &QDialog::rejected, &window, [this] {
        m_window.actionShow_data_on_trajectory_point_setActive(false);
        m_window.detachVectorProvider(QStringLiteral("missionCar"));
    });
}

WindowMissions::~WindowMissions()
{
    // Cleared only if it still points to this object's mission; a mission set by someone else in
    // the meantime is kept.
    if (appstate.mis == m_mission.get())
        appstate.mis = nullptr;
    m_views.setMissionLayerSource(nullptr);
}

bool WindowMissions::readMissionFile(const QString& path)
{
    return m_panel.readListedMission(path);
}

void WindowMissions::closeWindows()
{
    // Either getter may return null, in which case there is nothing to close.
    if (photowindows* photos = m_panel.getPhotoWindows())
        photos->closeAllPhotos();
    if (videowindows* videos = m_panel.getVideoWindows())
        videos->closeAllVideos();
}

void WindowMissions::processMissionView(const CVector3d& position, const CVector3d& direction, bool showPhotosOnly)
{
    m_panel.processMissionView(position, direction, showPhotosOnly);
}

void WindowMissions::processMissionView_Update(const CVector3d& position, const CVector3d& previous,
                                               bool showPhotosOnly)
{
    m_panel.processMissionView_Update(position, previous, showPhotosOnly);
}

QWidget* WindowMissions::mediaParent()
{
    return &m_window;
}

void WindowMissions::changeCarPosition()
{
    m_window.changeCarPosition();
}

void WindowMissions::startTrajectoryPointPick()
{
    m_window.on_actionShow_data_on_trajectory_point_triggered();
}

void WindowMissions::sendViewCoords()
{
    m_window.sendViewCoords(true);
}

void WindowMissions::videoWindowOpened(VideoWindow& video)
{
    // These connections end with the video window that sends the signals. Call this once for each
    // window: a second call would connect again, and each signal would then be handled twice.
    QObject::connect(&video, &VideoWindow::updateView, &m_window, &MainWindow::updateView);
    // The name must match the one the car sign was attached under; the constructor uses the same
    // name when the trajectory point dialog is rejected.
    QObject::connect(&video, &VideoWindow::carSignReleased, &m_window,
                     [this] { m_window.detachVectorProvider(QStringLiteral("missionCar")); });
    QObject::connect(&video, &VideoWindow::playbackFailed, &m_window,
                     [this](const QString& text) { m_window.showMessage(MessageKind::Warning, APP_NAME, text); });
}

// The mission part of the project panel: opening a mission file (its header and coordinate
// system checked here, the reading on a thread of its own), the mission's node in the tree
// once it is read, the photos and videos at a picked trajectory point, and the iterators
// the views draw the mission with. There is one mission: a second one is refused on every
// path while one is loaded or loading.
#include "ProjectManager/ProjectManagerWidget.h"

#include "Common/LocalPath.h"

#include "ProjectManager/IMissionPanelWindow.h"
#include "ProjectManager/IProjectPanelDialogs.h"
#include "ProjectManager/IProjectPanelShell.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/MissionNodes.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorSrcList.h"
#include "ProjectManager/Tree/treeModel.h"

#include "Common/INotifier.h"
#include "Common/RegularFile.h"
#include "Missions/LoadMissionJob.h"
#include "Missions/MissionText.h"
#include "Missions/MissionVectorProviders.h"
#include "Missions/NearestPhotos.h"
#include "Missions/Windows/PhotoWindow.h"
#include "Missions/Windows/VideoWindow.h"
#include "PointsConversion/SupportedFormats.h"
#include "Settings/ViewerState.h"
#include "fileio/NumberText.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <cmath>
#include <limits>

// Until this has run, m_mission is null: startMissionLoad refuses every file and the iterators
// below are built on a null pointer. Both arguments are kept as plain pointers, so they have to
// outlive their use here. The photo windows take their parent from the window passed in, so it
// must be able to give one already at this point.
void ProjectManagerWidget::setMission(Mission& mission, IMissionPanelWindow& window)
{
    m_mission = &mission;
    m_missionWindow = &window;
    m_photos = std::make_unique<photowindows>(window.mediaParent());
    m_videos = std::make_unique<videowindows>();
}

bool ProjectManagerWidget::isMissionLoading() const
{
    // Also read and waiting for the items opened before it to decide the origin.
    return m_missionJob != nullptr || (m_missionOrigin.isOpen() && !m_missionOrigin.isPlaced());
}

// The order matters: cancel comes first so that the read can end early, quit then ends the
// thread's event loop, and wait blocks the caller until the thread has stopped. Without the
// cancel, the wait could last as long as the rest of the read. The cancel is a direct call from
// this thread, because a queued one would not be delivered while run keeps the job's own thread
// busy.
void ProjectManagerWidget::stopMissionJob()
{
    if (m_missionJob)
        m_missionJob->cancel();
    if (m_missionThread) {
        m_missionThread->quit();
        m_missionThread->wait();
    }
}

// A cancelled dialog gives an empty list: no file is tried, no error is shown, and only the redraw
// at the end happens.
void ProjectManagerWidget::readMIS()
{
    const QString filter = VtFormats.GetFilterString(etMission) + QStringLiteral("All files (*.*)");
    const QStringList files =
        m_services.dialogs->getOpenFileNames(this, tr("Open Mission"), filter, appstate.missionLastDir);
    QStringList failed;
    for (int i = 0; i < files.size(); ++i) {
        // Only files refused without a word are gathered. A result of Said means the user already
        // had a box with the reason, and naming the file again would report it twice.
        if (startMissionLoad(files[i]) == MissionStart::Unsaid)
            failed << files[i];
        // The folder of the first chosen file is remembered whether or not that file could be
        // started.
        if (i == 0)
            appstate.missionLastDir = QFileInfo(files[i]).canonicalPath();
    }
    if (!failed.isEmpty())
        MISFileFailed(failed.join(QLatin1Char(' ')) + QLatin1Char(' '));
    m_services.shell->redrawViews(false);
}

// True means only that the read has begun on its thread. Its outcome comes later, through
// MISFileReady or MISFileFailed. Said and Unsaid both come back as false, so the caller cannot
// tell whether the user has been told.
bool ProjectManagerWidget::doReadMISFile(const QString& fileName)
{
    return startMissionLoad(fileName) == MissionStart::Started;
}

// Ties the start of a read to the project's list. A started mission is listed as Waiting until
// showLoadedMission lists it as Read; one that cannot start stays listed with its reason, unless
// another mission holds the place.
bool ProjectManagerWidget::readListedMission(const QString& fileName)
{
    if (!m_mission)
        return false;
    // Another mission is there: this one is said and not listed.
    const bool another = !m_mission->isEmpty() || isMissionLoading() || m_model->missions->childCount() > 0;
    // The state of the other mission is taken before this call, because a successful start itself
    // makes isMissionLoading true.
    const MissionStart started = startMissionLoad(fileName);
    if (started == MissionStart::Started) {
        appstate.project.removeRows(ProjectRowKind::Mission);
        appstate.project.listRow(ProjectRowKind::Mission, fileName, ProjectRowState::Waiting);
        m_model->missions->setTrouble({});
        return true;
    }
    // With another mission present, its row and its group's state must stay as they are, since
    // keepUnreadMission replaces both. Otherwise the box is asked for only when startMissionLoad
    // has not shown one.
    if (!another)
        keepUnreadMission(fileName, started == MissionStart::Unsaid);
    return false;
}

// Puts the mission's row back as Missing or Failed and marks the tree group with the same reason.
// Which of the two applies is decided by whether the path exists now, not by what stopped the
// read. Pass say as false when the user gets a message another way, so that there is one box and
// not two.
void ProjectManagerWidget::keepUnreadMission(const QString& fileName, bool say)
{
    const bool missing = !LocalPath::exists(fileName);
    const QString why = missing
        ? tr("The mission file %1 is missing: it stays in the project and is read when the project is opened again")
              .arg(fileName)
        : tr("The mission file %1 could not be read: it stays in the project").arg(fileName);
    appstate.project.removeRows(ProjectRowKind::Mission);
    appstate.project.listRow(ProjectRowKind::Mission, fileName,
                             missing ? ProjectRowState::Missing : ProjectRowState::Failed, why);
    m_model->missions->setTrouble({missing ? tr("missing") : tr("not read"), why});
    m_model->reportRowChanged(m_model->missions);
    if (say)
        m_services.notifier->showMessage(MessageKind::Error, tr("Error message"), why);
}

// Checks the file on the calling thread and, if it passes, starts the job that reads it. Started
// means the job is running, Said that the reason was already shown in a box, and Unsaid that the
// caller has to report the failure.
ProjectManagerWidget::MissionStart ProjectManagerWidget::startMissionLoad(const QString& fileName)
{
    if (!m_mission)
        return MissionStart::Unsaid;
    if (!m_mission->isEmpty() || isMissionLoading() || m_model->missions->childCount() > 0) {
        statusInfo(tr("Mission already exists"), mlWarning);
        return MissionStart::Unsaid;
    }
    // Opened without waiting: a pipe's open would block the GUI thread until a writer came.
    RegularFile file(fileName);
    // Something that is not a regular file gets its own explanation and counts as Said. Any other
    // open failure goes only to the debug log and is left to the caller.
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.status() == InputFile::Status::NotAFile) {
            MISFileFailed(file.problemText());
            return MissionStart::Said;
        }
        qDebug().noquote() << "ProjectManagerWidget::doReadMISFile -" << fileName << "cannot be opened";
        return MissionStart::Unsaid;
    }
    // Bounded lines: a file without line ends is refused at its first line, not read whole
    // on the GUI thread.
    MissionText in(file, fileName);
    const QString header = in.next();
    QString line;
    // The header was the first line, so six more reads leave the seventh line of the file in line.
    // The lines between are read only to get past them.
    for (int i = 0; i < 6 && !in.stopped(); ++i)
        line = in.next();
    file.close();
    // Tested before the header is compared, so a reader that stopped early is reported with its
    // own error and not as a file with the wrong header.
    if (in.stopped()) {
        MISFileFailed(in.error());
        return MissionStart::Said;
    }
    if (header != QLatin1String("[TerraPhoto mission v2]")) {
        qDebug().noquote() << "ProjectManagerWidget::doReadMISFile -" << fileName << "has no TerraPhoto mission header";
        return MissionStart::Unsaid;
    }
    // The code is what follows the first equals sign: for a line "a=3067", eq is 1 and mid(2)
    // gives "3067". A line without the sign is taken whole as the code.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // The mission's coordinate system by its EPSG code, 0 for none; text that is no code is
    // said and leaves the active system as it is.
    const QString code = eq < 0 ? line : line.mid(eq + 1);
    const auto read = NumberText::wholeNumber(code.toStdString(), 0, std::numeric_limits<int>::max());
    if (!read)
        m_services.notifier->showStatus(
            tr("%1: the coordinate system \u201c%2\u201d is no EPSG code; the active one is kept.")
                .arg(fileName, code.trimmed()),
            mlWarning);
    // Unreadable text and an explicit 0 both end as 0 here, and 0 never replaces the active
    // system.
    const int projection = read ? int(*read) : 0;
    // This has to come before the isCSActive test and before the job's options are filled, since
    // both use the system set here. The change stays if the read fails later: MISFileFailed does
    // not put the former system back.
    if (projection != 0 && projection != appstate.coordInfo.GetActiveEPSGCode())
        appstate.coordInfo.SetActive(projection);
    if (!appstate.coordInfo.isCSActive()) {
        m_services.notifier->showMessage(
            MessageKind::Information, tr("Information"),
            tr("Active coordinate system must be set before reading Mission files.\nThere is no Coordinate system "
               "information inside mission file or mission file is corrupted."));
        return MissionStart::Unsaid;
    }

    // The job gets what it needs now: it never reads the application state.
    TrajectoryReadOptions options;
    // A step of zero or less falls back to 5.0: a setting of 2 is used as 2, while 0 or -1 gives
    // 5.0.
    options.xyStep = appstate.missionTreeXYStep > 0 ? appstate.missionTreeXYStep : 5.0;
    options.targetSystem = appstate.coordInfo.csTable.GetActiveParams();
    // The job fills a Mission of its own, so the one the views draw from is not touched while the
    // thread runs. The ready handler below captures the same shared pointer, which keeps the data
    // alive until it is handed over.
    auto loaded = QSharedPointer<Mission>::create();
    auto* job = new LoadMissionJob(fileName, loaded, options);
    auto* thread = new QThread;
    // The job is made without a parent because Qt does not move an object that has one to another
    // thread. Once moved, its run slot is executed on the new thread when started is emitted.
    job->moveToThread(thread);
    // The end of the job quits the thread, and the end of the thread deletes both objects. All
    // connections are made before start so that no signal is missed. Those with this as receiver
    // are queued to the widget's thread, so the handlers may touch the tree and the notifier.
    connect(job, &LoadMissionJob::finished, thread, &QThread::quit);
    connect(thread, &QThread::started, job, &LoadMissionJob::run);
    connect(thread, &QThread::finished, job, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(job, &LoadMissionJob::processed, this,
            [this](const QString& text, MessageLevel level) { m_services.notifier->showStatus(text, level); });
    connect(job, &LoadMissionJob::ready, this, [this, loaded] { MISFileReady(loaded); });
    connect(job, &LoadMissionJob::failed, this, &ProjectManagerWidget::MISFileFailed);
    m_missionJob = job;
    m_missionThread = thread;
    // Its place in the opening order: the origin comes from its first point only when no
    // item opened before it gives one.
    m_missionOrigin = appstate.coordInfo.origins().open();
    thread->start();
    return MissionStart::Started;
}

// Runs on the widget's thread once the job has read the file. It does not show the mission yet: it
// offers a point for the origin and leaves the rest to showLoadedMission, which waits until the
// origin is placed.
void ProjectManagerWidget::MISFileReady(QSharedPointer<Mission> loaded)
{
    if (!m_mission || !loaded || loaded->isEmpty()) {
        m_missionOrigin.withdraw(); // nothing to place
        return;
    }
    // Checked again because the event loop ran while the file was read, and a mission may have
    // come in since startMissionLoad looked.
    if (!m_mission->isEmpty() || m_model->missions->childCount() > 0) {
        m_missionOrigin.withdraw();
        statusInfo(tr("Mission already exists"), mlWarning);
        return;
    }
    if (loaded->readReport.hasFirstPoint) {
        const double3& p = loaded->readReport.firstPoint;
        m_missionOrigin.give(p.getX(), p.getY(), p.getZ());
    } else {
        m_missionOrigin.give(std::nan(""), 0.0, 0.0); // none: placed by whichever item decides
    }
    // The capture holds the mission data until the origin is decided. Until then isMissionLoading
    // stays true although the job is done, so no second mission can start.
    m_missionOrigin.whenPlaced([this, loaded] { showLoadedMission(loaded); });
}

// Last step of a load: the data moves into the shared Mission, the project row becomes Read, the
// tree gets its node and the views are told.
void ProjectManagerWidget::showLoadedMission(QSharedPointer<Mission> loaded)
{
    if (!m_mission->isEmpty() || m_model->missions->childCount() > 0) {
        statusInfo(tr("Mission already exists"), mlWarning);
        return;
    }
    // The contents are swapped and the object itself stays, so pointers to m_mission held
    // elsewhere remain good. The swap must come before the lines below, which take the file name,
    // the problems and the tree node from m_mission.
    m_mission->swapContent(*loaded);
    appstate.project.removeRows(ProjectRowKind::Mission);
    appstate.project.listRow(ProjectRowKind::Mission, m_mission->missionFileName(), ProjectRowState::Read);
    appstate.project.setCamerasHeld(true); // the views show its trajectory
    m_model->missions->setTrouble({});
    if (!m_mission->readReport.problems.isEmpty())
        statusInfo(m_mission->readReport.problems.join(QStringLiteral("; ")), mlWarning);

    // The open or closed state of the other groups is noted before the tree changes and put back
    // at the end. The mission group is not in this list because it is always opened.
    QList<QPair<node*, bool>> expanded;
    for (node* group : {static_cast<node*>(m_model->lasEntries), static_cast<node*>(m_model->ImgEntries),
                        static_cast<node*>(m_model->WmsEntries), static_cast<node*>(m_model->marker)})
        expanded.append({group, m_view->isExpanded(m_model->indexOf(group))});

    auto* missionNode = new velkorMission(m_model->missions);
    missionNode->populateMission(m_mission);
    m_services.shell->setTrajectoryControlsEnabled(true);
    m_model->missions->setData(node::visCol, true);
    missionNode->setData(node::visCol, true);

    // The two view changes test different things. With only a marker in the tree, all views are
    // fitted but not zoomed to the mission; with only a server download, they are not fitted but
    // are still zoomed to it. The box is asked for last, so it is computed only when the three
    // groups are empty, and without a box there is no zoom.
    if (appstate.LASfiles.count() == 0 && appstate.IMGfiles.count() == 0 && appstate.srvDownloads.count() == 0)
        m_services.shell->fitAllViews();
    SDoubleBBox box;
    if (m_model->marker->childCount() == 0 && m_model->lasEntries->childCount() == 0
        && m_model->ImgEntries->childCount() == 0 && missionNode->getBoundingBox(box))
        m_services.shell->zoomAllViewsToBox(box);
    m_view->setExpanded(m_model->indexOf(m_model->missions), true);
    for (const auto& [group, open] : expanded)
        m_view->setExpanded(m_model->indexOf(group), open);
    emit missionVisibilityChanged();
}

// Reached in two ways: directly from startMissionLoad and readMIS, and through the job's failed
// signal when the read itself goes wrong.
void ProjectManagerWidget::MISFileFailed(const QString& errInfo)
{
    if (!m_missionOrigin.isPlaced())
        m_missionOrigin.withdraw();
    statusInfo(tr("Mission data analyze failed"), mlError);
    // A mission the project listed stays in it, said on its group.
    if (const QStringList listed = appstate.project.keys(ProjectRowKind::Mission); !listed.isEmpty())
        keepUnreadMission(listed.first(), false);
    // An error box shows its title as the text and the text below it: the reason goes once.
    m_services.notifier->showMessage(MessageKind::Error, tr("Error reading mission data:"), errInfo);
}

void ProjectManagerWidget::missionVisibleChanged()
{
    // A tick of the mission row changes every row below it: the overlays are made once.
    if (m_missionVisibilityPending)
        return;
    m_missionVisibilityPending = true;
    // A zero timer fires once control is back in the event loop, so a tick that changes 200 rows
    // in one go gives one signal. The flag is cleared before the emit, so a change made by a
    // receiver of the signal is not lost but schedules another.
    QTimer::singleShot(0, this, [this] {
        m_missionVisibilityPending = false;
        emit missionVisibilityChanged();
    });
}

// Before setMission there is no mission window, and the widget's own top-level window serves
// instead.
QWidget* ProjectManagerWidget::mediaParent()
{
    return m_missionWindow ? m_missionWindow->mediaParent() : window();
}

void ProjectManagerWidget::missionStatusError(const QString& text)
{
    statusInfo(text, mlError);
}

void ProjectManagerWidget::missionMessage(const QString& text)
{
    m_services.notifier->showMessage(MessageKind::Information, APP_NAME, text);
}

void ProjectManagerWidget::openMissionVideo(const QString& file)
{
    if (!m_videos || !m_mission)
        return;
    // Earlier videos are closed first, so this path leaves one video open at a time. The new
    // window is added to m_videos so that processMissionView can move it to a picked time.
    m_videos->closeAllVideos();
    auto* video = new VideoWindow(mediaParent(), file, 0, m_mission->sbTrajectory);
    m_videos->append(video);
    if (m_missionWindow)
        m_missionWindow->videoWindowOpened(*video);
    video->show();
}

void ProjectManagerWidget::startTrajectoryPointPick()
{
    if (m_missionWindow)
        m_missionWindow->startTrajectoryPointPick();
}

void ProjectManagerWidget::sendViewCoords()
{
    if (m_missionWindow)
        m_missionWindow->sendViewCoords();
}

// Looks up what was recorded near the picked point, moves the car there, shows the photos and,
// unless only photos are wanted, moves the open videos to the same time. The second vector is not
// used. If nothing is found near the point, the car, photos and videos stay as they were.
void ProjectManagerWidget::processMissionView(const CVector3d& point, const CVector3d&, bool processPhotosOnly)
{
    if (!m_mission || m_mission->isEmpty())
        return;
    const PhotosAtPoint at = photosAtPoint(*m_mission, point.m_X, point.m_Y);
    if (!at.found())
        return;
    // Global coordinates: the origin is taken off where the car is drawn.
    appstate.trajectoryPosition = double3(at.carPosition.m_X, at.carPosition.m_Y, at.carPosition.m_Z);
    appstate.trajectoryPrevPosition = double3(at.carBehind.m_X, at.carBehind.m_Y, at.carBehind.m_Z);
    if (m_missionWindow)
        m_missionWindow->changeCarPosition();

    // dirs and images run in parallel: entry i of one belongs to entry i of the other. A photo
    // found in two directories adds two entries with the same image pointer, and one found nowhere
    // goes only into missing. The pointers lead into m_mission's cameraInfo, so they hold only
    // while that is unchanged.
    std::vector<QString> dirs;
    std::vector<const CameraImage*> images, missing;
    for (const CameraInfoImageIndex& index : at.shown) {
        const std::vector<FoundPhoto> found = locatePhoto(*m_mission, index);
        const CameraImage& image = m_mission->cameraInfo[index.CameraInfoIndex].images[index.CameraImageIndex];
        if (found.empty()) {
            statusInfo(tr("picture not found: ") + image.ImageFile, mlError);
            missing.push_back(&image);
        }
        for (const FoundPhoto& f : found) {
            dirs.push_back(f.directory);
            images.push_back(&image);
        }
    }
    if (m_photos && (!images.empty() || !missing.empty())) {
        // The error is caught here so that a bad photo does not keep the videos below from being
        // moved.
        try {
            m_photos->showPhotos(dirs, images, missing);
        } catch (const BadPhotoError& e) {
            statusInfo(e.errorString, mlError);
        }
    }
    if (!processPhotosOnly && m_videos)
        for (VideoWindow* video : m_videos->windows())
            video->gotoTrajectoryTime(at.nearestTime);
}

// Takes both positions as given, with no search for a trajectory point, and touches neither photos
// nor videos. The last argument is ignored.
void ProjectManagerWidget::processMissionView_Update(const CVector3d& point, const CVector3d& previous, bool)
{
    appstate.trajectoryPosition = double3(point.m_X, point.m_Y, point.m_Z);
    appstate.trajectoryPrevPosition = double3(previous.m_X, previous.m_Y, previous.m_Z);
    if (m_missionWindow)
        m_missionWindow->changeCarPosition();
}

// Like the two getters below, this works before setMission too: the iterator is then built on a
// null pointer. Otherwise it points into m_mission itself and not into a copy.
sbjTrajectoryIterator<sbetTrajectory> ProjectManagerWidget::getSbjTrajectoryIterator()
{
    return sbjTrajectoryIterator<sbetTrajectory>(m_mission ? &m_mission->sbTrajectory : nullptr);
}

sbjTrajectoryIterator<trjTrajectory> ProjectManagerWidget::getTrjTrajectoryIterator()
{
    return sbjTrajectoryIterator<trjTrajectory>(m_mission ? &m_mission->trTrajectory : nullptr);
}

// Walks the same cameraInfo that processMissionView indexes for its photos.
sbjTrajectoryIterator<CameraInfo> ProjectManagerWidget::getVideoTrajectoryIterator()
{
    return sbjTrajectoryIterator<CameraInfo>(m_mission ? &m_mission->cameraInfo : nullptr);
}

// The actions of the mission and its media: the trajectory tool and the photos and videos
// that follow it, photo and video windows opened by hand and arranged, and the current
// view's extent sent over the local command link.
#include "Common/ErrorText.h"
#include "Main/MainWindow.h"

#include "Main/IMainWindowDialogs.h"
#include "Main/IWindowParts.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowMissions.h"

#include "Missions/Windows/VideoWindow.h"
#include "ProjectManager/ProjectManagerWidget.h"

#include "Commands/IZoomRectTopViewSender.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>

#include <stdexcept>

namespace {

// Every digit the number needs to read back the same: a coordinate of 5 481 234.56 goes
// out as "5481234.56", never rounded to six significant digits.
QString exactNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// --- mission and trajectory ---

void MainWindow::processMissionView(const CVector3d& p, const CVector3d& d, bool showPhotosOnly)
{
    if (!parts().mission)
        return;
    parts().mission->processMissionView(p, d, showPhotosOnly);
    parts().mission->processMissionView_Update(p, d, showPhotosOnly);
}

void MainWindow::showDataAtTrajectoryPoint(const CVector3d& point, const CVector3d& direction)
{
    if (parts().mission)
        parts().mission->processMissionView(point, direction, false);
}

void MainWindow::updateView()
{
    // The car follows the video; with photos following too, the mission view moves it.
    if (appstate.openImagesWithVideo)
        emit showPhotosOnTrajectoryPoint(CVector3d(appstate.trajectoryPosition),
                                         CVector3d(appstate.trajectoryPrevPosition), true);
    else
        changeCarPosition();
    emit updateGLView();
}

void MainWindow::actionShow_data_on_trajectory_point_setActive(bool active)
{
    parts().markerTools->showDataOnTrajectoryPoint(active);
}

void MainWindow::on_actionShow_data_on_trajectory_point_triggered()
{
    // The action is not checkable: each trigger starts the pick (with its dialog).
    showDataOnTrajectory();
}

void MainWindow::showDataOnTrajectory()
{
    parts().markerTools->ShowDataOnTrajectory();
}

// --- photo and video windows ---

QString MainWindow::chooseMediaFile(const QString& filter, QString& lastDir)
{
    QFileDialog dialog(this);
    prepareFileDialog(dialog, QFileDialog::ExistingFile, filter, lastDir);
    if (dialogs().exec(dialog) != QDialog::Accepted)
        return QString();
    const QString file = dialog.selectedFiles().value(0);
    if (!file.isEmpty())
        lastDir = QFileInfo(file).canonicalPath();
    return file;
}

void MainWindow::playMovie()
{
    QString movie = appstate.getMovie();
    if (movie.isEmpty())
        movie = chooseMediaFile(tr("Video files (*.webm)"), appstate.viewMoviewLastDir);
    if (movie.isEmpty())
        return;
    IVideoWindow* video = parts().media->createVideoWindow(this, movie, [this] { updateView(); });
    if (!video)
        return;
    videoWindows << video->widget();
    if (auto* window = qobject_cast<VideoWindow*>(video->widget())) {
        // A picked trajectory point seeks it too; closing it takes the car sign away.
        if (videowindows* list = projectMngr->getVideoWindows())
            list->append(window);
        connect(window, &VideoWindow::carSignReleased, this,
                [this] { detachVectorProvider(QStringLiteral("missionCar")); });
        connect(window, &VideoWindow::playbackFailed, this,
                [this](const QString& text) { showMessage(MessageKind::Warning, APP_NAME, text); });
    }
    video->viewMovie();
    video->widget()->show();
}

void MainWindow::showImage()
{
    QString photo = appstate.getPhoto();
    if (photo.isEmpty())
        photo = chooseMediaFile(tr("Picture files (*.jpg);;All files (*.*)"), appstate.viewFileLastDir);
    if (photo.isEmpty())
        return;
    if (!QFileInfo(photo).suffix().contains(QLatin1String("jpg"))) {
        dialogs().tell(this, MessageKind::Warning, tr("Vexal Viewer"), photo + tr(" is not image file"));
        return;
    }
    IPhotoWindow* window = parts().media->createPhotoWindow(this, photo);
    if (!window)
        return;
    photoWindows << window->widget();
    const int n = int(photoWindows.size());
    const PhotoArrangement& a = photoArrangement;
    try {
        window->viewPhoto(photo, a.x + ((n - 1) % a.perRow) * a.w, a.y + ((n - 1) / a.perRow) * a.h, a.w, a.h);
        window->widget()->show();
    } catch (const std::exception& e) {
        dialogs().message(this, MessageKind::Information, QString(), userErrorText(e));
    }
}

void MainWindow::resetWindowsPositions()
{
    constexpr int kWidth = 420;
    constexpr int kHeight = 330;
    photoArrangement = PhotoArrangement();
    const int r = photoArrangement.perRow;
    const QPoint at = pos();
    for (qsizetype i = photoWindows.size() - 1; i >= 0; --i)
        if (QWidget* photo = photoWindows.at(i))
            photo->setGeometry(at.x() + 20 + 84 + int(i % r) * kWidth, at.y() + 60 + 33 + int(i / r) * kHeight,
                               kWidth, kHeight);
    for (qsizetype i = 0; i < videoWindows.size(); ++i)
        if (QWidget* video = videoWindows.at(i))
            video->setGeometry(at.x() + 20 + 42 + int(i % r) * kWidth, at.y() + 60 + 396 + int(i / r) * kHeight,
                               kWidth, kHeight);
    photoArrangement = PhotoArrangement();
}

void MainWindow::closeMissionWindows()
{
    if (m_windowMissions)
        m_windowMissions->closeWindows();
    for (const QList<QPointer<QWidget>>* list : {&photoWindows, &videoWindows})
        for (QWidget* window : *list)
            if (window)
                window->close();
    photoWindows.clear();
    videoWindows.clear();
}

// --- the local command link ---

void MainWindow::sendViewCoords(bool)
{
    Renderer& renderer = *getRendererPtr();
    const int viewId = renderer.getLastClickViewId();
    const ViewPtr view = renderer.getView(viewId);
    if (!view || view->viewport.getWidth() <= 0 || view->viewport.getHeight() <= 0)
        return; // no view on the screen to send
    // The range is read from a copy of the camera turned to the top: the view, and the
    // views linked to its camera, do not move.
    // A view already looking straight down, north up, sends what it shows: turning turns about
    // the centre of the visible points, and with none in sight that is the scene's origin.
    const CameraPtr live = view->camera;
    view->camera = CameraPtr(new Camera(*live));
    if (live->getZAxis().m_Z < 1.0 - 1e-9 || live->getYAxis().m_Y < 1.0 - 1e-9)
        renderer.setCameraTop(viewId);
    const SDoubleRect range = view->getRange();
    view->camera = live;
    view->invalidatePivot();

    if (!parts().commandLink) {
        statusWarning(tr("The command link: not available in this version"));
        return;
    }
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    const bool sent =
        parts().commandLink->sendZoomRectTopView({{QStringLiteral("viewId"), QStringLiteral("1")},
                                                  {QStringLiteral("minX"), exactNumber(origin.m_X + range.m_XMin)},
                                                  {QStringLiteral("maxX"), exactNumber(origin.m_X + range.m_XMax)},
                                                  {QStringLiteral("minY"), exactNumber(origin.m_Y + range.m_YMin)},
                                                  {QStringLiteral("maxY"), exactNumber(origin.m_Y + range.m_YMax)}});
    // The link itself reports nothing: the user learns here whether a program took it.
    if (sent)
        statusInfo(tr("View %1's extent sent to the program on the command link").arg(viewId), mlInfo);
    else
        statusWarning(tr("No program listens on the command link (port %1 on this computer): the view's extent "
                         "was not sent")
                          .arg(m_commandLinkPort));
}

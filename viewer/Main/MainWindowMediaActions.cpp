// The actions of the server downloads, the mission and its media: download ranges asked of
// the server manager, the trajectory tool and the photos and videos that follow it, photo
// and video windows opened by hand and arranged, and the current view's extent sent over
// the local command link.
#include "Main/MainWindow.h"

#include "Main/IMainWindowDialogs.h"
#include "Main/IWindowParts.h"
#include "Main/MainWindowForm.h"

#include "Commands/IZoomRectTopViewSender.h"
#include "Renderer/Renderer.h"
#include "Server/IServerAreaRequests.h"
#include "Server/VexalServerConnectionInfos.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>

#include <stdexcept>

namespace {

// The connection records of the project (the server binding's list).
VexalServerConnectionInfos* serverConnections()
{
    return dynamic_cast<VexalServerConnectionInfos*>(appstate.QSCons);
}

QList<VexalServerConnectionInfo*> visibleConnections()
{
    QList<VexalServerConnectionInfo*> visible;
    if (VexalServerConnectionInfos* list = serverConnections())
        for (int i = 0; i < list->count(); ++i)
            if (list->isVisible(i))
                visible << list->at(i);
    return visible;
}

// Every digit the number needs to read back the same: a coordinate of 5 481 234.56 goes
// out as "5481234.56", never rounded to six significant digits.
QString exactNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// --- server downloads ---

void MainWindow::getVexalServerAreaDefineTrigger()
{
    if (visibleConnections().isEmpty()) {
        dialogs().message(this, MessageKind::Information, tr("Information"),
                          tr("There is no Vexal Server connection selected for download."));
        return;
    }
    parts().tools->startCreateBoundBoxServer();
}

void MainWindow::getServerBoundBoxFromCommand(const SDoubleBBox& bbox, bool warning)
{
    qDebug().noquote() << QStringLiteral("XMIN:%1;XMAX:%2;YMIN:%3;YMAX:%4\n")
                              .arg(bbox.m_XMin, 0, 'f', 3)
                              .arg(bbox.m_XMax, 0, 'f', 3)
                              .arg(bbox.m_YMin, 0, 'f', 3)
                              .arg(bbox.m_YMax, 0, 'f', 3);
    const QList<VexalServerConnectionInfo*> visible = visibleConnections();
    if (visible.isEmpty()) {
        dialogs().message(this, MessageKind::Information, tr("Information"),
                          tr("None of the server connection is selected.\tTo download data, select at least one "
                             "connection."));
        return;
    }
    if (warning
        && !dialogs().question(this, tr("Confirmation"),
                               tr("Do you want to download data in selected range?\nIt can take a while..."), false))
        return;
    if (!parts().server) {
        statusWarning(tr("Server downloads: not available in this version"));
        return;
    }
    for (const VexalServerConnectionInfo* record : visible)
        parts().server->emitSetRequestArea(record->m_name, bbox, record->m_ConnectionId, record->m_CurrentProject,
                                           record->m_ovNr);
}

void MainWindow::getServerData(const QString& connectionName)
{
    VexalServerConnectionInfos* list = serverConnections();
    if (!list || !parts().server)
        return;
    for (int i = 0; i < list->count(); ++i) {
        VexalServerConnectionInfo record;
        if (list->GetNameAt(i) != connectionName || !list->GetDataAt(i, &record))
            continue;
        const CVector3d origin = appstate.coordInfo.GetOrigin();
        SDoubleBBox box = record.m_bBox;
        box.m_XMin += origin.m_X;
        box.m_XMax += origin.m_X;
        box.m_YMin += origin.m_Y;
        box.m_YMax += origin.m_Y;
        box.m_ZMin += origin.m_Z;
        box.m_ZMax += origin.m_Z;
        parts().server->emitSetRequestArea(record.m_name, box, record.m_ConnectionId, record.m_CurrentProject,
                                           record.m_ovNr);
        return;
    }
}

void MainWindow::showVexalServerBoundingBox(bool visible)
{
    viewWindow->showVexalServerBoundingBox(visible);
}

// --- mission and trajectory ---

void MainWindow::processMissionView(const CVector3d& p, const CVector3d& d, bool showPhotosOnly)
{
    parts().mission->processMissionView(p, d, showPhotosOnly);
    parts().mission->processMissionView_Update(p, d, showPhotosOnly);
}

void MainWindow::updateView()
{
    if (appstate.openImagesWithVideo)
        emit showPhotosOnTrajectoryPoint(CVector3d(appstate.trajectoryPosition),
                                         CVector3d(appstate.trajectoryPrevPosition), true);
    emit updateGLView();
}

void MainWindow::actionShow_data_on_trajectory_point_setActive(bool active)
{
    parts().tools->showDataOnTrajectoryPoint(active);
}

void MainWindow::on_actionShow_data_on_trajectory_point_triggered()
{
    parts().tools->showDataOnTrajectoryPoint(ui->actionShow_data_on_trajectory_point->isChecked());
}

void MainWindow::showDataOnTrajectory()
{
    parts().tools->ShowDataOnTrajectory();
    for (QDialog* d : {distanceDialog, areaDialog, pointMarkerDialog, shapeMarkerDialog, circleMarkerDialog,
                       dzMarkerDialog})
        if (d)
            d->hide();
    if (trajectoryPointDialog) {
        trajectoryPointDialog->show();
        trajectoryPointDialog->activateWindow();
    }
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
        dialogs().message(this, MessageKind::Information, QString(), QString::fromLocal8Bit(e.what()));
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
    if (!view)
        return; // no view to send
    // The range is read from a copy of the camera turned to the top: the view, and the
    // views linked to its camera, do not move.
    const CameraPtr live = view->camera;
    view->camera = CameraPtr(new Camera(*live));
    renderer.setCameraTop(viewId);
    const SDoubleRect range = view->getRange();
    view->camera = live;
    view->invalidatePivot();

    if (!parts().commandLink) {
        statusWarning(tr("The command link: not available in this version"));
        return;
    }
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    parts().commandLink->sendZoomRectTopView({{QStringLiteral("viewId"), QStringLiteral("1")},
                                              {QStringLiteral("minX"), exactNumber(origin.m_X + range.m_XMin)},
                                              {QStringLiteral("maxX"), exactNumber(origin.m_X + range.m_XMax)},
                                              {QStringLiteral("minY"), exactNumber(origin.m_Y + range.m_YMin)},
                                              {QStringLiteral("maxY"), exactNumber(origin.m_Y + range.m_YMax)}});
}

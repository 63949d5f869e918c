// The project as a whole: saving it (under its name or a new one), loading it, exporting it
// as a standalone folder, clearing it; clearing the point cache; files dropped on the
// window; and the entries that add clouds, rasters and map sources.
#include "Main/MainWindow.h"

#include "ClippingBox/ClippingBoxDock.h"
#include "Main/IMainWindowDialogs.h"
#include "Main/WindowSections.h"

#include "Common/ScopedInfo.h"
#include "FunctionStack/FunctionStack.h"
#include "Views/Window/ViewWindow.h"
#include "ProjectManager/Dialogs/ExportProjectDialog.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Settings/ListEntry.h"
#include "Settings/SettingsFileCheck.h"
#include "Settings/StandaloneExportFolder.h"
#include "Settings/ViewerState.h"
#include "Common/LocalPath.h"
#include "Common/StringUtils.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

QString projectFilter()
{
    return MainWindow::tr("Project files (*.qvp);;All files (*.*)");
}

bool isDefaultConfiguration()
{
    return QFileInfo(appstate.config_file).fileName() == QLatin1String("viewer.cfg");
}

// Marker files: a drop of them is read as Load markers reads the files chosen.
bool isMarkerSuffix(const QString& suffix)
{
    const QString lower = suffix.toLower();
    return lower == QLatin1String("kml") || lower == QLatin1String("shp");
}

QString canonicalDirOf(const QString& file)
{
    return QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
}

} // namespace

void MainWindow::prepareFileDialog(QFileDialog& dialog, QFileDialog::FileMode mode, const QString& filter,
                                   const QString& directory)
{
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setFileMode(mode);
    dialog.setNameFilter(filter);
    dialog.setDirectory(directory);
}

QString MainWindow::chooseProjectToWrite(QFileDialog& dialog)
{
    prepareFileDialog(dialog, QFileDialog::AnyFile, projectFilter(), appstate.configurationLastDir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialogs().exec(dialog) != QDialog::Accepted)
        return QString();
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty())
        return chosen;
    const QString name = QFileInfo(chosen).suffix().isEmpty() ? chosen + QLatin1String(".qvp") : chosen;
    // The dialog asked about the name typed, not about one a suffix made, and knows nothing of
    // what the file is to the project.
    return appstate.project.mayReplace(name, name == chosen) ? name : QString();
}

bool MainWindow::mayDiscardWork(DiscardingAction action, const QString& name)
{
    return appstate.project.mayDiscard(action, name);
}

bool MainWindow::askDiscard(DiscardingAction, const QString&, const DiscardQuestion& question)
{
    return dialogs().question(this, question.title, question.text, question.defaultYes);
}

bool MainWindow::mayDiscardProject(DiscardingAction action)
{
    if (!mayDiscardWork(action, QString()))
        return false;
    // Said and accepted: the edits go with their undo history, before the clouds do.
    if (editor->hasUncommittedEdits(QString()))
        editor->discardEdits(QString());
    return true;
}

void MainWindow::saveConfig()
{
    if (isDefaultConfiguration()) {
        saveConfigAs();
        return;
    }
    if (!appstate.Save(appstate.config_file, true, false, false))
        showMessage(MessageKind::Error, tr("Error message"), appstate.lastSaveError());
}

void MainWindow::saveConfigAs()
{
    QFileDialog dialog(this);
    const QString name = chooseProjectToWrite(dialog);
    if (name.isEmpty())
        return;

    // Save to a new name: the same writer, refusals and messages as Save. Written afresh, the
    // project keeps no key of a file it replaces; through a link the linked file is written.
    // The state names the project after the chosen file only once it is written there: a
    // full disk or a refused target keeps the name and title of the project open now.
    const bool saved = appstate.SaveAs(name);
    if (appstate.config_file == name) {
        appstate.configurationLastDir = canonicalDirOf(name);
        setTitle();
    }
    if (!saved)
        showMessage(MessageKind::Error, tr("Error message"), appstate.lastSaveError());
}

void MainWindow::loadConfig()
{
    QFileDialog dialog(this);
    prepareFileDialog(dialog, QFileDialog::ExistingFile, projectFilter(), appstate.configurationLastDir);
    if (dialogs().exec(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.selectedFiles().value(0);
    if (name.isEmpty())
        return;
    if (loadProject(name) == ProjectLoad::Missing)
        dialogs().message(this, MessageKind::Information, tr("Information"),
                          tr("Loading of project configuration was unsuccessful!"));
}

void MainWindow::endActiveTool()
{
    // The tool at work acts on the project that goes: it ends, its helper window with it.
    viewWindow->getFunctionStack().startIdleFunction();
}

bool MainWindow::LoadConfigFile(const QString& configName)
{
    return loadProject(configName) == ProjectLoad::Loaded;
}

MainWindow::ProjectLoad MainWindow::loadProject(const QString& configName, DiscardingAction asking)
{
    const QFileInfo file(configName);
    if (!file.exists())
        return ProjectLoad::Missing;
    // Checked before anything of the open project goes: a file of another kind is never
    // adopted, so nothing is saved into it later.
    const QString unreadable = SettingsFileCheck::unreadableReason(configName);
    if (!unreadable.isEmpty()) {
        showMessage(MessageKind::Error, tr("Error message"), unreadable);
        return ProjectLoad::Unreadable;
    }
    // Loading replaces every cloud and marker: what no file keeps yet goes only when the user
    // says so.
    if (!mayDiscardWork(asking, QString()))
        return ProjectLoad::Declined;
    // Said and accepted, and the file is one to load: the edits go with their undo history.
    if (editor->hasUncommittedEdits(QString()))
        editor->discardEdits(QString());
    const QString dir = file.canonicalPath();
    endActiveTool();
    projectMngr->clearTree();
    if (isDefaultConfiguration()) {
        appstate.configurationLastDir = dir;
        appstate.Save();
    }
    for (int id = 4; id >= 1; --id)
        getRendererPtr()->closeView(id);
    m_declinedWmsHosts.clear(); // each project asks for its own hosts
    appstate.Load(configName, true);
    // The dock shows the boxes read, not those from before: its fields set sides when left.
    if (m_sections)
        m_sections->boxDock()->showChosenBox();
    appstate.configurationLastDir = dir;
    populateDisplayOptions(appstate.config);
    setTitle();
    return ProjectLoad::Loaded;
}

void MainWindow::exportConfig()
{
    ExportProjectDialog dialog(this);
    const QString name = chooseProjectToWrite(dialog);
    if (name.isEmpty())
        return;

    // Every entry counts, also names without a dot. Only an earlier export may be replaced;
    // a folder of anything else is refused (the export never deletes what it did not write).
    const QString dir = QFileInfo(name).absolutePath();
    switch (StandaloneExportFolder::inspect(dir)) {
    case StandaloneExportFolder::Content::Empty:
        break;
    case StandaloneExportFolder::Content::EarlierExport:
        for (const QFileInfo& entry : StandaloneExportFolder::entries(dir))
            qDebug() << "Found:" << entry.filePath() << "file:" << entry.baseName();
        if (!dialogs().ask(this, MessageKind::Critical, tr("Warning!"),
                           tr("Destination directory is not empty!\nSaving standalone configuration will erase all "
                              "existing data.\nDo you want to proceed in selected directory?"),
                           false))
            return;
        break;
    case StandaloneExportFolder::Content::Other:
        dialogs().tell(this, MessageKind::Critical, tr("Warning!"),
                       tr("Destination directory %1 is not empty and holds no earlier standalone project.\n"
                          "Please choose an empty directory.")
                           .arg(dir));
        return;
    }
    // The export is a copy: the project open now stays what it was (a project that is no
    // standalone one is still saved when the program ends).
    const bool wasStandalone = appstate.standaloneConfiguration;
    const bool exported = appstate.Save(name, true, true, false);
    appstate.standaloneConfiguration = wasStandalone;
    if (!exported)
        showMessage(MessageKind::Error, tr("Error message"), appstate.lastSaveError());
}

void MainWindow::on_actionClear_Project_Data_triggered()
{
    ScopedInfo scope(QStringLiteral("MainWindow::on_actionClear_Project_Data_triggered"));
    if (!mayDiscardProject(DiscardingAction::NewProject))
        return;
    emit documentRemoved();
    endActiveTool();
    {
        ScopedInfo views(QStringLiteral("Close views"));
        for (int id = 4; id >= 1; --id)
            getRendererPtr()->closeView(id);
    }
    projectMngr->clearTree();
    // A new project hides no class: the classes hidden in the last one may be the next
    // one's roofs and trees.
    for (const ViewPtr& view : *getRendererPtr()->getViewList()) {
        view->getDisplayOptions().setCloudClasses(ViewDisplayOptions::allClasses());
        view->getDisplayOptions().setModelClasses(ViewDisplayOptions::allClasses());
    }
    updateDisplayModeDock();
    appstate.Save(appstate.getUserHomeDirPath() + QStringLiteral("/viewer.cfg"), false, false, false);
    appstate.coordInfo.Reset();
    setTitle();
    ViewWindowFitAll();
    ViewWindowRedraw(true);
    QMetaObject::invokeMethod(this, "statusInfo", Q_ARG(QString, QStringLiteral(" ")), Q_ARG(MessageLevel, mlInfo));
    QMetaObject::invokeMethod(this, "statusPoints", Q_ARG(qint64, 0));
    QMetaObject::invokeMethod(this, "pmMessage", Q_ARG(QString, QStringLiteral(" ")));
}

void MainWindow::clearCache()
{
    if (appstate.LASfiles.count() > 0 || appstate.srvDownloads.count() > 0) {
        dialogs().message(this, MessageKind::Information, tr("Information"),
                          tr("Point cloud files are currently attached.\nRemove point cloud files and downloads from "
                             "Project Manager before clearing cache."));
        return;
    }
    if (appstate.project.mayDiscard(DiscardingAction::ClearCache))
        doClearCacheOperation();
}

void MainWindow::showInsufficientSpaceWindowWarning()
{
    dialogs().message(this, MessageKind::Information, tr("Cache device error"),
                      tr("Insufficient space on the device.\nLoad process will not be continued."));
}

void MainWindow::addCloud()
{
    projectMngr->addLAS();
}

void MainWindow::addImage()
{
    projectMngr->addIMG();
}

void MainWindow::addWMS()
{
    projectMngr->addWMS();
}

// A drop is always a copy: the window reads the files and keeps them where they are, so the
// source (a file manager) must never take a drop here for a move and delete what it sent.
void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))
        && event->possibleActions().testFlag(Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))
        && event->possibleActions().testFlag(Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!event->possibleActions().testFlag(Qt::CopyAction))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    openDroppedFiles(event->mimeData()->urls());
}

void MainWindow::openDroppedFiles(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    bool warnError = true; // one flag for the whole drop: the panel may clear it
    QStringList markerFiles;
    int index = 0;
    const int total = int(urls.size());
    for (const QUrl& url : urls) {
        QString name = url.toLocalFile();
        if (name.isEmpty())
            continue;
        name = StringUtils::SweepSignatureExtension(name);
        const QString suffix = QFileInfo(name).suffix();
        switch (ListEntry::resolveTypeByExtension(suffix)) {
        case etLAS:
        case etTXT:
            projectMngr->addLASFile(name, warnError, index, total);
            break;
        case etIMG:
            addImageToProject(name, warnError);
            break;
        case etMission:
            readMissionFile(name);
            break;
        default:
            if (suffix.toLower() == QLatin1String("qvp")) {
                if (loadProject(name, DiscardingAction::OpenDropped) == ProjectLoad::Missing)
                    dialogs().message(this, MessageKind::Information, tr("Information"),
                                      tr("Loading of project configuration was unsuccessful!"));
            } else if (isMarkerSuffix(suffix)) {
                markerFiles << name;
            } else {
                statusWarning(tr("%1 is not a kind of file the viewer opens").arg(LocalPath::shown(name)));
            }
            break;
        }
        ++index;
    }
    if (!markerFiles.isEmpty())
        projectMngr->loadMarkersFiles(markerFiles);
}

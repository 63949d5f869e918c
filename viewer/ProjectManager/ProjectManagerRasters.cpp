// The raster and WMS half of the panel: adding rasters (dialog, single files, the density
// job's results) with their errors, the warning about rasters without overviews, raster
// display per view through the raster inspector, the raster properties dialog, adding and
// editing WMS sources with unique names, and WMS display per view through its inspector.
#include "ProjectManager/ProjectManagerWidget.h"

#include "ProjectManager/IProjectPanelDialogs.h"
#include "ProjectManager/IProjectPanelShell.h"
#include "ProjectManager/PropertyInspectors/ViewsInspector.h"
#include "ProjectManager/RasterFileDialog.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "ProjectManager/Tree/velkorSrcList.h"

#include "Common/GdalInput.h"
#include "Common/INotifier.h"
#include "Common/IViewManager.h"
#include "Common/ScopedInfo.h"
#include "PointsConversion/SupportedFormats.h"
#include "Settings/HostApprovals.h"
#include "Settings/ViewerState.h"
#include "WMS/WmsUrl.h"

#include <QFileInfo>
#include <QPointer>
#include <QTreeView>

#include <utility>

namespace {

int rowOfPath(node* group, const QString& path)
{
    for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->data(velkorEntry::pureNameCol).toString() == path)
            return i;
    return -1;
}

// `name` when no WMS source but `own` is so named, else the first free "name_1", "name_2"...
QString uniqueWmsName(const QString& name, const QString& own = QString())
{
    if (name == own || !appstate.WMSsources.NameOnList(name))
        return name;
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1_%2").arg(name).arg(n);
        if (!appstate.WMSsources.NameOnList(candidate))
            return candidate;
    }
}

// Whether the project holds one raster and no cloud: the views then take their extent from it.
bool isTheOnlyData()
{
    return appstate.IMGfiles.count() == 1 && appstate.LASfiles.count() == 0 && appstate.srvDownloads.count() == 0;
}

} // namespace

bool ProjectManagerWidget::canRasterOpen(const QString& path)
{
    return RasterFiles::isRasterPath(path);
}

void ProjectManagerWidget::addIMG()
{
    const QString filter = VtFormats.GetFilterString(etIMG) + tr("All files (*.*)");
    const QStringList files =
        m_services.dialogs->getOpenRasterNames(this, tr("Open raster image"), filter, appstate.imageLastDir);
    if (files.isEmpty())
        return;
    warnAboutMissingOverviews(files);
    bool warnError = true;
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        if (i == 0)
            appstate.imageLastDir = QFileInfo(path).absoluteDir().canonicalPath();
        if (!canRasterOpen(path)) {
            m_services.notifier->showMessage(MessageKind::Warning, QString::fromLatin1(APP_NAME),
                                             tr("Can't load file:") + path + "\n"
                                                 + GdalInput::refusal(path, GdalInput::Kind::Raster));
            continue;
        }
        if (addRaster(path, warnError, i < files.size() - 1, true, false) == RasterAdded::Stop)
            break;
    }
}

void ProjectManagerWidget::warnAboutMissingOverviews(const QStringList& files)
{
    const QStringList names = RasterFiles::withoutOverviews(files);
    if (names.isEmpty())
        return;
    QString text = tr("The file ");
    for (const QString& name : names)
        text += name + " ";
    text += tr(" does not contain an overview which may cause inefficient work of the program. Raster ought to "
               "contain an overview in order to project efficiently.");
    m_services.notifier->showMessage(MessageKind::Plain, QString(), text);
}

void ProjectManagerWidget::addIMGfile(QString fn, bool warnError)
{
    // Taken at once, whatever becomes of the raster: a refused one keeps no camera for a
    // later opening of the path.
    const bool ofProject = std::exchange(m_nextProjectFile, QString()) == fn;
    // Another spelling of a listed raster (a link, "./", a hard link) is that raster's row.
    if (const QString listed = appstate.project.listedKey(ProjectRowKind::Raster, fn); !listed.isEmpty())
        fn = listed;
    // A project's image of another kind (a GDAL virtual raster, say) is named and refused, not
    // passed over: its row stays, saying why, and the project file keeps it as it was.
    if (!canRasterOpen(fn)) {
        const QString why = GdalInput::refusal(fn, GdalInput::Kind::Raster);
        statusInfo(why, mlError);
        if (warnError)
            m_services.notifier->showMessage(MessageKind::Warning, QString::fromLatin1(APP_NAME),
                                             tr("Error reading raster data file.\n") + why);
        if (rowOfPath(m_model->ImgEntries, fn) < 0) {
            auto* entry = new ListEntry(fn);
            if (!m_model->ImgEntries->addChild(entry))
                delete entry; // the list did not take it
        }
        keepUnreadRaster(fn, why, true);
        return;
    }
    addRaster(fn, warnError, false, !ofProject, true);
}

void ProjectManagerWidget::addIMGfileSlot(QString fname, bool warnError)
{
    addIMGfile(fname, warnError);
}

ProjectManagerWidget::RasterAdded ProjectManagerWidget::addRaster(const QString& path, bool& warnError, bool moreFiles,
                                                                   bool frame, bool keepUnread)
{
    velkorEntries* group = m_model->ImgEntries;
    // A raster the project keeps without having read it is read now, in a row of its own.
    if (const std::optional<SProjectRow> kept = appstate.project.row(ProjectRowKind::Raster, path);
        kept && (kept->state == ProjectRowState::Missing || kept->state == ProjectRowState::Failed)) {
        if (const int row = rowOfPath(group, path); row >= 0) {
            QModelIndex index = m_model->index(row, 0, group);
            m_model->removeChild(index);
        }
    }
    auto* entry = new ListEntry(path);
    if (!group->addChild(entry)) {
        delete entry; // the list did not take it
        statusInfo(path + tr(" already on list"), mlError);
        return RasterAdded::Listed;
    }
    m_view->expand(m_model->indexOf(group));
    QString errInfo;
    if (appstate.IMGfiles.ReadFromFile(entry, errInfo) != tvSuccess) {
        IProjectPanelDialogs::ReadErrorAnswer answer = IProjectPanelDialogs::ReadErrorAnswer::Yes;
        // A raster the window's wait for its systems refused is said with the others the same
        // wait refused, once, when the wait is over.
        if (warnError && !GdalInput::refusedForTime(path)) {
            answer = m_services.dialogs->readError(this, tr("Error reading raster data file.\n") + errInfo, moreFiles);
            if (answer == IProjectPanelDialogs::ReadErrorAnswer::YesToAll)
                warnError = false;
        }
        // Asked for by name (a project, the command line), the row stays in the project, saying
        // why: a save writes it as it was, and it is read once opened again with its file
        // there. One the user just chose in the dialog leaves the tree, said in the box.
        if (keepUnread) {
            keepUnreadRaster(path, errInfo);
        } else if (const int row = rowOfPath(group, path); row >= 0) {
            QModelIndex index = m_model->index(row, 0, group);
            m_model->removeChild(index);
        }
        return answer == IProjectPanelDialogs::ReadErrorAnswer::No ? RasterAdded::Stop : RasterAdded::Failed;
    }
    // Its corner claims the origin in the order it was opened. Shown once the origin is
    // decided: at once, or when the items opened before it have decided it, or each of them
    // failed or left.
    velkorEntry* row = group->child(rowOfPath(group, path));
    appstate.project.listRow(ProjectRowKind::Raster, path, ProjectRowState::Waiting);
    const ListEntry* listed = appstate.IMGfiles.getListEntry(path);
    const std::optional<std::pair<double, double>> corner = listed && listed->img ? listed->img->corner() : std::nullopt;
    row->waits().framesWhenPlaced = frame;
    // An image that names no corner stands where it is whatever the origin.
    if (corner)
        row->waits().origin = appstate.coordInfo.origins().openAt(corner->first, corner->second, 0.0);
    if (!corner || row->waits().origin.isPlaced())
        return showPlacedRaster(path, errInfo) ? RasterAdded::Yes : RasterAdded::Failed;
    statusInfo(tr("Raster file %1 is shown once the items opened before it are placed").arg(path), mlInfo);
    row->waits().origin.whenPlaced([panel = QPointer<ProjectManagerWidget>(this), path, errInfo] {
        if (panel)
            panel->showPlacedRaster(path, errInfo);
    });
    return RasterAdded::Yes;
}

bool ProjectManagerWidget::showPlacedRaster(const QString& path, const QString& withoutSystem)
{
    velkorEntries* group = m_model->ImgEntries;
    const int row = rowOfPath(group, path);
    if (row < 0)
        return false;
    ListEntry* listed = appstate.IMGfiles.getListEntry(path);
    if (!listed || !listed->img || !listed->img->place()) {
        const QString why = tr("Raster file %1 is not shown: its corner is no coordinate a view can show").arg(path);
        statusInfo(why, mlError);
        keepUnreadRaster(path, why);
        return false;
    }
    velkorEntry* entry = group->child(row);
    appstate.project.listRow(ProjectRowKind::Raster, path, ProjectRowState::Read);
    appstate.project.setCamerasHeld(true); // the views show it
    entry->setFailure(QString());
    entry->setReady(true);
    const QModelIndex index = m_model->index(row, 0, group);
    m_model->setData(index, path, Qt::EditRole);
    m_model->setData(index, tickOnceRead(ProjectRowKind::Raster, path), Qt::CheckStateRole);
    // Framed once placed, when it is the only data then (the clouds it waited for may have left).
    if (std::exchange(entry->waits().framesWhenPlaced, false) && isTheOnlyData())
        m_services.shell->fitAllViews();
    // On success the reader's text says what of the file was left out.
    if (withoutSystem.isEmpty())
        statusInfo(tr("Added raster file %1").arg(path), mlSuccess);
    else
        statusInfo(tr("Added raster file %1 without its coordinate system. %2").arg(path, withoutSystem), mlWarning);
    return true;
}

void ProjectManagerWidget::keepUnreadRaster(const QString& path, const QString& reason, bool refused)
{
    velkorEntries* group = m_model->ImgEntries;
    const int row = rowOfPath(group, path);
    if (row < 0)
        return;
    const bool missing = !QFileInfo::exists(path);
    QString why;
    if (missing)
        why = tr("%1 is missing: it stays in the project and is read when it is opened again").arg(path);
    else if (refused)
        why = tr("%1 is refused: it stays in the project as the project names it. %2").arg(path, reason);
    else
        why = tr("%1 could not be read: it stays in the project and is read when it is opened again. %2")
                  .arg(path, reason);
    velkorEntry* entry = group->child(row);
    entry->waits().origin.withdraw();
    entry->setFailure(why, missing ? tr("missing") : refused ? tr("refused") : tr("not read"));
    appstate.project.listRow(ProjectRowKind::Raster, path, missing ? ProjectRowState::Missing : ProjectRowState::Failed,
                             why);
    m_model->setData(m_model->index(row, 0, group), QFileInfo(path).fileName(), Qt::EditRole);
}

bool ProjectManagerWidget::areImagesSelected() const
{
    for (const QModelIndex& index : getSelectedRows())
        if (parentGroupOf(m_model->getItem(index)) == Group::Rasters)
            return true;
    return false;
}

void ProjectManagerWidget::setVisibleIMG()
{
    m_model->setData(m_model->indexOf(m_model->ImgEntries), Qt::Checked, Qt::CheckStateRole);
}

void ProjectManagerWidget::setHiddenIMG()
{
    m_model->setData(m_model->indexOf(m_model->ImgEntries), Qt::Unchecked, Qt::CheckStateRole);
}

// ---- raster display per view ----

void ProjectManagerWidget::showInspector(PropertyInspector& inspector, bool showAndActivate)
{
    if (showAndActivate)
        inspector.ShowAndActivate();
    else if (inspector.IsPropertyInspectorWidgetVisible())
        inspector.Show();
}

void ProjectManagerWidget::propertiesRaster(bool showAndActivateWidget)
{
    QMap<int, IMGViewState> states;
    for (int id = 1; id <= 4; ++id)
        states.insert(id, IVS_ON);
    const int views = m_services.shell->viewCount();
    for (int id = 1; id <= views; ++id)
        states[id] = m_services.shell->isRasterVisibleInView(id) ? IVS_ON : IVS_OFF;
    m_rasterInspector->setViewsStates(states);
    showInspector(*m_rasterInspector, showAndActivateWidget);
}

void ProjectManagerWidget::changeIMGVisibility()
{
    const QMap<int, IMGViewState> states = m_rasterInspector->getViewsStates();
    const int views = m_services.shell->viewCount();
    for (int id = 1; id <= views; ++id)
        m_services.shell->setRasterVisibleInView(id, states.value(id, IVS_ON) == IVS_ON);
}

void ProjectManagerWidget::propertiesRaster()
{
    const QModelIndexList rows = getSelectedRows();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        node* item = m_model->getItem(*it);
        if (parentGroupOf(item) != Group::Rasters)
            continue;
        if (item->childNumber() < 0)
            break;
        const QString path = item->data(velkorEntry::pureNameCol).toString();
        if (!m_services.dialogs->showRasterProperties(this, path))
            statusInfo(tr("Raster properties are not available in this version"), mlWarning);
    }
}

// ---- WMS sources ----

void ProjectManagerWidget::addWMS()
{
    if (!appstate.coordInfo.isCSActive()) {
        m_services.notifier->showMessage(MessageKind::Information, tr("Information"),
                                         tr("Active coordinate system must be set before adding WMS sources"));
        return;
    }
    std::optional<wmssourcedef> def = m_services.dialogs->editWmsSource(this, nullptr);
    if (!def)
        return;
    acceptWmsHost(def->url);
    addWMS(*def);
    // Put in the dialog: no project file holds it yet.
    appstate.project.setRowState(ProjectRowKind::WmsSource, def->name, ProjectRowState::Edited);
}

// A source the user puts in the WMS dialog is the user's choice: its host is accepted
// without a question.
void ProjectManagerWidget::acceptWmsHost(const QString& url)
{
    QString error;
    if (!appstate.wmsHosts().accept(url, &error))
        statusInfo(tr("The map server %1 is accepted for this session only: %2").arg(HostApprovals::hostOf(url), error),
                   mlWarning);
}

void ProjectManagerWidget::addWMS(wmssourcedef& wms)
{
    velkorSrcList* group = m_model->WmsEntries;
    QList<QVariant> visible;
    for (int i = 0; i < group->childCount(); ++i)
        visible << group->child(i)->data(node::visCol);
    wms.name = uniqueWmsName(wms.name);
    // A password in the URL (an older project's) moves to the secret store: the project
    // keeps the URL without it.
    if (const QString password = WmsUrl::password(wms.url); !password.isEmpty()) {
        appstate.secrets().store(WmsUrl::secretKey(wms.url), password);
        wms.url = WmsUrl::withoutPassword(wms.url);
    }
    auto* entry = new SrcEntry(wms);
    if (group->addChild(entry))
        appstate.project.listRow(ProjectRowKind::WmsSource, wms.name, ProjectRowState::Read);
    else
        delete entry; // the list did not take it
    m_view->expand(m_model->indexOf(group));
    for (int i = 0; i < visible.size() && i < group->childCount(); ++i)
        group->child(i)->setData(node::visCol, visible.at(i));
    SDoubleBBox box;
    if (m_model->lasEntries->childCount() == 0 && appstate.IMGfiles.count() == 0 && group->getBoundingBox(box))
        m_services.shell->zoomAllViewsToBox(box);
    m_services.views->forceRenderingEngineRepaint();
}

void ProjectManagerWidget::editWMS()
{
    const QModelIndexList rows = getSelectedRows();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        node* item = m_model->getItem(*it);
        if (parentGroupOf(item) != Group::Wms)
            continue;
        const int i = item->childNumber();
        wmssourcedef current;
        if (i < 0 || !appstate.WMSsources.GetDataAt(i, &current))
            continue;
        std::optional<wmssourcedef> edited = m_services.dialogs->editWmsSource(this, &current);
        if (!edited)
            return;
        acceptWmsHost(edited->url);
        // Another source's name stays its own: an edited name already taken gets a suffix.
        const QString own = appstate.WMSsources.GetNameAt(i);
        edited->name = uniqueWmsName(edited->name, own);
        appstate.WMSsources.setHidden(own);
        appstate.WMSsources.SetDataAt(i, &*edited);
        appstate.WMSsources.setVisible(appstate.WMSsources.GetNameAt(i));
        // Changed in the dialog: no project file holds it so yet. Its row keeps the list's
        // name, which the edit leaves as it was.
        appstate.project.listRow(ProjectRowKind::WmsSource, appstate.WMSsources.GetNameAt(i), ProjectRowState::Edited);
    }
}

SrcEntry* ProjectManagerWidget::selectedWmsSource() const
{
    const QModelIndexList rows = getSelectedRows();
    if (rows.isEmpty())
        return nullptr;
    const int i = m_model->getItem(rows.last())->childNumber();
    return i >= 0 && i < appstate.WMSsources.count() ? appstate.WMSsources.at(i) : nullptr;
}

void ProjectManagerWidget::propertiesWMS(bool showAndActivateWidget)
{
    ScopedInfo trace(QStringLiteral("ProjectManagerWidget::propertiesWMS"), 4);
    const SrcEntry* source = selectedWmsSource();
    if (!source)
        return;
    const QMap<int, bool> shown = source->getShowWMSinView();
    QMap<int, WMSViewState> states;
    for (int id = 1; id <= 4; ++id)
        states.insert(id, shown.value(id, false) ? WVS_ON : WVS_OFF);
    // Filling the inspector changes nothing in the source.
    m_wmsInspector->setWMSName(source->Entry());
    m_wmsInspector->setViewsStates(states);
    showInspector(*m_wmsInspector, showAndActivateWidget);
}

void ProjectManagerWidget::changeWMSVisibility()
{
    ScopedInfo trace(QStringLiteral("ProjectManagerWidget::changeWMSVisibility"), 4);
    SrcEntry* source = selectedWmsSource();
    if (!source)
        return;
    const QMap<int, WMSViewState> states = m_wmsInspector->getViewsStates();
    QMap<int, bool> shown;
    for (int id = 1; id <= 4; ++id)
        shown.insert(id, states.value(id, WVS_ON) == WVS_ON);
    source->setShowWMSinView(shown);
    m_services.views->requestFullRenderAllViews(false);
}

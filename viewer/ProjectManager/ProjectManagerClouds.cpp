// The road of a point cloud into the project (open dialog, single files, the cache manager,
// progress and completion, automatic ranges, the memory warning) and the cloud inspector.
#include "ProjectManager/ProjectManagerWidget.h"

#include "Common/LocalPath.h"
#include "ProjectManager/IProjectPanelDialogs.h"
#include "ProjectManager/IProjectPanelShell.h"
#include "ProjectManager/PropertyInspectors/CloudInspector.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"

#include "PointsConversion/CloudConvertManager.h"
#include "PointsConversion/SupportedFormats.h"
#include "PointsInternal/CloudCacheManager.h"
#include "PointsInternal/Dialogs/CacheManagerDialog.h"
#include "RenderingEngine/ViewDisplayOptions.h"

#include "Common/INotifier.h"
#include "Common/IViewManager.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometricProc.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTreeView>

#include <limits>
#include <utility>

namespace {

// The first child of the group whose full path is `path`, or -1.
int rowOfPath(velkorEntries* group, const QString& path)
{
    return group->rowOf(path);
}

// Changes the waits of a listed project row.
template <class Change>
void changeWaits(ProjectRowKind kind, const QString& key, Change change)
{
    // The row comes as a copy, so a change reaches the project only through setWaits. A key that
    // is not listed is passed over silently.
    if (std::optional<SProjectRow> row = appstate.project.row(kind, key)) {
        change(row->waits);
        appstate.project.setWaits(kind, key, row->waits);
    }
}

// Sets the long-operation flag of the cloud list for one scope.
struct LongOperation {
    // The destructor clears the flag on whichever return ends the scope. It sets false and not the
    // earlier value, so two of these scopes must not be nested.
    LongOperation() { appstate.LASfiles.SetLongOperation(true); }
    ~LongOperation() { appstate.LASfiles.SetLongOperation(false); }
};

} // namespace

Qt::CheckState ProjectManagerWidget::tickOnceRead(ProjectRowKind kind, const QString& key)
{
    return appstate.project.takeSwitchedOff(kind, key) ? Qt::Unchecked : Qt::Checked;
}

bool ProjectManagerWidget::canCloudLoad(const QString& fileName)
{
    return VtFormats.GetType(QFileInfo(fileName).suffix()) != etUnknown;
}

// Bulk step for long file lists: everything is added in one call, and the rows named by cashedList
// are ticked at once. Both callers then loop over the same list and skip what is already listed,
// so only the remaining files take the single-file road.
void ProjectManagerWidget::addCachedAtOnce(QStringList& files)
{
    m_model->lasEntries->multiAdd(files);
    for (const QString& path : m_model->lasEntries->cashedList(files)) {
        const int row = rowOfPath(m_model->lasEntries, path);
        if (row < 0)
            continue;
        // Read from its cache at once: its row is read, unless it was listed before.
        if (!appstate.project.row(ProjectRowKind::Cloud, path))
            appstate.project.listRow(ProjectRowKind::Cloud, path, ProjectRowState::Read);
        m_model->setData(m_model->index(row, 0, m_model->lasEntries), tickOnceRead(ProjectRowKind::Cloud, path),
                         Qt::CheckStateRole);
    }
    m_view->expand(m_model->indexOf(m_model->lasEntries));
}

void ProjectManagerWidget::addLAS()
{
    const QString filter = VtFormats.GetFilterString(allSupportedCloudsFormats) + VtFormats.GetFilterString(etLAS)
        + VtFormats.GetFilterString(etTXT) + tr("All files (*.*)");
    QStringList files = m_services.dialogs->getOpenFileNames(this, tr("Open point cloud"), filter, appstate.cloudLastDir);
    if (files.isEmpty())
        return;
    // Listed before this opening: opened again. Those the bulk step just added are not.
    QSet<QString> listedBefore;
    for (const QString& file : std::as_const(files))
        if (m_model->lasEntries->isOnList(file))
            listedBefore.insert(file);
    // Eleven files or more go through the bulk step; ten or fewer are opened one by one.
    // listedBefore has to be filled before this, or the rows added here would look like clouds
    // opened a second time.
    if (files.size() > 10)
        addCachedAtOnce(files);
    bool warnError = false;
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files.at(i);
        if (listedBefore.contains(file)) {
            openListedCloud(file);
            continue;
        }
        // Listed now but not before this opening: the bulk step or an earlier turn of the loop has
        // already dealt with it.
        if (m_model->lasEntries->isOnList(file))
            continue;
        if (!canCloudLoad(file)) {
            m_services.notifier->showMessage(MessageKind::Warning, tr("Vexal Viewer"), file + tr(" is not a point cloud!"));
            continue;
        }
        if (addLASFile(file, warnError, i, int(files.size()), true) == QMessageBox::No)
            break;
    }
}

// Decides what opening a listed cloud again means. A row kept as Missing is tried again from its
// file; otherwise a cloud whose cache build had failed gets a new build; in the remaining cases
// the user is only told that it is already on the list.
void ProjectManagerWidget::openListedCloud(const QString& fileName)
{
    const int listedRow = rowOfPath(m_model->lasEntries, fileName);
    const std::optional<SProjectRow> kept = appstate.project.row(ProjectRowKind::Cloud, fileName);
    if (listedRow >= 0 && kept && kept->state == ProjectRowState::Missing) {
        readListedCloud(listedRow);
        return;
    }
    const ListEntry* listed = appstate.LASfiles.getListEntry(fileName);
    // A true answer is taken as a build that has started again, so the project row returns to
    // Waiting and the tree is told to show the change.
    if (listed && listed->cloudFile && listed->cloudFile->buildFailedCacheAgain()) {
        // Its row shows the conversion again, not the failure.
        appstate.project.setRowState(ProjectRowKind::Cloud, fileName, ProjectRowState::Waiting);
        if (listedRow >= 0)
            m_model->reportRowChanged(m_model->lasEntries->child(listedRow));
        statusInfo(tr("Building the cache of %1 again").arg(fileName), mlInfo);
        return;
    }
    statusInfo(fileName + tr(" already on list"), mlError);
}

// Goes from the most specific answer to the most general: the cloud's own cache failure, then the
// reason kept in the project row, then the loading stage it has not passed. An empty result means
// that no stage is outstanding.
QString ProjectManagerWidget::whyNotLoaded(const QString& fileName) const
{
    const ListEntry* listed = appstate.LASfiles.getListEntry(fileName);
    const ICloudFile* cloud = listed ? listed->cloudFile.get() : nullptr;
    if (cloud)
        if (QString failure = cloud->cacheFailure(); !failure.isEmpty())
            return failure;
    const std::optional<SProjectRow> kept = appstate.project.row(ProjectRowKind::Cloud, fileName);
    const int row = rowOfPath(m_model->lasEntries, fileName);
    const velkorEntry* entry = row >= 0 ? m_model->lasEntries->child(row) : nullptr;
    // A reason counts only while the row is Missing or Failed; one found on a row in another state
    // is ignored, and the stages below are asked instead.
    if (kept && !kept->reason.isEmpty()
        && (kept->state == ProjectRowState::Missing || kept->state == ProjectRowState::Failed))
        return kept->reason;
    // No failure was said: what it still waits for is the reason.
    if (!entry || !kept)
        return tr("it is not listed among the point clouds");
    // From here the checks follow the stages in order, so the first that fails names the earliest
    // unfinished step. A cloud that is neither placed nor read is reported as waiting for the
    // origin.
    if (!cloud)
        return tr("it was not read");
    if (!cloud->isPlaced())
        return tr("it waits for the global origin, which the items opened before it have not decided");
    if (!appstate.project.isRead(ProjectRowKind::Cloud, fileName))
        return tr("its cache was not read");
    if (!entry->loaded())
        return tr("it was read but not shown");
    return QString();
}

void ProjectManagerWidget::addLAS(const QString& fileName, bool rememberLastDir)
{
    // A listed name must not reach addLASFile as if it were new; it goes to the reopening road.
    // Unlike the file dialog's road, this one does not check the suffix with canCloudLoad.
    if (m_model->lasEntries->isOnList(fileName)) {
        openListedCloud(fileName);
        return;
    }
    bool warnError = false;
    addLASFile(fileName, warnError, 0, 1, rememberLastDir);
}

void ProjectManagerWidget::setAsProjectFile(const QString& fileName)
{
    // The mark lasts until the next addLASFile, which clears it whatever file it is given. Set it
    // directly before opening the project's cloud, or another cloud uses it up.
    m_nextProjectFile = fileName;
}

QStringList ProjectManagerWidget::askedClouds() const
{
    return appstate.project.keysAsked(ProjectRowKind::Cloud);
}

// Second attempt at a cloud whose file was missing. The row must be valid, and if the file is
// still absent nothing changes, so the row stays Missing and can be tried again.
void ProjectManagerWidget::readListedCloud(int row)
{
    velkorEntry* cloud = m_model->lasEntries->child(row);
    const QString fileName = cloud->data(velkorEntry::pureNameCol).toString();
    if (!LocalPath::exists(fileName)) {
        statusInfo(tr("%1 is still missing").arg(fileName), mlError);
        return;
    }
    // Waiting is set before the read starts, because the read can fail at once and
    // conversionFailed must then have the last word on the state.
    appstate.project.setRowState(ProjectRowKind::Cloud, fileName, ProjectRowState::Waiting);
    m_model->setData(m_model->index(row, 0, m_model->lasEntries), tr("[waiting]") + QFileInfo(fileName).fileName(),
                     Qt::EditRole);
    QString errInfo;
    ListEntry* listed = appstate.LASfiles.getListEntry(fileName);
    if (listed && appstate.LASfiles.ReadFromFile(listed, errInfo) != tvSuccess)
        conversionFailed(fileName, errInfo);
}

int ProjectManagerWidget::addLASFile(const QString& fileName, bool& /*warnError*/, int /*index*/, int /*fileNamesSize*/,
                                     bool rememberLastDir)
{
    // Taken at once, whatever becomes of the cloud: only the next one opened may be the project's.
    const bool ofProject = std::exchange(m_nextProjectFile, QString()) == fileName;
    // Another spelling of a listed cloud (a link, "./", a hard link) is that cloud's row.
    if (const QString listed = appstate.project.listedKey(ProjectRowKind::Cloud, fileName);
        !listed.isEmpty() && listed != fileName) {
        openListedCloud(listed);
        return QMessageBox::NoButton;
    }
    // The entry belongs to the list once addChild returns true. On false it is still owned here
    // and is deleted in the else branch.
    auto* entry = new ListEntry(fileName);
    if (m_model->lasEntries->addChild(entry)) {
        m_view->expand(m_model->indexOf(m_model->lasEntries));
        node* group = m_model->lasEntries;
        // Listed before the file is looked for, so that a missing file too has a project row to
        // carry the Missing state and its reason.
        appstate.project.listRow(ProjectRowKind::Cloud, fileName, ProjectRowState::Waiting);
        changeWaits(ProjectRowKind::Cloud, fileName, [](SRowWaits& w) { w.asked = true; });
        if (!LocalPath::exists(fileName)) {
            // The cloud stays in the project, saying why, and keeps no camera for a later
            // opening: a save writes it as it was, and it is read once opened again with its
            // file there.
            appstate.project.setRowState(
                ProjectRowKind::Cloud, fileName, ProjectRowState::Missing,
                tr("%1 is missing: it stays in the project and is read when it is opened again").arg(fileName));
            // The new entry is taken to be the last child of the group, hence childCount() - 1.
            m_model->setData(m_model->index(group->childCount() - 1, 0, group), QFileInfo(fileName).fileName(),
                             Qt::EditRole);
            // A name Qt's file dialog listed without its characters names no file: said so.
            m_services.notifier->reportFailure(LocalPath::isLost(fileName)
                                                   ? LocalPath::lostText(fileName)
                                                   : tr("Unable to open file '") + LocalPath::shown(fileName) + "'");
            return QMessageBox::NoButton;
        }
        // Set after the file is known to exist and before the read begins, because frameClouds
        // consults the mark when the cloud completes.
        changeWaits(ProjectRowKind::Cloud, fileName, [ofProject](SRowWaits& w) { w.keepsCamera = ofProject; });
        // A missing file has returned by now, so its path does not change the directory the open
        // dialog starts in.
        if (rememberLastDir)
            appstate.cloudLastDir = LocalPath::canonical(QFileInfo(LocalPath::absolute(fileName)).path());
        QString errInfo;
        // Success does not show the cloud yet: the row stays Waiting with its progress text until
        // addLASConverted is called for it.
        if (appstate.LASfiles.ReadFromFile(entry, errInfo) != tvSuccess) {
            // The row stays, saying why, as a cloud that cannot be converted now does: the
            // project keeps it, and the failures of one opening are said together.
            const QString why = tr("Unable to read point cloud %1: %2").arg(fileName, errInfo.trimmed());
            conversionFailed(fileName, why);
            m_services.notifier->reportFailure(why);
            return QMessageBox::NoButton;
        }
    } else {
        delete entry; // the list did not take it
        changeWaits(ProjectRowKind::Cloud, fileName, [](SRowWaits& w) { w.asked = true; });
        // The refused name is handled as a cloud opened again, after its row, if the project has
        // one, is marked as asked for.
        openListedCloud(fileName);
    }
    // A file with this suffix is completed from here directly, without waiting for a completion
    // call from elsewhere.
    if (QFileInfo(fileName).suffix() == QLatin1String("hdr"))
        addLASConverted(fileName);
    return QMessageBox::NoButton;
}

void ProjectManagerWidget::changeLASProgress(const QString& percent, const QString& lasfile)
{
    // The test looks for a substring, so "0%" is also found in 10%, 50% and 100% but not in 45%.
    // The conversion status is thus refreshed at whole tens of percent and in texts that contain
    // "2/2".
    if ((percent.contains("0%") || percent.contains("2/2")) && m_services.conversions)
        m_services.conversions->convertStatus();
    // Progress can still arrive for a cloud whose row is gone; it is then dropped.
    const int row = rowOfPath(m_model->lasEntries, lasfile);
    if (row < 0)
        return;
    // Converted anew: the row shows the conversion, not an earlier failure.
    if (!appstate.project.isRead(ProjectRowKind::Cloud, lasfile))
        appstate.project.setRowState(ProjectRowKind::Cloud, lasfile, ProjectRowState::Waiting);
    // The progress text stands in front of the bare file name and replaces the row's earlier text.
    // showConvertedCloud or conversionFailed later overwrites it.
    m_model->setData(m_model->index(row, 0, m_model->lasEntries), percent + QFileInfo(lasfile).fileName(),
                     Qt::EditRole);
}

// Decides whether a completed cloud moves the cameras. The first cloud does, so does one marked
// framesAgain or the only one, unless it carries keepsCamera, which is used up instead of a fit.
// Clouds still converting when the first completes are marked, so that each is framed in its turn.
void ProjectManagerWidget::frameClouds(ProjectRowKind kind, const QString& completed, bool theOnlyCloud)
{
    // A cloud is shown: the views' cameras are the project's from now on.
    appstate.project.setCamerasHeld(true);
    // Kept in a local because isFirstLas is cleared below, while the marking of the other rows
    // still has to know.
    const bool first = isFirstLas;
    SRowWaits waits;
    // The marks are copied before framesAgain is cleared, so this completion uses the mark up and
    // the decision below still sees it. For an unlisted row the default marks remain.
    changeWaits(kind, completed, [&waits](SRowWaits& w) {
        waits = w;
        w.framesAgain = false;
    });
    // Example without project cameras: A, B and C are converting and A completes first. The views
    // are fitted to A, and B and C are marked. B and C each cause another fit when they complete;
    // a cloud D opened after that moves nothing.
    if (first || waits.framesAgain || theOnlyCloud) {
        // A cloud of a project keeps the project's camera, once.
        if (waits.keepsCamera)
            changeWaits(kind, completed, [](SRowWaits& w) { w.keepsCamera = false; });
        else
            m_services.shell->fitViewsToClouds();
        isFirstLas = false;
    }
    if (!first)
        return;
    // Only rows still Waiting are marked, so failed or missing ones are left out. Kind and key are
    // compared together, because a cloud and a download can have the same name.
    for (ProjectRowKind k : {ProjectRowKind::Cloud, ProjectRowKind::Download})
        for (const SProjectRow& other : appstate.project.rows(k))
            if ((k != kind || other.key != completed) && isConverting(other))
                changeWaits(k, other.key, [](SRowWaits& w) { w.framesAgain = true; });
}

bool ProjectManagerWidget::isConverting(const SProjectRow& row)
{
    return row.state == ProjectRowState::Waiting;
}

void ProjectManagerWidget::conversionFailed(const QString& fileName, const QString& reason)
{
    // A cloud's or a server download's: the project lists it failed, with the reason (the
    // first framing waits no more for it). Every tree row of the name loses its progress, as
    // every row took it.
    appstate.project.setRowState(ProjectRowKind::Cloud, fileName, ProjectRowState::Failed, reason);
    appstate.project.setRowState(ProjectRowKind::Download, fileName, ProjectRowState::Failed, reason);
    for (velkorEntries* group : {m_model->lasEntries, m_model->dwnEntries}) {
        for (int row = 0; row < group->childCount(); ++row) {
            velkorEntry* entry = group->child(row);
            if (entry->data(velkorEntry::pureNameCol).toString() != fileName)
                continue;
            // The bare name replaces the whole text, so "[waiting]road.las" becomes "road.las".
            m_model->setData(m_model->index(row, 0, group), QFileInfo(fileName).fileName(), Qt::EditRole);
        }
    }
}

void ProjectManagerWidget::addLASConverted(const QString& filename)
{
    // A cloud removed while its conversion ran has nothing left to complete.
    if (rowOfPath(m_model->lasEntries, filename) < 0)
        return;
    // Placing can come later than this call, so showConvertedCloud looks the row up again and does
    // not rely on the check above.
    whenPlaced(appstate.LASfiles, filename, &ProjectManagerWidget::showConvertedCloud);
}

void ProjectManagerWidget::whenPlaced(ListEntries& list, const QString& filename,
                                      void (ProjectManagerWidget::*show)(const QString&))
{
    // Shown once the origin is decided for it: the items opened before it may still decide.
    ListEntry* listed = list.getListEntry(filename);
    ICloudFile* cloud = listed ? listed->cloudFile.get() : nullptr;
    // Without a cloud file there is no placing to wait for, so the show method runs at once.
    if (!cloud) {
        (this->*show)(filename);
        return;
    }
    // The callback can run after the panel is gone, so it holds a QPointer and tests it. The file
    // name is captured by value for the same reason.
    cloud->whenPlaced([panel = QPointer<ProjectManagerWidget>(this), filename, show] {
        if (panel)
            (panel.data()->*show)(filename);
    });
}

void ProjectManagerWidget::showConvertedCloud(const QString& filename)
{
    const int row = rowOfPath(m_model->lasEntries, filename);
    if (row < 0)
        return;
    // Ranges are published before the row is ticked and the views are framed, so those steps
    // already find the new elevation and intensity settings.
    publishRangesOf(appstate.LASfiles);

    velkorEntry* entry = m_model->lasEntries->child(row);
    entry->setReady(true);
    appstate.project.listRow(ProjectRowKind::Cloud, filename, ProjectRowState::Read);
    const QModelIndex index = m_model->index(row, 0, m_model->lasEntries);
    m_model->setData(index, tickOnceRead(ProjectRowKind::Cloud, filename), Qt::CheckStateRole);
    m_model->setData(index, filename, Qt::EditRole);

    // A lone cloud with no images beside it is framed even if isFirstLas was cleared long ago, for
    // instance when the earlier clouds have been removed and a new one is opened.
    frameClouds(ProjectRowKind::Cloud, filename,
                m_model->lasEntries->childCount() == 1 && appstate.IMGfiles.count() == 0);
    statusInfo(tr("Added point cloud file %1").arg(filename), mlSuccess);
    m_services.shell->statusPoints(qint64(appstate.LASfiles.GetPointsNumber()));
    sayIfFarAway(appstate.LASfiles, filename);
    sayUnshownClasses(filename);
    onCheckMemory();
    // False refreshes an inspector that is already visible, without bringing it to the front at
    // each completed cloud.
    propertiesLAS(false);
}

void ProjectManagerWidget::sayIfFarAway(const ListEntries& list, const QString& filename)
{
    // Its own records far from where the survey lies (a scanner's junk before its position fix)
    // are no other data.
    const int shown = appstate.LASfiles.count() + appstate.srvDownloads.count() + appstate.IMGfiles.count();
    if (shown <= 1)
        return;
    SDoubleBBox box;
    // The box is relative to the global origin, so its coordinates are distances from that origin.
    // One side beyond 100000 in either direction is enough: a minimum X of -120000 warns, while
    // exactly 100000 does not. Height is not looked at.
    if (list.GetBBox(box, filename)
        && (std::abs(box.m_XMin) > 100000 || std::abs(box.m_YMin) > 100000 || std::abs(box.m_XMax) > 100000
            || std::abs(box.m_YMax) > 100000))
        statusInfo(tr("Data from %1 is far away from already displayed data.").arg(filename), mlWarning);
}

void ProjectManagerWidget::sayUnshownClasses(const QString& filename)
{
    // A text cloud may hold any 16-bit class; a view shows the first ones and lists those the
    // class colour table names. What it leaves out is counted and said once, at each opening.
    const ListEntry* listed = appstate.LASfiles.getListEntry(filename);
    if (!listed || !listed->cloudFile)
        return;
    const int named = int(appstate.config.classColors.size());
    const QSet<quint16> unshown = ViewDisplayOptions::unshownClasses(listed->cloudFile->GetCurrentClasses(), named);
    if (unshown.isEmpty())
        return;
    // The counts come back through a callback, possibly after the panel is gone. The number of
    // named classes is captured too, so the text uses the same limit as the selection above, even
    // if the colour table changes meanwhile.
    QPointer<ProjectManagerWidget> panel(this);
    listed->cloudFile->countClasses(unshown, [panel, filename, named](QHash<quint16, qint64> counts) {
        const QString text = ViewDisplayOptions::unshownClassesText(filename, counts, named);
        if (panel && !text.isEmpty())
            panel->statusInfo(text, mlWarning);
    });
}

void ProjectManagerWidget::publishRangesOf(ListEntries& list)
{
    // With autoscaling off, the elevation and intensity settings stay as they are; only the class
    // change at the end is announced.
    if (appstate.autoscaleElevation) {
        double minz = std::numeric_limits<double>::max();
        double maxz = -std::numeric_limits<double>::max();
        if (list.GetAutoscale(minz, maxz)) {
            // Ranges are stored and emitted as start and length: heights from 120 to 150 become
            // 120 and 30. The intensity below follows the same form.
            appstate.config.activeElevationStart = minz;
            appstate.config.activeElevationRange = maxz - minz;
            emit setElevationRanges(minz, maxz - minz);
        }
        float mini = 0, maxi = 0;
        if (list.GetIntensityRange(&mini, &maxi)) {
            appstate.config.activeIntensityStart = mini;
            appstate.config.activeIntensityRange = maxi - mini;
            emit setIntensivityRanges(mini, maxi - mini);
        }
    }
    list.emitClassesChanged();
}

void ProjectManagerWidget::addCloudsFromCache(const QStringList& fileNames)
{
    // Copied because addCachedAtOnce takes a list it may modify, while the caller's list is const.
    QStringList names = fileNames;
    if (names.size() > 10)
        addCachedAtOnce(names);
    for (const QString& name : names) {
        if (m_model->lasEntries->isOnList(name))
            continue;
        auto* entry = new ListEntry(name);
        // The list can refuse a name that isOnList did not know. The entry is then still owned
        // here, so it is deleted before the name is handled as a listed cloud.
        if (!m_model->lasEntries->addChild(entry)) {
            delete entry;
            openListedCloud(name);
            continue;
        }
        appstate.project.listRow(ProjectRowKind::Cloud, name, ProjectRowState::Waiting);
        m_view->expand(m_model->indexOf(m_model->lasEntries));
        QString ignored;
        if (ListEntry* listed = appstate.LASfiles.getListEntry(name))
            listed->ReadNativeDataFromCache(ignored);
    }
}

void ProjectManagerWidget::openCacheManager()
{
    // Built over the cache directory of the moment; loading comes back as clouds from cache.
    auto* manager = new CloudCacheManager(
        appstate.getCacheDir(), [this](const QStringList& paths) { addCloudsFromCache(paths); },
        [] {
            // Collected anew at each call, so clouds loaded while the dialog is open are included.
            QStringList loaded;
            for (const ListEntry* e : appstate.LASfiles.entries)
                loaded << e->Entry();
            return loaded;
        });
    // Assigning destroys the dialog of the previous opening. The new one stays alive in the member
    // after execCacheManager returns.
    m_cacheManagerDialog = std::make_unique<CacheManagerDialog>(manager);
    m_services.dialogs->execCacheManager(*m_cacheManagerDialog);
}

void ProjectManagerWidget::onCheckMemory()
{
    m_memoryWatch.check([this] {
        m_services.notifier->showMessage(MessageKind::Warning, tr("Memory usage is bigger than 85% !"),
                                         tr("Application performance may degrade."));
    });
}

namespace {

// Joins two optional ranges; false when neither exists.
bool joinRanges(bool okA, double minA, double maxA, bool okB, double minB, double maxB, double& min, double& max)
{
    // Ranges 10 to 50 and 30 to 80 join to 10 to 80. When only one exists it is taken alone, so
    // the zeros that stand for the other cannot pull the minimum down to 0. With neither, min and
    // max are left untouched.
    if (okA && okB) {
        min = std::min(minA, minB);
        max = std::max(maxA, maxB);
    } else if (okA) {
        min = minA;
        max = maxA;
    } else if (okB) {
        min = minB;
        max = maxB;
    }
    return okA || okB;
}

} // namespace

// Covers clouds and downloads together, whereas publishRangesOf works on one list. It only emits:
// the stored settings are not written and the autoscale switch is not asked.
void ProjectManagerWidget::emitElevationRanges()
{
    double minL = 0, maxL = 0, minS = 0, maxS = 0, min = 0, max = 0;
    const bool okL = m_model->lasEntries->getListElevation(minL, maxL);
    const bool okS = m_model->dwnEntries->getListElevation(minS, maxS);
    if (joinRanges(okL, minL, maxL, okS, minS, maxS, min, max))
        emit setElevationRanges(min, max - min);
}

void ProjectManagerWidget::emitIntensivityRanges()
{
    double minL = 0, maxL = 0, minS = 0, maxS = 0, min = 0, max = 0;
    // Joined in the same way as the elevations; when neither list has a range, nothing is emitted.
    const bool okL = m_model->lasEntries->getListRange(minL, maxL);
    const bool okS = m_model->dwnEntries->getListRange(minS, maxS);
    qCDebug(lcWindow) << "minSrv = " << minS << " maxSrv = " << maxS << " min = " << minL << " max = " << maxL;
    if (joinRanges(okL, minL, maxL, okS, minS, maxS, min, max))
        emit setIntensivityRanges(min, max - min);
}

// ---- the cloud inspector ----

void ProjectManagerWidget::propertiesLAS(bool showAndActivateWidget)
{
    LongOperation longOperation;
    // The selected ready clouds and downloads; a selected group row brings its ready children.
    QList<node*> nodes;
    const QModelIndexList rows = getSelectedRows();
    // A group row and one of its children can be selected together, so nodes already taken are
    // skipped. Selecting a group of three ready clouds plus one of them gives three nodes;
    // otherwise that cloud's points would be counted twice.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        node* n = m_model->getItem(*it);
        const Group parent = parentGroupOf(n);
        const Group self = groupOf(n);
        if (parent == Group::Clouds || parent == Group::Downloads) {
            if (!isBusyCloud(n) && !nodes.contains(n))
                nodes << n;
        } else if (self == Group::Clouds || self == Group::Downloads) {
            for (int i = 0; i < n->childCount(); ++i)
                if (!isBusyCloud(n->child(i)) && !nodes.contains(n->child(i)))
                    nodes << n->child(i);
        }
    }

    SDoubleBBox world;
    SDoubleBBox_init(world);
    quint64 total = 0;
    QList<QString> names;
    MemoryLocation location = ML_UNDEFINED;
    QMap<int, CloudViewState> states;
    const double ox = appstate.coordInfo.GetOriginX(), oy = appstate.coordInfo.GetOriginY(), oz = appstate.coordInfo.GetOriginZ();
    for (node* n : nodes) {
        // A node without a place under a parent stops the whole update, and the inspector keeps
        // what it showed.
        if (n->childNumber() < 0)
            return;
        const QString name = n->data(velkorEntry::pureNameCol).toString();
        names << name;
        // The parent group picks the list, since the name alone does not tell a cloud from a
        // download.
        ListEntries& list = listOf(parentGroupOf(n));
        total += list.GetPointsNumber(name);
        SDoubleBBox box;
        // Boxes are moved by the global origin before they are summed, because the inspector shows
        // world coordinates. A cloud without a box still adds its points and view states.
        if (list.GetBBox(box, name))
            SDoubleBBox_SumRange(world, GeometricProc::getMovedBBox(box, ox, oy, oz));
        const ListEntry* e = list.getListEntry(name);
        const MemoryLocation here = e && e->hasRamCache() ? ML_RAM : ML_HDD;
        const QSet<int> views = e ? e->getEnabledViewsIds() : QSet<int>();
        // The name was appended above, so a size of 1 means the first node, whose values start the
        // comparison.
        const bool first = names.size() == 1;
        // A location survives only if all nodes share it. After one in RAM and one on disk it is
        // ML_UNDEFINED, and a third node cannot change that, since its location differs from
        // ML_UNDEFINED again.
        if (first)
            location = here;
        else if (location != here)
            location = ML_UNDEFINED;
        // Example: cloud A is on in views 1 and 2, cloud B only in view 2. View 1 becomes
        // CVS_UNDEFINED, view 2 stays on, and views 3 and 4 stay off.
        for (int view = 1; view <= 4; ++view) {
            const CloudViewState state = views.contains(view) ? CVS_ON : CVS_OFF;
            if (first)
                states[view] = state;
            else if (states[view] != state)
                states[view] = CVS_UNDEFINED;
        }
    }
    // With nothing usable selected, or only empty clouds, the inspector keeps its earlier content.
    if (total == 0)
        return;
    m_cloudInspector->setCloudNames(names);
    m_cloudInspector->setLocation(location);
    m_cloudInspector->setTotalPointsCount(total);
    m_cloudInspector->setBBoxValues(world.m_XMin, world.m_XMax, world.m_YMin, world.m_YMax, world.m_ZMin, world.m_ZMax);
    m_cloudInspector->setViewsStates(states);
    // An inspector that is hidden and not asked for is only filled with the values, not opened.
    if (showAndActivateWidget)
        m_cloudInspector->ShowAndActivate();
    else if (m_cloudInspector->IsPropertyInspectorWidgetVisible())
        m_cloudInspector->Show();
}

void ProjectManagerWidget::cloudInspectorValueChanged()
{
    const QList<QString> names = m_cloudInspector->getCloudNames();
    const QMap<int, CloudViewState> states = m_cloudInspector->getViewsStates();
    const QColor color = m_cloudInspector->getDedicatedColor();
    for (const QString& name : names) {
        for (auto it = states.begin(); it != states.end(); ++it) {
            // Undefined means that the selected clouds differ in this view. Skipping it lets each
            // keep its own setting when the user changes something else.
            if (it.value() == CVS_UNDEFINED)
                continue;
            // The inspector gives names only, not the group they came from, so both lists are
            // told.
            appstate.LASfiles.setViewEnabled(name, it.key(), it.value() == CVS_ON);
            appstate.srvDownloads.setViewEnabled(name, it.key(), it.value() == CVS_ON);
        }
        // Without a valid colour the clouds keep their dedicated colours.
        if (color.isValid())
            m_services.shell->setDedicatedColorToProvider(name, color);
    }
    m_view->viewport()->update();
    // Reached after every name has its new flags, so one update of the models and one redraw cover
    // the whole selection. The false leaves the views' colours as built.
    m_services.views->updateModels();
    m_services.shell->redrawViews(false);
    m_services.views->requestFullRenderAllViews(true);
}

void ProjectManagerWidget::colorClassesUpdate(int paletteEntries)
{
    m_cloudInspector->setColorClassesCount(paletteEntries);
}

// The panel's operations on the selection and the tree as a whole: removal, visibility,
// boxes and zoom, the empty-project check and clearing the tree; and the cloud removals.
#include "ProjectManager/ProjectManagerWidget.h"

#include "Markers/MarkersList.h"
#include "ProjectManager/Tree/MarkerNodes.h"

#include "ProjectManager/IProjectPanelDialogs.h"
#include "ProjectManager/IProjectPanelShell.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/VexalServerEntries.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "ProjectManager/Tree/velkorSrcList.h"

#include "PointsConversion/CloudConvertManager.h"
#include "Server/VexalServerConnectionInfos.h"

#include "Common/IViewManager.h"
#include "Common/ScopedInfo.h"
#include "Common/StringUtils.h"
#include "Settings/ProjectSections.h"
#include "Settings/ViewerState.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace {

// Model-index order: by row, then column, then node.
QModelIndexList sorted(QModelIndexList rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

void ProjectManagerWidget::stopConversion(const QString& fileName)
{
    // The queue's job holds its own copy of what it converts, so the entry may go once the
    // job is told to stop; for "all" the queue waits for every running job.
    if (m_services.conversions)
        m_services.conversions->stopConversion(fileName);
    emit deletedLas(fileName);
}

void ProjectManagerWidget::removeCloudRow(QModelIndex index)
{
    node* n = m_model->getItem(index);
    stopConversion(n->data(velkorEntry::pureNameCol).toString());
    m_model->removeChild(index);
}

void ProjectManagerWidget::removeAllChildren(Group g)
{
    node* group = groupNode(g);
    if (group->childCount() > 0)
        m_model->removeChildren(group, 0, group->childCount() - 1);
}

void ProjectManagerWidget::removeMission()
{
    // A mission listed and not read leaves with the group's word about it.
    appstate.project.removeRows(ProjectRowKind::Mission);
    m_model->missions->setTrouble({});
    node* missions = groupNode(Group::Mission);
    for (int i = 0; i < missions->childCount(); ++i)
        missions->child(i)->setData(node::visCol, false);
    removeAllChildren(Group::Mission);
}

void ProjectManagerWidget::cloudRowsLeaving(const QModelIndex& group, int first, int last)
{
    const node* parent = m_model->getItem(group);
    if (parent == m_model->ImgEntries) {
        // The row is deleted later: a raster waiting for the origin waits no more from now,
        // and the project lists it no more.
        QStringList keys;
        for (int row = first; row <= last; ++row)
            if (velkorEntry* entry = m_model->ImgEntries->child(row)) {
                entry->waits().origin.withdraw();
                keys << entry->data(velkorEntry::pureNameCol).toString();
            }
        appstate.project.removeRows(ProjectRowKind::Raster, keys);
        return;
    }
    if (parent == m_model->marker) {
        QStringList keys;
        for (int row = first; row <= last; ++row)
            if (auto* file = static_cast<velkorMarkersFile*>(m_model->marker->child(row)))
                keys << file->getGroupName();
        appstate.project.removeRows(ProjectRowKind::MarkerFile, keys);
        return;
    }
    if (parent == m_model->WmsEntries) {
        QStringList keys;
        for (int row = first; row <= last && row < appstate.WMSsources.count(); ++row)
            keys << appstate.WMSsources.GetNameAt(row);
        appstate.project.removeRows(ProjectRowKind::WmsSource, keys);
        return;
    }
    if (parent == m_model->QSCEntries && m_services.connections) {
        QStringList keys;
        for (int row = first; row <= last && row < m_services.connections->count(); ++row)
            keys << m_services.connections->GetNameAt(row);
        appstate.project.removeRows(ProjectRowKind::ServerConnection, keys);
        return;
    }
    // A cloud's claim goes with its list entry; its project row, and what waits on it, with
    // its tree row, by whichever way that goes.
    if (parent == m_model->lasEntries || parent == m_model->dwnEntries) {
        velkorEntries* group = parent == m_model->lasEntries ? m_model->lasEntries : m_model->dwnEntries;
        const ProjectRowKind kind = group == m_model->lasEntries ? ProjectRowKind::Cloud : ProjectRowKind::Download;
        const ProjectRowKind other = kind == ProjectRowKind::Cloud ? ProjectRowKind::Download : ProjectRowKind::Cloud;
        QStringList keys;
        for (int row = first; row <= last; ++row)
            if (velkorEntry* entry = group->child(row))
                keys << entry->data(velkorEntry::pureNameCol).toString();
        // Its class edits leave with the row, by whichever way it goes (the door that took it
        // asked), unless the file is still listed as the other kind: the editor never holds
        // edits of a file the project does not list.
        bool downloadRuns = false;
        for (const QString& key : std::as_const(keys)) {
            if (appstate.project.isEdited(kind, key) && !appstate.project.row(other, key))
                m_services.shell->discardEdits(key);
            if (kind == ProjectRowKind::Download)
                if (const std::optional<SProjectRow> row = appstate.project.row(kind, key))
                    downloadRuns = downloadRuns || row->waits.downloading;
        }
        appstate.project.removeRows(kind, keys);
        // The download running stops with its own row, and with no other.
        if (downloadRuns) {
            emit abortServerDownload();
            setDownloadInProgress(false); // the abort ends the download; "Download" is free again
        }
    }
    if (parent == m_model->lasEntries && m_model->lasEntries->childCount() == last - first + 1)
        isFirstLas = true;
}

void ProjectManagerWidget::removeSelectedItems()
{
    // Pass 1: a selected group row removes all of its items (asking its own question), and
    // nothing else happens.
    const QModelIndexList rows = sorted(getSelectedRows());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        switch (groupOf(m_model->getItem(*it))) {
        case Group::Clouds:
            removeLAS_All();
            m_services.shell->redrawViews(false);
            m_services.shell->statusPoints(qint64(appstate.LASfiles.GetPointsNumber()));
            checkGo();
            return;
        case Group::Downloads:
            removeServerDownloads_All();
            m_services.shell->redrawViews(false);
            m_services.shell->statusPoints(qint64(appstate.srvDownloads.GetPointsNumber()));
            checkGo();
            return;
        case Group::Wms:
            removeWMS_All();
            m_services.shell->redrawViews(false);
            checkGo();
            return;
        case Group::Connections:
            removeVexalServerConnections_All();
            m_services.shell->redrawViews(false);
            checkGo();
            return;
        case Group::Markers:
            removeMarkers_All();
            return;
        case Group::Rasters:
            removeIMG_All();
            m_services.shell->redrawViews(false);
            checkGo();
            return;
        default:
            break;
        }
    }

    // Pass 2: the items. What they take that no file keeps (a marker file's or group's
    // changes, a cloud's or download's class edits, a WMS source's changes) is asked once for
    // all of them: No keeps every row of the selection.
    QVector<SDiscardPart> parts = markerDiscardParts(rows, true);
    for (const QModelIndex& index : rows) {
        node* item = m_model->getItem(index);
        const Group parent = parentGroupOf(item);
        if (parent == Group::Clouds || parent == Group::Downloads) {
            const QString fileName = item->data(velkorEntry::pureNameCol).toString();
            if (appstate.project.isEdited(parent == Group::Clouds ? ProjectRowKind::Cloud : ProjectRowKind::Download,
                                          fileName))
                parts << SDiscardPart{DiscardingAction::RemoveCloud, fileName};
        } else if (parent == Group::Wms) {
            parts << SDiscardPart{DiscardingAction::RemoveWmsSource, appstate.WMSsources.GetNameAt(item->childNumber())};
        } else if (parent == Group::Connections && appstate.QSCons && item->childNumber() < appstate.QSCons->count()) {
            parts << SDiscardPart{DiscardingAction::RemoveServerConnection, appstate.QSCons->name(item->childNumber())};
        }
    }
    if (!appstate.project.mayDiscard(parts))
        return; // said Yes: the edits go with their rows (cloudRowsLeaving)

    // From the last to the first, so that the rows not yet visited keep their indexes.
    bool missionRemoved = false;
    // The clouds' rows go together once their conversions are stopped, one range at a time.
    QList<int> cloudRows;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        QModelIndex index = *it;
        if (!index.isValid())
            continue;
        node* item = m_model->getItem(index);
        const Group parent = parentGroupOf(item);
        const Group self = groupOf(item);
        // Only what the project lists goes: an item of a group, the mission, a marker file, group
        // or marker. The parts of a row (a mission's cameras and pictures, the sheet's page and
        // grid) are no rows of their own and stay.
        const velkorMarkers* markers = m_model->marker;
        if (parent == Group::None && self != Group::Mission && !markers->isGroupNode(item)
            && !markers->isMarkerNode(item))
            continue;
        if (parent == Group::Clouds) {
            stopConversion(item->data(velkorEntry::pureNameCol).toString());
            cloudRows << index.row();
            continue;
        }
        if (parent == Group::Rasters)
            emit deletedIMG(item->data(velkorEntry::pureNameCol).toString());
        if (parent == Group::Mission || self == Group::Mission) {
            if (!missionRemoved
                && (m_model->missions->childCount() > 0 || !appstate.project.rows(ProjectRowKind::Mission).isEmpty())) {
                removeMission();
                missionRemoved = true;
            }
            continue;
        }
        m_model->removeChild(index);
    }
    if (!cloudRows.isEmpty()) {
        removeCloudRows(cloudRows);
        showEmptyPropertyInspector();
        statusInfo(tr("Point cloud removed"), mlInfo);
        m_services.shell->statusPoints(qint64(appstate.LASfiles.GetPointsNumber()));
        calculateSelectedPointClouds();
    }
    m_services.shell->redrawViews(false);
    checkGo();
}

void ProjectManagerWidget::removeCloudRows(QList<int> rows)
{
    // From the last range up, so that the rows not yet removed keep their numbers.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int i = 0; i < rows.size();) {
        int j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] - 1)
            ++j;
        m_model->removeChildren(m_model->lasEntries, rows[j], rows[i]);
        i = j + 1;
    }
}

void ProjectManagerWidget::setDisplayOn()
{
    for (const QModelIndex& index : getSelectedRows())
        m_model->getItem(index)->setData(node::visCol, true);
}

void ProjectManagerWidget::setDisplayOff()
{
    for (const QModelIndex& index : getSelectedRows())
        m_model->getItem(index)->setData(node::visCol, false);
}

SDoubleBBox ProjectManagerWidget::calculateBoundBox(const QModelIndexList& rows) const
{
    SDoubleBBox result;
    result.m_XMin = result.m_YMin = result.m_ZMin = 0;
    result.m_XMax = result.m_YMax = result.m_ZMax = 0;
    if (rows.isEmpty())
        return result;
    // Seeded by the first row's box whatever its visibility; a node that writes none leaves
    // a neutral (empty) start.
    SDoubleBBox box;
    SDoubleBBox_init(box);
    m_model->getItem(rows.first())->getBoundingBox(box);
    for (const QModelIndex& index : rows) {
        node* n = m_model->getItem(index);
        SDoubleBBox b;
        if (n->data(node::visCol).toBool() && n->getBoundingBox(b))
            SDoubleBBox_SumRange(box, b);
    }
    if (box.m_XMin > box.m_XMax || box.m_YMin > box.m_YMax || box.m_ZMin > box.m_ZMax)
        return result; // nothing had a box
    return box;
}

SDoubleBBox ProjectManagerWidget::getSelectedBBox() const
{
    return calculateBoundBox(getSelectedRows());
}

void ProjectManagerWidget::zoomToBB(const SDoubleBBox& BB)
{
    if (BB.m_XMax == 0 && BB.m_YMax == 0 && BB.m_ZMax == 0)
        return;
    // The tool asks for the selection's box again once the user has picked a view.
    m_services.shell->startChooseViewport();
}

bool ProjectManagerWidget::hasAnyData() const
{
    return appstate.LASfiles.count() > 0 || appstate.IMGfiles.count() > 0 || appstate.srvDownloads.count() > 0
        || (appstate.QSCons && appstate.QSCons->count() > 0) || appstate.WMSsources.count() > 0
        || (appstate.mis && !appstate.mis->missionFileName().isEmpty()) || (m_markerList && m_markerList->getCount() > 0);
}

void ProjectManagerWidget::checkGo()
{
    // Items opened and not listed yet (waiting for the origin, or placed and about to be
    // listed) keep it.
    if (!hasAnyData() && !appstate.coordInfo.origins().busy())
        appstate.coordInfo.Reset();
}

void ProjectManagerWidget::clearTree()
{
    ScopedInfo trace("ProjectManagerWidget::clearTree", 4);
    // Every conversion stops, and the queue waits for the running ones, before the entries go.
    if (m_model->lasEntries->childCount() > 0)
        stopConversion("all");
    for (Group g : {Group::Clouds, Group::Downloads}) {
        removeAllChildren(g);
        groupNode(g)->setData(node::visCol, false);
    }
    isFirstLas = true;
    m_nextProjectFile.clear();
    // What was read and waits for the origin goes with the project it was opened in.
    if (m_markerList)
        m_markerList->dropWaiting();
    if (!m_missionOrigin.isPlaced())
        m_missionOrigin.withdraw();
    m_serverBoxOrigin.withdraw();
    lastQSConnectionInfo.reset();
    for (Group g : {Group::Rasters, Group::Wms, Group::Connections}) {
        removeAllChildren(g);
        groupNode(g)->setData(node::visCol, false);
    }
    // The project's markers, mission and models go with it; "Cache" comes back with the
    // defined groups.
    if (m_markerList && m_markerList->getCount() > 0)
        m_model->marker->removeAll();
    removeMission();
    removeAllChildren(Group::Models);
    m_services.shell->closeMissionWindows();
    m_services.shell->setTrajectoryControlsEnabled(false);
    // What the project listed and waited for goes with it, rows read or not.
    appstate.project.clear();
    m_services.shell->redrawViews(false);
    propertiesLAS(false);
}

void ProjectManagerWidget::exitingPM()
{
    stopExports();
    emit deletedLas("all");
    emit deletedIMG("all");
}

// ---- remove all of a group ----

void ProjectManagerWidget::removeLAS_All()
{
    if (m_model->lasEntries->childCount() == 0)
        return;
    // Edits not written back are named by the project's one question; otherwise it only confirms.
    if (!appstate.project.mayDiscard(DiscardingAction::RemoveAllClouds))
        return;
    // Every conversion is stopped and waited for before the first entry goes.
    if (m_services.conversions)
        m_services.conversions->stopConversion("all");
    removeAllChildren(Group::Clouds); // the edits go with their rows
    statusInfo(tr("Point cloud(s) removed"), mlInfo);
    emit deletedLas("all");
}

void ProjectManagerWidget::removeIMG_All()
{
    if (m_model->ImgEntries->childCount() == 0 || !appstate.project.mayDiscard(DiscardingAction::RemoveAllRasters))
        return;
    removeAllChildren(Group::Rasters);
    checkGo();
    emit deletedIMG("all");
}

void ProjectManagerWidget::removeWMS_All()
{
    if (groupNode(Group::Wms)->childCount() == 0 || !appstate.project.mayDiscard(DiscardingAction::RemoveAllWmsSources))
        return;
    removeAllChildren(Group::Wms);
    checkGo();
}

void ProjectManagerWidget::removeServerDownloads_All()
{
    if (m_model->dwnEntries->childCount() == 0)
        return;
    // The downloads' class edits are named in the project's one question; without any, it
    // only confirms.
    QVector<SDiscardPart> parts;
    for (int i = 0; i < appstate.srvDownloads.count(); ++i)
        if (const QString name = appstate.srvDownloads.GetNameAt(i);
            appstate.project.isEdited(ProjectRowKind::Download, name))
            parts << SDiscardPart{DiscardingAction::RemoveCloud, name};
    if (!appstate.project.mayDiscard(DiscardingAction::RemoveAllDownloads, parts))
        return;
    removeAllChildren(Group::Downloads); // the edits, and the download running, go with their rows
    statusInfo(tr("Point cloud(s) removed"), mlInfo);
}

void ProjectManagerWidget::removeVexalServerConnections_All()
{
    // A connection made since the project was opened is named: no project file holds it yet.
    if (groupNode(Group::Connections)->childCount() == 0
        || !appstate.project.mayDiscard(DiscardingAction::RemoveServerConnections))
        return;
    removeAllChildren(Group::Connections);
    statusInfo(tr("Server connection(s) removed"), mlInfo);
    m_services.views->forceRenderingEngineRepaint();
}

// ---- clouds ----

void ProjectManagerWidget::deleteCloud(const QString& cloudName)
{
    node* group = m_model->lasEntries;
    for (int i = 0; i < group->childCount(); ++i) {
        if (group->child(i)->data(velkorEntry::pureNameCol).toString() != cloudName)
            continue;
        if (!appstate.project.mayDiscard(DiscardingAction::RemoveCloud, cloudName))
            return;
        removeCloudRow(m_model->index(i, node::visCol, group));
        return;
    }
}

void ProjectManagerWidget::removeSelectedClouds(QModelIndexList& list)
{
    // The edited ones ask the one question (the edits go with their rows); the others, nothing.
    QVector<SDiscardPart> parts;
    for (const QModelIndex& index : std::as_const(list))
        if (node* n = m_model->getItem(index); parentGroupOf(n) == Group::Clouds)
            if (const QString name = n->data(velkorEntry::pureNameCol).toString();
                appstate.project.isEdited(ProjectRowKind::Cloud, name))
                parts << SDiscardPart{DiscardingAction::RemoveCloud, name};
    if (!appstate.project.mayDiscard(parts))
        return;
    QList<int> rows;
    for (const QModelIndex& index : std::as_const(list)) {
        node* n = m_model->getItem(index);
        if (parentGroupOf(n) != Group::Clouds)
            continue;
        stopConversion(n->data(velkorEntry::pureNameCol).toString());
        rows << index.row();
    }
    removeCloudRows(rows);
}

void ProjectManagerWidget::removeSelectedClouds()
{
    QModelIndexList rows = getSelectedRows();
    removeSelectedClouds(rows);
}

void ProjectManagerWidget::setVisibleLAS()
{
    m_model->lasEntries->setData(node::visCol, true);
}

void ProjectManagerWidget::setHiddenLAS()
{
    m_model->lasEntries->setData(node::visCol, false);
}

void ProjectManagerWidget::moveCloud(bool toRam)
{
    for (const QModelIndex& index : getSelectedRows()) {
        node* n = m_model->getItem(index);
        if (parentGroupOf(n) != Group::Clouds)
            continue;
        if (ListEntry* e = appstate.LASfiles.getListEntry(n->data(velkorEntry::pureNameCol).toString()))
            e->setLocation(toRam);
    }
    propertiesLAS(false);
}

void ProjectManagerWidget::cloudsLocationChanged()
{
    propertiesLAS(false);
    m_view->viewport()->update();
}

void ProjectManagerWidget::setCloudChanged(const QString& fileName, bool changed)
{
    appstate.LASfiles.setChanged(fileName, changed);
    appstate.project.setEdited(ProjectRowKind::Cloud, fileName, changed);
    appstate.project.setEdited(ProjectRowKind::Download, fileName, changed);
    m_view->viewport()->update();
}

QPair<int, int> ProjectManagerWidget::getLoadedClouds() const
{
    return m_model->lasEntries->getFullyLoaded();
}

QStringList ProjectManagerWidget::askedCloudsNotLoaded() const
{
    // Asked for, and not read and shown (or its cache found damaged since).
    QStringList missing;
    velkorEntries& group = *m_model->lasEntries;
    QHash<QString, bool> shown;
    for (int i = 0; i < group.childCount(); ++i)
        shown.insert(group.child(i)->data(velkorEntry::pureNameCol).toString(), group.child(i)->loaded());
    for (const QString& name : appstate.project.keysAsked(ProjectRowKind::Cloud)) {
        const ListEntry* listed = appstate.LASfiles.getListEntry(name);
        const bool notDrawn = listed && listed->cloudFile && !listed->cloudFile->cacheFailure().isEmpty();
        if (!shown.value(name) || notDrawn || !appstate.project.isRead(ProjectRowKind::Cloud, name))
            missing << name;
    }
    return missing;
}

void ProjectManagerWidget::calculateSelectedPointClouds()
{
    QStringList names;
    for (const QModelIndex& index : getSelectedRows()) {
        node* n = m_model->getItem(index);
        if (parentGroupOf(n) != Group::Clouds)
            continue;
        if (isBusyCloud(n)) {
            emit pmMessage(tr("Wait until conversion ends"));
            return;
        }
        names << n->data(velkorEntry::pureNameCol).toString();
    }
    quint64 sum = 0;
    for (const QString& name : names)
        if (const ListEntry* e = appstate.LASfiles.getListEntry(name))
            sum += e->GetPointsNumber();
    if (sum == 0)
        emit pmMessage(tr("No clouds selected"));
    else
        emit pmMessage(tr("Sum of points in selected clouds:") + StringUtils::IntToMilions(qint64(sum)));
}

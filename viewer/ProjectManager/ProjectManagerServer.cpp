// The remote-server half of the project panel: connections reported by the server plug-in
// become records and nodes of "Server connections"; downloads are followed in "Server
// downloads" from their start to their converted cache.
#include "ProjectManager/ProjectManagerWidget.h"

#include "ProjectManager/IProjectPanelDialogs.h"
#include "ProjectManager/IProjectPanelShell.h"
#include "ProjectManager/Tree/VexalServerEntries.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"

#include "PointsConversion/CloudConvertManager.h"
#include "PointsConversion/SupportedFormats.h"
#include "Server/VexalServerConnectionInfos.h"

#include "Common/INotifier.h"
#include "Common/LocalPath.h"
#include "Common/UsableCoordinates.h"
#include "PointsInternal/ServerDownloadList.h"
#include "Settings/ViewerState.h"

#include <QFileInfo>
#include <QTreeView>

#include <cmath>
#include <utility>

namespace {

// The rows of the group whose entry name is `entry`.
QList<int> rowsOfEntry(node* group, const QString& entry)
{
    // Matches on the pureNameCol text, not on column 0, which the progress methods overwrite with
    // prefixed text. The rows come back in ascending order, so a caller that removes them has to
    // walk the list from its end.
    QList<int> rows;
    for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->data(velkorEntry::pureNameCol).toString() == entry)
            rows << i;
    return rows;
}

} // namespace

// Only asks for the request dialog, if one was set. The connection itself arrives later through
// QSConnectionParams_Received and QSConnectionUI_Closed, which calls the overload with parameters.
void ProjectManagerWidget::addVexalServerConnection()
{
    if (m_requestServerDialog)
        m_requestServerDialog();
}

// Turns one report of the server plug-in into lastQSConnectionInfo, but not at once: the box has
// to wait for the origin. Until then the pointer stays null, and QSConnectionUI_Closed reads that
// as "not placed yet".
void ProjectManagerWidget::QSConnectionParams_Received(QString connectionId, QString host, QString port, QString user,
                                                       QString pwd, QString projID, QString connectionName,
                                                       QString projectBBox, int ovIndex)
{
    SDoubleBBox box;
    if (!SDoubleBBox_fromString(box, projectBBox)) {
        // Nothing may be added for these details, and no earlier ones either.
        lastQSConnectionInfo.reset();
        statusInfo(tr("The server sent an unreadable box for %1").arg(connectionName), mlWarning);
        return;
    }
    lastQSConnectionInfo.reset();
    // A wish to add left over from an earlier report must not add this one, whose own dialog has
    // not been accepted yet.
    m_addServerConnectionWhenPlaced = false;
    // The minimum corner is tested because these three values are what openAt gets as the claim on
    // the origin. A refused box also withdraws the claim an earlier report may still hold.
    if (!isUsableCoordinate(box.m_XMin) || !isUsableCoordinate(box.m_YMin) || !isUsableCoordinate(box.m_ZMin)) {
        m_serverBoxOrigin.withdraw();
        statusInfo(tr("The server sent an unusable box for %1").arg(connectionName), mlWarning);
        return;
    }
    // The box claims the origin in the order it came; it is kept relative to the origin once
    // the items opened before it have decided it.
    m_serverBoxOrigin = appstate.coordInfo.origins().openAt(box.m_XMin, box.m_YMin, box.m_ZMin);
    // Everything is captured by value because the callback may run after this method has returned
    // and its arguments are gone.
    m_serverBoxOrigin.whenPlaced([this, box, connectionId, host, port, user, pwd, projID, connectionName, ovIndex] {
        // Read inside the callback on purpose: before the box is placed, the origin may not be
        // decided.
        const CVector3d o = appstate.coordInfo.GetOrigin();
        const auto f = [](double v) { return QString::number(v, 'f', 3); };
        // The order is minimum then maximum for each axis, X, Y, Z, with three decimals. With an
        // origin X of 1000 and a box from 1010.5 to 1020 in X, the text starts "10.500#20.000#".
        const QString local = QStringList{f(box.m_XMin - o.m_X), f(box.m_XMax - o.m_X), f(box.m_YMin - o.m_Y),
                                          f(box.m_YMax - o.m_Y), f(box.m_ZMin - o.m_Z), f(box.m_ZMax - o.m_Z)}
                                  .join('#');
        lastQSConnectionInfo = std::make_unique<VexalServerConnectionInfo>();
        lastQSConnectionInfo->SetConnectionName(connectionName);
        lastQSConnectionInfo->SetConnectionParams(connectionId, host, port, user, pwd, projID, local, ovIndex);
        // The flag is cleared before the call, so the wish is used once. QSConnectionUI_Closed now
        // finds the details filled in just above and adds the connection.
        if (std::exchange(m_addServerConnectionWhenPlaced, false))
            QSConnectionUI_Closed(1);
    });
}

// Dialog and origin can finish in either order. If the box is placed first, the connection is
// added here; if the dialog is accepted first, a flag is left and the callback of
// QSConnectionParams_Received calls this method again. Zero means the dialog was refused.
void ProjectManagerWidget::QSConnectionUI_Closed(int isOk)
{
    if (!isOk) {
        // Refusing drops the details and gives the claim on the origin back, so this box no longer
        // takes part in deciding it.
        lastQSConnectionInfo.reset();
        m_serverBoxOrigin.withdraw();
        return;
    }
    // Null details have two meanings. A claim that is open and unplaced sets the flag; with no
    // claim pending the flag becomes false and nothing is added later.
    if (!lastQSConnectionInfo) {
        // Its box still waits for the origin: the connection is added once it is placed.
        m_addServerConnectionWhenPlaced = m_serverBoxOrigin.isOpen() && !m_serverBoxOrigin.isPlaced();
        return;
    }
    // The reference points into the object that the reset below destroys, so the record has to be
    // added before that reset.
    const VexalServerConnectionInfo& last = *lastQSConnectionInfo;
    addVexalServerConnection(last.m_ConnectionId, last.m_name, last.GetConnectionParams(), last.m_LoadBoxes);
    lastQSConnectionInfo.reset();   // one connection per report
}

void ProjectManagerWidget::QSLoadRanges_Received(QString, QStringList) {}

// Marks the record as lost but keeps it and its row, so that the same entry can be opened again by
// name in addVexalServerConnection.
void ProjectManagerWidget::serverConnectionLost(QString connectionId, QString reason)
{
    // Records of connections that were not opened carry an empty id, so an empty id cannot name a
    // connection that was lost.
    if (!m_services.connections || connectionId.isEmpty())
        return;
    for (int i = 0; i < m_services.connections->count(); ++i) {
        VexalServerConnectionInfo* record = m_services.connections->at(i);
        // A record that already has a reason is passed over: a repeated report neither replaces
        // the first reason nor shows the message again.
        if (record->m_ConnectionId != connectionId || !record->m_lostReason.isEmpty())
            continue;
        // A non-empty m_lostReason is itself the mark of a lost connection, so an empty reason
        // from the caller has to be replaced by some text.
        record->m_lostReason = reason.isEmpty() ? tr("the server closed the connection") : reason;
        // Record i belongs to child i of the group; the bound guards against a tree with fewer
        // rows than the list has records.
        if (i < m_model->QSCEntries->childCount())
            m_model->reportRowChanged(m_model->QSCEntries->child(i));
        // All four values go into a single arg call, which replaces them in one pass, so a percent
        // sign in a name or reason is not taken for a placeholder.
        const QString text = tr("The server connection %1 (%2:%3) is lost: %4").arg(record->m_name, record->m_TarselHost,
                                                                                  record->m_TarselPort,
                                                                                  record->m_lostReason);
        statusInfo(text, mlWarning);
        m_services.notifier->showMessage(MessageKind::Warning, tr("Server connection lost"),
                                         text + QLatin1Char('\n')
                                             + tr("Choose \"Connect again\" in its menu in the Project Manager to "
                                                  "download from it again."));
    }
}

// Only sends the request with the stored login. The record stays marked as lost until
// addVexalServerConnection is called with the same name and clears the reason.
void ProjectManagerWidget::reconnectServerConnection(node* item)
{
    if (!item || !m_services.connections || item->parent() != m_model->QSCEntries)
        return;
    // The row under QSCEntries doubles as the index into the connection list, so both have to keep
    // the same order.
    const int row = item->childNumber();
    if (row < 0 || row >= m_services.connections->count())
        return;
    const VexalServerConnectionInfo& r = *m_services.connections->at(row);
    statusInfo(tr("Connecting %1 again...").arg(r.m_name), mlInfo);
    emit serverReconnectRequested(r.m_TarselHost, r.m_TarselPort, r.m_TarselUser, r.m_TarselPasswd, r.m_name,
                                  r.m_CurrentProject, r.m_ovNr);
}

// Returns the name the connection is listed under, which can differ from the one passed in, or an
// empty string if it was not listed. Callers have to go on with the returned name.
QString ProjectManagerWidget::addVexalServerConnection(QString connectionId, QString name, QString params,
                                                       const QVector<SDoubleBBox>& loadBoxes)
{
    if (!m_services.connections)
        return QString();
    if (name.isEmpty())
        name = tr("Unnamed");
    VexalServerEntries* group = m_model->QSCEntries;
    // A project's connection must be reached by its name: its downloads wait on it.
    const auto opened = [this](const QString& listed) {
        for (const SDoubleBBox& b : appstate.project.connectionOpened(listed))
            emit serverBoxRequested(b, false);
    };
    // A lost connection logged in again keeps its entry, its selection and its ranges; a
    // project's connection not open until now takes what its server sent.
    for (int i = 0; i < m_services.connections->count(); ++i) {
        VexalServerConnectionInfo* record = m_services.connections->at(i);
        // A connection of the same name that is still open does not match here; the new one then
        // gets a numbered name further down.
        if (record->m_name != name || record->m_lostReason.isEmpty())
            continue;
        // Has to be read before the new id is stored below, since the empty id is what tells a
        // connection only listed from the project from one that was open before.
        const bool neverOpen = record->m_ConnectionId.isEmpty();
        if (neverOpen) {
            // Only a record that was never open takes the received parameters and load boxes. One
            // that was open before keeps its own, and those passed in are left unused.
            VexalServerConnectionInfo sent(connectionId, name, params);
            for (const SDoubleBBox& b : loadBoxes)
                sent.AddBBox(b);
            record->copyFrom(sent);
        }
        // Id and reason are set after copyFrom, so the record ends up open whatever was copied.
        // With the reason empty, serverConnectionLost can report it again.
        record->m_ConnectionId = connectionId;
        record->m_lostReason.clear();
        if (i < group->childCount())
            m_model->reportRowChanged(group->child(i));
        statusInfo((neverOpen ? tr("The server connection %1 is open") : tr("The server connection %1 is open again"))
                       .arg(name),
                   mlInfo);
        opened(name);
        return name;
    }
    // The number is added to the original name, not to the last attempt: with "Site" and "Site_1"
    // listed, a further "Site" tries "Site_1" and then becomes "Site_2".
    QString unique = name;
    for (int n = 1; m_services.connections->NameOnList(unique); ++n)
        unique = QStringLiteral("%1_%2").arg(name).arg(n);
    auto* record = new VexalServerConnectionInfo(connectionId, unique, params);
    for (const SDoubleBBox& b : loadBoxes)
        record->AddBBox(b);
    // The record is handed over here. On false it has already been deleted, so it must not be
    // touched again.
    if (!listConnectionRecord(record))
        return QString();
    // The count is taken after adding, so the views are fitted for the first connection only and
    // later ones leave the user's view alone.
    if (group->childCount() == 1)
        m_services.shell->fitAllViews();

    // The project's downloads wait on its connections' rows, and leave with them.
    opened(unique);
    return unique;
}

// Lists a connection of the project that could not be opened, as a record with an empty id and a
// reason. That pair is what addVexalServerConnection looks for to reuse the row once the login
// succeeds.
void ProjectManagerWidget::listServerConnectionNotOpen(const QString& name, const QString& host, const QString& port,
                                                       const QString& user, const QString& password,
                                                       const QString& project, const QString& ovNr)
{
    if (!m_services.connections || name.isEmpty())
        return;
    const std::optional<SProjectRow> row = appstate.project.row(ProjectRowKind::ServerConnection, name);
    // The fallback text keeps the reason from being empty; without one the record would not count
    // as lost and could not be reopened by name.
    const QString reason = row && !row->reason.isEmpty() ? row->reason : tr("not connected");
    VexalServerEntries* group = m_model->QSCEntries;
    for (int i = 0; i < m_services.connections->count(); ++i) {
        VexalServerConnectionInfo* record = m_services.connections->at(i);
        if (record->m_name != name)
            continue;
        // A record with an id has been open in this session, so its state is newer than the
        // project's and is left as it is. Either way a name already listed gets no second record.
        if (record->m_ConnectionId.isEmpty()) { // listed already, not open: the newer reason
            record->m_lostReason = reason;
            if (i < group->childCount())
                m_model->reportRowChanged(group->child(i));
        }
        return;
    }
    auto* record = new VexalServerConnectionInfo();
    record->SetConnectionName(name);
    record->m_TarselHost = host;
    record->m_TarselPort = port;
    record->m_TarselUser = user;
    record->m_TarselPasswd = password;
    record->m_CurrentProject = project;
    record->m_ovNr = ovNr;
    // Set before the record is listed, so that its row has the reason from the start.
    record->m_lostReason = reason;
    listConnectionRecord(record);
}

// Takes over the record in every case: the group gets it, or it is deleted here when the group
// refuses it.
bool ProjectManagerWidget::listConnectionRecord(VexalServerConnectionInfo* record)
{
    // The connections listed before keep their selection.
    QList<QPair<QString, bool>> visibility;
    // Taken before addChild, so the new connection is not in the snapshot and keeps whatever state
    // adding gives it.
    for (int i = 0; i < m_services.connections->count(); ++i)
        visibility << qMakePair(m_services.connections->GetNameAt(i), m_services.connections->isVisible(i));
    VexalServerEntries* group = m_model->QSCEntries;
    if (!group->addChild(record)) {
        delete record;
        return false;
    }
    m_view->expand(m_model->indexOf(group));
    // Restored by name rather than by index, so the result does not depend on where the new record
    // was put.
    for (const auto& [listed, visible] : std::as_const(visibility)) {
        if (visible)
            m_services.connections->setVisible(listed);
        else
            m_services.connections->setHidden(listed);
    }
    return true;
}

// Requests nothing itself. Requests go out from addVexalServerConnection, which emits
// serverBoxRequested for the boxes connectionOpened returns for a listed name.
void ProjectManagerWidget::downloadBBoxesWhenConnected(QList<QString> conNames, QList<SDoubleBBox> boxes)
{
    appstate.project.awaitConnections(conNames, boxes);
}

// True means the entry was empty, already listed or found in the cache, not that its cache could
// be read. False means the cache is missing or the group refused the entry.
bool ProjectManagerWidget::addProjectDownload(const QString& entryName, const std::optional<SDoubleBBox>& box)
{
    velkorEntries* group = m_model->dwnEntries;
    if (entryName.isEmpty() || group->isOnList(entryName))
        return true;
    // A download's entry is its name and ".hdr"; its cache is the merged one, or the list of
    // the files its server delivered, not merged yet.
    const QString base = QFileInfo(entryName).completeBaseName();
    const QString downloads = appstate.getCacheDir() + "/VexalServerCache/Downloaded/";
    // The name must be exactly base plus ".hdr" because onStartDownload rebuilds it that way;
    // another suffix would produce a different entry. isSafeName comes first so that listPath is
    // reached only with a name that passed it.
    const bool there = entryName == base + ".hdr"
        && (velkorEntry::isInCache(entryName)
            || (ServerDownloadList::isSafeName(base) && LocalPath::exists(ServerDownloadList::listPath(downloads, base))));
    if (there) {
        // Replays a live download: the first call makes the row, the second reads the cache. The
        // box is set in between, when the row exists and before reading starts.
        onStartDownload(base);
        if (box)
            appstate.project.setBox(ProjectRowKind::Download, entryName, *box);
        onAddDownload(base);
        return true;
    }
    // Not there today: the row stays with the box the project gave, as a missing cloud's
    // does, and is read when the project is opened again with its cache there.
    auto* entry = new ListEntry(entryName);
    if (!group->addChild(entry)) {
        delete entry;
        return false;
    }
    const QString why =
        tr("The cache of the server download %1 is not there: it stays in the project and is read when it is there again")
            .arg(entryName);
    // Listed as Missing with its reason, and given its box below, so the project still knows the
    // download although there is nothing to show.
    appstate.project.listRow(ProjectRowKind::Download, entryName, ProjectRowState::Missing, why);
    if (box)
        appstate.project.setBox(ProjectRowKind::Download, entryName, *box);
    m_view->expand(m_model->indexOf(group));
    for (int row : rowsOfEntry(group, entryName))
        m_model->setData(m_model->index(row, 0, group), QFileInfo(entryName).fileName(), Qt::EditRole);
    statusInfo(why, mlWarning);
    return false;
}

void ProjectManagerWidget::on_DownloadAll_clicked()
{
    // A lost connection is refused before anything is asked: the question is for the others.
    QStringList open;
    const QModelIndexList rows = getSelectedRows();
    // The record is found through the row number, and selected items that are not direct children
    // of the connection group are skipped.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        node* n = m_model->getItem(*it);
        if (!n || n->parent() != m_model->QSCEntries)
            continue;
        const int row = n->childNumber();
        const VexalServerConnectionInfo* record =
            m_services.connections && row >= 0 && row < m_services.connections->count()
            ? m_services.connections->at(row)
            : nullptr;
        // An empty refusal means the connection may be asked. Refused ones are reported one by one
        // and do not stop the others.
        const QString refusal = record ? record->refusal() : QString();
        if (!refusal.isEmpty())
            statusInfo(refusal, mlWarning);
        else
            open << n->data(node::nameCol).toString();
    }
    // The empty test comes first, so no question appears when every selected connection was
    // refused.
    if (open.isEmpty()
        || !m_services.dialogs->question(this, QString(), tr("Do you want to download all data for selected connection(s) ?")))
        return;
    for (const QString& name : std::as_const(open)) {
        emit serverDataRequested(name);
        m_services.shell->statusMessage(tr("Download all data"));
    }
}

// One flag for the whole connection list, not one per download: onStartDownload sets it, and
// addDownload and onFailedDownload clear it.
void ProjectManagerWidget::setDownloadInProgress(bool val)
{
    if (m_services.connections)
        m_services.connections->SetDownloading(val);
}

// Expects the name without its suffix and makes the row that the later progress, failure and
// finish calls look up by name. A name already listed changes nothing.
void ProjectManagerWidget::onStartDownload(QString fileName)
{
    const QString entryName = fileName + ".hdr";
    velkorEntries* group = m_model->dwnEntries;
    if (group->isOnList(entryName))
        return;
    setDownloadInProgress(true);
    // It may be a project's download not there whose box its server was asked for again: it
    // takes that row's place.
    if (const QString replaced = appstate.project.downloadStarted(entryName); !replaced.isEmpty()) {
        const QList<int> rows = rowsOfEntry(group, replaced);
        // Removed from the last row to the first, because each removal shifts the rows after it:
        // with rows 1 and 3, taking 3 first leaves 1 valid.
        for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
            QModelIndex index = m_model->index(*it, 0, group);
            m_model->removeChild(index);
        }
    }
    auto* entry = new ListEntry(entryName);
    if (!group->addChild(entry)) {
        delete entry;
        // The project's row is dropped only if no entry of that name is in the group; otherwise it
        // still belongs to the one listed.
        if (rowsOfEntry(group, entryName).isEmpty())
            appstate.project.removeRow(ProjectRowKind::Download, entryName);
        statusInfo(entryName + tr(" already on list"), mlError);
        return;
    }
    m_view->expand(m_model->indexOf(group));
    // Unchecked because there is nothing to draw yet; showConvertedDownload checks the box once
    // the cloud is ready.
    for (int row : rowsOfEntry(group, entryName))
        m_model->setData(m_model->index(row, node::visCol, group), Qt::Unchecked, Qt::CheckStateRole);
}

// Shows the first of two phases, the transfer: "scan" at 40 gives "[1/2 - 40%]scan.hdr". A
// download whose row was removed meanwhile is ignored.
void ProjectManagerWidget::onProgressDownload(QString fileName, int percent)
{
    const QString entryName = fileName + ".hdr";
    const QList<int> rows = rowsOfEntry(m_model->dwnEntries, entryName);
    if (rows.isEmpty())
        return;
    m_model->setData(m_model->index(rows.first(), 0, m_model->dwnEntries),
                     tr("[1/2 - %1%]").arg(percent) + QFileInfo(entryName).fileName(), Qt::EditRole);
}

void ProjectManagerWidget::onFailedDownload(QString fileName, QString reason)
{
    const QString entryName = fileName + ".hdr";
    // The row may have been removed while the download ran. The failure is then not shown on a
    // row, but the download is still ended below.
    if (!rowsOfEntry(m_model->dwnEntries, entryName).isEmpty())
        conversionFailed(entryName, reason);
    appstate.project.downloadEnded();
    setDownloadInProgress(false);
}

void ProjectManagerWidget::onAddDownload(QString fileName)
{
    addDownload(fileName + ".hdr");
}

// Called with the full entry name once the files are delivered. It starts reading the cache; the
// row becomes visible and ready only in showConvertedDownload.
void ProjectManagerWidget::addDownload(QString fileName)
{
    velkorEntries* group = m_model->dwnEntries;
    const QList<int> rows = rowsOfEntry(group, fileName);
    if (!rows.isEmpty()) {
        const int row = rows.first();
        // Writing the plain name back removes the progress prefix left by onProgressDownload.
        m_model->setData(m_model->index(row, 0, group), fileName, Qt::EditRole);
        QString errInfo;
        ListEntry* listed = appstate.srvDownloads.getListEntry(fileName);
        if (listed && appstate.srvDownloads.ReadFromCache(listed, errInfo) != tvSuccess) {
            // The row stays, saying why, as a cloud's that cannot be read does.
            const QString why = tr("Unable to read the server download %1: %2").arg(fileName, errInfo.trimmed());
            conversionFailed(fileName, why);
            statusInfo(why, mlError);
        }
    }
    // Reached on success, on a failed read and for a removed row alike, so the project and the
    // connections do not go on treating the download as running.
    appstate.project.downloadEnded();
    setDownloadInProgress(false);
}

void ProjectManagerWidget::changeDownloadProgress(QString precent, QString dwnfile)
{
    // The test is on text, so "0%" also matches "10%", "20%" and "100%": the status is refreshed
    // at each full ten percent and in the third step.
    if ((precent.contains("0%") || precent.contains("3/3")) && m_services.conversions)
        m_services.conversions->convertStatus();
    velkorEntries* group = m_model->dwnEntries;
    // An entry already read keeps its state; a late progress message must not set it back to
    // waiting.
    if (!appstate.project.isRead(ProjectRowKind::Download, dwnfile))
        appstate.project.setRowState(ProjectRowKind::Download, dwnfile, ProjectRowState::Waiting);
    for (int row : rowsOfEntry(group, dwnfile)) {
        m_model->setData(m_model->index(row, 0, group), precent + QFileInfo(dwnfile).fileName(), Qt::EditRole);
    }
}

void ProjectManagerWidget::addDownloadConverted(QString filename)
{
    if (rowsOfEntry(m_model->dwnEntries, filename).isEmpty())
        return;   // removed while it converted
    // The display step is handed over as a callback, not called here, so that it can wait until
    // the cloud is placed.
    whenPlaced(appstate.srvDownloads, filename, &ProjectManagerWidget::showConvertedDownload);
}

void ProjectManagerWidget::showConvertedDownload(const QString& filename)
{
    velkorEntries* group = m_model->dwnEntries;
    // Looked up again, since the row may have been removed between the check in
    // addDownloadConverted and this call.
    const QList<int> rows = rowsOfEntry(group, filename);
    if (rows.isEmpty())
        return;
    publishRangesOf(appstate.srvDownloads);
    appstate.project.listRow(ProjectRowKind::Download, filename, ProjectRowState::Read);
    for (int row : rows) {
        group->child(row)->setReady(true);
        const QModelIndex index = m_model->index(row, 0, group);
        // Undoes the unchecked state given by onStartDownload; the next line replaces the progress
        // text by the entry name.
        m_model->setData(m_model->index(row, node::visCol, group), Qt::Checked, Qt::CheckStateRole);
        m_model->setData(index, filename, Qt::EditRole);
    }
    // The last argument is true only when this is the single download and no LAS files are loaded,
    // so that other clouds are taken into account.
    frameClouds(ProjectRowKind::Download, filename, group->childCount() == 1 && appstate.LASfiles.count() == 0);
    statusInfo(tr("Added server cloud file %1").arg(filename), mlSuccess);
    m_services.shell->statusPoints(qint64(appstate.srvDownloads.GetPointsNumber()));
    sayIfFarAway(appstate.srvDownloads, filename);
    onCheckMemory();
}

void ProjectManagerWidget::addSelectedFromQSCache()
{
    // Earlier downloads: the lists the binding wrote ("prehdr") or the headers of their
    // caches ("hdr"), each added under its download's name and read again from the cache.
    const QStringList files =
        m_services.dialogs->getOpenFileNames(this, tr("Open downloaded cloud"), VtFormats.GetFilterString(etLoaded),
                                             appstate.getCacheDir() + "/VexalServerCache");
    velkorEntries* group = m_model->dwnEntries;
    for (const QString& path : files) {
        if (group->isOnList(path))
            continue;
        // A file that is not a point cloud is reported and skipped, and the rest of the selection
        // is still added.
        if (!canCloudLoad(path)) {
            m_services.notifier->showMessage(MessageKind::Warning, tr("Vexal Viewer"), path + tr(" is not a point cloud!"));
            continue;
        }
        const QString base = QFileInfo(path).baseName();
        onStartDownload(base);
        onAddDownload(base);
    }
}

// Takes complete entry names and adds no suffix. As no server is involved, the downloading flag is
// not touched, unlike in addSelectedFromQSCache.
void ProjectManagerWidget::addSrvDownloadsFromCache(QStringList fileNames)
{
    velkorEntries* group = m_model->dwnEntries;
    for (const QString& name : fileNames) {
        if (group->isOnList(name))
            continue;
        auto* entry = new ListEntry(name);
        if (!group->addChild(entry)) {
            delete entry;
            statusInfo(name + tr(" already on list"), mlError);
            continue;
        }
        // Stays Waiting until showConvertedDownload lists the same name as Read.
        appstate.project.listRow(ProjectRowKind::Download, name, ProjectRowState::Waiting);
        m_view->expand(m_model->indexOf(group));
        QString ignored;
        if (ListEntry* listed = appstate.srvDownloads.getListEntry(name))
            appstate.srvDownloads.ReadFromCache(listed, ignored);
    }
}

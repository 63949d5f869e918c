// The panel's marker branch: markers filed into the tree from the tools, files and projects,
// markers files loaded and saved, markers and groups sorted, deleted and renamed, the
// placing and picking tools started, and the marker groups inspector.
#include "ProjectManager/ProjectManagerWidget.h"

#include "ProjectManager/IProjectPanelDialogs.h"
#include "ProjectManager/IProjectPanelShell.h"
#include "ProjectManager/PropertyInspectors/MarkerGroupsInspector.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/treeModel.h"

#include "Common/INotifier.h"
#include "Common/ScopedInfo.h"
#include "Markers/Marker.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkersList.h"
#include "Settings/ViewerState.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <algorithm>

namespace {
// Stands in for a file name wherever markers belong to no file. It is a node's name and not a
// path, so code that deals with real files has to leave it out.
const QString kCache = QStringLiteral("Cache");
// Compared with the suffix in lower case, so OUT.KML passes as out.kml does.
const QStringList kMarkerSuffixes{QStringLiteral("kml"), QStringLiteral("shp"), QStringLiteral("txt"),
                                  QStringLiteral("xyz")};
} // namespace

// Only the addresses of the three objects are kept, so they must live as long as the panel uses
// them. Several methods below test these pointers, because they can run before this call.
void ProjectManagerWidget::setMarkers(MarkersList& list, MarkerGroupsProperties& groups, IMarkerPanelWindow& window)
{
    m_markerList = &list;
    m_markerGroups = &groups;
    m_markerWindow = &window;
    velkorMarkers* markers = m_model->marker;
    markers->setMarkerList(&list);
    // Runs when all markers have been removed: the defined groups outlive their markers, so each
    // gets its node again before the window's counters are reset.
    markers->setAfterRemoveAll([this] {
        for (const QString& group : m_markerGroups->getMarkerGroupsNames())
            addGroup(group);
        m_markerWindow->resetMarkerCounters();
    });
    // The tree's signal is passed on as the panel's own markerAdded. The unique connection keeps a
    // second call of this method from sending it twice.
    connect(markers, &velkorMarkers::markersChanged, this, &ProjectManagerWidget::markerAdded, Qt::UniqueConnection);
    connect(markers, &velkorMarkers::redrawRequested, this, [this] { m_services.shell->redrawViews(false); });
    // A renamed group keeps its look under the new name.
    connect(markers, &velkorMarkers::groupNameChanged, this, [this](const QString& before, const QString& after) {
        // An invalid line colour is how a group without a stored look shows itself; the new name
        // then gets the defaults of addMarkerGroup. The entry under the old name is not removed
        // here.
        const MarkerGroup look = m_markerGroups->findMarkerGroup(before);
        if (look.lineColor.isValid())
            m_markerGroups->addMarkerGroup(after, look.lineColor, look.lineWidth, look.labelsOn);
        else
            m_markerGroups->addMarkerGroup(after);
    });
    // Every defined group has its node under "Cache", also an empty one.
    groups.setGroupAdded([this](const QString& name) { addGroup(name); });
}

// ---- adding ----

bool ProjectManagerWidget::addMarker(const Marker& marker, const QString& fileName)
{
    // Not part of a batch, so markerAdded goes out at once.
    return addMarker(&marker, fileName, false);
}

// Files one marker under its file and group. With isLong set the call is one of a batch: no
// markerAdded is sent, and the caller has to call endBatch and send the signal itself, as
// addMarkersList does. Only a null marker gives false.
bool ProjectManagerWidget::addMarker(const Marker* mk, QString fileName, bool isLong)
{
    ScopedInfo trace("ProjectManagerWidget::addMarker", 4);
    if (!mk)
        return false;
    const QString groupName = mk->GetGroupName();
    if (fileName.isEmpty())
        fileName = kCache;
    // Creates the file node and the group node where they are missing, so both are there before
    // the marker is filed under them.
    addGroup(groupName, fileName);
    velkorMarkers* markers = m_model->marker;
    // The tree gets a copy of its own, so the caller's marker may change or go away afterwards.
    markers->addMarkerToFile(fileName, groupName, new Marker(*mk), isLong);
    // The Markers entry is opened before the file under it, which brings the marker's group into
    // view. The group itself is not opened.
    m_view->setExpanded(m_model->indexOf(markers), true);
    m_view->setExpanded(markers->getMarkersFileIndex(fileName), true);
    if (!isLong)
        emit markerAdded();
    return true;
}

// Files a whole list as one batch: 500 markers lead to one endBatch and one markerAdded instead of
// 500 signals. Both also happen for an empty list.
bool ProjectManagerWidget::addMarkersList(const QList<Marker>& markers, const QString& fileName)
{
    ScopedInfo trace("ProjectManagerWidget::addMarkersList", 4);
    for (const Marker& marker : markers) {
        addMarker(&marker, fileName, true);
        // A group met for the first time is defined with a default look: opaque red, line width 1,
        // labels on. A group already defined keeps the look it has.
        if (m_markerGroups && !m_markerGroups->getMarkerGroupExists(marker.GetGroupName()))
            m_markerGroups->addMarkerGroup(marker.GetGroupName(), QColor(255, 0, 0, 255), 1, true);
    }
    m_model->marker->endBatch();
    emit markerAdded();
    return true;
}

// May be called again for the same names: nodes that exist are left as they are. The file node has
// to come first, as the group is added to it. An empty file name means "Cache".
bool ProjectManagerWidget::addGroup(const QString& groupName, const QString& fileName)
{
    const QString file = fileName.isEmpty() ? kCache : fileName;
    velkorMarkers* markers = m_model->marker;
    if (!markers->hasFileWithName(file))
        markers->createFileWithName(file);
    if (!markers->hasFileGroupWithName(file, groupName))
        markers->addGroupToFile(file, groupName);
    return true;
}

QStringList ProjectManagerWidget::getMarkerFiles() const { return m_model->marker->getMarkerFiles(); }

QList<Marker*> ProjectManagerWidget::getUnsavedMarkers() const { return m_model->marker->getUnsavedMarkers(); }

// Gives false for a file that is not listed or has no edits, and then leaves the list passed in
// untouched. True with an empty list is a valid answer: an edited file whose markers are all gone.
// The pointers handed out are the tree's own markers, not copies.
bool ProjectManagerWidget::editedMarkerFile(const QString& fileName, QList<Marker*>& markers) const
{
    const velkorMarkersFile* file = m_model->marker->getMarkersFileByName(fileName);
    if (!file || !file->isEdited())
        return false;
    markers = file->getMarkers().toList();
    return true;
}

// Takes up a file with edits in the form editedMarkerFile hands it out. With an empty list
// addMarkersList creates no node, so the node is made here. The edited mark is set last, after the
// markers have been filed.
void ProjectManagerWidget::addEditedMarkerFile(const QString& fileName, const QList<Marker>& markers)
{
    addMarkersList(markers, fileName);
    // A file whose markers the user deleted, all of them, is listed edited with none.
    velkorMarkersFile* file = m_model->marker->getMarkersFileByName(fileName);
    if (!file)
        file = m_model->marker->createFileWithName(fileName);
    file->setEdited(true, true);
}

QStringList ProjectManagerWidget::markerFilesWithEditsNotKept() const
{
    return m_model->marker->filesWithEditsNotKept();
}

void ProjectManagerWidget::markerEditsKept() { m_model->marker->editsKept(); }

UnsavedWork ProjectManagerWidget::unsavedWork(DiscardingAction action, const QString& name) const
{
    return appstate.project.unsavedWork(action, name);
}

// Adds the panel's share to what the structure already holds: lists are appended to, the number of
// exports is added, and a flag that is already true stays true. Nothing set by someone else is
// overwritten.
void ProjectManagerWidget::addUnsavedWork(UnsavedWork& work) const
{
    // The clouds' class edits are the project's rows' own (ProjectModel): none are said here.
    const velkorMarkers* markers = m_model->marker;
    work.changedMarkerFiles << markers->filesWithEditsNotKept();
    work.ownMarkersChanged = work.ownMarkersChanged || markers->ownMarkersChangedNotKept();
    work.renamedGroups << markers->groupsRenamedNotKept();
    work.exportsRunning += exportsRunning();
}

// Tells whether a path is one of the listed marker files; an empty text means it is not. Two
// comparisons are made: the absolute path as text, which also finds a file that is not on the
// disk, and the canonical path, which finds the same file through a symbolic link.
QString ProjectManagerWidget::roleOfFile(const QString& path) const
{
    // Empty when the file does not exist. Without the test for that below, two different missing
    // files would count as the same one.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const QString& file : m_model->marker->getMarkerFiles()) {
        // Taken as a path, the name would mean a file called "Cache" in the working directory.
        if (file == kCache)
            continue;
        const QFileInfo listed(file);
        if (listed.absoluteFilePath() == path || (!canonical.isEmpty() && listed.canonicalFilePath() == canonical))
            return tr("a marker file");
    }
    return QString();
}

// Keeps a file in the tree and in the project though nothing was read from it, so that its entry
// is not lost. The node and the project's row get the same explanation.
void ProjectManagerWidget::keepUnreadMarkerFile(const QString& fileName, const QString& reason)
{
    velkorMarkers* markers = m_model->marker;
    velkorMarkersFile* file = markers->getMarkersFileByName(fileName);
    if (file && !file->getMarkers().isEmpty())
        return; // some were read: the file is listed with them
    // Looked up on the disk now, because it decides both the wording and the row's state: Missing
    // for a file that is gone, Failed for one that is there but gave no markers.
    const bool missing = !QFileInfo::exists(fileName);
    if (!file)
        file = markers->createFileWithName(fileName);
    const QString why = missing
        ? tr("%1 is missing: it stays in the project and is read when the project is opened again").arg(fileName)
        : tr("%1 could not be read: it stays in the project. %2").arg(fileName, reason);
    file->setUnread(missing ? tr("missing") : tr("not read"), why);
    appstate.project.listRow(ProjectRowKind::MarkerFile, fileName,
                             missing ? ProjectRowState::Missing : ProjectRowState::Failed, why);
    // Comes after the node has its new state, so that the view draws that one.
    m_model->reportRowChanged(file);
}

// ---- files ----

std::optional<QString> ProjectManagerWidget::markerFileToRead(const QString& fileName)
{
    // Clears the way for reading a file and returns the name to read it by. A file not listed yet
    // comes back as given. A listed one is taken out first, otherwise its markers would be in the
    // tree twice after the reading. No value means the user chose to keep the row.
    velkorMarkersFile* listed = m_model->marker->getMarkersFileByName(fileName);
    if (!listed)
        return fileName;
    // Copied before the node is taken out of the tree, since the project's row and the caller need
    // the name afterwards.
    const QString name = listed->getGroupName();
    if (!appstate.project.mayDiscard(DiscardingAction::RemoveMarkers, name))
        return std::nullopt;
    QModelIndex index = m_model->indexOf(listed);
    m_model->removeChild(index);
    appstate.project.removeRow(ProjectRowKind::MarkerFile, name);
    return name;
}

// The result tells of trouble, not of success: true means that something went wrong. A user who
// keeps the row as it is has met no error, so that case gives false.
bool ProjectManagerWidget::readMarkersFile(const QString& given)
{
    if (!m_markerList)
        return true;
    // Has to be asked before markerFileToRead, which takes the row away; later it decides whether
    // a failed file gets its row back.
    const bool listed = m_model->marker->getMarkersFileByName(given) != nullptr;
    const std::optional<QString> toRead = markerFileToRead(given);
    if (!toRead)
        return false; // the user kept the row as it is
    const QString fileName = *toRead;
    QString errInfo;
    const TevStatus status = m_markerList->Load(fileName, errInfo);
    appstate.markerLoadLastDir = QFileInfo(fileName).canonicalPath();
    // A reading can succeed in part: the text is then shown as a warning, and the file still
    // counts as read below.
    if (status != tvSuccess && !errInfo.isEmpty())
        statusInfo(errInfo, status == tvError ? mlError : mlWarning);
    // One the project kept unread is read now; a listed one that cannot be read again keeps
    // its row, saying why.
    if (status != tvError)
        appstate.project.setRowState(ProjectRowKind::MarkerFile, fileName, ProjectRowState::Read);
    else if (listed)
        keepUnreadMarkerFile(fileName, errInfo);
    // Everything short of full success counts, so a file read with warnings also brings up the
    // message in loadMarkersFiles.
    return status != tvSuccess;
}

void ProjectManagerWidget::on_actionLoad_markers_triggered()
{
    const QString filter = tr("Vector data (*.kml *.shp *.txt *.xyz)") + QStringLiteral(";;") + tr("All files (*.*)");
    loadMarkersFiles(
        m_services.dialogs->getOpenFileNames(this, tr("Load markers"), filter, appstate.markerLoadLastDir));
}

// Reads the files one after the other and shows one message for all of them. Sorting and the
// signal wait until the last file is in.
void ProjectManagerWidget::loadMarkersFiles(const QStringList& files)
{
    bool errors = false;
    // The call stands on the left of the "or" on purpose: the other way round, the first error
    // would keep the remaining files from being read.
    for (const QString& file : files)
        errors = readMarkersFile(file) || errors;
    if (errors)
        m_services.notifier->showMessage(MessageKind::Information, tr("Information"),
                                         tr("There were errors during markers loading."));
    m_model->marker->sortAlphabetically();
    emit markerAdded();
}

void ProjectManagerWidget::on_actionSave_markers_triggered()
{
    // Group rows count, single marker rows do not. A file selected together with one of its groups
    // still gives each marker once.
    const QVector<Marker*> chosen = markersOfRows(getSelectedRows(), true, false);
    if (chosen.isEmpty()) {
        // A single marker row saves nothing: the user learns what to select instead.
        m_services.notifier->showMessage(
            MessageKind::Information, tr("Information"),
            m_model->marker->getMarkers().isEmpty()
                ? tr("There is no marker to save.")
                : tr("Select the Markers entry, a markers file or a group to save their markers."));
        return;
    }
    const QString filter = tr("KML (*.kml)") + QStringLiteral(";;") + tr("Shapefile (*.shp)") + QStringLiteral(";;")
        + tr("Text file (*.txt)") + QStringLiteral(";;") + tr("Coordinates file (*.xyz)") + QStringLiteral(";;")
        + tr("All files (*.*)");
    // The suffix for a name typed without one: "tracks" becomes "tracks.kml" as long as this says
    // kml. A name like "site.v2" already has a suffix, "v2", so nothing is added and the check
    // against kMarkerSuffixes turns it down.
    tmpFilter = QStringLiteral("kml");
    const std::optional<QString> chosenFile = m_services.dialogs->getSaveFileName(this, filter, tmpFilter);
    if (!chosenFile || chosenFile->isEmpty())
        return;
    QString fn = *chosenFile;
    if (QFileInfo(fn).suffix().isEmpty())
        fn += QLatin1Char('.') + tmpFilter;
    // The dialog asked about the name typed, not about one a suffix made, and knows nothing of
    // what the file is to the project.
    if (!appstate.project.mayReplace(fn, fn == *chosenFile))
        return;
    if (!kMarkerSuffixes.contains(QFileInfo(fn).suffix().toLower())) {
        m_services.notifier->showMessage(
            MessageKind::Warning, tr("Save markers"),
            tr("%1: markers are saved as kml, shp, txt or xyz files.").arg(QDir::toNativeSeparators(fn)));
        return;
    }
    // The chosen markers go as copies into a list of their own, because Save writes a whole list
    // and m_markerList may hold more than was selected.
    MarkersList copies(*m_markerGroups, appstate.coordInfo, *m_services.notifier);
    copies.setQuestion(m_markerList->question());
    for (Marker* marker : chosen)
        copies.AddMarker(new Marker(*marker));
    QString errInfo;
    const TevStatus status = copies.Save(fn, errInfo);
    appstate.markerSaveLastDir = QFileInfo(fn).canonicalPath();
    // Leaves before markersSavedTo, so after a failure the tree is not told that the markers were
    // saved.
    if (status == tvError) {
        m_services.notifier->showMessage(MessageKind::Error, tr("Save markers"),
                                         errInfo.isEmpty() ? tr("%1 was not written.").arg(fn) : errInfo);
        return;
    }
    // A Shapefile set is written under other names than the one chosen: say which.
    QStringList written;
    // The tree is told of the originals in chosen, not of the copies, which it does not know.
    for (const QString& file : copies.writtenFiles()) {
        written << QDir::toNativeSeparators(file);
        m_model->marker->markersSavedTo(file, chosen);
    }
    const QString saved = tr("Markers saved to %1").arg(written.join(QStringLiteral(", ")));
    // Text without an error status means that the file was written with reservations: both are
    // said, as a warning.
    if (errInfo.isEmpty())
        statusInfo(saved, mlSuccess);
    else
        statusInfo(saved + QStringLiteral(". ") + errInfo, mlWarning);
}

// What is sorted depends on the row: the Markers entry sorts the whole branch, a file its groups,
// a group its markers, and a marker the group it is in.
void ProjectManagerWidget::on_actionSort_markers_triggered()
{
    velkorMarkers* markers = m_model->marker;
    for (const QModelIndex& index : getSelectedRows()) {
        node* n = m_model->getItem(index);
        if (n == markers) {
            markers->sortAlphabetically();
            // The whole branch is sorted now, so the other selected rows have nothing to add.
            break;
        }
        // File and group nodes share the class velkorMarkersFile, so the cast alone does not tell
        // them apart. The node has to be asked first, and the method called must fit the level.
        if (markers->isFileNode(n))
            static_cast<velkorMarkersFile*>(n)->sortAlphabeticallyGroups();
        else if (markers->isGroupNode(n))
            static_cast<velkorMarkersFile*>(n)->sortAlphabetically();
        else if (markers->isMarkerNode(n))
            static_cast<velkorMarkersFile*>(n->parent())->sortAlphabetically();
    }
    emit markerAdded();
}

// ---- removing ----

QVector<Marker*> ProjectManagerWidget::markersOfRows(const QModelIndexList& rows, bool groups, bool singles) const
{
    // Collects the markers behind the rows, in the order of the rows. The two flags say whether
    // group rows and single marker rows count; the Markers entry and file rows always do, and
    // other rows give nothing.
    velkorMarkers* markers = m_model->marker;
    QVector<Marker*> found;
    QSet<Marker*> seen;
    auto add = [&](const QVector<Marker*>& some) {
        // Rows can overlap: a file with 5 markers selected along with its group of 2 gives 5
        // markers, not 7. Callers that remove markers rely on meeting each one once.
        for (Marker* m : some)
            if (m && !seen.contains(m)) {
                seen.insert(m);
                found.append(m);
            }
    };
    for (const QModelIndex& index : rows) {
        node* n = m_model->getItem(index);
        if (n == markers)
            add(markers->getMarkers());
        else if (markers->isFileNode(n))
            add(static_cast<velkorMarkersFile*>(n)->getMarkers());
        else if (groups && markers->isGroupNode(n))
            add(static_cast<velkorMarkersFile*>(n)->getMarkersFromGroup());
        else if (singles && markers->isMarkerNode(n))
            add({static_cast<velkorMarker*>(n)->getMarkerData()});
    }
    return found;
}

void ProjectManagerWidget::removeMarkers_All()
{
    velkorMarkers* markers = m_model->marker;
    // Nothing to delete (no marker, no file but "Cache" with its empty groups): nothing asked.
    const QStringList files = markers->getMarkerFiles();
    if (markers->getMarkers().isEmpty() && (files.isEmpty() || files == QStringList{kCache}))
        return;
    // The project's one question, as the window's menu entry and its key ask it.
    if (!appstate.project.mayDiscard(DiscardingAction::DeleteAllMarkers))
        return;
    markers->removeAll();
    checkGo();
}

QVector<SDiscardPart> ProjectManagerWidget::markerDiscardParts(const QModelIndexList& rows, bool groups) const
{
    // A single marker's row is the user's own deletion; a file's or a group's takes what the
    // file holds, changes not kept included.
    const velkorMarkers* markers = m_model->marker;
    // Turns the rows into the parts the project asks the user about, one for each file: three
    // groups of the same file give one part.
    QVector<SDiscardPart> parts;
    QStringList files;
    for (const QModelIndex& index : rows) {
        const node* n = m_model->getItem(index);
        // The Markers entry covers every file, so one part replaces those gathered so far.
        if (n == markers)
            return {SDiscardPart{DiscardingAction::DeleteAllMarkers, QString()}};
        // A group's row stands for the file above it, but only if the caller removes groups.
        const node* file = markers->isFileNode(n) ? n : (groups && markers->isGroupNode(n)) ? n->parent() : nullptr;
        if (!file)
            continue;
        const QString name = static_cast<const velkorMarkersFile*>(file)->getGroupName();
        // The project knows the markers of no file by an empty name, not by "Cache".
        const QString key = name == kCache ? QString() : name; // the markers of no file
        if (!files.contains(key)) {
            files << key;
            parts << SDiscardPart{DiscardingAction::RemoveMarkers, key};
        }
    }
    return parts;
}

bool ProjectManagerWidget::mayRemoveMarkerRows(const QModelIndexList& rows, bool groups)
{
    return appstate.project.mayDiscard(markerDiscardParts(rows, groups));
}

// Removes single markers and whole files. Group rows are neither asked about nor removed here;
// removeSelectedGroups deals with them.
void ProjectManagerWidget::removeSelectedMarkers(const QModelIndexList& list)
{
    if (!mayRemoveMarkerRows(list, false))
        return;
    // A marker file's row chosen (or the Markers entry, for every file) takes the file out of
    // the project, its node with it: an emptied file's node otherwise stays, holding the
    // deletion. The markers of no file keep their node.
    velkorMarkers* markers = m_model->marker;
    // Collected before the first marker is removed. Removals shift the rows, which persistent
    // indexes follow and plain ones do not.
    QList<QPersistentModelIndex> files;
    const auto addFile = [&](const node* n) {
        if (static_cast<const velkorMarkersFile*>(n)->getGroupName() != kCache)
            files << QPersistentModelIndex(m_model->indexOf(const_cast<node*>(n)));
    };
    for (const QModelIndex& index : list) {
        const node* n = m_model->getItem(index);
        if (n == markers)
            for (const node* file : std::as_const(markers->childs))
                addFile(file);
        else if (markers->isFileNode(n))
            addFile(n);
    }
    for (Marker* marker : markersOfRows(list, false, true))
        markers->removeMarker(marker);
    // A file whose row went along with its markers has an invalid index by now and is passed over.
    for (const QPersistentModelIndex& p : std::as_const(files))
        if (QModelIndex index = p; index.isValid())
            m_model->removeChild(index);
    checkGo();
}

// Removes whatever the selection holds, groups included, by taking out the rows themselves instead
// of marker by marker.
void ProjectManagerWidget::removeSelectedMarkers()
{
    const QModelIndexList rows = getSelectedRows();
    if (!mayRemoveMarkerRows(rows, true))
        return;
    QList<QPersistentModelIndex> persistent;
    for (const QModelIndex& index : rows)
        persistent << QPersistentModelIndex(index);
    // Deepest rows first, so that a row's parent goes after it.
    std::sort(persistent.begin(), persistent.end(), [](const QPersistentModelIndex& a, const QPersistentModelIndex& b) {
        // The depth is the number of parents above a row. A marker's row lies one level below its
        // group's, so it is removed before it.
        int da = 0, db = 0;
        for (QModelIndex p = a.parent(); p.isValid(); p = p.parent())
            ++da;
        for (QModelIndex p = b.parent(); p.isValid(); p = p.parent())
            ++db;
        // At equal depth the higher row number goes first: of rows 2 and 5, row 5 is removed
        // before row 2, whose number then stays the same.
        return da > db || (da == db && a.row() > b.row());
    });
    for (const QPersistentModelIndex& p : persistent) {
        QModelIndex index = p;
        if (index.isValid())
            m_model->removeChild(index);
    }
    emit markerAdded();
    checkGo();
}

// Test and conversion in one: null for a node that is not a group. The const is cast away because
// callers go on to change the group.
velkorMarkersFile* ProjectManagerWidget::markerGroupOf(const node* n) const
{
    return m_model->marker->isGroupNode(n) ? static_cast<velkorMarkersFile*>(const_cast<node*>(n)) : nullptr;
}

void ProjectManagerWidget::removeSelectedGroups(const QModelIndexList& list)
{
    // Only group rows enter the question, as only groups are removed; files and single markers in
    // the list are passed over.
    QModelIndexList groupRows;
    for (const QModelIndex& index : list)
        if (markerGroupOf(m_model->getItem(index)))
            groupRows << index;
    if (!mayRemoveMarkerRows(groupRows, true))
        return;
    velkorMarkers* markers = m_model->marker;
    // Guarded pointers, since removing one group may take others with it: a deleted node reads as
    // null, and one without a parent is already out of the tree.
    QList<QPointer<velkorMarkersFile>> groups;
    for (const QModelIndex& index : list)
        if (velkorMarkersFile* group = markerGroupOf(m_model->getItem(index)))
            groups << group;
    // Names are noted while the nodes still exist. A group shown in two files and removed from one
    // stays defined, because hasGroupAnywhere still finds it in the other.
    QStringList names;
    for (const QPointer<velkorMarkersFile>& group : groups)
        if (group && group->parent()) {
            names << group->getGroupName();
            markers->removeGroup(group);
        }
    // Exactly the groups whose nodes went leave the user's groups, once no file shows them.
    if (m_markerGroups)
        for (const QString& name : names)
            if (!markers->hasGroupAnywhere(name) && m_markerGroups->getMarkerGroupExists(name))
                m_markerGroups->removeMarkerGroup(name);
    checkGo();
}

void ProjectManagerWidget::addGroupAsked()
{
    if (!m_markerGroups)
        return;
    const std::optional<QString> name =
        m_services.dialogs->getText(this, tr("Add new markers group"), tr("Group name:"));
    if (!name || name->isEmpty())
        return;
    if (m_markerGroups->getMarkerGroupsNames().contains(*name)) {
        m_services.notifier->showMessage(MessageKind::Information, tr("Group already exists"),
                                         tr("Group name already exists or name is forbidden."));
        return;
    }
    // Only the definition is added here; the node under "Cache" comes through the callback given
    // to setGroupAdded in setMarkers.
    m_markerGroups->addMarkerGroup(*name, QColor(255, 0, 0, 255), 1, true);
}

// Removes the marker at once, without the question about unsaved changes that the removals by row
// ask.
void ProjectManagerWidget::deleteMarker(Marker* marker)
{
    m_model->marker->removeMarker(marker);
}

// ---- renaming and the tools ----

std::optional<QString> ProjectManagerWidget::askMarkerName(const QString& current)
{
    return m_services.dialogs->askMarkerName(this, current);
}

// To be called after the new name has been set: this only records the edit, then redraws the
// marker in the views and its row in the tree.
void ProjectManagerWidget::markerRenamed(Marker* marker)
{
    m_model->marker->markerEdited(marker);
    if (m_markerWindow)
        m_markerWindow->redrawMarkers();
    m_model->reportChildrenChanged(m_model->marker);
    m_view->viewport()->update();
    update();
}

// Deletes nothing itself: it starts the tool with which the user picks the marker in a viewport.
void ProjectManagerWidget::deleteMarker()
{
    statusInfo(tr("Select marker in viewport"), mlSuccess);
    if (m_markerWindow)
        m_markerWindow->startMarkerTool(MarkerTool::Delete);
}

void ProjectManagerWidget::renameMarker()
{
    statusInfo(tr("Select marker in viewport"), mlSuccess);
    if (m_markerWindow)
        m_markerWindow->startMarkerTool(MarkerTool::Rename);
}

void ProjectManagerWidget::on_renameMarker_clicked()
{
    // The current row counts, not the selection, so one marker is renamed even if several rows are
    // selected.
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    node* n = current.isValid() ? m_model->getItem(current) : nullptr;
    if (!m_model->marker->isMarkerNode(n)) {
        m_services.notifier->showMessage(MessageKind::Information, tr("Rename Marker"),
                                         tr("Select marker to rename first"));
        return;
    }
    // The tree can change while the dialog is open. The guarded pointer becomes null if the item
    // is deleted meanwhile, which is why it is tested again after the dialog.
    QPointer<velkorMarker> item = static_cast<velkorMarker*>(n);
    const std::optional<QString> name = askMarkerName(item->getMarkerData()->GetName());
    if (!name || !item || !item->getMarkerData())
        return;
    item->getMarkerData()->SetName(*name);
    markerRenamed(item->getMarkerData());
}

void ProjectManagerWidget::placeMarker(MarkerTool tool)
{
    // Indexed by the tool's number, so the order must match the placing tools in MarkerTool, and a
    // further placing tool needs its text at the same position. The texts are only marked for
    // translation here and translated when shown.
    static const char* const messages[] = {
        QT_TR_NOOP("Place point marker function requires at least one point cloud file attached."),
        QT_TR_NOOP("Place line marker function requires at least one point cloud file attached."),
        QT_TR_NOOP("Place shape marker function requires at least one point cloud file attached."),
        QT_TR_NOOP("Place circle marker function requires at least one point cloud file attached."),
        QT_TR_NOOP("Relative point marker function requires at least one point cloud file attached.")};
    // One cloud of either kind is enough, a local file or a download.
    if (appstate.LASfiles.count() == 0 && appstate.srvDownloads.count() == 0) {
        m_services.notifier->showMessage(MessageKind::Information, tr("Information"), tr(messages[int(tool)]));
        return;
    }
    if (m_markerWindow)
        m_markerWindow->startMarkerTool(tool);
}

void ProjectManagerWidget::centerSelectedMarkers()
{
    m_services.shell->statusMessage(tr("Center markers: Select viewport"));
    if (m_markerWindow)
        m_markerWindow->startCenterView();
}

// ---- the marker groups inspector ----

void ProjectManagerWidget::propertiesGroup(bool showAndActivateWidget)
{
    ScopedInfo trace("ProjectManagerWidget::propertiesGroup", 4);
    if (!m_markerGroups)
        return;
    // The inspector shows one group: the first group row in the selection. Without one it is left
    // as it is.
    velkorMarkersFile* group = nullptr;
    for (const QModelIndex& index : getSelectedRows())
        if ((group = markerGroupOf(m_model->getItem(index))))
            break;
    if (!group)
        return;
    const MarkerGroup look = m_markerGroups->findMarkerGroup(group->getGroupName());
    // A group without a stored look has no valid colour and is shown in red.
    m_groupInspector->setGroup(group->getGroupName(), look.lineColor.isValid() ? look.lineColor : QColor(Qt::red),
                               look.labelsOn);
    showInspector(*m_groupInspector, showAndActivateWidget);
}

// Works on the group the inspector shows, not on the selected row, so a change of selection cannot
// send the edit to another group. Colour and labels are stored before the redraw, which needs
// them; the line width is not touched.
void ProjectManagerWidget::groupInspectorChanged()
{
    if (!m_markerGroups)
        return;
    const QString name = m_groupInspector->shownGroup();
    m_markerGroups->setMarkerGroupColor(name, m_groupInspector->getLineColor());
    m_markerGroups->setMarkerGroupLabelsOn(name, m_groupInspector->getShowNames());
    if (m_markerWindow)
        m_markerWindow->redrawMarkers();
    update();
}

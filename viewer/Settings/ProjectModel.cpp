/*
 * Keeps the rows of the opened project with their states and decides whether an action may discard
 * unsaved work. m_rows holds the rows in order and m_at maps kind and key to a position, so
 * whatever adds, removes or moves a row must update both; file rows are also found through the
 * identity of their file. For a discarding action, heldWork gathers the changes from the
 * registered sources and the Edited rows, shareOf cuts out the action's part, and ask puts the
 * resulting question to the asker. Callers go on only when mayDiscard or mayReplace returns true.
 */
#include "Settings/ProjectModel.h"

#include "Common/LocalPath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// Compares exactly, without a tolerance: boxes that differ in the last digit of one side count as
// different.
bool sameBox(const SDoubleBBox& a, const SDoubleBBox& b)
{
    return a.m_XMin == b.m_XMin && a.m_XMax == b.m_XMax && a.m_YMin == b.m_YMin && a.m_YMax == b.m_YMax
        && a.m_ZMin == b.m_ZMin && a.m_ZMax == b.m_ZMax;
}

} // namespace

// Kinds whose key is a path, so that one row can be reached by several spellings. A Download is
// not among them: its key has to match as it stands.
bool ProjectModel::isFileKind(ProjectRowKind kind)
{
    return kind == ProjectRowKind::Cloud || kind == ProjectRowKind::Raster || kind == ProjectRowKind::MarkerFile
        || kind == ProjectRowKind::Mission;
}

QString ProjectModel::lookupKey(ProjectRowKind kind, const QString& key)
{
    return isFileKind(kind) ? LocalPath::absolute(key) : key;
}

// Tries the cheapest way first: the spelling in m_at, and only for file kinds the file's identity
// on disk. The position returned holds until rows are next added or removed, so callers look it up
// again after such a step.
int ProjectModel::indexOf(ProjectRowKind kind, const QString& key) const
{
    if (key.isEmpty())
        return -1;
    const QString spelt = lookupKey(kind, key);
    if (const auto at = m_at.constFind(RowKey(int(kind), spelt)); at != m_at.cend())
        return *at;
    if (!isFileKind(kind))
        return -1;
    // Another spelling of a listed file: a link, a hard link, a folder link on the way.
    const std::optional<LocalPath::FileIdentity> id = LocalPath::identity(key);
    if (!id)
        return -1;
    // An entry here can be out of date, as removing a row leaves it in place. That is why a hit is
    // never taken as it is: the key must still be in m_at, and the row's file must still have this
    // identity.
    const auto known = m_byIdentity.constFind(FileKey{int(kind), id->first, id->second});
    if (known == m_byIdentity.cend()) {
        // Through links to the row's own name, whose file was replaced since it was seen.
        const QString canonical = LocalPath::canonical(key);
        // Example: the row is /d/a.las, /d/b.las links to it, and a.las was replaced after
        // listing. The new identity is unknown, but the canonical path of b.las is /d/a.las, which
        // m_at holds. When the canonical path equals `spelt`, m_at was already asked above.
        const int i = canonical == spelt ? -1 : m_at.value(RowKey(int(kind), canonical), -1);
        return i >= 0 && LocalPath::identity(m_rows[i].row.key) == id ? i : -1;
    }
    const int i = m_at.value(RowKey(int(kind), *known), -1);
    // The row's own name still leads to that file (it was not replaced or removed since).
    return i >= 0 && LocalPath::identity(m_rows[i].row.key) == id ? i : -1;
}

// Stores the row's lookup key and not its position, so rows may move without this map being
// touched. Noting the same file again overwrites the former entry.
void ProjectModel::noteIdentity(ProjectRowKind kind, const QString& key)
{
    if (!isFileKind(kind))
        return;
    if (const std::optional<LocalPath::FileIdentity> id = LocalPath::identity(key))
        m_byIdentity.insert(FileKey{int(kind), id->first, id->second}, lookupKey(kind, key));
}

QString ProjectModel::listedKey(ProjectRowKind kind, const QString& path) const
{
    const int i = indexOf(kind, path);
    return i < 0 ? QString() : m_rows[i].row.key;
}

// Only inserts, so positions of rows that moved are overwritten, but the key of a removed row
// stays. Callers take such keys out of m_at themselves.
void ProjectModel::reindexFrom(int first)
{
    for (int i = first; i < m_rows.size(); ++i)
        m_at.insert(RowKey(int(m_rows[i].row.kind), lookupKey(m_rows[i].row.kind, m_rows[i].row.key)), i);
}

// Lists a new row or updates the one already there; either way the state and reason end up as
// given, within the rules of setRowState. An empty key is refused, which removeRows relies on when
// it marks rows by clearing their key.
void ProjectModel::listRow(ProjectRowKind kind, const QString& key, ProjectRowState state, const QString& reason)
{
    if (key.isEmpty())
        return;
    const int listed = indexOf(kind, key);
    if (listed < 0) {
        // The position is taken before the append: with 3 rows listed, the new one goes to
        // position 3.
        m_at.insert(RowKey(int(kind), lookupKey(kind, key)), int(m_rows.size()));
        m_rows.append(Row{SProjectRow{kind, key, state, reason, {}, std::nullopt, {}}, nullptr});
    }
    // The row keeps the spelling it was first listed by; its file is found by any other.
    const QString rowKey = listed < 0 ? key : m_rows[listed].row.key;
    noteIdentity(kind, rowKey);
    setRowState(kind, rowKey, state, reason);
    // A new row was appended with its state already set, so setRowState saw no change from or to
    // Edited and did not call workChanged. It is called here instead.
    if (listed < 0 && state == ProjectRowState::Edited)
        workChanged();
}

// Returns false when no such row is listed. workChanged is called only when the row enters or
// leaves Edited, since other states hold no unsaved work.
bool ProjectModel::setRowState(ProjectRowKind kind, const QString& key, ProjectRowState state, const QString& reason)
{
    const int i = indexOf(kind, key);
    if (i < 0)
        return false;
    SProjectRow& row = m_rows[i].row;
    // Read now: its file may be another than when it was listed (there only now, or replaced).
    if (state == ProjectRowState::Read)
        noteIdentity(kind, row.key);
    // A cloud's class edits end only through setEdited: read again (shown once more), the
    // row still holds them.
    const bool classEdits = kind == ProjectRowKind::Cloud || kind == ProjectRowKind::Download;
    const bool wasEdited = row.state == ProjectRowState::Edited;
    // Example: an Edited cloud told Read stays Edited, while told Missing it becomes Missing and
    // loses its edits from the account. An Edited row of another kind told Read does become Read.
    if (!(classEdits && state == ProjectRowState::Read && row.state == ProjectRowState::Edited))
        row.state = state;
    if (wasEdited != (row.state == ProjectRowState::Edited))
        workChanged();
    row.reason = reason;
    if (state == ProjectRowState::Missing || state == ProjectRowState::Failed) {
        // The first framing waits no more for it; read later, it is framed as any cloud.
        row.waits.framesAgain = false;
        row.waits.keepsCamera = false;
    }
    // takeDownloadRow looks at boxAsked alone and not at the state. Left set on a row that is no
    // longer Missing, it would let the next download take that row's place.
    if (state != ProjectRowState::Missing)
        row.waits.boxAsked = false;
    return true;
}

// Replaces all the flags at once, so a caller that wants to change one starts from the row's
// current waits.
bool ProjectModel::setWaits(ProjectRowKind kind, const QString& key, const SRowWaits& waits)
{
    const int i = indexOf(kind, key);
    if (i < 0)
        return false;
    m_rows[i].row.waits = waits;
    return true;
}

bool ProjectModel::setBox(ProjectRowKind kind, const QString& key, const SDoubleBBox& box)
{
    const int i = indexOf(kind, key);
    if (i < 0)
        return false;
    m_rows[i].row.box = box;
    return true;
}

bool ProjectModel::setKeptKeys(ProjectRowKind kind, const QString& key, const QList<QPair<QString, QVariant>>& keys)
{
    const int i = indexOf(kind, key);
    if (i < 0)
        return false;
    m_rows[i].row.keptKeys = keys;
    return true;
}

bool ProjectModel::isEdited(ProjectRowKind kind, const QString& key) const
{
    const int i = indexOf(kind, key);
    return i >= 0 && m_rows[i].row.state == ProjectRowState::Edited;
}

// Edited counts as read as well, because setEdited turns only a Read row into an Edited one.
bool ProjectModel::isRead(ProjectRowKind kind, const QString& key) const
{
    const int i = indexOf(kind, key);
    return i >= 0
        && (m_rows[i].row.state == ProjectRowState::Read || m_rows[i].row.state == ProjectRowState::Edited);
}

// Moves only between Read and Edited. A row that is Missing, Failed or Waiting has nothing read
// that could be edited and stays as it is, without a call of workChanged.
void ProjectModel::setEdited(ProjectRowKind kind, const QString& key, bool edited)
{
    const int i = indexOf(kind, key);
    if (i < 0)
        return;
    ProjectRowState& state = m_rows[i].row.state;
    if (edited && state == ProjectRowState::Read)
        state = ProjectRowState::Edited;
    else if (!edited && state == ProjectRowState::Edited)
        state = ProjectRowState::Read;
    else
        return;
    workChanged();
}

void ProjectModel::removeRow(ProjectRowKind kind, const QString& key)
{
    const int i = indexOf(kind, key);
    if (i < 0)
        return;
    // The hash keys are built from the row's own key, as `key` may be another spelling of the
    // file. This comes before removeAt, after which position i belongs to the next row.
    m_at.remove(RowKey(int(kind), lookupKey(kind, m_rows[i].row.key)));
    m_switchedOff.remove(RowKey(int(kind), lookupKey(kind, m_rows[i].row.key)));
    const bool wasEdited = m_rows[i].row.state == ProjectRowState::Edited;
    m_rows.removeAt(i);
    // Only the rows after it moved: the panel removes from the last row up, so mostly none.
    reindexFrom(i);
    if (wasEdited)
        workChanged();
}

void ProjectModel::removeRows(ProjectRowKind kind, const QStringList& keys)
{
    if (keys.size() == 1) {
        removeRow(kind, keys.first());
        return;
    }
    // Rows are first only marked, so that the positions in m_at stay right while the keys are
    // looked up, then erased in one pass. Example: of 6 rows, those at 4 and 2 go; first ends at
    // 2, and only the rows from there on are numbered again. If no key is found, first stays at
    // the row count and nothing is erased.
    int first = int(m_rows.size());
    for (const QString& key : keys) {
        const int at = indexOf(kind, key);
        if (at < 0)
            continue;
        first = std::min(first, at);
        m_at.remove(RowKey(int(kind), lookupKey(kind, m_rows[at].row.key)));
        m_switchedOff.remove(RowKey(int(kind), lookupKey(kind, m_rows[at].row.key)));
        m_rows[at].row.key.clear(); // marked: no listed row has an empty key
    }
    const auto gone = [kind](const Row& r) { return r.row.kind == kind && r.row.key.isEmpty(); };
    m_rows.erase(std::remove_if(m_rows.begin() + std::min(first, int(m_rows.size())), m_rows.end(), gone),
                 m_rows.end());
    reindexFrom(first);
    workChanged();
}

void ProjectModel::removeRows(ProjectRowKind kind)
{
    m_switchedOff.removeIf([kind](const RowKey& k) { return k.first == int(kind); });
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [kind](const Row& r) { return r.row.kind == kind; }),
                 m_rows.end());
    // Rows of this kind may have stood anywhere, and reindexFrom does not take out old keys, so
    // the map is emptied and filled again from the start.
    m_at.clear();
    reindexFrom(0);
    workChanged();
}

std::optional<SProjectRow> ProjectModel::row(ProjectRowKind kind, const QString& key) const
{
    const int i = indexOf(kind, key);
    return i < 0 ? std::nullopt : std::optional<SProjectRow>(m_rows[i].row);
}

QVector<SProjectRow> ProjectModel::rows(ProjectRowKind kind) const
{
    QVector<SProjectRow> found;
    for (const Row& r : m_rows)
        if (r.row.kind == kind)
            found << r.row;
    return found;
}

QStringList ProjectModel::keys(ProjectRowKind kind) const
{
    QStringList found;
    for (const Row& r : m_rows)
        if (r.row.kind == kind)
            found << r.row.key;
    return found;
}

// Waiting rows are left out: they have neither failed nor been found missing yet.
QStringList ProjectModel::keysNotRead(ProjectRowKind kind) const
{
    QStringList found;
    for (const Row& r : m_rows)
        if (r.row.kind == kind
            && (r.row.state == ProjectRowState::Missing || r.row.state == ProjectRowState::Failed))
            found << r.row.key;
    return found;
}

QStringList ProjectModel::keysAsked(ProjectRowKind kind) const
{
    QStringList found;
    for (const Row& r : m_rows)
        if (r.row.kind == kind && r.row.waits.asked)
            found << r.row.key;
    return found;
}

QStringList ProjectModel::rowsToWrite(ProjectRowKind kind, const QStringList& read) const
{
    // One file is one row of the file, however often and however spelt the list holds it.
    QStringList written;
    QSet<QString> listed;
    const auto add = [&](const QString& key) {
        // Both the listed row's key and another spelling of its file lead to the same `one`, so
        // the second is dropped. What is written is the first spelling met, and the read keys come
        // before those not read. A key with no row stands for itself.
        const QString known = listedKey(kind, key);
        const QString one = lookupKey(kind, known.isEmpty() ? key : known);
        if (listed.contains(one))
            return;
        listed.insert(one);
        written << key;
    };
    for (const QString& key : read)
        add(key);
    for (const QString& key : keysNotRead(kind))
        add(key);
    return written;
}

// Kept apart from the rows, so a key can be remembered before it is listed. It is matched by its
// absolute path only, not by the file's identity as indexOf does.
void ProjectModel::keepSwitchedOff(ProjectRowKind kind, const QString& key, bool off)
{
    if (off && !key.isEmpty())
        m_switchedOff.insert(RowKey(int(kind), lookupKey(kind, key)));
    else
        m_switchedOff.remove(RowKey(int(kind), lookupKey(kind, key)));
}

bool ProjectModel::keptSwitchedOff(ProjectRowKind kind, const QString& key) const
{
    return m_switchedOff.contains(RowKey(int(kind), lookupKey(kind, key)));
}

// Reads and forgets in one step: a second call for the same key returns false.
bool ProjectModel::takeSwitchedOff(ProjectRowKind kind, const QString& key)
{
    return m_switchedOff.remove(RowKey(int(kind), lookupKey(kind, key)));
}

void ProjectModel::clear()
{
    m_rows.clear();
    m_at.clear();
    m_switchedOff.clear();
    m_byIdentity.clear();
    m_camerasHeld = true;
    // The sources are told after the rows are gone, so one that asks the model from projectCleared
    // finds it empty. They stay registered for the next project.
    for (IUnsavedWorkSource* source : std::as_const(m_sources))
        source->projectCleared();
    workChanged();
}

// The shared pointer also marks which rows belong together: connectionOpened compares the
// pointers, not the boxes. A connection already listed keeps its state, so it holds the others up
// only if it is Waiting.
void ProjectModel::awaitConnections(const QStringList& names, const QList<SDoubleBBox>& boxes)
{
    // One list shared by the rows: it goes with the last of them.
    auto shared = std::make_shared<QList<SDoubleBBox>>(boxes);
    for (const QString& name : names) {
        if (indexOf(ProjectRowKind::ServerConnection, name) < 0)
            listRow(ProjectRowKind::ServerConnection, name, ProjectRowState::Waiting);
        if (const int i = indexOf(ProjectRowKind::ServerConnection, name); i >= 0) // a name no row can have
            m_rows[i].boxesWhenConnected = shared;
    }
}

// Hands out the boxes once, when the last Waiting connection of the group opens. Example: with A
// and B awaited, A opening returns an empty list and B opening returns all boxes. A connection
// that Failed is not Waiting and does not hold them back.
QList<SDoubleBBox> ProjectModel::connectionOpened(const QString& name)
{
    const int i = indexOf(ProjectRowKind::ServerConnection, name);
    if (i < 0) {
        // Made since the project was opened: no project file holds it yet.
        listRow(ProjectRowKind::ServerConnection, name, ProjectRowState::Edited);
        return {};
    }
    if (m_rows[i].row.state != ProjectRowState::Edited) // one made this run, open again
        m_rows[i].row.state = ProjectRowState::Read;
    m_rows[i].row.reason.clear();
    const std::shared_ptr<QList<SDoubleBBox>> boxes = std::exchange(m_rows[i].boxesWhenConnected, nullptr);
    if (!boxes)
        return {};
    for (const Row& r : std::as_const(m_rows))
        if (r.boxesWhenConnected == boxes && r.row.state == ProjectRowState::Waiting)
            return {};
    // Taken from the other rows of the group too: a connection that failed and opens later must
    // not hand out the same boxes a second time.
    for (Row& r : m_rows)
        if (r.boxesWhenConnected == boxes)
            r.boxesWhenConnected.reset();
    // The project's downloads not there whose boxes go out now: the next downloads take
    // their places.
    for (Row& r : m_rows)
        if (r.row.kind == ProjectRowKind::Download && r.row.state == ProjectRowState::Missing && r.row.box
            && std::any_of(boxes->cbegin(), boxes->cend(), [&](const SDoubleBBox& b) { return sameBox(b, *r.row.box); }))
            r.row.waits.boxAsked = true;
    return *boxes;
}

QString ProjectModel::downloadStarted(const QString& key)
{
    downloadEnded(); // one download runs at a time
    const QString replaced = takeDownloadRow(key);
    // Looked up only now, because takeDownloadRow may have removed one row and appended another.
    if (const int i = indexOf(ProjectRowKind::Download, key); i >= 0)
        m_rows[i].row.waits.downloading = true;
    return replaced;
}

// Returns the key of the row that gave up its place, or an empty string. Example: "old" is Missing
// with boxAsked set and a box; a download "new" removes "old", is listed at the end with that box,
// and "old" is returned. A key already listed just goes back to Waiting and replaces nothing.
QString ProjectModel::takeDownloadRow(const QString& key)
{
    if (indexOf(ProjectRowKind::Download, key) >= 0) {
        setRowState(ProjectRowKind::Download, key, ProjectRowState::Waiting);
        return QString();
    }
    // The row taken goes, and the new one is listed with its box: through the model's own
    // steps, so that every row stays found by its kind and key.
    QString replaced;
    std::optional<SDoubleBBox> box;
    for (const Row& r : std::as_const(m_rows))
        if (r.row.kind == ProjectRowKind::Download && r.row.waits.boxAsked) {
            // Copied out of the row, as removeRow destroys it before the new one is listed.
            replaced = r.row.key;
            box = r.row.box;
            break;
        }
    if (!replaced.isEmpty())
        removeRow(ProjectRowKind::Download, replaced);
    listRow(ProjectRowKind::Download, key, ProjectRowState::Waiting);
    if (box)
        setBox(ProjectRowKind::Download, key, *box);
    return replaced;
}

void ProjectModel::downloadEnded()
{
    for (Row& r : m_rows)
        if (r.row.kind == ProjectRowKind::Download)
            r.row.waits.downloading = false;
}

QStringList ProjectModel::awaitedConnections() const
{
    QStringList names;
    for (const Row& r : m_rows)
        if (r.row.kind == ProjectRowKind::ServerConnection && r.row.state == ProjectRowState::Waiting)
            names << r.row.key;
    return names;
}

// The rows of one awaitConnections call share one list, so the first Waiting row that has it is
// enough.
QList<SDoubleBBox> ProjectModel::awaitedBoxes() const
{
    for (const Row& r : m_rows)
        if (r.boxesWhenConnected && r.row.state == ProjectRowState::Waiting)
            return *r.boxesWhenConnected;
    return {};
}

// Sources are not owned and are called through the kept pointer, so each must be taken out with
// removeWorkSource before it is destroyed. Null and a source already listed are ignored.
void ProjectModel::addWorkSource(IUnsavedWorkSource* source)
{
    if (source && !m_sources.contains(source))
        m_sources << source;
}

void ProjectModel::removeWorkSource(const IUnsavedWorkSource* source) { m_sources.removeAll(source); }

UnsavedWork ProjectModel::heldWork() const
{
    UnsavedWork held;
    for (const IUnsavedWorkSource* source : m_sources)
        source->addUnsavedWork(held);
    // The rows say their own changes: a cloud's or download's class edits (its row is the one
    // account of them, whatever the editor holds), a WMS source's or the sheet's changes.
    for (const Row& r : m_rows) {
        if (r.row.state != ProjectRowState::Edited)
            continue;
        if (r.row.kind == ProjectRowKind::Cloud || r.row.kind == ProjectRowKind::Download) {
            // A source may have named this cloud already; without the test it would be counted
            // twice.
            if (!held.editedClouds.contains(r.row.key))
                held.editedClouds << r.row.key;
        } else if (r.row.kind == ProjectRowKind::WmsSource)
            held.changedWmsSources << r.row.key;
        else if (r.row.kind == ProjectRowKind::ServerConnection)
            held.addedConnections << r.row.key;
        else if (r.row.kind == ProjectRowKind::Sheet)
            held.sheetItemsChanged = true;
    }
    return held;
}

// Replacing a file is judged by the role that file has in the project alone, so the held work is
// not gathered for it.
UnsavedWork ProjectModel::unsavedWork(DiscardingAction action, const QString& name) const
{
    if (action == DiscardingAction::ReplaceFile) {
        UnsavedWork replaced = shareOf(action, name, UnsavedWork());
        replaced.replacedRole = roleOfFile(name);
        return replaced;
    }
    return shareOf(action, name, heldWork());
}

// Empty when the project does not use the file. The rows are asked before the sources, and the
// first role found is returned. As indexOf follows identities, a cloud is recognized through a
// link to it as well.
QString ProjectModel::roleOfFile(const QString& path) const
{
    if (path.isEmpty())
        return QString();
    const auto words = [](const char* text) { return QCoreApplication::translate("ProjectModel", text); };
    const std::pair<ProjectRowKind, const char*> roles[] = {
        {ProjectRowKind::Cloud, QT_TRANSLATE_NOOP("ProjectModel", "a point cloud")},
        {ProjectRowKind::Raster, QT_TRANSLATE_NOOP("ProjectModel", "a raster")},
        {ProjectRowKind::MarkerFile, QT_TRANSLATE_NOOP("ProjectModel", "a marker file")},
        {ProjectRowKind::Mission, QT_TRANSLATE_NOOP("ProjectModel", "the mission")},
    };
    for (const auto& [kind, role] : roles)
        if (indexOf(kind, path) >= 0)
            return words(role);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const IUnsavedWorkSource* source : m_sources)
        if (const QString role = source->roleOfFile(absolute); !role.isEmpty())
            return role;
    return QString();
}

// `dialogAsked` says that a file dialog has already asked about overwriting. Then a file without a
// role passes with no second question, but a listed cloud is still asked about, since the dialog
// could not know of its role.
bool ProjectModel::mayReplace(const QString& path, bool dialogAsked)
{
    if (!LocalPath::exists(path) || (dialogAsked && roleOfFile(path).isEmpty()))
        return true;
    return mayDiscard(DiscardingAction::ReplaceFile, path);
}

// Picks from `held` what the action would lose, without looking at the rows. Names are compared as
// plain strings, so `name` has to be spelt as in `held`, which for clouds from the rows is the
// row's own key.
UnsavedWork ProjectModel::shareOf(DiscardingAction action, const QString& name, const UnsavedWork& held)
{
    if (action == DiscardingAction::ReplaceFile) {
        UnsavedWork replaced;
        replaced.replacedFile = name;
        return replaced;
    }
    // What the action takes of it.
    UnsavedWork work;
    switch (action) {
    case DiscardingAction::RemoveCloud:
        if (held.editedClouds.contains(name))
            work.editedClouds << name;
        return work;
    case DiscardingAction::RemoveAllClouds:
        work.editedClouds = held.editedClouds;
        return work;
    case DiscardingAction::DeleteAllMarkers:
        work.changedMarkerFiles = held.changedMarkerFiles;
        work.ownMarkersChanged = held.ownMarkersChanged;
        work.renamedGroups = held.renamedGroups;
        return work;
    case DiscardingAction::RemoveMarkers:
        // `name`: the marker file whose markers go; empty for the markers of no file. A renamed
        // group is said with the file it stands in.
        if (name.isEmpty())
            work.ownMarkersChanged = held.ownMarkersChanged;
        else if (held.changedMarkerFiles.contains(name))
            work.changedMarkerFiles << name;
        if (work.ownMarkersChanged || !work.changedMarkerFiles.isEmpty())
            work.renamedGroups = held.renamedGroups;
        return work;
    case DiscardingAction::DeleteSheetItems:
        work.sheetItemsChanged = held.sheetItemsChanged;
        return work;
    case DiscardingAction::RemoveWmsSource:
        if (held.changedWmsSources.contains(name))
            work.changedWmsSources << name;
        return work;
    case DiscardingAction::RemoveAllWmsSources:
        work.changedWmsSources = held.changedWmsSources;
        return work;
    case DiscardingAction::LoadClassTable:
        work.classTableEdited = held.classTableEdited;
        return work;
    case DiscardingAction::RemoveServerConnection:
        if (held.addedConnections.contains(name))
            work.addedConnections << name;
        return work;
    case DiscardingAction::RemoveServerConnections:
        work.addedConnections = held.addedConnections;
        return work;
    case DiscardingAction::RemoveAllDownloads: // its parts say what it takes
    case DiscardingAction::RemoveAllRasters:   // a raster holds nothing no file keeps
    case DiscardingAction::ClearCache:         // only with no cloud listed
        return work;
    case DiscardingAction::Exit:
        return held;
    case DiscardingAction::OpenProject:
    case DiscardingAction::OpenDropped:
    case DiscardingAction::NewProject:
        work = held;
        work.exportsRunning = 0; // they go on
        return work;
    case DiscardingAction::RemoveRows: // asked for its parts (mayDiscard of parts)
    case DiscardingAction::ReplaceFile:
        break;
    }
    return work;
}

UnsavedWork ProjectModel::unsavedWork(const QVector<SDiscardPart>& parts) const
{
    // What the parts hold is gathered once, whatever their number.
    const UnsavedWork held = heldWork();
    UnsavedWork work;
    for (const SDiscardPart& part : parts)
        work.add(shareOf(part.action, part.name, held));
    return work;
}

void ProjectModel::workKept()
{
    // Cloud and Download rows are passed over: their class edits end through setEdited, not by the
    // project being kept.
    for (Row& r : m_rows)
        if (r.row.state == ProjectRowState::Edited
            && (r.row.kind == ProjectRowKind::WmsSource || r.row.kind == ProjectRowKind::Sheet
                || r.row.kind == ProjectRowKind::ServerConnection))
            r.row.state = ProjectRowState::Read;
    for (IUnsavedWorkSource* source : std::as_const(m_sources))
        source->workKept();
    // Called once, after both rows and sources are settled, so that a listener asking for the held
    // work gets the final state.
    workChanged();
}

// A row counts in any state, even Missing: it is still part of the project.
bool ProjectModel::holdsData() const
{
    if (!m_rows.isEmpty())
        return true;
    return std::any_of(m_sources.cbegin(), m_sources.cend(),
                       [](const IUnsavedWorkSource* s) { return s->holdsData(); });
}

bool ProjectModel::mayDiscard(const QVector<SDiscardPart>& parts)
{
    if (parts.isEmpty())
        return true;
    // A single part is asked under its own action, so the question fits it. Several go under
    // RemoveRows as one question, with their names joined by line breaks.
    if (parts.size() == 1)
        return mayDiscard(parts[0].action, parts[0].name);
    const std::optional<DiscardQuestion> asked =
        unsavedWork(parts).question(DiscardingAction::RemoveRows, holdsData());
    if (!asked)
        return true;
    QStringList names;
    for (const SDiscardPart& part : parts)
        names << part.name;
    return ask(DiscardingAction::RemoveRows, names.join(QLatin1Char('\n')), *asked);
}

// The parts say what would be lost, while `action` sets the wording and is what the asker is told.
// An empty list is still put to question(), unlike in the overload without an action.
bool ProjectModel::mayDiscard(DiscardingAction action, const QVector<SDiscardPart>& parts)
{
    const std::optional<DiscardQuestion> asked = unsavedWork(parts).question(action, holdsData());
    if (!asked)
        return true;
    QStringList names;
    for (const SDiscardPart& part : parts)
        names << part.name;
    return ask(action, names.join(QLatin1Char('\n')), *asked);
}

// Without an asker the answer is No as well, so work is not given up unasked.
bool ProjectModel::ask(DiscardingAction action, const QString& name, const DiscardQuestion& question)
{
    // One question at a time: a door reached while it is up (a command arriving meanwhile, a
    // close the window is sent) is answered No, so nothing goes on a question not answered.
    if (m_asking || !m_asker)
        return false;
    // Set back on every way out, an exception included; otherwise each later question would be
    // answered No.
    const QScopedValueRollback<bool> asking(m_asking, true);
    return m_asker->askDiscard(action, name, question);
}

// No question means that nothing stands in the way, and the action may go on at once.
bool ProjectModel::mayDiscard(DiscardingAction action, const QString& name)
{
    const std::optional<DiscardQuestion> asked = unsavedWork(action, name).question(action, holdsData());
    if (!asked)
        return true;
    return ask(action, name, *asked);
}

#pragma once
// The project as the user has it, knowing no window: the rows it lists of every kind, each
// with its state (read, waiting, missing, failed, edited), the waits that live on them (a
// cloud's or download's framing and camera, the server downloads' connections), and
// the one door every removal or replacement goes through. A row the project lists stays until
// the user removes it (or the project is cleared or replaced): a file not there today keeps
// its row, and the project file is written with it. The rows whose data the project file
// itself holds (WMS sources, the sheet) and the clouds and downloads holding class edits are
// Edited while they hold a change no file keeps; the other parts that hold unsaved work (the
// panel's markers and exports, the class table) report it through IUnsavedWorkSource; the
// window answers the one question through IDiscardAsker.
// GUI thread only.
#include "Common/GeometryStructs.h"
#include "Common/UnsavedWork.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

enum class ProjectRowKind { Cloud, Download, Raster, WmsSource, MarkerFile, Mission, ServerConnection, Sheet };

enum class ProjectRowState {
    Read,    // its data is in the project
    Waiting, // asked for: being read, converted or connected
    Missing, // its file is not there: read when it is there again
    Failed,  // its file is there and could not be read
    Edited,  // read, and changed since a file last kept it
};

// The key of the sheet's row: the project has one sheet.
inline constexpr char kSheetRow[] = "sheet";

// What a cloud's or a server download's row waits for. It lives on the row, so it leaves
// with the row by whichever way the row goes. A Missing row is read when it is opened again.
struct SRowWaits {
    bool asked = false;       // asked for by name (the command line, a project) since the project was cleared
    bool framesAgain = false; // the views' first framing frames again once it is read
    bool keepsCamera = false; // of a project with cameras: keeps the camera once read, frames nothing
    bool boxAsked = false;    // a project's download not there: its box was asked of its server again
    bool downloading = false; // a download's: the one download running is of this row
};

struct SProjectRow {
    ProjectRowKind kind = ProjectRowKind::Cloud;
    QString key; // a file's path; a download's or connection's or source's name; kSheetRow
    ProjectRowState state = ProjectRowState::Waiting;
    QString reason; // why it is missing or failed
    SRowWaits waits;
    // A download's box as the project file gave it (absolute, as written): written back
    // while the download's own box is not read.
    std::optional<SDoubleBBox> box;
    // A server connection's keys as the project file gave them (its password left out):
    // written back as they are while its connection is not open.
    QList<QPair<QString, QVariant>> keptKeys;
};

// A part of the project that may hold work no file keeps yet. It says what it holds; the
// model decides what each action would throw away of it.
class IUnsavedWorkSource {
public:
    virtual ~IUnsavedWorkSource() = default;
    // Adds the work this part holds that no file keeps yet to `work`.
    virtual void addUnsavedWork(UnsavedWork& work) const = 0;
    // The project file was written or read with its data part: it holds this part as it is.
    virtual void workKept() {}
    // The project was cleared (New, or before another is opened): what it holds of this part
    // is none.
    virtual void projectCleared() {}
    // The part holds anything the user opened or made (New project asks nothing of an empty one).
    virtual bool holdsData() const { return false; }
    // What the file at `path` (absolute) is to this part, in the user's words ("a marker
    // file"), when it reads its data from there; empty when it reads nothing from there.
    virtual QString roleOfFile(const QString& path) const
    {
        (void)path;
        return QString();
    }
};

// One removal of what the user took at once: the action and what it takes (as for
// ProjectModel::mayDiscard).
struct SDiscardPart {
    DiscardingAction action;
    QString name;
};

// Who answers the project's question (the window, with its dialogs; a test, with its answers).
class IDiscardAsker {
public:
    virtual ~IDiscardAsker() = default;
    // The question `action` asks before it takes `name` (as given to ProjectModel::mayDiscard;
    // RemoveRows with the names of its parts, one a line); true for Yes.
    virtual bool askDiscard(DiscardingAction action, const QString& name, const DiscardQuestion& question) = 0;
};

class ProjectModel {
public:
    ProjectModel() = default;
    ProjectModel(const ProjectModel&) = delete;
    ProjectModel& operator=(const ProjectModel&) = delete;

    // ---- rows ----
    // The row of that kind and key is listed (at the end) with that state; a row already
    // listed keeps its place and takes the state.
    void listRow(ProjectRowKind kind, const QString& key, ProjectRowState state = ProjectRowState::Waiting,
                 const QString& reason = QString());
    // The state of a listed row; false when none is listed. A row that is missing or failed
    // frames nothing and keeps no camera when it is read later.
    bool setRowState(ProjectRowKind kind, const QString& key, ProjectRowState state,
                     const QString& reason = QString());
    // A listed row's waits and its kept box; false when none is listed.
    bool setWaits(ProjectRowKind kind, const QString& key, const SRowWaits& waits);
    bool setBox(ProjectRowKind kind, const QString& key, const SDoubleBBox& box);
    bool setKeptKeys(ProjectRowKind kind, const QString& key, const QList<QPair<QString, QVariant>>& keys);
    // Read, or read and edited: its data is in the project.
    bool isRead(ProjectRowKind kind, const QString& key) const;
    // Class edits no file keeps yet (`edited`) make a read row Edited, and their end Read again:
    // a cloud's or download's Edited row is the one account of its class edits (read again, it
    // stays Edited).
    void setEdited(ProjectRowKind kind, const QString& key, bool edited);
    bool isEdited(ProjectRowKind kind, const QString& key) const;
    // The user removed the row (or it left the panel by any way): it, and what waits on it, go.
    void removeRow(ProjectRowKind kind, const QString& key);
    // The rows of those keys leave together, in one pass however many they are (a removed
    // range of the panel's rows); keys not listed are ignored.
    void removeRows(ProjectRowKind kind, const QStringList& keys);
    void removeRows(ProjectRowKind kind);
    std::optional<SProjectRow> row(ProjectRowKind kind, const QString& key) const;
    // The key of the row listing the file `path` names, however either is spelt ("./", "sub/..",
    // a link, a hard link: the same file by its device and inode, or the same cleaned absolute
    // path for a file not there); empty when none lists it. Every look-up of a row of a file
    // (a cloud, a raster, a marker file, the mission) goes this way: one file is one row.
    QString listedKey(ProjectRowKind kind, const QString& path) const;
    // The rows of a kind in the order they were listed: what the project file holds of it.
    QVector<SProjectRow> rows(ProjectRowKind kind) const;
    QStringList keys(ProjectRowKind kind) const;
    // Those listed and not read: missing or failed.
    QStringList keysNotRead(ProjectRowKind kind) const;
    // Those asked for by name since the project was cleared.
    QStringList keysAsked(ProjectRowKind kind) const;
    // What the project file holds of a kind: the rows read (in the order their list holds
    // them), then those listed and not read, which stay until the user removes them.
    QStringList rowsToWrite(ProjectRowKind kind, const QStringList& read) const;
    // A new project: every row and every wait goes (the sources and the asker stay).
    void clear();

    // ---- what the user switched off ----
    // The project file keeps that cloud or raster switched off: once it is read it is shown
    // unticked (takeSwitchedOff), and until then it is written switched off. Kept by kind
    // and key, as the project gives it before its row is listed; it goes with the row.
    void keepSwitchedOff(ProjectRowKind kind, const QString& key, bool off);
    bool keptSwitchedOff(ProjectRowKind kind, const QString& key) const;
    // True once for a row the project keeps switched off, as it is shown.
    bool takeSwitchedOff(ProjectRowKind kind, const QString& key);

    // ---- the views' cameras ----
    // The views' cameras are the project's, unless it was read without cameras of its own and
    // no view has been framed on its data since: then the project file gets none, so that the
    // window's default camera is never stored for data no view has shown. A new project's
    // cameras are the ones the user sets.
    void setCamerasHeld(bool held) { m_camerasHeld = held; }
    bool camerasHeld() const { return m_camerasHeld; }

    // ---- waits: a project's server downloads wait for its connections ----
    // The connections of a project being opened are listed waiting (one listed already keeps
    // its state: a login the user declined is not awaited); `boxes` (absolute) are
    // downloaded once all of them that are still awaited are back.
    void awaitConnections(const QStringList& names, const QList<SDoubleBBox>& boxes);
    // The connection of that name is open: its row is read; the boxes the project waited for
    // when no other of its connections is awaited any more (once), else none.
    QList<SDoubleBBox> connectionOpened(const QString& name);
    // A server download of that name started: it is listed waiting. It takes the row of the
    // first project download not there whose box its server was asked for again, and that
    // row's box; returns that row's key (which the caller's tree row still shows), or empty
    // when it takes none. The one download running is this row's from now on: its removal,
    // and no other row's, stops it.
    QString downloadStarted(const QString& key);
    // The download running ended (its data came): no row's download runs.
    void downloadEnded();
    // The connections still awaited, and the boxes waiting for them.
    QStringList awaitedConnections() const;
    QList<SDoubleBBox> awaitedBoxes() const;

    // ---- the one door ----
    // Called after the rows' own unsaved work may have changed (a row became Edited or left
    // that state, the project was kept or cleared); null for none.
    void setWorkListener(std::function<void()> listener) { m_workListener = std::move(listener); }
    void addWorkSource(IUnsavedWorkSource* source);
    void removeWorkSource(const IUnsavedWorkSource* source);
    void setAsker(IDiscardAsker* asker) { m_asker = asker; }
    // What `action` would throw away that no file keeps yet: `name` is what a removal takes
    // (a cloud, a marker file or group, a sheet's items) or the file a save replaces.
    UnsavedWork unsavedWork(DiscardingAction action, const QString& name = QString()) const;
    bool holdsData() const;
    // What the file at `path` is to the project, in the user's words ("a point cloud", "a
    // raster", "the mission", "a marker file"), when the project lists it; empty when not. A
    // save onto a listed file asks through mayDiscard(ReplaceFile, path), also when its file
    // dialog asked its own question (which knows nothing of the project).
    QString roleOfFile(const QString& path) const;
    // A save would replace `path`, a file that is there: true to go on. `dialogAsked`: the file
    // dialog asked of that very name, so that only a listed file is asked of again.
    bool mayReplace(const QString& path, bool dialogAsked);
    // The project file was written (not exported) or read with its data part: its WMS sources
    // and sheet are as it holds them (Edited rows of theirs are Read).
    void workKept();
    // Every removal or replacement asks here first: true when nothing would be lost and the
    // action has no question of its own, or the user said Yes. Nothing is discarded here: the
    // caller drops what it removes. Without an asker the answer is No whenever something
    // would be asked (nothing is thrown away unasked), and so it is while the question of
    // another door is up (one question at a time).
    bool mayDiscard(DiscardingAction action, const QString& name = QString());
    // The same for removals the user made at once (a selection of rows of several kinds): the
    // work all of them take is named in one question, so that No keeps every one of them. One
    // part asks as its own action; several ask as RemoveRows, and nothing when none loses work.
    UnsavedWork unsavedWork(const QVector<SDiscardPart>& parts) const;
    bool mayDiscard(const QVector<SDiscardPart>& parts);
    // A removal of a whole group whose work lies in `parts` (the group's rows that hold
    // any): asked in `action`'s words, its plain question when no part holds work.
    bool mayDiscard(DiscardingAction action, const QVector<SDiscardPart>& parts);

private:
    int indexOf(ProjectRowKind kind, const QString& key) const;
    // The rows of these kinds are files: found by what the file is, not by its spelling.
    static bool isFileKind(ProjectRowKind kind);
    // The key a row is found by in m_at: a file's cleaned absolute path, a name as it is.
    static QString lookupKey(ProjectRowKind kind, const QString& key);
    // A file row's identity is noted where it is found by it.
    void noteIdentity(ProjectRowKind kind, const QString& key);
    // downloadStarted's row: the listed one, or the one of the key listed anew (taking the row
    // of a project download not there); returns the key of the row taken, or empty.
    QString takeDownloadRow(const QString& key);
    // The work every part holds that no file keeps yet, and what `action` takes of it.
    UnsavedWork heldWork() const;
    static UnsavedWork shareOf(DiscardingAction action, const QString& name, const UnsavedWork& held);
    bool ask(DiscardingAction action, const QString& name, const DiscardQuestion& question);
    // m_at again from `first` on, after rows before it left or the rows were filtered.
    void reindexFrom(int first);

    struct Row {
        SProjectRow row;
        // A connection row of a project being opened: the boxes downloaded once no
        // connection sharing them waits (shared by the project's connection rows).
        std::shared_ptr<QList<SDoubleBBox>> boxesWhenConnected;
    };
    QVector<Row> m_rows;
    // Where each row of m_rows is, by (kind, key): a project of ten thousand clouds looks a
    // row up in one step. Kept in step with m_rows by every change of it.
    using RowKey = std::pair<int, QString>;
    QHash<RowKey, int> m_at;
    QSet<RowKey> m_switchedOff;
    // A file's identity (device, inode) as last seen -> the lookup key of its row. Entries of
    // rows gone, or of files replaced since, are found stale when used and ignored.
    struct FileKey {
        int kind;
        quint64 device;
        quint64 inode;
        bool operator==(const FileKey&) const = default;
    };
    friend size_t qHash(const FileKey& k, size_t seed) noexcept { return qHashMulti(seed, k.kind, k.device, k.inode); }
    QHash<FileKey, QString> m_byIdentity;
    QList<IUnsavedWorkSource*> m_sources;
    IDiscardAsker* m_asker = nullptr;
    bool m_asking = false; // a question is up
    bool m_camerasHeld = true;
    std::function<void()> m_workListener;
    void workChanged() const
    {
        if (m_workListener)
            m_workListener();
    }
};

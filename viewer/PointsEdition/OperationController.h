#pragma once
// Applies class edits to the caches the views draw from, keeps their undo and redo history
// (20 actions) and, per source file, the net change not yet written into the file (at most one
// pending operation). A disk cache with pending changes carries its ".edit" marker so that it
// is rebuilt rather than reused when the cloud is loaded again. Saving writes the pending
// change through the cloud's source editors. Every data-changing call is refused while a
// cloud is moving between memory and disk. GUI thread only.
#include "PointsEdition/PointsOperation.h"
#include "PointsInternal/cacheTools.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QStack>
#include <QStringList>

#include <optional>

class IEditHost;
class ListEntries;
class ListEntry;

using OperationMap = QMap<QString, PointsOperationPtr>; // source name -> its operation

class OperationController : public QObject {
    Q_OBJECT
public:
    static constexpr int maxUndoCount = 20;

    // The clouds' list and the window; both outlive the controller.
    OperationController(ListEntries& clouds, IEditHost& host);

    // Applies one user action (one operation a file) and records it. Returns the number of
    // point changes applied: 0 when refused; files that are not local clouds are dropped with
    // a message, and so are the operations that give a class their cloud's source cannot
    // store (each said by file, class and limit), before anything is applied: pending edits
    // stay as they were; so are those of clouds whose disk cache cannot be marked as edited
    // (its file system full or read-only), named with the reason. A cloud whose cache refuses
    // the write midway (its disk full) gets its earlier classes back and is named likewise.
    // An action left with nothing of the sort is not recorded.
    int executeOperations(OperationMap operations);
    // Class changes of the file not yet written to it; an empty name: of any file. An empty
    // pending operation is no change.
    bool sourceFileHasUncommitedChanges(const QString& fileName) const;
    // Writes the file's pending change into it (and, for a cloud held in memory, into its disk
    // cache), keeping the cache marked until both hold it. When the file cannot be written, the
    // change, its marker and the cloud's mark stay, the error naming the file is shown, and
    // false is returned. When only the disk cache cannot be written, the file is saved, the
    // cache keeps its marker (it is rebuilt on the next load) and a warning says so.
    bool updateSourceFile(const QString& fileName);
    // Forgets the file's pending change and its part of both histories (empty name: all); an
    // action left without operations leaves its history; the host hears that each file that
    // held a change holds none now. Markers stay: an edited cache that
    // was not saved is rebuilt from its source; each now says its edits were let go, so the
    // next load builds it again without a word.
    void sourceFileRemoved(const QString& fileName);
    // The points a file's pending change changes (0 without one).
    int pendingPointsCount(const QString& fileName) const;

    int undoCount() const { return int(previousOperations.size()); }
    int redoCount() const { return int(nextOperations.size()); }
    // The point changes that the last undo or redo applied.
    int lastUndoRedoCount() const { return m_lastUndoRedoCount; }

public slots:
    // False when no step was taken (none, refused, or every cloud's write failed); a cloud
    // whose write failed keeps its part of the step to be taken again.
    bool undoOperation();
    bool redoOperation();

private:
    // A cloud's disk marker as it was before a step marked its cache (none: no marker), so that
    // a step refused or put back leaves it as it found it.
    using MarksBefore = QMap<QString, std::optional<cacheTools::SEditMark>>;
    // What one cloud's part of a step left when its write failed.
    struct SFailedWrite {
        QString fileName;
        QString reason;
        bool restored = false;     // the cache put back as it was before the step
        bool writeRefused = false; // the system refused a write into the cache (its disk full, a size limit)
    };
    // What a refusal is called: the user's new edit, or an undo or redo of a step.
    enum class StepKind { Edit, Undo, Redo };

    bool canPerformOperations();
    void removeServerOperations(OperationMap& operations);
    // Drops the operations that give a class above what their cloud's source stores, with one
    // message naming each file, class and limit; true when any was dropped.
    bool removeUnstorableOperations(OperationMap& operations);
    // Executes the operations on the current editors of their files and records them;
    // files no longer in the list are passed over. A cloud whose write the system refuses
    // midway (a full disk) gets its earlier classes written back, so that nothing of the step
    // stays in it, and is named in `failed`; its part is not recorded.
    int apply(const OperationMap& operations, bool revert, QList<SFailedWrite>& failed);
    // Writes the earlier classes of the points of `failed` back into the cloud's cache; false
    // when that fails too.
    bool writeBack(ListEntry& entry, const PointsOperation& failed);
    // After a failed write: the marker of a cache put back as it was is what it was before; one
    // that may hold part of the step keeps its marker for good.
    void settleFailedWrites(const QList<SFailedWrite>& failed, const MarksBefore& marksBefore);
    // One message for the clouds whose write failed (`wholeStep`: of an undo or a redo).
    void sayFailedWrites(const QList<SFailedWrite>& failed, bool wholeStep);
    void limitToOperation(const PointsEditorPtr& editor, const PointsOperation& operation) const;
    void pushSourceOperations(PointsOperationPtr operation);
    // The marker of a disk cache with a pending change says how many points it changes.
    void markPending(const QString& fileName);
    void updateCloudsAndModel(const OperationMap& operations);
    // Marks the disk cache of each operation's cloud as edited before its cubes change; the
    // operations of clouds whose marker cannot be written are taken out and refused with one
    // message naming each cloud, the reason and what was refused (an Undo step's operations are
    // to be reverted). Returns the clouds refused.
    QStringList refuseUnmarkable(OperationMap& operations, MarksBefore& marksBefore, StepKind step = StepKind::Edit);
    // An undo or redo: marked whole, or refused whole with every marker as it was.
    bool markableWhole(const OperationMap& action, MarksBefore& marksBefore, StepKind step);
    // The points of the file's pending edits once `operation` is among them, counted as
    // pushSourceOperations will merge it.
    int pendingPointsCountWith(const QString& fileName, const PointsOperationPtr& operation) const;
    void restoreMarks(const MarksBefore& marksBefore, const QStringList& names);
    // Undo (revert) or redo of the step on top of its history: refused whole when a cache
    // cannot be marked; taken in every cloud whose cache keeps it otherwise.
    bool takeStep(QStack<OperationMap>& from, QStack<OperationMap>& to, bool revert);
    static QString editRefusal(const QString& fileName, const QString& cacheBase, int systemError, StepKind step);
    // The marker says what a program that ends now would leave unsaved (cacheTools::SEditMark).
    void markEditFile(const QString& fileName, const cacheTools::SEditMark& mark);
    void removeEditFile(const QString& fileName);
    QString getCachePath(const QString& fileName) const;

    ListEntries& clouds;
    IEditHost& host;
    int m_lastUndoRedoCount = 0;
    QStack<OperationMap> previousOperations;
    QStack<OperationMap> nextOperations;
    QMap<QString, QStack<PointsOperationPtr>> sourceOperations;
    // Files whose disk cache a failed write may have left with part of a change: their marker
    // is never removed in this run.
    QSet<QString> damagedCaches;
};

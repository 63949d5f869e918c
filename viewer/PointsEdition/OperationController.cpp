#include "PointsEdition/OperationController.h"

#include "Common/ErrorText.h"
#include "Common/INotifier.h"
#include "Common/LocalPath.h"
#include "PointsSelection/EditLog.h"
#include "PointsEdition/IEditHost.h"
#include "PointsConversion/CloudFile.h"
#include "PointsInternal/HDDPointsEditor.h"
#include "PointsInternal/cacheTools.h"
#include "Settings/ListEntries.h"
#include "VelkorGeometry/CVector2d.h"
#include "VelkorGeometry/GeometricProc.h"
#include "las/LasRecordCodec.h"
#include "fileio/WriteError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {
QList<CPlane> toList(const Planes& planes)
{
    return QList<CPlane>(planes.begin(), planes.end());
}
} // namespace

OperationController::OperationController(ListEntries& clouds, IEditHost& host) : clouds(clouds), host(host) {}

bool OperationController::canPerformOperations()
{
    if (!clouds.isAnyLasChangingLocation())
        return true;
    host.notifier().showNotice(
        MessageKind::Information, QCoreApplication::translate("OperationController", "Information"),
        QCoreApplication::translate("OperationController",
                                    "Cannot perform operation because clouds are moving to another memory location"));
    return false;
}

void OperationController::removeServerOperations(OperationMap& operations)
{
    bool dropped = false;
    for (auto it = operations.begin(); it != operations.end();) {
        if (clouds.getListEntry(it.key())) {
            ++it;
            continue;
        }
        it = operations.erase(it);
        dropped = true;
    }
    if (dropped)
        host.notifier().showNotice(MessageKind::Information, QStringLiteral("Information"),
                                   QStringLiteral("Cannot edit server clouds"));
}

bool OperationController::removeUnstorableOperations(OperationMap& operations)
{
    QStringList refusals;
    for (auto it = operations.begin(); it != operations.end();) {
        const QMap<ClassCode, int> byClass = it.value()->pointsByNewClass();
        // Every source stores the classes of LAS point formats 0 to 5: the file need not be asked.
        if (byClass.isEmpty() || byClass.lastKey() <= kMaxLegacyClass) {
            ++it;
            continue;
        }
        ListEntry* entry = clouds.getListEntry(it.key());
        const SClassRoom room = entry && entry->cloudFile ? entry->cloudFile->classRoom() : SClassRoom{};
        QStringList beyond;
        int points = 0;
        for (auto c = byClass.constBegin(); c != byClass.constEnd(); ++c)
            if (c.key() > room.highest) {
                beyond << QString::number(c.key());
                points += c.value();
            }
        if (beyond.isEmpty()) {
            ++it;
            continue;
        }
        const QString classes = beyond.size() == 1
            ? QCoreApplication::translate("OperationController", "Class %1").arg(beyond.first())
            : QCoreApplication::translate("OperationController", "Classes %1").arg(beyond.join(QStringLiteral(", ")));
        refusals << QCoreApplication::translate("OperationController",
                                                "%1 cannot be stored in %2: %3 holds classes 0 to %4. The edit of "
                                                "its %5 points is refused; nothing of the cloud changed.")
                        .arg(classes, it.key(), room.holder)
                        .arg(room.highest)
                        .arg(points);
        it = operations.erase(it);
    }
    if (refusals.isEmpty())
        return false;
    host.notifier().showNotice(MessageKind::Warning, QCoreApplication::translate("OperationController", "Warning"),
                               refusals.join(QLatin1Char('\n')));
    return true;
}

int OperationController::executeOperations(OperationMap operations)
{
    if (!canPerformOperations())
        return 0;
    removeServerOperations(operations);
    // Refused before anything is applied: a class the source cannot store never reaches its
    // cache, where a reader would take it for damage. An action refused whole is no step of
    // the history, and leaves the redo history as it was.
    if (removeUnstorableOperations(operations) && operations.isEmpty())
        return 0;
    // A disk cache whose marker cannot be made now (its file system full or read-only) keeps
    // its cubes as they are: edited without it, a program that dies would leave a cache that
    // shows classes its file lacks.
    MarksBefore marksBefore;
    if (!refuseUnmarkable(operations, marksBefore).isEmpty() && operations.isEmpty())
        return 0;
    const QStack<OperationMap> redo = nextOperations;
    nextOperations.clear();
    QList<SFailedWrite> failed;
    const int applied = apply(operations, false, failed);
    // Only what the caches keep is a step of the history; a step kept nowhere leaves the redo
    // history as it was.
    OperationMap recorded = operations;
    for (const SFailedWrite& failure : std::as_const(failed))
        recorded.remove(failure.fileName);
    if (!recorded.isEmpty() || failed.isEmpty()) {
        previousOperations.push(recorded);
        if (previousOperations.size() > maxUndoCount)
            previousOperations.removeFirst(); // stays applied and pending, only not undoable
    } else {
        nextOperations = redo;
    }
    settleFailedWrites(failed, marksBefore);
    updateCloudsAndModel(operations);
    // Said once the history is settled: the window may forget a cloud while the box is open.
    sayFailedWrites(failed, false);
    return applied;
}

int OperationController::apply(const OperationMap& operations, bool revert, QList<SFailedWrite>& failed)
{
    int applied = 0;
    for (auto it = operations.constBegin(); it != operations.constEnd(); ++it) {
        ListEntry* entry = clouds.getListEntry(it.key());
        if (!entry) {
            // Removed after its edits were saved: nothing left to change.
            qCDebug(lcEdit) << "OperationController - no cloud" << it.key() << "any more; its step is skipped";
            continue;
        }
        const PointsOperationPtr operation = revert ? it.value()->getRevert() : it.value();
        PointsEditorPtr editor = entry->getCurrentEditor();
        if (!editor) {
            qCWarning(lcEdit) << "OperationController - cloud" << it.key() << "has no editor";
            continue;
        }
        limitToOperation(editor, *operation);
        try {
            operation->execute(editor);
        } catch (const std::exception& e) {
            SFailedWrite failure{it.key(), userErrorText(e, it.key()), false};
            // A write the system refused (a full disk, a file-size limit) may have left part of
            // the step in the cubes: the earlier classes go back in place, which asks no new
            // room of the disk. Any other failure (a fault a reader found) is the damage path's.
            if (const auto* refused = dynamic_cast<const WriteError*>(&e)) {
                if (refused->systemError() != 0)
                    failure.reason = QString::fromLocal8Bit(std::strerror(refused->systemError()));
                failure.writeRefused = true;
                failure.restored = writeBack(*entry, *operation);
            }
            failed << failure;
            continue;
        }
        pushSourceOperations(operation);
        applied += operation->getPointsCount();
    }
    return applied;
}

bool OperationController::writeBack(ListEntry& entry, const PointsOperation& failed)
{
    const PointsOperationPtr back = failed.getRevert();
    try {
        const PointsEditorPtr editor = entry.getCurrentEditor();
        if (!editor)
            return false;
        limitToOperation(editor, *back);
        back->execute(editor);
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcEdit) << "OperationController - the earlier classes of" << failed.getSourceName()
                          << "cannot be written back:" << e.what();
        return false;
    }
}

void OperationController::settleFailedWrites(const QList<SFailedWrite>& failed, const MarksBefore& marksBefore)
{
    for (const SFailedWrite& failure : failed) {
        if (failure.restored) {
            restoreMarks(marksBefore, {failure.fileName});
            continue;
        }
        // The cubes may hold part of the change: the marker stays for good. Nothing of this
        // edit waits to be saved, which the marker says when nothing else does.
        ListEntry* entry = clouds.getListEntry(failure.fileName);
        if (entry && !entry->hasRamCache()) {
            damagedCaches.insert(failure.fileName);
            if (!sourceFileHasUncommitedChanges(failure.fileName))
                markEditFile(failure.fileName, {cacheTools::SEditMark::State::LetGo, std::nullopt});
        }
    }
}

void OperationController::sayFailedWrites(const QList<SFailedWrite>& failed, bool wholeStep)
{
    if (failed.isEmpty())
        return;
    QStringList lines;
    for (const SFailedWrite& failure : failed) {
        const QString folder = LocalPath::folderOf(getCachePath(failure.fileName));
        if (!failure.restored) {
            const QString again = QCoreApplication::translate("OperationController",
                                                              "Its cache may hold part of the change; it is built "
                                                              "again from the file when the cloud is opened again.");
            // The write the system refused was the cache's, on the cache's disk: the cloud's
            // own file was never written, so the reason is said of the cache's folder.
            if (failure.writeRefused) {
                lines << QCoreApplication::translate("OperationController",
                                                     "%1: its cache in %2 could not be written (%3), nor could its "
                                                     "earlier classes be put back. %4")
                             .arg(failure.fileName, folder, failure.reason, again);
                continue;
            }
            const QString stop = failure.reason.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".");
            lines << failure.fileName + ": " + failure.reason + stop + " " + again;
            continue;
        }
        lines << (wholeStep ? QCoreApplication::translate("OperationController",
                                                          "The step is not taken in %1: its cache in %2 could not "
                                                          "be written (%3). Nothing of the cloud changed; its part "
                                                          "of the step stays to be taken.")
                            : QCoreApplication::translate("OperationController",
                                                          "The edit of %1 is refused: its cache in %2 could not be "
                                                          "written (%3). Nothing of the cloud changed."))
                     .arg(failure.fileName, folder, failure.reason);
    }
    host.notifier().showNotice(MessageKind::Error, QCoreApplication::translate("OperationController", "Error message"),
                               lines.join(QLatin1Char('\n')));
}

void OperationController::limitToOperation(const PointsEditorPtr& editor, const PointsOperation& operation) const
{
    // A disk cache need not read the cubes away from the edited points.
    auto* disk = dynamic_cast<HDDPointsEditor*>(editor.data());
    if (!disk)
        return;
    const CVector3d origin = host.globalOrigin();
    disk->limitToRegion(GeometricProc::getMovedRect(operation.getBoundingRect(), CVector2d(origin.m_X, origin.m_Y)));
}

void OperationController::pushSourceOperations(PointsOperationPtr operation)
{
    QElapsedTimer timer;
    timer.start();
    const QString name = operation->getSourceName();
    QStack<PointsOperationPtr>& stack = sourceOperations[name];
    for (int i = 0; i < stack.size(); ++i) {
        if (!stack[i]->mergePossible(operation))
            continue;
        const bool wasEmpty = stack[i]->isEmpty();
        stack[i]->merge(operation); // the pending operation is the controller's own copy
        if (stack[i]->isEmpty()) {
            stack.remove(i);
            if (stack.isEmpty()) {
                removeEditFile(name);
                host.setCloudChanged(name, false);
            }
        } else {
            // An empty pending operation (an automatic run that changed nothing) that became a
            // real change is marked as any first change is.
            if (wasEmpty)
                host.setCloudChanged(name, true);
            markPending(name);
        }
        qCDebug(lcEdit) << "pushSourceOperations1 time = " << timer.elapsed();
        return;
    }
    // A copy of its own: later edits merge into it in place, and the history keeps the
    // operation as it was.
    stack.push(operation->getCopy());
    if (!operation->isEmpty()) {
        host.setCloudChanged(name, true);
        markPending(name);
    }
    qCDebug(lcEdit) << "pushSourceOperations time = " << timer.elapsed();
}

void OperationController::markPending(const QString& name)
{
    // A cloud held in memory gets no marker: its disk cache holds none of the edits.
    ListEntry* entry = clouds.getListEntry(name);
    if (entry && !entry->hasRamCache())
        markEditFile(name, {cacheTools::SEditMark::State::Pending, pendingPointsCount(name), cacheTools::fileNumber(name)});
}

QStringList OperationController::refuseUnmarkable(OperationMap& operations, MarksBefore& marksBefore, StepKind step)
{
    const bool revert = step == StepKind::Undo;
    // A disk cache is marked before the first byte of its cubes changes: a program that dies
    // during the write or before the change is recorded leaves a cache that is rebuilt, never
    // one that shows classes its file lacks.
    QStringList refused;
    QStringList reasons;
    for (auto it = operations.begin(); it != operations.end();) {
        ListEntry* entry = clouds.getListEntry(it.key());
        const QString base = getCachePath(it.key());
        if (!entry || entry->hasRamCache() || base.isEmpty() || it.value()->isEmpty()) {
            ++it;
            continue;
        }
        // The mark counts the edits waiting once this one is applied: the rewrite after it
        // (markPending) may find the disk full, and a program ending then must not say the
        // earlier count of edits its cache holds.
        const int waiting =
            pendingPointsCountWith(it.key(), revert ? it.value()->getRevert() : PointsOperationPtr(it.value()));
        if (!marksBefore.contains(it.key()))
            marksBefore.insert(it.key(), cacheTools::readEditMarker(base));
        try {
            cacheTools::writeEditMarker(base, {cacheTools::SEditMark::State::Pending,
                                               waiting > 0 ? std::optional<qint64>(waiting) : std::nullopt,
                                               cacheTools::fileNumber(it.key())});
            ++it;
            continue;
        } catch (const WriteError& e) {
            reasons << editRefusal(it.key(), base, e.systemError(), step);
        } catch (const std::exception&) {
            reasons << editRefusal(it.key(), base, 0, step);
        }
        qCWarning(lcEdit) << "OperationController - the edit marker of" << it.key() << "cannot be made; its edit is refused";
        refused << it.key();
        it = operations.erase(it);
    }
    if (!reasons.isEmpty())
        host.notifier().showNotice(MessageKind::Warning, QCoreApplication::translate("OperationController", "Warning"),
                                   reasons.join(QLatin1Char('\n')));
    return refused;
}

QString OperationController::editRefusal(const QString& fileName, const QString& cacheBase, int systemError,
                                         StepKind step)
{
    const QString why = systemError ? QString::fromLocal8Bit(std::strerror(systemError))
                                    : QCoreApplication::translate("OperationController", "it cannot be written");
    const char* text = nullptr;
    switch (step) {
    case StepKind::Edit:
        text = QT_TRANSLATE_NOOP("OperationController",
                                 "The edit of %1 is refused: its cache in %2 cannot record that it is edited "
                                 "(%3). Nothing of the cloud changed.");
        break;
    case StepKind::Undo:
        text = QT_TRANSLATE_NOOP("OperationController",
                                 "The undo of %1 is refused: its cache in %2 cannot record that it is edited "
                                 "(%3). Nothing of the cloud changed; the step stays to be undone.");
        break;
    case StepKind::Redo:
        text = QT_TRANSLATE_NOOP("OperationController",
                                 "The redo of %1 is refused: its cache in %2 cannot record that it is edited "
                                 "(%3). Nothing of the cloud changed; the step stays to be redone.");
        break;
    }
    return QCoreApplication::translate("OperationController", text)
        .arg(fileName, QFileInfo(cacheBase).absolutePath(), why);
}

bool OperationController::markableWhole(const OperationMap& action, MarksBefore& marksBefore, StepKind step)
{
    // An undo or redo is one step: a cloud whose cache cannot be marked refuses the whole of
    // it, and the step stays where it was, every other cloud's marker as it found it.
    OperationMap marked = action;
    if (refuseUnmarkable(marked, marksBefore, step).isEmpty())
        return true;
    restoreMarks(marksBefore, marked.keys());
    return false;
}

void OperationController::restoreMarks(const MarksBefore& marksBefore, const QStringList& names)
{
    for (const QString& name : names) {
        const auto before = marksBefore.constFind(name);
        const QString base = getCachePath(name);
        if (before == marksBefore.constEnd() || damagedCaches.contains(name) || base.isEmpty())
            continue;
        try {
            if (sourceFileHasUncommitedChanges(name))
                cacheTools::writeEditMarker(base, {cacheTools::SEditMark::State::Pending, pendingPointsCount(name),
                                                   cacheTools::fileNumber(name)});
            else if (*before)
                cacheTools::writeEditMarker(base, **before);
            else
                cacheTools::setEditMarker(base, false);
        } catch (const std::exception& e) {
            // Left saying more than the cache holds: the next load builds it again.
            qCWarning(lcEdit) << "OperationController - the edit marker of" << name << "cannot be put back:" << e.what();
        }
    }
}

bool OperationController::undoOperation()
{
    return takeStep(previousOperations, nextOperations, true);
}

bool OperationController::redoOperation()
{
    return takeStep(nextOperations, previousOperations, false);
}

bool OperationController::takeStep(QStack<OperationMap>& from, QStack<OperationMap>& to, bool revert)
{
    MarksBefore marksBefore;
    if (from.isEmpty() || !canPerformOperations() || !markableWhole(from.top(), marksBefore, revert ? StepKind::Undo : StepKind::Redo))
        return false;
    const OperationMap action = from.pop();
    QList<SFailedWrite> failed;
    m_lastUndoRedoCount = apply(action, revert, failed);
    // The clouds whose write failed keep their part of the step where it was, to be taken
    // again; the others have taken theirs.
    OperationMap taken = action;
    OperationMap left;
    for (const SFailedWrite& failure : std::as_const(failed)) {
        taken.remove(failure.fileName);
        left.insert(failure.fileName, action.value(failure.fileName));
    }
    const bool tookAny = !taken.isEmpty() || failed.isEmpty();
    if (tookAny)
        to.push(taken);
    if (!left.isEmpty())
        from.push(left);
    settleFailedWrites(failed, marksBefore);
    updateCloudsAndModel(action);
    sayFailedWrites(failed, true);
    return tookAny;
}

void OperationController::updateCloudsAndModel(const OperationMap& operations)
{
    if (operations.isEmpty())
        return;
    SDoubleRect rect = operations.first()->getBoundingRect();
    for (const PointsOperationPtr& operation : operations)
        rect = GeometricProc::getMergedRect(rect, operation->getBoundingRect());
    const CVector3d origin = host.globalOrigin();
    const SDoubleRect external = GeometricProc::getMovedRect(rect, CVector2d(origin.m_X, origin.m_Y));
    host.redrawRegion(toList(GeometricProc::GetRectPlanes(external)), toList(GeometricProc::GetRectPlanes(rect)));
}

bool OperationController::updateSourceFile(const QString& fileName)
{
    if (!canPerformOperations())
        return false;
    QStack<PointsOperationPtr>& stack = sourceOperations[fileName];
    while (!stack.isEmpty()) {
        ListEntry* entry = clouds.getListEntry(fileName);
        if (!entry)
            return false;
        const QList<PointsEditorPtr> editors = entry->getSourceEditors();
        if (editors.isEmpty())
            return false;
        // The file's editor refreshes the cache's header copy, so that the cache counts as
        // valid for the new file; for a cloud held in memory the disk cubes get the classes only
        // after it. The marker keeps the cache from being reused until both are written; the
        // file's number in it tells the next start whether the new file took its place.
        markEditFile(fileName, {cacheTools::SEditMark::State::Saving, stack.top()->getPointsCount(),
                                cacheTools::fileNumber(fileName)});
        try {
            limitToOperation(editors.first(), *stack.top());
            stack.top()->execute(editors.first());
        } catch (const std::exception& e) {
            // The file is as it was, and so is the disk cache of a cloud held in memory.
            if (entry->hasRamCache())
                removeEditFile(fileName);
            else
                markPending(fileName);
            host.notifier().showNotice(
                MessageKind::Error, QCoreApplication::translate("OperationController", "Error message"),
                QCoreApplication::translate("OperationController", "The classes could not be saved into %1: %2")
                    .arg(fileName, userErrorText(e, fileName)));
            return false;
        }
        QString cacheFailure;
        for (const PointsEditorPtr& editor : editors.mid(1)) {
            try {
                limitToOperation(editor, *stack.top());
                stack.top()->execute(editor);
            } catch (const std::exception& e) {
                cacheFailure = userErrorText(e);
                damagedCaches.insert(fileName);
                break;
            }
        }
        stack.pop();
        removeEditFile(fileName);
        host.setCloudChanged(fileName, false);
        if (!cacheFailure.isEmpty())
            host.notifier().showNotice(
                MessageKind::Warning, QCoreApplication::translate("OperationController", "Warning"),
                QCoreApplication::translate("OperationController",
                                            "The classes were saved into %1, but its cache on disk could not be "
                                            "updated: %2\nThe cache will be rebuilt from the file when the cloud is "
                                            "loaded again.")
                    .arg(fileName, cacheFailure));
    }
    return true;
}

bool OperationController::sourceFileHasUncommitedChanges(const QString& fileName) const
{
    // An empty pending operation (an automatic run that changed nothing) is no change.
    auto pending = [](const QStack<PointsOperationPtr>& stack) {
        return std::any_of(stack.begin(), stack.end(), [](const PointsOperationPtr& o) { return !o->isEmpty(); });
    };
    if (!fileName.isEmpty())
        return pending(sourceOperations.value(fileName));
    return std::any_of(sourceOperations.begin(), sourceOperations.end(), pending);
}

int OperationController::pendingPointsCount(const QString& fileName) const
{
    int points = 0;
    for (const PointsOperationPtr& operation : sourceOperations.value(fileName))
        points += operation->getPointsCount();
    return points;
}

int OperationController::pendingPointsCountWith(const QString& fileName, const PointsOperationPtr& operation) const
{
    int points = 0;
    bool merged = false;
    for (const PointsOperationPtr& pending : sourceOperations.value(fileName)) {
        if (!merged && pending->mergePossible(operation)) {
            points += pending->getMerged(operation)->getPointsCount();
            merged = true;
        } else {
            points += pending->getPointsCount();
        }
    }
    return merged ? points : points + operation->getPointsCount();
}

void OperationController::sourceFileRemoved(const QString& fileName)
{
    // The user let these edits go (or a damaged cache took them, said already): the caches
    // are still built again from their files, without a word of lost edits.
    QStringList letGo = fileName.isEmpty() ? QStringList(sourceOperations.keys()) : QStringList{fileName};
    if (fileName.isEmpty())
        letGo << QStringList(damagedCaches.begin(), damagedCaches.end());
    for (const QString& name : std::as_const(letGo)) {
        const QString base = getCachePath(name);
        if (!base.isEmpty() && cacheTools::hasEditMarker(base))
            markEditFile(name, {cacheTools::SEditMark::State::LetGo, std::nullopt});
    }
    // The project's rows of these files hold no edits from now on: they are told here, as at
    // every other change of what is pending, so that the project's account and this list
    // never differ.
    for (const QString& name : sourceOperations.keys())
        if ((fileName.isEmpty() || name == fileName) && sourceFileHasUncommitedChanges(name))
            host.setCloudChanged(name, false);
    if (fileName.isEmpty()) {
        sourceOperations.clear();
        previousOperations.clear();
        nextOperations.clear();
        return;
    }
    sourceOperations.remove(fileName);
    // An action that was of this file alone goes: Undo and Redo never take a step that does
    // nothing.
    for (QStack<OperationMap>* history : {&previousOperations, &nextOperations}) {
        for (OperationMap& action : *history)
            action.remove(fileName);
        history->removeIf([](const OperationMap& action) { return action.isEmpty(); });
    }
}

QString OperationController::getCachePath(const QString& fileName) const
{
    // The cloud's own cache root name, never one made again from the name.
    ListEntry* entry = clouds.getListEntry(fileName);
    auto* cloud = entry ? dynamic_cast<const CloudFile*>(entry->cloudFile.get()) : nullptr;
    return cloud ? cloud->internalNameXYZ : QString();
}

void OperationController::markEditFile(const QString& fileName, const cacheTools::SEditMark& mark)
{
    const QString base = getCachePath(fileName);
    try {
        if (base.isEmpty())
            throw std::runtime_error("no cache");
        cacheTools::writeEditMarker(base, mark);
    } catch (const std::exception& e) {
        // The marker may say less than it could; the cache is rebuilt all the same.
        qCWarning(lcEdit) << "failed to mark the edit file for file '" + fileName + "':" << e.what();
    }
}

void OperationController::removeEditFile(const QString& fileName)
{
    if (damagedCaches.contains(fileName)) {
        qCDebug(lcEdit) << "edit file kept for file '" + fileName + "': a write into its cache failed";
        markEditFile(fileName, {cacheTools::SEditMark::State::LetGo, std::nullopt});
        return;
    }
    const QString base = getCachePath(fileName);
    try {
        if (base.isEmpty() || !cacheTools::hasEditMarker(base))
            throw std::runtime_error("no marker");
        cacheTools::setEditMarker(base, false);
        qCDebug(lcEdit) << "edit file removed for file '" + fileName + "'";
    } catch (const std::exception&) {
        qCDebug(lcEdit) << "failed to remove edit file for file '" + fileName + "'";
    }
}

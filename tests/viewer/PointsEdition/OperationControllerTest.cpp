#include "EditFakes.h"
#include "PointsEdition/ClassOperation.h"
#include "PointsEdition/OperationController.h"
#include "PointsInternal/cacheTools.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace {
class Controller : public ::testing::Test {
protected:
    Controller() : factory(dir.path()) { ListEntry::setFileFactory(&factory); }
    ~Controller() override { ListEntry::setFileFactory(nullptr); }

    void addCloud(const QString& name, bool ram = false)
    {
        factory.data(name)->ram = ram;
        clouds.Add(new ListEntry(name));
    }
    bool marked(const QString& name) { return cacheTools::hasEditMarker(factory.clouds[name]->internalNameXYZ); }
    QHash<int, ClassCode>& cache(const QString& name) { return factory.data(name)->cache; }
    QHash<int, ClassCode>& source(const QString& name) { return factory.data(name)->source; }
    static OperationMap action(const QString& name, ClassPairs pairs)
    {
        return {{name, PointsOperationPtr(new ClassOperation(name, {0, 0, 10, 10}, pairs))}};
    }

    QTemporaryDir dir;
    FakeEditFactory factory;
    ListEntries clouds;
    RecordingEditHost host;
    OperationController controller{clouds, host};
};
} // namespace

TEST_F(Controller, TwentyOfTwentyOneActionsAreUndoneAndTheFirstIsSaved)
{
    addCloud("a.las");
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(controller.executeOperations(action("a.las", {{i, {2, 6}}})), 1);
    EXPECT_EQ(cache("a.las").size(), 21);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(controller.undoOperation()) << i;
    EXPECT_FALSE(controller.undoOperation());
    EXPECT_EQ(cache("a.las").value(0), 6);
    EXPECT_EQ(cache("a.las").value(1), 2);
    ASSERT_TRUE(controller.sourceFileHasUncommitedChanges("a.las"));
    EXPECT_TRUE(marked("a.las"));
    EXPECT_TRUE(controller.updateSourceFile("a.las"));
    EXPECT_EQ(source("a.las"), (QHash<int, ClassCode>{{0, 6}}));
    EXPECT_FALSE(marked("a.las"));
    EXPECT_FALSE(controller.sourceFileHasUncommitedChanges(QString()));
    EXPECT_FALSE(host.marks.value("a.las"));
}

TEST_F(Controller, NewActionClearsRedoAndUndoingEverythingLeavesNothingPending)
{
    addCloud("a.las");
    controller.executeOperations(action("a.las", {{5, {2, 6}}}));
    EXPECT_TRUE(marked("a.las"));
    EXPECT_TRUE(host.marks.value("a.las"));
    EXPECT_TRUE(controller.undoOperation());
    EXPECT_FALSE(controller.sourceFileHasUncommitedChanges("a.las"));
    EXPECT_FALSE(marked("a.las"));
    EXPECT_FALSE(host.marks.value("a.las"));
    EXPECT_EQ(cache("a.las").value(5), 2);
    EXPECT_TRUE(controller.redoOperation());
    EXPECT_EQ(cache("a.las").value(5), 6);
    EXPECT_TRUE(marked("a.las"));
    EXPECT_TRUE(controller.undoOperation());
    controller.executeOperations(action("a.las", {{7, {2, 9}}}));
    EXPECT_FALSE(controller.redoOperation());
    // Every step redrew the action's rectangle: absolute for the models, relative for the views.
    EXPECT_EQ(host.calls.filter("redraw").size(), 5);
    ASSERT_EQ(host.lastExternal.size(), 4);
    EXPECT_EQ(host.lastExternal[0].GetShift(), -1000.0); // x >= 0 + origin
}

TEST_F(Controller, SavingUntouchedCloudsTouchesNothingAndSaveAllClearsEverything)
{
    addCloud("a.las");
    addCloud("b.las");
    controller.executeOperations(action("a.las", {{1, {2, 6}}}));
    for (const char* name : {"a.las", "b.las"})
        EXPECT_TRUE(controller.updateSourceFile(name));
    EXPECT_TRUE(source("b.las").isEmpty());
    EXPECT_EQ(factory.data("b.las")->flushes, 0);
    EXPECT_FALSE(controller.sourceFileHasUncommitedChanges(QString()));
    // A saved action can still be undone, which makes a new pending change.
    EXPECT_TRUE(controller.undoOperation());
    EXPECT_TRUE(controller.sourceFileHasUncommitedChanges("a.las"));
    EXPECT_TRUE(marked("a.las"));
}

TEST_F(Controller, AFailedSaveKeepsTheChangeItsMarkerAndItsMark)
{
    addCloud("a.las");
    addCloud("b.las");
    controller.executeOperations(action("a.las", {{1, {2, 6}}}));
    controller.executeOperations(action("b.las", {{1, {2, 6}}}));
    factory.data("a.las")->failSave = true;
    EXPECT_FALSE(controller.updateSourceFile("a.las"));
    EXPECT_TRUE(controller.updateSourceFile("b.las")); // the other files go on
    EXPECT_TRUE(controller.sourceFileHasUncommitedChanges("a.las"));
    EXPECT_TRUE(marked("a.las"));
    EXPECT_TRUE(host.marks.value("a.las"));
    EXPECT_FALSE(controller.sourceFileHasUncommitedChanges("b.las"));
    ASSERT_EQ(host.recorder.messages.size(), 1);
    EXPECT_EQ(host.recorder.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(host.recorder.messages[0].text.contains("a.las")) << host.recorder.messages[0].text.toStdString();
    factory.data("a.las")->failSave = false;
    EXPECT_TRUE(controller.updateSourceFile("a.las"));
    EXPECT_EQ(source("a.las").value(1), 6);
}

TEST_F(Controller, ServerCloudsAreDroppedWithAMessage)
{
    addCloud("a.las");
    OperationMap both = action("a.las", {{1, {2, 6}}});
    both.insert("srv.hdr", PointsOperationPtr(new ClassOperation("srv.hdr", {}, {{1, {2, 6}}})));
    EXPECT_EQ(controller.executeOperations(both), 1);
    EXPECT_EQ(host.recorder.messageTexts(), QStringList({"Information|Cannot edit server clouds"}));
    EXPECT_EQ(cache("a.las").value(1), 6);
    // Only a server cloud: an empty action that the next Undo consumes without change.
    EXPECT_EQ(controller.executeOperations(action("srv.hdr", {{1, {2, 6}}})), 0);
    EXPECT_EQ(controller.undoCount(), 2);
    EXPECT_TRUE(controller.undoOperation());
    EXPECT_EQ(cache("a.las").value(1), 6);
}

TEST_F(Controller, EverythingIsRefusedWhileACloudMoves)
{
    addCloud("a.las");
    controller.executeOperations(action("a.las", {{1, {2, 6}}}));
    factory.clouds["a.las"]->changingLocation = true;
    EXPECT_EQ(controller.executeOperations(action("a.las", {{2, {2, 6}}})), 0);
    EXPECT_FALSE(controller.undoOperation());
    EXPECT_FALSE(controller.updateSourceFile("a.las"));
    EXPECT_EQ(controller.undoCount(), 1);
    EXPECT_EQ(cache("a.las").size(), 1);
    EXPECT_TRUE(source("a.las").isEmpty());
    ASSERT_EQ(host.recorder.messages.size(), 3);
    EXPECT_EQ(host.recorder.messages[0].text,
              "Cannot perform operation because clouds are moving to another memory location");
}

// Dropping every file's edits (New project, Open project) tells the host of each file that
// held some, and of no other.
TEST_F(Controller, DroppingAllEditsEndsEachEditedCloudsMark)
{
    for (const char* name : {"a.las", "b.las", "c.las"})
        addCloud(name);
    controller.executeOperations(action("a.las", {{1, {2, 6}}}));
    controller.executeOperations(action("b.las", {{1, {2, 6}}}));
    controller.updateSourceFile("b.las");
    host.calls.clear();
    controller.sourceFileRemoved(QString());
    EXPECT_EQ(host.calls.filter("changed"), QStringList{"changed a.las 0"});
    EXPECT_FALSE(host.marks.value("a.las"));
}

TEST_F(Controller, ACloudInMemoryGetsNoMarkerAndSavesIntoFileAndDiskCache)
{
    addCloud("a.las", true);
    controller.executeOperations(action("a.las", {{3, {2, 6}}}));
    EXPECT_FALSE(marked("a.las"));
    EXPECT_TRUE(host.marks.value("a.las"));
    EXPECT_TRUE(controller.updateSourceFile("a.las"));
    EXPECT_EQ(source("a.las").value(3), 6);
    EXPECT_EQ(factory.data("a.las")->disk.value(3), 6);
}

TEST_F(Controller, StepsOfARemovedCloudAreSkipped)
{
    addCloud("a.las");
    addCloud("b.las");
    OperationMap both = action("a.las", {{1, {2, 6}}});
    both.insert(action("b.las", {{1, {2, 6}}}));
    controller.executeOperations(both);
    controller.updateSourceFile("b.las");
    clouds.Remove(1); // b.las, whose edits were all saved: the histories still name it
    EXPECT_TRUE(controller.undoOperation());
    EXPECT_TRUE(controller.redoOperation());
    EXPECT_EQ(cache("a.las").value(1), 6);

    // Forgetting a file drops its part of the histories but keeps its marker; an action left
    // without operations goes, and an action that holds another file's stays.
    controller.executeOperations(action("a.las", {{2, {2, 6}}}));
    ASSERT_TRUE(host.marks.value("a.las"));
    controller.sourceFileRemoved("a.las");
    EXPECT_FALSE(controller.sourceFileHasUncommitedChanges(QString()));
    EXPECT_FALSE(host.marks.value("a.las")) << "the project's row holds no edits either";
    EXPECT_TRUE(marked("a.las"));
    EXPECT_EQ(controller.undoCount(), 1);
    EXPECT_TRUE(controller.undoOperation()); // the first action, with b.las's part
    EXPECT_FALSE(controller.undoOperation());
    EXPECT_EQ(cache("a.las").value(1), 6);
    EXPECT_EQ(cache("a.las").value(2), 6);
}

// A cache found damaged as an edit is written into it is built again, and the window forgets
// the cloud's edits while the box saying the edit failed is still open: the action holds
// nothing of that cloud afterwards, and Undo leaves it alone.
TEST_F(Controller, ACloudForgottenWhileItsFailedEditIsShownLeavesThatAction)
{
    addCloud("a.las");
    addCloud("b.las");
    factory.data("a.las")->failCache = true;
    host.recorder.onMessage = [this](const auto&) { controller.sourceFileRemoved("a.las"); };
    OperationMap both = action("a.las", {{1, {2, 6}}});
    both.insert(action("b.las", {{1, {2, 6}}}));
    controller.executeOperations(both);
    ASSERT_EQ(host.recorder.messages.size(), 1);
    EXPECT_EQ(cache("b.las").value(1), 6);

    EXPECT_TRUE(controller.undoOperation());
    EXPECT_EQ(cache("b.las").value(1), 2);
    EXPECT_EQ(host.recorder.messages.size(), 1) << "Undo did not write into a.las's cache";
    EXPECT_FALSE(controller.sourceFileHasUncommitedChanges("a.las"));

    // An action of that cloud alone leaves the history.
    host.recorder.messages.clear();
    controller.executeOperations(action("a.las", {{2, {2, 6}}}));
    ASSERT_EQ(host.recorder.messages.size(), 1);
    EXPECT_EQ(controller.undoCount(), 0);
}

TEST_F(Controller, AnEmptyPendingOperationMarksTheCloudOnceAChangeMergesIntoIt)
{
    addCloud("a.las");
    controller.executeOperations(action("a.las", {})); // an automatic run that changed nothing
    EXPECT_FALSE(marked("a.las"));
    EXPECT_FALSE(controller.sourceFileHasUncommitedChanges("a.las"));
    controller.executeOperations(action("a.las", {{4, {2, 6}}}));
    EXPECT_TRUE(controller.sourceFileHasUncommitedChanges("a.las"));
    EXPECT_TRUE(marked("a.las"));
    EXPECT_TRUE(host.marks.value("a.las"));
}

// A cache that refuses a write midway (its disk full) gets its earlier classes back: the edit
// is refused for that cloud alone, named with the system's reason, and is no step of the
// history; the cloud is not marked edited and its marker is as it was. A cloud of the same
// stroke whose cache keeps the edit is edited and undone as ever.
TEST_F(Controller, AWriteTheDiskRefusesMidwayIsPutBackAndRefusedForThatCloudAlone)
{
    addCloud("a.las");
    addCloud("b.las");
    controller.executeOperations(action("b.las", {{9, {2, 5}}}));
    ASSERT_TRUE(controller.undoOperation()); // a step to redo, which a refused edit leaves
    ASSERT_FALSE(marked("b.las"));

    factory.data("a.las")->fullDiskFlushes = 1;
    EXPECT_EQ(controller.executeOperations(action("a.las", {{1, {2, 6}}, {2, {2, 6}}, {3, {3, 6}}})), 0);
    EXPECT_EQ(cache("a.las"), (QHash<int, ClassCode>{{1, 2}, {2, 2}, {3, 3}})) << "the earlier classes are back";
    EXPECT_FALSE(controller.sourceFileHasUncommitedChanges("a.las"));
    EXPECT_FALSE(host.marks.value("a.las"));
    EXPECT_FALSE(marked("a.las"));
    EXPECT_EQ(controller.undoCount(), 0);
    ASSERT_EQ(host.recorder.messages.size(), 1);
    EXPECT_EQ(host.recorder.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(host.recorder.messages[0].text.startsWith("The edit of a.las is refused: its cache in "))
        << host.recorder.messages[0].text.toStdString();
    EXPECT_TRUE(host.recorder.messages[0].text.endsWith(" could not be written (" + QString::fromLocal8Bit(std::strerror(ENOSPC))
                                                        + "). Nothing of the cloud changed."))
        << host.recorder.messages[0].text.toStdString();
    EXPECT_TRUE(controller.redoOperation()) << "the redo history stays";
    EXPECT_EQ(cache("b.las").value(9), 5);

    // One stroke across both: b keeps it, a refuses it.
    host.recorder.messages.clear();
    factory.data("a.las")->fullDiskFlushes = 1;
    OperationMap both = action("a.las", {{4, {2, 6}}});
    both.insert(action("b.las", {{4, {2, 6}}}));
    EXPECT_EQ(controller.executeOperations(both), 1);
    EXPECT_EQ(cache("a.las").value(4), 2);
    EXPECT_EQ(cache("b.las").value(4), 6);
    EXPECT_TRUE(marked("b.las"));
    EXPECT_FALSE(marked("a.las"));
    EXPECT_EQ(host.recorder.messages.size(), 1);
    EXPECT_EQ(controller.undoCount(), 2);
    EXPECT_TRUE(controller.undoOperation());
    EXPECT_EQ(cache("b.las").value(4), 2);
    EXPECT_EQ(cache("a.las").value(4), 2);
}

// Undo of a step across two clouds whose second cache refuses the write midway: the first
// cloud takes the step, the second is put back and keeps its part of the step, which the next
// Undo takes once there is room.
TEST_F(Controller, AnUndoTheDiskRefusesMidwayLeavesThatCloudsPartToBeTaken)
{
    addCloud("a.las");
    addCloud("b.las");
    OperationMap both = action("a.las", {{1, {2, 6}}, {2, {2, 6}}});
    both.insert(action("b.las", {{1, {2, 6}}}));
    controller.executeOperations(both);
    factory.data("a.las")->fullDiskFlushes = 1;
    EXPECT_TRUE(controller.undoOperation()) << "taken in b.las";
    EXPECT_EQ(controller.lastUndoRedoCount(), 1);
    EXPECT_EQ(cache("a.las"), (QHash<int, ClassCode>{{1, 6}, {2, 6}})) << "as the edit left it";
    EXPECT_EQ(cache("b.las").value(1), 2);
    EXPECT_TRUE(controller.sourceFileHasUncommitedChanges("a.las"));
    EXPECT_TRUE(marked("a.las"));
    EXPECT_FALSE(controller.sourceFileHasUncommitedChanges("b.las"));
    ASSERT_EQ(host.recorder.messages.size(), 1);
    EXPECT_TRUE(host.recorder.messages[0].text.startsWith("The step is not taken in a.las: its cache in "))
        << host.recorder.messages[0].text.toStdString();
    EXPECT_EQ(controller.undoCount(), 1);
    EXPECT_EQ(controller.redoCount(), 1);
    EXPECT_TRUE(controller.undoOperation());
    EXPECT_EQ(cache("a.las"), (QHash<int, ClassCode>{{1, 2}, {2, 2}}));
    EXPECT_FALSE(marked("a.las"));
    EXPECT_TRUE(controller.redoOperation());
    EXPECT_TRUE(controller.redoOperation());
    EXPECT_EQ(cache("b.las").value(1), 6);
    EXPECT_EQ(cache("a.las").value(2), 6);
}

// An undo refused whole because one cloud's cache cannot be marked leaves the other cloud's
// marker as it found it: a saved cloud gets no marker that would make the next start say its
// edits were lost.
TEST_F(Controller, AnUndoRefusedWholeLeavesEveryMarkerAsItWas)
{
    addCloud("a.las");
    addCloud("b.las");
    OperationMap both = action("a.las", {{1, {2, 6}}});
    both.insert(action("b.las", {{1, {2, 6}}}));
    controller.executeOperations(both);
    ASSERT_TRUE(controller.updateSourceFile("b.las"));
    ASSERT_FALSE(marked("b.las"));
    factory.clouds["a.las"]->internalNameXYZ = dir.filePath("gone/a");
    EXPECT_FALSE(controller.undoOperation());
    EXPECT_EQ(host.recorder.messages.size(), 1);
    EXPECT_FALSE(marked("b.las")) << "no marker for a cache that holds only what its file holds";
    EXPECT_EQ(cache("b.las").value(1), 6);
    EXPECT_EQ(controller.undoCount(), 1);
}

// A step refused because the cache cannot be marked is called what the user asked for: an
// undo is no new edit, and a redo no undo.
TEST_F(Controller, AnUndoOrRedoTheCacheCannotMarkIsRefusedByItsName)
{
    addCloud("a.las");
    controller.executeOperations(action("a.las", {{1, {2, 6}}}));
    controller.executeOperations(action("a.las", {{2, {2, 6}}}));
    ASSERT_TRUE(controller.undoOperation());
    const QString cacheBase = factory.clouds["a.las"]->internalNameXYZ;
    factory.clouds["a.las"]->internalNameXYZ = dir.filePath("gone/a");
    const struct {
        const char* name;
        bool (OperationController::*step)();
        const char* opening;
        const char* closing;
    } steps[] = {
        {"undo", &OperationController::undoOperation, "The undo of a.las is refused: its cache in ",
         "Nothing of the cloud changed; the step stays to be undone."},
        {"redo", &OperationController::redoOperation, "The redo of a.las is refused: its cache in ",
         "Nothing of the cloud changed; the step stays to be redone."},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        host.recorder.messages.clear();
        EXPECT_FALSE((controller.*step.step)());
        ASSERT_EQ(host.recorder.messages.size(), 1);
        const QString text = host.recorder.messages[0].text;
        EXPECT_TRUE(text.startsWith(step.opening)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(step.closing)) << text.toStdString();
    }
    EXPECT_EQ(controller.undoCount(), 1);
    EXPECT_EQ(controller.redoCount(), 1);
    factory.clouds["a.las"]->internalNameXYZ = cacheBase;
}

// A full disk that refuses the write and then the earlier classes put back is the cache's: the
// message names the cache's folder with the system's reason, never the cloud's file as if the
// survey were where the disk is full.
TEST_F(Controller, AWriteAndItsPutBackBothRefusedNameTheCachesDisk)
{
    addCloud("a.las");
    factory.data("a.las")->fullDiskFlushes = 2;
    controller.executeOperations(action("a.las", {{1, {2, 6}}, {2, {2, 6}}}));
    ASSERT_EQ(host.recorder.messages.size(), 1);
    const QString text = host.recorder.messages[0].text;
    const QString folder = QFileInfo(factory.clouds["a.las"]->internalNameXYZ).absolutePath();
    EXPECT_EQ(text.toStdString(),
              ("a.las: its cache in " + folder + " could not be written (" + QString::fromLocal8Bit(std::strerror(ENOSPC))
               + "), nor could its earlier classes be put back. Its cache may hold part of the change; it is built "
                 "again from the file when the cloud is opened again.")
                  .toStdString());
}

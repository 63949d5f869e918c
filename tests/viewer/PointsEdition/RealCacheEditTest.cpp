// The controller over real clouds: a LAS file converted into its cube cache by the conversion
// queue, edited through the cloud's own editors. The disk cache changes at once and carries
// its marker until the edit is undone or saved; saving writes the LAS file; a cloud held in
// memory gets no marker and its save reaches both the LAS file and the disk cache. A class the
// file cannot store is refused before it is applied. A program that dies between any two
// writes of an edit or a save leaves a cache that the next start either rebuilds or finds
// equal to the file; one that ends with edits waiting leaves them in the marker, and the next
// start says them once (edits the user let go, or saved, it does not).
#include "../PointsConversion/TestFiles.h"
#include "EditFakes.h"
#include "PointsConversion/CloudConvertManager.h"
#include "PointsConversion/CloudPoints.h"
#include "PointsConversion/DataFileFactory.h"
#include "PointsEdition/ClassOperation.h"
#include "PointsEdition/OperationController.h"
#include "PointsInternal/EditWriteSteps.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "PointsInternal/cacheTools.h"
#include "Common/TempFilePool.h"
#include "Settings/ViewerState.h"
#include "las/LasReader.h"
#include "support/RecordingConversionHost.h"
#include "support/RecordingViewFeeds.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

// A LAS file of 3000 points converted into its cube cache in a folder of its own, with the
// clouds' list and the controller over it.
class EditStage {
public:
    EditStage()
    {
        savedCacheDir = appstate.app_cache_dir;
        savedLowDiskSpace = appstate.lowDiskSpaceGB;
        appstate.lowDiskSpaceGB = 0;
        appstate.app_cache_dir = dir.filePath("cache");
        cacheTools::setCacheRoot(appstate.app_cache_dir);
        appstate.coordInfo.Reset();
        ListEntry::setFileFactory(&files);
        CloudFile::setConversionQueue(&queue);
        CloudFile::setPointsFactory(&points);
        CloudFile::setAvailableMemorySource([] { return quint64(64) << 30; });
        las = dir.filePath("survey.las");
    }
    ~EditStage()
    {
        EditWriteSteps::reset();
        queue.stopConversion("all");
        CloudFile::setConversionQueue(nullptr);
        CloudFile::setPointsFactory(nullptr);
        CloudFile::setAvailableMemorySource({});
        ListEntry::setFileFactory(nullptr);
        appstate.app_cache_dir = savedCacheDir;
        appstate.lowDiskSpaceGB = savedLowDiskSpace;
        appstate.coordInfo.Reset();
    }
    // Writes the file and loads it into `list` (its cache made or reused).
    void load(ListEntries& list)
    {
        if (!QFile::exists(las))
            convtest::writeLas(las, convtest::gridPoints(3000), format, format >= 6 ? 4 : 2);
        conversions.converted.clear();
        list.Add(new ListEntry(las));
        QString err;
        ASSERT_EQ(list.ReadFromFile(list.getListEntry(las), err), tvSuccess) << err.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !conversions.converted.isEmpty(); }, 120000)) << "no conversion within 2 minutes";
        host.origin = CVector3d(appstate.coordInfo.GetOriginX(), appstate.coordInfo.GetOriginY(),
                                appstate.coordInfo.GetOriginZ());
    }
    void moveToMemory()
    {
        cloud().setLocation(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud().isChangingLocation(); }, 120000));
        ASSERT_TRUE(cloud().hasRamCache());
    }
    CloudFile& cloud() { return dynamic_cast<CloudFile&>(*clouds.getListEntry(las)->cloudFile); }
    bool marked() { return QFile::exists(cloud().internalNameEdit); }
    std::optional<cacheTools::SEditMark> mark() { return cacheTools::readEditMarker(cloud().internalNameXYZ); }
    // The class of every point of the disk cache, by id.
    QHash<int, ClassCode> diskClasses()
    {
        HDDPointsProvider reader(HDDPointsCachePtr(new HDDPointsCache(las)));
        reader.reset(DT_ALL, Planes(), PointsReadContext{});
        QHash<int, ClassCode> classes;
        for (;;) {
            PointsBufferPtr b = reader.readPoints(100000);
            if (b->pointsCount == 0)
                break;
            for (int i = 0; i < b->pointsCount; ++i)
                classes.insert(int(b->ids[i]), b->classes[i]);
        }
        reader.finish();
        TempFilePool::getInstance().closeAll();
        return classes;
    }
    std::vector<int> fileClasses()
    {
        LasReader reader(QFile::encodeName(las).toStdString());
        LasPoint p;
        std::vector<int> out;
        while (reader.readNextPoint(p))
            out.push_back(p.classification);
        return out;
    }
    // Points 0 .. n-1 of class `from` into `to` (points i % 3 == 0 are class 5 and left alone).
    OperationMap action(ClassCode to, int n = 30, ClassCode from = 2)
    {
        ClassPairs pairs;
        for (int i = 0; i < n; ++i)
            if (i % 3 != 0)
                pairs.insert(i, {from, to});
        return {{las, PointsOperationPtr(new ClassOperation(las, {-1e9, -1e9, 1e9, 1e9}, pairs))}};
    }

    QTemporaryDir dir;
    QString las;
    int format = 3; // of the file load() writes
    QString savedCacheDir;
    int savedLowDiskSpace = 0;
    DataFileFactory files;
    RecordingNotifier notifier;
    RecordingConversionHost conversions;
    QThreadPool pool;
    CloudConvertManager queue{notifier, conversions, &pool};
    RecordingViewFeeds views;
    CloudPointsFactory points{views};
    ListEntries clouds;
    RecordingEditHost host;
    OperationController controller{clouds, host};
};

class RealCacheEdit : public ::testing::Test, public EditStage {
protected:
    void SetUp() override { load(clouds); }
};

} // namespace

TEST_F(RealCacheEdit, TheDiskCacheChangesAtOnceAndTheSaveWritesTheLasFile)
{
    EXPECT_EQ(controller.executeOperations(action(6)), 20);
    EXPECT_EQ(diskClasses().value(1), 6);
    EXPECT_EQ(diskClasses().value(3), 5);
    EXPECT_TRUE(marked());
    EXPECT_EQ(fileClasses()[1], 2) << "the source waits for the save";

    EXPECT_TRUE(controller.undoOperation());
    EXPECT_EQ(diskClasses().value(1), 2);
    EXPECT_FALSE(marked());
    EXPECT_TRUE(controller.redoOperation());
    EXPECT_TRUE(marked());

    EXPECT_TRUE(controller.updateSourceFile(las));
    EXPECT_FALSE(marked());
    const std::vector<int> saved = fileClasses();
    ASSERT_EQ(saved.size(), 3000u);
    EXPECT_EQ(saved[1], 6);
    EXPECT_EQ(saved[3], 5);
    EXPECT_EQ(saved[31], 2);
    // The saved file's header copy keeps the cache valid for the next run.
    EXPECT_TRUE(cacheTools::isCacheValidFor(cloud().internalNameXYZ, las));
}

namespace {

// A class above what the file's point format stores.
struct Unstorable {
    const char* name;
    int format;
    ClassCode cls;
    const char* limit;
};
const Unstorable kUnstorable[] = {
    {"Format3Class40", 3, 40, "point format 3 holds classes 0 to 31"},
    {"Format3Class260", 3, 260, "point format 3 holds classes 0 to 31"},
    {"Format6Class300", 6, 300, "point format 6 holds classes 0 to 255"},
};
class UnstorableClass : public ::testing::TestWithParam<Unstorable>, public EditStage {};

} // namespace

// An edit into a class the file cannot store is refused before a byte of the cache changes,
// by file, class and limit: the cache is never taken for damaged, the edit waiting before it
// stays whole with its marker and its step of the history, and its save writes the file.
TEST_P(UnstorableClass, IsRefusedBeforeItIsAppliedAndTheEditWaitingStays)
{
    format = GetParam().format;
    ASSERT_NO_FATAL_FAILURE(load(clouds));
    ASSERT_EQ(controller.executeOperations(action(6)), 20);
    ASSERT_EQ(host.recorder.messages.size(), 0);

    EXPECT_EQ(controller.executeOperations(action(GetParam().cls, 30, 6)), 0);
    ASSERT_EQ(host.recorder.messageTexts().size(), 1);
    const QString message = host.recorder.messageTexts().first();
    EXPECT_TRUE(message.contains(QString("Class %1 cannot be stored in %2: %3").arg(GetParam().cls).arg(las, GetParam().limit))
                && message.contains("its 20 points is refused"))
        << message.toStdString();
    EXPECT_EQ(controller.undoCount(), 1) << "the refused edit is no step";
    const QHash<int, ClassCode> shown = diskClasses();
    EXPECT_EQ(shown.value(1), 6);
    EXPECT_EQ(shown.value(40), 2);
    EXPECT_EQ(shown.size(), 3000) << "every cube read whole: nothing taken for damage";
    EXPECT_TRUE(controller.sourceFileHasUncommitedChanges(las));
    ASSERT_TRUE(mark());
    EXPECT_EQ(mark()->points, 20);

    EXPECT_TRUE(controller.updateSourceFile(las));
    EXPECT_EQ(fileClasses()[1], 6);
    EXPECT_FALSE(marked());
    EXPECT_EQ(host.recorder.messageTexts().size(), 1);
}
INSTANTIATE_TEST_SUITE_P(All, UnstorableClass, ::testing::ValuesIn(kUnstorable),
                         [](const auto& i) { return std::string(i.param.name); });

namespace {

// What the edits of a cloud leave in its marker when the program ends after them, and what the
// next start then says of them.
struct EndingRun {
    const char* name;
    std::function<void(EditStage&)> run;
    std::optional<cacheTools::SEditMark::State> left; // none: no marker
    const char* said;                                 // the next start's warning; empty: none
};
const EndingRun kEndingRuns[] = {
    {"EditsWaiting",
     [](EditStage& s) {
         s.controller.executeOperations(s.action(6));
         s.controller.executeOperations(s.action(9, 60));
     },
     cacheTools::SEditMark::State::Pending,
     "were not saved into the file before the program ended: they are lost. They changed the classes of 40 points."},
    {"EditsLetGoWithTheCloud",
     [](EditStage& s) {
         s.controller.executeOperations(s.action(6));
         s.controller.sourceFileRemoved(s.las);
     },
     cacheTools::SEditMark::State::LetGo, ""},
    {"EditsLetGoAtTheExit",
     [](EditStage& s) {
         s.controller.executeOperations(s.action(6));
         s.controller.sourceFileRemoved(QString());
     },
     cacheTools::SEditMark::State::LetGo, ""},
    {"EditsSaved",
     [](EditStage& s) {
         s.controller.executeOperations(s.action(6));
         s.controller.updateSourceFile(s.las);
     },
     std::nullopt, ""},
    // As a save whose own mark could not be written leaves it: the file replaced after the
    // edits were marked.
    {"EditsWaitingAndTheFileReplacedSince",
     [](EditStage& s) {
         s.controller.executeOperations(s.action(6));
         QFile::remove(s.las + ".new");
         ASSERT_TRUE(QFile::copy(s.las, s.las + ".new"));
         ASSERT_EQ(::rename(QFile::encodeName(s.las + ".new").constData(), QFile::encodeName(s.las).constData()), 0);
     },
     cacheTools::SEditMark::State::Pending,
     "were waiting to be saved when the program ended, and the file was replaced after they were made: it may hold "
     "them, or not. They changed the classes of 20 points."},
};
class EndingEdit : public ::testing::TestWithParam<EndingRun> {};

} // namespace

TEST_P(EndingEdit, TheNextStartSaysTheEditsItLostOnce)
{
    EditStage stage;
    ASSERT_NO_FATAL_FAILURE(stage.load(stage.clouds));
    GetParam().run(stage);
    const std::optional<cacheTools::SEditMark> left = stage.mark();
    ASSERT_EQ(left.has_value(), GetParam().left.has_value());
    if (left) {
        EXPECT_EQ(left->state, *GetParam().left);
    }

    const auto lostSaid = [&stage] { return stage.notifier.statusTexts().filter("The class edits of " + stage.las).size(); };
    // What a killed save of the file would leave beside it: the next start clears it where the
    // marker says the program held edits of the file, and a reader leaves it otherwise.
    const QString leftover = QFileInfo(stage.las).path() + "/." + QFileInfo(stage.las).fileName() + ".tmp-Ab3xYz";
    {
        QFile copy(leftover);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        ASSERT_EQ(copy.write("half a survey"), 13);
    }
    stage.notifier.clear();
    ListEntries nextStart;
    ASSERT_NO_FATAL_FAILURE(stage.load(nextStart));
    const QStringList warned = stage.notifier.statusTexts().filter("The class edits of " + stage.las);
    if (*GetParam().said) {
        ASSERT_EQ(warned.size(), 1) << stage.notifier.statusTexts().join("\n").toStdString();
        EXPECT_TRUE(warned.first().endsWith(QString(GetParam().said) + " Its cache is built again from the file."))
            << warned.first().toStdString();
    } else {
        EXPECT_TRUE(warned.isEmpty()) << warned.join("\n").toStdString();
    }
    EXPECT_FALSE(QFile::exists(stage.cloud().internalNameEdit)) << "built again, the marker goes";
    EXPECT_EQ(QFile::exists(leftover), !*GetParam().said) << "the killed save's copy";
    EXPECT_EQ(stage.diskClasses().value(1), stage.fileClasses()[1]);

    ListEntries third;
    ASSERT_NO_FATAL_FAILURE(stage.load(third));
    EXPECT_EQ(lostSaid(), *GetParam().said ? 1 : 0) << "said once";
}
INSTANTIATE_TEST_SUITE_P(All, EndingEdit, ::testing::ValuesIn(kEndingRuns),
                         [](const auto& i) { return std::string(i.param.name); });

// The mark is rewritten after each edit, undo and redo with the new count; when that last
// write fails (a disk full, a program killed just then), the mark written before the cubes
// changed already counts the edits the cache then holds, and the next start says that count.
TEST(EditMark, CountsTheEditsOfTheStepBeforeItsCubesChange)
{
    // Points 30 .. 89 of class 2 into class 9: 40 points beside the 20 edited first.
    const auto more = [](EditStage& s) {
        ClassPairs pairs;
        for (int i = 30; i < 90; ++i)
            if (i % 3 != 0)
                pairs.insert(i, {2, 9});
        return OperationMap{{s.las, PointsOperationPtr(new ClassOperation(s.las, {-1e9, -1e9, 1e9, 1e9}, pairs))}};
    };
    struct Step {
        const char* what;
        std::function<void(EditStage&)> step; // after 20 points edited
        int points;
    };
    const Step steps[] = {
        {"an edit beside the waiting one", [&](EditStage& s) { s.controller.executeOperations(more(s)); }, 60},
        {"its undo", [&](EditStage& s) {
             s.controller.executeOperations(more(s));
             EditWriteSteps::reset();
             s.controller.undoOperation();
         }, 20},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The writes the step makes, its mark's rewrite the last of them.
        int writes = 0;
        {
            EditStage stage;
            ASSERT_NO_FATAL_FAILURE(stage.load(stage.clouds));
            stage.controller.executeOperations(stage.action(6));
            EditWriteSteps::reset();
            step.step(stage);
            writes = EditWriteSteps::count();
            ASSERT_EQ(stage.mark()->points, step.points);
        }
        EditStage stage;
        ASSERT_NO_FATAL_FAILURE(stage.load(stage.clouds));
        stage.controller.executeOperations(stage.action(6));
        EditWriteSteps::reset();
        EditWriteSteps::failFrom(writes);
        step.step(stage);
        EditWriteSteps::reset();
        ASSERT_TRUE(stage.mark());
        EXPECT_EQ(stage.mark()->points, step.points);

        stage.notifier.clear();
        ListEntries nextStart;
        ASSERT_NO_FATAL_FAILURE(stage.load(nextStart));
        const QStringList said = stage.notifier.statusTexts().filter("The class edits of " + stage.las);
        ASSERT_EQ(said.size(), 1) << stage.notifier.statusTexts().join("\n").toStdString();
        EXPECT_TRUE(said.first().contains(QString("They changed the classes of %1 points.").arg(step.points)))
            << said.first().toStdString();
    }
}

TEST_F(RealCacheEdit, ACloudInMemoryIsSavedIntoTheFileAndItsDiskCache)
{
    moveToMemory();
    EXPECT_EQ(controller.executeOperations(action(9)), 20);
    EXPECT_FALSE(marked()) << "memory edits never reach the disk before the save";
    EXPECT_EQ(diskClasses().value(1), 2);
    EXPECT_TRUE(controller.updateSourceFile(las));
    EXPECT_EQ(diskClasses().value(1), 9);
    EXPECT_EQ(fileClasses()[1], 9);
}

namespace {

struct DyingRun {
    const char* name;
    std::function<void(EditStage&)> run; // edits and saves of the cloud
    int leastWrites;                     // the run writes at least this often unharmed
};

const DyingRun kDyingRuns[] = {
    {"DiskCloudEditSaveEditUndo",
     [](EditStage& s) {
         s.controller.executeOperations(s.action(6));
         s.controller.updateSourceFile(s.las);
         s.controller.executeOperations(s.action(9, 30, 6));
         s.controller.undoOperation();
     },
     10},
    {"MemoryCloudEditSave",
     [](EditStage& s) {
         s.moveToMemory();
         s.controller.executeOperations(s.action(9));
         s.controller.updateSourceFile(s.las);
     },
     5},
};

class DyingEdit : public ::testing::TestWithParam<DyingRun> {};

} // namespace

// The run dies at each of its writes in turn (that write and every later one fail, as nothing
// writes after a kill); the next start then loads the cloud from its cache folder and shows
// exactly the classes of its file, whether it reused the cache or rebuilt it.
TEST_P(DyingEdit, TheNextStartShowsTheClassesOfTheFile)
{
    int writes = 0;
    {
        EditStage stage;
        ASSERT_NO_FATAL_FAILURE(stage.load(stage.clouds));
        EditWriteSteps::reset();
        GetParam().run(stage);
        writes = EditWriteSteps::count();
        EXPECT_TRUE(stage.host.recorder.messages.isEmpty())
            << stage.host.recorder.messageTexts().join("\n").toStdString();
    }
    ASSERT_GE(writes, GetParam().leastWrites);
    for (int step = 1; step <= writes; ++step) {
        SCOPED_TRACE("dies at write " + std::to_string(step) + " of " + std::to_string(writes));
        EditStage stage;
        ASSERT_NO_FATAL_FAILURE(stage.load(stage.clouds));
        EditWriteSteps::reset();
        EditWriteSteps::failFrom(step);
        GetParam().run(stage);
        EditWriteSteps::reset();

        ListEntries nextStart;
        ASSERT_NO_FATAL_FAILURE(stage.load(nextStart));
        const std::vector<int> file = stage.fileClasses();
        // A save that reached the file is never reported as failed.
        if (file.at(1) != 2) {
            for (const QString& text : stage.host.recorder.messageTexts())
                EXPECT_FALSE(text.contains("could not be saved")) << text.toStdString();
        }
        const QHash<int, ClassCode> shown = stage.diskClasses();
        ASSERT_EQ(shown.size(), int(file.size()));
        int wrong = 0;
        for (int id = 0; id < int(file.size()); ++id)
            wrong += shown.value(id, -1) != file[size_t(id)] ? 1 : 0;
        EXPECT_EQ(wrong, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(All, DyingEdit, ::testing::ValuesIn(kDyingRuns),
                         [](const auto& i) { return std::string(i.param.name); });

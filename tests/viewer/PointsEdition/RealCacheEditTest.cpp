// The controller over real clouds: a LAS file converted into its cube cache by the conversion
// queue, edited through the cloud's own editors. The disk cache changes at once and carries
// its marker until the edit is undone or saved; saving writes the LAS file; a cloud held in
// memory gets no marker and its save reaches both the LAS file and the disk cache. A program
// that dies between any two writes of an edit or a save leaves a cache that the next start
// either rebuilds or finds equal to the file.
#include "../PointsConversion/TestFiles.h"
#include "EditFakes.h"
#include "PointsConversion/CloudConvertManager.h"
#include "PointsConversion/CloudPoints.h"
#include "PointsConversion/DataFileFactory.h"
#include "PointsEdition/ClassOperation.h"
#include "PointsEdition/OperationController.h"
#include "PointsInternal/EditWriteSteps.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "Common/TempFilePool.h"
#include "Settings/ViewerState.h"
#include "las/LasReader.h"
#include "support/RecordingConversionHost.h"
#include "support/RecordingViewFeeds.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
            convtest::writeLas(las, convtest::gridPoints(3000));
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

// The file's point format holds classes 0 to 31: the save of a class 260 (4 in its low five
// bits) is refused by name with the file as it was, and the edit waits to be undone.
TEST_F(RealCacheEdit, TheSaveOfAClassTheFileCannotHoldIsRefusedAndTheFileStaysAsItWas)
{
    QFile file(las);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    EXPECT_EQ(controller.executeOperations(action(260, 3)), 2);

    EXPECT_FALSE(controller.updateSourceFile(las));
    ASSERT_EQ(host.recorder.messageTexts().size(), 1);
    const QString message = host.recorder.messageTexts().first();
    EXPECT_TRUE(message.contains("survey.las") && message.contains("class 260 of 2 points (ids 1, 2)")
                && message.contains("classes 0 to 31"))
        << message.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    EXPECT_TRUE(controller.sourceFileHasUncommitedChanges(las)) << "the edit waits, not lost";
    EXPECT_TRUE(marked());

    // Undone, the cache is the file's again and nothing is left to save.
    EXPECT_TRUE(controller.undoOperation());
    EXPECT_EQ(diskClasses().value(1), 2);
    EXPECT_FALSE(marked());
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

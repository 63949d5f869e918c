#include "PointsConversion/CloudConvertManager.h"
#include "PointsConversion/CloudFile.h"
#include "PointsConversion/CloudFileConverter.h"
#include "PointsConversion/CloudPoints.h"
#include "PointsConversion/DataFileFactory.h"

#include "TestFiles.h"

#include "support/RecordingConversionHost.h"
#include "support/RecordingNotifier.h"
#include "support/FileSizeLimit.h"
#include "support/PipeWatchdog.h"
#include "support/RecordingViewFeeds.h"

#include "PointsInternal/HDDPointsEditor.h"
#include "PointsInternal/LASPointsEditor.h"
#include "PointsInternal/RAMPointsEditor.h"

#include "Settings/ViewerState.h"

#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstring>
#include <sys/stat.h>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace convtest;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

class FakePoints : public ICloudPoints {
public:
    explicit FakePoints(quint64 count) : count(count) {}
    void attachToView(int id) override { attached.insert(id); }
    void detachFromView(int id) override { attached.remove(id); }
    PointsEditorPtr currentEditor() override { return {}; }
    QList<PointsEditorPtr> sourceEditors() override { return {}; }
    QSet<quint16> classes() override { return {9, 3}; }
    void displayParamsChanged() override {}
    void setDedicatedColor(const QColor&) override {}
    quint64 pointsCount() override { return count; }
    bool hasRamCache() const override { return inRam; }
    void moveToMemory(std::function<void(bool, QString)> done) override
    {
        inRam = true;
        done(true, QString());
    }
    void moveToDisk() override { inRam = false; }
    void setDamageHandler(std::function<void(QString)> handler) override { damage = std::move(handler); }
    void countClasses(QSet<quint16>, std::function<void(QHash<quint16, qint64>)>) override {}

    quint64 count;
    std::function<void(QString)> damage; // what a reader calls when it finds the cache damaged
    bool inRam = false;
    QSet<int> attached;
};

class FakePointsFactory : public ICloudPointsFactory {
public:
    quint64 count = 30000000;
    FakePoints* last = nullptr;
    int made = 0;
    std::unique_ptr<ICloudPoints> create(const QString&, bool, const QColor&, std::optional<CacheCheckRecordPtr>) override
    {
        ++made;
        auto p = std::make_unique<FakePoints>(count);
        last = p.get();
        return p;
    }
};

class CloudFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCacheDir = appstate.app_cache_dir;
        savedLowDiskSpace = appstate.lowDiskSpaceGB;
        appstate.lowDiskSpaceGB = 0; // the conversions must not depend on this machine's free space
        appstate.app_cache_dir = dir.filePath("cache");
        cacheTools::setCacheRoot(appstate.app_cache_dir);
        appstate.coordInfo.Reset();
        CloudFile::setConversionQueue(&queue);
        CloudFile::setPointsFactory(nullptr);
    }
    void TearDown() override
    {
        queue.stopConversion("all");
        CloudFile::setConversionQueue(nullptr);
        CloudFile::setPointsFactory(nullptr);
        CloudFile::setAvailableMemorySource({});
        appstate.app_cache_dir = savedCacheDir;
        appstate.lowDiskSpaceGB = savedLowDiskSpace;
        appstate.coordInfo.Reset();
    }
    // Reads a LAS file through the queue and waits for its cache.
    void convert(CloudFile& cloud, const QString& las)
    {
        QString err;
        ASSERT_EQ(cloud.Read(las, err), tvSuccess) << err.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !host.converted.isEmpty(); }, 20000));
    }

    QTemporaryDir dir;
    // The boxes shown, as "title: text".
    QStringList messages() const
    {
        QStringList texts;
        for (const RecordingNotifier::Message& m : notifier.messages)
            texts << m.title + ": " + m.text;
        return texts;
    }

    QString savedCacheDir;
    int savedLowDiskSpace = 0;
    RecordingNotifier notifier;
    RecordingConversionHost host;
    QThreadPool pool;
    CloudConvertManager queue{notifier, host, &pool};
};

TEST_F(CloudFileTest, CacheNamesComeFromThePath)
{
    LasFile a(QString{}), b(QString{}), c(QString{});
    LoadedFile d(QString{});
    a.SetFileName("/data/Survey.las");
    b.SetFileName("/data/Survey.las");
    c.SetFileName("/data/survey.las");
    d.SetFileName("/data/Survey.las");
    for (CloudFile* cloud : {static_cast<CloudFile*>(&a), static_cast<CloudFile*>(&b), static_cast<CloudFile*>(&c),
                             static_cast<CloudFile*>(&d)})
        cloud->SetTmpNames();
    EXPECT_EQ(a.getCacheName(), cacheTools::getEncryptedFileName("/data/Survey.las"));
    EXPECT_EQ(a.getCacheName().size(), 32);
    EXPECT_EQ(a.internalNameXYZ, b.internalNameXYZ);
    EXPECT_NE(a.getCacheName(), c.getCacheName());
    const QString root = dir.filePath("cache");
    EXPECT_EQ(a.internalNameXYZ, root + "/" + a.getCacheName().left(4) + "/" + a.getCacheName());
    EXPECT_EQ(d.internalNameXYZ, root + "/VexalServerCache/Temp/" + a.getCacheName().left(4) + "/" + a.getCacheName());
    EXPECT_EQ(a.internalNameBBox, a.internalNameXYZ + ".box");
    EXPECT_EQ(a.internalNameEdit, a.internalNameXYZ + ".edit");
    EXPECT_TRUE(QFileInfo(a.internalNameXYZ).dir().exists());
}

TEST_F(CloudFileTest, ReadRefusesAnEmptyNameAndQueuesOtherwise)
{
    AsciiFile cloud(QString{});
    QString err;
    EXPECT_EQ(cloud.Read(QString(), err), tvError);
    EXPECT_EQ(err, "No filename specified");
    EXPECT_EQ(queue.waitingCount() + queue.startedCount(), 0);
}

TEST_F(CloudFileTest, SummaryIsReadLazilyRelativeToTheGlobalOrigin)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(1000));
    LasFile cloud(las);
    double zmin = 1e9, zmax = -1e9;
    EXPECT_FALSE(cloud.GetAutoscale(zmin, zmax)); // no summary yet
    EXPECT_EQ(zmin, 1e9);
    QString err;
    EXPECT_EQ(cloud.CheckCache(err), tvError);
    convert(cloud, las);
    EXPECT_EQ(host.converted, QStringList{las});

    SDoubleBBox box;
    EXPECT_FALSE(cloud.getBoundBoxChecked(box)); // the first call hands out the empty box
    EXPECT_EQ(box.m_XMax, 0.0);
    EXPECT_TRUE(cloud.getBoundBoxChecked(box));
    EXPECT_EQ(cloud.GetPtsNum(), 1000u);
    EXPECT_TRUE(appstate.coordInfo.isGOSet());
    EXPECT_EQ(appstate.coordInfo.GetOriginX(), 500000.0);
    EXPECT_DOUBLE_EQ(box.m_XMin, 100.0);
    EXPECT_NEAR(box.m_YMax, 100.9, 1e-6);
    EXPECT_TRUE(cloud.GetAutoscale(zmin, zmax));
    EXPECT_DOUBLE_EQ(zmin, 100.0); // absolute
    EXPECT_EQ(cloud.GetCurrentClasses(), (QVector<int>{2, 5}));
}

// A cloud's count, intensities and class list are read from its cache once, not at every look
// (a project of a thousand clouds asks each of them at every cloud shown), and read again from
// the cache a later opening builds: never the figures of the cache it replaced.
TEST_F(CloudFileTest, SummaryAndClassesAreReadOnceAndFollowANewCache)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(1000));
    LasFile cloud(las);
    convert(cloud, las);
    float mi = 0, ma = 0;
    cloud.GetIntensityRange(&mi, &ma);
    EXPECT_EQ(std::pair(mi, ma), std::pair(10.0f, 59.0f));
    EXPECT_EQ(cloud.GetPtsNum(), 1000u);
    EXPECT_EQ(cloud.GetCurrentClasses(), (QVector<int>{2, 5}));
    // Looked at again without the files: the figures were read once.
    ASSERT_TRUE(QFile::rename(cloud.internalNameBBox, cloud.internalNameBBox + ".away"));
    ASSERT_TRUE(QFile::rename(cloud.internalNameClassList, cloud.internalNameClassList + ".away"));
    cloud.GetIntensityRange(&mi, &ma);
    EXPECT_EQ(std::pair(mi, ma), std::pair(10.0f, 59.0f));
    EXPECT_EQ(cloud.GetCurrentClasses(), (QVector<int>{2, 5}));

    // The survey changes and is opened again: its new cache speaks.
    std::vector<LasPoint> other;
    for (int i = 0; i < 400; ++i)
        other.push_back(point(500100.0 + i * 0.1, 5400100.0, 120.0, std::uint8_t(i % 2 ? 6 : 9), std::uint16_t(200 + i)));
    writeLas(las, other);
    host.converted.clear();
    convert(cloud, las);
    cloud.GetIntensityRange(&mi, &ma);
    EXPECT_GE(mi, 200.0f); // the range the new cache's build found in 200 to 599
    EXPECT_GT(ma, 500.0f);
    EXPECT_LE(ma, 599.0f);
    EXPECT_EQ(cloud.GetPtsNum(), 400u);
    EXPECT_EQ(cloud.GetCurrentClasses(), (QVector<int>{6, 9}));
}

// The global origin is set as a cloud is opened, from its first point, before its conversion
// even starts: an item opened after it, whatever is ready first, is placed against it. A text
// file's first lines that give no point are passed over, but only so many.
TEST_F(CloudFileTest, TheOriginIsSetAsTheCloudIsOpenedFromItsFirstPoint)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(100));
    // More damaged points than the head looks at (twice the records an origin's sample looks
    // at). Lines that hold no point at all are passed over before the first point line, as far
    // as the head's bytes go.
    QByteArray manyBad;
    for (int i = 0; i < 16500; ++i)
        manyBad += "1 2 NA\n";
    const struct {
        const char* name;
        QByteArray text; // a text cloud's; empty: the LAS survey
        bool set;
        double x, y, z;
    } cases[] = {
        {"LAS: its first record", {}, true, 500000, 5400000, 0},
        {"text: column names and a bad line first", "X Y Z\n1 2 NA\n633250.5 5402750.25 1801.5\n1 2 3\n", true, 633000,
         5402000, 1000},
        {"pts: its count first", "2\n-1500.5 -2500.25 -10\n1 2 3\n", true, -2000, -3000, -1000},
        {"text: a point only past the first lines", manyBad + "633250 5402750 1801\n", false, 0, 0, 0},
        {"text: a first line longer than the head", QByteArray(3 << 20, '1') + "\n633250 5402750 1801\n", false, 0, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        appstate.coordInfo.Reset();
        const QString path = c.text.isEmpty() ? las : dir.filePath(QStringLiteral("cloud%1.%2").arg(n++).arg(
                                                          QByteArray(c.name).startsWith("pts") ? "pts" : "xyz"));
        std::unique_ptr<CloudFile> cloud;
        if (c.text.isEmpty()) {
            cloud = std::make_unique<LasFile>(path);
        } else {
            writeText(path, c.text);
            cloud = std::make_unique<AsciiFile>(path);
        }
        QString err;
        ASSERT_EQ(cloud->Read(path, err), tvSuccess) << err.toStdString();
        ASSERT_EQ(appstate.coordInfo.isGOSet(), c.set);
        if (c.set) {
            EXPECT_EQ(appstate.coordInfo.GetOriginX(), c.x);
            EXPECT_EQ(appstate.coordInfo.GetOriginY(), c.y);
            EXPECT_EQ(appstate.coordInfo.GetOriginZ(), c.z);
        }
        queue.stopConversion("all");
    }
    // A first record far from the survey is a stray: the origin is where the survey lies.
    {
        appstate.coordInfo.Reset();
        const QString stray = dir.filePath("stray.las");
        std::vector<LasPoint> points = gridPoints(100);
        points.insert(points.begin(), point(5500000.0, 5400000.0, 100.0));
        writeLas(stray, points);
        LasFile cloud(stray);
        QString err;
        ASSERT_EQ(cloud.Read(stray, err), tvSuccess) << err.toStdString();
        EXPECT_EQ(appstate.coordInfo.GetOriginX(), 500000.0);
        EXPECT_EQ(appstate.coordInfo.GetOriginY(), 5400000.0);
        queue.stopConversion("all");
    }
    // A pipe named as a cloud gives no origin, and its opening never waits for a writer.
    appstate.coordInfo.Reset();
    for (const char* name : {"pipe.las", "pipe.xyz"}) {
        SCOPED_TRACE(name);
        const QString pipe = dir.filePath(name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const vxtest::PipeWatchdog watchdog({QFile::encodeName(pipe).toStdString()});
        std::unique_ptr<CloudFile> cloud;
        if (QByteArray(name).endsWith("las"))
            cloud = std::make_unique<LasFile>(pipe);
        else
            cloud = std::make_unique<AsciiFile>(pipe);
        QString err;
        EXPECT_EQ(cloud->Read(pipe, err), tvSuccess) << err.toStdString();
        EXPECT_FALSE(appstate.coordInfo.isGOSet());
        queue.stopConversion("all");
        EXPECT_FALSE(watchdog.fired()) << "the opening waited in the open of the pipe";
    }
    // An origin already set stays.
    appstate.coordInfo.SetOrigin(1000, 2000, 0);
    LasFile later(las);
    QString err;
    ASSERT_EQ(later.Read(las, err), tvSuccess);
    EXPECT_EQ(appstate.coordInfo.GetOriginX(), 1000.0);
    EXPECT_EQ(appstate.coordInfo.GetOriginY(), 2000.0);
}

TEST_F(CloudFileTest, VoidBoundBoxNeverHandsOutABoxNotReadYet)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(100));
    LasFile cloud(las);
    convert(cloud, las);
    SDoubleBBox box;
    cloud.getBoundBox(box);
    EXPECT_DOUBLE_EQ(box.m_XMin, 100.0);
}

TEST_F(CloudFileTest, LocationChangesAreRefusedWhenEditedOrShortOfMemory)
{
    FakePointsFactory factory;
    CloudFile::setPointsFactory(&factory);
    LasFile cloud("/data/a.las");
    cloud.SetFileName("/data/a.las");

    cloud.setEdited(true);
    cloud.setLocation(true);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().last(),
              "Information: Cannot change location, point cloud has been modified. Save your changes first.");
    cloud.setEdited(false);

    // 30 million points need 1.11 GB plus the 256 MiB reserve.
    CloudFile::setAvailableMemorySource([] { return quint64(1) << 30; });
    cloud.setLocation(true);
    EXPECT_EQ(messages().last(), "Information: Cannot change location, not enough memory.");
    EXPECT_FALSE(cloud.hasRamCache());
    factory.last->count = 0;
    CloudFile::setAvailableMemorySource([] { return quint64(255) << 20; });
    cloud.setLocation(true);
    EXPECT_EQ(messages().size(), 3);

    CloudFile::setAvailableMemorySource([] { return quint64(64) << 30; });
    cloud.setLocation(true);
    EXPECT_TRUE(cloud.hasRamCache());
    EXPECT_FALSE(cloud.isChangingLocation());
    EXPECT_EQ(host.locationChanges, 1);
    cloud.setLocation(true); // already in memory: nothing
    EXPECT_EQ(host.locationChanges, 1);
    cloud.setLocation(false);
    EXPECT_FALSE(cloud.hasRamCache());
    cloud.setLocation(false); // already on disk: nothing
    EXPECT_EQ(messages().size(), 3);
}

TEST_F(CloudFileTest, ViewsAndClassesGoThroughThePoints)
{
    FakePointsFactory factory;
    CloudFile::setPointsFactory(&factory);
    AsciiFile cloud("/data/a.txt");
    cloud.enableView(2);
    cloud.enableView(3);
    cloud.disableView(2);
    EXPECT_EQ(cloud.getEnabledViewsIds(), QSet<int>{3});
    EXPECT_EQ(factory.last->attached, QSet<int>{3});
    EXPECT_EQ(cloud.GetCurrentClasses(), (QVector<int>{3, 9}));
}

TEST_F(CloudFileTest, ConvertedCloudServesItsPointsFromDiskAndMemory)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(3000));
    RecordingViewFeeds views;
    CloudPointsFactory factory(views);
    CloudFile::setPointsFactory(&factory);
    CloudFile::setAvailableMemorySource([] { return quint64(64) << 30; });
    LasFile cloud(las);
    convert(cloud, las);

    cloud.enableView(1);
    EXPECT_EQ(views.attached, QList<int>{1});
    EXPECT_EQ(views.providers.value(1).value(0)->getPointsCount(), 3000);
    EXPECT_EQ(cloud.GetCurrentClasses(), (QVector<int>{2, 5}));
    EXPECT_NE(dynamic_cast<HDDPointsEditor*>(cloud.getCurrentEditor().data()), nullptr);
    QList<PointsEditorPtr> editors = cloud.getSourceEditors();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_NE(dynamic_cast<LASPointsEditor*>(editors.first().data()), nullptr);

    cloud.setLocation(true);
    EXPECT_TRUE(cloud.isChangingLocation());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud.isChangingLocation(); }, 20000));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(";").toStdString();
    EXPECT_TRUE(cloud.hasRamCache());
    EXPECT_EQ(host.locationChanges, 1);
    EXPECT_NE(dynamic_cast<RAMPointsEditor*>(cloud.getCurrentEditor().data()), nullptr);
    editors = cloud.getSourceEditors();
    ASSERT_EQ(editors.size(), 2);
    EXPECT_NE(dynamic_cast<HDDPointsEditor*>(editors.last().data()), nullptr);

    cloud.setLocation(false);
    EXPECT_FALSE(cloud.hasRamCache());
    cloud.disableView(1);
    EXPECT_EQ(views.detached, QStringList{"1:" + las});
}

// A cache found damaged is built again; when the rebuild cannot be written (here a file-size
// limit, as a full disk or a folder the user may not write) the job says so once, and the cloud
// is drawn no more: no points are made of the cache again, a view enabled meanwhile attaches
// nothing, a second report of damage starts no second rebuild.
TEST_F(CloudFileTest, ADamagedCacheWhoseRebuildFailsIsSaidOnceAndNotDrawnAgain)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(3000));
    FakePointsFactory factory;
    CloudFile::setPointsFactory(&factory);
    LasFile cloud(las);
    convert(cloud, las);
    cloud.enableView(1);
    ASSERT_EQ(factory.made, 1);
    ASSERT_TRUE(factory.last->damage);
    {
        const vxtest::FileSizeLimit full(4096);
        ASSERT_TRUE(full.active());
        factory.last->damage("a cube is garbled");
        ASSERT_TRUE(QTest::qWaitFor([this] { return !host.failed.isEmpty(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.knows(las); }, 20000));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(host.failed.size(), 1);
    EXPECT_THAT(host.failed.value(0).toStdString(), HasSubstr("Unable to write the cache of " + las.toStdString()));
    EXPECT_EQ(notifier.statusTexts().filter("is damaged").size(), 1);
    cloud.enableView(2);
    cloud.enableView(1);
    EXPECT_EQ(factory.made, 1) << "nothing more is drawn from the cache";
    EXPECT_EQ(host.converted, QStringList{las});
    EXPECT_FALSE(queue.knows(las)) << "no rebuild started again";

    // The user opens the cloud again, the disk no longer full: it is built once more and drawn.
    EXPECT_TRUE(cloud.buildFailedCacheAgain());
    EXPECT_FALSE(cloud.buildFailedCacheAgain()) << "one rebuild at a time";
    ASSERT_TRUE(QTest::qWaitFor([&] { return factory.made == 2; }, 20000));
    EXPECT_EQ(factory.last->attached, (QSet<int>{1, 2}));
    EXPECT_EQ(host.failed.size(), 1);
    EXPECT_FALSE(cloud.buildFailedCacheAgain()) << "drawn: nothing to build again";
}

// A cache is repaired once per opening of its cloud: the cache found damaged at the open (a
// cube cut short) and built again by the open's conversion, or found damaged by a reader and
// built again, and then found damaged again, is said once, with the reason, and not built nor
// drawn again until the user opens the cloud again, which builds it once more. Class edits the
// cache held are said lost with each damage, with how many points they changed.
class CloudFileRepairs : public CloudFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloudFileRepairs, ARebuiltCacheFoundDamagedAgainIsSaidOnceAndNotBuiltAgainUntilOpened)
{
    const bool foundAtTheOpen = GetParam();
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(3000));
    FakePointsFactory factory;
    CloudFile::setPointsFactory(&factory);
    std::unique_ptr<LasFile> cloud = std::make_unique<LasFile>(las);
    convert(*cloud, las);
    if (foundAtTheOpen) {
        // Opened again by a new window: its conversion finds the cube cut short.
        const QStringList cubes = cacheTools::listCubeFiles(QFileInfo(cloud->internalNameXYZ).path(), cloud->getCacheName());
        ASSERT_FALSE(cubes.isEmpty());
        QFile cube(QFileInfo(cloud->internalNameXYZ).path() + "/" + cubes.first());
        ASSERT_TRUE(cube.resize(cube.size() - 1));
        cloud = std::make_unique<LasFile>(las);
        host.converted.clear();
        convert(*cloud, las);
        EXPECT_EQ(notifier.statusTexts().filter("is built again from the file").size(), 1);
    }
    cloud->enableView(1);
    const int made = factory.made;
    // Each damage of a cache holding class edits says what they were, the repair's too.
    const auto lostSaid = [&] {
        return notifier.statusTexts().filter("The class edits of " + las + " not yet saved into the file are lost");
    };
    if (!foundAtTheOpen) {
        cloud->setEdited(true);
        host.lostPoints = 12;
        factory.last->damage("a cube is garbled");
        ASSERT_TRUE(QTest::qWaitFor([&] { return factory.made == made + 1; }, 20000)) << "built again and drawn";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.knows(las); }, 20000));
    }
    const int drawn = factory.made;
    ASSERT_TRUE(factory.last->damage);
    ASSERT_EQ(lostSaid().size(), foundAtTheOpen ? 0 : 1);
    if (!foundAtTheOpen) {
        EXPECT_TRUE(lostSaid().last().endsWith("They changed the classes of 12 points.")) << lostSaid().last().toStdString();
    }
    cloud->setEdited(true);
    host.lostPoints = 51742;
    // Two readers find it, each before the cloud hears of the other.
    factory.last->damage("the portion is not the one the cache's build wrote");
    factory.last->damage("said again by another reader");
    const auto saidAgain = [&] { return notifier.statusTexts().filter("damaged again").size(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return saidAgain() >= 1; }, 20000)) << "the second damage is heard";
    QCoreApplication::processEvents(); // and the other reader's, queued behind it
    EXPECT_FALSE(queue.knows(las)) << "no rebuild started";
    EXPECT_EQ(notifier.statusTexts().filter("is built again from the file").size(), 1)
        << notifier.statusTexts().join("\n").toStdString();
    const QStringList again = notifier.statusTexts().filter("damaged again");
    ASSERT_EQ(again.size(), 1) << notifier.statusTexts().join("\n").toStdString();
    EXPECT_THAT(again.first().toStdString(), HasSubstr(las.toStdString()));
    EXPECT_THAT(again.first().toStdString(), HasSubstr("the portion is not the one the cache's build wrote"));
    EXPECT_THAT(cloud->cacheFailure().toStdString(), HasSubstr("the portion is not the one"));
    ASSERT_EQ(lostSaid().size(), foundAtTheOpen ? 1 : 2) << "said with the repair's damage too";
    EXPECT_TRUE(lostSaid().last().endsWith("They changed the classes of 51742 points.")) << lostSaid().last().toStdString();
    EXPECT_EQ(host.editsLost.size(), lostSaid().size());
    EXPECT_FALSE(cloud->isEdited());
    ASSERT_EQ(host.failed.size(), 1);
    EXPECT_TRUE(host.failed.first().startsWith(las + ": The cache of")) << host.failed.first().toStdString();
    cloud->enableView(2);
    EXPECT_EQ(factory.made, drawn) << "nothing more is drawn from the cache";

    // The user opens it again: built once more and drawn.
    EXPECT_TRUE(cloud->buildFailedCacheAgain());
    ASSERT_TRUE(QTest::qWaitFor([&] { return factory.made == drawn + 1; }, 20000));
    EXPECT_EQ(factory.last->attached, (QSet<int>{1, 2}));
    EXPECT_TRUE(cloud->cacheFailure().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.knows(las); }, 20000));
    // The repair of that opening is made: found damaged again, it is said and not built.
    factory.last->damage("a cube is garbled once more");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saidAgain() >= 2; }, 20000)) << "the damage is heard";
    EXPECT_FALSE(queue.knows(las));
    EXPECT_EQ(notifier.statusTexts().filter("damaged again").size(), 2);
}

INSTANTIATE_TEST_SUITE_P(All, CloudFileRepairs, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "FoundAtTheOpen" : "FoundByAReader"); });

// A conversion that could not write the cache (a file-size limit) leaves the cloud listed and
// not drawn, with the reason; opening it again converts it once more.
TEST_F(CloudFileTest, AConversionThatCouldNotWriteTheCacheIsMadeAgainWhenTheCloudIsOpenedAgain)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(3000));
    FakePointsFactory factory;
    CloudFile::setPointsFactory(&factory);
    LasFile cloud(las);
    {
        const vxtest::FileSizeLimit full(4096);
        ASSERT_TRUE(full.active());
        QString err;
        ASSERT_EQ(cloud.Read(las, err), tvSuccess) << err.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !host.failed.isEmpty(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.knows(las); }, 20000));
    }
    QCoreApplication::processEvents();
    EXPECT_THAT(cloud.cacheFailure().toStdString(), HasSubstr("Unable to write the cache of " + las.toStdString()));
    EXPECT_TRUE(host.converted.isEmpty());
    EXPECT_TRUE(cloud.buildFailedCacheAgain());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !host.converted.isEmpty(); }, 20000));
    EXPECT_EQ(host.converted, QStringList{las});
    EXPECT_TRUE(cloud.cacheFailure().isEmpty());
}

// The latest conversion offered for a cloud is the one that speaks for it, in the queue and in
// the cloud alike: offered again while its first job waits, the second job runs and the cloud
// hears it (here: the file is missing, and the cloud says why); a run that ended before the
// next offer and is heard late (its error queued behind that offer) changes nothing.
TEST_F(CloudFileTest, OnlyTheLatestConversionOfferedSpeaksForTheCloud)
{
    const QString las = dir.filePath("survey.las"); // not there yet
    const auto maxJobs = std::make_shared<int>(0); // the queue asks it after the test too
    queue.setMaxJobsSource([maxJobs] { return *maxJobs; });
    LasFile cloud(las);
    QString err;
    ASSERT_EQ(cloud.Read(las, err), tvSuccess) << err.toStdString();
    ASSERT_EQ(cloud.Read(las, err), tvSuccess) << err.toStdString();
    EXPECT_EQ(queue.waitingCount(), 1);
    *maxJobs = 1;
    queue.checkQueue();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.failed.isEmpty() && !queue.knows(las); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.failed.size(), 1) << "one job ran";
    EXPECT_FALSE(cloud.cacheFailure().isEmpty()) << "the cloud heard the job that ran";

    // Opened again with the file still missing; its run ends before anything is heard of it,
    // and the file is there by the next opening.
    host.failed.clear();
    ASSERT_EQ(cloud.Read(las, err), tvSuccess) << err.toStdString();
    ASSERT_TRUE(queue.isStarted(las));
    pool.waitForDone();
    writeLas(las, gridPoints(3000));
    ASSERT_EQ(cloud.Read(las, err), tvSuccess) << err.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.converted.isEmpty() && !queue.knows(las); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.failed.size(), 1) << "the earlier run's error came late";
    EXPECT_EQ(host.converted, QStringList{las});
    EXPECT_TRUE(cloud.cacheFailure().isEmpty()) << cloud.cacheFailure().toStdString();
}

TEST_F(CloudFileTest, ALasFileShortOfDiskSpaceIsToldInABoxNamingItAndStaysUndrawn)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(100));
    appstate.lowDiskSpaceGB = 1 << 30; // no disk has this much free
    LasFile cloud(las);
    QString err;
    ASSERT_EQ(cloud.Read(las, err), tvSuccess) << err.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !host.failed.isEmpty(); }, 20000));
    QCoreApplication::processEvents();
    const QString said = cloud.cacheFailure();
    EXPECT_TRUE(said.contains(las) && said.contains(QFileInfo(cloud.internalNameXYZ).path())
                && said.contains("MB free") && said.contains("lowDiskSpaceGB"))
        << said.toStdString();
    EXPECT_EQ(host.failed, QStringList{las + ": " + said});
    EXPECT_EQ(messages(), QStringList{"Cache device error: " + said}) << "one box, naming it";
    EXPECT_TRUE(host.converted.isEmpty());
}

// As the window runs its conversions: a LAS file holding more records than its header counts is
// drawn as its header says, and the status line says so, naming both counts, once each time the
// cloud is opened (converted, then from its cache); a text file whose first line names the
// coordinates in other columns is not converted, its entry failing with the reason.
TEST_F(CloudFileTest, RecordsPastTheCountAreSaidAndCoordinatesNamedElsewhereFailTheEntry)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(3801));
    QByteArray bytes = readText(las);
    const quint32 counted = 2000;
    std::memcpy(bytes.data() + 107, &counted, sizeof counted);
    writeText(las, bytes);
    const QString said = las + ": the header counts 2000 points, the file holds 3801 point records; the 1801 after "
                               "the counted ones are not read";
    for (int open = 1; open <= 2; ++open) {
        SCOPED_TRACE(open == 1 ? "converted" : "from its cache");
        LasFile cloud(las);
        QString err;
        ASSERT_EQ(cloud.Read(las, err), tvSuccess) << err.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.converted.size() == open; }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(notifier.statusTexts().count(said), open) << notifier.statusTexts().join("\n").toStdString();
        EXPECT_EQ(CacheBoxFile::read(cloud.internalNameBBox)->pointsCount, 2000);
    }
    EXPECT_TRUE(host.failed.isEmpty()) << host.failed.join(";").toStdString();

    const QString txt = dir.filePath("named.txt");
    writeText(txt, "\"Red\",\"Green\",\"X\",\"Y\",\"Blue\",\"Z\"\n10,20,512345.25,5412345.5,30,300.75\n");
    AsciiFile text(txt);
    QString err;
    ASSERT_EQ(text.Read(txt, err), tvSuccess) << err.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !host.failed.isEmpty(); }, 20000));
    const QString reason = "Unable to convert " + txt + ": the first line names the columns Red, Green, X, Y, Blue, "
                           "Z: X is named in column 3 but read from column 1, Y is named in column 4 but read from "
                           "column 2, Z is named in column 6 but read from column 3; the columns are read by each "
                           "line's count of columns (x y z, then intensity, red, green, blue, class; 5 columns: x y "
                           "z; 6: x y z, red, green, blue)";
    EXPECT_EQ(host.failed, QStringList{txt + ": " + reason});
    EXPECT_EQ(messages(), QStringList{"Error message: " + reason});
    EXPECT_FALSE(host.converted.contains(txt));
}

TEST_F(CloudFileTest, UsingAMissingHookIsAnErrorThatNamesIt)
{
    AsciiFile cloud("/data/a.txt");
    EXPECT_THAT([&] { cloud.enableView(1); },
                ThrowsMessage<std::logic_error>(HasSubstr("CloudFile::setPointsFactory")));
    CloudFile::setConversionQueue(nullptr);
    QString err;
    EXPECT_EQ(cloud.Read("/data/a.txt", err), tvError); // the failure Read's callers handle
    EXPECT_EQ(err, "No conversion queue for /data/a.txt");
    cloud.setEdited(true);
    EXPECT_THAT([&] { cloud.setLocation(true); },
                ThrowsMessage<std::logic_error>(HasSubstr("CloudFile::setConversionQueue")));
}

TEST_F(CloudFileTest, FactoryMakesTheCloudKindsOnly)
{
    DataFileFactory factory;
    EXPECT_EQ(factory.typeOfSuffix("laz"), etLAS);
    EXPECT_EQ(factory.descriptionOfSuffix("pts"), "Cyclone PTS point cloud");
    EXPECT_NE(dynamic_cast<LasFile*>(factory.createCloudFile(etLAS, "a.las").get()), nullptr);
    EXPECT_NE(dynamic_cast<AsciiFile*>(factory.createCloudFile(etTXT, "a.txt").get()), nullptr);
    EXPECT_NE(dynamic_cast<LoadedFile*>(factory.createCloudFile(etLoaded, "a.hdr").get()), nullptr);
    EXPECT_EQ(factory.createCloudFile(etIMG, "a.tif"), nullptr);
    EXPECT_EQ(factory.createImageFile("a.tif"), nullptr);
}

} // namespace

// What a cloud's file declares its coordinates are counted in: the system of its WKT record,
// else of its GeoTIFF keys' EPSG code, else their linear-unit key; nothing for a file that
// declares no system, nor for a text file. Its conversion reads it for the cloud.
TEST_F(CloudFileTest, TheUnitAFileDeclaresComesFromItsWktOrGeoTiffKeys)
{
    const std::string wkt =
        "PROJCS[\"NAD83 / North Carolina (ftUS)\",GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\","
        "SPHEROID[\"GRS 1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
        "PROJECTION[\"Lambert_Conformal_Conic_2SP\"],PARAMETER[\"latitude_of_origin\",33.75],"
        "PARAMETER[\"central_meridian\",-79],PARAMETER[\"standard_parallel_1\",36.1666666666667],"
        "PARAMETER[\"standard_parallel_2\",34.3333333333333],PARAMETER[\"false_easting\",2000000.00000016],"
        "PARAMETER[\"false_northing\",0],UNIT[\"US survey foot\",0.304800609601219],AXIS[\"Easting\",EAST],"
        "AXIS[\"Northing\",NORTH]]";
    std::vector<std::uint8_t> wktBytes(wkt.begin(), wkt.end());
    wktBytes.push_back(0);
    struct Case {
        const char* name;
        std::vector<LasVlr> records;
        const char* unit; // null: none declared
    };
    const Case cases[] = {
        {"EPSG 2994 in the keys", {convtest::projectedSystemKeys(2994)}, "ft"},
        {"EPSG 2180 in the keys", {convtest::projectedSystemKeys(2180)}, "m"},
        {"a WKT record in US survey feet", {LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt, "", wktBytes)},
         "US survey ft"},
        {"a system of its own in feet (ProjLinearUnits 9002)", {convtest::geoKeyDirectory({1, 1, 0, 2, 1024, 0, 1, 1, 3076, 0, 1, 9002})}, "ft"},
        {"a system of its own naming no unit", {convtest::geoKeyDirectory({1, 1, 0, 1, 1024, 0, 1, 1})}, nullptr},
        {"no system records", {}, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("declared %1.las").arg(n++));
        convtest::writeLas(path, {convtest::point(500000, 5400000, 100)}, 3, 2, c.records);
        const std::optional<LinearUnit> unit =
            CloudFileConverter::declaredUnitOf(path, QCoreApplication::applicationDirPath());
        ASSERT_EQ(unit.has_value(), c.unit != nullptr);
        if (c.unit)
            EXPECT_EQ(unit->length(), QString::fromUtf8(c.unit));
    }
    const QString text = dir.filePath("points.xyz");
    QFile xyz(text);
    ASSERT_TRUE(xyz.open(QIODevice::WriteOnly));
    xyz.write("500000 5400000 100\n");
    xyz.close();
    EXPECT_FALSE(CloudFileConverter::declaredUnitOf(text, QCoreApplication::applicationDirPath()));

    // A cloud knows it once its conversion has read it, before its points.
    LasFile cloud(QString{});
    EXPECT_FALSE(cloud.declaredUnit());
    convert(cloud, dir.filePath("declared 0.las"));
    ASSERT_TRUE(cloud.declaredUnit());
    EXPECT_EQ(cloud.declaredUnit()->length(), "ft");
}

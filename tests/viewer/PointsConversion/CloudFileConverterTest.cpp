#include "PointsConversion/CloudFileConverter.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/HDDPointsProvider.h"

#include "TestFiles.h"
#include "support/TestData.h"

#include "Common/LocalPath.h"

#include "fileio/SafeFileWriter.h"
#include "las/LasReader.h"
#include "support/CloudPointsRead.h"
#include "support/FileSizeLimit.h"
#include "support/JunkFirstRecords.h"
#include "support/KilledAtWriterStep.h"
#include "support/SystemErrorText.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gmock/gmock.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace convtest;
using ::testing::HasSubstr;
using ::testing::ContainsRegex;
using ::testing::Not;

namespace {

// Runs one job in the test's thread, so its signals arrive at once.
struct JobRun {
    explicit JobRun(CloudFileConverter& job)
        : converted(&job, &CloudFileConverter::converted)
        , error(&job, &CloudFileConverter::error)
        , finished(&job, &CloudFileConverter::finished)
        , lowSpace(&job, &CloudFileConverter::publishInsufficientDiscSpace)
        , countWarning(&job, &CloudFileConverter::publishPossibilityPointCloudError)
        , progress(&job, &CloudFileConverter::progressChanged)
    {
        job.run();
    }
    QString errorText() const { return error.isEmpty() ? QString() : error.first().first().toString(); }
    QSignalSpy converted, error, finished, lowSpace, countWarning, progress;
};

// The files of the cache `base` (its name's files in its folder) with their bytes.
std::map<QString, QByteArray> cacheContents(const QString& base)
{
    std::map<QString, QByteArray> files;
    const QFileInfo info(base);
    for (const QString& name : QDir(info.path()).entryList({info.fileName() + "*"}, QDir::Files | QDir::Hidden))
        files[name] = readText(info.path() + "/" + name);
    return files;
}

void putCache(const QString& base, const std::map<QString, QByteArray>& files)
{
    const QFileInfo info(base);
    for (const QFileInfo& entry : QDir(info.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                  | QDir::NoDotAndDotDot))
        entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                            : QFile::remove(entry.filePath());
    for (const auto& [name, bytes] : files)
        writeText(info.path() + "/" + name, bytes);
}

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath("cache/abcd"));
        cacheBase = dir.filePath("cache/abcd/abcd0123456789abcdef0123456789ab");
    }
    // A job for `source`, with settings that keep the small test clouds' statistics simple.
    void prepare(CloudFileConverter& job, const QString& source, EntryType type = etLAS, bool removeNoise = false)
    {
        job.setSource(type, source, cacheBase);
        SConversionSettings s;
        s.lowDiskSpaceGB = 0;
        s.removeNoise = removeNoise;
        job.setSettings(s);
    }
    std::optional<SCacheBox> box() const { return CacheBoxFile::read(cacheBase + ".box"); }
    // The cache base the cloud's file object names for `source` under the cache root `root`,
    // its folder made; false when it cannot be.
    bool cacheUnder(const QString& root, const QString& source)
    {
        const QString name = cacheTools::getEncryptedFileName(source);
        const QString folder = root + "/" + name.left(CACHE_PREFIX_COUNT);
        cacheBase = folder + "/" + name;
        return QDir().mkpath(folder);
    }
    // One whole job for `source` into the cache at cacheBase: the caches it says it made.
    qsizetype convertOnce(const QString& source)
    {
        CloudFileConverter job;
        prepare(job, source);
        const JobRun run(job);
        return run.converted.size();
    }

    QTemporaryDir dir;
    QString cacheBase;
};

TEST_F(ConversionTest, LasFileBecomesACompleteCache)
{
    const QString las = dir.filePath("survey.las");
    const std::vector<LasPoint> points = gridPoints(5000);
    writeLas(las, points);
    CloudFileConverter job;
    prepare(job, las);
    JobRun run(job);

    ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
    EXPECT_EQ(run.error.size(), 0);
    EXPECT_EQ(run.finished.size(), 1);
    EXPECT_EQ(run.countWarning.size(), 0);
    EXPECT_EQ(run.converted.first().first().toString(), las);

    const std::optional<SCacheBox> summary = box();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->pointsCount, 5000);
    EXPECT_DOUBLE_EQ(summary->bbox.m_XMin, 500100.0);
    EXPECT_NEAR(summary->bbox.m_XMax, 500109.9, 1e-6);
    EXPECT_DOUBLE_EQ(summary->origin.x, 500100.0);
    EXPECT_DOUBLE_EQ(summary->origin.z, 100.0);
    // 100 noise points are cut at each end of the 11 heights (about 455 points each).
    EXPECT_DOUBLE_EQ(summary->bbox.m_ZMin, 100.0);
    EXPECT_DOUBLE_EQ(summary->bbox.m_ZMax, 110.0);
    EXPECT_EQ(ClassesFile(cacheBase + ".classList").getClasses(), (QSet<quint16>{2, 5}));

    const SCacheContent content = readCache(cacheBase);
    EXPECT_EQ(content.points, 5000);
    EXPECT_TRUE(content.allHaveIds);
    ASSERT_EQ(content.idsSeen.size(), 5000u);
    EXPECT_EQ(content.idsSeen.begin()->first, 0);
    EXPECT_EQ(content.idsSeen.rbegin()->first, 4999);
    EXPECT_EQ(content.classes.at(5), 1667);
    // Shuffled: the records no longer follow the source order.
    EXPECT_FALSE(std::is_sorted(content.ids.begin(), content.ids.end()));

    QFile source(las);
    source.open(QIODevice::ReadOnly);
    QFile hdr(cacheBase + ".hdr");
    hdr.open(QIODevice::ReadOnly);
    EXPECT_EQ(hdr.readAll(), source.read(512));
    EXPECT_EQ(cacheTools::readOriginFile(dir.filePath("cache/abcd")), las);
    EXPECT_EQ(job.getPrec(), 100);
    EXPECT_GT(job.getCubeSize(), 0);
}

TEST_F(ConversionTest, ValidCacheIsReusedAndChangedOrEditedOnesAreRebuilt)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(300));
    ASSERT_EQ(convertOnce(las), 1);
    // An unchanged source reuses its cache without building it again.
    const std::map<QString, QByteArray> built = cacheContents(cacheBase);
    {
        CloudFileConverter again;
        prepare(again, las);
        JobRun run(again);
        EXPECT_EQ(run.converted.size(), 1);
        EXPECT_TRUE(run.countWarning.isEmpty());
        EXPECT_EQ(again.getCubeSize(), 0) << "reused, not built";
        EXPECT_TRUE(cacheContents(cacheBase) == built);
    }
    // Found damaged as it was read, it is built again though its check passes; the cloud has
    // said so already.
    {
        CloudFileConverter again;
        prepare(again, las);
        again.setCacheFoundDamaged();
        JobRun run(again);
        EXPECT_EQ(run.converted.size(), 1);
        EXPECT_TRUE(run.countWarning.isEmpty());
        EXPECT_GT(again.getCubeSize(), 0) << "built, not reused";
        EXPECT_TRUE(cacheContents(cacheBase) == built);
    }
    // Its cube files gone (a cache garbled on disk), the cache is built again.
    for (const QString& cube : cubeFiles(cacheBase))
        QFile::remove(QFileInfo(cacheBase).path() + "/" + cube);
    {
        CloudFileConverter again;
        prepare(again, las);
        JobRun run(again);
        EXPECT_EQ(run.converted.size(), 1);
        EXPECT_EQ(run.countWarning.size(), 1);
        EXPECT_TRUE(cacheContents(cacheBase) == built);
    }
    // An edit marker forces a conversion, and the marker goes with the old cache.
    cacheTools::setEditMarker(cacheBase, true);
    {
        CloudFileConverter edited;
        prepare(edited, las);
        JobRun run(edited);
        EXPECT_EQ(run.converted.size(), 1);
        EXPECT_FALSE(cubeFiles(cacheBase).isEmpty());
        EXPECT_FALSE(QFile::exists(cacheBase + ".edit"));
    }
    // One changed byte in the first 512 does too.
    for (const QString& cube : cubeFiles(cacheBase))
        QFile::remove(QFileInfo(cacheBase).path() + "/" + cube);
    {
        QFile file(las);
        file.open(QIODevice::ReadWrite);
        file.seek(4); // file source id
        file.write("\x07", 1);
    }
    CloudFileConverter changed;
    prepare(changed, las);
    JobRun run(changed);
    EXPECT_EQ(run.converted.size(), 1);
    EXPECT_FALSE(cubeFiles(cacheBase).isEmpty());
}

// A survey replaced on disk by another and opened again in the same process: its cache is built
// again and read as the new survey. The cubes read before were still read through the
// descriptors this thread kept of the files the new ones were renamed over: the window drew the
// old survey's points from the new cache.
TEST_F(ConversionTest, ASurveyReplacedOnDiskIsReadFromItsNewCacheInTheSameProcess)
{
    const QString las = dir.filePath("survey.las");
    std::vector<LasPoint> before, after;
    for (int i = 0; i < 600; ++i) {
        before.push_back(point(500000.0 + (i % 30) * 0.5, 5400000.0 + (i / 30) * 0.5, 10.0 + (i % 7), 2, 1, 60000, 0, 0));
        after.push_back(point(500000.0 + (i % 30) * 0.5, 5400000.0 + (i / 30) * 0.5, 10.0 + (i % 7), 2, 1, 0, 200, 0));
    }
    after.push_back(point(500010.0, 5400010.0, 12.0, 2, 1, 0, 200, 0)); // another header: another count
    writeLas(las, before);
    ASSERT_EQ(convertOnce(las), 1);
    EXPECT_EQ(readCache(cacheBase).colors.front(), SRGBA(234, 0, 0, 255));
    writeLas(las, after);
    ASSERT_EQ(convertOnce(las), 1);
    const SCacheContent read = readCache(cacheBase);
    EXPECT_EQ(read.points, 601);
    for (const SRGBA& c : read.colors)
        ASSERT_EQ(c, SRGBA(0, 200, 0, 255)) << "a point of the survey replaced";
}

TEST_F(ConversionTest, CubesOfAnEarlierConversionDoNotJoinTheNewCache)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(200));
    // A stale cube far from the new points, as an earlier cloud of the same name left it.
    const QString stale = cacheBase + "_900_900_900.cache";
    writeText(stale, QByteArray(200, 'x'));
    writeText(cacheBase + ".hist", "old");
    CloudFileConverter job;
    prepare(job, las);
    JobRun run(job);
    ASSERT_EQ(run.converted.size(), 1);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(QFile::exists(cacheBase + ".hist"));
    EXPECT_EQ(readCache(cacheBase).points, 200);
}

// A cache garbled on disk (a cube cut short by a power cut) is found before anything is read
// from it: a cache given to the viewer without its source names the cube and is not drawn; with
// its source it is built again, to the same bytes, and the status line says so.
TEST_F(ConversionTest, AGarbledCacheIsBuiltAgainFromItsSourceAndWithoutOneNothingIsDrawn)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(3000));
    ASSERT_EQ(convertOnce(las), 1);
    const std::map<QString, QByteArray> whole = cacheContents(cacheBase);
    const QString cube = QFileInfo(cacheBase).path() + "/" + cubeFiles(cacheBase).first();
    ASSERT_TRUE(QFile::resize(cube, 1000));
    {
        CloudFileConverter job;
        job.setSource(etLAS, las, cacheBase, true);
        const JobRun run(job);
        EXPECT_EQ(run.converted.size(), 0);
        ASSERT_EQ(run.countWarning.size(), 1);
        const std::string said = run.countWarning.first().first().toString().toStdString();
        EXPECT_THAT(said, HasSubstr(cube.toStdString()));
        EXPECT_THAT(said, HasSubstr("nothing is drawn"));
        EXPECT_EQ(QFileInfo(cube).size(), 1000) << "a cache without its source is left as it is";
    }
    {
        CloudFileConverter job;
        prepare(job, las);
        const JobRun run(job);
        EXPECT_EQ(run.converted.size(), 1);
        ASSERT_EQ(run.countWarning.size(), 1);
        EXPECT_THAT(run.countWarning.first().first().toString().toStdString(), HasSubstr("built again"));
    }
    EXPECT_TRUE(cacheContents(cacheBase) == whole);
}

TEST_F(ConversionTest, CacheLeftHalfReplacedByAKilledWriterIsNeverReadAsWhole)
{
    // The earlier cache of a survey, then the cache of its new content made elsewhere.
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(300));
    ASSERT_EQ(convertOnce(las), 1);
    const std::map<QString, QByteArray> before = cacheContents(cacheBase);
    std::vector<LasPoint> moved = gridPoints(3000);
    for (LasPoint& p : moved)
        p.x += 40.0; // other cubes than the earlier cache's
    writeLas(las, moved);
    const QString earlierBase = cacheBase;
    QDir().mkpath(dir.filePath("fresh/abcd"));
    cacheBase = dir.filePath("fresh/abcd/abcd0123456789abcdef0123456789ab");
    ASSERT_EQ(convertOnce(las), 1);
    const std::map<QString, QByteArray> after = cacheContents(cacheBase);
    cacheBase = earlierBase;
    ASSERT_NE(before, after);

    // A writer replaces the earlier cache with the new one, the header copy and the stamp
    // first, and is killed at each of its steps in turn; the viewer then opens the survey.
    const std::string key = QFile::encodeName(cacheBase).toStdString();
    const QString name = QFileInfo(cacheBase).fileName();
    int killedAfterRecord = 0;
    for (int step = 0;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        ASSERT_LT(step, 200);
        putCache(cacheBase, before);
        const bool killed = vxtest::killedAtWriterStep(step, [&] {
            SafeFileSet set(key);
            std::vector<QString> order{name + ".hdr", name + ".src"};
            for (const auto& [file, bytes] : after)
                if (file != order[0] && file != order[1])
                    order.push_back(file);
            for (const QString& file : order)
                set.add(QFile::encodeName(file).toStdString(), after.at(file).constData(), after.at(file).size());
            set.removeOthersWithCommit([&name](const std::string& file) {
                return QFile::decodeName(QByteArray::fromStdString(file)).startsWith(name);
            });
            set.commit();
            return true;
        });
        if (!killed)
            break;
        const bool recorded = cacheContents(cacheBase).at(name + ".hdr") == after.at(name + ".hdr");
        killedAfterRecord += recorded ? 1 : 0;

        CloudFileConverter job;
        prepare(job, las);
        JobRun run(job);
        ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
        // A reader finishes nothing: the cache, damaged while its replacement is unfinished, is built
        // again, and the cache read is the new one, whole.
        std::map<QString, QByteArray> read = cacheContents(cacheBase);
        std::erase_if(read, [](const auto& entry) { return entry.first.startsWith('.'); });
        EXPECT_EQ(read, after);
        EXPECT_EQ(readCache(cacheBase).points, 3000);
    }
    EXPECT_GT(killedAfterRecord, 2);
}

// The converter's cache of `las` at `base` (its folder made), read as the viewer's is; none,
// with the converter's words as a failure, when it made none.
std::optional<SCacheContent> convertersCache(const QString& las, const QString& base)
{
    QDir().mkpath(QFileInfo(base).path());
    QProcess cindrel;
    cindrel.start(CINDREL_PROGRAM, {"-i", las, "-o", base + ".cache"});
    if (!cindrel.waitForFinished(120000) || cindrel.exitStatus() != QProcess::NormalExit || cindrel.exitCode() != 0) {
        ADD_FAILURE() << "the converter made no cache of " << las.toStdString() << ": "
                      << cindrel.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return readCache(base);
}

struct ColorCase {
    const char* name;
    std::uint16_t channelMax;
    SRGBA expected; // of the points whose red is channelMax
};

class ColorRule : public ConversionTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(ColorRule, DecidesDepthFromTheFirstPoints)
{
    const QString las = dir.filePath("color.las");
    std::vector<LasPoint> points;
    for (int i = 0; i < 20; ++i)
        points.push_back(point(500000.0 + i, 5400000.0, 10.0, 2, 1, GetParam().channelMax, 100, 100));
    writeLas(las, points);
    CloudFileConverter job;
    prepare(job, las);
    JobRun run(job);
    ASSERT_EQ(run.converted.size(), 1);
    const SCacheContent content = readCache(cacheBase);
    ASSERT_EQ(content.colors.size(), 20u);
    EXPECT_EQ(content.colors.front(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(All, ColorRule,
                         ::testing::Values(ColorCase{"NoRedIsStillColoured", 0, SRGBA(0, 100, 100, 255)},
                                           ColorCase{"Up255Is8Bit", 255, SRGBA(255, 100, 100, 255)},
                                           ColorCase{"Value256Makes16Bit", 256, SRGBA(1, 0, 0, 255)}),
                         [](const auto& i) { return std::string(i.param.name); });

// One survey is one colour in the viewer's cache and in the converter's: a pure red survey
// (green and blue 0 on every point), with 16-bit or 8-bit colours, is red in both.
TEST_F(ConversionTest, APureRedSurveyIsRedInTheViewersCacheAndTheConverters)
{
    for (const std::uint16_t red : {std::uint16_t(65535), std::uint16_t(255)}) {
        SCOPED_TRACE(red);
        const QString las = dir.filePath(QStringLiteral("red%1.las").arg(red));
        std::vector<LasPoint> points;
        for (int i = 0; i < 300; ++i)
            points.push_back(point(500000.0 + i % 20, 5400000.0 + i / 20, 10.0 + i % 3, 2, 1, red, 0, 0));
        writeLas(las, points);

        CloudFileConverter job;
        prepare(job, las);
        JobRun run(job);
        ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
        const SCacheContent viewers = readCache(cacheBase);
        ASSERT_EQ(viewers.colors.size(), points.size());
        for (const SRGBA& c : viewers.colors)
            ASSERT_EQ(c, SRGBA(255, 0, 0, 255)) << "the viewer's cache";

        const std::optional<SCacheContent> converters =
            convertersCache(las, dir.filePath(QStringLiteral("cindrel%1/red").arg(red)));
        ASSERT_TRUE(converters);
        ASSERT_EQ(converters->colors.size(), points.size());
        for (const SRGBA& c : converters->colors)
            ASSERT_EQ(c, SRGBA(255, 0, 0, 255)) << "the converter's cache";
    }
}

// Colours are decided from every point, in the viewer's cache as in the converter's: a survey
// whose first 6000 points are black is coloured, and one whose first 6000 look 8-bit is 16-bit,
// whatever the first points are (with noise left out too, whose pass reads the blocks itself).
TEST_F(ConversionTest, ColoursAreDecidedFromEveryPointInBothCaches)
{
    const struct {
        const char* name;
        std::uint16_t first[3]; // the first 6000 points' colour
        SRGBA firstCached;
    } cases[] = {
        {"black", {0, 0, 0}, SRGBA(0, 0, 0, 255)},
        {"eightlooking", {100, 120, 140}, SRGBA(0, 0, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString las = dir.filePath(QStringLiteral("%1.las").arg(c.name));
        std::vector<LasPoint> points;
        for (int i = 0; i < 20000; ++i) {
            const bool first = i < 6000;
            points.push_back(point(500000.0 + (i % 200) * 0.5, 5400000.0 + (i / 200) * 0.5, 10.0 + (i % 7), 2, 1,
                                   first ? c.first[0] : 51300, first ? c.first[1] : 15400, first ? c.first[2] : 7700));
        }
        writeLas(las, points);
        const auto counts = [](const SCacheContent& content) {
            std::map<std::tuple<int, int, int>, int> seen;
            for (const SRGBA& rgba : content.colors)
                ++seen[{rgba.r, rgba.g, rgba.b}];
            return seen;
        };
        const std::map<std::tuple<int, int, int>, int> expected = {
            {{c.firstCached.r, c.firstCached.g, c.firstCached.b}, 6000}, {{200, 60, 30}, 14000}};
        for (const bool removeNoise : {false, true}) {
            CloudFileConverter job;
            prepare(job, las, etLAS, removeNoise);
            JobRun run(job);
            ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
            EXPECT_EQ(counts(readCache(cacheBase)), expected) << "the viewer's cache, noise left out: " << removeNoise;
            QFile::remove(cacheBase + ".hdr");
        }

        const std::optional<SCacheContent> converters =
            convertersCache(las, dir.filePath(QStringLiteral("cindrel/%1").arg(c.name)));
        ASSERT_TRUE(converters);
        EXPECT_EQ(counts(*converters), expected) << "the converter's cache";
    }
}

// A point's colour is one colour in the viewer's cache, through both of its passes (the
// records, and the blocks the noise pass reads), and in the converter's: 16-bit colours over
// their whole range by their high byte, and colours that are 8-bit in 16-bit fields (a file
// whose largest is 255) as they are.
TEST_F(ConversionTest, ColoursReadTheSameThroughEveryPathOfBothPrograms)
{
    const struct {
        const char* name;
        std::vector<std::uint16_t> values; // each channel takes them in turn
        int shift;                         // what the cache keeps: value >> shift
    } cases[] = {
        {"sixteenBit", {0, 1, 127, 128, 255, 256, 257, 4095, 32767, 32768, 65279, 65280, 65534, 65535}, 8},
        {"eightBitIn16BitFields", {0, 1, 127, 128, 254, 255}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString las = dir.filePath(QStringLiteral("%1.las").arg(c.name));
        const std::size_t k = c.values.size();
        std::vector<LasPoint> points;
        std::map<int, SRGBA> expected;
        for (int i = 0; i < 600; ++i) {
            const std::uint16_t r = c.values[i % k], g = c.values[(i + 1) % k], b = c.values[(i / 3 + 2) % k];
            points.push_back(point(500000.0 + (i % 30) * 0.5, 5400000.0 + (i / 30) * 0.5, 10.0 + (i % 7), 2, 1, r, g, b));
            expected[i] = SRGBA(std::uint8_t(r >> c.shift), std::uint8_t(g >> c.shift), std::uint8_t(b >> c.shift), 255);
        }
        writeLas(las, points);
        // The viewer's caches keep each point's id; the converter's keep none: its colours are
        // compared as how many points have each.
        const auto coloursOf = [](const SCacheContent& content) {
            std::map<int, SRGBA> seen;
            for (std::size_t i = 0; i < content.ids.size(); ++i)
                seen[content.ids[i]] = content.colors[i];
            return seen;
        };
        const auto countsOf = [](const auto& colours) {
            std::map<std::tuple<int, int, int>, int> counts;
            for (const SRGBA& rgba : colours)
                ++counts[{rgba.r, rgba.g, rgba.b}];
            return counts;
        };
        std::vector<SRGBA> expectedColours;
        for (const auto& [id, rgba] : expected)
            expectedColours.push_back(rgba);
        for (const bool removeNoise : {false, true}) {
            cacheBase = dir.filePath(QStringLiteral("cache/abcd/%1%2").arg(c.name).arg(int(removeNoise)));
            CloudFileConverter job;
            prepare(job, las, etLAS, removeNoise);
            JobRun run(job);
            ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
            EXPECT_EQ(coloursOf(readCache(cacheBase)), expected) << "the viewer's cache, noise left out: " << removeNoise;
        }
        const std::optional<SCacheContent> converters =
            convertersCache(las, dir.filePath(QStringLiteral("cindrel/%1").arg(c.name)));
        ASSERT_TRUE(converters);
        EXPECT_EQ(converters->points, qint64(points.size()));
        EXPECT_EQ(countsOf(converters->colors), countsOf(expectedColours)) << "the converter's cache";
    }
}

// A LAS 1.4 record's scanner channel, which no cache holds, is said dropped once per cloud
// with how many, in the words and count the converter says of its cache: the records read where
// they lie and the same compressed (decoded in blocks); a survey on channel 0 alone says nothing.
TEST_F(ConversionTest, ScannerChannelsDroppedAreSaidAsTheConverterSaysThem)
{
    const QString said = "the scanner channel of 120 of 500 point(s) dropped (only LAS 1.4 point formats hold one)";
    for (const bool channels : {true, false}) {
        std::vector<LasPoint> points;
        for (int i = 0; i < 500; ++i) {
            points.push_back(point(500000.0 + i % 25, 5400000.0 + i / 25, 10.0 + i % 3));
            points.back().scannerChannel = channels && i % 4 == 1 && i < 480 ? std::uint8_t(1 + i % 3) : 0;
        }
        for (const char* file : {"survey.las", "survey.laz"}) {
            SCOPED_TRACE(QStringLiteral("%1, channels %2").arg(file).arg(channels).toStdString());
            const QString las = dir.filePath(QStringLiteral("%1/%2").arg(channels).arg(file));
            QDir().mkpath(QFileInfo(las).path());
            writeLas(las, points, 6, 4);
            QFile::remove(cacheBase + ".hdr");
            CloudFileConverter job;
            prepare(job, las);
            JobRun run(job);
            ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
            QStringList viewer;
            for (const QList<QVariant>& notice : run.countWarning)
                viewer << notice.first().toString();
            EXPECT_EQ(viewer.filter("scanner channel").size(), channels ? 1 : 0) << viewer.join('\n').toStdString();
            if (channels) {
                EXPECT_THAT(viewer.join('\n').toStdString(), HasSubstr((QString(file) + ": " + said).toStdString()));
            }

            QProcess cindrel;
            cindrel.start(CINDREL_PROGRAM, {"-i", las, "-o", las + ".cache"});
            ASSERT_TRUE(cindrel.waitForFinished(120000));
            const QString converter = QString::fromLocal8Bit(cindrel.readAllStandardError());
            ASSERT_EQ(cindrel.exitCode(), 0) << converter.toStdString();
            EXPECT_EQ(converter.count("scanner channel"), channels ? 1 : 0) << converter.toStdString();
            if (channels) {
                EXPECT_THAT(converter.toStdString(), HasSubstr(said.toStdString()));
            }
        }
    }
}

TEST_F(ConversionTest, NoisePointsAreDroppedWithTheirIds)
{
    const QString las = dir.filePath("noise.las");
    std::vector<LasPoint> points = gridPoints(100);
    points[10].classification = 7;
    points[20].classification = 7;
    writeLas(las, points);
    CloudFileConverter job;
    prepare(job, las, etLAS, true);
    JobRun run(job);
    ASSERT_EQ(run.converted.size(), 1);
    EXPECT_EQ(run.countWarning.size(), 0); // the header count minus the noise matches
    const SCacheContent content = readCache(cacheBase);
    EXPECT_EQ(content.points, 98);
    EXPECT_EQ(content.idsSeen.count(10), 0u);
    EXPECT_EQ(content.idsSeen.count(11), 1u);
    EXPECT_EQ(content.classes.count(7), 0u);
    EXPECT_EQ(box()->pointsCount, 98);
}

TEST_F(ConversionTest, Las14WithoutLegacyCountUsesTheLongCount)
{
    const QString las = dir.filePath("format6.las");
    writeLas(las, gridPoints(700), 6, 4);
    ASSERT_EQ(LasReader(las.toStdString(), LasReader::Open::HeaderOnly).header().legacyPointCount, 0u);
    CloudFileConverter job;
    prepare(job, las);
    JobRun run(job);
    ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
    EXPECT_EQ(run.countWarning.size(), 0);
    EXPECT_EQ(box()->pointsCount, 700);
    EXPECT_EQ(job.getPrec(), 100);
}

TEST_F(ConversionTest, FlatCloudAndSinglePointGiveTheSmallestCube)
{
    const QString flat = dir.filePath("flat.las");
    std::vector<LasPoint> points;
    for (int i = 0; i < 50; ++i)
        points.push_back(point(500000.0 + i, 5400000.0 + i, 5.0));
    writeLas(flat, points);
    CloudFileConverter job;
    prepare(job, flat);
    JobRun run(job);
    ASSERT_EQ(run.converted.size(), 1);
    EXPECT_EQ(box()->cubeSize, 4.0);

    const QString single = dir.filePath("single.las");
    writeLas(single, {point(500000.0, 5400000.0, 5.0)});
    CloudFileConverter one;
    prepare(one, single);
    JobRun oneRun(one);
    ASSERT_EQ(oneRun.converted.size(), 1) << oneRun.errorText().toStdString();
    EXPECT_EQ(box()->pointsCount, 1);
    EXPECT_EQ(box()->cubeSize, 4.0);
}

TEST_F(ConversionTest, LargeFlatCloudConvertsIntoFewCubes)
{
    // 40,000 points 10 m apart over 2 km x 2 km, all at one height: with the smallest edge
    // every point would open a cube of its own, past what the builder may hold.
    const QString flat = dir.filePath("flat-survey.las");
    std::vector<LasPoint> points;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j)
            points.push_back(point(500000.0 + 10.0 * i, 5400000.0 + 10.0 * j, 5.0));
    writeLas(flat, points);
    CloudFileConverter job;
    prepare(job, flat);
    JobRun run(job);
    ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
    ASSERT_TRUE(box());
    EXPECT_EQ(box()->pointsCount, 40000);
    EXPECT_GT(box()->cubeSize, 4.0);
    EXPECT_EQ(readCache(cacheBase).points, 40000);
}

// Zero header bounds (common) gave the smallest edge and a cube per point, past what a build
// may hold: the edge now comes from what the points span.
TEST_F(ConversionTest, WrongHeaderBoundsDoNotDecideTheCubeEdge)
{
    const QString las = dir.filePath("zero-bounds.las");
    std::vector<LasPoint> points;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j)
            points.push_back(point(500000.0 + 10.0 * i, 5400000.0 + 10.0 * j, 5.0 + (i + j) % 7));
    writeLas(las, points);
    {
        QFile f(las);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(179); // max x, min x, max y, min y, max z, min z
        f.write(QByteArray(48, '\0'));
    }
    CloudFileConverter job;
    prepare(job, las);
    JobRun run(job);
    ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
    EXPECT_EQ(box()->pointsCount, 40000);
    EXPECT_GT(box()->cubeSize, 4.0);
    EXPECT_DOUBLE_EQ(box()->bbox.m_XMax, 501990.0);
    EXPECT_EQ(readCache(cacheBase).points, 40000);
}

// What is no failure of the disk is not reported as one: a coordinate that has no cube index
// with the edge chosen says so, and the cloud stays listed.
TEST_F(ConversionTest, ConversionFailuresSayWhatHappened)
{
    // The far point lies past the lines the edge is estimated from.
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += QByteArray::number(1000 + i % 10) + " " + QByteArray::number(2000 + i % 7) + " 50\n";
    text += "100000000000 2000 50\n";
    const QString txt = dir.filePath("far.txt");
    writeText(txt, text);
    CloudFileConverter job;
    prepare(job, txt, etTXT);
    JobRun run(job);
    EXPECT_EQ(run.converted.size(), 0);
    EXPECT_EQ(run.finished.size(), 1);
    EXPECT_THAT(run.errorText().toStdString(), HasSubstr("Unable to convert " + txt.toStdString()));
    EXPECT_THAT(run.errorText().toStdString(), HasSubstr("no cube index"));
    EXPECT_THAT(run.errorText().toStdString(), ::testing::Not(HasSubstr("Unable to write the cache")));
    EXPECT_TRUE(cubeFiles(cacheBase).isEmpty());
}

// Records are decoded on several threads and cubes shuffled several at once: the cache of one
// source is the same, byte for byte, from one conversion to the next. The cubes of an
// uncompressed file are counted first and shuffled while the build goes on; those of the same
// points compressed are shuffled after it, into the same bytes (but the header copy and the
// source's stamp, which follow the file).
TEST_F(ConversionTest, TheSameSourceGivesTheSameCacheBytes)
{
    // 150,000 points over 1.2 km x 1.2 km x 60 m: cubes on both sides of the first point, and
    // blocks for every decoding thread.
    const QString las = dir.filePath("survey.las");
    std::vector<LasPoint> points;
    for (long long i = 0; i < 150000; ++i)
        points.push_back(point(500000.0 + double((i * 7919) % 1200), 5400000.0 + double((i * 104729) % 1200) + 0.5 * double(i % 2),
                               100.0 + double((i * 31) % 60), std::uint8_t(2 + i % 4), std::uint16_t(i % 4000),
                               std::uint16_t(i % 65536), std::uint16_t((i * 3) % 65536), 7));
    writeLas(las, points);
    const QString laz = dir.filePath("survey.laz");
    writeLas(laz, points);
    std::map<QString, QByteArray> first;
    for (int run = 0; run < 3; ++run) {
        CloudFileConverter job;
        prepare(job, run < 2 ? las : laz);
        JobRun done(job);
        ASSERT_EQ(done.converted.size(), 1) << done.errorText().toStdString();
        ASSERT_GE(cubeFiles(cacheBase).size(), 2);
        const auto followsTheFile = [&](const QString& file) {
            return run == 2 && (file.endsWith(".hdr") || file.endsWith(".src"));
        };
        std::map<QString, QByteArray> files;
        for (const QString& file : cacheFiles(cacheBase)) {
            QFile f(QFileInfo(cacheBase).path() + "/" + file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            files[file] = f.readAll();
        }
        if (run == 0) {
            first = files;
            continue;
        }
        ASSERT_EQ(files.size(), first.size()) << "run " << run;
        for (const auto& [file, bytes] : first)
            EXPECT_TRUE(followsTheFile(file) || files[file] == bytes) << file.toStdString() << " differs in run " << run;
    }
}

// Records of a plain LAS file are read on every core, more chunks than are in flight at once;
// the noise rule sends the same file through the pass over decoded blocks. With no noise in it,
// both make the same cache, byte for byte: the points reach the cubes in record order either way.
TEST_F(ConversionTest, RecordsReadOnEveryCoreGiveTheCacheOfTheBlockPass)
{
    const QString las = dir.filePath("wide.las");
    std::vector<LasPoint> points;
    for (long long i = 0; i < 600000; ++i) {
        LasPoint p = point(500000.0 + double((i * 7919) % 1500), 5400000.0 + double((i * 104729) % 1500),
                           100.0 + double((i * 31) % 80), std::uint8_t(2 + i % 4), std::uint16_t(i % 4000),
                           std::uint16_t(i % 256), std::uint16_t((i * 3) % 256), std::uint16_t((i * 5) % 256));
        p.returnNumber = std::uint8_t(1 + i % 2);
        p.numberOfReturns = 2;
        points.push_back(p);
    }
    writeLas(las, points);
    std::map<QString, QByteArray> caches[2];
    for (int removeNoise = 0; removeNoise < 2; ++removeNoise) {
        QDir(QFileInfo(cacheBase).path()).removeRecursively();
        QDir().mkpath(QFileInfo(cacheBase).path());
        CloudFileConverter job;
        prepare(job, las);
        SConversionSettings s;
        s.lowDiskSpaceGB = 0;
        s.removeNoise = removeNoise == 1;
        job.setSettings(s);
        const JobRun run(job);
        ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
        ASSERT_GE(cubeFiles(cacheBase).size(), 2);
        for (const QString& file : cacheFiles(cacheBase))
            caches[removeNoise][file] = readText(QFileInfo(cacheBase).path() + "/" + file);
    }
    EXPECT_EQ(readCache(cacheBase).points, 600000);
    ASSERT_EQ(caches[0].size(), caches[1].size());
    for (const auto& [file, bytes] : caches[1])
        EXPECT_TRUE(caches[0][file] == bytes) << file.toStdString() << " differs";
}

// The cube edge taken from the header is checked against the points: a header whose box is
// right, zero (the points leave it at once), or too large (only the whole pass shows it) gives
// the cache the points' own edge makes, byte for byte (but the header copy).
TEST_F(ConversionTest, HeaderBoundsRightOrWrongGiveTheSameCache)
{
    const QString las = dir.filePath("bounds.las");
    std::vector<LasPoint> points;
    for (long long i = 0; i < 60000; ++i)
        points.push_back(point(500000.0 + double((i * 7919) % 900), 5400000.0 + double((i * 104729) % 700),
                               100.0 + double((i * 31) % 40), std::uint8_t(2 + i % 4), std::uint16_t(i % 4000)));
    writeLas(las, points);
    const auto setBounds = [&](std::vector<double> bounds) { // max x, min x, max y, min y, max z, min z
        QFile f(las);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(179);
        f.write(reinterpret_cast<const char*>(bounds.data()), qint64(bounds.size() * sizeof(double)));
    };
    const auto convert = [&] {
        CloudFileConverter job;
        prepare(job, las);
        JobRun done(job);
        EXPECT_EQ(done.converted.size(), 1) << done.errorText().toStdString();
        std::map<QString, QByteArray> files;
        for (const QString& file : cacheFiles(cacheBase)) {
            // The header copy and the source's stamp follow the source file, which changes.
            if (file.endsWith(".hdr") || file.endsWith(".src"))
                continue;
            QFile f(QFileInfo(cacheBase).path() + "/" + file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files[file] = f.readAll();
        }
        return files;
    };
    const std::map<QString, QByteArray> right = convert();
    ASSERT_GE(right.size(), 3u);
    setBounds({0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(convert() == right) << "zero header bounds";
    setBounds({530000, 470000, 5430000, 5370000, 1000, -800});
    EXPECT_TRUE(convert() == right) << "header bounds far too large";
    setBounds({500450, 500000, 5400350, 5400000, 140, 100});
    EXPECT_TRUE(convert() == right) << "header bounds covering part of the points";
    // Rounded by their writer between the coordinate steps, as real surveys' often are.
    setBounds({500899.004, 499999.996, 5400699.0, 5400000.0, 139.0, 99.996});
    EXPECT_TRUE(convert() == right) << "header bounds rounded between the steps";
}

TEST_F(ConversionTest, HeaderWithoutPointsEndsWithAnErrorAndNoCache)
{
    const QString las = dir.filePath("empty.las");
    writeLas(las, {});
    CloudFileConverter job;
    prepare(job, las);
    JobRun run(job);
    EXPECT_EQ(run.converted.size(), 0);
    EXPECT_EQ(run.finished.size(), 1);
    EXPECT_THAT(run.errorText().toStdString(), HasSubstr("empty.las holds no points"));
    EXPECT_TRUE(cacheFiles(cacheBase).isEmpty());
}

TEST_F(ConversionTest, SourceFailuresAreReportedByName)
{
    struct Case {
        const char* name;
        QByteArray bytes; // nothing written when null
        const char* error;
    };
    const std::vector<Case> cases = {
        {"missing", QByteArray(), "Unable to open file: "},
        {"not LAS", QByteArray("this is not a LAS file at all"), "Unable to open/read file: "},
        {"truncated header", QByteArray("LASF") + QByteArray(100, '\0'), "Unable to open/read file: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString("bad-%1.las").arg(c.name).replace(' ', '_'));
        if (!c.bytes.isNull())
            writeText(path, c.bytes);
        CloudFileConverter job;
        prepare(job, path);
        JobRun run(job);
        EXPECT_EQ(run.converted.size(), 0);
        EXPECT_EQ(run.finished.size(), 1);
        EXPECT_THAT(run.errorText().toStdString(), HasSubstr(c.error));
        EXPECT_THAT(run.errorText().toStdString(), HasSubstr(path.toStdString()));
        // The box names the file and the problem; where in our code it was found is the log's.
        EXPECT_THAT(run.errorText().toStdString(), Not(ContainsRegex("[A-Za-z]+::[A-Za-z]+ - ")));
        EXPECT_TRUE(cacheFiles(cacheBase).isEmpty());
    }
}

TEST_F(ConversionTest, TruncatedPointsAreAReadFailure)
{
    const QString las = dir.filePath("cut.las");
    writeLas(las, gridPoints(50000));
    QFile::resize(las, QFileInfo(las).size() - 1000);
    CloudFileConverter job;
    prepare(job, las);
    JobRun run(job);
    EXPECT_EQ(run.converted.size(), 0);
    EXPECT_EQ(run.finished.size(), 1);
    EXPECT_THAT(run.errorText().toStdString(), HasSubstr("Unable to open/read file: " + las.toStdString()));
    EXPECT_THAT(run.errorText().toStdString(), Not(ContainsRegex("[A-Za-z]+::[A-Za-z]+ - ")));
    EXPECT_TRUE(cacheFiles(cacheBase).isEmpty());
}

TEST_F(ConversionTest, EmptyNameIsRefused)
{
    CloudFileConverter job;
    prepare(job, QString());
    JobRun run(job);
    EXPECT_EQ(run.errorText(), "No filename specified");
    EXPECT_EQ(run.finished.size(), 1);
}

TEST_F(ConversionTest, WriteFailuresLeaveNoCacheThatLooksValid)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(400));
    // A folder where a cache file must go refuses the write as a full disk would.
    for (const char* blocked : {".box", ".classList", ".hdr"}) {
        SCOPED_TRACE(blocked);
        QDir().mkpath(cacheBase + blocked);
        CloudFileConverter job;
        prepare(job, las);
        JobRun run(job);
        EXPECT_EQ(run.converted.size(), 0);
        EXPECT_EQ(run.finished.size(), 1);
        EXPECT_THAT(run.errorText().toStdString(), HasSubstr("Unable to write the cache of"));
        EXPECT_FALSE(QFileInfo(cacheBase + ".hdr").isFile());
        EXPECT_TRUE(cubeFiles(cacheBase).isEmpty());
        QDir(cacheBase + blocked).removeRecursively();
    }
}

// A file-size limit fails the cache's writes: said with the system's reason, as a project
// save or the converter says it, and nothing is left that looks like a cache.
TEST_F(ConversionTest, AFileSizeLimitIsSaidWithTheSystemsReason)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(300));
    ASSERT_EQ(convertOnce(las), 1);
    writeLas(las, gridPoints(3000));
    CloudFileConverter job;
    prepare(job, las);
    QString said;
    {
        const vxtest::FileSizeLimit full(2048);
        ASSERT_TRUE(full.active());
        const JobRun run(job);
        EXPECT_EQ(run.converted.size(), 0);
        said = run.errorText();
    }
    EXPECT_THAT(said.toStdString(), ::testing::AllOf(HasSubstr("Unable to write the cache of"), HasSubstr(vxtest::systemErrorText(EFBIG).toStdString())));
    EXPECT_FALSE(said.contains("full")) << said.toStdString();
    EXPECT_FALSE(CacheCheck::check(QFileInfo(cacheBase).path(), QFileInfo(cacheBase).fileName()).whole());
}

// A failed write is put down to a full disk only when the system refused it for want of
// space; the free space left after the new cache's files are gone again says nothing of it.
// Every other reason is the system's own words, after a folder that cannot be written.
TEST(CacheWriteFailureText, SaysFullOnlyWhenTheSystemSaidNoSpace)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString missing = dir.filePath("gone/abcd");
    const QString what = QStringLiteral("abcd_1_2_3.cache: cannot write: ");
    const struct {
        const char* name;
        QString folder;
        int systemError;
        QString said;
    } cases[] = {
        {"NoSpace", folder, ENOSPC, "the disk holding " + folder + " is full.\n" + what},
        {"FileTooLarge", folder, EFBIG, what},
        {"QuotaExceeded", folder, EDQUOT, what},
        {"InputOutput", folder, EIO, what},
        {"NoNumber", folder, 0, what},
        {"FolderMissing", missing, ENOSPC, "the cache folder " + missing + " cannot be written.\n" + what},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloudFileConverter::describeWriteFailure(c.folder, what, c.systemError), c.said);
    }
}

TEST_F(ConversionTest, LowDiskSpaceEndsTheRunNamingTheCloudTheFolderTheRoomAndTheSetting)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(100));
    CloudFileConverter job;
    prepare(job, las);
    SConversionSettings s;
    s.lowDiskSpaceGB = 1 << 30; // more than any disk has
    job.setSettings(s);
    JobRun run(job);
    ASSERT_EQ(run.lowSpace.size(), 1);
    const QString said = run.lowSpace.first().first().toString();
    for (const QString& part : {las, QFileInfo(cacheBase).path(), QString("MB free"), QString("lowDiskSpaceGB"),
                                QString::number(1 << 30)})
        EXPECT_TRUE(said.contains(part)) << said.toStdString() << " lacks " << part.toStdString();
    EXPECT_TRUE(run.error.isEmpty()) << "one box: the cache device's";
    EXPECT_EQ(run.converted.size(), 0);
    EXPECT_EQ(run.finished.size(), 1);
    EXPECT_TRUE(cacheFiles(cacheBase).isEmpty());
}

TEST_F(ConversionTest, StopDuringTheFirstPassLeavesNoCacheFiles)
{
    const QString las = dir.filePath("big.las");
    writeLas(las, gridPoints(40000));
    CloudFileConverter job;
    prepare(job, las);
    // Stop at the first percentage step after some points went to the cubes.
    QObject::connect(&job, &CloudFileConverter::progressChanged, &job, [&job](QString text, QString) {
        if (text.startsWith("[1/2 - ") && text != "[1/2 - 0%]")
            job.setEndFlag(true);
    }, Qt::DirectConnection);
    JobRun run(job);
    EXPECT_EQ(run.converted.size(), 0);
    EXPECT_EQ(run.error.size(), 0);
    EXPECT_EQ(run.finished.size(), 1);
    EXPECT_LT(job.getPrec(), 100);
    EXPECT_TRUE(cacheFiles(cacheBase).isEmpty());
}

TEST_F(ConversionTest, StopDuringTheShuffleLeavesNoCacheFiles)
{
    const QString las = dir.filePath("big.las");
    writeLas(las, gridPoints(20000));
    CloudFileConverter job;
    prepare(job, las);
    // Called on a shuffling thread: the stop is thread-safe.
    QObject::connect(&job, &CloudFileConverter::progressChanged, &job, [&job](QString text, QString) {
        if (text.startsWith("[2/2 - "))
            job.setEndFlag(true);
    }, Qt::DirectConnection);
    JobRun run(job);
    EXPECT_EQ(run.converted.size(), 0);
    EXPECT_EQ(run.error.size(), 0);
    EXPECT_EQ(run.finished.size(), 1);
    EXPECT_EQ(job.getPrec(), 100);
    EXPECT_GE(job.getCubeSize(), 1);
    EXPECT_TRUE(cacheFiles(cacheBase).isEmpty());
}

// Every entry of `folder`, hidden ones too, with the bytes of its files.
std::map<QString, QByteArray> folderEntries(const QString& folder)
{
    std::map<QString, QByteArray> entries;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                            | QDir::NoDotAndDotDot))
        entries[info.fileName()] = info.isFile() ? readText(info.filePath()) : QByteArray("<folder>");
    return entries;
}

std::string namesOf(const std::map<QString, QByteArray>& entries)
{
    std::string names;
    for (const auto& [name, bytes] : entries)
        names += name.toStdString() + " ";
    return names;
}

// The cache of a source that changed is never read again: a conversion that starts removes it,
// so a failed or stopped one leaves no cache of the source (the folder's other files stay) and
// the next open converts again.
TEST_F(ConversionTest, AFailedOrStoppedReconversionLeavesNoCacheAndTheNextOpenConvertsAgain)
{
    struct Case {
        const char* name;
        const char* stopAt;     // progress text that stops the job; none when null
        bool truncateSource;    // the new source ends inside its points
    };
    const Case cases[] = {
        {"stopped in the first pass", "[1/2 - ", false},
        {"stopped in the shuffle", "[2/2 - ", false},
        {"source cut short", nullptr, true},
    };
    const QString las = dir.filePath("survey.las");
    const QString folder = QFileInfo(cacheBase).path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLas(las, gridPoints(300));
        {
            CloudFileConverter job;
            prepare(job, las);
            JobRun run(job);
            ASSERT_EQ(run.converted.size(), 1);
        }
        const std::map<QString, QByteArray> earlier = folderEntries(folder);
        ASSERT_FALSE(cubeFiles(cacheBase).isEmpty());

        writeLas(las, gridPoints(40000));
        if (c.truncateSource)
            QFile::resize(las, QFileInfo(las).size() - 1000);
        CloudFileConverter job;
        prepare(job, las);
        if (c.stopAt)
            QObject::connect(&job, &CloudFileConverter::progressChanged, &job, [&job, &c](QString text, QString) {
                // Once some points went to the cubes (past 0%), or as the shuffle begins.
                if (text.startsWith(c.stopAt) && !text.endsWith(" 0%]"))
                    job.setEndFlag(true);
            }, Qt::DirectConnection);
        writeText(folder + "/" + QFileInfo(cacheBase).fileName() + "_plan.dwg", "the user's");
        std::map<QString, QByteArray> others = earlier;
        std::erase_if(others, [&](const auto& entry) {
            return cacheTools::isFileOfCache(QFileInfo(cacheBase).fileName(), entry.first);
        });
        others[QFileInfo(cacheBase).fileName() + "_plan.dwg"] = "the user's";
        {
            JobRun run(job);
            EXPECT_EQ(run.converted.size(), 0);
            EXPECT_EQ(run.finished.size(), 1);
            EXPECT_EQ(run.error.size(), c.truncateSource ? 1 : 0);
        }
        EXPECT_TRUE(folderEntries(folder) == others) << namesOf(folderEntries(folder));
        writeLas(las, gridPoints(2000));
        EXPECT_EQ(convertOnce(las), 1);
        EXPECT_TRUE(CacheCheck::check(folder, QFileInfo(cacheBase).fileName()).whole());
        QFile::remove(folder + "/" + QFileInfo(cacheBase).fileName() + "_plan.dwg");
    }
}

// The viewer's conversion killed at any step of replacing an earlier cache of a changed source
// leaves no cache of it (the stale one goes first) or the new one whole, as the viewer reads it;
// the next conversion leaves nothing of the killed one behind.
TEST_F(ConversionTest, AKillAtEveryStepOfTheReplacementLeavesNoCacheOrTheNewCacheWhole)
{
    const QString las = dir.filePath("survey.las");
    const QString folder = QFileInfo(cacheBase).path();
    const auto convert = [&] {
        CloudFileConverter job;
        prepare(job, las);
        JobRun run(job);
        return run.converted.size() == 1;
    };
    // The cache as a reader sees it: a killed job's build lock and temporaries are no part of it.
    const auto visible = [&] {
        std::map<QString, QByteArray> entries = folderEntries(folder);
        std::erase_if(entries, [](const auto& entry) {
            return entry.first.startsWith('.') || entry.first.endsWith(".lock");
        });
        return entries;
    };
    std::vector<LasPoint> moved = gridPoints(3000);
    for (LasPoint& p : moved)
        p.x += 40.0; // other cubes than the earlier cache's
    writeLas(las, moved);
    ASSERT_TRUE(convert());
    const std::map<QString, QByteArray> after = visible();
    const QDateTime newTime = QFileInfo(las).lastModified();
    writeLas(las, gridPoints(300));
    ASSERT_TRUE(convert());
    const std::map<QString, QByteArray> earlier = visible();
    ASSERT_NE(earlier, after);
    std::map<QString, QByteArray> none = earlier;
    std::erase_if(none, [&](const auto& entry) { return cacheTools::isFileOfCache(QFileInfo(cacheBase).fileName(), entry.first); });
    int leftNone = 0;

    vxtest::KillOutcomes outcomes;
    int step = 0;
    for (;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        ASSERT_LT(step, 300);
        putCache(cacheBase, earlier);
        writeLas(las, moved);
        {
            QFile source(las);
            ASSERT_TRUE(source.open(QIODevice::ReadWrite));
            ASSERT_TRUE(source.setFileTime(newTime, QFileDevice::FileModificationTime));
        }
        if (!vxtest::killedAtWriterStep(step, convert))
            break;
        // A reader finishes nothing: a cache left half replaced is one its check refuses, and
        // the next conversion replaces it.
        const std::map<QString, QByteArray> seen = visible();
        if (seen == none)
            ++leftNone;
        else if (seen != earlier && seen != after)
            EXPECT_FALSE(CacheCheck::check(folder, QFileInfo(cacheBase).fileName()).whole()) << namesOf(seen);
        else
            outcomes.count(seen, earlier, after, "cache", [&] { return namesOf(seen); });
        // The next conversion uses or replaces what it finds; of the killed job, only a
        // temporary of the folder's origin file may stay (it goes when that file is written
        // next), never one of the cache's.
        ASSERT_TRUE(convert());
        EXPECT_TRUE(visible() == after) << namesOf(folderEntries(folder));
        for (const auto& [name, bytes] : folderEntries(folder))
            EXPECT_TRUE(!name.startsWith('.') || name.startsWith(".OriginFile.info.tmp-")) << name.toStdString();
    }
    EXPECT_GE(step, 8);
    EXPECT_GT(leftNone, 0);
    EXPECT_GT(outcomes.madeNew, 0);
}

TEST_F(ConversionTest, JobOnThePoolIsKeptUntilItsOwnerDeletesIt)
{
    const QString las = dir.filePath("survey.las");
    writeLas(las, gridPoints(2000));
    QThreadPool pool;
    auto* job = new CloudFileConverter;
    prepare(*job, las);
    EXPECT_FALSE(job->autoDelete());
    QSignalSpy finished(job, &CloudFileConverter::finished);
    QSignalSpy converted(job, &CloudFileConverter::converted);
    job->startOn(&pool);
    ASSERT_TRUE(finished.wait(20000));
    pool.waitForDone();
    // Still alive after its run: the owner reads it, then frees it.
    EXPECT_EQ(converted.size(), 1);
    EXPECT_EQ(job->pointsWritten(), 2000u);
    EXPECT_TRUE(job->isDone());
    delete job;
}

class SharedLasFiles : public ConversionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SharedLasFiles, ConvertWithTheirCountsAndClasses)
{
    VX_REQUIRE_SHARED_DATA();
    const QString las = QString::fromStdString(vxtest::sharedFile(std::string("las/") + GetParam()).string());
    LasReader reader(las.toStdString());
    const quint64 count = reader.pointCount();
    QSet<quint16> classes;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    LasPointBlock block;
    while (size_t n = reader.readBlock(block)) {
        for (size_t i = 0; i < n; ++i) {
            classes.insert(block[i].classification);
            minX = std::min(minX, block[i].x);
            maxX = std::max(maxX, block[i].x);
            minY = std::min(minY, block[i].y);
            maxY = std::max(maxY, block[i].y);
        }
    }

    CloudFileConverter job;
    prepare(job, las);
    JobRun run(job);
    ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
    ASSERT_TRUE(box());
    EXPECT_EQ(quint64(box()->pointsCount), count);
    EXPECT_EQ(ClassesFile(cacheBase + ".classList").getClasses(), classes);
    EXPECT_EQ(quint64(readCache(cacheBase).points), count);
    EXPECT_EQ(box()->bbox.m_XMin, minX);
    EXPECT_EQ(box()->bbox.m_XMax, maxX);
    EXPECT_EQ(box()->bbox.m_YMin, minY);
    EXPECT_EQ(box()->bbox.m_YMax, maxY);
    EXPECT_LE(box()->bbox.m_ZMin, box()->bbox.m_ZMax);
    EXPECT_LE(box()->minZ, box()->maxZ);
    EXPECT_LE(box()->minIntensity, box()->maxIntensity);
}

INSTANTIATE_TEST_SUITE_P(All, SharedLasFiles,
                         ::testing::Values("pdal-autzen-point-format-3.las", "laspy-simple.las",
                                           "laspy-simple.laz", "pdal-test1_4.las", "laspy-1_4_w_evlr.las",
                                           "lazperf-point-color.las", "pdal-utm17.las",
                                           "laspy-vegetation_1_3.las"),
                         [](const auto& i) {
                             std::string n = i.param;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// Two surveys of one folder whose names differ only in bytes of the desktop's 8-bit encoding
// ("\xe9.las" and "\xe8.las" in "\xd6l", Latin-1) each get a cache of their own, named as the
// window names it, the cache's origin file names its source byte for byte, and the cache is
// taken as its survey's at the next opening, until the survey changes. Both names
// were one "?" to the cache's name, so the second survey was drawn from the first one's cache.
TEST_F(ConversionTest, SurveysNamedInAnEightBitEncodingGetCachesOfTheirOwn)
{
    const QByteArray folder = LocalPath::toBytes(dir.path()) + "/\xd6l";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QString root = dir.filePath("roots");
    QStringList bases;
    for (const auto& [file, count] : {std::pair{QByteArray("\xe9.las"), 300}, std::pair{QByteArray("\xe8.las"), 500}}) {
        const QString plain = dir.filePath("plain.las");
        writeLas(plain, gridPoints(count));
        const QByteArray bytes = folder + '/' + file;
        ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), bytes.constData()), 0);
        const QString survey = LocalPath::fromBytes(bytes);
        cacheBase = cacheTools::getCacheFilePath(root, survey) + cacheTools::getEncryptedFileName(survey);
        EXPECT_EQ(cacheTools::getEncryptedFileName(survey),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        ASSERT_EQ(convertOnce(survey), 1);
        EXPECT_EQ(readCache(cacheBase).points, count) << bytes.toHex().toStdString();
        EXPECT_EQ(cacheTools::readOriginFile(QFileInfo(cacheBase).path()), survey);
        // Valid for its survey, so that the next opening draws from it: its stamp and header
        // copy were taken by Qt's UTF-8 form of the name, which names no file.
        EXPECT_TRUE(cacheTools::isCacheValidFor(cacheBase, survey)) << bytes.toHex().toStdString();
        // A survey written again after its cache (its time moved on) is no longer its cache's.
        struct stat st {};
        ASSERT_EQ(::stat(bytes.constData(), &st), 0);
        const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 10, st.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, bytes.constData(), times, 0), 0);
        EXPECT_FALSE(cacheTools::isCacheValidFor(cacheBase, survey)) << bytes.toHex().toStdString();
        ASSERT_EQ(convertOnce(survey), 1);
        EXPECT_TRUE(cacheTools::isCacheValidFor(cacheBase, survey)) << bytes.toHex().toStdString();
        bases << cacheBase;
    }
    EXPECT_NE(bases[0], bases[1]);
    EXPECT_EQ(readCache(bases[0]).points, 300) << "the second survey's conversion left the first one's cache";
    for (const QByteArray& file : {QByteArray("\xe9.las"), QByteArray("\xe8.las")})
        ::unlink((folder + '/' + file).constData());
    ::rmdir(folder.constData());
}

// A save killed while it wrote a survey named in an 8-bit desktop's encoding is said by the
// file's number as for any survey (the number was looked up by Qt's UTF-8 form of the name,
// which names no file, and the notice fell back to "all of them or none").
TEST_F(ConversionTest, AKilledSaveOfASurveyNamedInAnEightBitEncodingIsSaidByItsFileNumber)
{
    const QByteArray bytes = LocalPath::toBytes(dir.path()) + "/ma\xdf.las";
    writeLas(dir.filePath("plain.las"), gridPoints(10));
    ASSERT_EQ(::rename(LocalPath::toBytes(dir.filePath("plain.las")).constData(), bytes.constData()), 0);
    const QString survey = LocalPath::fromBytes(bytes);
    struct stat st {};
    ASSERT_EQ(::stat(bytes.constData(), &st), 0);
    ASSERT_EQ(cacheTools::fileNumber(survey), std::optional<quint64>(st.st_ino));
    using State = cacheTools::SEditMark::State;
    const struct {
        quint64 marked;
        const char* said;
    } cases[] = {
        {quint64(st.st_ino), "before the file was replaced: the file holds none of them, and they are lost."},
        {quint64(st.st_ino) + 1, ": the file holds all of them, saved."},
    };
    for (const auto& c : cases) {
        const QString notice = CloudFileConverter::editsLeftNotice(survey, {State::Saving, 40, c.marked});
        EXPECT_TRUE(notice.contains(QLatin1String(c.said))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(LocalPath::shown(survey))) << notice.toStdString();
    }
}

TEST_F(ConversionTest, SharedFileWithoutPointsIsRefused)
{
    VX_REQUIRE_SHARED_DATA();
    CloudFileConverter job;
    prepare(job, QString::fromStdString(vxtest::sharedFile("las/pdal-no-points.las").string()));
    JobRun run(job);
    EXPECT_EQ(run.converted.size(), 0);
    EXPECT_EQ(run.error.size(), 1);
    EXPECT_TRUE(cacheFiles(cacheBase).isEmpty());
}

} // namespace

namespace {

// A survey whose first record lies 5000 km from the rest: the cache's floats are relative to
// where the survey lies, so that every other point is drawn where it is, to its centimetre, as
// the views read it through the cloud's provider; the stray is said by name, with how far it
// is moved.
TEST_F(ConversionTest, AStrayFirstRecordLeavesTheSurveyInPlace)
{
    const QString root = dir.filePath("root");
    cacheTools::setCacheRoot(root);
    const auto restoreRoot = qScopeGuard([] { cacheTools::setCacheRoot(QString()); });
    const QString las = dir.filePath("stray.las");
    std::vector<LasPoint> points{point(5500000.0, 5400000.0, 100.0)};
    for (int i = 0; i < 2000; ++i)
        points.push_back(point(500000.0 + (i % 50) * 0.01, 5400000.0 + (i / 50) * 0.01, 100.0 + (i % 7) * 0.01));
    writeLas(las, points);
    ASSERT_TRUE(cacheUnder(root, las));

    CloudFileConverter job;
    prepare(job, las);
    JobRun run(job);
    ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
    const std::optional<SCacheBox> summary = box();
    ASSERT_TRUE(summary);
    EXPECT_DOUBLE_EQ(summary->origin.x, 500000.0) << "the survey's first point, not the stray";
    QStringList notices;
    for (const auto& args : run.countWarning)
        notices << args.first().toString();
    EXPECT_THAT(notices.join("\n").toStdString(),
                ::testing::HasSubstr("stray.las: the cache's floats, relative to its origin, are coarser than the "
                                     "survey's step where its points lie: points are drawn moved, x by up to 0.25 "
                                     "(step 0.01, up to 5e+06 from the origin)"));

    // As a view reads it, against the global origin the opening chose.
    const SVector3d global{500000.0, 5400000.0, 0.0};
    HDDPointsProvider provider(HDDPointsCachePtr(new HDDPointsCache(las)));
    provider.reset(DT_COORDS, Planes(), PointsReadContext{global, {}});
    int inPlace = 0, read = 0;
    for (PointsBufferPtr b = provider.readPoints(1000); b && b->pointsCount > 0; b = provider.readPoints(1000)) {
        for (int i = 0; i < b->pointsCount; ++i, ++read) {
            const double x = global.x + b->coords[3 * i], y = global.y + b->coords[3 * i + 1];
            const double z = global.z + b->coords[3 * i + 2];
            if (x > 1000000.0)
                continue; // the stray
            const auto onCentimetre = [](double v) { return std::fabs(v * 100.0 - std::round(v * 100.0)) < 0.05; };
            inPlace += onCentimetre(x) && onCentimetre(y) && onCentimetre(z) && x < 500000.5 && y < 5400000.5 ? 1 : 0;
        }
    }
    EXPECT_EQ(read, 2001);
    EXPECT_EQ(inPlace, 2000) << "every survey point drawn on its own centimetre";
}

// A scanner writes records at (0, 0, 0) until its position is fixed: a thousand of them before a
// survey of 20,000 points, most of the first records. The cache's origin is where the survey
// lies all the same, in a LAS file (its records counted first), the same compressed (read in
// blocks) and a text (whose first blocks hold a few hundred lines each, all junk), so that every
// survey point is drawn on its own centimetre.
TEST_F(ConversionTest, JunkFirstRecordsAtZeroOrDriftingLeaveTheSurveyInPlace)
{
    using namespace junkfirst;
    const QString root = dir.filePath("root");
    cacheTools::setCacheRoot(root);
    const auto restoreRoot = qScopeGuard([] { cacheTools::setCacheRoot(QString()); });
    for (const auto& [junk, kind] : kJunkKinds) {
        const QString stem = QStringLiteral("junk_%1").arg(kind);
        writeInputs(
            dir.filePath(stem), junk, [](double x, double y, double z) { return point(x, y, z); },
            [](const QString& path, const std::vector<LasPoint>& records) { writeLas(path, records); }, writeText);
        for (const auto& [suffix, type] : {std::pair{".las", etLAS}, std::pair{".laz", etLAS}, std::pair{".txt", etTXT}}) {
            SCOPED_TRACE((stem + suffix).toStdString());
            const QString source = dir.filePath(stem + suffix);
            ASSERT_TRUE(cacheUnder(root, source));
            CloudFileConverter job;
            prepare(job, source, type);
            JobRun run(job);
            ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
            const std::optional<SCacheBox> summary = box();
            ASSERT_TRUE(summary);
            EXPECT_DOUBLE_EQ(summary->origin.x, kSurveyX) << "the survey's first point, not the junk before it";
            EXPECT_DOUBLE_EQ(summary->origin.y, kSurveyY);
            const auto drawn = cloudread::pointsAsDrawn(source, {kSurveyX, kSurveyY, 0.0});
            EXPECT_EQ(drawn.size(), std::size_t(junkCount(junk) + kSurvey));
            EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(),
                                    [](const auto& p) { return surveyPointInPlace(p[0], p[1], p[2]); }),
                      kSurvey)
                << "every survey point drawn on its own centimetre";
        }
    }
}

// 300 records at (0, 0, k * 0.01) ahead of a real airborne survey: the cache's origin is the
// survey's first point, and every survey point is drawn where the file puts it.
TEST_F(ConversionTest, DriftingJunkAheadOfARealSurveyLeavesItInPlace)
{
    VX_REQUIRE_SHARED_DATA();
    LasReader reader(vxtest::sharedFile("las/pdal-4_6_crop.las").string());
    std::vector<LasPoint> records;
    for (int k = 0; k < 300; ++k)
        records.push_back(point(0.0, 0.0, k * 0.01));
    std::vector<std::array<double, 3>> survey;
    for (LasPoint p; reader.readNextPoint(p);) {
        records.push_back(p);
        survey.push_back({p.x, p.y, p.z});
    }
    ASSERT_GT(survey.size(), 20000u);
    const QString source = dir.filePath("junk ahead.las");
    writeLas(source, records);
    const QString root = dir.filePath("root");
    cacheTools::setCacheRoot(root);
    const auto restoreRoot = qScopeGuard([] { cacheTools::setCacheRoot(QString()); });
    ASSERT_TRUE(cacheUnder(root, source));

    CloudFileConverter job;
    prepare(job, source);
    JobRun run(job);
    ASSERT_EQ(run.converted.size(), 1) << run.errorText().toStdString();
    ASSERT_TRUE(box());
    EXPECT_EQ(box()->origin.x, survey.front()[0]);
    EXPECT_EQ(box()->origin.y, survey.front()[1]);
    EXPECT_EQ(box()->origin.z, survey.front()[2]);
    const auto drawn = cloudread::pointsAsDrawn(source, {1639000.0, 1454000.0, 7000.0});
    ASSERT_EQ(drawn.size(), records.size());
    EXPECT_EQ(junkfirst::placesKept(survey, drawn, 1e-3), survey.size());
}

} // namespace

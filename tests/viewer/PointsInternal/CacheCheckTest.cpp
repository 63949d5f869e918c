// The check of a cache when it is opened, on caches made by the viewer's writer and then
// garbled as a power cut or a full disk garbles them; caches of earlier builds (no record)
// still read, checked as far as their summary allows.
#include "CubeFixtures.h"

#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/CacheVersionFile.h"
#include "PointsInternal/CubeCacheWriter.h"
#include "PointsInternal/cacheTools.h"
#include "support/KilledAtWriterStep.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace cubetest;

namespace {

// A cache "n" of 5000 points in 2 x 2 x 2 cubes, as the viewer's conversion writes it.
void writeCache(const QString& folder)
{
    writeConvertedCache(folder, "n");
}

void cut(const QString& path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(bytes)) << path.toStdString();
}

QString firstCube(const QString& folder)
{
    return folder + "/" + cacheTools::listCubeFiles(folder, "n").first();
}

// The cache written again by a writer killed at its `step` (of index `index`): it leaves the
// record of its renames beside the cache, with its temporaries.
void writeAgainKilledAt(const QString& folder, SafeFileWriter::Step step, int index = 0)
{
    ASSERT_TRUE(vxtest::killedAtWriterStep(step, index, [&] {
        writeConvertedCache(folder, "n", 1.0f);
        return true;
    }));
}

// The record a killed writer left: the temporary of the cache that holds one.
QString leftRecord(const QString& folder)
{
    for (const QString& name : QDir(folder).entryList({".n.tmp-*"}, QDir::Files | QDir::Hidden))
        if (fileBytes(folder + "/" + name).startsWith("VXFILESET2\n"))
            return folder + "/" + name;
    return {};
}

// The file at `path` moved aside ("kept" in its folder) and a link to it put in its place.
void linkToACopy(const QString& path)
{
    const QString kept = QFileInfo(path).path() + "/kept";
    ASSERT_TRUE(QFile::rename(path, kept));
    ASSERT_TRUE(QFile::link(kept, path));
}

// Stands for the first cube of the cache in a row's garbled file.
const char* const kFirstCube = "<first cube>";

struct Damage {
    const char* name;
    std::function<void(const QString& folder)> damage;
    const char* garbledFile; // file name the verdict names; null: the cache is whole
};

const Damage kDamages[] = {
    {"Whole", [](const QString&) {}, nullptr},
    {"CubeCutShort", [](const QString& f) { cut(firstCube(f), 1000); }, kFirstCube},
    // Cut at a whole number of points: only the record tells.
    {"CubeCutAtAPointsEnd", [](const QString& f) { cut(firstCube(f), 79 + 27 * 10); }, kFirstCube},
    {"CubeMissing", [](const QString& f) { QFile::remove(firstCube(f)); }, kFirstCube},
    {"CubeOfAnotherBuild",
     [](const QString& f) { QFile::copy(firstCube(f), f + "/n_5_5_5.cache"); }, "n_5_5_5.cache"},
    {"SummaryOfAnotherBuild",
     [](const QString& f) {
         SCacheBox other = *CacheBoxFile::read(f + "/n.box");
         other.pointsCount = 4000;
         QFile::remove(f + "/n.box");
         CacheBoxFile::write(f + "/n.box", other);
     },
     "n.box"},
    {"SummaryMissing", [](const QString& f) { QFile::remove(f + "/n.box"); }, "n.box"},
    {"RecordCutShort", [](const QString& f) { cut(f + "/n.check", 40); }, "n.check"},
    {"RecordGarbled",
     [](const QString& f) {
         QByteArray record = fileBytes(f + "/n.check");
         record[30] = char(record[30] ^ 1);
         writeBytes(f + "/n.check", record);
     },
     "n.check"},
    // A record naming what is no cube of the cache: nothing it names is looked at.
    {"RecordNamingAFileOutsideTheCache",
     [](const QString& f) {
         SCacheCheckRecord record;
         ASSERT_EQ(CacheCheck::decode(fileBytes(f + "/n.check"), record), CacheCheck::Decoded::Record);
         record.cubes.push_back({QStringLiteral("/../../outside.cache"), 7, 0, std::nullopt});
         writeBytes(f + "/n.check", CacheCheck::encode(record));
     },
     "n.check"},
    // A replacement killed half way: its record stands for the cache, whatever its files say.
    {"ReplacementKilledBetweenItsRenames",
     [](const QString& f) { writeAgainKilledAt(f, SafeFileWriter::Step::MemberRenamed); }, "n"},
    // Records the cache's next writer would not obey change nothing of the cache: the files
    // are checked as they are. Each a replacement killed before its first rename, then its
    // record given to another user, made to name a file of the folder that is no file of the
    // cache, or left without the files it renames.
    {"RecordOfAnotherUser",
     [](const QString& f) {
         writeAgainKilledAt(f, SafeFileWriter::Step::SetRecorded);
         ASSERT_EQ(::lchown(QFile::encodeName(leftRecord(f)).constData(), 1000, 1000), 0);
     },
     nullptr},
    {"RecordNamingAFileOfNoCache",
     [](const QString& f) {
         writeAgainKilledAt(f, SafeFileWriter::Step::SetRecorded);
         const QString record = leftRecord(f);
         QByteArray bytes = fileBytes(record);
         ASSERT_TRUE(bytes.endsWith(QByteArray("E", 2)));
         bytes.insert(bytes.size() - 2, QByteArray("D\0notes.txt\0", 12));
         writeBytes(f + "/notes.txt", "the user's notes");
         writeBytes(record, bytes);
     },
     nullptr},
    {"RecordWithoutItsTemporaries",
     [](const QString& f) {
         writeAgainKilledAt(f, SafeFileWriter::Step::SetRecorded);
         const QString record = leftRecord(f);
         for (const QString& name : QDir(f).entryList({".n.tmp-*"}, QDir::AllEntries | QDir::Hidden))
             if (f + "/" + name != record)
                 std::filesystem::remove_all(QFile::encodeName(f + "/" + name).toStdString());
     },
     nullptr},
    // No build of ours makes a link among a cache's files: one is refused, whatever it names.
    {"RecordALinkToACopyOfIt", [](const QString& f) { linkToACopy(f + "/n.check"); }, "n.check"},
    {"CubeALinkToACopyOfIt", [](const QString& f) { linkToACopy(firstCube(f)); }, kFirstCube},
    {"HeaderCopyALinkToACopyOfIt", [](const QString& f) { linkToACopy(f + "/n.hdr"); }, "n.hdr"},
    // Caches of earlier builds have no record.
    {"EarlierBuildWhole", [](const QString& f) { QFile::remove(f + "/n.check"); }, nullptr},
    {"EarlierBuildCubeCutShort",
     [](const QString& f) {
         QFile::remove(f + "/n.check");
         cut(firstCube(f), 1000);
     },
     kFirstCube},
    {"EarlierBuildCubeCutToItsHeader",
     [](const QString& f) {
         QFile::remove(f + "/n.check");
         cut(firstCube(f), 40);
     },
     kFirstCube},
    {"EarlierBuildCubeMissing",
     [](const QString& f) {
         QFile::remove(f + "/n.check");
         QFile::remove(firstCube(f));
     },
     "n.box"},
};

class CacheCheckFinds : public ::testing::TestWithParam<Damage> {};

TEST_P(CacheCheckFinds, TheGarbledFileOrAWholeCache)
{
    if (std::string(GetParam().name) == "RecordOfAnotherUser" && ::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    QTemporaryDir dir;
    writeCache(dir.path());
    ASSERT_TRUE(QFile::exists(dir.filePath("n.check")));
    ASSERT_TRUE(CacheCheck::check(dir.path(), "n").whole()) << CacheCheck::check(dir.path(), "n").text().toStdString();
    const QString firstCubeName = cacheTools::listCubeFiles(dir.path(), "n").first();
    GetParam().damage(dir.path());
    const CacheCheck::Verdict verdict = CacheCheck::check(dir.path(), "n");
    if (!GetParam().garbledFile) {
        EXPECT_TRUE(verdict.whole()) << verdict.text().toStdString();
        return;
    }
    EXPECT_FALSE(verdict.whole());
    const QString garbled = GetParam().garbledFile == kFirstCube ? firstCubeName : QString(GetParam().garbledFile);
    EXPECT_EQ(verdict.file, dir.filePath(garbled)) << verdict.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(All, CacheCheckFinds, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CacheCheckRecord, ReadsBackAndRefusesWhatIsNotWhole)
{
    SCacheCheckRecord record;
    record.boxDigest = QByteArray(16, 'd');
    record.highestClass = kWideHighestClass;
    record.cubes = {{QString::fromUtf8("_0_0_-1.cache"), 1000, 36, SCubeDigest{0x1234, {5, 6}, 1000}},
                    {QString::fromUtf8("_1_2_3_ń.cache"), 79, 0, SCubeDigest{7, {}, 79}}};
    const QByteArray bytes = CacheCheck::encode(record);
    SCacheCheckRecord read;
    ASSERT_EQ(CacheCheck::decode(bytes, read), CacheCheck::Decoded::Record);
    EXPECT_EQ(read, record);
    // Every shorter prefix, a count that claims more cubes than it holds, a highest class code
    // beyond a class code's 16 bits, a later version.
    for (qsizetype n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(CacheCheck::decode(bytes.left(n), read), CacheCheck::Decoded::Garbled) << n;
    const auto withDigest = [](QByteArray body) {
        return body + QCryptographicHash::hash(body, QCryptographicHash::Md5);
    };
    QByteArray claims = bytes.chopped(16);
    claims[8 + 4 + 16 + 4] = char(200);
    EXPECT_EQ(CacheCheck::decode(withDigest(claims), read), CacheCheck::Decoded::Garbled);
    QByteArray wideClass = bytes.chopped(16);
    wideClass[8 + 4 + 16 + 2] = 1; // 65536 + 65535
    EXPECT_EQ(CacheCheck::decode(withDigest(wideClass), read), CacheCheck::Decoded::Garbled);
    SCacheCheckRecord empty;
    QByteArray later = CacheCheck::encode(empty).chopped(16);
    later[8] = char(CacheCheck::kRecordVersion + 1);
    EXPECT_EQ(CacheCheck::decode(withDigest(later), read), CacheCheck::Decoded::OtherVersion);
}

// The record of the build before the source's class code: the digests of the cubes, and no
// highest class code, which the cubes' readers then take from each cube.
TEST(CacheCheckRecord, ARecordOfTheBuildBeforeTheClassCodeStillReads)
{
    QTemporaryDir dir;
    writeCache(dir.path());
    SCacheCheckRecord whole;
    ASSERT_EQ(CacheCheck::decode(fileBytes(dir.filePath("n.check")), whole), CacheCheck::Decoded::Record);
    EXPECT_EQ(whole.highestClass, kLasHighestClass);
    downgradeRecord(dir.filePath("n.check"), 2);
    SCacheCheckRecord read;
    ASSERT_EQ(CacheCheck::decode(fileBytes(dir.filePath("n.check")), read), CacheCheck::Decoded::Record);
    EXPECT_EQ(read.version, 2u);
    EXPECT_FALSE(read.highestClass);
    read.highestClass = whole.highestClass;
    read.version = whole.version;
    EXPECT_EQ(read, whole) << "the digests read as they were";
}

// The record of the build before the digests: sizes and counts of the cubes, nothing of
// their content.
TEST(CacheCheckRecord, ARecordOfTheBuildBeforeTheDigestsStillReads)
{
    QByteArray bytes("VXCUBCHK");
    const auto put = [&bytes](auto v) {
        char b[sizeof v];
        qToLittleEndian(v, b);
        bytes.append(b, sizeof v);
    };
    put(quint32(1));
    bytes.append(QByteArray(16, 'd'));
    put(quint32(1));
    put(quint32(13));
    bytes.append("_0_0_-1.cache");
    put(qint64(1000));
    put(qint64(36));
    bytes += QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    SCacheCheckRecord read;
    ASSERT_EQ(CacheCheck::decode(bytes, read), CacheCheck::Decoded::Record);
    ASSERT_EQ(read.cubes.size(), 1u);
    EXPECT_EQ(read.cubes[0].bytes, 1000);
    EXPECT_EQ(read.cubes[0].points, 36);
    EXPECT_FALSE(read.cubes[0].content);
}

// The record takes what the writers took of their cubes, reads a cube they did not write (one
// without points), and fails on a cube that is no longer what its writer wrote.
TEST(CacheCheckRecord, DescribeTakesTheWritersDigestsAndRefusesACubeChangedSinceItWasWritten)
{
    QTemporaryDir dir;
    writeCache(dir.path());
    const QStringList cubes = cacheTools::listCubeFiles(dir.path(), "n");
    ASSERT_GE(cubes.size(), 2);
    const QString first = dir.filePath(cubes.first());
    const QByteArray box = fileBytes(dir.filePath("n.box"));
    // Told apart from a digest read from the file.
    SCubeDigest taken = CubeDigest::ofFile(first);
    ASSERT_FALSE(taken.portions.empty());
    taken.portions[0] ^= 1;
    CubeDigests written;
    written.add(cubes.first(), taken);
    const SCacheCheckRecord record = CacheCheck::describe(dir.path(), "n", cubes, box, &written);
    ASSERT_EQ(record.cubes.size(), std::size_t(cubes.size()));
    EXPECT_EQ(record.cubes[0].content, taken);
    EXPECT_EQ(record.cubes[1].content, CubeDigest::ofFile(dir.filePath(cubes[1])));

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"cut short", [&] { cut(first, QFileInfo(first).size() - 27); }},
        {"another header", [&] {
             QByteArray bytes = fileBytes(first);
             bytes[20] = char(bytes[20] ^ 1); // in its box
             writeBytes(first, bytes);
         }},
    };
    const QByteArray whole = fileBytes(first);
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        writeBytes(first, whole);
        change();
        EXPECT_THROW(CacheCheck::describe(dir.path(), "n", cubes, box, &written), std::runtime_error);
    }
}

// A whole cache of the folder "abcd" of a cache root whose version file `version` writes, its
// record then treated by `record`: whole or not as the root's version file tells whose cache it
// is. Only exactly the text an earlier build wrote, or exactly this build's form, excuses a
// cache its record.
const QString kName = QStringLiteral("abcd0123456789abcdef0123456789ab");

struct RootCase {
    const char* name;
    std::function<void(const QString& root)> version;
    std::function<void(const QString& folder)> record;
    bool whole;
};

const auto kVersionText = [](const QByteArray& text) {
    return [text](const QString& root) { writeBytes(root + "/cache_ver.txt", text); };
};
const auto kThisBuild = kVersionText(CacheVersionFile::formText({}));
const auto kEarlierListed = kVersionText(CacheVersionFile::formText({kName}));
const auto kRecordKept = [](const QString&) {};
const auto kRemoved = [](const QString& f) { QFile::remove(f + "/" + kName + ".check"); };
const auto kDowngraded = [](quint32 version) {
    return [version](const QString& f) { downgradeRecord(f + "/" + kName + ".check", version); };
};
const auto kLater = [](const QString& f) {
    SCacheCheckRecord empty;
    QByteArray later = CacheCheck::encode(empty).chopped(16);
    later[8] = char(CacheCheck::kRecordVersion + 1);
    later += QCryptographicHash::hash(later, QCryptographicHash::Md5);
    writeBytes(f + "/" + kName + ".check", later);
};
const RootCase kRootCases[] = {
    {"ThisBuildWithItsRecord", kThisBuild, kRecordKept, true},
    {"ThisBuildRecordMissing", kThisBuild, kRemoved, false},
    {"ThisBuildRecordOfTheEarliestVersion", kThisBuild, kDowngraded(1), false},
    // The build before the source's class code wrote this root's form already.
    {"ThisBuildRecordOfTheVersionBeforeTheClassCode", kThisBuild, kDowngraded(2), true},
    {"ThisBuildRecordOfALaterVersion", kThisBuild, kLater, false},
    // Listed as left by an earlier build when the root took this build's form.
    {"EarlierCacheWithoutRecord", kEarlierListed, kRemoved, true},
    {"EarlierCacheWithTheEarlierRecord", kEarlierListed, kDowngraded(1), true},
    // A root of an earlier build (its caches as they are when this build first looks), or none
    // at all (a converter's output folder).
    {"EarlierRootWithoutRecord", kVersionText("3.0.1415"), kRemoved, true},
    {"NoVersionFileWithoutRecord", [](const QString&) {}, kRemoved, true},
    // Nothing this build can trust: every cache proves itself.
    {"EmptyVersionFileWithoutRecord", kVersionText(""), kRemoved, false},
    {"GarbledVersionFileWithoutRecord", kVersionText(noise(300)), kRemoved, false},
    {"EarlierTextWithALineEndWithoutRecord", kVersionText("3.0.1415\n"), kRemoved, false},
    {"VersionFileOfAnotherFormWithoutRecord", kVersionText("3.0.1415\nrecords 7\n"), kRemoved, false},
    {"ThisBuildsFormWithAGarbledLineWithoutRecord",
     kVersionText(CacheVersionFile::formText({kName}) + "earlier n\n"), kRemoved, false},
    {"UnreadableVersionFileWithoutRecord",
     [](const QString& root) { ASSERT_TRUE(QDir().mkpath(root + "/cache_ver.txt")); }, kRemoved, false},
    // Whatever the version file says, a record that is there proves the cache.
    {"GarbledVersionFileWithItsRecord", kVersionText(noise(300)), kRecordKept, true},
};

class CacheCheckOfARoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(CacheCheckOfARoot, AMissingProofFailsForTheCachesThisBuildMade)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("abcd");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeConvertedCache(folder, kName);
    GetParam().version(dir.path());
    GetParam().record(folder);
    ASSERT_FALSE(HasFatalFailure());
    const CacheCheck::Verdict verdict = CacheCheck::check(folder, kName);
    EXPECT_EQ(verdict.whole(), GetParam().whole) << verdict.text().toStdString();
    if (!GetParam().whole) {
        EXPECT_EQ(verdict.file, folder + "/" + kName + ".check");
    }
}

INSTANTIATE_TEST_SUITE_P(All, CacheCheckOfARoot, ::testing::ValuesIn(kRootCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

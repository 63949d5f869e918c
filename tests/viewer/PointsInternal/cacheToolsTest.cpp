#include "CubeFixtures.h"

#include "PointsInternal/CacheVersionFile.h"
#include "PointsInternal/cacheTools.h"
#include "support/FileSizeLimit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <tuple>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace cubetest;

namespace {

TEST(cacheToolsTest, CacheNameIsTheMd5OfTheWindows1250Path)
{
    // Ł, ó and ź are one byte each in Windows-1250: the digest differs from UTF-8's.
    EXPECT_EQ(cacheTools::getEncryptedFileName(QString::fromUtf8("C:/Dane/Łódź.las")),
              "d2b6707d5678f2b1b1e1f3211668b196");
    EXPECT_EQ(cacheTools::getEncryptedFileName("/data/survey.las"), "60d2c22dec73e29b59bf08e77b4331b1");

    QTemporaryDir dir;
    const QString folder = cacheTools::getCacheFilePath(dir.path(), "/data/survey.las");
    EXPECT_EQ(folder, dir.path() + "/60d2/");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(cacheToolsTest, CubeNamesCarrySignedIndicesAndOneExactRuleReadsThem)
{
    EXPECT_EQ(cacheTools::cubeFileName("/c/abcd", -1, 0, 12), "/c/abcd_-1_0_12.cache");
    EXPECT_EQ(cacheTools::cubeFileName("/c/abcd", -1, 0, 12, 3), "/c/abcd_-1_0_12_3.cache");
    using Naming = cacheTools::CubeNaming;
    struct Row {
        const char* cache;
        const char* file;
        Naming naming;
        bool cube;
    };
    const Row rows[] = {
        {"abcd", "abcd_-1_0_12.cache", Naming::Built, true},
        {"abcd", "abcd_1_2_3_0.cache", Naming::Merged, true},
        {"abcd", "abcd_1_2_3_0.cache", Naming::Built, false},   // a merged cube is no built one
        {"abcd", "abcd_1_2_3.cache", Naming::Merged, false},
        {"abcd", "abcd_1_2_3xcache", Naming::Built, false},
        {"abcd", "abcd_1_2.cache", Naming::Built, false},
        {"abcd", "abcd_1_2_3.cache.tmp", Naming::Built, false},
        {"abcd", "abcde_1_2_3.cache", Naming::Built, false},
        {"abcd", "Abcd_1_2_3.cache", Naming::Built, false},
        {"abcd", "abcd_1_2_x.cache", Naming::Built, false},
        {"abcd", "abcd_01_2_3.cache", Naming::Built, false},    // not as a writer writes it
        {"abcd", "abcd_-0_2_3.cache", Naming::Built, false},
        {"abcd", "abcd_1_2_-3_-1.cache", Naming::Merged, false},
        {"abcd", "abcd_1_2_3_4294967296.cache", Naming::Merged, false},
        {"abcd", "abcd.box", Naming::Built, false},
        // Sibling caches of Cindrel: none takes another's cubes.
        {"site", "site_2019_1_2_3.cache", Naming::Built, false},
        {"site", "site_1_1_2_3.cache", Naming::Built, false},
        {"site_2019", "site_2019_1_2_3.cache", Naming::Built, true},
        {"site_2019", "site_2019_5_1_2_3.cache", Naming::Built, false},
        {"site_2019_5", "site_2019_5_1_2_3.cache", Naming::Built, true},
        {"site_1", "site_1_2_3.cache", Naming::Built, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(cacheTools::cubeOf(row.cache, row.file, row.naming).has_value(), row.cube)
            << row.cache << " " << row.file;
    const std::optional<cacheTools::SCubeName> merged = cacheTools::cubeOf("abcd", "abcd_-1_0_12_7.cache", Naming::Merged);
    ASSERT_TRUE(merged);
    EXPECT_EQ(std::tie(merged->x, merged->y, merged->z, merged->copy), std::make_tuple(-1, 0, 12, 7));

    QTemporaryDir dir;
    for (const char* f : {"abcd_0_0_1.cache", "abcd_0_0_0.cache", "abcd.box", "abcdef_0_0_0.cache",
                          "abcd_0_0_0_0.cache"})
        writeBytes(dir.filePath(f), "x");
    EXPECT_EQ(cacheTools::listCubeFiles(dir.path(), "abcd"),
              (QStringList{"abcd_0_0_0.cache", "abcd_0_0_1.cache"}));
    EXPECT_EQ(cacheTools::listCubeFiles(dir.path(), "abcd", Naming::Merged), (QStringList{"abcd_0_0_0_0.cache"}));

    // The companions by their exact names; not the build lock, not a user's look-alike.
    for (const char* yes : {"abcd.box", "abcd.classList", "abcd.hdr", "abcd.hist", "abcd.edit", "abcd.src",
                            "abcd.check", "abcd_0_0_0.cache"})
        EXPECT_TRUE(cacheTools::isFileOfCache("abcd", yes)) << yes;
    for (const char* no : {"abcd.lock", "abcd.lock.helper", "abcd.box.bak", "abcd_plan.dwg", "abcd.hdr~",
                           "abcd_2019_0_0_0.cache", "abcd"})
        EXPECT_FALSE(cacheTools::isFileOfCache("abcd", no)) << no;
}

TEST(cacheToolsTest, SmallFilesHaveTheirExactBytes)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("n");
    cacheTools::writeBBoxFile(base, 1, 2, 3, 4, 5, 6, 0.0f, 9.0f, 10, 20, 30, 16.0, 42, {2, 5});
    const QByteArray box = fileBytes(base + ".box");
    ASSERT_EQ(box.size(), 112);
    EXPECT_EQ(qFromLittleEndian<qint64>(box.constData()), 42);
    EXPECT_EQ(f64At(box, 88), 3.0);     // elevation range = the z extent
    EXPECT_EQ(f64At(box, 96), 6.0);
    EXPECT_EQ(f64At(box, 104), 16.0);
    EXPECT_EQ(fileBytes(base + ".classList").size(), 12);

    const QString source = QString::fromUtf8("C:/Dane/Łódź.las");
    cacheTools::writeOriginFile(dir.path(), source);
    EXPECT_EQ(fileBytes(dir.filePath("OriginFile.info")), QByteArray("C:/Dane/\xa3\xf3" "d\x9f.las"));
    EXPECT_EQ(cacheTools::readOriginFile(dir.path()), source);

    cacheTools::setEditMarker(base, true);
    EXPECT_EQ(QFileInfo(base + ".edit").size(), 0);
    EXPECT_TRUE(cacheTools::hasEditMarker(base));
    cacheTools::setEditMarker(base, false);
    EXPECT_FALSE(cacheTools::hasEditMarker(base));
}

// What an edit marker says of the edits a program that ends leaves behind: the marks this
// build writes read back as written; any other text (an earlier build's empty marker, a count
// that is no number) still stands for edits that may be lost, never for none.
struct MarkerText {
    const char* name;
    QByteArray text;
    cacheTools::SEditMark::State state;
    std::optional<qint64> points;
    std::optional<quint64> sourceFile = std::nullopt;
};
const MarkerText kMarkerTexts[] = {
    {"Empty", "", cacheTools::SEditMark::State::Pending, std::nullopt},
    {"PendingCount", "pending 51742", cacheTools::SEditMark::State::Pending, 51742},
    {"SavingCount", "saving 7", cacheTools::SEditMark::State::Saving, 7},
    {"SavingCountAndFile", "saving 7 18446744073709551615", cacheTools::SEditMark::State::Saving, 7,
     18446744073709551615ull},
    {"SavingFileNoNumber", "saving 7 x1", cacheTools::SEditMark::State::Saving, 7},
    {"PendingCountAndFile", "pending 7 12", cacheTools::SEditMark::State::Pending, 7, 12},
    {"LetGo", "let go", cacheTools::SEditMark::State::LetGo, std::nullopt},
    {"CountNoNumber", "pending 12a", cacheTools::SEditMark::State::Pending, std::nullopt},
    {"NegativeCount", "pending -3", cacheTools::SEditMark::State::Pending, std::nullopt},
    {"DecimalComma", "pending 1,5", cacheTools::SEditMark::State::Pending, std::nullopt},
    {"OtherWords", "let it go", cacheTools::SEditMark::State::Pending, std::nullopt},
    {"TooLong", QByteArray(100, '7'), cacheTools::SEditMark::State::Pending, std::nullopt},
};
class EditMarkerText : public ::testing::TestWithParam<MarkerText> {};

TEST_P(EditMarkerText, ReadsAsItsWriterMeantOrAsEditsThatMayBeLost)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("n");
    EXPECT_FALSE(cacheTools::readEditMarker(base)) << "no marker, nothing to say";
    writeBytes(base + ".edit", GetParam().text);
    const std::optional<cacheTools::SEditMark> mark = cacheTools::readEditMarker(base);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->state, GetParam().state);
    EXPECT_EQ(mark->points, GetParam().points);
    EXPECT_EQ(mark->sourceFile, GetParam().sourceFile);
    // What this build writes it reads back.
    if ((GetParam().state != cacheTools::SEditMark::State::Pending || GetParam().points)
        && !GetParam().text.contains('x')) {
        cacheTools::writeEditMarker(base, *mark);
        EXPECT_EQ(fileBytes(base + ".edit"), GetParam().text);
    }
}
INSTANTIATE_TEST_SUITE_P(All, EditMarkerText, ::testing::ValuesIn(kMarkerTexts),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(cacheToolsTest, HeaderCopyDecidesReuseUnlessAnEditMarkerExists)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("cloud.las");
    QByteArray las(2000, 'a');
    las[100] = 'b';
    writeBytes(source, las);
    const QString base = dir.filePath("n");
    EXPECT_FALSE(cacheTools::isCacheValidFor(base, source));    // no .hdr yet
    cacheTools::writeHeaderCopy(base, *cacheTools::readHeaderBytes(source));
    EXPECT_EQ(fileBytes(base + ".hdr"), las.left(512));
    EXPECT_TRUE(cacheTools::isCacheValidFor(base, source));
    cacheTools::setEditMarker(base, true);
    EXPECT_FALSE(cacheTools::isCacheValidFor(base, source));
    cacheTools::setEditMarker(base, false);
    las[511] = 'z';
    writeBytes(source, las);
    EXPECT_FALSE(cacheTools::isCacheValidFor(base, source));
    // A source shorter than 512 bytes is copied as it is, and still matches.
    writeBytes(source, "tiny");
    cacheTools::writeHeaderCopy(base, *cacheTools::readHeaderBytes(source));
    EXPECT_TRUE(cacheTools::isCacheValidFor(base, source));
}

TEST(cacheToolsTest, RemovingACacheTakesOnlyItsFilesAndUnlinksLinks)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    writeBytes(outside.filePath("keep.cache"), "keep");
    for (const char* f : {"abcd_0_0_0.cache", "abcd.box", "abcd.hdr", "abcd.edit", "abce.box",
                          "OriginFile.info"})
        writeBytes(dir.filePath(f), "x");
    ASSERT_TRUE(QFile::link(outside.filePath("keep.cache"), dir.filePath("abcd_1_0_0.cache")));
    EXPECT_TRUE(cacheTools::removeCacheFiles(dir.path(), "abcd"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name),
              (QStringList{"OriginFile.info", "abce.box"}));
    EXPECT_EQ(fileBytes(outside.filePath("keep.cache")), "keep");
}

// Paths Windows-1250 cannot hold are named by their UTF-8 bytes: two Cyrillic or two CJK
// names no longer share one cache (both were "/data/?????.las"), while paths the code page
// holds keep the names of caches made elsewhere, and the origin file maps back to the path.
TEST(cacheToolsTest, PathsOutsideWindows1250GetCachesOfTheirOwn)
{
    const QString north = QString::fromUtf8("/data/север.las");
    const QString west = QString::fromUtf8("/data/запад.las");
    const QString cjkA = QString::fromUtf8("/data/東京.las");
    const QString cjkB = QString::fromUtf8("/data/大阪.las");
    EXPECT_NE(cacheTools::getEncryptedFileName(north), cacheTools::getEncryptedFileName(west));
    EXPECT_NE(cacheTools::getEncryptedFileName(cjkA), cacheTools::getEncryptedFileName(cjkB));
    EXPECT_EQ(cacheTools::getEncryptedFileName(north),
              QString::fromLatin1(QCryptographicHash::hash(north.toUtf8(), QCryptographicHash::Md5).toHex()));
    const QString polish = QString::fromUtf8("C:/Dane/Łódź.las");
    EXPECT_EQ(cacheTools::getEncryptedFileName(polish),
              QString::fromLatin1(QCryptographicHash::hash(QByteArray("C:/Dane/\xa3\xf3" "d\x9f.las"),
                                                           QCryptographicHash::Md5)
                                      .toHex()));

    QTemporaryDir dir;
    for (const QString& path : {north, cjkA, polish, QString::fromUtf8("/data/Łódź север.las")}) {
        cacheTools::writeOriginFile(dir.path(), path);
        EXPECT_EQ(cacheTools::readOriginFile(dir.path()), path) << path.toStdString();
    }
}

// The header copy goes first, and a cache whose header copy cannot be removed is left whole
// (reported), never half deleted with a header that makes it look valid.
TEST(cacheToolsTest, RemovalStartsWithTheHeaderCopy)
{
    QTemporaryDir dir;
    for (const char* f : {"abcd_0_0_0.cache", "abcd.box", "abcd.edit", "abcd.classList"})
        writeBytes(dir.filePath(f), "x");
    ASSERT_TRUE(QDir(dir.path()).mkpath("abcd.hdr/inside")); // cannot be removed as a file
    EXPECT_FALSE(cacheTools::removeCacheFiles(dir.path(), "abcd"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"abcd.box", "abcd.classList", "abcd.edit", "abcd_0_0_0.cache"}));
}

using Kind = CacheVersionFile::Kind;

// Cache names as the program makes them (the MD5 of a source's path), all in the folder 60d2.
const QString kCacheA = QStringLiteral("60d2c22dec73e29b59bf08e77b4331b1");
const QString kCacheB = QStringLiteral("60d2ffffffffffffffffffffffffffff");
const QString kCacheC = QStringLiteral("60d2000000000000000000000000000c");

// A root holding the caches `names` ({p}/N.hdr each).
void writeCaches(const QString& root, const QStringList& names)
{
    for (const QString& name : names) {
        QDir().mkpath(root + "/" + name.left(4));
        writeBytes(root + "/" + name.left(4) + "/" + name + ".hdr", "h");
    }
}

TEST(CacheVersionFileTest, VersionFileHoldsItsTextAndThisBuildsForm)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("cache");
    EXPECT_FALSE(CacheVersionFile::cacheVerIsActual(root));
    EXPECT_EQ(CacheVersionFile::readForm(root).kind, Kind::Missing);
    EXPECT_TRUE(CacheVersionFile::createCacheVerFile(root));
    EXPECT_TRUE(CacheVersionFile::cacheVerIsActual(root));
    EXPECT_EQ(fileBytes(root + "/cache_ver.txt"), "3.0.1415\nrecords 2\n");
    EXPECT_EQ(CacheVersionFile::readForm(root).kind, Kind::ThisBuild);
    EXPECT_TRUE(CacheVersionFile::recordRequired(root, kCacheA));

    cacheTools::setCacheRoot(dir.filePath("other"));
    EXPECT_TRUE(CacheVersionFile::createCacheVerFile());
    EXPECT_TRUE(CacheVersionFile::cacheVerIsActual());
    cacheTools::setCacheRoot(QString());
    EXPECT_FALSE(CacheVersionFile::createCacheVerFile(dir.filePath("no/such/root")));
}

TEST(CacheVersionFileTest, OutdatedCacheLosesOnlyWhatTheCachePutThere)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    writeBytes(outside.filePath("keep.txt"), "keep");
    const QString root = dir.path();
    for (const char* folder : {"60d2", "VexalServerCache/Temp/abcd", "ModelsCache", "Documents", "ABCD"})
        QDir().mkpath(root + "/" + folder);
    writeBytes(root + "/60d2/n_0_0_0.cache", "x");
    writeBytes(root + "/notes.txt", "mine");
    ASSERT_TRUE(QFile::link(outside.path(), root + "/60d2/linked"));

    EXPECT_TRUE(CacheVersionFile::clearOutdatedCache(root));
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"ABCD", "Documents", "cache_ver.txt", "notes.txt"}));
    EXPECT_EQ(fileBytes(outside.filePath("keep.txt")), "keep");
    QDir().mkpath(root + "/60d2");
    EXPECT_FALSE(CacheVersionFile::clearOutdatedCache(root));   // current: nothing goes
    EXPECT_TRUE(QDir(root + "/60d2").exists());
}

// What the start-up of this build makes of each text of the version file, on a root holding
// the cache A: only exactly the text an earlier build wrote takes this build's form listing the
// root's caches as earlier ones; this build's own form keeps its list; any other text is left as
// it is and excuses no cache its record.
struct VersionText {
    const char* name;
    QByteArray text;
    bool rewritten;   // into this build's form listing A
    bool excusesA;    // A is checked without a record
};

const VersionText kVersionTexts[] = {
    {"EarlierBuildsText", "3.0.1415", true, true},
    {"ThisBuildsFormListingA", CacheVersionFile::formText({kCacheA}), false, true},
    {"ThisBuildsFormListingNone", CacheVersionFile::formText({}), false, false},
    {"EarlierTextWithALineEnd", "3.0.1415\n", false, false},
    {"Empty", "", false, false},
    {"Garbled", noise(300), false, false},
    {"AnotherBuildsForm", "3.1.0\nrecords 3\n", false, false},
    {"ThisBuildsFormOutOfOrder", "3.0.1415\nrecords 2\nearlier " + kCacheB.toLatin1() + "\nearlier " + kCacheA.toLatin1() + "\n",
     false, false},
    {"ThisBuildsFormWithAShortName", CacheVersionFile::formText({kCacheA}) + "earlier 60d2\n", false, false},
};

class VersionFileAtStartUp : public ::testing::TestWithParam<VersionText> {};

TEST_P(VersionFileAtStartUp, OnlyAnEarlierBuildsOwnTextMakesEarlierCaches)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeCaches(root, {kCacheA});
    writeBytes(root + "/cache_ver.txt", GetParam().text);
    EXPECT_FALSE(CacheVersionFile::clearOutdatedCache(root)) << "the caches stay";
    EXPECT_TRUE(QFile::exists(root + "/60d2/" + kCacheA + ".hdr"));
    EXPECT_EQ(fileBytes(root + "/cache_ver.txt"),
              GetParam().rewritten ? CacheVersionFile::formText({kCacheA}) : GetParam().text);
    EXPECT_EQ(CacheVersionFile::recordRequired(root, kCacheA), !GetParam().excusesA);
    EXPECT_TRUE(CacheVersionFile::recordRequired(root, kCacheB)) << "a cache the root did not hold";
}

INSTANTIATE_TEST_SUITE_P(All, VersionFileAtStartUp, ::testing::ValuesIn(kVersionTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// A root an earlier build left keeps its caches, listed as earlier ones: built again by this
// build, one leaves the list, and clearing the caches leaves none listed.
TEST(CacheVersionFileTest, AnEarlierCacheBuiltAgainLeavesTheList)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeCaches(root, {kCacheA, kCacheB});
    writeBytes(root + "/60d2/ffff.hdr", "not of this folder");
    writeBytes(root + "/60d2/60d2-notes.hdr", "no cache name");
    QDir().mkpath(root + "/VexalServerCache/Temp/abcd");
    writeBytes(root + "/VexalServerCache/Temp/abcd/abcd0123456789abcdef0123456789ab.hdr", "h");
    writeBytes(root + "/cache_ver.txt", "3.0.1415");

    EXPECT_FALSE(CacheVersionFile::clearOutdatedCache(root));
    EXPECT_EQ(CacheVersionFile::readForm(root).earlier, (QSet<QString>{kCacheA, kCacheB}));
    const QByteArray listed = fileBytes(root + "/cache_ver.txt");
    EXPECT_FALSE(CacheVersionFile::clearOutdatedCache(root));
    EXPECT_EQ(fileBytes(root + "/cache_ver.txt"), listed) << "listed once";

    EXPECT_TRUE(CacheVersionFile::forgetEarlier(root, kCacheA));
    EXPECT_EQ(CacheVersionFile::readForm(root).earlier, QSet<QString>{kCacheB});
    EXPECT_TRUE(CacheVersionFile::recordRequired(root, kCacheA));
    EXPECT_FALSE(CacheVersionFile::recordRequired(root, kCacheB));
    const QByteArray rest = fileBytes(root + "/cache_ver.txt");
    EXPECT_TRUE(CacheVersionFile::forgetEarlier(root, kCacheC));
    EXPECT_EQ(fileBytes(root + "/cache_ver.txt"), rest) << "a cache not listed changes nothing";

    EXPECT_TRUE(CacheVersionFile::removeCaches(root));
    EXPECT_TRUE(CacheVersionFile::readForm(root).earlier.isEmpty());
    EXPECT_TRUE(CacheVersionFile::recordRequired(root, kCacheB));
}

// The file is read when the program starts, not at every check: what happens to it afterwards
// changes nothing until the next start. A cache built again while the file cannot be written
// (here a file-size limit) is not excused either, though the file still lists it.
TEST(CacheVersionFileTest, TheVersionFileIsReadOncePerStart)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeCaches(root, {kCacheA, kCacheB});
    writeBytes(root + "/cache_ver.txt", CacheVersionFile::formText({kCacheA, kCacheB}));
    EXPECT_FALSE(CacheVersionFile::clearOutdatedCache(root));
    writeBytes(root + "/cache_ver.txt", noise(300));
    EXPECT_FALSE(CacheVersionFile::recordRequired(root, kCacheA));

    const QByteArray unwritten = CacheVersionFile::formText({kCacheA, kCacheB});
    writeBytes(root + "/cache_ver.txt", unwritten);
    {
        const vxtest::FileSizeLimit full(16);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(CacheVersionFile::forgetEarlier(root, kCacheA));
    }
    EXPECT_EQ(fileBytes(root + "/cache_ver.txt"), unwritten);
    EXPECT_TRUE(CacheVersionFile::recordRequired(root, kCacheA)) << "built by this build";
    EXPECT_FALSE(CacheVersionFile::recordRequired(root, kCacheB));

    // The next start reads it again.
    writeBytes(root + "/cache_ver.txt", "");
    EXPECT_FALSE(CacheVersionFile::clearOutdatedCache(root));
    EXPECT_TRUE(CacheVersionFile::recordRequired(root, kCacheB));
}

// A version file that cannot be read (larger than any this build writes) tells no earlier cache:
// every cache of the root proves itself, and the file is left as it is.
TEST(CacheVersionFileTest, AnUnreadableVersionFileAsksEveryCacheForItsRecordAndStays)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString path = root + "/cache_ver.txt";
    writeBytes(path, "3.0.1415");
    ASSERT_TRUE(QFile(path).resize(qint64(17) << 20));
    EXPECT_EQ(CacheVersionFile::readForm(root).kind, Kind::Unreadable);
    EXPECT_TRUE(CacheVersionFile::recordRequired(root, kCacheA));
    EXPECT_FALSE(CacheVersionFile::clearOutdatedCache(root));
    EXPECT_TRUE(CacheVersionFile::removeCaches(root));
    EXPECT_EQ(QFileInfo(path).size(), qint64(17) << 20);
    EXPECT_TRUE(CacheVersionFile::recordRequired(root, kCacheA));
}

} // namespace

// A cube garbled at its own size passes the check at open (sizes only): its reader finds it
// by the digests the build recorded, the whole cache counts as damaged, its owner hears it
// once and nothing more is drawn from it. Class edits written in place, and caches of earlier
// builds (no digests), read as before.
#include "CubeFixtures.h"

#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/HDDPointsEditor.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "PointsInternal/cacheTools.h"
#include "PointsInternal/detail/CubeFileLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace cubetest;

namespace {

struct Stage {
    // `text`: the cache of a text cloud.
    explicit Stage(bool text = false)
    {
        cacheTools::setCacheRoot(dir.filePath("cache"));
        name = cacheTools::getEncryptedFileName(source);
        folder = QDir(cacheTools::getCacheFilePath(dir.filePath("cache"), source)).absolutePath();
        writeConvertedCache(folder, name, 0.0f, text);
        writeConvertedCache(dir.path(), "other", 0.5f);
    }
    QStringList cubes() const { return cacheTools::listCubeFiles(folder, name); }
    // The cubes by size, largest first.
    QStringList cubesBySize() const
    {
        QStringList paths;
        for (const QString& cube : cubes())
            paths << folder + "/" + cube;
        std::stable_sort(paths.begin(), paths.end(),
                         [](const QString& a, const QString& b) { return QFileInfo(a).size() > QFileInfo(b).size(); });
        return paths;
    }

    QTemporaryDir dir;
    QString source = dir.filePath("survey.las");
    QString name;
    QString folder;
};

struct Read {
    qint64 points = 0;
    QHash<int, ClassCode> classes; // by id
    QSet<int> codes;           // every class code read, unsigned
    int reports = 0;           // of the damage, to the cache's owner
    QString damage;
};

// Every point of the cache, twice (the second pass reads what the first proved).
Read readAll(const QString& source)
{
    Read read;
    HDDPointsCachePtr cache(new HDDPointsCache(source));
    cache->setDamageHandler([&read](const QString&) { ++read.reports; });
    for (int pass = 0; pass < 2; ++pass) {
        HDDPointsProvider provider(cache);
        provider.reset(DT_ALL, Planes(), PointsReadContext{});
        read.points = 0;
        for (;;) {
            PointsBufferPtr b = provider.readPoints(100000);
            if (!b || b->pointsCount == 0)
                break;
            read.points += b->pointsCount;
            for (int i = 0; i < b->pointsCount; ++i) {
                if (b->containsIds)
                    read.classes.insert(int(b->ids[i]), b->classes[i]);
                read.codes.insert(int(quint16(b->classes[i])));
            }
        }
        provider.finish();
    }
    TempFilePool::getInstance().closeAll();
    read.damage = cache->damage();
    return read;
}

struct Garbling {
    const char* name;
    std::function<void(Stage&)> garble;
    bool damaged;
};

const Garbling kGarblings[] = {
    {"Whole", [](Stage&) {}, false},
    // What some file systems leave of unsynced data after a power cut.
    {"ZeroedCube",
     [](Stage& s) {
         const QString cube = s.cubesBySize().first();
         writeBytes(cube, QByteArray(int(QFileInfo(cube).size()), '\0'));
     },
     true},
    {"AnotherCubesBodyAtItsSize",
     [](Stage& s) {
         const QStringList cubes = s.cubesBySize();
         const QString target = cubes.last();
         const QByteArray own = fileBytes(target);
         writeBytes(target, own.left(79) + fileBytes(cubes.first()).mid(79, own.size() - 79));
     },
     true},
    {"SameNamedCubeOfAnotherCache",
     [](Stage& s) {
         const QString cube = s.cubesBySize().first();
         const QString other = s.dir.filePath("other" + QFileInfo(cube).fileName().mid(s.name.size()));
         ASSERT_EQ(QFileInfo(other).size(), QFileInfo(cube).size());
         ASSERT_NE(fileBytes(other), fileBytes(cube));
         writeBytes(cube, fileBytes(other));
     },
     true},
    {"ClassesEditedInPlace",
     [](Stage& s) {
         HDDPointsEditor editor(HDDPointsCachePtr(new HDDPointsCache(s.source)));
         editor.updatePointClass(10, 9);
         editor.flush();
     },
     false},
    {"EarlierBuildWithoutRecord", [](Stage& s) { QFile::remove(s.folder + "/" + s.name + ".check"); }, false},
};

class CubeProofFinds : public ::testing::TestWithParam<Garbling> {};

TEST_P(CubeProofFinds, ACubeGarbledAtItsOwnSize)
{
    Stage stage;
    ASSERT_FALSE(HasFatalFailure());
    GetParam().garble(stage);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(CacheCheck::check(stage.folder, stage.name).whole()) << "garbled at its own size";

    const Read read = readAll(stage.source);
    if (!GetParam().damaged) {
        EXPECT_EQ(read.points, 5000);
        EXPECT_EQ(read.reports, 0) << read.damage.toStdString();
        if (std::string(GetParam().name) == "ClassesEditedInPlace") {
            EXPECT_EQ(read.classes.value(10), 9);
        }
        return;
    }
    EXPECT_EQ(read.reports, 1) << "the owner hears of the damage once";
    EXPECT_TRUE(read.damage.contains(stage.folder)) << read.damage.toStdString();
    EXPECT_LT(read.points, 5000) << "the garbled cube is not drawn";
}

// The disk editor reads the ids of every cube as the readers do: a cube garbled at its own size
// found while class edits are flushed makes the cache damaged the same way, and the flush fails
// naming the cube.
TEST_P(CubeProofFinds, ACubeGarbledAtItsOwnSizeWhenClassEditsAreFlushed)
{
    Stage stage;
    ASSERT_FALSE(HasFatalFailure());
    GetParam().garble(stage);
    ASSERT_FALSE(HasFatalFailure());

    HDDPointsCachePtr cache(new HDDPointsCache(stage.source));
    int reports = 0;
    cache->setDamageHandler([&reports](const QString&) { ++reports; });
    HDDPointsEditor editor(cache);
    editor.updatePointClass(20, 7);
    std::string failure;
    try {
        editor.flush();
    } catch (const std::runtime_error& e) {
        failure = e.what();
    }
    TempFilePool::getInstance().closeAll();
    if (!GetParam().damaged) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(reports, 0) << cache->damage().toStdString();
        EXPECT_EQ(editor.lastAffectedPoints(), 1);
        return;
    }
    EXPECT_EQ(reports, 1) << "the owner hears of the damage once";
    EXPECT_TRUE(cache->isDamaged());
    EXPECT_NE(failure.find(stage.folder.toStdString()), std::string::npos) << failure;
    EXPECT_EQ(editor.pendingCount(), 1) << "the edit stays recorded";
}

INSTANTIATE_TEST_SUITE_P(All, CubeProofFinds, ::testing::ValuesIn(kGarblings),
                         [](const auto& info) { return std::string(info.param.name); });

// The digests the shuffle took as it wrote are those a reader takes of the files.
TEST(CubeProof, TheBuildsDigestsAreThoseOfTheFiles)
{
    Stage stage;
    ASSERT_FALSE(HasFatalFailure());
    const CacheCheckRecordPtr record = CacheCheck::check(stage.folder, stage.name).record;
    ASSERT_TRUE(record);
    ASSERT_EQ(record->cubes.size(), std::size_t(stage.cubes().size()));
    for (const SCacheCheckRecord::Cube& cube : record->cubes) {
        ASSERT_TRUE(cube.content);
        EXPECT_EQ(*cube.content, CubeDigest::ofFile(stage.folder + "/" + stage.name + cube.name))
            << cube.name.toStdString();
    }
}

} // namespace

namespace {

// Where the array after `bytesBefore` bytes per point starts in a cube's first portion (one portion:
// the stage's cubes hold fewer points than a portion).
qint64 firstPortionArray(const QByteArray& cube, int bytesBefore)
{
    const int record = CubeFileLayout::pointRecordSize(cube[0] == 0, cube[1] == 0);
    const qint64 n = std::min<qint64>((cube.size() - CubeFileLayout::kHeaderSize) / record, CubeFileLayout::kPortionPoints);
    return CubeFileLayout::kHeaderSize + n * bytesBefore;
}

qint64 pointsOf(const QByteArray& cube)
{
    return (cube.size() - CubeFileLayout::kHeaderSize) / CubeFileLayout::pointRecordSize(cube[0] == 0, cube[1] == 0);
}

// The points of one pass over the whole cache through one provider, reading `dataTypes`.
qint64 readPass(const HDDPointsCachePtr& cache, int dataTypes)
{
    HDDPointsProvider provider(cache);
    provider.reset(dataTypes, Planes(), PointsReadContext{});
    qint64 points = 0;
    for (;;) {
        PointsBufferPtr b = provider.readPoints(100000);
        if (!b || b->pointsCount == 0)
            break;
        points += b->pointsCount;
    }
    provider.finish();
    TempFilePool::getInstance().closeAll();
    return points;
}

constexpr int kBeforeClasses = CubeFileLayout::kCoordBytes + CubeFileLayout::kColorBytes + CubeFileLayout::kIntensityBytes;
constexpr int kBeforeIds = kBeforeClasses + CubeFileLayout::kClassBytes;

} // namespace

// Classes keep no digest (edits rewrite them in place), but a code the cache's source cannot
// hold is damage where the classes are read: the cube is not drawn and the owner hears of it
// once. A LAS file holds a classification byte; a text cloud's layouts read 0 to 65535, each of
// which a cube holds as its 16 bits. The record says which source the cache is of; one of the
// build before, without it, leaves it to the cube: ids are a LAS file's.
struct SourceClass {
    const char* name;
    bool text;           // the cache of a text cloud
    quint32 recordVersion;
    quint16 code;
    bool damage;
};

const SourceClass kSourceClasses[] = {
    {"Las256", false, 3, 256, true},
    {"Las1000", false, 3, 1000, true},
    {"Las65535", false, 3, 65535, true},
    {"Las255", false, 3, 255, false},
    {"Text300", true, 3, 300, false},
    {"Text1000", true, 3, 1000, false},
    {"Text65535", true, 3, 65535, false},
    {"LasOfAnEarlierRecord1000", false, 2, 1000, true},
    {"TextOfAnEarlierRecord65535", true, 2, 65535, false},
    {"TextWithoutARecord1000", true, 0, 1000, false},
};

class CubeProofOfClasses : public ::testing::TestWithParam<SourceClass> {};

TEST_P(CubeProofOfClasses, ACodeIsDamageOnlyWhereTheSourceCannotHoldIt)
{
    const SourceClass& c = GetParam();
    Stage stage(c.text);
    ASSERT_FALSE(HasFatalFailure());
    const QString record = stage.folder + "/" + stage.name + ".check";
    if (c.recordVersion == 0)
        ASSERT_TRUE(QFile::remove(record)); // an earlier build's root, whose caches are used as they are
    else if (c.recordVersion < CacheCheck::kRecordVersion)
        downgradeRecord(record, c.recordVersion);
    ASSERT_FALSE(HasFatalFailure());
    const QString cube = stage.cubesBySize().first();
    QByteArray bytes = fileBytes(cube);
    qToLittleEndian<quint16>(c.code, bytes.data() + firstPortionArray(bytes, kBeforeClasses) + 2 * 7);
    writeBytes(cube, bytes);

    const Read read = readAll(stage.source);
    if (c.damage) {
        EXPECT_EQ(read.reports, 1);
        EXPECT_TRUE(read.damage.contains("class code " + QString::number(c.code))) << read.damage.toStdString();
        EXPECT_LE(read.points, 5000 - pointsOf(bytes)) << "the cube is not drawn";
    } else {
        EXPECT_EQ(read.reports, 0) << read.damage.toStdString();
        EXPECT_EQ(read.points, 5000);
        EXPECT_TRUE(read.codes.contains(c.code));
    }
}

INSTANTIATE_TEST_SUITE_P(All, CubeProofOfClasses, ::testing::ValuesIn(kSourceClasses),
                         [](const auto& info) { return std::string(info.param.name); });

// A portion proven once is not hashed again as it is drawn, but ids, which an edit writes into
// the user's file by, are proven again at every read that asks for them (the selection's, the
// disk editor's flush): ids changed on disk after the first read make the cache damaged.
TEST(CubeProof, IdsChangedAfterTheFirstProofAreFoundWhenReadAgain)
{
    Stage stage;
    ASSERT_FALSE(HasFatalFailure());
    HDDPointsCachePtr cache(new HDDPointsCache(stage.source));
    int reports = 0;
    cache->setDamageHandler([&reports](const QString&) { ++reports; });
    const int drawn = DT_COORDS | DT_COLORS | DT_CLASSES;
    ASSERT_EQ(readPass(cache, drawn), 5000);

    const QString cube = stage.cubesBySize().first();
    QByteArray bytes = fileBytes(cube);
    const qint64 idsAt = firstPortionArray(bytes, kBeforeIds);
    for (qint64 i = 0; i < pointsOf(bytes); ++i) {
        const qint32 id = qFromLittleEndian<qint32>(bytes.constData() + idsAt + 4 * i);
        qToLittleEndian<qint32>(id + 1, bytes.data() + idsAt + 4 * i);
    }
    writeBytes(cube, bytes);

    EXPECT_EQ(readPass(cache, drawn), 5000) << "drawn again from what was proven";
    EXPECT_EQ(reports, 0);
    EXPECT_LT(readPass(cache, drawn | DT_IDS), 5000);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(cache->damage().contains(cube)) << cache->damage().toStdString();
}

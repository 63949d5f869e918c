#include "PointsInternal/HDDPointsEditor.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "PointsInternal/LASPointsEditor.h"
#include "PointsInternal/RAMPointsCacheBuilder.h"
#include "PointsInternal/RAMPointsEditor.h"
#include "ProviderFixtures.h"
#include "las/LasReader.h"
#include "las/LasRecordCodec.h"
#include "las/LasWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace providertest;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

SDoubleBBox box10()
{
    SDoubleBBox b;
    b.m_XMax = b.m_YMax = b.m_ZMax = 10;
    return b;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The offsets at which two files of one size differ.
QList<int> differingBytes(const QByteArray& before, const QByteArray& after)
{
    EXPECT_EQ(after.size(), before.size());
    QList<int> differing;
    for (int i = 0; i < std::min(before.size(), after.size()); ++i)
        if (before[i] != after[i])
            differing.append(i);
    return differing;
}

// n points of `format`; point i has class i % 3, point 3 carries the withheld flag.
void writeLas(const QString& path, int format, int n)
{
    LasScaling scaling;
    LasHeader header = LasWriter::newHeader(format >= 6 ? 4 : 2, format, scaling);
    LasWriter writer(path.toStdString(), header);
    std::vector<LasPoint> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        points[size_t(i)].x = i * 0.01;
        points[size_t(i)].y = i * 0.02;
        points[size_t(i)].z = 1.0;
        points[size_t(i)].returnNumber = 1;
        points[size_t(i)].numberOfReturns = 1;
        points[size_t(i)].classification = std::uint8_t(i % 3);
        points[size_t(i)].classFlags = i == 3 ? LasClassFlag::kWithheld : 0;
    }
    writer.writePoints(points.data(), points.size());
    writer.close();
}

// The classification byte (formats 0-5) or class byte (6-10) of every record, in file order.
std::vector<int> recordClassBytes(const QString& path)
{
    LasReader reader(path.toStdString());
    const int format = reader.header().pointFormat();
    std::vector<std::uint8_t> raw(size_t(reader.pointCount()) * reader.recordLength());
    reader.readRawRecords(raw.data(), size_t(reader.pointCount()));
    std::vector<int> out;
    for (size_t i = 0; i < reader.pointCount(); ++i)
        out.push_back(raw[i * reader.recordLength() + (format >= 6 ? 16 : 15)]);
    return out;
}

class LasWriteBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cacheTools::setCacheRoot(dir.filePath("cache"));
        las = dir.filePath("a.las");
    }
    void TearDown() override { cacheTools::setCacheRoot(QString()); }
    // A stale header copy in the cloud's cache folder.
    QString makeStaleHeaderCopy()
    {
        const QString hdr = LASPointsEditor::headerCopyPath(las);
        QDir().mkpath(QFileInfo(hdr).path());
        QFile f(hdr);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stale");
        return hdr;
    }
    QStringList folderEntries() const { return QDir(dir.path()).entryList(QDir::Files); }

    QTemporaryDir dir;
    QString las;
};

} // namespace

TEST(HDDPointsEditor, RewritesOnlyThePortionOfTheChangedPoint)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("big.las");
    const QString base = writeDiskCache(dir.filePath("cache"), source, {{box10(), {}, 70000, 0, true, 0}});
    HDDPointsCachePtr cache(new HDDPointsCache(source));
    const QString cube = cache->cubes.first().getCacheFileName();
    const QByteArray before = bytesOf(cube);

    HDDPointsEditor editor(cache);
    editor.updatePointClass(40000, 7);
    editor.updatePointClass(40000, 9); // the later update wins
    editor.updatePointClass(123456789, 3); // an id no cube holds changes nothing
    editor.flush();
    TempFilePool::getInstance().closeAll();
    EXPECT_EQ(editor.lastAffectedPoints(), 1);
    EXPECT_EQ(editor.lastRewrittenPortions(), 1);
    EXPECT_EQ(editor.pendingCount(), 0);

    const QList<int> differing = differingBytes(before, bytesOf(cube));
    // Only the class of point 40000 (0 -> 9, its low byte) in portion 1: header 79 bytes, then
    // portion 0 of 32768 records of 27 bytes, then portion 1's coordinates, colours and
    // intensities.
    const int record = 12 + 4 + 4 + 2 + 4 + 1;
    const int classAt = 79 + 32768 * record + 32768 * (12 + 4 + 4) + (40000 - 32768) * 2;
    EXPECT_EQ(differing, QList<int>{classAt});
    // Class lists only grow: every earlier class stays, the new one is added, also on disk.
    EXPECT_EQ(cache->getClasses(), (QSet<quint16>{0, 1, 2, 3, 4, 9}));
    EXPECT_EQ(ClassesFile(base + ".classList").getClasses(), (QSet<quint16>{0, 1, 2, 3, 4, 9}));

    HDDPointsProvider reader(cache);
    reader.reset(DT_COORDS | DT_IDS, Planes(), plainPass());
    int changed = 0;
    for (const auto& b : readAll(reader))
        for (int i = 0; i < b->pointsCount; ++i)
            changed += b->classes[i] == 9 ? (b->ids[i] == 40000 ? 1 : 100) : 0;
    EXPECT_EQ(changed, 1);
    TempFilePool::getInstance().closeAll();
    cacheTools::setCacheRoot(QString());
}

// Limited to a region, a flush reads only the header of a cube away from it: the cube west of
// the region is not touched, even for an id it holds.
TEST(HDDPointsEditor, ARegionLeavesTheCubesOutsideItUnread)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("two.las");
    writeDiskCache(dir.filePath("cache"), source, {{box(0, 10), {}, 100, 0, true, 0}, {box(20, 30), {}, 100, 100, true, 1}});
    HDDPointsCachePtr cache(new HDDPointsCache(source));
    ASSERT_EQ(cache->cubes.size(), 2);
    QString westCube;
    for (const HDDCube& cube : cache->cubes)
        if (cube.getCacheFileName().endsWith("_0_0_0.cache"))
            westCube = cube.getCacheFileName();
    const QByteArray west = bytesOf(westCube);

    HDDPointsEditor editor(cache);
    editor.limitToRegion(SDoubleRect{19, 0, 31, 10});
    editor.updatePointClass(5, 9);   // in the west cube
    editor.updatePointClass(150, 9); // in the east cube
    editor.flush();
    TempFilePool::getInstance().closeAll();
    EXPECT_EQ(editor.lastAffectedPoints(), 1);
    EXPECT_EQ(bytesOf(westCube), west);
    cacheTools::setCacheRoot(QString());
}

// A cube written in portions of another size than the writers' is rewritten at its own: the
// changed point's class is the only byte that changes, the header's portion size included.
TEST(HDDPointsEditor, RewritesACubeAtItsOwnPortionSize)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("small.las");
    writeDiskCache(dir.filePath("cache"), source, {{box10(), {}, 2500, 0, true, 0, 1000}});
    HDDPointsCachePtr cache(new HDDPointsCache(source));
    const QString cube = cache->cubes.first().getCacheFileName();
    const QByteArray before = bytesOf(cube);

    HDDPointsEditor editor(cache);
    editor.updatePointClass(1500, 9);
    editor.flush();
    TempFilePool::getInstance().closeAll();
    EXPECT_EQ(editor.lastAffectedPoints(), 1);
    EXPECT_EQ(editor.lastRewrittenPortions(), 1);

    const QList<int> differing = differingBytes(before, bytesOf(cube));
    const int record = 12 + 4 + 4 + 2 + 4 + 1;
    const int classAt = 79 + 1000 * record + 1000 * (12 + 4 + 4) + (1500 - 1000) * 2;
    EXPECT_EQ(differing, QList<int>{classAt});
    cacheTools::setCacheRoot(QString());
}

// Six cubes flushed by the editor's threads end as one thread would leave them, whether the
// updates come by ascending id (as operations hand them over) or in any order with repeats
// (the later update of an id wins); a cube that cannot be read fails the flush naming it, and
// the updates stay for the next one.
TEST(HDDPointsEditor, ManyCubesInAnyOrderAndABrokenCube)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("six.las");
    std::vector<CubeSpec> cubes;
    for (int c = 0; c < 6; ++c)
        cubes.push_back({box(10 * c, 10 * c + 10), {}, 1500, 1500 * c, true, c, c % 2 ? 1000 : 0});
    writeDiskCache(dir.filePath("cache"), source, cubes);
    HDDPointsCachePtr cache(new HDDPointsCache(source));
    ASSERT_EQ(cache->cubes.size(), 6);
    const auto classesRead = [&cache] {
        QHash<int, ClassCode> classes;
        HDDPointsProvider reader(cache);
        reader.reset(DT_COORDS | DT_IDS, Planes(), plainPass());
        for (const auto& b : readAll(reader))
            for (int i = 0; i < b->pointsCount; ++i)
                classes[int(b->ids[i])] = b->classes[i];
        TempFilePool::getInstance().closeAll();
        return classes;
    };
    QHash<int, ClassCode> expected = classesRead();
    ASSERT_EQ(expected.size(), 9000);

    HDDPointsEditor ascending(cache);
    for (int id = 0; id < 9000; id += 3) {
        ascending.updatePointClass(id, 7);
        expected[id] = 7;
    }
    ascending.updatePointClass(-4, 8); // no point has it
    ascending.flush();
    EXPECT_EQ(ascending.lastAffectedPoints(), 3000);
    EXPECT_EQ(classesRead(), expected);

    HDDPointsEditor anyOrder(cache);
    for (int id = 8999; id >= 0; id -= 4) {
        anyOrder.updatePointClass(id, 11);
        anyOrder.updatePointClass(id, 12);
        expected[id] = 12;
    }
    anyOrder.flush();
    EXPECT_EQ(anyOrder.lastAffectedPoints(), 2250);
    EXPECT_EQ(classesRead(), expected);
    EXPECT_TRUE(cache->getClasses().contains(12));
    EXPECT_FALSE(cache->getClasses().contains(11));

    const QString broken = cache->cubes[3].getCacheFileName();
    QFile(broken).resize(40);
    HDDPointsEditor failing(cache);
    failing.updatePointClass(1, 13);
    EXPECT_THAT([&] { failing.flush(); },
                ThrowsMessage<std::runtime_error>(HasSubstr(broken.toStdString() + ": header has 40 bytes")));
    EXPECT_EQ(failing.pendingCount(), 1);
    cacheTools::setCacheRoot(QString());
}

TEST(RAMPointsEditor, ChangesSharedBuffersAtOnceAndAddsClassesAtFlush)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("ram.las");
    writeDiskCache(dir.filePath("cache"), source, {{box10(), {}, 500, 0, true, 0}});
    HDDPointsProvider disk(HDDPointsCachePtr(new HDDPointsCache(source)));
    RAMPointsCacheBuilder builder;
    RAMPointsCachePtr ram = builder.buildCacheFromProvider(disk.getCopy(), plainPass());
    RAMPointsEditor editor(ram);
    editor.updatePointClass(17, 12);
    editor.updatePointClass(100000, 13); // not held: ignored
    EXPECT_EQ(ram->buffersToIds[17]->classes[ram->bufferPosToIds[17]], 12);
    EXPECT_FALSE(ram->getClasses().contains(12));
    editor.flush();
    EXPECT_EQ(ram->getClasses(), (QSet<quint16>{0, 1, 2, 3, 4, 12}));
    TempFilePool::getInstance().closeAll();
    cacheTools::setCacheRoot(QString());
}

TEST_F(LasWriteBack, WritesNewClassesKeepsFlagsOrderAndRefreshesTheHeaderCopy)
{
    writeLas(las, 1, 20);
    const QString hdr = makeStaleHeaderCopy();
    const QByteArray before = bytesOf(las);
    LASPointsEditor editor(las);
    editor.updatePointClass(3, 6);  // carries the withheld flag
    editor.updatePointClass(5, 17);
    editor.updatePointClass(19, 2);
    editor.flush();
    EXPECT_EQ(editor.pendingCount(), 0);

    const std::vector<int> classes = recordClassBytes(las);
    ASSERT_EQ(classes.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        int expected = i % 3;
        if (i == 3)
            expected = 0x80 | 6; // the withheld flag (bit 7) stays
        if (i == 5)
            expected = 17;
        if (i == 19)
            expected = 2;
        EXPECT_EQ(classes[size_t(i)], expected) << "point " << i;
    }
    LasReader reader(las.toStdString());
    EXPECT_EQ(reader.header().generatingSoftwareText(), "VexalEditor_3.0.1415");
    EXPECT_EQ(reader.pointCount(), 20u);
    LasPoint p;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(reader.readNextPoint(p));
        EXPECT_DOUBLE_EQ(p.x, i * 0.01) << "order and coordinates stay";
    }
    const QByteArray after = bytesOf(las);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(bytesOf(hdr), after.left(512));
    EXPECT_EQ(folderEntries(), QStringList{"a.las"}) << "no copy or temporary stays beside it";
}

TEST_F(LasWriteBack, CompressedSourceStaysCompressed)
{
    las = dir.filePath("a.laz");
    writeLas(las, 1, 5000);
    LASPointsEditor editor(las);
    editor.updatePointClass(4321, 11);
    editor.flush();
    LasReader reader(las.toStdString());
    EXPECT_TRUE(reader.isCompressed());
    EXPECT_EQ(reader.pointCount(), 5000u);
    const std::vector<int> classes = recordClassBytes(las);
    EXPECT_EQ(classes[4321], 11);
    EXPECT_EQ(classes[4320], 4320 % 3);
    EXPECT_EQ(folderEntries(), QStringList{"a.laz"});
}

namespace {

struct FormatClass {
    int format;
    ClassCode cls;
};

std::ostream& operator<<(std::ostream& os, const FormatClass& c)
{
    return os << "format " << c.format << " class " << c.cls;
}

// Classes above a format's field judged on their whole code: those whose low bits would fit
// (260 as 4 in five bits, 300 as 44 and 256 as 0 in a byte) included.
const FormatClass kBeyondFormat[] = {{1, 32}, {1, 260}, {0, 300}, {3, 65535}, {6, 256}, {6, 300}, {8, 65535}};
// The highest class of each format family, and a middle one.
const FormatClass kWithinFormat[] = {{1, 31}, {3, 17}, {6, 255}, {8, 200}};

class LasWriteBackBeyond : public LasWriteBack, public ::testing::WithParamInterface<FormatClass> {};
class LasWriteBackWithin : public LasWriteBack, public ::testing::WithParamInterface<FormatClass> {};

} // namespace

TEST_P(LasWriteBackBeyond, FailsTheSaveNamingTheClassAndItsPointsAndChangesNothing)
{
    const auto [format, cls] = GetParam();
    writeLas(las, format, 10);
    const QString hdr = makeStaleHeaderCopy();
    const QByteArray before = bytesOf(las);
    LASPointsEditor editor(las);
    editor.updatePointClass(2, 5);
    editor.updatePointClass(7, cls);
    editor.updatePointClass(4, cls);
    const std::string limit = format >= 6 ? "255" : "31";
    EXPECT_THAT([&] { editor.flush(); },
                ThrowsMessage<std::runtime_error>(AllOf(
                    HasSubstr("a.las"), HasSubstr("the file is unchanged"),
                    HasSubstr("point format " + std::to_string(format) + " holds classes 0 to " + limit),
                    HasSubstr("class " + std::to_string(cls) + " of 2 points (ids 4, 7)"))));
    EXPECT_EQ(bytesOf(las), before);
    EXPECT_EQ(editor.pendingCount(), 3) << "the changes stay for a later save";
    EXPECT_EQ(bytesOf(hdr), QByteArray("stale"));
    EXPECT_EQ(folderEntries(), QStringList{"a.las"});
}

INSTANTIATE_TEST_SUITE_P(Classes, LasWriteBackBeyond, ::testing::ValuesIn(kBeyondFormat));

TEST_P(LasWriteBackWithin, IsWrittenAndReadBackAsItStands)
{
    const auto [format, cls] = GetParam();
    writeLas(las, format, 10);
    LASPointsEditor editor(las);
    editor.updatePointClass(3, cls); // carries the withheld flag
    editor.updatePointClass(4, cls);
    editor.flush();
    LasReader reader(las.toStdString());
    LasPoint p;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(reader.readNextPoint(p));
        EXPECT_EQ(p.classification, i == 3 || i == 4 ? cls : i % 3) << "point " << i;
        EXPECT_EQ(p.classFlags, i == 3 ? LasClassFlag::kWithheld : 0) << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, LasWriteBackWithin, ::testing::ValuesIn(kWithinFormat));

TEST_F(LasWriteBack, ManyClassesBeyondTheFormatAreNamedAFewAtATime)
{
    writeLas(las, 6, 100);
    const QByteArray before = bytesOf(las);
    LASPointsEditor editor(las);
    for (int i = 0; i < 100; ++i)
        editor.updatePointClass(i, ClassCode(i < 60 ? 300 : 1000 + i));
    EXPECT_THAT([&] { editor.flush(); },
                ThrowsMessage<std::runtime_error>(AllOf(HasSubstr("class 300 of 60 points (ids 0, 1, 2, 3, 4, ...)"),
                                                        HasSubstr("class 1060 of 1 point (id 60)"),
                                                        HasSubstr("and 36 more classes"))));
    EXPECT_EQ(bytesOf(las), before);
}

TEST_F(LasWriteBack, WriteFailureHalfwayLeavesTheSourceAndRemovesThePartialCopy)
{
    writeLas(las, 0, 20000); // about 400 kB
    const QString hdr = makeStaleHeaderCopy();
    const QByteArray before = bytesOf(las);
    ASSERT_GT(before.size(), 300000);
    LASPointsEditor editor(las);
    editor.updatePointClass(15000, 7);
    // Files of this process may not grow past 100 kB: the copy fails halfway.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    try {
        editor.flush();
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_THAT(error, HasSubstr("a.las"));
    EXPECT_EQ(bytesOf(las), before);
    EXPECT_EQ(editor.pendingCount(), 1);
    EXPECT_EQ(bytesOf(hdr), QByteArray("stale"));
    EXPECT_EQ(folderEntries(), QStringList{"a.las"});
    // The same editor saves once the disk lets it.
    editor.flush();
    EXPECT_EQ(recordClassBytes(las)[15000], 7);
    EXPECT_EQ(bytesOf(hdr), bytesOf(las).left(512));
}

namespace {

// Rewrites the file with its header's point count lowered to `counted` (LAS 1.2: the legacy
// count; LAS 1.4: the 64-bit one), and `tail` bytes appended.
void lowerPointCount(const QString& path, quint64 counted, const QByteArray& tail = {})
{
    QByteArray bytes = bytesOf(path);
    ASSERT_GT(bytes.size(), 375);
    const bool wide = bytes[25] >= 4; // version minor
    if (wide)
        std::memcpy(bytes.data() + 247, &counted, 8);
    else
        std::memcpy(bytes.data() + 107, &counted, 4);
    bytes += tail;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

// A file holding more records than its header counts: the records past the count are the
// user's too. A plain file keeps them, and whatever follows them, byte for byte; a compressed
// one, which the save would rewrite without them, is not saved and stays as it was.
TEST_F(LasWriteBack, RecordsPastTheHeadersCountStayInTheFile)
{
    writeLas(las, 1, 20);
    lowerPointCount(las, 12, QByteArray(7, '\x55'));
    const QByteArray before = bytesOf(las);
    LASPointsEditor editor(las);
    editor.updatePointClass(5, 17);
    editor.flush();
    const QByteArray after = bytesOf(las);
    LasReader reader(las.toStdString());
    const int recordAt = int(reader.header().offsetToPointData);
    for (int at : differingBytes(before, after))
        EXPECT_TRUE((at >= 58 && at < 90) || at == recordAt + 5 * reader.recordLength() + 15) << "byte " << at;
    EXPECT_EQ(reader.pointCount(), 12u);
    EXPECT_EQ(recordClassBytes(las)[5], 17);
    EXPECT_NE(reader.uncountedRecordsText(), "");

    las = dir.filePath("b.laz");
    writeLas(las, 6, 5000);
    lowerPointCount(las, 4000);
    const QByteArray compressed = bytesOf(las);
    ASSERT_NE(LasReader(las.toStdString()).uncountedRecordsText(), "");
    LASPointsEditor laz(las);
    laz.updatePointClass(10, 9);
    EXPECT_THAT([&] { laz.flush(); }, ThrowsMessage<std::runtime_error>(AllOf(
                                          HasSubstr("b.laz"), HasSubstr("the header counts 4000 points"),
                                          HasSubstr("not rewritten without them"))));
    EXPECT_EQ(bytesOf(las), compressed);
    EXPECT_EQ(laz.pendingCount(), 1);
}

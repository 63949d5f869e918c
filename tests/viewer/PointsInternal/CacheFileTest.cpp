/*
 * Writes cubes with CacheFileWriter and checks them twice: as raw bytes against the expected
 * layout, and through CacheFileReader. A cube is a 79-byte header followed by portions of up to
 * 32768 points, and a portion holds its fields as separate arrays, with ids and last flags
 * optional. Writer and reader are used in the same order: begin, then portions, then finish. Open
 * files belong to the shared TempFilePool, so tests close its handles before they touch a cube by
 * other means. Later tests cover broken headers, offsets past 2^31, evicted handles and failing
 * writes.
 */
#include "CubeFixtures.h"

#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/CacheFileWriter.h"

#include "Common/TempFilePool.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace cubetest;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// The nine numbers of box and origin all differ, so two header fields that changed places cannot
// compare equal.
const SDoubleBBox kBox{996.0, 2000.0, 8.0, 1000.0, 2004.0, 12.0};
const SVector3d kOrigin{1000.5, 2000.5, 10.5};

class CacheFileTest : public ::testing::Test {
protected:
    // Runs before the member `dir` is destroyed, so the pool holds no handle when the folder is
    // deleted. The pool outlives a test, hence the limit is set again here: the 1 of the eviction
    // test must not reach the tests after it.
    void TearDown() override
    {
        TempFilePool::getInstance().closeAll();
        TempFilePool::setMaxOpenedFiles(0);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes points `from` to `from + n - 1` of `p` as one cube, cutting any earlier content. With
    // n = 0 the loop does not run and the file is its header alone.
    void writeCube(const QString& file, const Points& p, int from, int n, bool ids, bool lasts)
    {
        CacheFileWriter writer(file, kOrigin, kBox);
        writer.begin(ids, true, lasts);
        // One call takes at most one portion: 65536 points go out as 32768 and 32768, 40000 would
        // go as 32768 and 7232. Coordinates advance by three floats a point, the other arrays by
        // one element.
        for (int at = from; at < from + n; at += int(CacheFile::getBufferSize())) {
            const int m = std::min<int>(CacheFile::getBufferSize(), from + n - at);
            writer.writeBuffers(p.coords.data() + 3 * at, p.colors.data() + at, p.intens.data() + at,
                                p.classes.data() + at, p.ids.data() + at, p.lastsPtr() + at, m);
        }
        writer.finish();
        TempFilePool::getInstance().closeAll();
    }

    QTemporaryDir dir;
};

TEST_F(CacheFileTest, HeaderIsSeventyNineLittleEndianBytesWithTheBoxInAxisOrder)
{
    writeCube(path("a_0_0_0.cache"), Points(0), 0, 0, true, true);
    writeCube(path("b_0_0_0.cache"), Points(0), 0, 0, false, false);
    const QByteArray with = fileBytes(path("a_0_0_0.cache"));
    const QByteArray without = fileBytes(path("b_0_0_0.cache"));
    ASSERT_EQ(with.size(), 79);
    // The first two flags are inverted: 0 where the cube holds ids and last flags, 1 where it does
    // not. Both are switched together here, so this check does not tell which byte is whose.
    EXPECT_EQ(with.left(3), QByteArray("\x00\x00\x01", 3));
    EXPECT_EQ(without.left(3), QByteArray("\x01\x01\x01", 3));
    EXPECT_EQ(with.mid(3, 4), QByteArray("\x00\x80\x00\x00", 4));   // 32768
    // The header pairs minimum and maximum axis by axis, while kBox lists its three minima first.
    // The six box values fill bytes 7 to 54, the origin bytes 55 to 78.
    const double expected[9] = {996.0, 1000.0, 2000.0, 2004.0, 8.0, 12.0, 1000.5, 2000.5, 10.5};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f64At(with, 7 + 8 * i), expected[i]) << "field " << i;
    EXPECT_EQ(with.mid(3), without.mid(3));
}

TEST_F(CacheFileTest, PortionIsPlanarArraysOneAfterTheOther)
{
    Points p(3, 10.0f);
    p.classes = {7, 40000, 65535}; // a class field is the code's two bytes, as caches always held them
    writeCube(path("c_0_0_0.cache"), p, 0, 3, true, true);
    const QByteArray b = fileBytes(path("c_0_0_0.cache"));
    ASSERT_EQ(b.size(), 79 + 3 * 27);
    // `at` runs on through the loops, so a field of the wrong width shifts those after it. For
    // three points the arrays start at 79 (coordinates), 115 (colours), 127 (intensities), 139
    // (classes), 145 (ids) and 157 (last flags), and the file ends at 160.
    int at = 79;
    for (int i = 0; i < 9; ++i, at += 4)
        EXPECT_EQ(f32At(b, at), p.coords[i]);
    for (int i = 0; i < 3; ++i, at += 4)
        EXPECT_EQ(b.mid(at, 4), QByteArray(reinterpret_cast<const char*>(&p.colors[i]), 4));
    for (int i = 0; i < 3; ++i, at += 4)
        EXPECT_EQ(f32At(b, at), p.intens[i]);
    for (int i = 0; i < 3; ++i, at += 2)
        EXPECT_EQ(qFromLittleEndian<quint16>(b.constData() + at), p.classes[i]);
    // `at` is now 145, just past the classes, so these four bytes are the last two codes: 40000 is
    // 0x9C40, low byte first, then 65535.
    EXPECT_EQ(b.mid(at - 4, 4), QByteArray("\x40\x9c\xff\xff", 4));
    for (int i = 0; i < 3; ++i, at += 4)
        EXPECT_EQ(qFromLittleEndian<qint32>(b.constData() + at), p.ids[i]);
    // No length is given to mid(), so this also proves that nothing follows the last flags.
    EXPECT_EQ(b.mid(at), QByteArray("\x01\x00\x00", 3));
}

struct RecordCase {
    const char* name;
    bool ids;
    bool lasts;
    // Bytes a point takes: 12 for coordinates, 4 for colour, 4 for intensity and 2 for class make
    // 22; ids add 4 and last flags 1.
    int recordSize;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// object's raw bytes.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class CacheFileRecordSize : public CacheFileTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(CacheFileRecordSize, SizeCountAndFlagsFollowTheHeader)
{
    const RecordCase c = GetParam();
    const Points p(10);
    writeCube(path("d_0_0_0.cache"), p, 0, 10, c.ids, c.lasts);
    EXPECT_EQ(QFile(path("d_0_0_0.cache")).size(), 79 + 10 * c.recordSize);
    CacheFileReader reader(path("d_0_0_0.cache"));
    EXPECT_EQ(reader.fileContainsIds(), c.ids);
    EXPECT_EQ(reader.fileContainsLasts(), c.lasts);
    EXPECT_EQ(reader.getNumberOfPointsInFile(), 10);
    const std::vector<Record> records = readAllRecords(path("d_0_0_0.cache"));
    ASSERT_EQ(records.size(), 10u);
    // A cube without ids yields -1 for them, so callers can tell absent ids from id 0.
    EXPECT_EQ(std::get<6>(records[4]), c.ids ? 4 : -1);
    EXPECT_EQ(std::get<5>(records[4]), p.classes[4]);
}

INSTANTIATE_TEST_SUITE_P(All, CacheFileRecordSize,
                         ::testing::Values(RecordCase{"plain", false, false, 22},
                                           RecordCase{"lasts", false, true, 23},
                                           RecordCase{"ids", true, false, 26},
                                           RecordCase{"idsAndLasts", true, true, 27}),
                         [](const auto& i) { return std::string(i.param.name); });

// The point count is an exact multiple of the portion size, so no short portion marks the end. The
// third read returns 0 and leaves the reader begun until finish() is called.
TEST_F(CacheFileTest, TwoFullPortionsThenAnEmptyOneAndTheReaderStaysWorking)
{
    const Points p(65536);
    writeCube(path("e_0_0_0.cache"), p, 0, 65536, true, true);
    CacheFileReader reader(path("e_0_0_0.cache"));
    reader.begin();
    std::vector<float> c(3 * 32768);
    std::vector<SRGBA> col(32768);
    std::vector<float> in(32768);
    std::vector<ClassCode> cl(32768);
    std::vector<int> id(32768);
    // std::vector<bool> packs its bits and has no bool* to hand to readBuffers.
    std::unique_ptr<bool[]> last(new bool[32768]);
    EXPECT_EQ(reader.readBuffers(c.data(), col.data(), in.data(), cl.data(), id.data(), last.get()), 32768u);
    EXPECT_EQ(reader.readBuffers(c.data(), col.data(), in.data(), cl.data(), id.data(), last.get()), 32768u);
    EXPECT_EQ(id[0], 32768);
    EXPECT_EQ(reader.readBuffers(c.data(), col.data(), in.data(), cl.data(), id.data(), last.get()), 0u);
    EXPECT_TRUE(reader.hasBegin());
    reader.finish();
    EXPECT_FALSE(reader.hasBegin());
}

TEST_F(CacheFileTest, NullColourArraySkipsColoursAndKeepsClassesInPlace)
{
    const Points p(5);
    writeCube(path("f_0_0_0.cache"), p, 0, 5, false, false);
    CacheFileReader reader(path("f_0_0_0.cache"));
    reader.begin();
    std::vector<float> c(3 * 32768);
    std::vector<ClassCode> cl(32768, 0xFFFF);
    // The reader must still step over the arrays it was given null for: with five points the
    // classes start at 79 + 5 * 20 = 179, after coordinates, colours and intensities.
    EXPECT_EQ(reader.readBuffers(c.data(), nullptr, nullptr, cl.data(), nullptr, nullptr), 5u);
    EXPECT_EQ(std::vector<ClassCode>(cl.begin(), cl.begin() + 5), p.classes);
    EXPECT_FALSE(reader.hasBegin());  // the last non-empty portion ends the reading
}

TEST_F(CacheFileTest, StoredLastFlagsOtherThanZeroOrOneReadAsTrue)
{
    const Points p(2);
    writeCube(path("l_0_0_0.cache"), p, 0, 2, false, true);
    QByteArray bytes = fileBytes(path("l_0_0_0.cache"));
    // Last flags close the portion, one byte a point, so with two points the second byte from the
    // end belongs to point 0.
    bytes[bytes.size() - 2] = char(0x7f);
    writeBytes(path("l_0_0_0.cache"), bytes);
    const std::vector<Record> records = readAllRecords(path("l_0_0_0.cache"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(std::get<7>(records[0]));
    EXPECT_FALSE(std::get<7>(records[1]));
    // Raw bytes show the stored value itself: the reader has to turn 0x7f into exactly 1, since a
    // bool object holding another bit pattern is undefined to read.
    unsigned char raw[2];
    CacheFileReader reader(path("l_0_0_0.cache"));
    reader.begin();
    float c[6];
    reader.readBuffers(c, nullptr, nullptr, nullptr, nullptr, reinterpret_cast<bool*>(raw));
    EXPECT_EQ(raw[0], 1);
}

TEST_F(CacheFileTest, FileOfHeaderOnlyOrLessHoldsNoPoints)
{
    writeCube(path("g_0_0_0.cache"), Points(0), 0, 0, true, true);
    // 50 bytes are fewer than the header's 79: the count must come out as 0, not as something
    // negative. Only the count is asked for, as begin() throws on such a file.
    writeBytes(path("short.cache"), QByteArray(50, '\1'));
    EXPECT_EQ(CacheFileReader(path("g_0_0_0.cache")).getNumberOfPointsInFile(), 0);
    EXPECT_EQ(CacheFileReader(path("short.cache")).getNumberOfPointsInFile(), 0);
    CacheFileReader reader(path("g_0_0_0.cache"));
    reader.begin();
    float c[3];
    EXPECT_EQ(reader.readBuffers(c, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
}

struct BrokenCube {
    const char* name;
    QByteArray bytes;       // empty: no file at all
    const char* error;
};

void PrintTo(const BrokenCube& c, std::ostream* os)
{
    *os << c.name;
}

// Clears everything but the three flags and the portion size at offset 3, so the size is what a
// rejection turns on.
QByteArray headerWithPortion(qint32 portion)
{
    QByteArray b(79, '\0');
    b[0] = 1;
    b[1] = 1;
    b[2] = 1;
    qToLittleEndian(portion, b.data() + 3);
    return b;
}

class CacheFileRejects : public CacheFileTest, public ::testing::WithParamInterface<BrokenCube> {};

TEST_P(CacheFileRejects, WithMethodAndReason)
{
    const QString file = path("broken_0_0_0.cache");
    if (!GetParam().bytes.isEmpty())
        writeBytes(file, GetParam().bytes);
    // Built outside the lambda: constructing a reader on a missing or broken file does not throw,
    // begin() does, and it must leave the reader not begun.
    CacheFileReader reader(file);
    EXPECT_THAT([&] { reader.begin(); },
                ThrowsMessage<std::runtime_error>(HasSubstr(GetParam().error)));
    EXPECT_FALSE(reader.hasBegin());
}

INSTANTIATE_TEST_SUITE_P(
    All, CacheFileRejects,
    ::testing::Values(
        BrokenCube{"missing", QByteArray(), "cannot be opened"},
        BrokenCube{"shortHeader", QByteArray(40, '\1'), "header has 40 bytes, expected 79"},
        BrokenCube{"zeroPortion", headerWithPortion(0), "portion size 0 is outside 1..32768"},
        BrokenCube{"portionBeyondBuffers", headerWithPortion(40000),
                   "portion size 40000 is outside 1..32768"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(CacheFileTest, PortionsBeyondTwoGibibytesLandAtTheirOffsets)
{
    const QString file = path("big_0_0_0.cache");
    const Points p(100);
    {
        CacheFileWriter writer(file, kOrigin, kBox);
        writer.begin(true, true, true);
        writer.finish();
    }
    // 2500 full portions of 27-byte records end past 2^31: made sparse, then one portion
    // written and read at the end.
    const qint64 k = 2500;
    // 32768 * 27 is 884736 bytes a portion, so 2500 of them and the header come to 2211840079,
    // above 2^31 = 2147483648. An offset kept in 32 signed bits would overflow.
    const qint64 offset = 79 + k * 32768 * 27;
    ASSERT_GT(offset, qint64(1) << 31);
    TempFilePool::getInstance().closeAll();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(offset));
    }
    CacheFileWriter writer(file, kOrigin, kBox);
    // The second argument is false, so the file keeps its length; true would cut away the portions
    // just made.
    writer.begin(true, false, true);
    // Portions count from zero: 0 to 2499 are the sparse ones, and index 2500 begins exactly at
    // `offset`.
    writer.skipToPortion(k);
    writer.writeBuffers(p.coords.data(), p.colors.data(), p.intens.data(), p.classes.data(),
                        p.ids.data(), p.lastsPtr(), 100);
    writer.finish();
    TempFilePool::getInstance().closeAll();
    EXPECT_EQ(QFile(file).size(), offset + 100 * 27);

    CacheFileReader reader(file);
    reader.begin();
    // 2500 * 32768 + 100 = 81920100 points, the sparse ones counted too, as the number follows
    // from the file's size.
    EXPECT_EQ(reader.getNumberOfPointsInFile(), k * 32768 + 100);
    reader.skipToLastPortion();
    std::vector<float> c(3 * 32768);
    std::vector<int> id(32768);
    EXPECT_EQ(reader.readBuffers(c.data(), nullptr, nullptr, nullptr, id.data(), nullptr), 100u);
    EXPECT_EQ(id[99], 99);
    EXPECT_EQ(c[3 * 99 + 2], p.coords[3 * 99 + 2]);
    reader.finish();
    TempFilePool::getInstance().closeAll();
    QFile::remove(file);
}

TEST_F(CacheFileTest, EvictedHandlesAreReopenedAtTheObjectsPosition)
{
    // With room for one open file and two writers taking turns, a writer finds its handle closed
    // when its next portion comes. It must go on after its first 32768 points; starting over would
    // overwrite them with the remaining 7232.
    TempFilePool::setMaxOpenedFiles(1);
    const Points p(40000);
    CacheFileWriter a(path("h_0_0_0.cache"), kOrigin, kBox);
    CacheFileWriter b(path("h_1_0_0.cache"), kOrigin, kBox);
    a.begin(true, true, true);
    b.begin(true, true, true);
    for (int at : {0, 32768}) {
        const int m = at == 0 ? 32768 : 40000 - 32768;
        a.writeBuffers(p.coords.data() + 3 * at, p.colors.data() + at, p.intens.data() + at,
                       p.classes.data() + at, p.ids.data() + at, p.lastsPtr() + at, m);
        b.writeBuffers(p.coords.data() + 3 * at, p.colors.data() + at, p.intens.data() + at,
                       p.classes.data() + at, p.ids.data() + at, p.lastsPtr() + at, m);
    }
    a.finish();
    b.finish();
    const std::vector<Record> ra = readAllRecords(path("h_0_0_0.cache"));
    EXPECT_EQ(ra, readAllRecords(path("h_1_0_0.cache")));
    ASSERT_EQ(ra.size(), 40000u);
    EXPECT_EQ(std::get<6>(ra[39999]), 39999);
}

TEST_F(CacheFileTest, WriteErrorsThrowNamingTheFile)
{
    // /dev/full takes no bytes and cannot be cut: every failure path of the writer.
    const QString file = path("full_0_0_0.cache");
    // The link carries a cube's name, so the errors can be checked for the path the writer was
    // given.
    ASSERT_TRUE(QFile::link("/dev/full", file));
    CacheFileWriter cut(file, kOrigin, kBox);
    EXPECT_THAT([&] { cut.begin(true, true, true); },
                ThrowsMessage<std::runtime_error>(HasSubstr("full_0_0_0.cache: cannot cut")));
    CacheFileWriter header(file, kOrigin, kBox);
    // Without the cut, begin() gets as far as writing the header, and the device refuses those
    // bytes.
    EXPECT_THAT([&] { header.begin(true, false, true); },
                ThrowsMessage<std::runtime_error>(HasSubstr("full_0_0_0.cache")));
    TempFilePool::getInstance().closeAll();
    // Removes the link, not the device it points to.
    EXPECT_TRUE(QFile::remove(file));
}

} // namespace

#include "CubeFixtures.h"

#include "PointsInternal/BBoxFileReader.h"
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/ClassesFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace cubetest;

namespace {

SCacheBox sampleBox()
{
    SCacheBox box;
    box.pointsCount = (qint64(1) << 32) + 7;    // beyond 32 bits: readers keep the low part
    box.bbox = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    box.minIntensity = 0.5f;
    box.maxIntensity = 255.0f;
    box.origin = {512000.25, 5403000.5, 100.75};
    box.minZ = 90.0;
    box.maxZ = 140.0;
    box.cubeSize = 64.0;
    return box;
}

TEST(CacheBoxFileTest, SummaryIs112BytesInTheTableOrder)
{
    const QByteArray b = CacheBoxFile::encode(sampleBox());
    ASSERT_EQ(b.size(), 112);
    EXPECT_EQ(qFromLittleEndian<qint64>(b.constData()), (qint64(1) << 32) + 7);
    const double box[6] = {1, 2, 3, 4, 5, 6};   // XMin YMin ZMin XMax YMax ZMax
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f64At(b, 8 + 8 * i), box[i]);
    EXPECT_EQ(f32At(b, 56), 0.5f);
    EXPECT_EQ(f32At(b, 60), 255.0f);
    EXPECT_EQ(f64At(b, 64), 512000.25);
    EXPECT_EQ(f64At(b, 72), 5403000.5);
    EXPECT_EQ(f64At(b, 80), 100.75);
    EXPECT_EQ(f64At(b, 88), 90.0);
    EXPECT_EQ(f64At(b, 96), 140.0);
    EXPECT_EQ(f64At(b, 104), 64.0);
}

TEST(CacheBoxFileTest, ReaderTakesTheLow32BitsOfTheCountAndRejectsShortFiles)
{
    QTemporaryDir dir;
    CacheBoxFile::write(dir.filePath("n.box"), sampleBox());
    BBoxFileReader reader(dir.filePath("n.box"));
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.getPointsCount(), 7);
    EXPECT_EQ(reader.getPointsCount64(), (qint64(1) << 32) + 7);
    EXPECT_EQ(reader.getBBox().m_ZMax, 6.0);
    EXPECT_EQ(SVector3d(reader.getOrigin()).x, 512000.25);
    EXPECT_EQ(reader.getMaxIntensity(), 255.0f);

    writeBytes(dir.filePath("short.box"), CacheBoxFile::encode(sampleBox()).left(100));
    EXPECT_FALSE(BBoxFileReader(dir.filePath("short.box")).read());
    EXPECT_FALSE(BBoxFileReader(dir.filePath("missing.box")).read());
    // A summary without its cube edge still reads.
    const auto old = CacheBoxFile::decode(CacheBoxFile::encode(sampleBox()).left(104));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->cubeSize, 0.0);
    EXPECT_EQ(old->maxZ, 140.0);
}

TEST(ClassesFileTest, ListIsABigEndianQt48StreamOfAVector)
{
    QTemporaryDir dir;
    ClassesFile file(dir.filePath("n.classList"));
    EXPECT_TRUE(file.getClasses().isEmpty());
    ASSERT_TRUE(file.setClasses({5, 2, 2}));
    EXPECT_EQ(fileBytes(dir.filePath("n.classList")),
              QByteArray("\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x05", 12));
    EXPECT_EQ(ClassesFile(dir.filePath("n.classList")).getClasses(), (QSet<quint16>{2, 5}));

    // A list written by a Qt 4.8 stream elsewhere, in any order, reads as a set.
    QByteArray legacy;
    QDataStream out(&legacy, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << QVector<int>{9, 1, 9};
    writeBytes(dir.filePath("m.classList"), legacy);
    EXPECT_EQ(ClassesFile(dir.filePath("m.classList")).getClasses(), (QSet<quint16>{1, 9}));
}

// Class codes are 16 bits unsigned: 65535 is written and read as such; a list an earlier build
// rewrote after an edit holds it as -1, the same 16 bits, and a number no 16 bits hold is none.
TEST(ClassesFileTest, WideCodesAreUnsigned)
{
    QTemporaryDir dir;
    ClassesFile file(dir.filePath("w.classList"));
    ASSERT_TRUE(file.setClasses({65535, 300, 2}));
    EXPECT_EQ(ClassesFile::decode(fileBytes(dir.filePath("w.classList"))), (QVector<int>{2, 300, 65535}));
    writeBytes(dir.filePath("e.classList"), ClassesFile::encode({2, -1, -32768, 70000, -40000}));
    EXPECT_EQ(ClassesFile(dir.filePath("e.classList")).getClasses(), (QSet<quint16>{2, 65535, 32768}));
}

TEST(ClassesFileTest, CountsThatLieGiveAnEmptySet)
{
    QTemporaryDir dir;
    // Claims four billion codes in eight bytes: refused without reserving room for them.
    writeBytes(dir.filePath("lie.classList"), QByteArray("\xff\xff\xff\xf0\x00\x00\x00\x02", 8));
    writeBytes(dir.filePath("cut.classList"), QByteArray("\x00\x00\x00\x02\x00\x00\x00\x02\x00", 9));
    EXPECT_TRUE(ClassesFile(dir.filePath("lie.classList")).getClasses().isEmpty());
    EXPECT_TRUE(ClassesFile(dir.filePath("cut.classList")).getClasses().isEmpty());
    EXPECT_FALSE(ClassesFile::decode(QByteArray("\x00\x00", 2)));
}

TEST(ClassesFileTest, WriteFailureIsReported)
{
    QTemporaryDir dir;
    EXPECT_FALSE(ClassesFile::writeCodes(dir.filePath("no/such/dir/n.classList"), {1}));
}

} // namespace

// A cloud with no cache yet names no list: that, a missing list, a folder, a pipe nobody
// writes to and a file larger than any list give an empty set at once, with nothing said on
// the terminal (Qt complains of a file opened without a name).
TEST(ClassesFileTest, NoListIsAnEmptySetSaidNowhere)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("folder.classList"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.classList")).constData(), 0600), 0);
    QByteArray large = ClassesFile::encode({2});
    large.resize(ClassesFile::kMaxFileBytes + 1);
    writeBytes(dir.filePath("large.classList"), large);
    static QStringList said;
    said.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            said << text;
    });
    for (const QString& name : {QString(), dir.filePath("missing.classList"), dir.filePath("folder.classList"),
                                dir.filePath("pipe.classList"), dir.filePath("large.classList")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(ClassesFile(name).getClasses().isEmpty());
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(said, QStringList());
    // A list as large as the bound is read.
    writeBytes(dir.filePath("full.classList"), ClassesFile::encode(QVector<int>(65536, 7)));
    EXPECT_EQ(ClassesFile(dir.filePath("full.classList")).getClasses(), (QSet<quint16>{7}));
}

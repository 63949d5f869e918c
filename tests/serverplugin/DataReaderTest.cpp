/*
 * Writes point files of known bytes into temporary folders and checks what the reader makes of
 * them: the field values, the refusal of files whose header and length disagree, and the portions
 * in which a request's points are published. A file is built from two parts, a header of 1024
 * bytes and 104 bytes for each point. The first tests call the worker's readFile directly. The
 * last one drives the reader through requests and triggers, with the files placed where the
 * downloader's localPath puts them.
 */
#include "serverplugin/DataReader.h"
#include "serverplugin/Downloader.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// The counts start at byte 128, 8 bytes apart: header({2, 1}) puts 2 at 128 and 1 at 136, for
// three records in all. At most 112 counts fit in the 1024 bytes.
QByteArray header(const QList<quint64>& counts)
{
    QByteArray h(1024, '\0');
    qToLittleEndian<qint32>(7, h.data() + 120);
    for (int i = 0; i < counts.size(); ++i)
        qToLittleEndian<quint64>(counts[i], h.data() + 128 + 8 * i);
    return h;
}

QByteArray records(int n, double x0)
{
    QByteArray r(104 * n, '\0');
    for (int i = 0; i < n; ++i) {
        char* p = r.data() + 104 * i;
        qToLittleEndian<double>(x0 + i, p);
        qToLittleEndian<double>(2.5, p + 8);
        qToLittleEndian<double>(-1.0, p + 16);
        qToLittleEndian<quint16>(100, p + 24);
        qToLittleEndian<quint16>(777, p + 30);
        // 40000 is above 32767: read as a signed 16-bit number it would come back as -25536.
        qToLittleEndian<quint16>(i == 1 ? 40000 : 6, p + 32);
        p[68] = 3;
    }
    return r;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ServerPointFile, RecordsAreReadWithTheirFields)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("abcd_1.dat");
    writeFile(path, header({2, 1}) + records(3, 10.0));
    vexalPP_VexalServer_DataReaderWorker worker;
    QString error;
    std::unique_ptr<cPointProvider_TarselResponse> r(worker.readFile(path, &error));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(r->data.size(), 3);
    EXPECT_EQ(r->data[2].X, 12.0);
    EXPECT_EQ(r->data[0].Y, 2.5);
    EXPECT_EQ(r->data[0].R, 100);
    EXPECT_EQ(r->data[0].I, 777);
    EXPECT_EQ(r->data[0].Clas, 6);
    EXPECT_EQ(r->data[1].Clas, 40000) << "a class is its 16 bits, unsigned";
    EXPECT_EQ(r->data[0].flagA, 3);
}

struct LyingFile {
    const char* name;
    QByteArray bytes;
    const char* error;
};

class ServerPointFileRejects : public ::testing::TestWithParam<LyingFile> {};

TEST_P(ServerPointFileRejects, WithNoPointsAndTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("abcd_2.dat");
    writeFile(path, GetParam().bytes);
    vexalPP_VexalServer_DataReaderWorker worker;
    QString error;
    // The object must exist even for a rejected file, and the test owns it.
    std::unique_ptr<cPointProvider_TarselResponse> r(worker.readFile(path, &error));
    EXPECT_TRUE(r->data.isEmpty());
    EXPECT_THAT(error.toStdString(), HasSubstr(GetParam().error));
    EXPECT_THAT(error.toStdString(), HasSubstr("abcd_2.dat"));
}

// The counts of CountsOverflow add up to 1 when the 64-bit sum wraps, which would look like
// FewerThanHeld; the expected text demands that the wrap is noticed. Likewise, the size of 2^60
// records of 104 bytes does not fit in 64 bits. RecordCutShort holds 150 bytes, one whole record
// and 46 bytes of the next.
INSTANTIATE_TEST_SUITE_P(
    All, ServerPointFileRejects,
    ::testing::Values(LyingFile{"ShortHeader", QByteArray(500, '\0'), "shorter than the header"},
                      LyingFile{"HugeCount", header({quint64(1) << 60}) + records(2, 0), "claims more records"},
                      LyingFile{"CountsOverflow", header({~quint64(0), 2}) + records(2, 0), "claims more records"},
                      LyingFile{"FewerThanHeld", header({1}) + records(2, 0), "counts 1 records"},
                      LyingFile{"RecordCutShort", header({2}) + records(2, 0).left(150), "claims more records"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ServerPointReader, PortionsHoldAtMostTheMaximumInFileOrder)
{
    QTemporaryDir dir;
    vexalPP_VexalServer_DataReader reader;
    reader.getTargetDirectoryLocation(dir.path());
    // Where the downloader stored the files of these URLs.
    const auto stored = [&](const char* url) {
        return vexalPP_VexalServer_DownloaderWorker::localPath(QUrl(url), dir.path());
    };
    writeFile(stored("http://h/files/x/abcd_1.dat"), header({3}) + records(3, 0.0));
    writeFile(stored("http://h/files/x/abcd_2.dat"), header({3}) + records(3, 100.0));
    QList<cPointProvider_GenericReponse*> out;
    QObject::connect(&reader, &vexalPP_VexalServer_DataReader::publishResultData,
                     [&](cPointProvider_GenericReponse* r) { out << r; });
    // Six points in portions of at most four: the first takes 0, 1, 2 and 100, the second 101 and
    // 102.
    reader.setMaximumResponseSize(4);
    reader.getPointsRequest({}, false, "empty");   // not stored
    reader.getPointsRequest({"http://h/files/x/abcd_1.dat", "http://h/files/x/abcd_2.dat"}, true, "dl");
    reader.triggerPointsCollecting();
    EXPECT_TRUE(out.isEmpty());                    // waits for the list to be complete
    reader.getReadTrigger("dl");
    reader.triggerPointsCollecting();
    ASSERT_EQ(out.size(), 2);
    auto* first = static_cast<cPointProvider_TarselResponse*>(out[0]);
    auto* second = static_cast<cPointProvider_TarselResponse*>(out[1]);
    ASSERT_EQ(first->data.size(), 4);
    EXPECT_EQ(first->data[3].X, 100.0);
    // abcd_1.dat ends inside this portion, yet the flag is false: it is set only where the
    // request's whole list ends.
    EXPECT_FALSE(first->isEndOfFile);
    EXPECT_EQ(first->dataSourceName, "dl");
    ASSERT_EQ(second->data.size(), 2);
    EXPECT_EQ(second->data[1].X, 102.0);
    EXPECT_TRUE(second->isEndOfFile);
    EXPECT_TRUE(second->isEndOfData);
    qDeleteAll(out);
}

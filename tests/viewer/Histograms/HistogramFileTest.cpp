// The histogram file: what the writers leave, what the readers accept, and that a file cut
// anywhere or claiming more than it holds reads as no histograms.
#include "Histograms/Files/HistogramFile.h"
#include "Histograms/HistogramText.h"

#include "support/FileSizeLimit.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Two histograms of different lengths. The map keeps "Intensity" before "Z", the reverse of their
// order in the file, so a writer that merely followed the map would be noticed.
Histograms sample()
{
    Histograms h;
    h["Z"] = {{1.0, 5}, {2.5, 7}};
    h["Intensity"] = {{10.0, 1}, {20.0, 2}, {30.0, 3}};
    return h;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Replaces the whole content, since WriteOnly truncates; the bytes reach the disk when f is
// destroyed on return. A failed ASSERT_TRUE leaves only this helper, and the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(HistogramFile, RoundTripsWithGreatestNamesAndValuesFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.hist");
    HistogramFile::write(path, sample());
    // Equality of maps says nothing about the order on disk, because reading sorts the entries
    // again. That is why the raw stream is taken apart below.
    EXPECT_EQ(HistogramFile::read(path), sample());

    // Qt 4.8 stream, big-endian: count, then "Z" before "Intensity", 2.5 before 1.
    QDataStream in(bytesOf(path));
    in.setVersion(QDataStream::Qt_4_8);
    // The widths must match the stream exactly: 32-bit counts, a 64-bit value and a signed 32-bit
    // number of points. A wrong type would shift everything read after it.
    quint32 count = 0, entries = 0;
    QString name;
    double value = 0;
    qint32 n = 0;
    in >> count >> name >> entries >> value >> n;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(name, "Z");
    EXPECT_EQ(entries, 2u);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(n, 7);
}

TEST(HistogramFile, ACutFileReadsEmptyWhereverItIsCut)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.hist");
    HistogramFile::write(whole, sample());
    const QByteArray bytes = bytesOf(whole);
    // Runs from the empty file to one byte short of the whole. This includes the cut exactly
    // between the two histograms, where the first is complete but the leading count still promises
    // two: the result must be empty, not half.
    for (int size = 0; size < bytes.size(); ++size) {
        const QString cut = dir.filePath("cut.hist");
        writeBytes(cut, bytes.left(size));
        EXPECT_TRUE(HistogramFile::read(cut).isEmpty()) << "cut at " << size;
    }
}

TEST(HistogramFile, CountsThatLieAndMissingFilesReadEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lie.hist");
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    // Claims 4 294 967 280 entries but holds one, of 12 bytes. The reader has to notice the end of
    // the data and drop that entry too, instead of relying on the count.
    out << quint32(1) << QString("Z") << quint32(0xFFFFFFF0u) << 1.0 << qint32(1);
    writeBytes(path, bytes);
    EXPECT_TRUE(HistogramFile::read(path).isEmpty());
    EXPECT_TRUE(HistogramFile::read(dir.filePath("missing.hist")).isEmpty());
}

TEST(HistogramFile, AWriteThatCannotHappenNamesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/dir/a.hist");
    // The missing folders are not created by write; the caller has to make them. The error carries
    // the full path, so a message built from it can name the file.
    EXPECT_THAT([&] { HistogramFile::write(path, sample()); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr(path.toStdString())));
}

// A disk that fills up in the last buffered bytes: the write fails naming the file, and the
// earlier file stays as it was (Qt's own commit would rename the cut file over it).
TEST(HistogramFile, AWriteCutShortByAFullDiskFailsAndKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.hist");
    Histograms big;
    // 3 * 256 = 768 pairs of 12 bytes are 9216 bytes, well over the limit of 4000 set below, while
    // the small sample stays under it.
    for (int band = 0; band < 3; ++band) {
        Histogram h;
        for (int v = 0; v < 256; ++v)
            h.insert(double(v), v * 7 + band);
        big.insert(QString("Band %1").arg(band), h);
    }
    HistogramFile::write(path, sample());
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();
    ASSERT_LT(before.size(), 4000);
    {
        // Set only after the earlier file was written and read, and kept in its own block so that
        // it ends before the result is checked.
        const vxtest::FileSizeLimit full(4000);
        ASSERT_TRUE(full.active());
        EXPECT_THAT([&] { HistogramFile::write(path, big); },
                    testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr(path.toStdString())));
    }
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), before);
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.hist"});
}

struct Grouping {
    const char* name;
    const char* in;
    const char* out;
};
// Digits are grouped leftwards from the decimal point, or from the end if there is none. The cases
// guard the edges: no blank between a minus sign and a full group of three, and none among the
// decimals.
const Grouping kGroupings[] = {
    {"plain", "123456", "123 456"},         {"decimals", "1234567.000", "1 234 567.000"},
    {"negative", "-1234.5", "-1 234.5"},    {"threeAndDecimals", "-123.456", "-123.456"},
    {"three", "999", "999"},                {"two", "12", "12"},
    {"extent", "123456.789", "123 456.789"}, {"billions", "5000000000", "5 000 000 000"},
};
class DigitGrouping : public testing::TestWithParam<Grouping> {};
TEST_P(DigitGrouping, OneBlankBetweenGroupsOfThreeIntegerDigits)
{
    EXPECT_EQ(HistogramText::addSpaceToNumber(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(All, DigitGrouping, testing::ValuesIn(kGroupings),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(HistogramText, YLabelsDivideByThousandsWithRounding)
{
    EXPECT_EQ(HistogramText::dataSizeConverter(250), "250.0");
    // A unit starts only above its threshold: 1000 itself is still written plain, with one
    // decimal.
    EXPECT_EQ(HistogramText::dataSizeConverter(1000), "1000.0");
    EXPECT_EQ(HistogramText::dataSizeConverter(1500), "2K");
    EXPECT_EQ(HistogramText::dataSizeConverter(150000), "150K");
    // 999.6 thousand is not yet a million, so it keeps the K, but it rounds to 1000, which the
    // short number format writes as 1e+03.
    EXPECT_EQ(HistogramText::dataSizeConverter(999600), "1e+03K");
    EXPECT_EQ(HistogramText::dataSizeConverter(1200000), "1M");
    EXPECT_EQ(HistogramText::dataSizeConverter(3e9), "3G");
    EXPECT_EQ(HistogramText::dataSizeConverter(5e12), "5T"); // sums of 64-bit counts
}

TEST(HistogramText, DiskSizesInMultiplesOf1024)
{
    // 64-bit, because the products below go far beyond 32 bits.
    const quint64 k = 1024;
    EXPECT_EQ(HistogramText::convertByteToPrefix(700), "700B");
    EXPECT_EQ(HistogramText::convertByteToPrefix(k), "1KB");
    // Exactly 1024 KB stays in KB and one byte more turns it into 1MB, whereas 1024 bytes already
    // count as 1KB. Halves round up: 1.5 GB gives 2GB and 2.5 TB gives 3TB.
    EXPECT_EQ(HistogramText::convertByteToPrefix(k * k), "1024KB");
    EXPECT_EQ(HistogramText::convertByteToPrefix(k * k + 1), "1MB");
    EXPECT_EQ(HistogramText::convertByteToPrefix(3 * k * k * k / 2), "2GB");
    EXPECT_EQ(HistogramText::convertByteToPrefix(5 * k * k * k * k / 2), "3TB");
}

TEST(HistogramStatistics, MeanDeviationAndRangeOverThePairs)
{
    const HistogramStatistics s = HistogramStatistics::of({{1.0, 5}, {2.5, 7}});
    EXPECT_EQ(s.points, 12u);
    EXPECT_EQ(HistogramStatistics::text(s.mean), "1.88");
    // The squared deviations sum to 5 * 0.875² + 7 * 0.625² = 6.5625. Divided by 11, one less than
    // the number of points, the root is 0.77; dividing by 12 would give 0.74.
    EXPECT_EQ(HistogramStatistics::text(s.stdDev), "0.77");
    EXPECT_EQ(HistogramStatistics::text(s.min), "1.00");
    EXPECT_EQ(HistogramStatistics::text(s.max), "2.50");

    // A value with no count still bounds the range; one point has no deviation.
    const HistogramStatistics one = HistogramStatistics::of({{-3.0, 0}, {4.0, 1}});
    EXPECT_EQ(one.min, -3.0);
    // With one point the divisor is 0 and so is the sum, which gives NaN. It needs isnan, as NaN
    // never compares equal.
    EXPECT_TRUE(std::isnan(one.stdDev));

    // Counts of billions of points sum past 32 bits.
    const HistogramStatistics big = HistogramStatistics::of({{1.0, 2000000000}, {2.0, 2000000000}, {3.0, 2000000000}});
    EXPECT_EQ(big.points, 6000000000u);
    EXPECT_DOUBLE_EQ(big.mean, 2.0);
    EXPECT_EQ(HistogramStatistics::text(1234567.891), "1 234 567.89");
}

} // namespace

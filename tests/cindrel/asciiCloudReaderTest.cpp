// The text and PTS readers (lines, numbers, skipped lines, extremes) and the choice of
// reader by suffix.
#include "CindrelFixtures.h"

#include "cindrel/asciiCloudReader.h"
#include "cindrel/lasCloudReader.h"
#include "cindrel/ptsCloudReader.h"
#include "cindrel/readFactory.h"
#include "support/TestData.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Line {
    const char* name;
    const char* text;
    bool isPoint;
    CCPoint point;
};

std::vector<CCPoint> readAll(cloudReader& reader, int blockSize)
{
    std::vector<CCPoint> all, block;
    bool more = true;
    while (more) {
        more = reader.blockRead(blockSize, block);
        EXPECT_LE(int(block.size()), blockSize);
        all.insert(all.end(), block.begin(), block.end());
    }
    return all;
}

// A file of one line, its layout from the line's count of columns: the point it gives.
const Line kLines[] = {
    {"Blanks", "1.5 2.5 3.5", true, {1.5, 2.5, 3.5, 1, 0, 0, 0, 0}},
    {"Commas", "1.5,2.5,3.5", true, {1.5, 2.5, 3.5, 1, 0, 0, 0, 0}},
    {"BlanksAroundCommas", " \t1.5 ,\t2.5, 3.5 \t", true, {1.5, 2.5, 3.5, 1, 0, 0, 0, 0}},
    {"EmptyField", "1.5,2.5,,3.5", false, {}},
    {"DecimalCommasSplit", "1,5 2,5 3,5", true, {1, 5, 2, 1, 0, 5, 3, 5}},
    {"Intensity", "1 2 3 7", true, {1, 2, 3, 7, 0, 0, 0, 0}},
    // Beyond the 16-bit field: the nearest value it holds.
    {"IntensityAbove16Bits", "1 2 3 70000", true, {1, 2, 3, 65535, 0, 0, 0, 0}},
    {"NegativeIntensity", "1 2 3 -1", true, {1, 2, 3, 0, 0, 0, 0, 0}},
    {"Colour", "1 2 3 10 20 30", true, {1, 2, 3, 1, 0, 10, 20, 30}},
    {"IntensityColour", "1 2 3 12.9 10 20 30", true, {1, 2, 3, 13, 0, 10, 20, 30}},
    {"Class", "1 2 3 4 10 20 30 258", true, {1, 2, 3, 4, 258, 10, 20, 30}},
    {"WidestClass", "1 2 3 4 10 20 30 65535", true, {1, 2, 3, 4, 65535, 10, 20, 30}},
    {"Exponent", "+1e3 -2.5E-1 .5", true, {1000, -0.25, 0.5, 1, 0, 0, 0, 0}},
    {"FiveNumbers", "1 2 3 4 5", true, {1, 2, 3, 1, 0, 0, 0, 0}},
    {"NineNumbers", "1 2 3 4 5 6 7 8 9", true, {1, 2, 3, 4, 8, 5, 6, 7}},
    {"Empty", "", false, {}},
    {"CommaAlone", " ,\t ", false, {}},
    {"TwoNumbers", "1 2", false, {}},
    {"Header", "X Y Z", false, {}},
    {"QuotedHeader", "\"Red\",\"Green\",\"X\"", false, {}},
    {"TrailingGarbage", "1 2 3abc", false, {}},
    {"NotFinite", "1 nan 3", false, {}},
};

class AsciiLine : public ::testing::TestWithParam<Line> {};

TEST_P(AsciiLine, GivesThePointOrNone)
{
    const Line& c = GetParam();
    QTemporaryDir dir(cindreltest::scratchTemplate());
    const QString path = dir.filePath("a.txt");
    cindreltest::writeFile(path, QByteArray(c.text) + "\n");
    asciiCloudReader reader;
    const std::vector<CCPoint> points = reader.openFile(path) ? readAll(reader, 10) : std::vector<CCPoint>();
    ASSERT_EQ(points.size(), c.isPoint ? 1u : 0u);
    if (!c.isPoint)
        return;
    const CCPoint& p = points.front();
    EXPECT_DOUBLE_EQ(p.X, c.point.X);
    EXPECT_DOUBLE_EQ(p.Y, c.point.Y);
    EXPECT_DOUBLE_EQ(p.Z, c.point.Z);
    EXPECT_EQ(p.intens, c.point.intens);
    EXPECT_EQ(p.classification, c.point.classification);
    EXPECT_EQ(p.R, c.point.R);
    EXPECT_EQ(p.G, c.point.G);
    EXPECT_EQ(p.B, c.point.B);
}

INSTANTIATE_TEST_SUITE_P(All, AsciiLine, ::testing::ValuesIn(kLines),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(AsciiCloudReader, ReadsPastBadLinesAndTheLastLineWithoutLineEnd)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    const QString path = dir.filePath("a.txt");
    QByteArray longLine(100000, '7'); // no point, and longer than any buffer piece
    cindreltest::writeFile(path, "x y z\r\n1 2 3\r\n\r\n" + longLine + " 1 2\n4 5 6\n\n7 8 9");
    asciiCloudReader reader;
    ASSERT_TRUE(reader.openFile(path));
    const auto points = readAll(reader, 2);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].X, 1);
    EXPECT_EQ(points[1].X, 4);
    EXPECT_EQ(points[2].Z, 9);
    // The long line only: the header names columns, and empty lines hold nothing.
    EXPECT_EQ(reader.skippedLines(), 1);
}

TEST(AsciiCloudReader, ScanGivesCountAndExtremes)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    const QString path = dir.filePath("a.xyz");
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i) + " " + QByteArray::number(-i) + " 5 " + QByteArray::number(i % 300)
                + " 9 8 7\n";
    cindreltest::writeFile(path, text);
    asciiCloudReader reader;
    ASSERT_TRUE(reader.openFile(path));
    QVector<double> v;
    ASSERT_TRUE(reader.getMinMax(v));
    EXPECT_EQ(reader.getPointNumber(), 20000);
    EXPECT_EQ(v, QVector<double>({19999, 0, 5, 0, -19999, 5, 9, 8, 7, 0, 0, 0, 299, 0}));

    // A file without points keeps the starting extremes.
    cindreltest::writeFile(path, "");
    asciiCloudReader empty;
    ASSERT_TRUE(empty.openFile(path));
    ASSERT_TRUE(empty.getMinMax(v));
    EXPECT_EQ(empty.getPointNumber(), 0);
    EXPECT_EQ(v[0], std::numeric_limits<double>::lowest());
    EXPECT_EQ(v[3], std::numeric_limits<double>::max());
}

// Commas with blanks around them read as commas alone.
TEST(AsciiCloudReader, CommasWithBlanks)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    const QString path = dir.filePath("a.txt");
    cindreltest::writeFile(path, "1.0, 2.0, 3.0\n4.0, 5.0, 6.0\n");
    asciiCloudReader reader;
    ASSERT_TRUE(reader.openFile(path));
    EXPECT_EQ(readAll(reader, 1000).size(), 2u);
}

TEST(PtsCloudReader, FirstLineIsNeverAPoint)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    const QString path = dir.filePath("a.pts");
    cindreltest::writeFile(path, "3\n1 2 3 4 5 6 7\n2 3 4 5 6 7 8\n3 4 5 6 7 8 9\n");
    ptsCloudReader scan;
    ASSERT_TRUE(scan.openFile(path));
    QVector<double> v;
    scan.getMinMax(v);
    EXPECT_EQ(scan.getPointNumber(), 3);
    EXPECT_EQ(v[3], 1);
    ptsCloudReader reader;
    ASSERT_TRUE(reader.openFile(path));
    const auto points = readAll(reader, 1000);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].intens, 4);
    EXPECT_EQ(points[0].B, 7);
    EXPECT_EQ(reader.skippedLines(), 0);
}

TEST(ReadFactory, ChoosesBySuffixInAnyCase)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    for (const char* name : {"c.txt", "c.asc", "c.ascii", "c.xyz", "c.pts", "c.las", "c.laz",
                             "c.TXT", "c.Pts", "c.LAZ", "c.csv"})
        cindreltest::writeFile(dir.filePath(name), "1 2 3\n");
    readFactory factory;
    const auto kind = [&](const char* name) -> std::string {
        std::unique_ptr<cloudReader> r(factory.getReader(dir.filePath(name)));
        if (!r)
            return "none";
        if (qobject_cast<ptsCloudReader*>(r.get()))
            return "pts";
        if (qobject_cast<asciiCloudReader*>(r.get()))
            return "text";
        return qobject_cast<lasCloudReader*>(r.get()) ? "las" : "?";
    };
    EXPECT_EQ(kind("c.txt"), "text");
    EXPECT_EQ(kind("c.asc"), "text");
    EXPECT_EQ(kind("c.ascii"), "text");
    EXPECT_EQ(kind("c.xyz"), "text");
    EXPECT_EQ(kind("c.pts"), "pts");
    EXPECT_EQ(kind("c.las"), "las");
    EXPECT_EQ(kind("c.laz"), "las");
    EXPECT_EQ(kind("c.TXT"), "text"); // in any case, as the viewer takes them
    EXPECT_EQ(kind("c.Pts"), "pts");
    EXPECT_EQ(kind("c.LAZ"), "las");
    EXPECT_EQ(kind("c.csv"), "none");
    EXPECT_EQ(kind("missing.las"), "none");
}

TEST(LasCloudReader, BlocksAndBrokenFiles)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    std::vector<LasPoint> points;
    for (int i = 0; i < 1024; ++i)
        points.push_back(cindreltest::lasPoint(i, 2 * i, 3, 10 + i % 7, 2));
    cindreltest::writeLas(dir.filePath("a.las"), points, 1);
    lasCloudReader reader;
    ASSERT_TRUE(reader.openFile(dir.filePath("a.las")));
    EXPECT_EQ(reader.getPointNumber(), 1024);
    std::vector<CCPoint> block;
    EXPECT_TRUE(reader.blockRead(1024, block));
    EXPECT_EQ(block.size(), 1024u);
    EXPECT_EQ(block[5].Y, 10);
    EXPECT_FALSE(reader.blockRead(1024, block));
    EXPECT_TRUE(block.empty());

    lasCloudReader colours;
    ASSERT_TRUE(colours.openFile(dir.filePath("a.las")));
    colours.calclulateRgbMinMax();
    QVector<double> v;
    colours.getMinMax(v);
    EXPECT_EQ(v, QVector<double>({1023, 2046, 3, 0, 0, 3, 0, 0, 0, 0, 0, 0, 16, 0}));

    // A file cut inside its points: what comes before is delivered, the cut is reported.
    const QByteArray bytes = cindreltest::readFile(dir.filePath("a.las"));
    cindreltest::writeFile(dir.filePath("cut.las"), bytes.left(bytes.size() - 100));
    cindreltest::writeFile(dir.filePath("junk.las"), "not a LAS file at all");
    lasCloudReader junk;
    EXPECT_FALSE(junk.openFile(dir.filePath("junk.las")));
    EXPECT_FALSE(junk.errorText().isEmpty());
    EXPECT_FALSE(junk.blockRead(10, block));
    lasCloudReader cut;
    if (cut.openFile(dir.filePath("cut.las"))) {
        std::size_t total = 0;
        while (cut.blockRead(100, block))
            total += block.size();
        total += block.size();
        EXPECT_LT(total, 1024u);
    }
    EXPECT_FALSE(cut.errorText().isEmpty());
}

// The cache conversion takes the decoder's blocks of LAS points as they are; those and blocks of
// copies may take turns and still give every point once, in file order, over the decoder's block
// boundaries.
TEST(LasCloudReader, DecodedBlocksAndCopiedBlocksTakeTurns)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    constexpr int kPoints = 20000; // several of the decoder's blocks
    std::vector<LasPoint> points;
    for (int i = 0; i < kPoints; ++i)
        points.push_back(cindreltest::lasPoint(i, -i, i % 50, i % 900, i % 20, 3 * i % 65536));
    cindreltest::writeLas(dir.filePath("a.las"), points, 3);
    lasCloudReader reader;
    ASSERT_TRUE(reader.openFile(dir.filePath("a.las")));
    std::vector<double> xs;
    std::vector<CCPoint> block;
    LasPointBlock decoded[2]; // one held while the other goes back to the reader
    bool more = true;
    for (int turn = 0; more; ++turn) {
        if (turn % 3 != 2) {
            LasPointBlock& run = decoded[turn % 2];
            const std::ptrdiff_t n = reader.lasBlock(run);
            ASSERT_GE(n, 0);
            ASSERT_EQ(std::size_t(n), run.size());
            more = n > 0;
            for (std::ptrdiff_t k = 0; k < n; ++k) {
                xs.push_back(run[std::size_t(k)].x);
                ASSERT_EQ(run[std::size_t(k)].classification, int(xs.back()) % 20);
                ASSERT_EQ(run[std::size_t(k)].red, 3 * int(xs.back()) % 65536);
            }
        } else {
            more = reader.blockRead(1500, block);
            for (const CCPoint& p : block)
                xs.push_back(p.X);
        }
    }
    ASSERT_EQ(xs.size(), size_t(kPoints));
    for (int i = 0; i < kPoints; ++i)
        ASSERT_EQ(xs[size_t(i)], i) << "point " << i;
    EXPECT_TRUE(reader.errorText().isEmpty());

    // Cut inside its points: the runs before the cut, then 0 and the reason.
    const QByteArray bytes = cindreltest::readFile(dir.filePath("a.las"));
    cindreltest::writeFile(dir.filePath("cut.las"), bytes.left(bytes.size() - 10000));
    lasCloudReader cut;
    if (cut.openFile(dir.filePath("cut.las"))) {
        std::size_t total = 0;
        LasPointBlock run;
        for (std::ptrdiff_t n; (n = cut.lasBlock(run)) > 0;)
            total += std::size_t(n);
        EXPECT_LT(total, std::size_t(kPoints));
    }
    EXPECT_FALSE(cut.errorText().isEmpty());

    // Readers of other files have no LAS points to lend.
    cindreltest::writeFile(dir.filePath("p.txt"), "1 2 3\n");
    asciiCloudReader text;
    ASSERT_TRUE(text.openFile(dir.filePath("p.txt")));
    LasPointBlock none;
    EXPECT_EQ(text.lasBlock(none), -1);
}

} // namespace

// The colours' extremes a plain scan of the records finds before the points are stored: the
// largest red, green and blue as stored, over every record of a file split between threads;
// nothing for a format without colours or a compressed file, which the store's own pass decides.
TEST(LasCloudReader, ScannedColourMaximaAreTheRecordsOwn)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    std::vector<LasPoint> points;
    for (int i = 0; i < 300000; ++i)
        points.push_back(cindreltest::lasPoint(i % 1000, i / 1000, 300 + i % 7, 10, 2, (i * 7) % 200, (i * 13) % 256,
                                               i == 123457 ? 40000 : (i * 17) % 100));
    cindreltest::writeLas(dir.filePath("colour.las"), points);
    cindreltest::writeLas(dir.filePath("plain.las"), points, 1);
    std::uint16_t maxima[3] = {1, 1, 1};
    lasCloudReader colour;
    ASSERT_TRUE(colour.openFile(dir.filePath("colour.las")));
    ASSERT_TRUE(colour.scanColourMaxima(maxima));
    EXPECT_EQ(maxima[0], 199);
    EXPECT_EQ(maxima[1], 255);
    EXPECT_EQ(maxima[2], 40000);
    lasCloudReader plain;
    ASSERT_TRUE(plain.openFile(dir.filePath("plain.las")));
    EXPECT_FALSE(plain.scanColourMaxima(maxima));

    VX_REQUIRE_SHARED_DATA();
    // A real airborne tile of a colour format whose colours are all 0, and a compressed file.
    lasCloudReader airborne;
    ASSERT_TRUE(airborne.openFile(QString::fromStdString(vxtest::sharedFile("las/pdal-4_6_crop.las").string())));
    ASSERT_TRUE(airborne.scanColourMaxima(maxima));
    EXPECT_EQ(maxima[0] | maxima[1] | maxima[2], 0);
    lasCloudReader compressed;
    ASSERT_TRUE(compressed.openFile(QString::fromStdString(vxtest::sharedFile("las/lazperf-point-color.las.laz").string())));
    EXPECT_FALSE(compressed.scanColourMaxima(maxima));
}

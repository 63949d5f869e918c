#include "PointsConversion/AsciiLayout.h"
#include "PointsConversion/CloudFileConverter.h"

#include "TestFiles.h"

#include "PointsInternal/SourceStamp.h"
#include "Common/RegularFile.h"
#include "support/HostileFiles.h"
#include "support/SystemErrorText.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>

using namespace convtest;

namespace {

struct LayoutCase {
    const char* name;
    const char* layout;
    int found;            // return value
    char missing;         // '\0' when none
    std::array<int, 8> index;
};

class LayoutStrings : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutStrings, ResolveFieldPositions)
{
    AsciiLayout layout;
    char missing = '\0';
    EXPECT_EQ(layout.resolvePositionsByString(GetParam().layout, &missing), GetParam().found);
    EXPECT_EQ(missing, GetParam().missing);
    if (GetParam().found > 0) {
        EXPECT_EQ(layout.index, GetParam().index);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, LayoutStrings,
    ::testing::Values(LayoutCase{"Empty", "", 0, '\0', {}},
                      LayoutCase{"Plain", "XYZ", 3, '\0', {0, 1, 2, -1, -1, -1, -1, -1}},
                      LayoutCase{"LowerCaseClass", "xyzc", 4, '\0', {0, 1, 2, -1, -1, -1, -1, 3}},
                      LayoutCase{"SkippedColumn", "XY-Z", 3, '\0', {0, 1, 3, -1, -1, -1, -1, -1}},
                      LayoutCase{"AllEight", "CIXYZRGB", 8, '\0', {2, 3, 4, 5, 6, 7, 1, 0}},
                      LayoutCase{"FirstOccurrenceCounts", "XYZX", 3, '\0', {0, 1, 2, -1, -1, -1, -1, -1}},
                      LayoutCase{"NoY", "XZI", 0, 'Y', {}},
                      LayoutCase{"NoXNoZ", "YI", 0, 'X', {}}),
    [](const auto& i) { return std::string(i.param.name); });

struct LineCase {
    const char* name;
    const char* layout;
    const char* line;
    bool accepted;
    double z;
    float intensity;
    quint16 cls;
};

class LayoutLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(LayoutLines, ParseOrReject)
{
    AsciiLayout layout;
    layout.resolvePositionsByString(GetParam().layout);
    SAsciiPoint pt;
    const QByteArray line(GetParam().line);
    ASSERT_EQ(layout.parseLine(line.constData(), int(line.size()), pt).why == TextPointLine::Rejection::None,
              GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_DOUBLE_EQ(pt.z, GetParam().z);
        EXPECT_FLOAT_EQ(pt.intensity, GetParam().intensity);
        EXPECT_EQ(pt.cls, GetParam().cls);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, LayoutLines,
    ::testing::Values(LineCase{"Blanks", "XYZI", "1 2 3.5 7", true, 3.5, 7.0f, 0},
                      LineCase{"CommasAndTabs", "XYZI", "1,2,\t3.25,,8", true, 3.25, 8.0f, 0},
                      LineCase{"TwoNumbers", "XYZ", "1 2", false, 0, 0, 0},
                      LineCase{"SkippedThirdColumn", "XY-Z", "1 2 9 4", true, 4.0, 0.0f, 0},
                      LineCase{"ThreeColumnsForFourthZ", "XY-Z", "1 2 9", true, 0.0, 0.0f, 0},
                      LineCase{"RgbLayoutFourTokens", "XYZRGB", "1 2 3 4", false, 0, 0, 0},
                      LineCase{"ExtraColumnsIgnored", "XYZ", "1 2 3 4 5", true, 3.0, 0.0f, 0},
                      LineCase{"ClassColumn", "XYZC", "1 2 3 6", true, 3.0, 0.0f, 6},
                      LineCase{"WholeClassWithFraction", "XYZC", "1 2 3 6.9", true, 3.0, 0.0f, 6},
                      // Values no field can hold reject the line (they were undefined casts).
                      LineCase{"HugeColour", "XYZRGB", "1 2 3 1e20 0 0", false, 0, 0, 0},
                      LineCase{"HugeClass", "XYZC", "1 2 3 1e30", false, 0, 0, 0},
                      LineCase{"NanClass", "XYZC", "1 2 3 nan", false, 0, 0, 0},
                      LineCase{"NegativeColour", "XYZRGB", "1 2 3 -1 0 0", false, 0, 0, 0},
                      LineCase{"ColourAboveSixteenBits", "XYZRGB", "1 2 3 65536 0 0", false, 0, 0, 0},
                      LineCase{"HugeZ", "XYZ", "1 2 1e300", false, 0, 0, 0},
                      LineCase{"InfiniteX", "XYZ", "inf 2 3", false, 0, 0, 0},
                      LineCase{"NanY", "XYZ", "1 nan 3", false, 0, 0, 0},
                      LineCase{"IntensityBeyondFloat", "XYZI", "1 2 3 1e300", false, 0, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(AsciiLayoutTest, ColumnCountsChooseTheLayout)
{
    EXPECT_EQ(AsciiLayout::layoutForColumns(3), "XYZ");
    EXPECT_EQ(AsciiLayout::layoutForColumns(4), "XYZI");
    EXPECT_EQ(AsciiLayout::layoutForColumns(5), "XYZ");
    EXPECT_EQ(AsciiLayout::layoutForColumns(6), "XYZRGB");
    EXPECT_EQ(AsciiLayout::layoutForColumns(7), "XYZIRGB");
    EXPECT_EQ(AsciiLayout::layoutForColumns(9), "XYZ");
}

class AsciiConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(dir.filePath("cache/abcd"));
        cacheBase = dir.filePath("cache/abcd/abcdef");
    }
    struct Result {
        int converted = 0;
        QStringList errors;
        QStringList notices; // what reaches the status line
        int deleteCloud = 0;
    };
    Result convert(const QString& source)
    {
        CloudFileConverter job;
        job.setSource(etTXT, source, cacheBase);
        job.setSettings(SConversionSettings());
        QSignalSpy converted(&job, &CloudFileConverter::converted);
        QSignalSpy error(&job, &CloudFileConverter::error);
        QSignalSpy deleteCloud(&job, &CloudFileConverter::deleteCloudRequested);
        QSignalSpy notices(&job, &CloudFileConverter::publishPossibilityPointCloudError);
        QSignalSpy finished(&job, &CloudFileConverter::finished);
        job.run();
        EXPECT_EQ(finished.size(), 1);
        Result r;
        r.converted = int(converted.size());
        for (const auto& args : error)
            r.errors << args.first().toString();
        r.deleteCloud = int(deleteCloud.size());
        for (const auto& args : notices)
            r.notices << args.first().toString();
        return r;
    }
    // n lines of "x y z" + extra columns.
    static QByteArray lines(int n, const char* extra)
    {
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += QByteArray::number(1000.0 + i * 0.5) + " " + QByteArray::number(2000.0 + (i % 7)) + " "
                    + QByteArray::number(50.0 + (i % 13) * 0.25) + extra + "\n";
        return text;
    }
    QTemporaryDir dir;
    QString cacheBase;
};

TEST_F(AsciiConversion, FourColumnsAreIntensityUnlessTheFormatFileSaysClass)
{
    const QString txt = dir.filePath("scan.txt");
    writeText(txt, lines(300, " 6"));
    Result r = convert(txt);
    ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
    std::optional<SCacheBox> box = CacheBoxFile::read(cacheBase + ".box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->pointsCount, 300);
    EXPECT_FLOAT_EQ(box->minIntensity, 6.0f);
    EXPECT_EQ(ClassesFile(cacheBase + ".classList").getClasses(), QSet<quint16>{0});
    EXPECT_DOUBLE_EQ(box->origin.x, 1000.0);
    EXPECT_DOUBLE_EQ(box->bbox.m_XMax, 1149.5);

    // A new .fmt changes nothing in the first 512 bytes of the source: the header copy is
    // taken away so that the file converts again.
    writeText(txt + ".fmt", "xyzc\nignored line\n");
    QFile::remove(cacheBase + ".hdr");
    r = convert(txt);
    ASSERT_EQ(r.converted, 1);
    EXPECT_EQ(ClassesFile(cacheBase + ".classList").getClasses(), QSet<quint16>{6});
    EXPECT_EQ(readCache(cacheBase).points, 300);
}

// A .pts file's first line is its count, and no point, only when it is one whole number; a
// first line of points (as the converter writes .pts files) is a point like the others.
TEST_F(AsciiConversion, PtsFirstLineIsTheCountOnlyWhenItIsOneWholeNumber)
{
    const struct {
        const char* name;
        QByteArray text;
        int points;
    } cases[] = {
        {"scan.pts", "3\n" + lines(3, ""), 3},
        {"SCAN2.PTS", "3\r\n" + lines(3, ""), 3},
        {"points.pts", lines(3, ""), 3},
        {"three.pts", "3 0 0\n" + lines(3, ""), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pts = dir.filePath(c.name);
        writeText(pts, c.text);
        const Result r = convert(pts);
        ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
        EXPECT_EQ(CacheBoxFile::read(cacheBase + ".box")->pointsCount, c.points);
        QFile::remove(cacheBase + ".hdr");
    }
}

// The converter writes .pts files one point a line, without a count: converted, every point
// is there.
TEST_F(AsciiConversion, PtsTheConverterWroteIsReadBackWhole)
{
    std::vector<LasPoint> points(1000);
    for (int i = 0; i < 1000; ++i) {
        points[size_t(i)].x = 500000.0 + i * 0.25;
        points[size_t(i)].y = 5400000.0 + i % 37;
        points[size_t(i)].z = 100.0 + (i % 11) * 0.5;
    }
    writeLas(dir.filePath("s.las"), points);
    QProcess cindrel;
    cindrel.start(CINDREL_PROGRAM, {"-i", dir.filePath("s.las"), "-o", dir.filePath("s.pts")});
    ASSERT_TRUE(cindrel.waitForFinished(120000));
    ASSERT_EQ(cindrel.exitCode(), 0) << cindrel.readAllStandardError().toStdString();

    const Result r = convert(dir.filePath("s.pts"));
    ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
    const auto box = CacheBoxFile::read(cacheBase + ".box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->pointsCount, 1000);
    EXPECT_DOUBLE_EQ(box->bbox.m_XMin, 500000.0);
    EXPECT_TRUE(r.notices.filter("skipped").isEmpty()) << r.notices.join(";").toStdString();
}

TEST_F(AsciiConversion, BadLinesAreSkippedAndZeroColoursAreGrey)
{
    const QString txt = dir.filePath("mixed.xyz");
    QByteArray text = lines(50, " 9 0 0 0");
    text += "1 2\nnot numbers at all\n\n";
    text += lines(10, " 9 0 0 0");
    writeText(txt, text);
    const Result r = convert(txt);
    ASSERT_EQ(r.converted, 1);
    const SCacheContent content = readCache(cacheBase);
    EXPECT_EQ(content.points, 60); // the 7-column layout rejects the four-token text line too
    for (const SRGBA& c : content.colors)
        ASSERT_EQ(c, SRGBA(126, 126, 126, 255));
    EXPECT_FALSE(content.allHaveIds);
}

// Lines whose values no field can hold are skipped like other bad lines, so heights far
// apart (their centimetre bins would overflow) or not finite never reach the summary.
TEST_F(AsciiConversion, NonFiniteAndOutOfRangeLinesAreSkipped)
{
    const QString txt = dir.filePath("wild.txt");
    QByteArray text = lines(20, "");
    text += "1 2 9e18\n1 2 -9e18\n1 2 1e300\nnan 2 3\n1 inf 3\n";
    text += lines(5, "");
    writeText(txt, text);
    const Result r = convert(txt);
    ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
    const auto box = CacheBoxFile::read(cacheBase + ".box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->pointsCount, 25);
    EXPECT_LE(box->bbox.m_ZMax, 53.0);
    EXPECT_GE(box->bbox.m_ZMin, 50.0);
}

// A line whose field is no number, or a value its field cannot hold, is no point: never a
// point at 0. The file's rejected lines are said once, in the status line, the first named;
// a byte-order mark before the first line is no part of its first field.
TEST_F(AsciiConversion, LinesThatAreNoPointsAreLeftOutAndSaidOnce)
{
    const struct {
        const char* name;
        const char* layout; // a .fmt file's, or none
        QByteArray first;   // the first line, before 20 good ones
        QByteArray wrong;   // lines among them that are no points
        int rejected;
        const char* said;
    } cases[] = {
        // The layout file as some editors save it, with a byte-order mark.
        {"Classes", "\xEF\xBB\xBFXYZC", "1000 2000 50 2\n", "1001 2001 51 -1\n1002 2002 52 70000\n1003 2003 53 abc\n", 3,
         "line 3: class \"-1\" is not a whole number from 0 to 65535"},
        {"Height", nullptr, "1000 2000 50\n", "1001 2001 NA\n1001 2001 1e13\n", 2, "line 3: z \"NA\" is no number"},
        {"Easting", nullptr, "1000 2000 50\n", "1e400 2001 51\n", 1, "line 3: x \"1e400\" is no number"},
        {"Semicolons", nullptr, "1000 2000 50\n", "1001;2001;51\n", 1, "line 3: its values do not make a point"},
        {"ByteOrderMark", nullptr, "\xEF\xBB\xBF" "1000.00,2000.00,50.00\n", "", 0, nullptr},
        // One line, never pieces read as lines of their own (a point at 9, 9, 9).
        {"OverlongLine", nullptr, "1000 2000 50\n", "1001 2001 51" + QByteArray(70000, ' ') + "9 9 9\n", 1,
         "line 3: it is longer than 65535 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString txt = dir.filePath(QStringLiteral("%1.txt").arg(c.name));
        if (c.layout)
            writeText(txt + ".fmt", QByteArray(c.layout) + "\n");
        const QByteArray good = lines(20, c.layout ? " 2" : "");
        writeText(txt, c.first + good.left(good.indexOf('\n') + 1) + c.wrong + good.mid(good.indexOf('\n') + 1));
        const Result r = convert(txt);
        ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
        const auto box = CacheBoxFile::read(cacheBase + ".box");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->pointsCount, 21);
        EXPECT_DOUBLE_EQ(box->bbox.m_XMin, 1000.0) << "no point at 0";
        EXPECT_GE(box->bbox.m_ZMin, 50.0);
        const QStringList said = r.notices.filter("skipped");
        if (!c.said) {
            EXPECT_TRUE(said.isEmpty()) << said.join(";").toStdString();
        } else {
            ASSERT_EQ(said.size(), 1) << r.notices.join(";").toStdString();
            EXPECT_EQ(said[0], QStringLiteral("%1.txt: %2 line(s) skipped as no point (the first, %3)")
                                   .arg(c.name)
                                   .arg(c.rejected)
                                   .arg(c.said));
        }
        QFile::remove(cacheBase + ".hdr");
    }
}

// A first line of column names is no point, with a layout file too. The columns are read by
// the layout, never by these names: names that put X, Y or Z in another column than the layout
// reads it refuse the cloud with the reason (it stays listed); names in place convert silently,
// and names that say nothing of the coordinates convert, said in the status line.
TEST_F(AsciiConversion, HeaderLineIsNoPointAndCoordinatesNamedElsewhereAreRefused)
{
    struct Case {
        const char* name;
        const char* header;
        const char* fmt; // no .fmt when null
        const char* extra;
        const char* refusal; // null: converted
        const char* notice;  // null: nothing said
    };
    const Case cases[] = {
        {"quotedInAnotherOrder", "\"Red\",\"Green\",\"X\",\"Y\",\"Blue\",\"Z\"", nullptr, " 10 20 30",
         "the first line names the columns Red, Green, X, Y, Blue, Z: X is named in column 3 but read from column 1, Y "
         "is named in column 4 but read from column 2, Z is named in column 6 but read from column 3; the columns are "
         "read by the layout XYZRGB, from the first line's 6 columns",
         nullptr},
        {"inPlaceAnyCase", "x Y z r g b", nullptr, " 10 20 30", nullptr, nullptr},
        {"namesNoCoordinate", "East North Height", nullptr, "", nullptr,
         "named.txt: the first line names the columns East, North, Height, but the columns are read by the layout XYZ, "
         "from the first line's 3 columns"},
        {"layoutFileAgrees", "I,X,Y,Z", "IXYZ", "", nullptr, nullptr},
        {"layoutFileDisagrees", "X,Y,Z,I", "IXYZ", "",
         "X is named in column 1 but read from column 2, Y is named in column 2 but read from column 3, Z is named in "
         "column 3 but read from column 4; the columns are read by the layout IXYZ of named.txt.fmt",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString txt = dir.filePath("named.txt");
        QFile::remove(txt + ".fmt");
        QFile::remove(cacheBase + ".hdr");
        QByteArray body = lines(4, c.extra);
        if (c.fmt) {
            writeText(txt + ".fmt", c.fmt);
            body = "7 " + lines(4, "").replace("\n", "\n7 ");
            body.chop(2);
        }
        writeText(txt, QByteArray(c.header) + "\n" + body);
        CloudFileConverter job;
        job.setSource(etTXT, txt, cacheBase);
        job.setSettings(SConversionSettings());
        QSignalSpy warned(&job, &CloudFileConverter::publishPossibilityPointCloudError);
        QSignalSpy converted(&job, &CloudFileConverter::converted);
        QSignalSpy failed(&job, &CloudFileConverter::error);
        QSignalSpy removed(&job, &CloudFileConverter::deleteCloudRequested);
        job.run();
        QStringList texts;
        for (const auto& args : warned)
            texts << args.first().toString();
        EXPECT_EQ(removed.size(), 0);
        if (c.refusal) {
            EXPECT_EQ(converted.size(), 0);
            ASSERT_EQ(failed.size(), 1);
            const QString error = failed.first().first().toString();
            EXPECT_TRUE(error.startsWith("Unable to convert " + txt + ": the first line names the columns "))
                << error.toStdString();
            EXPECT_THAT(error.toStdString(), ::testing::EndsWith(c.refusal));
            EXPECT_FALSE(QFile::exists(cacheBase + ".hdr"));
            continue;
        }
        ASSERT_EQ(converted.size(), 1) << (failed.isEmpty() ? "" : failed.first().first().toString().toStdString());
        const std::optional<SCacheBox> box = CacheBoxFile::read(cacheBase + ".box");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->pointsCount, 4) << "the header line is no point";
        EXPECT_DOUBLE_EQ(box->bbox.m_XMin, 1000.0);
        EXPECT_EQ(texts, c.notice ? QStringList{c.notice} : QStringList());
    }
}

// Progress is told as the lines are read, once for each percentage of the file's bytes; a stop
// takes effect at the next percentage and leaves no cache.
TEST_F(AsciiConversion, ProgressComesOncePerPercentageAndAStopEndsThePassThere)
{
    const QString txt = dir.filePath("long.txt");
    writeText(txt, lines(3000, ""));
    const auto firstPassPercents = [&](int stopAt) {
        CloudFileConverter job;
        job.setSource(etTXT, txt, cacheBase);
        job.setSettings(SConversionSettings());
        QList<int> percents;
        QObject::connect(&job, &CloudFileConverter::progressChanged, &job, [&](QString text, QString) {
            if (!text.startsWith("[1/2 - "))
                return;
            percents << text.mid(7, text.size() - 9).toInt();
            if (percents.last() == stopAt)
                job.setEndFlag(true);
        }, Qt::DirectConnection);
        QSignalSpy converted(&job, &CloudFileConverter::converted);
        job.run();
        EXPECT_EQ(converted.size(), stopAt < 0 ? 1 : 0);
        return percents;
    };
    QList<int> every;
    for (int p = 0; p <= 100; ++p)
        every << p;
    EXPECT_EQ(firstPassPercents(-1), every);

    // Converted again (no header copy), stopped: the stale cache went when the conversion
    // began, and nothing of the stopped one is left.
    QFile::remove(cacheBase + ".hdr");
    ASSERT_FALSE(cacheFiles(cacheBase).isEmpty());
    EXPECT_EQ(firstPassPercents(50), every.mid(0, 51));
    EXPECT_EQ(cacheFiles(cacheBase), QStringList());
}

TEST_F(AsciiConversion, FailuresAndWhetherTheCloudIsRemoved)
{
    struct Case {
        const char* name;
        QByteArray text;
        QByteArray fmt;   // no .fmt when null
        const char* error;
        int deleteCloud;
    };
    const std::vector<Case> cases = {
        {"empty", QByteArray(""), QByteArray(), "Unable to read file: ", 1},
        {"twoColumns", QByteArray("1 2\n3 4\n"), QByteArray(), "requires minimum XYZ", 1},
        {"layoutWithoutZ", lines(5, ""), QByteArray("XYI"), "requires minimum XYZ", 0},
        {"noPointAccepted", QByteArray("1 2 3\n"), QByteArray("XYZRGB"), "No points left to convert", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString txt = dir.filePath(QString(c.name) + ".txt");
        writeText(txt, c.text);
        if (!c.fmt.isNull())
            writeText(txt + ".fmt", c.fmt);
        const Result r = convert(txt);
        EXPECT_EQ(r.converted, 0);
        ASSERT_EQ(r.errors.size(), 1);
        EXPECT_THAT(r.errors.first().toStdString(), ::testing::HasSubstr(c.error));
        EXPECT_EQ(r.deleteCloud, c.deleteCloud);
        EXPECT_FALSE(QFile::exists(cacheBase + ".hdr"));
    }
    const Result missing = convert(dir.filePath("absent.txt"));
    ASSERT_EQ(missing.errors.size(), 1);
    EXPECT_EQ(missing.errors.first(),
              "Unable to open file: " + dir.filePath("absent.txt") + "\n" + vxtest::systemErrorText(ENOENT));

    // A pipe beside the cloud in the place of its layout file is named and never waited on
    // (after 20 s the watchdog opens it, so that a job that waits ends and the test fails);
    // the cloud is not read by a layout it does not give.
    const QString piped = dir.filePath(QString::fromUtf8("łąka.txt"));
    writeText(piped, lines(5, ""));
    ASSERT_EQ(::mkfifo(QFile::encodeName(piped + ".fmt").constData(), 0600), 0);
    const vxtest::PipeWatchdog watchdog({piped + ".fmt"}, std::chrono::seconds(20));
    const Result layoutPipe = convert(piped);
    EXPECT_FALSE(watchdog.fired()) << "the job waited in the open of the pipe";
    EXPECT_EQ(layoutPipe.converted, 0);
    ASSERT_EQ(layoutPipe.errors.size(), 1);
    EXPECT_EQ(layoutPipe.errors.first(), notARegularFileText(piped + ".fmt"));
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, piped + ".fmt", &what)) << what.toStdString();
}

// The first 512 bytes of a text cloud stay the same when lines are added: the stamp of the
// source's size and time kept beside the cache tells the grown file from the one converted.
TEST_F(AsciiConversion, GrownSourceIsConvertedAgainAndACacheWithoutStampIsUsedAsItIs)
{
    const QString txt = dir.filePath("grows.txt");
    writeText(txt, lines(200, ""));
    ASSERT_EQ(convert(txt).converted, 1);
    ASSERT_EQ(readCache(cacheBase).points, 200);
    ASSERT_TRUE(QFile::exists(cacheBase + ".src"));
    EXPECT_EQ(readText(cacheBase + ".src"), SourceStamp::of(txt));

    writeText(txt, lines(2000, ""));
    ASSERT_EQ(convert(txt).converted, 1);
    const qint64 grown = readCache(cacheBase).points;
    EXPECT_GT(grown, 1000);
    EXPECT_EQ(readText(cacheBase + ".src"), SourceStamp::of(txt));
    EXPECT_TRUE(cacheTools::isCacheValidFor(cacheBase, txt));

    // A cache built before stamps were kept is used as it is, grown source or not.
    QFile::remove(cacheBase + ".src");
    writeText(txt, lines(3000, ""));
    EXPECT_TRUE(cacheTools::isCacheValidFor(cacheBase, txt));
    ASSERT_EQ(convert(txt).converted, 1);
    EXPECT_EQ(readCache(cacheBase).points, grown);

    // A stamp that cannot be read is no match.
    writeText(cacheBase + ".src", QByteArray(SourceStamp::kMaxBytes + 1, 'x'));
    EXPECT_FALSE(cacheTools::isCacheValidFor(cacheBase, txt));
    ASSERT_EQ(convert(txt).converted, 1);
    EXPECT_GT(readCache(cacheBase).points, grown);
}

TEST_F(AsciiConversion, ChangedFileIsConvertedAgainWithoutOldCubes)
{
    const QString txt = dir.filePath("scan.txt");
    writeText(txt, lines(200, ""));
    ASSERT_EQ(convert(txt).converted, 1);
    // The edit marker does not count for text clouds: the cache is reused.
    cacheTools::setEditMarker(cacheBase, true);
    const QStringList before = cubeFiles(cacheBase);
    ASSERT_EQ(convert(txt).converted, 1);
    EXPECT_TRUE(QFile::exists(cacheBase + ".edit"));
    EXPECT_EQ(cubeFiles(cacheBase), before);

    // A cube that an earlier, larger cloud of the same cache name left behind.
    const QString stale = cacheBase + "_77_-77_77.cache";
    QFile::copy(QFileInfo(cacheBase).path() + "/" + before.first(), stale);
    // Moved far away: none of the old cube files may survive.
    QByteArray moved;
    for (int i = 0; i < 200; ++i)
        moved += QByteArray::number(900000.0 + i) + " 5 5\n";
    writeText(txt, moved);
    ASSERT_EQ(convert(txt).converted, 1);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_EQ(readCache(cacheBase).points, 200);
    EXPECT_EQ(CacheBoxFile::read(cacheBase + ".box")->cubeSize, 4.0); // all in one plane
}

} // namespace

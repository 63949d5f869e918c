#include "PointsConversion/CloudFileConverter.h"

#include "TestFiles.h"

#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/SourceStamp.h"
#include "las/LasReader.h"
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

#include <algorithm>
#include <functional>
#include <tuple>

using namespace convtest;

namespace {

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
    };
    Result convert(const QString& source)
    {
        CloudFileConverter job;
        job.setSource(etTXT, source, cacheBase);
        job.setSettings(SConversionSettings());
        QSignalSpy converted(&job, &CloudFileConverter::converted);
        QSignalSpy error(&job, &CloudFileConverter::error);
        QSignalSpy notices(&job, &CloudFileConverter::publishPossibilityPointCloudError);
        QSignalSpy finished(&job, &CloudFileConverter::finished);
        job.run();
        EXPECT_EQ(finished.size(), 1);
        Result r;
        r.converted = int(converted.size());
        for (const auto& args : error)
            r.errors << args.first().toString();
        for (const auto& args : notices)
            r.notices << args.first().toString();
        return r;
    }
    // The text written to `file` in the test's folder and converted into a cache of its own.
    Result convertText(const char* file, const QByteArray& text)
    {
        const QString source = dir.filePath(file);
        writeText(source, text);
        cacheBase = dir.filePath(QStringLiteral("cache/abcd/%1").arg(file).remove('.'));
        return convert(source);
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
// Each axis at its own step: degrees at 7 decimals beside heights at 2 spanning 30 m are held
// by the cache's floats, and no move is said; heights at 7 decimals over that span are not.
TEST_F(AsciiConversion, EachAxisIsJudgedAtItsOwnStep)
{
    QByteArray held, fine;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray xy = QByteArray::number(21.0 + (i % 40) * 37e-7, 'f', 7) + ' '
                              + QByteArray::number(52.2 + (i / 40) * 41e-7, 'f', 7) + ' ';
        held += xy + QByteArray::number(100.0 + (i % 31) * 0.97, 'f', 2) + '\n';
        fine += xy + QByteArray::number(100.0 + (i % 31) * 0.97 + 1e-7, 'f', 7) + '\n';
    }
    writeText(dir.filePath("held.txt"), held);
    Result r = convert(dir.filePath("held.txt"));
    ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
    EXPECT_TRUE(r.notices.filter("drawn moved").isEmpty()) << r.notices.join(";").toStdString();

    writeText(dir.filePath("fine.txt"), fine);
    r = convert(dir.filePath("fine.txt"));
    ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
    EXPECT_THAT(r.notices.join(";").toStdString(), ::testing::HasSubstr("points are drawn moved, z by up to 9.53674e-07 (step 1e-07"));
}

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
        {"Classes", "\xEF\xBB\xBFXYZC", "1000 2000 50 2\n", "1003 2003 53 abc\n", 1, "line 3: class \"abc\" is no number"},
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
         "read by each line's count of columns (x y z, then intensity, red, green, blue, class; 5 columns: x y z; 6: "
         "x y z, red, green, blue)",
         nullptr},
        {"inPlaceAnyCase", "x Y z r g b", nullptr, " 10 20 30", nullptr, nullptr},
        {"namesNoCoordinate", "East North Height", nullptr, "", nullptr,
         "named.txt: the first line names the columns East, North, Height, but the columns are read by each line's "
         "count of columns (x y z, then intensity, red, green, blue, class; 5 columns: x y z; 6: x y z, red, green, "
         "blue)"},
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
        job.run();
        QStringList texts;
        for (const auto& args : warned)
            texts << args.first().toString();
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

TEST_F(AsciiConversion, FailuresAreSaidByName)
{
    struct Case {
        const char* name;
        QByteArray text;
        QByteArray fmt;   // no .fmt when null
        const char* error;
    };
    const std::vector<Case> cases = {
        {"empty", QByteArray(""), QByteArray(), "empty.txt: no line holds a point"},
        {"onlyHead", QByteArray("Station 1 1.52\n# 512000 5403000 100\nend\n"), QByteArray(),
         "Unable to convert %1: no line holds a point"},
        {"twoColumns", QByteArray("1 2\n3 4\n"), QByteArray(), "requires minimum XYZ"},
        {"layoutWithoutZ", lines(5, ""), QByteArray("XYI"), "requires minimum XYZ"},
        {"noPointAccepted", QByteArray("1 2 3\n"), QByteArray("XYZRGB"), "No points left to convert"},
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
        EXPECT_THAT(r.errors.first().toStdString(), ::testing::HasSubstr(QString(c.error).replace("%1", txt).toStdString()));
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
    const vxtest::PipeWatchdog watchdog({piped + ".fmt"});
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

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One point as a program kept it: coordinates, intensity, colour (8-bit sources) and class.
struct SKept {
    double x, y, z;
    int intensity, red, green, blue, cls;
    double realIntensity = 0.0; // as a cache holds it
};

std::vector<SKept> sorted(std::vector<SKept> points)
{
    std::sort(points.begin(), points.end(),
              [](const SKept& a, const SKept& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
    return points;
}

// Every point of a cache, at its place (the cubes hold them from the cache's origin).
std::vector<SKept> cachePoints(const QString& cacheBase)
{
    const std::optional<SCacheBox> box = CacheBoxFile::read(cacheBase + ".box");
    if (!box)
        return {};
    std::vector<SKept> points;
    const QFileInfo base(cacheBase);
    for (const QString& name : cubeFiles(cacheBase)) {
        CacheFileReader reader(base.path() + "/" + name);
        reader.begin();
        const uint capacity = reader.getBufferSize();
        std::vector<float> xyz(capacity * 3);
        std::vector<SRGBA> rgba(capacity);
        std::vector<float> inten(capacity);
        std::vector<ClassCode> cls(capacity);
        std::vector<int> ids(capacity);
        std::vector<char> lasts(capacity);
        while (uint n = reader.readBuffers(xyz.data(), rgba.data(), inten.data(), cls.data(), ids.data(),
                                           reinterpret_cast<bool*>(lasts.data())))
            for (uint i = 0; i < n; ++i)
                points.push_back({box->origin.x + xyz[3 * i], box->origin.y + xyz[3 * i + 1],
                                  box->origin.z + xyz[3 * i + 2], int(inten[i]), rgba[i].r, rgba[i].g, rgba[i].b,
                                  int(cls[i]), double(inten[i])});
        reader.finish();
    }
    return sorted(points);
}

std::vector<SKept> lasPoints(const QString& path)
{
    std::vector<SKept> points;
    LasReader reader(QFile::encodeName(path).toStdString());
    LasPoint p;
    while (reader.readNextPoint(p))
        points.push_back({p.x, p.y, p.z, p.intensity, p.red, p.green, p.blue, int(p.classification)});
    return sorted(points);
}

// The converter program from `source` into the LAS `output`: whether it ended well; what it
// said in `said`.
bool convertWithCindrel(const QString& source, const QString& output, QString& said)
{
    QProcess cindrel;
    cindrel.start(CINDREL_PROGRAM, {"-i", source, "-o", output});
    const bool ended = cindrel.waitForFinished(120000);
    said = QString::fromLocal8Bit(cindrel.readAllStandardError());
    return ended && cindrel.exitStatus() == QProcess::NormalExit && cindrel.exitCode() == 0;
}

struct TextForm {
    const char* name;
    const char* file;
    QByteArray text;
    std::vector<SKept> points; // intensity -1: the file has none (each program's own default)
    const char* said;          // part of what both programs say of the file; none when nothing
};

const TextForm kTextForms[] = {
    {"CarriageReturnsEndLines", "cr.xyz", "1 2 3\r4 5 6\r7 8 9\r",
     {{1, 2, 3, -1, 0, 0, 0, 0}, {4, 5, 6, -1, 0, 0, 0, 0}, {7, 8, 9, -1, 0, 0, 0, 0}}, nullptr},
    {"MixedLineEnds", "mixed.txt", "1 2 3\r\n4 5 6\n7 8 9\r\r\n10 11 12",
     {{1, 2, 3, -1, 0, 0, 0, 0}, {4, 5, 6, -1, 0, 0, 0, 0}, {7, 8, 9, -1, 0, 0, 0, 0}, {10, 11, 12, -1, 0, 0, 0, 0}},
     nullptr},
    {"EmptyFieldOnTheFirstLine", "first.txt", "1,2,3,,10,20,30\n4,5,6,7,40,50,60\n",
     {{4, 5, 6, 7, 40, 50, 60, 0}}, "1 line(s) skipped as no point (the first, line 1: intensity is empty)"},
    {"EmptyFieldOnALaterLine", "later.txt", "4,5,6,7,40,50,60\n1,2,3,,10,20,30\n",
     {{4, 5, 6, 7, 40, 50, 60, 0}}, "1 line(s) skipped as no point (the first, line 2: intensity is empty)"},
    {"EightColumnsKeepEveryValue", "eight.xyz", "1 2 3 7 10 20 30 6\n4 5 6 8 40 50 60 2\n",
     {{1, 2, 3, 7, 10, 20, 30, 6}, {4, 5, 6, 8, 40, 50, 60, 2}}, nullptr},
    {"FiveColumnsAreXyzAndTwoNotRead", "five.xyz", "1 2 3 4 5\n6 7 8 9 10\n",
     {{1, 2, 3, -1, 0, 0, 0, 0}, {6, 7, 8, -1, 0, 0, 0, 0}},
     "column(s) 4 to 5 of its lines not read: they are read by each line's count of columns"},
    {"TenColumnsLeaveTheLastTwo", "ten.xyz", "1 2 3 7 10 20 30 6 0.5 9\n",
     {{1, 2, 3, 7, 10, 20, 30, 6}}, "column(s) 9 and further of its lines not read"},
    {"PtsCountWithAPoint", "point.pts", "10.0\n1 2 3\n4 5 6\n", {{1, 2, 3, -1, 0, 0, 0, 0}, {4, 5, 6, -1, 0, 0, 0, 0}},
     nullptr},
    {"PtsCountWithASign", "sign.pts", "+10\n1 2 3\n4 5 6\n", {{1, 2, 3, -1, 0, 0, 0, 0}, {4, 5, 6, -1, 0, 0, 0, 0}},
     nullptr},
    {"CountLineBeforeThePoints", "count.txt", "3\n1 2 3\n4 5 6\n7 8 9\n",
     {{1, 2, 3, -1, 0, 0, 0, 0}, {4, 5, 6, -1, 0, 0, 0, 0}, {7, 8, 9, -1, 0, 0, 0, 0}},
     "1 line(s) before the first point passed over as no point (a count, a title): a comment, fewer than 3 values, or a word where x, y and z are read (the first, line 1: \"3\")"},
    {"TitleAndCountOfAnXyz", "title.xyz", "Survey\r3\r1 2 3\r4 5 6\r",
     {{1, 2, 3, -1, 0, 0, 0, 0}, {4, 5, 6, -1, 0, 0, 0, 0}},
     "2 line(s) before the first point passed over as no point (a count, a title): a comment, fewer than 3 values, or a word where x, y and z are read (the first, line 1: \"Survey\")"},
    {"EachLineByItsOwnCount", "counts.txt", "1 2 3 7 10 20 30\n4 5 6 40 50 60\n7 8\n",
     {{1, 2, 3, 7, 10, 20, 30, 0}, {4, 5, 6, -1, 40, 50, 60, 0}},
     "1 line(s) among the points passed over as no point (a comment, a title, a word): a comment, fewer than 3 values, or a word where x, y and z are read (the first, line 3: \"7 8\")"},
    {"CommentAndTrailingWord", "strips.xyz", "1 2 3\n# strip break\n4 5 6\nend\n",
     {{1, 2, 3, -1, 0, 0, 0, 0}, {4, 5, 6, -1, 0, 0, 0, 0}},
     "2 line(s) among the points passed over as no point (a comment, a title, a word): a comment, fewer than 3 values, or a word where x, y and z are read (the first, line 2: \"# strip break\")"},
    {"BlocksHeadedByDatesAndWords", "dated.txt",
     "2024-05-01 10:00:13 station 1\n1 2 3\n4 5 6\n12:00:05 start\n7 8 9\n3D scan 2\n1st strip\n10 11 12\n",
     {{1, 2, 3, -1, 0, 0, 0, 0}, {4, 5, 6, -1, 0, 0, 0, 0}, {7, 8, 9, -1, 0, 0, 0, 0}, {10, 11, 12, -1, 0, 0, 0, 0}},
     "3 line(s) among the points passed over as no point (a comment, a title, a word): a comment, fewer than 3 values, or a word where x, y and z are read (the first, line 4: \"12:00:05 start\")"},
    {"HeadingsHoldingNumbers", "station.txt",
     "1 2 3\nStation 2 1.52\n4 5 6\n# 512000 5403000 100\n7 8 9\n; 1 2 3\nBlock 12 100.0 m\n10 11 12\n1000 points 2024\n",
     {{1, 2, 3, -1, 0, 0, 0, 0}, {4, 5, 6, -1, 0, 0, 0, 0}, {7, 8, 9, -1, 0, 0, 0, 0}, {10, 11, 12, -1, 0, 0, 0, 0}},
     "5 line(s) among the points passed over as no point (a comment, a title, a word): a comment, fewer than 3 values, or a word where x, y and z are read (the first, line 2: \"Station 2 1.52\")"},
    {"LayoutFileForEveryLine", "named.txt", "1 2 3 7 5\n4 5 6 8 2 9\n7 8 9\n", {{1, 2, 3, 7, 0, 0, 0, 5}, {4, 5, 6, 8, 0, 0, 0, 2}},
     "1 line(s) skipped as no point (the first, line 3: its values do not make a point)"},
};

class TextFormsInBothPrograms : public AsciiConversion, public ::testing::WithParamInterface<TextForm> {};

// The viewer's conversion and the converter read a text file by one rule: the same points
// with the same values, the same lines rejected and said, the same columns said not read.
TEST_P(TextFormsInBothPrograms, GiveTheSamePointsWithTheSameValues)
{
    const TextForm& c = GetParam();
    const QString source = dir.filePath(c.file);
    const bool named = QByteArray(c.file) == "named.txt";
    // A line skipped is a point the converter leaves out, and it writes an output only when
    // those are few: behind such a case, 200 points more that both programs read alike.
    std::vector<SKept> points = c.points;
    QByteArray text = c.text;
    if (c.said && QByteArray(c.said).contains("skipped")) {
        if (!text.endsWith('\n'))
            text += '\n';
        text += QByteArray(named ? "100 200 300 9 4\n" : "100 200 300 9 0 0 0 4\n").repeated(200);
        points.insert(points.end(), 200, SKept{100, 200, 300, 9, 0, 0, 0, 4});
    }
    writeText(source, text);
    if (named)
        writeText(source + ".fmt", "xyzic\n");

    const Result r = convert(source);
    ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
    const std::vector<SKept> viewer = cachePoints(cacheBase);

    QString said;
    ASSERT_TRUE(convertWithCindrel(source, dir.filePath("out.las"), said)) << said.toStdString();
    const std::vector<SKept> converter = lasPoints(dir.filePath("out.las"));

    const std::vector<SKept> expected = sorted(points);
    ASSERT_EQ(viewer.size(), expected.size());
    ASSERT_EQ(converter.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        for (const SKept* p : {&viewer[i], &converter[i]}) {
            EXPECT_NEAR(p->x, expected[i].x, 1e-6);
            EXPECT_NEAR(p->y, expected[i].y, 1e-6);
            EXPECT_NEAR(p->z, expected[i].z, 1e-6);
            if (expected[i].intensity >= 0) {
                EXPECT_EQ(p->intensity, expected[i].intensity);
            }
            EXPECT_EQ(p->cls, expected[i].cls);
        }
        if (expected[i].red > 0) { // a cloud without colour is drawn grey by the viewer
            EXPECT_EQ(viewer[i].red, expected[i].red);
            EXPECT_EQ(viewer[i].blue, expected[i].blue);
            EXPECT_EQ(converter[i].red, expected[i].red);
            EXPECT_EQ(converter[i].green, expected[i].green);
            EXPECT_EQ(converter[i].blue, expected[i].blue);
        }
    }
    const QString notices = r.notices.join("\n");
    if (c.said) {
        EXPECT_THAT(notices.toStdString(), HasSubstr(c.said));
        EXPECT_THAT(said.toStdString(), HasSubstr(c.said));
    } else {
        EXPECT_THAT(notices.toStdString(), Not(HasSubstr("skipped")));
        EXPECT_THAT(said.toStdString(), Not(HasSubstr("WARNING")));
    }
}

INSTANTIATE_TEST_SUITE_P(All, TextFormsInBothPrograms, ::testing::ValuesIn(kTextForms),
                         [](const auto& i) { return std::string(i.param.name); });

// A terrestrial scanner's .pts (a count line, then x y z intensity red green blue, intensities
// from -2048 to 2047): every point reaches both programs. The viewer keeps each intensity as the
// file holds it; the converter's 16-bit field takes them shifted by 2048 into 0..4095, and says
// so. An intensity of 70000 costs no point either: the viewer keeps it, the converter writes
// the nearest its field holds, said.
TEST_F(AsciiConversion, ScannerIntensitiesKeepEveryPointInBothPrograms)
{
    QByteArray scan = "1000\n";
    for (int i = 0; i < 1000; ++i)
        scan += QByteArray::number(500000 + i * 0.25, 'f', 2) + " " + QByteArray::number(5400000 + i % 37) + " "
                + QByteArray::number(100 + i % 11) + " " + QByteArray::number(i * 4 % 4096 - 2048) + " 10 20 30\n";
    const struct {
        const char* file;
        QByteArray text;
        std::function<int(int)> viewerIntensity, writtenIntensity;
        const char* said;
    } cases[] = {
        {"scan.pts", scan, [](int i) { return i * 4 % 4096 - 2048; }, [](int i) { return i * 4 % 4096; },
         "1000 intensity value(s) of a scanner's signed range (-2048 to 2047) shifted by 2048 into 0 to 4095"},
        {"bright.txt", "1 2 3 70000\n4 5 6 12\n", [](int i) { return i == 0 ? 70000 : 12; },
         [](int i) { return i == 0 ? 65535 : 12; },
         "1 intensity value(s) its field cannot hold taken as the nearest it holds, 0 to 65535 (the first, "
         "line 1: \"70000\" as 65535)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = dir.filePath(c.file);
        const Result r = convertText(c.file, c.text);
        ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
        EXPECT_THAT(r.notices.join("\n").toStdString(), Not(HasSubstr("skipped")));
        const std::vector<SKept> viewer = cachePoints(cacheBase);

        QString said;
        ASSERT_TRUE(convertWithCindrel(source, dir.filePath("out.las"), said)) << said.toStdString();
        EXPECT_THAT(said.toStdString(), HasSubstr(c.said));
        EXPECT_THAT(said.toStdString(), Not(HasSubstr("skipped")));
        const std::vector<SKept> written = lasPoints(dir.filePath("out.las"));

        const int n = c.text.count('\n') - (QByteArray(c.file).endsWith(".pts") ? 1 : 0);
        ASSERT_EQ(int(viewer.size()), n);
        ASSERT_EQ(int(written.size()), n);
        for (int i = 0; i < n; ++i) { // in the order of the lines: x grows with them
            ASSERT_EQ(viewer[std::size_t(i)].intensity, c.viewerIntensity(i)) << i;
            ASSERT_EQ(written[std::size_t(i)].intensity, c.writtenIntensity(i)) << i;
        }
    }
}

// One reading of a text's intensities: both programs' caches hold them as the file does
// (fractions, values beyond 16 bits); the converter's LAS holds the nearest whole number its
// field holds, and says so.
TEST_F(AsciiConversion, IntensitiesAreOneReadingInBothCaches)
{
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += QByteArray::number(500000 + i * 0.25, 'f', 2) + " 5400000.00 100.00 "
                + QByteArray::number((i * 37 % 10000) * 1e-4, 'f', 4) + "\n";
    text += "500100.00 5400000.00 100.00 70000\n500101.00 5400000.00 100.00 12.7\n";
    const QString source = dir.filePath("fractions.txt");
    writeText(source, text);
    const Result r = convert(source);
    ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
    const std::vector<SKept> viewer = cachePoints(cacheBase);

    QString said;
    ASSERT_TRUE(convertWithCindrel(source, dir.filePath("converted.cache"), said)) << said.toStdString();
    EXPECT_THAT(said.toStdString(), Not(HasSubstr("intensity")));
    const std::vector<SKept> converter = cachePoints(dir.filePath("converted"));
    ASSERT_EQ(viewer.size(), 202u);
    ASSERT_EQ(converter.size(), viewer.size());
    for (std::size_t i = 0; i < viewer.size(); ++i) {
        EXPECT_EQ(converter[i].realIntensity, viewer[i].realIntensity) << i;
        EXPECT_NEAR(converter[i].x, viewer[i].x, 1e-6) << i;
    }
    EXPECT_EQ(viewer[200].realIntensity, 70000.0);
    const std::optional<SCacheBox> viewerBox = CacheBoxFile::read(cacheBase + ".box");
    const std::optional<SCacheBox> converterBox = CacheBoxFile::read(dir.filePath("converted.box"));
    ASSERT_TRUE(viewerBox && converterBox);
    EXPECT_EQ(converterBox->maxIntensity, viewerBox->maxIntensity);
    EXPECT_EQ(converterBox->maxIntensity, 70000.0f);
    EXPECT_FLOAT_EQ(float(viewer[201].realIntensity), 12.7f);
    EXPECT_FLOAT_EQ(float(viewer[1].realIntensity), 0.0037f);

    ASSERT_TRUE(convertWithCindrel(source, dir.filePath("converted.las"), said)) << said.toStdString();
    EXPECT_THAT(said.toStdString(), HasSubstr("intensity value(s) with a fraction written as the nearest whole number, "
                                              "as its 16-bit field holds them (the first, line 2: \"0.0037\" as 0)"));
    const std::vector<SKept> written = lasPoints(dir.filePath("converted.las"));
    ASSERT_EQ(written.size(), 202u);
    EXPECT_EQ(written[201].intensity, 13);
    EXPECT_EQ(written[200].intensity, 65535);
}

// Colours written as fractions (0 to 1 with a decimal point, "1.0" among them) are fractions of
// full scale in both programs: the converter's LAS holds 0.249 as 16318 of 65535, both caches
// its high byte, and both say how they read them; a stray 1.5 among them is full scale, said,
// the others still fractions. A colour of 12.7 among whole ones is 13, said.
TEST_F(AsciiConversion, ColourFractionsAreFullScaleInBothProgramsAndDecimalsAreSaid)
{
    QByteArray fractions, decimals, ones, stray;
    for (int i = 0; i < 500; ++i) {
        const QByteArray xyz = QByteArray::number(500000 + i * 0.25, 'f', 2) + " 5400000.00 100.00 ";
        fractions += xyz + (i == 0 ? "1 0 1\n" : "0.249 0.926 0.511\n");
        ones += xyz + "1.0 0.0 0.0\n";
        stray += xyz + (i == 0 ? "1 0 1\n" : i == 2 ? "1.5 0.926 0.511\n" : "0.249 0.926 0.511\n");
        decimals += xyz + (i == 1 ? "12.7 20 30\n" : "10 20 30\n");
    }
    const auto fullScale = [](double v) { return int(v * 65535.0 + 0.5); };
    const struct {
        const char* file;
        QByteArray text;
        int las[3];
        const char* said;
    } cases[] = {
        {"fractions.txt", fractions, {fullScale(0.249), fullScale(0.926), fullScale(0.511)},
         "its colours are fractions of full scale, values from 0 to 1 written with a decimal point in its first "
         "lines: read as 0 to 65535"},
        {"ones.txt", ones, {65535, 0, 0}, "its colours are fractions of full scale"},
        {"stray.txt", stray, {fullScale(0.249), fullScale(0.926), fullScale(0.511)},
         "1 red value(s) outside 0 to 1 among colours read as fractions taken as the nearest it holds, 0 or full "
         "scale (the first, line 3: \"1.5\" as 65535)"},
        {"decimals.txt", decimals, {10, 20, 30},
         "1 red value(s) with a fraction written as the nearest whole number, as its 16-bit field holds them (the "
         "first, line 2: \"12.7\" as 13)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = dir.filePath(c.file);
        const Result r = convertText(c.file, c.text);
        ASSERT_EQ(r.converted, 1) << r.errors.join(";").toStdString();
        EXPECT_THAT(r.notices.join("\n").toStdString(), HasSubstr(c.said));
        const std::vector<SKept> viewer = cachePoints(cacheBase);

        QString said;
        const QString stem = QString(c.file).remove(".txt");
        ASSERT_TRUE(convertWithCindrel(source, dir.filePath(stem + ".cache"), said)) << said.toStdString();
        EXPECT_THAT(said.toStdString(), HasSubstr(c.said));
        const std::vector<SKept> cached = cachePoints(dir.filePath(stem));
        ASSERT_TRUE(convertWithCindrel(source, dir.filePath(stem + ".las"), said)) << said.toStdString();
        const std::vector<SKept> written = lasPoints(dir.filePath(stem + ".las"));

        ASSERT_EQ(viewer.size(), 500u);
        ASSERT_EQ(cached.size(), 500u);
        ASSERT_EQ(written.size(), 500u);
        // In the order of the lines: x grows with them.
        const bool sixteen = c.las[0] > 255;
        EXPECT_EQ(written[3].red, c.las[0]);
        EXPECT_EQ(written[3].green, c.las[1]);
        EXPECT_EQ(written[3].blue, c.las[2]);
        for (const std::vector<SKept>* cache : {&viewer, &cached}) {
            EXPECT_EQ((*cache)[3].red, sixteen ? c.las[0] >> 8 : c.las[0]);
            EXPECT_EQ((*cache)[3].green, sixteen ? c.las[1] >> 8 : c.las[1]);
            EXPECT_EQ((*cache)[3].blue, sixteen ? c.las[2] >> 8 : c.las[2]);
        }
        if (sixteen) { // 1 and 0 in a file of fractions: full scale and none
            EXPECT_EQ(written[0].red, 65535);
            EXPECT_EQ(written[0].green, 0);
            EXPECT_EQ(viewer[0].red, 255);
        } else {
            EXPECT_EQ(written[1].red, 13);
            EXPECT_EQ(viewer[1].red, 13);
            EXPECT_EQ(cached[1].red, 13);
        }
    }
}

} // namespace

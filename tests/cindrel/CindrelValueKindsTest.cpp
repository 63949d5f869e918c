// The built program's LAS output says what its values are as its inputs say it: the GPS time
// kind of the times it copies, and one coordinate system however its inputs write it.
#include "CindrelFixtures.h"
#include "support/RegistrySystemTexts.h"
#include "support/TestData.h"

#include "cindrel/GpsTimeMerge.h"
#include "cindrel/lasSystemRecords.h"
#include "cindrel/lasWriteWorker.h"
#include "las/LasCrs.h"
#include "las/LasReader.h"
#include "las/LasWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace cindreltest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// `count` points of format 3 with times, their header's global encoding `encoding`.
void writeTimedLas(const QString& path, int count, std::uint16_t encoding, double x0)
{
    std::vector<LasPoint> points;
    for (int i = 0; i < count; ++i) {
        LasPoint p = lasPoint(x0 + i * 0.5, 5800000 + (i % 10) * 0.5, 100 + i % 3, 10, 2);
        p.gpsTime = (encoding & 1) ? 3.1e8 + i * 1e-3 : 345600.0 + i * 1e-3;
        points.push_back(p);
    }
    LasScaling scaling;
    LasHeader header = LasWriter::newHeader(2, 3, scaling);
    header.globalEncoding = encoding;
    LasWriter writer(QFile::encodeName(path).toStdString(), std::move(header), {});
    writer.writePoints(points.data(), points.size());
    writer.close();
}

// The times are copied: their kind with them, for one output and for one per input.
TEST(CindrelGpsTime, KindIsWrittenAsTheInputsHaveIt)
{
    QTemporaryDir dir(scratchTemplate());
    writeTimedLas(dir.filePath("standard.las"), 50, 1, 500000);
    writeTimedLas(dir.filePath("week.las"), 50, 0, 500100);

    for (const char* input : {"standard", "week"}) {
        SCOPED_TRACE(input);
        const ProgramRun run = runCindrel({"-i", dir.filePath(QStringLiteral("%1.las").arg(input)), "-o", dir.filePath("out.las")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        LasHeader header;
        const std::vector<LasPoint> back = readBack(dir.filePath("out.las"), &header);
        ASSERT_EQ(back.size(), 50u);
        EXPECT_EQ(header.globalEncoding & 1, QByteArray(input) == "standard" ? 1 : 0);
        EXPECT_DOUBLE_EQ(back[7].gpsTime, QByteArray(input) == "standard" ? 3.1e8 + 7e-3 : 345600.0 + 7e-3);
        EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("GPS time")));
    }

    const ProgramRun each =
        runCindrel({"-i", dir.filePath("standard.las"), dir.filePath("week.las"), "-o", dir.filePath("*.las")});
    ASSERT_EQ(each.exitCode, 0) << each.err.toStdString();
    LasHeader standard, week;
    readBack(dir.filePath("standard_exported.las"), &standard);
    readBack(dir.filePath("week_exported.las"), &week);
    EXPECT_EQ(standard.globalEncoding & 1, 1);
    EXPECT_EQ(week.globalEncoding & 1, 0);
}

// A merge of the two kinds declares GPS week time, which every point can be given, whichever
// input comes first: the standard times are written as seconds of their week, the week times
// copied, and that is said.
TEST(CindrelGpsTime, MergeOfTwoKindsIsWrittenInWeekTime)
{
    QTemporaryDir dir(scratchTemplate());
    writeTimedLas(dir.filePath("week.las"), 40, 0, 500000);
    writeTimedLas(dir.filePath("standard.las"), 40, 1, 500100);
    writeFile(dir.filePath("notime.txt"), "500050 5800000 100\n500051 5800000 100\n");
    // 3.1e8 s of adjusted standard time is 1.31e9 s from the GPS epoch: week 2166 and 3200 s.
    constexpr double kWeekSecondsOfFirst = 3200.0;

    for (const bool weekFirst : {true, false}) {
        SCOPED_TRACE(weekFirst ? "week time first" : "standard time first");
        const QString first = dir.filePath(weekFirst ? "week.las" : "standard.las");
        const QString second = dir.filePath(weekFirst ? "standard.las" : "week.las");
        const ProgramRun run =
            runCindrel({"-i", dir.filePath("notime.txt"), first, second, "-o", dir.filePath("merged.las")});

        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        LasHeader header;
        const std::vector<LasPoint> back = readBack(dir.filePath("merged.las"), &header);
        ASSERT_EQ(back.size(), 82u);
        EXPECT_EQ(header.globalEncoding & 1, 0);
        const std::size_t week = weekFirst ? 2 : 42, standard = weekFirst ? 42 : 2;
        for (int i : {0, 7, 39}) {
            EXPECT_DOUBLE_EQ(back[week + std::size_t(i)].gpsTime, 345600.0 + i * 1e-3) << i;
            EXPECT_NEAR(back[standard + std::size_t(i)].gpsTime, kWeekSecondsOfFirst + i * 1e-3, 1e-7) << i;
        }
        EXPECT_THAT(run.err.toStdString(),
                    HasSubstr(QStringLiteral("the inputs count GPS time in two ways (adjusted standard GPS time: %1; "
                                             "seconds of the GPS week: %2); the week of %2 is not known, so the output "
                                             "declares GPS week time and the times of %1 are written as seconds of "
                                             "their week (the week itself is not kept)")
                                  .arg(dir.filePath("standard.las"), dir.filePath("week.las"))
                                  .toStdString()));
    }
}

// Real files of the two kinds: a LAS 1.2 survey in week time beside a LAS 1.4 one in standard
// time. Every time of the merge is its point's second of the week, the week time's as it was.
TEST(CindrelGpsTime, RealSurveysOfTwoKindsMergeInWeekTime)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    const QString week = QString::fromStdString(vxtest::sharedFile("las/laspy-simple.las").string());
    const QString standard = QString::fromStdString(vxtest::sharedFile("las/pdal-test1_4.las").string());
    LasHeader weekHeader, standardHeader;
    const std::vector<LasPoint> weekPoints = readBack(week, &weekHeader);
    const std::vector<LasPoint> standardPoints = readBack(standard, &standardHeader);
    ASSERT_EQ(weekHeader.globalEncoding & 1, 0);
    ASSERT_EQ(standardHeader.globalEncoding & 1, 1);

    const ProgramRun run = runCindrel({"-i", week, standard, "-o", dir.filePath("merged.las")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("the output declares GPS week time"));
    LasHeader header;
    const std::vector<LasPoint> back = readBack(dir.filePath("merged.las"), &header);
    ASSERT_EQ(back.size(), weekPoints.size() + standardPoints.size());
    EXPECT_EQ(header.globalEncoding & 1, 0);
    for (std::size_t i = 0; i < weekPoints.size(); ++i)
        ASSERT_EQ(back[i].gpsTime, weekPoints[i].gpsTime) << i;
    for (std::size_t i = 0; i < standardPoints.size(); ++i) {
        // Seconds since the GPS epoch, less their whole weeks, counted in long double.
        const long double since = static_cast<long double>(standardPoints[i].gpsTime) + 1e9L;
        const double seconds = double(since - 604800.0L * std::floor(since / 604800.0L));
        ASSERT_NEAR(back[weekPoints.size() + i].gpsTime, seconds, 1e-6) << i;
        ASSERT_GE(back[weekPoints.size() + i].gpsTime, 0.0);
        ASSERT_LT(back[weekPoints.size() + i].gpsTime, 604800.0);
    }
}

// Standard times before the GPS epoch's billionth second (negative) and on a week's edge.
TEST(CindrelGpsTime, StandardTimeGivesTheSecondsOfItsWeek)
{
    struct Case {
        double standard, week;
    };
    const Case cases[] = {{0.0, 265600.0},           {-265600.0, 0.0},     {339200.0, 0.0},
                          {339199.5, 604799.5},     {-1e9, 0.0},          {3.1e8 + 0.123456, 3200.123456}};
    for (const Case& c : cases)
        EXPECT_NEAR(weekSecondsOfStandardTime(c.standard), c.week, 1e-7) << c.standard;
}

std::vector<LasVlr> wktRecord(const QByteArray& wkt)
{
    std::vector<std::uint8_t> text(wkt.begin(), wkt.end());
    text.push_back(0);
    return {LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt, "OGC WKT", std::move(text))};
}

// The CS92 system (EPSG 2180) as a WKT of other names and no identifiers.
const QByteArray kCs92Wkt =
    R"(PROJCS["Poland CS92",GEOGCS["ETRF2000 Poland",DATUM["ETRF2000 PL",SPHEROID["GRS80",6378137,)"
    R"(298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
    R"(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",19],)"
    R"(PARAMETER["scale_factor",0.9993],PARAMETER["false_easting",500000],PARAMETER["false_northing",-5300000],)"
    R"(UNIT["metre",1]])";

std::vector<LasVlr> systemOf(const QString& path)
{
    LasReader reader(QFile::encodeName(path).toStdString());
    return reader.vlrs();
}

// GeoTIFF keys of EPSG 2180 beside the same system in keys and a WKT of its own words: one
// system, kept; beside another system's WKT (EPSG 2177's zone), two, and said.
TEST(CindrelCoordinateSystem, OneSystemInTwoFormsIsOne)
{
    QTemporaryDir dir(scratchTemplate());
    const std::vector<LasVlr> keys = lasSystemRecords::geoKeyRecords(2180, false);
    std::vector<LasVlr> both = keys;
    for (LasVlr& v : wktRecord(kCs92Wkt))
        both.push_back(std::move(v));
    std::vector<LasPoint> points;
    for (int i = 0; i < 30; ++i)
        points.push_back(lasPoint(500000 + i, 300000 + i, 100, 10, 2));
    writeLas(dir.filePath("keys.las"), points, 3, 0.01, keys);
    writeLas(dir.filePath("both.las"), points, 3, 0.01, both);

    const ProgramRun run = runCindrel({"-i", dir.filePath("keys.las"), dir.filePath("both.las"), "-o", dir.filePath("one.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("different coordinate systems")));
    std::vector<std::string> warnings;
    EXPECT_EQ(LasCrs::fromRecords(systemOf(dir.filePath("one.las")), {}, "", warnings).epsgCode(), 2180);

    QByteArray zone = kCs92Wkt;
    zone.replace("PARAMETER[\"central_meridian\",19]", "PARAMETER[\"central_meridian\",18]");
    std::vector<LasVlr> other = keys;
    other.clear();
    for (LasVlr& v : wktRecord(zone))
        other.push_back(std::move(v));
    writeLas(dir.filePath("other.las"), points, 3, 0.01, other);
    const ProgramRun two = runCindrel({"-i", dir.filePath("keys.las"), dir.filePath("other.las"), "-o", dir.filePath("two.las")});
    ASSERT_EQ(two.exitCode, 0) << two.err.toStdString();
    EXPECT_THAT(two.err.toStdString(), HasSubstr("the inputs declare different coordinate systems"));
}

// A WKT under the registry's identifier of the keys' code beside those keys: one system where
// it is the registry's definition of the code (alone or after the keys), two where it is
// another under the same identifier (another meridian).
TEST(CindrelCoordinateSystem, RegistryIdentifierIsTheKeysSystemOnlyByItsDefinition)
{
    const QByteArray registry = QString::fromLatin1(vxtest::kCs92Wkt1).arg(QString()).toLatin1();
    QByteArray otherMeridian = registry;
    otherMeridian.replace("PARAMETER[\"central_meridian\",19]", "PARAMETER[\"central_meridian\",18]");
    struct Case {
        const char* name;
        QByteArray wkt;
        bool wktFirst;
        bool one;
    };
    const Case cases[] = {{"registry after keys", registry, false, true},
                          {"registry before keys", registry, true, true},
                          {"another meridian after keys", otherMeridian, false, false},
                          {"another meridian before keys", otherMeridian, true, false}};
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> points;
    for (int i = 0; i < 30; ++i)
        points.push_back(lasPoint(500000 + i, 300000 + i, 100, 10, 2));
    writeLas(dir.filePath("keys.las"), points, 3, 0.01, lasSystemRecords::geoKeyRecords(2180, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLas(dir.filePath("wkt.las"), points, 3, 0.01, wktRecord(c.wkt));
        const QString keys = dir.filePath("keys.las"), wkt = dir.filePath("wkt.las");
        const ProgramRun run = runCindrel({"-i", c.wktFirst ? wkt : keys, c.wktFirst ? keys : wkt, "-o",
                                           dir.filePath("out.las")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err.contains("the inputs declare different coordinate systems"), !c.one) << run.err.toStdString();
        std::vector<std::string> warnings;
        EXPECT_EQ(LasCrs::fromRecords(systemOf(dir.filePath("out.las")), {}, "", warnings).epsgCode(),
                  c.one ? std::optional<int>(2180) : std::nullopt);
    }
}

// One colour depth an output: a LAS of 16-bit colours merged with a text of 8-bit ones holds
// the text's as 16-bit ones (255 as 65535), said; a merge of 8-bit ones alone stays 8-bit.
TEST(CindrelColourDepth, EightBitColoursBesideSixteenBitOnesAreScaled)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> wide;
    for (int i = 0; i < 20; ++i)
        wide.push_back(lasPoint(500000 + i, 5800000, 100, 10, 2, 40000, 20000 + i, 1000));
    writeLas(dir.filePath("wide.las"), wide);
    writeFile(dir.filePath("narrow.txt"), "500100 5800000 100 7 255 128 0\n500101 5800000 100 7 10 20 30\n");
    writeFile(dir.filePath("narrow2.txt"), "500200 5800000 100 7 200 100 50\n");

    const ProgramRun run = runCindrel({"-i", dir.filePath("wide.las"), dir.filePath("narrow.txt"), "-o", dir.filePath("merged.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<LasPoint> back = readBack(dir.filePath("merged.las"));
    ASSERT_EQ(back.size(), 22u);
    EXPECT_EQ(back[0].red, 40000);
    EXPECT_EQ(back[20].red, 65535);
    EXPECT_EQ(back[20].green, 128 * 257);
    EXPECT_EQ(back[21].blue, 30 * 257);
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QStringLiteral("the 8-bit colours of %1 are written as 16-bit ones (times 257), as the output "
                                         "holds the 16-bit colours of %2")
                              .arg(dir.filePath("narrow.txt"), dir.filePath("wide.las"))
                              .toStdString()));

    const ProgramRun narrow =
        runCindrel({"-i", dir.filePath("narrow.txt"), dir.filePath("narrow2.txt"), "-o", dir.filePath("narrow.las")});
    ASSERT_EQ(narrow.exitCode, 0) << narrow.err.toStdString();
    const std::vector<LasPoint> kept = readBack(dir.filePath("narrow.las"));
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].red, 255);
    EXPECT_EQ(kept[2].red, 200);
    EXPECT_THAT(narrow.err.toStdString(), Not(HasSubstr("8-bit colours")));
}

} // namespace

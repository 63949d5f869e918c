// The converter on a Turkish or Azerbaijani desktop writes the bytes it writes under C: the
// C library's character rules (where tolower('I') is not 'i') never reach PROJ's matching of
// a survey's datum name, nor anything else the outputs hold.
#include "CindrelFixtures.h"
#include "support/MadeLocale.h"

#include "las/LasReader.h"
#include "las/LasVlr.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cindreltest;
using ::testing::HasSubstr;

namespace {

// NAD83(2011) / UTM zone 10N, its datum named in capitals and without its code, as some
// writers spell it: PROJ finds the datum by a match of names that ignores case, where each "I"
// of the name meets an "i" of the registry's.
const char kNad83Utm10[] =
    R"wkt(PROJCS["NAD83(2011) / UTM zone 10N",GEOGCS["NAD83(2011)",DATUM["NAD83_NATIONAL_SPATIAL_REFERENCE_SYSTEM_2011",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",-123],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1],AXIS["Easting",EAST],AXIS["Northing",NORTH]])wkt";

struct Desktop {
    const char* name;
    const char* locale;           // made where missing
    std::vector<const char*> env; // as the desktop sets it; an empty value unsets the variable
};

// The suite's own LC_NUMERIC (a decimal comma) stays where a desktop sets only LANG or LC_CTYPE.
const Desktop kDesktops[] = {
    {"TurkishLanguage", "tr_TR.UTF-8", {"LC_ALL=", "LC_CTYPE=", "LANG=tr_TR.UTF-8"}},
    {"TurkishEverything", "tr_TR.UTF-8", {"LC_ALL=tr_TR.UTF-8"}},
    {"TurkishCharactersOnly", "tr_TR.UTF-8", {"LC_ALL=", "LANG=C.UTF-8", "LC_CTYPE=tr_TR.UTF-8"}},
    {"AzerbaijaniLanguage", "az_AZ.UTF-8", {"LC_ALL=", "LC_CTYPE=", "LANG=az_AZ.UTF-8"}},
    {"AzerbaijaniEverything", "az_AZ.UTF-8", {"LC_ALL=az_AZ.UTF-8"}},
};

QStringList environmentOf(const std::vector<const char*>& env)
{
    QStringList list;
    for (const char* variable : env)
        list << QString::fromLatin1(variable);
    return list;
}

class CindrelOnADesktop : public ::testing::TestWithParam<Desktop> {};

} // namespace

TEST_P(CindrelOnADesktop, WritesTheBytesItWritesUnderC)
{
    const Desktop& desktop = GetParam();
    std::string why;
    if (!vxtest::madeLocale(desktop.locale, &why))
        GTEST_SKIP() << why;
    QTemporaryDir dir(scratchTemplate());
    ASSERT_TRUE(dir.isValid());
    const std::string wkt(kNad83Utm10);
    std::vector<std::uint8_t> record(wkt.begin(), wkt.end());
    record.push_back(0);
    const QString in = dir.filePath(QStringLiteral("in.las"));
    writeLas(in, {lasPoint(566000.25, 5244000.5, 312.75, 17, 2), lasPoint(566100.5, 5244100.25, 1788.5, 90, 6)}, 3,
             0.01, {LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt, "OGC WKT", std::move(record))});

    for (const char* output : {"out.las", "out.laz", "out.txt"}) {
        SCOPED_TRACE(output);
        const QString inC = dir.filePath(QStringLiteral("c-") + QLatin1String(output));
        const QString onDesktop = dir.filePath(QStringLiteral("desktop-") + QLatin1String(output));
        ProgramRun run = runCindrel({"-i", in, "-o", inC}, QString(), {"LC_ALL=C"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        run = runCindrel({"-i", in, "-o", onDesktop}, QString(), environmentOf(desktop.env));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QByteArray expected = readFile(inC);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_TRUE(readFile(onDesktop) == expected) << "the output differs from the one written under C";
        if (QByteArray(output) != "out.txt") {
            const std::string declared = LasReader(QFile::encodeName(onDesktop).toStdString()).crs().wkt;
            // The registry's datum, found by its name.
            EXPECT_THAT(declared, HasSubstr(R"(DATUM["NAD83_National_Spatial_Reference_System_2011")"));
            EXPECT_THAT(declared, HasSubstr(R"(AUTHORITY["EPSG","1116"])"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, CindrelOnADesktop, ::testing::ValuesIn(kDesktops),
                         [](const auto& i) { return std::string(i.param.name); });

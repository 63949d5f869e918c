// Conversions through PROJ with the tables generated at build time, checked against PROJ's
// own command-line converter cs2cs (package proj-bin), run by the test itself.
#include "Tools/CoordsysInfo.h"

#include "CoordsysTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace coordstest;
using ::testing::IsEmpty;

namespace {

// cs2cs works in the registry's axis order (latitude first for EPSG:4326, northing first for
// 2180 and 2177); the service always has x = easting or longitude.
bool cs2cs(int from, int to, double x, double y, bool fromNorthingFirst, bool toNorthingFirst,
           double* outX, double* outY, QString* error)
{
    const QString program = QStandardPaths::findExecutable("cs2cs");
    if (program.isEmpty()) {
        *error = "cs2cs not found (package proj-bin)";
        return false;
    }
    QProcess process;
    process.start(program, {"-f", "%.10f", QString("EPSG:%1").arg(from), QString("EPSG:%1").arg(to)});
    const double a = fromNorthingFirst ? y : x;
    const double b = fromNorthingFirst ? x : y;
    process.write(QString("%1 %2\n").arg(a, 0, 'f', 10).arg(b, 0, 'f', 10).toLatin1());
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *error = "cs2cs failed: " + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    const QStringList fields = QString::fromLatin1(process.readAllStandardOutput())
                                   .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    bool okA = false, okB = false;
    const double first = fields.value(0).toDouble(&okA);
    const double second = fields.value(1).toDouble(&okB);
    if (!okA || !okB) {
        *error = "cs2cs output not understood: " + fields.join(' ');
        return false;
    }
    *outX = toNorthingFirst ? second : first;
    *outY = toNorthingFirst ? first : second;
    return true;
}

double toleranceFor(int epsg)
{
    return epsg == 4326 ? 1e-9 : 1e-4;  // degrees, metres
}

class CoordsysInfoProj : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(info.Initialize()); }
    CoordsysInfo info;
};

struct ConversionCase {
    const char* name;
    int external;
    int active;
    double x, y;  // in the external system, x = easting or longitude
};

class CoordsysInfoMatchesCs2cs : public CoordsysInfoProj,
                                 public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(CoordsysInfoMatchesCs2cs, InBothDirections)
{
    const ConversionCase& c = GetParam();
    LogCapture log;
    ASSERT_TRUE(info.SetActive(c.active));

    double ax = 0, ay = 0;
    ASSERT_TRUE(info.coordsFromExternal(c.x, c.y, c.external, &ax, &ay)) << log.taken().join('\n').toStdString();
    double ex = 0, ey = 0;
    QString error;
    ASSERT_TRUE(cs2cs(c.external, c.active, c.x, c.y, info.IsXVertical(c.external),
                      info.IsXVertical(c.active), &ex, &ey, &error))
        << error.toStdString();
    EXPECT_NEAR(ax, ex, toleranceFor(c.active));
    EXPECT_NEAR(ay, ey, toleranceFor(c.active));

    double bx = 0, by = 0;
    ASSERT_TRUE(info.coordsToExternal(ax, ay, c.external, &bx, &by));
    ASSERT_TRUE(cs2cs(c.active, c.external, ax, ay, info.IsXVertical(c.active),
                      info.IsXVertical(c.external), &ex, &ey, &error))
        << error.toStdString();
    EXPECT_NEAR(bx, ex, toleranceFor(c.external));
    EXPECT_NEAR(by, ey, toleranceFor(c.external));
    EXPECT_NEAR(bx, c.x, toleranceFor(c.external));  // and back where it started
    EXPECT_NEAR(by, c.y, toleranceFor(c.external));
    EXPECT_THAT(log.taken(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Epsg, CoordsysInfoMatchesCs2cs,
    ::testing::Values(
        ConversionCase{"Wgs84ToCs92", 4326, 2180, 21.0, 52.2},
        ConversionCase{"Cs92ToWgs84", 2180, 4326, 636640.467, 483432.201},
        ConversionCase{"Wgs84ToCs2000Zone6", 4326, 2177, 18.6, 54.35},
        ConversionCase{"Cs2000Zone6ToCs92", 2177, 2180, 6539011.45, 6024575.99},
        ConversionCase{"Wgs84ToUtm33", 4326, 32633, 15.0, 52.0},
        ConversionCase{"Utm33ToCs92", 32633, 2180, 500000.0, 5761038.21},
        ConversionCase{"Cs92ToUtm33", 2180, 32633, 250000.0, 600000.0},
        ConversionCase{"Utm33ToCs2000Zone6", 32633, 2177, 640000.0, 6020000.0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(CoordsysInfoProj, NorthingFirstSystemsStillGiveEastingAsX)
{
    ASSERT_TRUE(info.IsXVertical(2180));
    ASSERT_TRUE(info.IsXVertical(4326));
    ASSERT_TRUE(info.SetActive(4326));
    double lon = 0, lat = 0;
    ASSERT_TRUE(info.coordsFromExternal(636640.467013033, 483432.200828122, 2180, &lon, &lat));
    EXPECT_NEAR(lon, 21.0, 1e-8);
    EXPECT_NEAR(lat, 52.2, 1e-8);

    double e = 0, n = 0;
    ASSERT_TRUE(info.coordsToExternal(18.0, 54.0, 2177, &e, &n));
    EXPECT_NEAR(e, 6500000.0, 1e-3);  // on the zone's central meridian: the false easting
    EXPECT_GT(n, 5900000.0);
}

TEST_F(CoordsysInfoProj, RegistryDefinitionsWithNorthingFirstAxesKeepEastingAsX)
{
    // Definitions by registry code carry the registry's axis order (latitude first for 4326,
    // northing first for 2180): the results must not change with the definition's form.
    TableDir files("# CS92 by code\n<2180> EPSG:2180 <>\n# WGS 84 by code\n<4326> EPSG:4326 <>\n",
                   "ne: 2180 4326\n");
    CoordsysInfo byCode;
    byCode.setApplicationDirectory(files.path());
    ASSERT_TRUE(byCode.Initialize());
    ASSERT_TRUE(byCode.SetActive(4326));
    ASSERT_TRUE(info.SetActive(4326));

    double x = 0, y = 0, ex = 0, ey = 0;
    ASSERT_TRUE(byCode.coordsToExternal(21.0, 52.2, 2180, &x, &y));
    ASSERT_TRUE(info.coordsToExternal(21.0, 52.2, 2180, &ex, &ey));
    EXPECT_NEAR(x, ex, 1e-6);
    EXPECT_NEAR(y, ey, 1e-6);
    ASSERT_TRUE(byCode.coordsFromExternal(ex, ey, 2180, &x, &y));
    EXPECT_NEAR(x, 21.0, 1e-9);
    EXPECT_NEAR(y, 52.2, 1e-9);
}

TEST_F(CoordsysInfoProj, GeographicActiveRoundTripAndTableAgreesWithPoints)
{
    ASSERT_TRUE(info.SetActive(4326));
    const double in[9] = {21.0, 52.2, 110.5, 18.6, 54.35, -3.0, 15.0, 52.0, 0.0};
    double projected[9] = {0, 0, -7, 0, 0, -8, 0, 0, -9};
    ASSERT_TRUE(info.coordsToExternalTable(in, 3, 2180, false, projected));
    for (int i = 0; i < 3; ++i) {
        double x = 0, y = 0;
        ASSERT_TRUE(info.coordsToExternal(in[3 * i], in[3 * i + 1], 2180, &x, &y));
        EXPECT_DOUBLE_EQ(projected[3 * i], x);
        EXPECT_DOUBLE_EQ(projected[3 * i + 1], y);
        EXPECT_EQ(projected[3 * i + 2], -7 - i);  // z untouched without convertZ
    }

    double back[9] = {};
    ASSERT_TRUE(info.coordsFromExternalTable(projected, 3, 2180, true, back));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back[3 * i], in[3 * i], 1e-9);
        EXPECT_NEAR(back[3 * i + 1], in[3 * i + 1], 1e-9);
        EXPECT_NEAR(back[3 * i + 2], -7 - i, 1e-6);  // same datum: heights pass through
    }
}

TEST_F(CoordsysInfoProj, PreparedSourceGivesTheSameAsItsCode)
{
    ASSERT_TRUE(info.SetActive(2180));
    const projPJ wgs84 = info.getProjPJ(4326);
    ASSERT_NE(wgs84, nullptr);
    double ax = 0, ay = 0, bx = 0, by = 0;
    ASSERT_TRUE(info.coordsFromExternal(21.0, 52.2, wgs84, &ax, &ay));
    ASSERT_TRUE(info.coordsFromExternal(21.0, 52.2, 4326, &bx, &by));
    EXPECT_DOUBLE_EQ(ax, bx);
    EXPECT_DOUBLE_EQ(ay, by);

    // A prepared system may outlive the service that made it.
    projPJ kept;
    {
        CoordsysInfo other;
        ASSERT_TRUE(other.Initialize());
        kept = other.getProjPJ(4326);
    }
    ASSERT_TRUE(info.coordsFromExternal(21.0, 52.2, kept, &ax, &ay));
    EXPECT_DOUBLE_EQ(ax, bx);
}

TEST_F(CoordsysInfoProj, DatumShiftIsApplied)
{
    // CH1903+ / LV95 carries its shift to WGS 84: the Zimmerwald origin of the Swiss grid
    // lands more than 100 m from where the same numbers without the shift would.
    ASSERT_TRUE(info.SetActive(4326));
    double lon = 0, lat = 0;
    ASSERT_TRUE(info.coordsFromExternal(2600000.0, 1200000.0, 2056, &lon, &lat));
    double ex = 0, ey = 0;
    QString error;
    ASSERT_TRUE(cs2cs(2056, 4326, 2600000.0, 1200000.0, false, true, &ex, &ey, &error))
        << error.toStdString();
    EXPECT_NEAR(lon, ex, 5e-5);  // cs2cs may pick a finer transformation: a few metres
    EXPECT_NEAR(lat, ey, 5e-5);
}

} // namespace

// The unit every length, area and density is labelled with follows the active system:
// international feet (Oregon Lambert), US survey feet (North Carolina), metres, degrees.
TEST_F(CoordsysInfoProj, TheActiveSystemsLinearUnitLabelsLengthsAreasAndDensities)
{
    struct Case {
        int epsg;
        const char* length;
        const char* area;
        const char* density;
        double metres;
    };
    const Case cases[] = {{2994, "ft", "ft²", "pts/ft²", 0.3048},
                          {2264, "US survey ft", "US survey ft²", "pts/US survey ft²", 1200.0 / 3937.0},
                          {2180, "m", "m²", "pts/m²", 1.0},
                          {4326, "°", "°²", "pts/°²", 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epsg);
        ASSERT_TRUE(info.SetActive(c.epsg));
        const LinearUnit& unit = info.linearUnit();
        EXPECT_EQ(unit.length(), QString::fromUtf8(c.length));
        EXPECT_EQ(unit.area(), QString::fromUtf8(c.area));
        EXPECT_EQ(unit.density(), QString::fromUtf8(c.density));
        EXPECT_NEAR(unit.metres, c.metres, 1e-12);
    }
}

// With no system active, lengths are in the one unit every opened cloud declares; clouds that
// declare none, or differing ones, leave it unknown ("units"), never metres by default. An
// active system decides whatever the clouds declare.
TEST_F(CoordsysInfoProj, WithNoSystemActiveTheUnitIsTheOneTheCloudsDeclare)
{
    const std::optional<LinearUnit> feet = LinearUnit{"ft", 0.3048}, metres = LinearUnit{"m", 1.0};
    struct Case {
        const char* name;
        std::vector<std::optional<LinearUnit>> declared;
        const char* length;
    };
    const Case cases[] = {
        {"no cloud open", {}, "m"},
        {"two clouds in feet", {feet, feet}, "ft"},
        {"one in metres", {metres}, "m"},
        {"feet beside a cloud that declares nothing", {feet, std::nullopt}, "units"},
        {"feet beside metres", {feet, metres}, "units"},
        {"a cloud that declares nothing", {std::nullopt}, "units"},
    };
    info.ClearActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info.setDeclaredUnits([&c] { return c.declared; });
        EXPECT_EQ(info.linearUnit().length(), QString::fromUtf8(c.length));
    }
    ASSERT_TRUE(info.SetActive(2180));
    info.setDeclaredUnits([&] { return std::vector<std::optional<LinearUnit>>{feet}; });
    EXPECT_EQ(info.linearUnit().length(), "m");
}

// Every PROJ context of the program opens files only inside PROJ's data directories, the one
// way outside files are opened, and makes no request, whatever PROJ_NETWORK says: a definition
// naming an init file, grids or an address (a pipe, the standard input, a port on 127.0.0.1)
// fails without waiting or connecting, while PROJ's own data reads as before.
#include "Common/ProjContext.h"
#include "Tools/ProjIdentify.h"
#include "Tools/ProjSession.h"

#include "support/HostileFiles.h"
#include "support/WatchedPort.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

TEST(ProjContext, DefinitionsReachNoFileOutsidePROJsDataAndNoAddress)
{
    // Before PROJ reads its settings, as a GIS user's environment has it.
    qputenv("PROJ_NETWORK", "ON");
    QTemporaryDir dir;
    const QString fifo = dir.filePath("system.fifo");
    VXTEST_MAKE_HOSTILE_OR_SKIP(vxtest::Hostile::Pipe, fifo);
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    const QString address = QStringLiteral("http://127.0.0.1:%1/crs").arg(port.port());
    const QString definitions[] = {
        "+init=" + fifo + ":1 +type=crs",
        "+proj=longlat +init=/proc/self/fd/0:1 +type=crs",
        "+init=" + address + ":1 +type=crs",
        "+proj=longlat +ellps=GRS80 +nadgrids=" + address + "/g.tif +type=crs",
        "+proj=longlat +ellps=GRS80 +geoidgrids=" + fifo + " +type=crs",
    };
    ProjSession session;
    const projPJ wgs84 = session.prepare(QStringLiteral("EPSG:4326"));
    ASSERT_TRUE(wgs84);
    for (const QString& definition : definitions) {
        SCOPED_TRACE(definition.toStdString());
        const vxtest::PipeWatchdog watchdog({fifo});
        const EpsgIdentity identity = identifyEpsg(definition);
        // Grids are opened when a conversion is built and run.
        if (const projPJ system = session.prepare(definition)) {
            double x = 19.9, y = 50.1, z = 200;
            QString error;
            (void)session.transform(system, wgs84, 1, &x, &y, &z, &error);
        }
        EXPECT_FALSE(watchdog.fired()) << "PROJ waited in the open of the pipe";
        if (definition.contains(QLatin1String("+init="))) {
            EXPECT_FALSE(identity.error.isEmpty());
        }
        EXPECT_EQ(port.connections(), 0);
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();
    }
    // PROJ's own data: its database and the grids it installs.
    EXPECT_EQ(identifyEpsg(QStringLiteral("EPSG:2180")).horizontal, 2180);
    EXPECT_TRUE(makeProjContext());
    qunsetenv("PROJ_NETWORK");
}

// A definition is the registry's system when it differs from it only in names and in the order
// of its axes (the ESRI form gives a northing-first system easting first), as two definitions are
// judged one system; a definition of other parameters is none, however near.
TEST(ProjIdentify, ASystemGivenEastingFirstIsTheRegistrysSystem)
{
    const QString esri2180 = QStringLiteral(
        R"(PROJCS["ETRS_1989_Poland_CS92",GEOGCS["ETRF2000-PL",DATUM["D_ETRF2000_Poland",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",-5300000.0],PARAMETER["Central_Meridian",19.0],PARAMETER["Scale_Factor",0.9993],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])");
    // The same, as our context writes it back (WKT1 of GDAL's form, easting first, no identifier).
    const QString written2180 = QStringLiteral(
        R"(PROJCS["ETRF2000-PL / CS92",GEOGCS["ETRF2000-PL",DATUM["ETRF2000_Poland",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",19],PARAMETER["scale_factor",0.9993],PARAMETER["false_easting",500000],PARAMETER["false_northing",-5300000],UNIT["metre",1],AXIS["Easting",EAST],AXIS["Northing",NORTH]])");
    QString siteGrid = written2180;
    siteGrid.replace(QLatin1String("PARAMETER[\"central_meridian\",19]"), QLatin1String("PARAMETER[\"central_meridian\",19.5]"));
    const struct {
        const char* name;
        QString definition;
        int code;
    } cases[] = {{"ESRI", esri2180, 2180}, {"written back", written2180, 2180}, {"another meridian", siteGrid, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EpsgIdentity identity = identifyEpsg(c.definition);
        EXPECT_TRUE(identity.error.isEmpty()) << identity.error.toStdString();
        EXPECT_EQ(identity.horizontal, c.code);
        EXPECT_FALSE(identity.geographic);
        EXPECT_EQ(sameCoordinateSystem(c.definition, QStringLiteral("EPSG:2180")), c.code == 2180);
    }
}

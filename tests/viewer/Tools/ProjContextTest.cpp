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

// Files a project names choose nothing, end to end in the VexalViewer program: a project whose
// marker file (.kml) and raster (.tif) are GDAL virtual documents pointing at a port of this
// test, and whose mission file is a named pipe, opens, is drawn and closes; nothing connects
// to the port, the log says which files were refused, and the pipe never held the window.
// Skips without a display.
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "ViewerRun.h"

#include "support/WatchedPort.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void write(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

} // namespace

TEST(OutsideFilesProgram, VirtualDocumentsConnectNowhereAndAPipedMissionFreezesNothing)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    const QString url = QStringLiteral("/vsicurl/http://127.0.0.1:%1/").arg(port.port());
    const SampleSurveyOptions options = generatedSurveyOptions(5000);
    const QString survey = writeGeneratedSurvey(dir, options);

    const QString markers = dir.filePath("marks.kml");
    write(markers, QStringLiteral("<OGRVRTDataSource>\n <OGRVRTLayer name=\"marks\">\n"
                                  "  <SrcDataSource>%1marks.kml</SrcDataSource>\n </OGRVRTLayer>\n"
                                  "</OGRVRTDataSource>\n")
                       .arg(url));
    const QString raster = dir.filePath("ortho.tif");
    write(raster, QStringLiteral("<VRTDataset rasterXSize=\"4\" rasterYSize=\"4\">\n"
                                 " <GeoTransform>%1, 1, 0, %2, 0, -1</GeoTransform>\n"
                                 " <VRTRasterBand dataType=\"Byte\" band=\"1\">\n"
                                 "  <SimpleSource><SourceFilename>%3tile.tif</SourceFilename>\n"
                                 "   <SourceBand>1</SourceBand></SimpleSource>\n"
                                 " </VRTRasterBand>\n</VRTDataset>\n")
                      .arg(options.originX)
                      .arg(options.originY)
                      .arg(url));
    QDir().mkpath(dir.filePath("mission"));
    const QString mission = dir.filePath("mission/run.mis");
    ASSERT_EQ(::mkfifo(QFile::encodeName(mission).constData(), 0600), 0);

    const QString project = dir.filePath("outside.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        // KML is read only under an active system: without one the file would not be opened at all.
        qs.setValue("CoordinateSystem/EPSGCode", 32633);
        qs.beginWriteArray("Marker files");
        qs.setArrayIndex(0);
        qs.setValue("markers", markers);
        qs.endArray();
        qs.beginWriteArray("Images");
        qs.setArrayIndex(0);
        qs.setValue("image", raster);
        qs.endArray();
        qs.setValue("Mission/MissionFile", mission);
        qs.sync();
    }
    const QString log = dir.filePath("viewer.log");
    const QString picture = dir.filePath("window.png");
    // A window held by the pipe would never be pictured: the run would end by this limit.
    const ViewerRun run =
        runViewer(dir.filePath("home"), {"-l", log, "--screenshot", picture, project, survey}, 180000);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the window froze" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_TRUE(QFile::exists(picture));
    EXPECT_EQ(port.connections(), 0) << "a file the project names made a connection";

    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(logFile.readAll());
    EXPECT_TRUE(said.contains("Open failed. " + markers + ": not a file of the KML format"))
        << said.split('\n').filter("marks.kml").join('\n').toStdString();
    EXPECT_TRUE(said.contains(raster + ": not a file of the GTiff format")) << said.right(6000).toStdString();
    EXPECT_TRUE(said.contains("Unable to open file: " + mission + "\nIt is not a regular file"))
        << said.right(6000).toStdString();
}

// Files a project names choose nothing, end to end in the VexalViewer program: a project whose
// marker file (.kml) and raster (.tif) are GDAL virtual documents pointing at a port of this
// test, and whose mission file is a named pipe, opens, is drawn and closes; nothing connects
// to the port, the log says which files were refused, and the pipe never held the window.
// Marker files that are no marker files are named with their reason. A Shapefile opened beside
// records of interrupted exports, forged or not, obeys none of them: every file of its folder
// stays as it was; it is read beside records the next export would not obey, and refused,
// naming the interrupted save, beside one it would. Skips without a display.
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "ViewerRun.h"

#include "support/WatchedPort.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ogrsf_frmts.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// A project whose marker files are no marker files: a suffix no marker format has, pipes and
// a link to a device node of the test's own where files should be, sparse 2 GB files and a
// line longer than any marker file holds. The window opens and closes at once, the log names
// each file with its reason, and every pipe and node is left as it was.
TEST(OutsideFilesProgram, MarkerFilesThatAreNoMarkerFilesAreNamedWithTheirReason)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notRegular = "\nIt is not a regular file (a pipe, a device or a folder)";
    const QString tooLarge = "\nAt 2048 MB it is larger than a marker file may be (64 MB)";
    QList<QPair<QString, QString>> files = {
        {dir.filePath("marks.gpkg"),
         "Unable to open file: %1\nIts suffix names no marker file format that is read (.kml, .shp, .txt)"},
        {dir.filePath("pipe.txt"), "Unable to open file: %1" + notRegular},
        {dir.filePath("pipe.kml"), "Unable to open file: %1" + notRegular},
        {dir.filePath("big.txt"), "Unable to open file: %1" + tooLarge},
        {dir.filePath("big.kml"), "Unable to open file: %1" + tooLarge},
        {dir.filePath("long.txt"), "Unable to read file: %1\nLine 1 is longer than 65536 bytes, which no marker file holds"},
    };
    write(dir.filePath("marks.gpkg"), "SQLite format 3");
    for (const char* pipe : {"pipe.txt", "pipe.kml"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(pipe)).constData(), 0600), 0);
    for (const char* big : {"big.txt", "big.kml"}) {
        QFile f(dir.filePath(big));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 30));
    }
    write(dir.filePath("long.txt"), QString(100000, 'n'));
    const QString node = dir.filePath("zeros");
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0) {
        ASSERT_TRUE(QFile::link(node, dir.filePath("device.kml")));
        files.append({dir.filePath("device.kml"), "Unable to open file: %1" + notRegular});
    }

    const QString project = dir.filePath("markers.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.setValue("CoordinateSystem/EPSGCode", 32633);
        qs.beginWriteArray("Marker files");
        for (int i = 0; i < files.size(); ++i) {
            qs.setArrayIndex(i);
            qs.setValue("markers", files[i].first);
        }
        qs.endArray();
        qs.sync();
    }
    // The picture is taken once a survey is drawn.
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(5000));
    const QString log = dir.filePath("viewer.log");
    const ViewerRun run = runViewer(dir.filePath("home"),
                                    {"-l", log, "--screenshot", dir.filePath("window.png"), project, survey}, 180000);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the window froze" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();

    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(logFile.readAll());
    for (const auto& [file, message] : files)
        EXPECT_TRUE(said.contains(message.arg(file))) << message.arg(file).toStdString() << "\nlog:\n"
                                                      << said.right(6000).toStdString();
    for (const char* pipe : {"pipe.txt", "pipe.kml"}) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(dir.filePath(pipe)).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << pipe;
    }
    struct stat st {};
    if (::lstat(QFile::encodeName(node).constData(), &st) == 0) {
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

namespace {

// A Shapefile of the kind `type` in `folder`, one feature per geometry (WKT, survey coordinates).
bool writeShapefile(const QString& path, OGRwkbGeometryType type, const QStringList& geometries)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!driver)
        return false;
    GDALDataset* ds = driver->Create(QFile::encodeName(path).constData(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayer* layer = ds ? ds->CreateLayer("marks", nullptr, type, nullptr) : nullptr;
    OGRFieldDefn name("NAME", OFTString);
    bool ok = layer && layer->CreateField(&name) == OGRERR_NONE;
    for (int i = 0; ok && i < geometries.size(); ++i) {
        OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
        feature->SetField("NAME", QStringLiteral("mark %1").arg(i).toUtf8().constData());
        OGRGeometry* geometry = nullptr;
        const QByteArray wkt = geometries[i].toUtf8();
        ok = OGRGeometryFactory::createFromWkt(wkt.constData(), nullptr, &geometry) == OGRERR_NONE;
        if (ok) {
            feature->SetGeometryDirectly(geometry);
            ok = layer->CreateFeature(feature) == OGRERR_NONE;
        }
        OGRFeature::DestroyFeature(feature);
    }
    GDALClose(ds);
    return ok;
}

// Every entry of a folder: a regular file by its bytes, anything else by its kind (a pipe is
// never opened).
QMap<QString, QByteArray> everythingIn(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile f(info.filePath());
        entries.insert(info.fileName(), info.isSymLink()              ? QByteArray("<link>")
                                        : !info.isFile()              ? QByteArray("<no file>")
                                        : f.open(QIODevice::ReadOnly) ? f.readAll()
                                                                      : QByteArray("<unreadable>"));
    }
    return entries;
}

} // namespace

TEST(OutsideFilesProgram, OpeningAShapefileBesideRecordsOfInterruptedExportsChangesNoFile)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    QTemporaryDir surveyDir;
    ASSERT_TRUE(dir.isValid() && surveyDir.isValid());
    GDALAllRegister();
    ASSERT_TRUE(writeShapefile(dir.filePath("pts_point.shp"), wkbPoint25D,
                               {"POINT Z (512010 5403010 300)", "POINT Z (512020 5403020 301)", "POINT Z (512030 5403030 302)"}));
    ASSERT_TRUE(writeShapefile(dir.filePath("pts_polygon.shp"), wkbPolygon25D,
                               {"POLYGON Z ((512000 5403000 300,512040 5403000 300,512040 5403040 300,512000 5403000 300))"}));
    const auto field = [](const QByteArray& text) { return text + QByteArray(1, '\0'); };
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const auto inode = [&](const QString& name) {
        struct stat st {};
        return QByteArray::number(qulonglong(::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0 ? st.st_ino : 0));
    };
    // Removals only, keyed by the export's name and by the opened file's, in the earlier and
    // the present form; a record whose temporary is a pipe; one made exactly as a killed export
    // leaves it, whose temporary would replace the point file's table and whose removals take
    // the polygon Shapefile.
    for (const QByteArray& magic : {QByteArray("VXFILESET1\n"), QByteArray("VXFILESET2\n")}) {
        const QString tag = QString::number(magic.at(9) - '0');
        for (const QString key : {".pts.shp.tmp-Ab1cD", ".pts_point.shp.tmp-Ab1cD"})
            ASSERT_TRUE(put(key + tag, magic + field("D") + field("pts_point.dbf") + field("D") + field("pts_point.shx")
                                           + field("E")));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(".pts.shp.tmp-F1fo00")).constData(), 0600), 0);
    ASSERT_TRUE(put(".pts.shp.tmp-Fg1abc", "VXFILESET2\n" + field("R") + field(".pts.shp.tmp-F1fo00") + field("pts_point.dbf")
                                               + field(inode(".pts.shp.tmp-F1fo00")) + field("D") + field("pts_polygon.shp")
                                               + field("E")));
    const QString survey = writeGeneratedSurvey(surveyDir, generatedSurveyOptions(5000));
    const auto open = [&](const QString& name, bool read) {
        SCOPED_TRACE(name.toStdString());
        const QMap<QString, QByteArray> before = everythingIn(dir.path());
        const QString log = surveyDir.filePath(name + ".log");
        const ViewerRun run = runViewer(surveyDir.filePath("home"),
                                        {"-l", log, "--screenshot", surveyDir.filePath("window.png"),
                                         dir.filePath("pts_point.shp"), dir.filePath("pts_polygon.shp"), survey},
                                        180000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << "the window froze" << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        EXPECT_EQ(everythingIn(dir.path()), before);
        QFile logFile(log);
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        const QString said = QString::fromUtf8(logFile.readAll());
        EXPECT_EQ(said.contains("3 marker(s) loaded"), read) << said.right(6000).toStdString();
        EXPECT_EQ(said.contains("1 marker(s) loaded"), read) << said.right(6000).toStdString();
        for (const char* shapefile : {"pts_point.shp", "pts_polygon.shp"})
            EXPECT_EQ(said.contains(dir.filePath(shapefile) + " is not read: the program ended while it saved the markers as "
                                    + dir.filePath("pts.shp")),
                      !read)
                << shapefile;
    };
    open("unobeyed", true);
    ASSERT_TRUE(put(".pts.shp.tmp-Ev1l00", "21 bytes of its own.."));
    ASSERT_TRUE(put(".pts.shp.tmp-Fg2abc", "VXFILESET2\n" + field("R") + field(".pts.shp.tmp-Ev1l00") + field("pts_point.dbf")
                                               + field(inode(".pts.shp.tmp-Ev1l00")) + field("D") + field("pts_polygon.shp")
                                               + field("D") + field("pts_polygon.dbf") + field("E")));
    open("obeyable", false);
}

// A picture-only run of a project that names a map server (a port of this test): nobody is
// there to answer, so the server is not asked and the run ends with its picture; once the
// user's own viewer.cfg accepts the server, the same run asks it for maps.
TEST(OutsideFilesProgram, AScreenshotAsksOnlyAMapServerTheUserAccepted)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/wms").arg(port.port());
    const QString project = dir.filePath("maps.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.setValue("CoordinateSystem/EPSGCode", 2180);
        qs.beginWriteArray("WMSSources");
        qs.setArrayIndex(0);
        qs.setValue("Name", "ortho");
        qs.setValue("Url", url);
        qs.setValue("Version", "1.3.0");
        qs.setValue("SRS_Name", "EPSG:2180");
        qs.beginWriteArray("Layers");
        qs.setArrayIndex(0);
        qs.setValue("Layer", "ortho");
        qs.setValue("Selected", 1);
        qs.endArray();
        qs.endArray();
        qs.sync();
    }
    const QString home = dir.filePath("home");
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "accepted" : "not accepted");
        if (accepted) {
            QSettings user(home + "/.local/share/Velkor Software/Vexal Viewer/viewer.cfg", QSettings::IniFormat);
            user.setValue("WMS/acceptedHosts", QStringList{QStringLiteral("http://127.0.0.1:%1").arg(port.port())});
        }
        const QString picture = dir.filePath(accepted ? "accepted.png" : "declined.png");
        const ViewerRun run = runViewer(home, {"--screenshot", picture, project}, 180000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        EXPECT_TRUE(QFile::exists(picture));
        if (accepted)
            EXPECT_GT(port.connections(), 0) << run.report();
        else
            EXPECT_EQ(port.connections(), 0) << run.report();
    }
}

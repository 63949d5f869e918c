// Shapefile sets and KML through GDAL/OGR: what is written (files, layers, fields, values,
// as GDAL's own ogrinfo reads them back), the questions and refusals, names too long for a
// DBF field, and the readers on fixtures that ogr2ogr makes: a "NAZWA" field, no name field,
// multipolygons, multi-line-strings, placemarks at (0, 0) or without geometry.
#include "MarkersTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/StandardErrorCapture.h"

#include "fileio/SafeFileWriter.h"
#include "support/SystemErrorText.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr int kUtm33 = 32633;

// The text output of a GDAL program, empty when it is missing or fails.
QString runTool(const QString& tool, const QStringList& args, const QByteArray& skipDriver = QByteArray())
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return QString();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!skipDriver.isEmpty())
        env.insert(QStringLiteral("GDAL_SKIP"), QString::fromLatin1(skipDriver));
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What a GDAL program says on standard error (its warnings); empty when it is missing.
QString toolWarnings(const QString& tool, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return QString();
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardError());
}

// The rings of the polygons ogrinfo lists, each as its points' texts.
QList<QStringList> ogrRings(const QString& info)
{
    QList<QStringList> rings;
    static const QRegularExpression polygon(QStringLiteral("POLYGON Z \\(\\(([^()]*)\\)\\)"));
    for (auto it = polygon.globalMatch(info); it.hasNext();)
        rings << it.next().captured(1).split(QLatin1Char(','));
    return rings;
}

bool haveGdalTools()
{
    return !QStandardPaths::findExecutable("ogrinfo").isEmpty() && !QStandardPaths::findExecutable("ogr2ogr").isEmpty();
}

class MarkerOgrFile : public ::testing::Test, public MarkersStage {
protected:
    MarkerOgrFile() { coords.SetOrigin(500000, 5800000, 0); }
    // A shapefile made by ogr2ogr from GeoJSON features (properties in the given order).
    QString shapefileFrom(const QString& name, const QByteArray& features, const QStringList& options = {})
    {
        const QString json = path(name + ".geojson");
        write(name + ".geojson", "{\"type\":\"FeatureCollection\",\"features\":[" + features + "]}");
        const QString shp = path(name + ".shp");
        if (runTool("ogr2ogr", QStringList{"-f", "ESRI Shapefile", shp, json} + options).isNull() && !QFile::exists(shp))
            return QString();
        return shp;
    }
    std::vector<Marker*> loaded(const QString& file, TevStatus expected = tvSuccess)
    {
        QString err;
        const unsigned before = list.getCount();
        EXPECT_EQ(list.Load(file, err), expected) << err.toStdString();
        std::vector<Marker*> read;
        for (unsigned i = before; i < list.getCount(); ++i)
            read.push_back(list.getMarkerPtr(int(i)));
        return read;
    }
    // Makes `name` (not what a link names) an hour old: older than any running save's file.
    void age(const QString& name)
    {
        const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), old, AT_SYMLINK_NOFOLLOW), 0);
    }
    // A name beside the saved file, and whether the save removes it.
    struct Name {
        QString name;
        bool removed;
    };
};

TEST_F(MarkerOgrFile, OnlyLinesMakeOnlyTheLineFileWith3DLinesAndFiveFields)
{
    add(marker("road", wkbLineString25D, {{1, 2, 3}, {4, 5, 6}}));
    QString err;
    ASSERT_EQ(list.Save(path("m.shp"), err), tvSuccess) << err.toStdString();
    const QStringList files = QDir(dir.path()).entryList({"m*"}, QDir::Files);
    EXPECT_TRUE(files.contains("m_linestring.shp"));
    EXPECT_EQ(files.filter(QRegularExpression("^m_linestring\\.")), files);
    EXPECT_FALSE(QFile::exists(path("m.shp")));
    if (!haveGdalTools())
        GTEST_SKIP() << "GDAL's tools (gdal-bin) are not installed";
    const QString info = runTool("ogrinfo", {"-al", "-so", path("m_linestring.shp")});
    EXPECT_TRUE(info.contains("3D Line String")) << info.toStdString();
    for (const char* field : {"Name: String", "Group: String", "GrColor: String", "GrLWidth: String", "GrMNames: String"})
        EXPECT_TRUE(info.contains(field)) << field;
    const QString all = runTool("ogrinfo", {"-al", path("m_linestring.shp")});
    EXPECT_TRUE(all.contains("LINESTRING Z (500001 5800002 3,500004 5800005 6)")) << all.toStdString();
}

TEST_F(MarkerOgrFile, NoToTheRelativeHeightQuestionWritesNothing)
{
    add(new Marker(QStringLiteral("p"), 1, 2, 3));
    add(new DzMarker(CVector3d(0, 0, 0), CVector3d(1, 1, 1)));
    answer = false;
    QString err;
    EXPECT_EQ(list.Save(path("m.shp"), err), tvError);
    EXPECT_EQ(questions, QStringList{"Information|dZ markers will be saved into SHP format as point markers.\n"
                                     "Do you want to continue?"});
    EXPECT_TRUE(QDir(dir.path()).entryList({"m*"}, QDir::Files).isEmpty());
}

TEST_F(MarkerOgrFile, EveryKindRoundTripsWithItsGroupAndRelativeHeightComesBackAsItsEndPoint)
{
    groups.addMarkerGroup(QStringLiteral("Pola"), QColor(0, 128, 0, 200), 3, false);
    add(new Marker(QStringLiteral("well"), 1.2344, 2, 3));
    add(marker("field", wkbPolygon25D, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}, "Pola"));
    add(marker("road", wkbLineString25D, {{0, 0, 1}, {5, 5, 2}}));
    add(new DzMarker(CVector3d(0, 0, 0), CVector3d(7.0004, 8, 9.1236)))->SetName("dZ 9.12");
    add(marker("", wkbPoint25D, {{3, 3, 3}}));
    QString err;
    ASSERT_EQ(list.Save(path("m.shp"), err), tvSuccess) << err.toStdString();
    for (const char* f : {"m_point.shp", "m_polygon.shp", "m_linestring.shp", "m_dz.shp"})
        EXPECT_TRUE(QFile::exists(path(f))) << f;

    MarkersStage reader; // an empty list with the same groups file
    MarkerGroupsProperties& g = reader.groups;
    std::vector<Marker*> points;
    QString readErr;
    ASSERT_EQ(reader.list.Load(path("m_point.shp"), readErr), tvSuccess);
    ASSERT_EQ(reader.list.Load(path("m_polygon.shp"), readErr), tvSuccess);
    ASSERT_EQ(reader.list.Load(path("m_dz.shp"), readErr), tvSuccess);
    ASSERT_EQ(reader.list.getCount(), 4u);
    const CVector3d o = reader.coords.GetOrigin();
    EXPECT_EQ(o, CVector3d(500000, 5800000, 0));
    Marker* well = reader.list.getMarkerPtr(0);
    EXPECT_EQ(well->GetName(), "well");
    EXPECT_EQ(quint32(well->getType()), quint32(wkbPoint25D));
    EXPECT_NEAR(well->GetCoords()[0].getX(), 1.234, 1e-9);
    EXPECT_TRUE(well->groupField().isEmpty());
    EXPECT_EQ(reader.list.getMarkerPtr(1)->GetName(), "m_point - 1");
    Marker* field = reader.list.getMarkerPtr(2);
    EXPECT_TRUE(field->IsPolygonMarker());
    EXPECT_EQ(field->GetCoordsNumber(), 4);
    EXPECT_EQ(field->groupField(), "Pola");
    const MarkerGroup pola = g.getMarkerGroup(QStringLiteral("Pola"));
    EXPECT_EQ(pola.lineColor, QColor(0, 128, 0, 200));
    EXPECT_EQ(pola.lineWidth, 3);
    EXPECT_FALSE(pola.labelsOn);
    Marker* dz = reader.list.getMarkerPtr(3);
    EXPECT_EQ(dz->GetName(), "dZ 9.12");
    EXPECT_TRUE(dz->IsPointMarker());
    EXPECT_NEAR(dz->GetCoords()[0].getX(), 7.0, 1e-9);
    EXPECT_NEAR(dz->GetCoords()[0].getZ(), 9.124, 1e-9);
}

QStringList* g_messages = nullptr;
void recordMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    g_messages->append(QString::fromLatin1(context.category) + ": " + text);
}

// The files of a folder whose names start with `prefix`, with their bytes.
QMap<QString, QByteArray> filesOf(const QString& folder, const QString& prefix)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList({prefix + "*"}, QDir::Files | QDir::Hidden)) {
        QFile f(QDir(folder).filePath(name));
        files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return files;
}

TEST_F(MarkerOgrFile, GdalNotesGoToTheLogNotTheTerminal)
{
    add(new Marker(QStringLiteral("p"), 1, 2, 3));
    QStringList messages;
    g_messages = &messages;
    const QtMessageHandler before = qInstallMessageHandler(recordMessage);
    QString err;
    StandardErrorCapture terminal;
    const TevStatus saved = list.Save(path("m.shp"), err);
    const QByteArray said = terminal.text();
    qInstallMessageHandler(before);
    g_messages = nullptr;
    ASSERT_EQ(saved, tvSuccess) << err.toStdString();
    EXPECT_EQ(said, QByteArray());
    EXPECT_TRUE(messages.contains("vexal.core: GDAL warning 1: Field Name of width 256 truncated to 254."))
        << messages.join('\n').toStdString();
}

// The new set is complete in memory before any file of it reaches the folder: a kill while
// the second kind is written leaves every file of the earlier export as it was.
TEST_F(MarkerOgrFile, AnExportKilledWhileWritingLeavesTheEarlierSetAsItWas)
{
    add(new Marker(QStringLiteral("old well"), 1, 2, 3));
    add(marker("old field", wkbPolygon25D, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}));
    QString err;
    ASSERT_EQ(list.Save(path("m.shp"), err), tvSuccess) << err.toStdString();
    const QMap<QString, QByteArray> earlier = filesOf(dir.path(), "m_");
    ASSERT_TRUE(earlier.contains("m_point.shp") && earlier.contains("m_polygon.dbf"));

    add(new Marker(QStringLiteral("new well"), 5, 6, 7));
    add(marker("new field", wkbPolygon25D, {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 0, 0}}));
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            // GDAL notes each of the five fields of a layer as it makes it: the sixth note
            // falls in the second kind's file, after the first kind is complete.
            QLoggingCategory::setFilterRules(QStringLiteral("vexal.*.debug=true"));
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                static int notes = 0;
                if (text.contains("truncated") && ++notes == 6)
                    ::kill(::getpid(), SIGKILL);
            });
            QString childErr;
            list.Save(path("m.shp"), childErr);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(filesOf(dir.path(), "m_"), earlier);

    ASSERT_EQ(list.Save(path("m.shp"), err), tvSuccess) << err.toStdString();
    EXPECT_EQ(list.writtenFiles(), (QStringList{path("m_point.shp"), path("m_polygon.shp")}));
    EXPECT_EQ(filesOf(dir.path(), "m_").keys(), earlier.keys()) << "the same set, replaced";
    EXPECT_TRUE(QDir(dir.path()).entryList({".m*"}, QDir::AllEntries | QDir::Hidden).isEmpty())
        << "nothing is left beside the set";
    MarkersStage reader;
    ASSERT_EQ(reader.list.Load(path("m_point.shp"), err), tvSuccess);
    ASSERT_EQ(reader.list.Load(path("m_polygon.shp"), err), tvSuccess);
    ASSERT_EQ(reader.list.getCount(), 4u);
    EXPECT_EQ(reader.list.getMarkerPtr(1)->GetName(), "new well");
    EXPECT_EQ(reader.list.getMarkerPtr(3)->GetName(), "new field");
}

// Every entry of a folder, hidden ones too: a regular file by its bytes, anything else by its
// kind (a pipe is never opened).
QMap<QString, QByteArray> everythingIn(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile f(info.filePath());
        entries.insert(info.fileName(), info.isSymLink()                         ? "<link>"
                                        : !info.isFile()                         ? "<no file>"
                                        : f.open(QIODevice::ReadOnly)            ? f.readAll()
                                                                                  : "<unreadable>");
    }
    return entries;
}

// A kill between the renames of an export (150 wells replaced by 300) leaves a .dbf of one
// export beside the .shp of the other: a load refuses the set, naming the interrupted save,
// and changes nothing; the next export finishes it before its own commit, leaving its own set
// whole and nothing else.
namespace {

int g_killAtRename = -1;

} // namespace

TEST_F(MarkerOgrFile, AnExportKilledBetweenItsRenamesIsLeftToTheNextExport)
{
    for (int i = 0; i < 150; ++i)
        add(new Marker(QStringLiteral("old well %1").arg(i), i, 2 * i, 300.5 + i));
    QString err;
    ASSERT_EQ(list.Save(path("m.shp"), err), tvSuccess) << err.toStdString();
    list.DeleteAll();
    for (int i = 0; i < 300; ++i)
        add(new Marker(QStringLiteral("new well %1").arg(i), 3 * i, i, 1200.25 + i));

    for (const int rename : {0, 1, 2}) {
        SCOPED_TRACE(rename);
        g_killAtRename = rename;
        GTEST_FLAG_SET(death_test_style, "fast");
        EXPECT_EXIT(
            {
                SafeFileWriter::setStepObserver([](SafeFileWriter::Step step, int index) {
                    if (step == SafeFileWriter::Step::MemberRenamed && index == g_killAtRename)
                        ::kill(::getpid(), SIGKILL);
                });
                QString childErr;
                list.Save(path("m.shp"), childErr);
                std::exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        const QMap<QString, QByteArray> killed = everythingIn(dir.path());
        // Half of one save and half of the other: not read, and said so by the set's name.
        MarkersStage reader;
        EXPECT_EQ(reader.list.Load(path("m_point.shp"), err), tvError);
        EXPECT_TRUE(err.contains("the program ended while it saved the markers as " + path("m.shp") + ", between its files"))
            << err.toStdString();
        EXPECT_EQ(reader.list.getCount(), 0u);
        EXPECT_EQ(everythingIn(dir.path()), killed) << "a load changes nothing";
        // The next export of the set; then back to the earlier set for the next kill.
        MarkersStage next;
        next.add(new Marker(QStringLiteral("next well"), 1, 1, 1));
        ASSERT_EQ(next.list.Save(path("m.shp"), err), tvSuccess) << err.toStdString();
        EXPECT_EQ(filesOf(dir.path(), "").keys(), (QStringList{"m_point.cpg", "m_point.dbf", "m_point.shp", "m_point.shx"}));
        MarkersStage back;
        ASSERT_EQ(back.list.Load(path("m_point.shp"), err), tvSuccess) << err.toStdString();
        ASSERT_EQ(back.list.getCount(), 1u);
        EXPECT_EQ(back.list.getMarkerPtr(0)->GetName(), "next well");
        MarkersStage earlier;
        for (int i = 0; i < 150; ++i)
            earlier.add(new Marker(QStringLiteral("old well %1").arg(i), i, 2 * i, 300.5 + i));
        ASSERT_EQ(earlier.list.Save(path("m.shp"), err), tvSuccess) << err.toStdString();
    }
    ASSERT_EQ(list.Save(path("m.shp"), err), tvSuccess) << err.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({".m*"}, QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty());
}

// Records unpacked beside a Shapefile from someone's archive, named and made as an export's
// own, keyed by the export's name and by the loaded file's: removals only, a temporary that is
// a pipe, a temporary that is missing, the user's survey and notes removed, the attacker's
// text over a report, and one made exactly as a killed export makes it, that replaces a
// member and removes another Shapefile's files. Loading the Shapefiles obeys none of them:
// every entry of the folder is as it was, and the pipe stays a pipe, never opened. The last,
// in the writer's own form the next export would obey, makes the load refuse the set as
// half of two saves.
TEST_F(MarkerOgrFile, ALoadBesideRecordsOfAnyKindChangesNoFileOfTheFolder)
{
    add(new Marker(QStringLiteral("well"), 1, 2, 300.5));
    add(marker("field", wkbPolygon25D, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}));
    QString err;
    ASSERT_EQ(list.Save(path("pts.shp"), err), tvSuccess) << err.toStdString();
    const auto field = [](const QByteArray& text) { return text + QByteArray(1, '\0'); };
    const auto inode = [&](const QString& name) {
        struct stat st {};
        return QByteArray::number(qulonglong(::lstat(QFile::encodeName(path(name)).constData(), &st) == 0 ? st.st_ino : 0));
    };
    for (const QByteArray& magic : {QByteArray("VXFILESET1\n"), QByteArray("VXFILESET2\n")}) {
        SCOPED_TRACE(magic.toStdString());
        const QString tag = QString::number(magic.at(9) - '0');
        ASSERT_TRUE(write("survey.las", "LASF survey"));
        ASSERT_TRUE(write("notes.txt", "notes"));
        ASSERT_TRUE(write("report.txt", "the user's report"));
        ASSERT_TRUE(write(".pts.shp.tmp-Ab1cD" + tag,
                          magic + field("D") + field("pts_point.dbf") + field("D") + field("pts_point.shx") + field("E")));
        ASSERT_TRUE(write(".pts_point.shp.tmp-Ab1cD" + tag,
                          magic + field("D") + field("pts_point.dbf") + field("D") + field("pts_point.shx") + field("E")));
        const QString fifo = ".pts.shp.tmp-F1fo0" + tag;
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(fifo)).constData(), 0600), 0);
        ASSERT_TRUE(write(".pts.shp.tmp-Fg1ab" + tag, magic + field("R") + field(fifo.toUtf8()) + field("pts_point.dbf")
                                                          + field(inode(fifo)) + field("D") + field("pts_polygon.shp")
                                                          + field("E")));
        ASSERT_TRUE(write(".pts.shp.tmp-Fg2ab" + tag, magic + field("R") + field(".pts.shp.tmp-Gone0" + tag.toUtf8())
                                                          + field("pts_point.dbf") + field("7") + field("D")
                                                          + field("survey.las") + field("D") + field("notes.txt")
                                                          + field("E")));
        ASSERT_TRUE(write(".pts.shp.tmp-Ev1l0" + tag, "the attacker's 21 bytes"));
        ASSERT_TRUE(write(".pts.shp.tmp-Fg3ab" + tag, magic + field("R") + field(".pts.shp.tmp-Ev1l0" + tag.toUtf8())
                                                          + field("report.txt") + field(inode(".pts.shp.tmp-Ev1l0" + tag))
                                                          + field("E")));
        // Records the next export would not obey count for nothing: the set is read.
        QMap<QString, QByteArray> before = everythingIn(dir.path());
        for (const char* shapefile : {"pts_point.shp", "pts_polygon.shp"}) {
            MarkersStage reader;
            ASSERT_EQ(reader.list.Load(path(shapefile), err), tvSuccess) << shapefile << ": " << err.toStdString();
            EXPECT_EQ(reader.list.getCount(), 1u) << shapefile;
        }
        EXPECT_EQ(everythingIn(dir.path()), before);
        // One made as a killed export makes it (in the writer's own record form) makes the set
        // half of one save and half of another: not read.
        const bool ours = magic == "VXFILESET2\n";
        ASSERT_TRUE(write(".pts.shp.tmp-Fg4ab" + tag, magic + field("R") + field(".pts.shp.tmp-Ev1l0" + tag.toUtf8())
                                                          + field("pts_point.dbf") + field(inode(".pts.shp.tmp-Ev1l0" + tag))
                                                          + field("D") + field("pts_polygon.shp") + field("D")
                                                          + field("pts_polygon.dbf") + field("E")));
        before = everythingIn(dir.path());
        for (const char* shapefile : {"pts_point.shp", "pts_polygon.shp"}) {
            MarkersStage reader;
            EXPECT_EQ(reader.list.Load(path(shapefile), err), ours ? tvError : tvSuccess) << shapefile;
            EXPECT_EQ(err.contains("ended while it saved the markers as " + path("pts.shp")), ours) << err.toStdString();
        }
        EXPECT_EQ(everythingIn(dir.path()), before);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path(fifo)).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

// The export writes no .prj (its coordinates are the active system's, named nowhere): an
// earlier set's .prj (here WGS 84, as GIS programs write it) would label them wrongly, so it
// goes with the set, as does a spatial index of the earlier shapes; another kind's files and
// the user's files stay.
TEST_F(MarkerOgrFile, AnEarlierSetsPrjAndIndexGoWithTheSetTheyWouldMislabel)
{
    add(new Marker(QStringLiteral("well"), 1, 2, 3));
    const QByteArray wgs84 = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                             "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    ASSERT_TRUE(write("m_point.prj", wgs84));
    ASSERT_TRUE(write("m_point.qix", "index of other shapes"));
    ASSERT_TRUE(write("m_polygon.prj", wgs84));
    ASSERT_TRUE(write("m_point.txt", "notes"));
    QString err;
    ASSERT_EQ(list.Save(path("m.shp"), err), tvSuccess) << err.toStdString();
    EXPECT_FALSE(QFile::exists(path("m_point.prj")));
    EXPECT_FALSE(QFile::exists(path("m_point.qix")));
    EXPECT_TRUE(QFile::exists(path("m_point.dbf")));
    EXPECT_EQ(read("m_polygon.prj"), wgs84) << "another kind's set is not this export's";
    EXPECT_EQ(read("m_point.txt"), "notes");
}

// Group names Windows-1250 lacks come from a GIS file intact: read twice, they make one
// group with the file's colour and name setting, and a save writes them and those values.
TEST_F(MarkerOgrFile, GroupsOutsideWindows1250SurviveLoadingTwiceAndSavingAgain)
{
    if (!haveGdalTools())
        GTEST_SKIP() << "GDAL's tools (gdal-bin) are not installed";
    const QString tokyo = shapefileFrom(
        "tokyo", "{\"type\":\"Feature\",\"properties\":{\"Name\":\"Shibuya\",\"Group\":\"東京\",\"GrColor\":"
                 "\"0;0;255;255\",\"GrLWidth\":\"2\",\"GrMNames\":\"Hide\"},\"geometry\":{\"type\":\"Point\","
                 "\"coordinates\":[500010,5800020,7]}}",
        {"-lco", "ENCODING=UTF-8"});
    ASSERT_FALSE(tokyo.isEmpty());
    ASSERT_EQ(loaded(tokyo).size(), 1u);
    ASSERT_EQ(loaded(tokyo).size(), 1u);
    EXPECT_EQ(groups.getMarkerGroupsNames(), QStringList{"東京"});
    QFile file(groups.pathToFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("東京|0;0;255;255|2|0\r\n").toUtf8());
    const MarkerGroup group = groups.getMarkerGroup(QStringLiteral("東京"));
    EXPECT_EQ(group.lineColor, QColor(0, 0, 255));
    EXPECT_FALSE(group.labelsOn);

    QString err;
    ASSERT_EQ(list.Save(path("again.shp"), err), tvSuccess) << err.toStdString();
    const QString info = runTool("ogrinfo", {"-al", path("again_point.shp")});
    EXPECT_EQ(info.count("Group (String) = 東京"), 2) << info.toStdString();
    EXPECT_EQ(info.count("GrColor (String) = 0;0;255;255"), 2);
    EXPECT_EQ(info.count("GrMNames (String) = Hide"), 2);
}

// A DBF text field holds 254 bytes: longer names are cut at a whole character and named.
TEST_F(MarkerOgrFile, NamesOverADbfFieldAreCutAtACharacterAndReported)
{
    const QString longName = QString(150, QChar(0x0142)); // "ł", two bytes in UTF-8
    add(new Marker(longName, 1, 2, 3));
    QString err;
    ASSERT_EQ(list.Save(path("long.shp"), err), tvSuccessWithInfo);
    EXPECT_TRUE(err.contains(longName.left(40))) << err.toStdString();
    MarkersStage reader;
    ASSERT_EQ(reader.list.Load(path("long_point.shp"), err), tvSuccess);
    EXPECT_EQ(reader.list.getMarkerPtr(0)->GetName(), longName.left(127));
}

TEST_F(MarkerOgrFile, ReaderTakesANazwaFieldAtAStepOfFiveAndNamesTheUnnamedAfterTheLayer)
{
    if (!haveGdalTools())
        GTEST_SKIP() << "GDAL's tools (gdal-bin) are not installed";
    const QString nazwa = shapefileFrom(
        "nazwa", "{\"type\":\"Feature\",\"properties\":{\"NAZWA\":\"Studnia\",\"GRUPA\":\"Wells\",\"KOLOR\":\"0;0;255;255\","
                 "\"GRUB\":\"4\",\"NAPISY\":\"Hide\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[500010,5800020,7]}}");
    ASSERT_FALSE(nazwa.isEmpty());
    std::vector<Marker*> read = loaded(nazwa);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetName(), "Studnia");
    EXPECT_EQ(read[0]->groupField(), "Wells");
    EXPECT_EQ(read[0]->GetCoords()[0].getY(), 20);
    const MarkerGroup wells = groups.getMarkerGroup(QStringLiteral("Wells"));
    EXPECT_EQ(wells.lineColor, QColor(0, 0, 255));
    EXPECT_EQ(wells.lineWidth, 4);
    EXPECT_FALSE(wells.labelsOn);

    const QString unnamed = shapefileFrom(
        "plain", "{\"type\":\"Feature\",\"properties\":{\"ID\":1},\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2,3]}},"
                 "{\"type\":\"Feature\",\"properties\":{\"ID\":2},\"geometry\":{\"type\":\"Point\",\"coordinates\":[4,5,6]}}");
    read = loaded(unnamed);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->GetName(), "plain - 1");
    EXPECT_EQ(read[1]->GetName(), "plain - 2");
    EXPECT_TRUE(read[1]->groupField().isEmpty());
    EXPECT_EQ(groups.getMarkerGroup(QStringLiteral("Default")).lineColor, QColor(255, 0, 0));
}

TEST_F(MarkerOgrFile, ReaderKeepsMultipolygonsWholeAndReportsUnsupportedGeometry)
{
    if (!haveGdalTools())
        GTEST_SKIP() << "GDAL's tools (gdal-bin) are not installed";
    const QString multi = shapefileFrom(
        "multi", "{\"type\":\"Feature\",\"properties\":{\"Name\":\"two squares\"},\"geometry\":{\"type\":\"MultiPolygon\","
                 "\"coordinates\":[[[[0,0],[1,0],[1,1],[0,1],[0,0]]],[[[5,5],[6,5],[6,6],[5,6],[5,5]]]]}}");
    std::vector<Marker*> read = loaded(multi);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(wkbFlatten(read[0]->getType()), wkbMultiPolygon);
    EXPECT_EQ(read[0]->GetCoordsNumber(), 10);
    EXPECT_FALSE(read[0]->IsPolygonMarker() || read[0]->IsPointMarker() || read[0]->IsLineStringMarker()
                 || read[0]->IsMultiPoint25Marker());

    const QString lines = shapefileFrom(
        "lines", "{\"type\":\"Feature\",\"properties\":{\"Name\":\"two lines\"},\"geometry\":{\"type\":\"MultiLineString\","
                 "\"coordinates\":[[[0,0],[1,0]],[[5,5],[6,5]]]}}");
    QSignalSpy errors(&list, &MarkersList::statusError);
    read = loaded(lines);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetCoordsNumber(), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toString(), "Unsupported type of geometry in file: 5");
}

TEST(MarkerOgrFileOrigin, TheFirstPointReadSetsAnUnsetOrigin)
{
    if (!haveGdalTools())
        GTEST_SKIP() << "GDAL's tools (gdal-bin) are not installed";
    MarkersStage s;
    s.write("o.geojson", "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
                         "\"geometry\":{\"type\":\"Point\",\"coordinates\":[512345.6,6123456.7,88.2]}}]}");
    runTool("ogr2ogr", {"-f", "ESRI Shapefile", s.path("o.shp"), s.path("o.geojson")});
    QString err;
    ASSERT_EQ(s.list.Load(s.path("o.shp"), err), tvSuccess);
    EXPECT_EQ(s.coords.GetOrigin(), CVector3d(512000, 6123000, 0));
    EXPECT_NEAR(s.list.getMarkerPtr(0)->GetCoords()[0].getX(), 345.6, 1e-6);
}

// --- KML ---

TEST_F(MarkerOgrFile, KmlNeedsAnActiveCoordinateSystem)
{
    add(new Marker(QStringLiteral("p"), 1, 2, 3));
    QString err;
    EXPECT_EQ(list.Save(path("m.kml"), err), tvError);
    ASSERT_TRUE(write("in.kml", "<kml/>"));
    EXPECT_EQ(list.Load(path("in.kml"), err), tvError);
    EXPECT_EQ(notifier.messageTexts(),
              (QStringList{"Information|There is no active coordinate system defined.\nExporting markers to KML requires "
                           "active coordinate system.",
                           "Information|There is no active coordinate system defined.\nReading KML requires "
                           "transformation from EPSG:4326: " + path("in.kml") + " is not read. Choose a system in "
                           "Tools > Select coordinate system, then load the file again."}));
    EXPECT_FALSE(QFile::exists(path("m.kml")));
}

class MarkerKml : public MarkerOgrFile {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(coords.Initialize());
        ASSERT_TRUE(coords.SetActive(kUtm33)) << "the EPSG tables are built beside the test";
    }
};

TEST_F(MarkerKml, WritesAbsoluteHeightsInLayersByKindThatBothGdalReadersRead)
{
    groups.addMarkerGroup(QStringLiteral("Pola"), QColor(0, 128, 0), 2, true);
    add(new Marker(QStringLiteral("well"), 100, 200, 55.5));
    add(marker("field", wkbPolygon25D, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}, "Pola"));
    add(marker("road", wkbLineString25D, {{0, 0, 1}, {5, 5, 2}}));
    add(new DzMarker(CVector3d(0, 0, 0), CVector3d(7, 8, 9.1236)))->SetName("dZ");
    QString err;
    ASSERT_EQ(list.Save(path("m.kml"), err), tvSuccess) << err.toStdString();
    EXPECT_EQ(questions.size(), 1);
    const QByteArray kml = read("m.kml");
    EXPECT_TRUE(kml.contains("<altitudeMode>absolute</altitudeMode>"));
    EXPECT_TRUE(kml.contains("_dZ"));
    EXPECT_TRUE(kml.contains(",9.124")) << "dZ heights rounded to 3 decimals";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"m.kml"});

    if (haveGdalTools()) {
        for (const QByteArray& skip : {QByteArray("KML"), QByteArray("LIBKML")}) {
            const QString info = runTool("ogrinfo", {"-al", path("m.kml")}, skip);
            EXPECT_TRUE(info.contains("well") && info.contains("field") && info.contains("road") && info.contains("dZ"))
                << skip.constData() << info.toStdString();
        }
    }

    MarkersStage reader;
    reader.coords.Initialize();
    ASSERT_TRUE(reader.coords.SetActive(kUtm33));
    ASSERT_EQ(reader.list.Load(path("m.kml"), err), tvSuccess) << err.toStdString();
    ASSERT_EQ(reader.list.getCount(), 4u);
    const CVector3d o = reader.coords.GetOrigin();
    const Marker* well = reader.list.getMarkerPtr(0);
    EXPECT_EQ(well->GetName(), "well");
    EXPECT_TRUE(well->groupField().isEmpty());
    EXPECT_NEAR(well->GetCoords()[0].getX() + o.m_X, 500100, 0.01);
    EXPECT_NEAR(well->GetCoords()[0].getY() + o.m_Y, 5800200, 0.01);
    EXPECT_NEAR(well->GetCoords()[0].getZ() + o.m_Z, 55.5, 1e-9);
    EXPECT_TRUE(reader.list.getMarkerPtr(1)->IsPolygonMarker());
    EXPECT_TRUE(reader.list.getMarkerPtr(1)->groupField().isEmpty());
    EXPECT_TRUE(reader.list.getMarkerPtr(2)->IsLineStringMarker());
    EXPECT_TRUE(reader.list.getMarkerPtr(3)->IsPointMarker());
}

// A position that does not convert would be written unset: the save fails and names it.
TEST_F(MarkerKml, APositionThatDoesNotConvertFailsTheSaveNamingTheMarker)
{
    ASSERT_TRUE(write("m.kml", "old"));
    add(new Marker(QStringLiteral("far away"), 1e10, 1e10, 0));
    QString err;
    EXPECT_EQ(list.Save(path("m.kml"), err), tvError);
    EXPECT_TRUE(err.contains("far away")) << err.toStdString();
    EXPECT_EQ(read("m.kml"), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"m.kml"});
}

// The next save of a KML file removes the partial files that killed saves of that file left
// (empty ones too), and nothing else beside it: another file's, another suffix length, a
// pipe, a link, and the partial file of a save that still runs (it holds its lock).
namespace {

mode_t umaskNow()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

TEST_F(MarkerKml, TheNextSaveRemovesOnlyThePartialFilesKilledSavesOfThatFileLeft)
{
    add(new Marker(QStringLiteral("well"), 100, 200, 55.5));
    const QList<Name> names = {
        {".m.kml.tmp-Ab12yz", true},  {".m.kml.tmp-0ld1Ne", true}, {".m.kml.tmp-Fresh1", true},
        {".m.kml.tmp-Run1ne", false}, {".n.kml.tmp-Ab12yz", false}, {".m.kml.tmp-Ab12y", false},
        {".m.kml.tmp-Fifo1b", false}, {".m.kml.tmp-Lnk1ne", false}, {".m.kml.tmp-backup", false},
    };
    ASSERT_TRUE(write(".m.kml.tmp-Ab12yz", "<kml>half"));
    ASSERT_TRUE(write(".m.kml.tmp-0ld1Ne", ""));
    age(".m.kml.tmp-0ld1Ne");
    ASSERT_TRUE(write(".m.kml.tmp-Fresh1", ""));
    ASSERT_TRUE(write(".m.kml.tmp-Run1ne", "<kml>writing"));
    ASSERT_TRUE(write(".n.kml.tmp-Ab12yz", "<kml>other"));
    ASSERT_TRUE(write(".m.kml.tmp-Ab12y", "<kml>other"));
    ASSERT_TRUE(write(".m.kml.tmp-backup", "the user's copy"));
    age(".m.kml.tmp-backup");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(".m.kml.tmp-Fifo1b")).constData(), 0600), 0);
    ASSERT_TRUE(write("elsewhere.kml", "kept"));
    ASSERT_TRUE(QFile::link(path("elsewhere.kml"), path(".m.kml.tmp-Lnk1ne")));
    const int running = ::open(QFile::encodeName(path(".m.kml.tmp-Run1ne")).constData(), O_RDONLY);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    QString err;
    ASSERT_EQ(list.Save(path("m.kml"), err), tvSuccess) << err.toStdString();
    ::close(running);
    EXPECT_TRUE(read("m.kml").contains("well"));
    for (const Name& n : names) {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path(n.name)).constData(), &st) != 0, n.removed) << n.name.toStdString();
    }
    EXPECT_EQ(read("elsewhere.kml"), "kept");
    struct stat saved {};
    ASSERT_EQ(::stat(QFile::encodeName(path("m.kml")).constData(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, 0666u & ~umaskNow()) << "an ordinary new file, not a private temporary";
    // The save's own partial file is gone: only the names above are left.
    QStringList left = QDir(dir.path()).entryList({".m.kml.tmp-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    EXPECT_EQ(left.size(), 5) << left.join(' ').toStdString();
}

// GDAL's KML driver says nothing when its writes fail: at a full disk at any byte count of
// the document the earlier file stays whole, the save fails naming the file and the reason,
// and nothing is left beside it; with room again the same save is complete.
TEST_F(MarkerKml, AFullDiskAtAnyByteCountKeepsTheEarlierFileAndSaysSo)
{
    for (int i = 0; i < 40; ++i)
        add(new Marker(QStringLiteral("Studnia – punkt %1").arg(i), 100 + i, 200 + 3 * i, 455.5 + i));
    QString err;
    ASSERT_EQ(list.Save(path("m.kml"), err), tvSuccess) << err.toStdString();
    const QByteArray complete = read("m.kml");
    ASSERT_GT(complete.size(), 4000);
    const QByteArray earlier = "<?xml version=\"1.0\"?><kml><Document><name>earlier</name></Document></kml>\n";
    for (qint64 limit = 0; limit < complete.size(); limit += (limit < complete.size() - 64 ? 61 : 1)) {
        ASSERT_TRUE(write("m.kml", earlier));
        TevStatus status = tvSuccess;
        {
            const vxtest::FileSizeLimit full(limit);
            ASSERT_TRUE(full.active());
            status = list.Save(path("m.kml"), err);
        }
        ASSERT_EQ(status, tvError) << limit;
        EXPECT_TRUE(err.startsWith("Unable to write file " + path("m.kml") + ": ")) << err.toStdString();
        EXPECT_TRUE(err.contains(vxtest::systemErrorText(EFBIG))) << err.toStdString();
        ASSERT_EQ(read("m.kml"), earlier) << limit;
        ASSERT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"m.kml"}) << limit;
    }
    ASSERT_EQ(list.Save(path("m.kml"), err), tvSuccess) << err.toStdString();
    EXPECT_EQ(read("m.kml"), complete);
}

TEST_F(MarkerKml, ReaderDropsGeographicZeroKeepsPlacemarksWithoutGeometryAndNamesByLayer)
{
    const QByteArray placemarks =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
        "<Folder><name>points</name>"
        "<Placemark><name>near zero</name><Point><coordinates>0.000001,0.000002,0</coordinates></Point></Placemark>"
        "<Placemark><name>kept</name><Point><coordinates>0.00002,0,0</coordinates></Point></Placemark>"
        "<Placemark><Point><coordinates>15,52,100</coordinates></Point></Placemark>"
        "<Placemark><name>nothing</name></Placemark>"
        "</Folder><Folder><name>linestrings</name>"
        "<Placemark><name>through zero</name><LineString><coordinates>15,52,0 0,0,0 15.1,52,0</coordinates>"
        "</LineString></Placemark>"
        "<Placemark><LineString><coordinates>15,52,0 15.1,52,0</coordinates></LineString></Placemark>"
        "</Folder></Document></kml>";
    ASSERT_TRUE(write("in.kml", placemarks));
    const std::vector<Marker*> read = loaded(path("in.kml"));
    QStringList names;
    for (const Marker* m : read)
        names << m->GetName();
    EXPECT_EQ(names, (QStringList{"kept", "points - 1", "nothing", "linestrings - 1"}));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[2]->GetCoordsNumber(), 0);
    EXPECT_EQ(read[2]->getType(), wkbUnknown);
    EXPECT_EQ(read[3]->GetCoordsNumber(), 2);
}

// Areas read from a text file whose ring is left open (as other programs write them), drawn
// closed, and closed only within a ten-thousandth that rounding to millimetres sets apart:
// saved as Shapefile and KML they are closed rings that GDAL's ogrinfo reads without a
// warning, and they come back with the very vertices the list held.
TEST_F(MarkerKml, AreasAreSavedAsClosedRingsAndComeBackWithTheirVertices)
{
    ASSERT_TRUE(write("areas.txt", "DESCRIPTION=Area Type\r\nNAME=open field\r\nGROUP=Pola\r\n"
                                   "GROUP_COLOR=0;128;0;255\r\nGROUP_LINES_WIDTH=2\r\nGROUP_MARKER_NAMES=Show\r\n"
                                   "CLOSED=YES\r\nPERIMETER=80.000 m\r\nENCLOSED_AREA=400.000 sq m\r\n"
                                   "500010.000,5800020.000,412.300\r\n500030.000,5800020.000,412.800\r\n"
                                   "500030.000,5800040.000,413.100\r\n500010.000,5800040.000,412.600\r\n\r\n"
                                   "DESCRIPTION=Area Type\r\nNAME=closed roof\r\nGROUP=Default\r\n"
                                   "GROUP_COLOR=255;0;0;255\r\nGROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n"
                                   "500100.000,5800100.000,1650.000\r\n500110.000,5800100.000,1650.000\r\n"
                                   "500110.000,5800110.000,1650.000\r\n500100.000,5800100.000,1650.000\r\n\r\n"));
    std::vector<Marker*> areas = loaded(path("areas.txt"));
    ASSERT_EQ(areas.size(), 2u);
    Marker* near = add(marker("near", wkbPolygon25D,
                              {{200.0004999, 50, 900}, {210, 50, 900}, {210, 60, 900}, {200.0005001, 50, 900}}));
    areas.push_back(near);
    for (const Marker* a : areas) {
        ASSERT_TRUE(a->IsPolygonMarker()) << a->GetName().toStdString();
        EXPECT_LT((CVector3d(a->coords().front()) - CVector3d(a->coords().back())).GetLength(), 1e-4)
            << a->GetName().toStdString() << ": an area repeats its first vertex";
    }
    EXPECT_EQ(areas[0]->GetCoordsNumber(), 5) << "the open ring is closed as it is read";
    EXPECT_NEAR(areas[0]->GetPerimeter(), 80.0, 1e-9);
    EXPECT_NEAR(areas[0]->GetArea(), 400.0, 1e-9);

    QString err;
    ASSERT_EQ(list.Save(path("m.shp"), err), tvSuccess) << err.toStdString();
    ASSERT_EQ(list.Save(path("m.kml"), err), tvSuccess) << err.toStdString();
    if (haveGdalTools()) {
        for (const QString& file : {path("m_polygon.shp"), path("m.kml")}) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_FALSE(toolWarnings("ogrinfo", {"-al", file}).contains("Non closed ring"));
            const QList<QStringList> rings = ogrRings(runTool("ogrinfo", {"-al", file}));
            ASSERT_EQ(rings.size(), 3);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(rings[i].size(), areas[size_t(i)]->GetCoordsNumber()) << i;
                EXPECT_EQ(rings[i].first(), rings[i].last()) << i;
            }
        }
    }

    for (const char* file : {"m_polygon.shp", "m.kml"}) {
        SCOPED_TRACE(file);
        MarkersStage reader;
        reader.coords.Initialize();
        ASSERT_TRUE(reader.coords.SetActive(kUtm33));
        reader.coords.SetOrigin(500000, 5800000, 0);
        ASSERT_EQ(reader.list.Load(path(file), err), tvSuccess) << err.toStdString();
        ASSERT_EQ(reader.list.getCount(), 3u);
        const bool kml = QByteArray(file).endsWith("kml");
        const double within = kml ? 0.01 : 0.0006;
        for (int i = 0; i < 3; ++i) {
            const Marker& before = *areas[size_t(i)];
            const Marker& back = *reader.list.getMarkerPtr(i);
            EXPECT_EQ(back.GetName(), before.GetName());
            EXPECT_TRUE(back.IsPolygonMarker());
            ASSERT_EQ(back.GetCoordsNumber(), before.GetCoordsNumber()) << i;
            // A Shapefile's outer ring runs clockwise: GDAL turns the others round, from
            // the same first vertex.
            const size_t n = before.coords().size();
            const bool clockwise = [&] {
                double twice = 0;
                for (size_t k = 0; k + 1 < n; ++k)
                    twice += before.coords()[k].getX() * before.coords()[k + 1].getY()
                        - before.coords()[k + 1].getX() * before.coords()[k].getY();
                return twice < 0;
            }();
            for (size_t k = 0; k < n; ++k) {
                const double3& was = before.coords()[kml || clockwise ? k : n - 1 - k];
                const double3& is = back.coords()[k];
                EXPECT_NEAR(is.getX(), was.getX(), within) << i << " " << k;
                EXPECT_NEAR(is.getY(), was.getY(), within) << i << " " << k;
                EXPECT_NEAR(is.getZ(), was.getZ(), 0.0006) << i << " " << k;
            }
        }
    }
}

// Names that a format gives back otherwise are named in the save's report, on one line and
// as saved; every other name comes back exactly. KML drops a name's leading blanks and reads
// its carriage returns as line feeds; a Shapefile drops the blanks at both ends of names and
// groups.
TEST_F(MarkerKml, NamesAFormatChangesAreReportedAndTheOthersComeBackExactly)
{
    const QStringList names = {"  lead", "trail  ", "\tTab", "cr\rx",          "crlf\r\nx", "lf\nx",
                               "last\n", "plain",   "mid  blanks", "Ελληνικά σημεία", "東京"};
    groups.addMarkerGroup(QStringLiteral("  spaced group"), QColor(0, 0, 255), 1, true);
    for (int i = 0; i < names.size(); ++i)
        add(new Marker(names[i], 10.0 * i, 20, 350 + 100 * i))->SetGroup(i == 0 ? QStringLiteral("  spaced group") : QString());
    for (const char* file : {"n.kml", "n.shp"}) {
        SCOPED_TRACE(file);
        QString err;
        const TevStatus saved = list.Save(path(file), err);
        ASSERT_NE(saved, tvError) << err.toStdString();
        EXPECT_FALSE(err.contains('\n') || err.contains('\r')) << "one line for the status line";
        MarkersStage reader;
        reader.coords.Initialize();
        ASSERT_TRUE(reader.coords.SetActive(kUtm33));
        QString readErr;
        const QString back = QByteArray(file).endsWith("kml") ? path(file) : path("n_point.shp");
        ASSERT_EQ(reader.list.Load(back, readErr), tvSuccess) << readErr.toStdString();
        ASSERT_EQ(reader.list.getCount(), unsigned(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            const QString said = QLatin1Char('"') + MarkerGroupsProperties::oneLine(names[i]) + QLatin1Char('"');
            const bool same = reader.list.getMarkerPtr(i)->GetName() == names[i];
            EXPECT_NE(same, err.contains(said)) << "name " << i << ": " << err.toStdString() << " / read back as \""
                                                << reader.list.getMarkerPtr(i)->GetName().toStdString() << "\"";
        }
        if (QByteArray(file).endsWith("shp")) {
            EXPECT_EQ(reader.list.getMarkerPtr(0)->groupField(), "spaced group");
            EXPECT_TRUE(err.contains("\"  spaced group\"")) << err.toStdString();
        }
    }
}

} // namespace

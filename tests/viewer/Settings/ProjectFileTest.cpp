#include "Settings/ViewerState.h"

#include "FakeDataFiles.h"
#include "FakeWindow.h"
#include "Settings/ServerSecretKey.h"
#include "Settings/SessionSecretStore.h"
#include "support/FileSizeLimit.h"
#include "support/HostileFiles.h"
#include "support/PipeAfterRead.h"
#include "support/SystemErrorText.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstring>

namespace {

struct ConnectionRecord {
    QString name, id, host, port, user, pass, project, ovNr;
    bool visible = true;
};

class FakeConnections : public IServerConnectionList {
public:
    QList<ConnectionRecord> records;
    int count() const override { return int(records.size()); }
    bool isVisible(int i) const override { return records[i].visible; }
    QString connectionId(int i) const override { return records[i].id; }
    QString name(int i) const override { return records[i].name; }
    QString password(int i) const override { return records[i].pass; }
    void writeRecord(int i, QSettings& qs) const override
    {
        const ConnectionRecord& r = records[i];
        qs.setValue("Name", r.name);
        qs.setValue("ConnId", r.id);
        qs.setValue("Host", r.host);
        qs.setValue("Port", r.port);
        qs.setValue("User", r.user);
        qs.setValue("Project", r.project);
        qs.setValue("ovNr", r.ovNr);
    }
};

class FakeMission : public IMissionData {
public:
    QString file;
    bool copyWorks = true;
    QString copiedTo;
    QString missionFileName() const override { return file; }
    QStringList copyDataFiles(const QString& destDir) override
    {
        copiedTo = destDir;
        QDir().mkpath(destDir + "mission");
        QFile::copy(file, destDir + "mission/" + QFileInfo(file).fileName());
        if (!copyWorks)
            return {file + ".sgc (missing)"};
        return {};
    }
};

class RecordingEntity : public ProjectEntity {
public:
    int writes = 0;
    QString readBack;
    void writeToSettings(QSettings& qs) override
    {
        ++writes;
        qs.beginGroup("ViewLayout");
        qs.setValue("views", "1,2");
        qs.endGroup();
    }
    void readFromSettings(QSettings& qs) override
    {
        qs.beginGroup("ViewLayout");
        readBack = qs.value("views").toString();
        qs.endGroup();
    }
};

void touch(const QString& path, const QByteArray& bytes = "data")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class ProjectFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }

    QTemporaryDir tmp;
    FakeFileFactory factory;
    ScopedFileFactory scoped{&factory};
    FakeWindow shell;
    FakeConnections connections;
    FakeMission mission;
    RecordingEntity renderer;
    std::unique_ptr<ViewerState> state = makeState();

    std::unique_ptr<ViewerState> makeState()
    {
        auto s = std::make_unique<ViewerState>("viewer.cfg");
        s->setSecretStore(std::make_unique<SessionSecretStore>());
        shell.installIn(*s);
        s->QSCons = &connections;
        s->mis = &mission;
        s->projectEntities << &renderer;
        return s;
    }
    QString file(const QString& name) const { return tmp.filePath(name); }

    void addCloud(const QString& path, bool visible)
    {
        touch(path);
        auto* e = new ListEntry(path);
        state->LASfiles.Add(e);
        e->setVisible(visible);
    }
};

} // namespace

TEST_F(ProjectFileTest, ProjectIsWrittenAndReadBack)
{
    addCloud(file("data/a.las"), true);
    addCloud(file("data/b.las"), false);
    state->IMGfiles.Add(new ListEntry(file("data/ortho.tif")));
    FakeCloudData download;
    download.box = makeBox(0, 1, 2, 10, 11, 12);
    factory.cloudData.insert("dl_1.hdr", download);
    state->srvDownloads.Add(new ListEntry("dl_1.hdr"));
    state->project.listRow(ProjectRowKind::Download, "dl_1.hdr", ProjectRowState::Read);
    state->coordInfo.SetOrigin(500000, 5600000, 0);
    wmssourcedef def;
    def.name = "topo";
    def.url = "https://maps.example/wms";
    SrcEntry wms(def); // switched off, as an entry starts
    state->WMSsources.Add(&wms);
    def.name = "ortho";
    SrcEntry shownWms(def);
    shownWms.setVisible(true);
    state->WMSsources.Add(&shownWms);
    connections.records = {{"office", "c-1", "srv.example", "4000", "ewa", "s3cret", "Site A", "2"},
                           {"hidden", "c-2", "h", "1", "u", "p", "P", "0", false}};
    shell.panel.markerFileList = {file("data/pts.kml"), file("data/hydrants.txt")};
    // A file whose markers were edited after it was read: the project keeps them itself.
    shell.panel.editedFiles[file("data/hydrants.txt")] = {{"Hydrant-7", 1, "Default", {double3(7, 8, 9)}}};
    shell.panel.unsaved = {{"M1", 2, "Poles", {double3(1, 2, 3), double3(4, 5, 6)}}};
    mission.file = file("data/run.mis");

    const QString fn = file("site.qvp");
    ASSERT_TRUE(state->Save(fn, true, false, false)) << state->lastSaveError().toStdString();
    EXPECT_EQ(state->config_file, fn);
    EXPECT_TRUE(shell.notifier.hasStatus("Project saved", mlInfo));
    EXPECT_EQ(renderer.writes, 1);
    EXPECT_EQ(shell.panel.editsKept, 1);

    {
        QSettings qs(fn, QSettings::IniFormat);
        EXPECT_EQ(qs.value("originX").toDouble(), 500000.0);
        EXPECT_EQ(qs.beginReadArray("Clouds"), 2); // a normal save keeps hidden clouds
        qs.setArrayIndex(1);
        EXPECT_EQ(qs.value("cloud").toString(), file("data/b.las"));
        qs.endArray();
        qs.beginReadArray("SrvDownloads");
        qs.setArrayIndex(0);
        EXPECT_DOUBLE_EQ(qs.value("bboxXMin").toDouble(), 500000.1);
        EXPECT_DOUBLE_EQ(qs.value("bboxXMax").toDouble(), 500009.9);
        EXPECT_DOUBLE_EQ(qs.value("bboxYMin").toDouble(), 5600001.1);
        EXPECT_DOUBLE_EQ(qs.value("bboxZMax").toDouble(), 11.9);
        qs.endArray();
        // Every record: the tick chooses downloads, not what the project holds.
        EXPECT_EQ(qs.beginReadArray("Server connections"), 2);
        qs.setArrayIndex(0);
        EXPECT_FALSE(qs.contains("Pass"));
        qs.setArrayIndex(1);
        EXPECT_EQ(qs.value("Name").toString(), "hidden");
        qs.endArray();
        EXPECT_EQ(qs.value("Mission/MissionFile").toString(), file("data/run.mis"));
        EXPECT_EQ(qs.value("ViewLayout/views").toString(), "1,2");
    }
    QFile raw(fn);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("s3cret"));
    const QString key = serverSecretKey("srv.example", "4000", "ewa");
    EXPECT_EQ(state->secrets().retrieve(key).value_or(""), "s3cret");

    // Read into a fresh state: everything goes to the project panel, in order.
    FakeWindow loadShell;
    ViewerState loaded("viewer.cfg");
    loadShell.installIn(loaded);
    RecordingEntity loadedRenderer;
    loaded.projectEntities << &loadedRenderer;
    loaded.setSecretStore(std::make_unique<SessionSecretStore>());
    loaded.secrets().store(key, "s3cret");
    loaded.Load(fn, true);

    EXPECT_EQ(loaded.coordInfo.GetOriginX(), 500000.0);
    EXPECT_EQ(loaded.coordInfo.GetOriginY(), 5600000.0);
    // The project holds no camera, so its clouds are shown whole rather than by its cameras.
    EXPECT_EQ(loadShell.panel.calls,
              (QStringList{"cloud:" + file("data/a.las"), "cloud:" + file("data/b.las"), "download:dl_1.hdr",
                           "image:" + file("data/ortho.tif"), "mission:" + file("data/run.mis"),
                           "connection:office", "connection:hidden", "downloads", "markers:" + file("data/pts.kml"),
                           "editedMarkers:" + file("data/hydrants.txt"), "marker:M1",
                           "wms:topo (off)", "wms:ortho", "displayMode"}))
        << "a WMS source comes back switched on or off as it was saved";
    ASSERT_EQ(loadShell.panel.editedFiles.value(file("data/hydrants.txt")).size(), 1);
    const SProjectMarker hydrant = loadShell.panel.editedFiles.value(file("data/hydrants.txt")).first();
    EXPECT_EQ(hydrant.name, "Hydrant-7");
    EXPECT_EQ(hydrant.type, 1);
    EXPECT_EQ(hydrant.coords, QList<double3>{double3(7, 8, 9)});
    EXPECT_EQ(loadShell.views.calls, QStringList{"renderAll 1"}) << "the views redraw with new colours";
    ASSERT_EQ(loadShell.panel.connections.size(), 2);
    const SServerConnectionRequest& c = loadShell.panel.connections.first();
    EXPECT_EQ(c.host, "srv.example");
    EXPECT_EQ(c.port, "4000");
    EXPECT_EQ(c.user, "ewa");
    EXPECT_EQ(c.password, "s3cret");
    EXPECT_TRUE(c.knownLogin);
    EXPECT_EQ(c.currentProject, "Site A");
    EXPECT_EQ(c.overviewNumber, "2");
    EXPECT_EQ(loadShell.panel.downloadNames, (QStringList{"office", "hidden"}));
    ASSERT_EQ(loadShell.panel.downloadBoxes.size(), 1);
    EXPECT_DOUBLE_EQ(loadShell.panel.downloadBoxes.first().m_XMin, 500000.1);
    ASSERT_EQ(loadShell.panel.addedMarkers.size(), 1);
    EXPECT_EQ(loadShell.panel.addedMarkers.first().groupName, "Poles");
    EXPECT_EQ(loadShell.panel.addedMarkers.first().coords.size(), 2);
    EXPECT_EQ(loadShell.panel.addedMarkers.first().coords.at(1), double3(4, 5, 6));
    ASSERT_EQ(loadShell.panel.addedWms.size(), 2);
    EXPECT_EQ(loadShell.panel.addedWms.first().url, "https://maps.example/wms");
    EXPECT_EQ(loadedRenderer.readBack, "1,2");
    EXPECT_TRUE(loadShell.notifier.hasStatus("Reading point cloud file: " + file("data/a.las"), mlInfo));
    EXPECT_TRUE(loadShell.notifier.hasStatus("Reading Server connection: office", mlInfo));
    EXPECT_TRUE(loadShell.notifier.hasStatus("Reading WMS source: topo", mlInfo));
}

// A server download the project could not read today keeps its row and the box the project
// gave it, not its empty cloud's zeros; one whose box nobody knows is written without one, and
// no element keeps a box an earlier save wrote. Read back, each is listed by name, and the
// known boxes wait for the connections.
TEST_F(ProjectFileTest, DownloadsNotReadKeepTheBoxTheProjectGaveAndNoneIsInvented)
{
    const SDoubleBBox given = makeBox(500100.1, 5600200.1, 300.1, 500199.9, 5600299.9, 349.9);
    state->coordInfo.SetOrigin(500000, 5600000, 0);
    for (const char* name : {"away.hdr", "broken.hdr"}) {
        factory.cloudData.insert(name, FakeCloudData()); // a cloud object with a zero box
        state->srvDownloads.Add(new ListEntry(name));
    }
    state->project.listRow(ProjectRowKind::Download, "away.hdr", ProjectRowState::Missing, "not there");
    state->project.setBox(ProjectRowKind::Download, "away.hdr", given);
    state->project.listRow(ProjectRowKind::Download, "broken.hdr", ProjectRowState::Failed, "cannot be merged");
    // Listed by the project only, as its tree row was never made.
    state->project.listRow(ProjectRowKind::Download, "kept.hdr", ProjectRowState::Missing);
    state->project.setBox(ProjectRowKind::Download, "kept.hdr", given);

    const QString fn = file("site.qvp");
    {
        QSettings earlier(fn, QSettings::IniFormat);
        earlier.setValue("SrvDownloads/2/bboxXMin", 7.0);
        earlier.setValue("SrvDownloads/size", 2);
    }
    ASSERT_TRUE(state->Save(fn, true, false, false)) << state->lastSaveError().toStdString();
    {
        QSettings qs(fn, QSettings::IniFormat);
        ASSERT_EQ(qs.beginReadArray("SrvDownloads"), 3);
        const QStringList names{"away.hdr", "broken.hdr", "kept.hdr"};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(names[i].toStdString());
            qs.setArrayIndex(i);
            EXPECT_EQ(qs.value("srvDownload").toString(), names[i]);
            EXPECT_EQ(qs.contains("bboxXMin"), i != 1) << "a box only where one is known";
            if (i != 1) {
                EXPECT_DOUBLE_EQ(qs.value("bboxXMin").toDouble(), given.m_XMin) << "as given, not shrunk again";
                EXPECT_DOUBLE_EQ(qs.value("bboxYMax").toDouble(), given.m_YMax);
                EXPECT_DOUBLE_EQ(qs.value("bboxZMin").toDouble(), given.m_ZMin);
            }
        }
        qs.endArray();
    }

    // A box part that is no number makes no box of 0s.
    QSettings(fn, QSettings::IniFormat).setValue("SrvDownloads/3/bboxYMin", "north");
    FakeWindow loadShell;
    ViewerState loaded("viewer.cfg");
    loadShell.installIn(loaded);
    loaded.Load(fn, true);
    EXPECT_EQ(loadShell.panel.calls.filter("download"),
              (QStringList{"download:away.hdr", "download:broken.hdr", "download:kept.hdr", "downloads"}));
    ASSERT_EQ(loadShell.panel.downloadBoxes.size(), 1);
    EXPECT_DOUBLE_EQ(loadShell.panel.downloadBoxes[0].m_XMax, given.m_XMax);
    EXPECT_TRUE(loadShell.notifier.hasStatus(
        fn + ": the box of the server download kept.hdr is not six numbers: it is left out", mlWarning));
}

namespace {

// A project file with one server connection, as a colleague or an older version wrote it.
void writeConnection(const QString& fn, const QString& host, const QString& pass = QString())
{
    QSettings qs(fn, QSettings::IniFormat);
    qs.beginWriteArray("Server connections");
    qs.setArrayIndex(0);
    qs.setValue("Name", "office");
    qs.setValue("ConnId", "c-9");
    qs.setValue("Host", host);
    qs.setValue("Port", "4000");
    qs.setValue("User", "ewa");
    if (!pass.isEmpty())
        qs.setValue("Pass", pass);
    qs.endArray();
}

struct StoredPasswordCase {
    const char* name;
    const char* fileHost;      // the host the file names
    const char* filePass;      // a password the file carries ("" none)
    bool removedFirst;         // the user removed the connection before
    const char* password;      // what the connection is opened with
    bool knownLogin;           // false: the window asks before it logs in
};

// The user saved a connection to srv.example as ewa with the password "mine".
const StoredPasswordCase kStoredPasswords[] = {
    {"OwnProjectUsesTheStoredPassword", "srv.example", "", false, "mine", true},
    {"HostLetterCaseIsTheSameHost", "SRV.example", "", false, "mine", true},
    {"EditedHostGetsNoPasswordAndAsks", "evil.example", "", false, "", false},
    {"PassInTheFileDoesNotReplaceTheStoredOne", "srv.example", "theirs", false, "mine", true},
    {"PassInTheFileForAnotherHostIsOfferedButAsks", "evil.example", "theirs", false, "theirs", false},
    {"RemovedConnectionTakesItsPassword", "srv.example", "", true, "", false},
};

class StoredPasswords : public ProjectFileTest, public ::testing::WithParamInterface<StoredPasswordCase> {};

} // namespace

TEST_P(StoredPasswords, AreKeptByHostPortAndUserAndNeverTakenFromAFile)
{
    const StoredPasswordCase& c = GetParam();
    const QString own = file("own.qvp");
    connections.records = {{"office", "c-9", "srv.example", "4000", "ewa", "mine", "Site A", "0"}};
    ASSERT_TRUE(state->Save(own, true, false, false));
    const QString key = serverSecretKey("srv.example", "4000", "ewa");
    ASSERT_EQ(state->secrets().retrieve(key).value_or(""), "mine");
    if (c.removedFirst) {
        // What removing the connection's record does (its list tells the window to forget it).
        connections.records.clear();
        state->secrets().remove(key);
    }

    const QString shared = file("shared.qvp");
    writeConnection(shared, c.fileHost, c.filePass);
    state->Load(shared, true);
    ASSERT_EQ(shell.panel.connections.size(), 1);
    const SServerConnectionRequest& r = shell.panel.connections.first();
    EXPECT_EQ(r.host, c.fileHost);
    EXPECT_EQ(r.password, c.password);
    EXPECT_EQ(r.knownLogin, c.knownLogin);
    // The store holds only what the user gave; the file's password never enters it.
    EXPECT_EQ(state->secrets().retrieve(key).value_or(""), c.removedFirst ? "" : "mine");
    EXPECT_FALSE(state->secrets().retrieve(serverSecretKey("evil.example", "4000", "ewa")).has_value());

    // Even a settings-only save (the end of the program) drops a password from the file.
    ASSERT_TRUE(state->Save(shared, false, false, false));
    QFile raw(shared);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    EXPECT_FALSE(text.contains("theirs")) << text.constData();
    EXPECT_TRUE(text.contains("c-9"));   // the record itself stays
}

INSTANTIATE_TEST_SUITE_P(All, StoredPasswords, ::testing::ValuesIn(kStoredPasswords),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ProjectFileTest, StandaloneExportCopiesShownDataAndWritesRelativePaths)
{
    addCloud(file("data/a.las"), true);
    touch(file("data/a.las.sgc"));
    addCloud(file("data/b.las"), false);
    addCloud(file("data/c.las"), true);
    touch(file("data/ortho.tif"), "tiff");
    touch(file("data/ortho.tfw"), "world");
    auto* img = new ListEntry(file("data/ortho.tif"));
    state->IMGfiles.Add(img);
    img->setVisible(true);
    touch(file("data/old.tif"), "tiff");
    auto* hiddenImg = new ListEntry(file("data/old.tif"));
    state->IMGfiles.Add(hiddenImg);
    hiddenImg->setVisible(false);
    touch(file("app/classcolors.cls"), "ground 2 0 255 0 V 0\n");
    touch(file("app/extra.cls"), "x\n");
    state->setApplicationDirPath(file("app"));
    state->config.colorSchemeFile = file("home/config/my.cls");
    touch(state->config.colorSchemeFile, "mine\n");
    touch(file("data/run.mis"), "[TerraPhoto mission v2]\n");
    mission.file = file("data/run.mis");
    // An earlier export into the same folder, and a file of the user's beside it.
    touch(file("export/earlier.qvp"), "[General]\nstandaloneConfiguration=true\n");
    touch(file("export/notes"), "mine");
    QDir().mkpath(file("export/cloud/old"));
    const QString before = state->config_file;

    const QString fn = file("export/site.qvp");
    ASSERT_TRUE(state->Save(fn, false, true, true)) << state->lastSaveError().toStdString();
    EXPECT_EQ(state->config_file, before);
    EXPECT_TRUE(state->standaloneConfiguration);
    EXPECT_TRUE(shell.notifier.hasStatus("Preparing " + file("export"), mlInfo));
    // What no view shows is left out, and said: the export is not the whole project.
    EXPECT_FALSE(shell.notifier.hasStatus("Project exported", mlInfo));
    EXPECT_TRUE(shell.notifier.hasStatus("Project exported without the clouds and rasters switched off in every view: "
                                             + file("data/b.las") + ", " + file("data/old.tif"),
                                         mlWarning))
        << shell.notifier.statusTexts().join("\n").toStdString();
    EXPECT_FALSE(QFile::exists(file("export/earlier.qvp"))) << "the earlier export is replaced";
    EXPECT_FALSE(QDir(file("export/cloud/old")).exists());
    EXPECT_TRUE(QFile::exists(file("export/notes"))) << "what no export wrote stays";
    for (const char* sub : {"config", "cloud", "downloads", "raster", "mission", "connections", "marker"})
        EXPECT_TRUE(QDir(file("export/") + sub).exists()) << sub;
    EXPECT_TRUE(QFile::exists(file("export/cloud/1_a.las")));
    EXPECT_TRUE(QFile::exists(file("export/cloud/1_a.las.sgc")));
    EXPECT_FALSE(QFile::exists(file("export/cloud/2_b.las")));
    EXPECT_TRUE(QFile::exists(file("export/cloud/3_c.las")));
    EXPECT_TRUE(QFile::exists(file("export/raster/1_ortho.tif")));
    EXPECT_TRUE(QFile::exists(file("export/raster/1_ortho.tfw")));
    EXPECT_FALSE(QFile::exists(file("export/raster/2_old.tif")));
    EXPECT_TRUE(QFile::exists(file("export/config/classcolors.cls")));
    EXPECT_TRUE(QFile::exists(file("export/config/extra.cls")));
    EXPECT_TRUE(QFile::exists(file("export/config/my.cls")));
    EXPECT_TRUE(QFile::exists(file("export/mission/run.mis")));

    QSettings qs(fn, QSettings::IniFormat);
    EXPECT_TRUE(qs.value("standaloneConfiguration").toBool());
    EXPECT_TRUE(qs.value("includeCacheInProject").toBool());
    EXPECT_FALSE(qs.contains("MW/geometry"));
    EXPECT_FALSE(qs.contains("History/cloudLastDir"));
    EXPECT_EQ(qs.value("Display/SchemeFile").toString(), "./config/my.cls");
    EXPECT_EQ(qs.value("Mission/MissionFile").toString(), "run.mis");
    ASSERT_EQ(qs.beginReadArray("Clouds"), 2);
    qs.setArrayIndex(0);
    EXPECT_EQ(qs.value("cloud").toString(), "./cloud/1_a.las");
    qs.setArrayIndex(1);
    EXPECT_EQ(qs.value("cloud").toString(), "./cloud/3_c.las");
    qs.endArray();

    // Opening the export resolves every path inside its directory.
    FakeWindow loadShell;
    ViewerState opened("viewer.cfg");
    opened.setSecretStore(std::make_unique<SessionSecretStore>());
    loadShell.installIn(opened);
    opened.Load(fn, true);
    const QString root = QFileInfo(file("export")).canonicalFilePath();
    EXPECT_TRUE(opened.standaloneConfiguration);
    EXPECT_EQ(opened.getUserHomeDirPath(), root + "/");
    EXPECT_EQ(opened.config.colorSchemeFile, root + "/config/my.cls");
    EXPECT_TRUE(loadShell.panel.calls.contains("cloud:" + root + "/cloud/3_c.las"));
    EXPECT_TRUE(loadShell.panel.calls.contains("image:" + root + "/raster/1_ortho.tif"));
    EXPECT_TRUE(loadShell.panel.calls.contains("mission:" + root + "/mission/run.mis"));
}

TEST_F(ProjectFileTest, ExportThatCannotCopyAFileNamesIt)
{
    addCloud(file("data/a.las"), true);
    QFile::remove(file("data/a.las")); // gone since it was opened
    addCloud(file("data/off.las"), false);
    const QString fn = file("export/site.qvp");
    QDir().mkpath(file("export"));
    EXPECT_FALSE(state->Save(fn, true, true, false));
    EXPECT_TRUE(state->lastSaveError().startsWith("Project exported, but these files could not be copied: "
                                                  + file("data/a.las")))
        << state->lastSaveError().toStdString();
    EXPECT_TRUE(state->lastSaveError().endsWith("switched off in every view: " + file("data/off.las")));
    EXPECT_FALSE(shell.notifier.hasStatus("Project exported", mlInfo));
    EXPECT_EQ(shell.notifier.statuses.last().level, mlError);
}

// An export that fails (a cloud gone since it was opened) keeps every file of the earlier
// export in the folder; one that is written removes what the earlier one had and it lacks.
TEST_F(ProjectFileTest, TheEarlierExportStaysUntilTheNewOneIsWritten)
{
    touch(file("export/earlier.qvp"), "[General]\nstandaloneConfiguration=true\n");
    touch(file("export/cloud/7_z.las"), "earlier cloud");
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    addCloud(file("data/a.las"), true);
    addCloud(file("data/gone.las"), true);
    QFile::remove(file("data/gone.las"));
    EXPECT_FALSE(state->Save(file("export/site.qvp"), false, true, false));
    EXPECT_TRUE(QFile::exists(file("export/earlier.qvp")));
    EXPECT_EQ(bytes(file("export/cloud/7_z.las")), "earlier cloud");

    state = makeState();
    addCloud(file("data/a.las"), true);
    ASSERT_TRUE(state->Save(file("export/site.qvp"), false, true, false)) << state->lastSaveError().toStdString();
    EXPECT_FALSE(QFile::exists(file("export/earlier.qvp")));
    EXPECT_FALSE(QFile::exists(file("export/cloud/7_z.las")));
    EXPECT_TRUE(QFile::exists(file("export/cloud/1_a.las")));
    EXPECT_TRUE(QFile::exists(file("export/site.qvp")));
}

TEST_F(ProjectFileTest, ExportIntoTheFolderOfTheProjectsDataIsRefusedAndDeletesNothing)
{
    // The export folder is emptied first: the folder of a cloud, or one of the sub-folders
    // an export makes, must not be it.
    struct Case { const char* cloud; const char* project; };
    for (const Case& c : {Case{"data/a.las", "data/site.qvp"},
                          Case{"old/cloud/a.las", "old/site.qvp"},
                          Case{"old/raster/deep/a.las", "old/site.qvp"}}) {
        SCOPED_TRACE(c.cloud);
        state = makeState();
        addCloud(file(c.cloud), true);
        touch(file(c.cloud), "points");
        touch(file(c.project), "[General]\nkeep=1\n");

        EXPECT_FALSE(state->Save(file(c.project), true, true, false));
        EXPECT_TRUE(state->lastSaveError().contains(file(c.cloud)));
        EXPECT_EQ(shell.notifier.statuses.last().level, mlError);
        QFile kept(file(c.cloud));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("points"));
        EXPECT_TRUE(QFile::exists(file(c.project)));
    }
}

// Nor may the export folder be the one of the open project file, or the user's data folder:
// emptying it would delete the project itself, or viewer.cfg and the sets file.
TEST_F(ProjectFileTest, ExportIntoTheFolderOfTheProjectFileOrTheUserDataIsRefused)
{
    addCloud(file("data/a.las"), true);
    QDir().mkpath(file("site"));
    ASSERT_TRUE(state->Save(file("site/site.qvp"), true, false, false)); // the open project
    const QByteArray project = [&] {
        QFile f(file("site/site.qvp"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(state->Save(file("site/export.qvp"), true, true, false));
    EXPECT_TRUE(state->lastSaveError().contains(file("site/site.qvp")));
    QFile kept(file("site/site.qvp"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), project);

    state = makeState();
    addCloud(file("data/a.las"), true);
    QDir().mkpath(file("home"));
    state->setUserHomeDirPath(file("home"));
    touch(file("home/viewer.cfg"), "[General]\nuser=1\n");
    touch(file("home/settings_sets.ini"), "sets");
    EXPECT_FALSE(state->Save(file("home/export.qvp"), true, true, false));
    EXPECT_TRUE(state->lastSaveError().contains(file("home/viewer.cfg")));
    QFile cfg(file("home/viewer.cfg"));
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    EXPECT_EQ(cfg.readAll(), QByteArray("[General]\nuser=1\n"));
    EXPECT_TRUE(QFile::exists(file("home/settings_sets.ini")));
}

// Counts in a file are bounded by the entries it holds: a tiny file claiming two billion
// clouds, markers or marker coordinates reads what is there, at once.
TEST_F(ProjectFileTest, ClaimedArraySizesAreBoundedByTheEntriesPresent)
{
    touch(file("tiny.qvp"), "[General]\n"
                            "Clouds\\size=2000000000\n"
                            "Markers\\size=2000000000\n"
                            "Markers\\1\\name=m\n"
                            "Markers\\1\\coords\\size=2000000000\n"
                            "Markers\\1\\coords\\2\\coord_x=5\n"
                            "WMSSources\\size=2147483647\n");
    state->Load(file("tiny.qvp"), true);
    ASSERT_EQ(shell.panel.addedMarkers.size(), 1);
    EXPECT_EQ(shell.panel.addedMarkers.first().name, "m");
    ASSERT_EQ(shell.panel.addedMarkers.first().coords.size(), 2); // element 1 absent, 2 present
    EXPECT_EQ(shell.panel.addedMarkers.first().coords.last().getX(), 5.0);
    EXPECT_TRUE(shell.panel.addedWms.isEmpty());
    EXPECT_FALSE(shell.panel.calls.contains("cloud:"));
}

TEST_F(ProjectFileTest, ExportIntoAFolderOfOtherFilesIsRefusedAndDeletesNothing)
{
    // Names without a dot, hidden files and folders all make a folder not empty.
    for (const char* entry : {"notes", ".hidden", "sub/keep.txt", "plain.qvp"}) {
        SCOPED_TRACE(entry);
        state = makeState();
        QDir(file("export")).removeRecursively();
        touch(file("export/") + entry, "[General]\nkeep=1\n");
        EXPECT_FALSE(state->Save(file("export/site.qvp"), true, true, false));
        EXPECT_TRUE(state->lastSaveError().contains("holds no earlier standalone export"))
            << state->lastSaveError().toStdString();
        EXPECT_EQ(shell.notifier.statuses.last().level, mlError);
        EXPECT_TRUE(QFile::exists(file("export/") + entry));
        EXPECT_FALSE(QFile::exists(file("export/site.qvp")));
        EXPECT_FALSE(QDir(file("export/cloud")).exists());
    }
}

TEST_F(ProjectFileTest, AMissionWithMissingFilesStaysInTheExportAndTheFilesAreNamed)
{
    touch(file("data/run.mis"));
    mission.file = file("data/run.mis");
    mission.copyWorks = false;
    QDir().mkpath(file("export"));
    const QString fn = file("export/site.qvp");
    EXPECT_FALSE(state->Save(fn, true, true, false)) << "an export without every file is not reported as whole";
    EXPECT_TRUE(state->lastSaveError().contains(file("data/run.mis") + ".sgc (missing)"))
        << state->lastSaveError().toStdString();
    EXPECT_TRUE(shell.notifier.messages.isEmpty()) << "one message, from the export's caller";
    EXPECT_TRUE(QFile::exists(file("export/mission/run.mis")));
    QSettings qs(fn, QSettings::IniFormat);
    EXPECT_EQ(qs.value("Mission/MissionFile").toString(), "run.mis");
    EXPECT_TRUE(qs.contains("CoordinateSystem/EPSGCode"));
    EXPECT_GT(renderer.writes, 0) << "what follows the mission is written too";
}

TEST_F(ProjectFileTest, StandaloneProjectWithoutItsMissionFileGoesOn)
{
    const QString fn = file("export/site.qvp");
    QDir().mkpath(file("export/mission"));
    {
        QSettings qs(fn, QSettings::IniFormat);
        qs.setValue("standaloneConfiguration", true);
        qs.setValue("Mission/MissionFile", "run.mis");
        qs.setValue("Server connections/1/Name", "office");
        qs.setValue("Server connections/size", 1);
    }
    state->Load(fn, true);
    EXPECT_TRUE(shell.notifier.hasStatus("Could not find mission file: run.mis", mlError));
    EXPECT_FALSE(shell.panel.calls.join(",").contains("mission:"));
    EXPECT_TRUE(shell.panel.calls.contains("connection:office"));
}

TEST_F(ProjectFileTest, StandaloneMissionIsFoundIgnoringCaseBelowTheMissionFolder)
{
    const QString fn = file("export/site.qvp");
    touch(file("export/mission/deep/RUN.MIS"));
    {
        QSettings qs(fn, QSettings::IniFormat);
        qs.setValue("standaloneConfiguration", true);
        qs.setValue("Mission/MissionFile", "run.mis");
    }
    state->Load(fn, true);
    ASSERT_EQ(shell.panel.calls.filter("mission:").size(), 1);
    EXPECT_TRUE(shell.panel.calls.filter("mission:").first().endsWith("/mission/deep/RUN.MIS"));
}

TEST_F(ProjectFileTest, LaterSaveThatIsNoExportClearsTheStandaloneMark)
{
    const QString fn = file("export/site.qvp");
    QDir().mkpath(file("export"));
    ASSERT_TRUE(state->Save(fn, true, true, false));
    ViewerState opened("viewer.cfg");
    FakeWindow window;
    window.installIn(opened);
    opened.setSecretStore(std::make_unique<SessionSecretStore>());
    opened.Load(fn);
    EXPECT_TRUE(opened.standaloneConfiguration);
    ASSERT_TRUE(opened.Save(file("plain.qvp"), true, false, false));
    EXPECT_FALSE(opened.standaloneConfiguration);
    EXPECT_FALSE(QSettings(file("plain.qvp"), QSettings::IniFormat).value("standaloneConfiguration").toBool());
}

// A file of another kind opened as a project is refused before anything changes, and the
// save the program makes when it ends goes into the earlier project, never into that file.
TEST_F(ProjectFileTest, FileOfAnotherKindIsNeverAdoptedNorWrittenInto)
{
    QByteArray lasLike("LASF\0\0\0\0\x01\x02", 10);
    lasLike += QByteArray(300, '\x7f') + QByteArray("\n\x01\x02\x03\r\n", 6);
    QByteArray randomBytes;
    for (int i = 0; i < 2000; ++i)
        randomBytes += char((i * 7919 + 13) % 251);
    const struct {
        const char* name;
        QByteArray bytes;
    } wrongKinds[] = {
        {"cloud.las", lasLike},
        {"note.txt", "Meeting on Tuesday\nbring the scanner\n"},
        {"noise.bin", randomBytes},
    };
    touch(file("earlier.qvp"), "[General]\nMaxConvertThreads=2\n");
    state->Load(file("earlier.qvp"), true);
    ASSERT_EQ(state->config_file, file("earlier.qvp"));
    for (const auto& wrong : wrongKinds) {
        SCOPED_TRACE(wrong.name);
        touch(file(wrong.name), wrong.bytes);
        shell.notifier.clear();
        state->Load(file(wrong.name), true);
        EXPECT_TRUE(shell.notifier.hasStatus("Unable to read " + file(wrong.name) + ": not a settings file", mlError))
            << shell.notifier.statusTexts().join("\n").toStdString();
        EXPECT_EQ(state->config_file, file("earlier.qvp"));
        EXPECT_EQ(state->maxConvertThreads, 2);
        // What the window does when it closes.
        EXPECT_TRUE(state->Save());
        // Saving into the file by name is refused too, and says why.
        EXPECT_FALSE(state->Save(file(wrong.name), false, false, false));
        EXPECT_EQ(state->lastSaveError(), "Not saved: " + file(wrong.name) + " is not a settings file");
        QFile f(file(wrong.name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), wrong.bytes) << "the file is byte-identical";
    }
    EXPECT_EQ(QSettings(file("earlier.qvp"), QSettings::IniFormat).value("MaxConvertThreads").toInt(), 2);
}

// A project or the user's settings file that is a pipe, or a link to a device, is refused
// when read, before anything opens it (a pipe would hold the window), and never written
// over: not by the save when the window closes, nor by a save into it by name.
class ProjectFileInPlaceOf : public ProjectFileTest, public ::testing::WithParamInterface<vxtest::Hostile> {};

TEST_P(ProjectFileInPlaceOf, PipesAndDevicesAsProjectOrSettingsFileAreRefusedAndNeverWrittenOver)
{
    const vxtest::Hostile kind = GetParam();
    for (const char* name : {"site.qvp", "home/viewer.cfg"}) {
        SCOPED_TRACE(std::string(vxtest::hostileName(kind)) + " as " + name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        VXTEST_MAKE_HOSTILE_OR_SKIP(kind, path);
        state = makeState();
        shell.notifier.clear();
        const vxtest::PipeWatchdog watchdog({path});
        const bool ownSettings = QFileInfo(path).fileName() == "viewer.cfg";
        if (ownSettings) {
            // As start-up does it: the user data folder, then its viewer.cfg.
            state->setUserHomeDirPath(dir.filePath("home"));
            state->loadUserConfiguration();
        } else {
            touch(file("earlier.qvp"), "[General]\nMaxConvertThreads=2\n");
            state->Load(file("earlier.qvp"), true);
            state->Load(path, true);
            EXPECT_EQ(state->config_file, file("earlier.qvp"));
        }
        EXPECT_TRUE(shell.notifier.hasStatus(
            "Unable to read " + path + ": not a regular file (a pipe, a device or a folder)", mlError))
            << shell.notifier.statusTexts().join("\n").toStdString();
        // What the window does when it closes: into viewer.cfg it is refused, naming it.
        EXPECT_EQ(state->Save(), !ownSettings);
        EXPECT_FALSE(state->Save(path, true, false, false));
        EXPECT_EQ(state->lastSaveError(), (ownSettings ? "Unable to write the settings file " : "Unable to write project file ")
                                              + path
                                              + ": not a regular file (a pipe, a device or a folder): it is left as "
                                                "it is and not written");
        EXPECT_FALSE(watchdog.fired()) << "the pipe was opened";
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(kind, path, &what)) << what.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProjectFileInPlaceOf, ::testing::Values(vxtest::Hostile::Pipe, vxtest::Hostile::DeviceLink),
                         vxtest::hostileCaseName);

// A file that reads as INI text for its first 64 KB and holds binary bytes after, or one of
// gigabytes, is no settings file: refused as a project and never rewritten; as the user's
// viewer.cfg it is moved aside whole and a fresh file is written at the next save.
TEST_F(ProjectFileTest, AFileThatIsIniOnlyAtItsStartOrHugeIsNoSettingsFile)
{
    QByteArray iniThenBinary = "[General]\n";
    while (iniThenBinary.size() < 70 * 1024)
        iniThenBinary += "MaxConvertThreads=2\n";
    iniThenBinary += QByteArray("LASF\0\x01\x02\x03\xff", 9) + QByteArray(4096, '\0');
    touch(file("earlier.qvp"), "[General]\nMaxConvertThreads=3\n");

    touch(file("long.qvp"), iniThenBinary);
    state->Load(file("earlier.qvp"), true);
    shell.notifier.clear();
    state->Load(file("long.qvp"), true);
    EXPECT_TRUE(shell.notifier.hasStatus("Unable to read " + file("long.qvp") + ": not a settings file", mlError))
        << shell.notifier.statusTexts().join("\n").toStdString();
    EXPECT_EQ(state->config_file, file("earlier.qvp"));
    EXPECT_FALSE(state->Save(file("long.qvp"), true, false, false));
    {
        QFile f(file("long.qvp"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == iniThenBinary) << "the file is byte-identical";
    }

    ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::HugeSparse, file("huge.qvp")));
    shell.notifier.clear();
    state->Load(file("huge.qvp"), true);
    EXPECT_TRUE(shell.notifier.hasStatus("Unable to read " + file("huge.qvp") + ": not a settings file", mlError));
    EXPECT_FALSE(state->Save(file("huge.qvp"), true, false, false));
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::HugeSparse, file("huge.qvp")));
    EXPECT_TRUE(QFile::exists(file("huge.qvp")));

    // The user's own viewer.cfg: moved aside with a message, then written afresh.
    const QString home = file("home");
    touch(home + "/viewer.cfg", iniThenBinary);
    state = makeState();
    shell.notifier.clear();
    state->setUserHomeDirPath(home);
    state->loadUserConfiguration();
    const QStringList aside = QDir(home).entryList({"viewer.cfg.bad-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(shell.notifier.hasStatus(home + "/viewer.cfg cannot be used (not a settings file); it was moved to "
                                             + home + "/" + aside.first() + ".",
                                         mlWarning))
        << shell.notifier.statusTexts().join("\n").toStdString();
    EXPECT_TRUE(state->Save());
    EXPECT_EQ(QSettings(home + "/viewer.cfg", QSettings::IniFormat).value("firstRun").toString(), "false");
    QFile kept(home + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == iniThenBinary);
}

// Bytes that are not text are a file of another kind, however much INI text comes before
// them: 200 lines of settings and a tail of 64 binary bytes with an "=" among them and no
// NUL are refused as a project and never rewritten (Qt would read them as keys and write
// them back as replacement characters).
TEST_F(ProjectFileTest, AProjectWithABinaryTailIsRefusedAndNeverRewritten)
{
    QByteArray text = "[General]\n";
    for (int i = 0; i < 200; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(300.25 + i) + "\n";
    QByteArray tail;
    for (int i = 0; i < 64; ++i)
        tail += char(i == 20 ? '=' : 0x80 + (i * 37) % 0x7f);
    const QByteArray bytes = text + tail;
    ASSERT_FALSE(bytes.contains('\0'));
    touch(file("earlier.qvp"), "[General]\nMaxConvertThreads=2\n");
    touch(file("tail.qvp"), bytes);
    state->Load(file("earlier.qvp"), true);
    shell.notifier.clear();
    state->Load(file("tail.qvp"), true);
    EXPECT_TRUE(shell.notifier.hasStatus("Unable to read " + file("tail.qvp") + ": not a settings file", mlError))
        << shell.notifier.statusTexts().join("\n").toStdString();
    EXPECT_EQ(state->config_file, file("earlier.qvp"));
    EXPECT_FALSE(state->Save(file("tail.qvp"), true, false, false));
    QFile f(file("tail.qvp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == bytes) << "the file is byte-identical";

    // Text in UTF-8, as Qt writes names of other scripts, is a settings file.
    touch(file("utf8.qvp"), QString::fromUtf8("[General]\nname=Łąka – Дорога\ttab\r\n").toUtf8());
    state->Load(file("utf8.qvp"), true);
    EXPECT_EQ(state->config_file, file("utf8.qvp"));
}

// Only the user's own viewer.cfg (in the user's data folder, however its path is spelt) is
// set aside when it is no settings file: any other file of that name is left as it is and
// never written into.
TEST_F(ProjectFileTest, OnlyTheUsersOwnViewerCfgIsSetAsideWhenItIsNoSettingsFile)
{
    const QByteArray note = "Meeting on Tuesday\nbring the scanner\n";
    const QString home = file("home");
    QDir().mkpath(home);
    state->setUserHomeDirPath(home);
    touch(file("elsewhere/viewer.cfg"), note);
    touch(file("earlier.qvp"), "[General]\nMaxConvertThreads=2\n");
    state->Load(file("earlier.qvp"), true);
    state->Load(file("elsewhere/viewer.cfg"), true);
    EXPECT_FALSE(state->Save(file("elsewhere/viewer.cfg"), false, false, false));
    EXPECT_EQ(state->lastSaveError(), "Not saved: " + file("elsewhere/viewer.cfg") + " is not a settings file");
    EXPECT_TRUE(QDir(file("elsewhere")).entryList({"*.bad-*"}, QDir::Files).isEmpty());
    QFile f(file("elsewhere/viewer.cfg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), note);

    // The home's own, named through a link to the home folder: set aside and written afresh.
    touch(home + "/viewer.cfg", note);
    ASSERT_TRUE(QFile::link(home, file("home-link")));
    EXPECT_TRUE(state->Save(file("home-link/viewer.cfg"), false, false, false)) << state->lastSaveError().toStdString();
    EXPECT_EQ(QDir(home).entryList({"viewer.cfg.bad-*"}, QDir::Files).size(), 1);
    EXPECT_EQ(QSettings(home + "/viewer.cfg", QSettings::IniFormat).value("firstRun").toString(), "false");
}

// A settings file that cannot be written is named as the settings file, not as a project.
TEST_F(ProjectFileTest, AnUnwritableSettingsFileIsSaidToBeTheSettingsFile)
{
    // Its folder is a regular file: no user, not even the superuser, can write there.
    touch(file("home"), "a file, not a folder");
    state->userHomeDirPath = file("home");
    const QString notAFolder = vxtest::systemErrorText(ENOTDIR); // in the user's language
    EXPECT_FALSE(state->Save(file("home/viewer.cfg"), false, false, false));
    EXPECT_EQ(state->lastSaveError(), "Unable to write the settings file " + file("home/viewer.cfg") + ": " + notAFolder);
    EXPECT_FALSE(state->Save(file("home/site.qvp"), true, false, false));
    EXPECT_EQ(state->lastSaveError(), "Unable to write project file " + file("home/site.qvp") + ": " + notAFolder);
}

// A disk that fills up during a save: every byte count at which the writes stop (before the
// earlier file is copied, within it, within the new text, one byte short of it) fails the
// save with the file and the reason, and leaves the earlier file byte for byte as it was,
// with nothing else beside it. Once there is room, the same save is complete.
TEST_F(ProjectFileTest, ASaveThatRunsOutOfDiskFailsAndKeepsTheEarlierFile)
{
    shell.panel.unsaved = {{"Słup 1", 2, "Słupy", {double3(1, 2, 310.5), double3(4, 5, 1980.25)}}};
    const QByteArray earlier = "[General]\nMaxConvertThreads=2\nusedLocale=pl_PL\n\n[Legacy]\nnote=kept\n";
    // Bytes that fit, given the size of the complete file (from the same save with room).
    const struct {
        const char* name;
        bool project;
        qint64 (*limit)(qint64 complete);
    } cases[] = {
        {"project, nothing fits", true, [](qint64) { return qint64(0); }},
        {"project, within the earlier file", true, [](qint64) { return qint64(20); }},
        {"project, within the new text", true, [](qint64 complete) { return complete / 2; }},
        {"project, one byte short", true, [](qint64 complete) { return complete - 1; }},
        {"viewer.cfg, within the new text", false, [](qint64 complete) { return complete / 2; }},
        {"viewer.cfg, one byte short", false, [](qint64 complete) { return complete - 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = c.project ? "Pomiar łąki.qvp" : "viewer.cfg";
        QTemporaryDir roomy;
        touch(roomy.filePath(name), earlier);
        if (!c.project)
            state->userHomeDirPath = roomy.path(); // the user's own viewer.cfg
        ASSERT_TRUE(state->Save(roomy.filePath(name), c.project, false, false)) << state->lastSaveError().toStdString();
        const qint64 complete = QFileInfo(roomy.filePath(name)).size();
        ASSERT_GT(complete, 1000);

        QTemporaryDir dir;
        const QString fn = dir.filePath(name);
        touch(fn, earlier);
        if (!c.project)
            state->userHomeDirPath = dir.path();
        shell.notifier.clear();
        bool saved = true;
        {
            const vxtest::FileSizeLimit full(c.limit(complete));
            ASSERT_TRUE(full.active());
            saved = state->Save(fn, c.project, false, false);
        }
        EXPECT_FALSE(saved);
        const QString prefix = c.project ? "Unable to write project file " : "Unable to write the settings file ";
        EXPECT_TRUE(state->lastSaveError().startsWith(prefix + fn + ": ")) << state->lastSaveError().toStdString();
        EXPECT_TRUE(shell.notifier.hasStatus(state->lastSaveError(), mlError));
        EXPECT_FALSE(shell.notifier.hasStatus("Project saved", mlInfo));
        QFile kept(fn);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), earlier);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(fn).fileName()});

        ASSERT_TRUE(state->Save(fn, c.project, false, false)) << state->lastSaveError().toStdString();
        QFile again(fn);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        const QByteArray text = again.readAll();
        EXPECT_TRUE(text.contains("firstRun=false")) << text.toStdString();
        EXPECT_TRUE(text.contains("note=kept")) << "keys the save does not write stay";
        EXPECT_EQ(text.contains("1\\coords\\2\\coord_z=1980.25"), c.project) << text.toStdString();
    }
}

// Values outside what the program can work with are brought into range, each with a warning
// naming the file and the key, so a later save (or "Clear project" into viewer.cfg) never
// keeps them; an origin that is no usable position is refused.
TEST_F(ProjectFileTest, OutOfRangeValuesAreBoundedWithAWarningAndABrokenOriginIsRefused)
{
    const struct {
        const char* key;
        const char* stored;
        const char* used;
    } cases[] = {
        {"MaxConvertThreads", "0", "1"},
        {"MaxConvertThreads", "-4", "1"},
        {"MaxConvertThreads", "100000", "64"},
        {"INSTANT_DRAW_BUFFER_CAPACITY", "-1", "1"},
        {"lowDiskSpaceGB", "-5", "0"},
        {"CloudPoint/Size", "0", "1"},
        {"CloudPoint/Size", "1e300", "64"},
        {"Camera/cameraAngle", "0", "1"},
        {"WMS/MaxCacheMBSize", "-20", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        const QString fn = file("bounded.qvp");
        touch(fn, QByteArray("[General]\n") + c.key + "=" + c.stored + "\n");
        state = makeState();
        shell.notifier.clear();
        state->Load(fn, true);
        const QString warning = fn + ": " + c.key + " = " + c.stored + " is out of range: " + c.used + " is used";
        EXPECT_TRUE(shell.notifier.hasStatus(warning, mlWarning)) << shell.notifier.statusTexts().join("\n").toStdString();
        ASSERT_TRUE(state->Save(file("viewer.cfg"), false, false, false));
        EXPECT_EQ(QSettings(file("viewer.cfg"), QSettings::IniFormat).value(c.key).toDouble(), QByteArray(c.used).toDouble());
    }
    EXPECT_EQ(state->maxConvertThreads, 3) << "a key not in the file keeps its default";

    for (const char* origin : {"nan", "1e308", "-inf"}) {
        SCOPED_TRACE(origin);
        const QString fn = file("origin.qvp");
        touch(fn, QByteArray("[General]\noriginX=") + origin + "\noriginY=5000\noriginZ=0\n");
        state = makeState();
        shell.notifier.clear();
        state->Load(fn, true);
        EXPECT_FALSE(state->coordInfo.isGOSet());
        EXPECT_TRUE(shell.notifier.hasStatus(
            fn + ": the origin (" + origin + ", 5000, 0) is not a usable position and is ignored", mlWarning))
            << shell.notifier.statusTexts().join("\n").toStdString();
    }
    touch(file("origin.qvp"), "[General]\noriginX=452000\noriginY=5000\noriginZ=0\n");
    state = makeState();
    state->Load(file("origin.qvp"), true);
    EXPECT_EQ(state->coordInfo.GetOriginX(), 452000.0);
}

namespace {

// The process's working directory, restored when the test ends.
struct WorkingDirectory {
    explicit WorkingDirectory(const QString& dir) : saved(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~WorkingDirectory() { QDir::setCurrent(saved); }
    QString saved;
};

} // namespace

TEST_F(ProjectFileTest, DataFilesNamedRelativeToTheStartDirectoryReopenFromAnyOther)
{
    const QString start = file("start");
    const QString elsewhere = file("elsewhere");
    QDir().mkpath(elsewhere);
    touch(start + "/work/survey.las");
    touch(start + "/work/pts.kml");
    const QString fn = file("projects/site.qvp");
    QDir().mkpath(file("projects"));
    {
        WorkingDirectory cwd(start);
        // As typed on the command line.
        state->LASfiles.Add(new ListEntry("work/survey.las"));
        state->IMGfiles.Add(new ListEntry("work/ortho.tif"));
        shell.panel.markerFileList = {"work/pts.kml"};
        ASSERT_TRUE(state->Save(fn, true, false, false)) << state->lastSaveError().toStdString();
    }
    {
        QSettings qs(fn, QSettings::IniFormat);
        EXPECT_EQ(qs.value("Clouds/1/cloud").toString(), start + "/work/survey.las");
        EXPECT_EQ(qs.value("Images/1/image").toString(), start + "/work/ortho.tif");
        EXPECT_EQ(qs.value("Marker files/1/markers").toString(), start + "/work/pts.kml");
    }

    WorkingDirectory cwd(elsewhere);
    FakeWindow loadShell;
    ViewerState loaded("viewer.cfg");
    loadShell.installIn(loaded);
    loaded.Load(fn, true);
    EXPECT_TRUE(loadShell.panel.calls.contains("cloud:" + start + "/work/survey.las"))
        << loadShell.panel.calls.join("\n").toStdString();
    EXPECT_TRUE(loadShell.panel.calls.contains("markers:" + start + "/work/pts.kml"));
}

TEST_F(ProjectFileTest, OlderRelativeNamesAreFoundBesideTheProjectThenInTheStartDirectory)
{
    // Where a relative name of an older project leads, by where the file is.
    struct Case {
        const char* name;
        bool besideProject;
        bool inStartDirectory;
        const char* expected; // under the scratch directory
    };
    const Case cases[] = {
        {"BesideTheProjectOnly", true, false, "projects/work/survey.las"},
        {"InTheStartDirectoryOnly", false, true, "start/work/survey.las"},
        {"BothPlacesPreferTheProject", true, true, "projects/work/survey.las"},
        {"NeitherResolvesToTheStartDirectory", false, false, "start/work/survey.las"},
    };
    const QString fn = file("projects/old.qvp");
    touch(fn, "[Clouds]\n1\\cloud=work/survey.las\nsize=1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(file("projects/work")).removeRecursively();
        QDir(file("start")).removeRecursively();
        QDir().mkpath(file("start"));
        if (c.besideProject)
            touch(file("projects/work/survey.las"));
        if (c.inStartDirectory)
            touch(file("start/work/survey.las"));
        WorkingDirectory cwd(file("start"));
        FakeWindow loadShell;
        ViewerState loaded("viewer.cfg");
        loadShell.installIn(loaded);
        loaded.Load(fn, true);
        EXPECT_TRUE(loadShell.panel.calls.contains("cloud:" + file(c.expected)))
            << loadShell.panel.calls.join("\n").toStdString();
    }
}

// A project is read once: what is checked is what is loaded. When its path holds a pipe
// right after it was read, nothing waits in the pipe's open, the project is loaded from the
// bytes read, and its relative names are still found beside the project.
TEST_F(ProjectFileTest, AProjectIsLoadedFromTheBytesReadEvenWhenItsPathBecomesAPipe)
{
    const QString fn = file(QString::fromUtf8("projekty/pomiar żółw.qvp"));
    touch(file(QString::fromUtf8("projekty/dane/chmura łódź.las")));
    touch(fn, QString::fromUtf8("[General]\n"
                                "MaxConvertThreads=3\n"
                                "originX=500000\noriginY=5600000\noriginZ=412.5\n"
                                "[Clouds]\n"
                                "1\\cloud=dane/chmura łódź.las\n"
                                "size=1\n")
                  .toUtf8());
    FakeWindow loadShell;
    ViewerState loaded("viewer.cfg");
    loadShell.installIn(loaded);
    {
        const vxtest::PipeAfterRead swap(fn);
        const vxtest::PipeWatchdog watchdog({fn});
        loaded.Load(fn, true);
        ASSERT_TRUE(swap.swapped());
        EXPECT_FALSE(watchdog.fired()) << "Qt's reader waited in the open of the pipe";
    }
    EXPECT_EQ(loaded.config_file, fn);
    EXPECT_EQ(loaded.coordInfo.GetOriginX(), 500000.0);
    EXPECT_EQ(loaded.coordInfo.GetOriginY(), 5600000.0);
    EXPECT_TRUE(loadShell.panel.calls.contains("cloud:" + file(QString::fromUtf8("projekty/dane/chmura łódź.las"))))
        << loadShell.panel.calls.join("\n").toStdString();
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fn));
}

// A project's value that is no number is never read as 0 (and is read in the C form under the
// suite's decimal-comma locale): it is said once, with the file, its key and its text; an
// origin or a marker that would be built from it is left out, said; every row is kept.
TEST_F(ProjectFileTest, ValuesThatAreNoNumbersAreSaidNeverZeroAndEveryRowStays)
{
    const QString cloud = file("survey.las");
    touch(cloud);
    const QString fn = file("garbled.qvp");
    const QByteArray base = "[General]\n"
                            "originX=452000\noriginY=5000\noriginZ=0\n"
                            "[Clouds]\n1\\cloud=" + cloud.toUtf8() + "\nsize=1\n"
                            "[Cameras]\nsize=1\n"
                            "[Markers]\n1\\name=M1\n1\\type=1\n1\\coords\\1\\coord_x=10.25\n1\\coords\\1\\coord_y=20\n"
                            "1\\coords\\1\\coord_z=3\n1\\coords\\size=1\n"
                            "2\\name=M2\n2\\coords\\1\\coord_x=1\n2\\coords\\1\\coord_y=2\n2\\coords\\1\\coord_z=3\n"
                            "2\\coords\\size=1\nsize=2\n"
                            "[WMSSources]\n1\\Name=ortho\n1\\SRS_XMin=1\n1\\SRS_YMin=2\n1\\SRS_XMax=30.5\n1\\SRS_YMax=40\n"
                            "1\\MaxWidth=4096\nsize=1\n";
    const struct {
        const char* name;
        const char* line;   // the line replaced, as it stands in `base`
        const char* garbled;
        const char* said;   // after "<file>: "
    } cases[] = {
        {"origin", "originX=452000", "originX=east",
         "the origin (east, 5000, 0) is not a usable position and is ignored"},
        {"decimal comma", "originY=5000", "originY=5000,5",
         "the origin (452000, 5000,5, 0) is not a usable position and is ignored"},
        {"marker", "1\\coords\\1\\coord_y=20", "1\\coords\\1\\coord_y=north",
         "the marker M1 has a coordinate that is no number (Markers/1/coords/1/coord_y = \u201cnorth\u201d): it is "
         "left out"},
        {"wms extent", "1\\SRS_XMax=30.5", "1\\SRS_XMax=1e999",
         "WMSSources/1/SRS_XMax = \u201c1e999\u201d is not a number: it is not used"},
        {"wms limit", "1\\MaxWidth=4096", "1\\MaxWidth=4096.5",
         "WMSSources/1/MaxWidth = \u201c4096.5\u201d is not a number: it is not used"},
        {"cameras", "[Cameras]\nsize=1", "[Cameras]\nsize=one",
         "Cameras/size = \u201cone\u201d is not a number: it is not used"},
        {"marker kind", "1\\type=1", "1\\type=",
         "Markers/1/type = \u201c\u201d is not a number: it is not used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = base;
        ASSERT_TRUE(text.contains(c.line));
        text.replace(c.line, c.garbled);
        touch(fn, text);
        shell.panel.calls.clear();
        shell.panel.addedMarkers.clear();
        shell.panel.addedWms.clear();
        shell.notifier.clear();
        state = makeState();
        state->Load(fn, true);

        const QString said = fn + ": " + QString::fromUtf8(c.said);
        EXPECT_TRUE(shell.notifier.hasStatus(said, mlWarning)) << shell.notifier.statusTexts().join("\n").toStdString();
        EXPECT_EQ(shell.notifier.statusTexts().filter("not a number").size()
                      + shell.notifier.statusTexts().filter("no number").size()
                      + shell.notifier.statusTexts().filter("not a usable position").size(),
                  1)
            << "said once: " << shell.notifier.statusTexts().join("\n").toStdString();
        EXPECT_TRUE(shell.panel.calls.contains("cloud:" + cloud)) << "the cloud keeps its row";
        EXPECT_EQ(shell.panel.calls.contains("project:" + cloud), QString(c.name) != "cameras")
            << "the project's cameras show it only where it holds some";
        ASSERT_EQ(shell.panel.addedWms.size(), 1) << "the source keeps its row";

        const bool origin = QByteArray(c.line).startsWith("origin");
        EXPECT_EQ(state->coordInfo.isGOSet(), !origin);
        if (!origin) {
            EXPECT_EQ(state->coordInfo.GetOriginX(), 452000.0);
            EXPECT_EQ(state->coordInfo.GetOriginY(), 5000.0);
        }
        QStringList markers;
        for (const SProjectMarker& m : shell.panel.addedMarkers)
            markers << m.name;
        EXPECT_EQ(markers, QString(c.name) == "marker" ? QStringList{"M2"} : QStringList({"M1", "M2"}));
        if (QString(c.name) != "marker") {
            ASSERT_EQ(shell.panel.addedMarkers[0].coords.size(), 1);
            EXPECT_EQ(shell.panel.addedMarkers[0].coords[0].getX(), 10.25);
        }
        const wmssourcedef& wms = shell.panel.addedWms[0];
        EXPECT_EQ(wms.srs.maxx, QString(c.name) == "wms extent" ? 0.0 : 30.5) << "no extent from a 0 put for a part";
        EXPECT_EQ(wms.maxWidth, QString(c.name) == "wms limit" ? 0 : 4096);
    }
}

// The project actions offscreen with scripted answers: save and save as, loading (and the
// question before unsaved class edits go), the standalone export and the folders it may
// use, clearing the project, clearing the cache, and files dropped on the window.
#include "MainWindowTestSupport.h"

#include "Main/MainWindowForm.h"
#include "Main/StartupFiles.h"

#include "Renderer/Renderer.h"
#include "Settings/ListEntry.h"
#include "Views/View.h"
#include "las/LasWriter.h"
#include "Markers/Marker.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/treeModel.h"
#include "support/FileSizeLimit.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

using ::testing::ElementsAre;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The next file dialog is accepted with `path` chosen; its settings are kept.
struct FileChoice {
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList filters;
    QString directory;
    bool helpButton = true;

    void script(ScriptedDialogs& dialogs, const QString& path)
    {
        dialogs.results << QDialog::Accepted;
        dialogs.onExec = [this, path](QDialog& d) {
            auto& dialog = dynamic_cast<QFileDialog&>(d);
            acceptMode = dialog.acceptMode();
            fileMode = dialog.fileMode();
            filters = dialog.nameFilters();
            directory = dialog.directory().absolutePath();
            helpButton = dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
            dialog.selectFile(path);
        };
    }
};

// The application state's names as they were, restored when the test ends, and its lists of
// clouds, rasters and downloads emptied: a row a test leaves (a dropped cloud whose file is
// missing stays listed, as in a project) would be the next test's unsaved project.
struct StateGuard {
    StateGuard() : lastDir(appstate.configurationLastDir), home(appstate.userHomeDirPath),
                   cache(appstate.app_cache_dir) {}
    ~StateGuard()
    {
        appstate.configurationLastDir = lastDir;
        appstate.userHomeDirPath = home;
        appstate.app_cache_dir = cache;
        appstate.standaloneConfiguration = false;
        clear(appstate.LASfiles);
        clear(appstate.IMGfiles);
        clear(appstate.srvDownloads);
    }
    static void clear(ListEntries& list)
    {
        while (list.count() > 0)
            list.Remove(list.count() - 1);
    }
    QString lastDir, home, cache;
};

void drop(MainWindow& w, const QList<QUrl>& urls)
{
    w.openDroppedFiles(urls);
}

} // namespace

TEST(MainWindowProject, SaveAtStartAsksForANameThenSavesSilently)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    appstate.configurationLastDir = stage.dir.path();
    const QString chosen = stage.dir.filePath("site");
    write(chosen + ".qvp", "[General]\nstale=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(chosen + ".qvp").constData(), 0640), 0);

    // The dialog saw "site", which does not exist: the window asks about "site.qvp".
    FileChoice choice;
    choice.script(stage.dialogs, chosen);
    stage.dialogs.answers = {true};
    w.form().actionSave_configuration->trigger();
    ASSERT_THAT(stage.dialogs.ran, ElementsAre("QFileDialog"));
    EXPECT_THAT(stage.dialogs.questions,
                ElementsAre("Confirmation|" + QDir::toNativeSeparators(chosen + ".qvp")
                            + " already exists: saving replaces it.\nDo you want to replace it?|No"));
    EXPECT_EQ(choice.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(choice.fileMode, QFileDialog::AnyFile);
    EXPECT_THAT(choice.filters, ElementsAre("Project files (*.qvp)", "All files (*.*)"));
    EXPECT_EQ(choice.directory, QDir(stage.dir.path()).absolutePath());
    EXPECT_FALSE(choice.helpButton);

    const QString file = chosen + ".qvp";
    EXPECT_EQ(appstate.config_file, file) << "the suffix is added to a name typed without one";
    EXPECT_FALSE(QSettings(file, QSettings::IniFormat).contains("stale")) << "the earlier file is replaced whole";
    EXPECT_TRUE(QSettings(file, QSettings::IniFormat).contains("originX"));
    EXPECT_EQ(w.windowTitle(), "Vexal Viewer 64bit :: " + file + " :: " + appstate.coordInfo.GetActiveDescription());
    EXPECT_TRUE(QDir(stage.dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QRegularExpression("^\\.")).isEmpty())
        << "no temporary is left";

    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(file), 0640) << "the replaced project's permissions stay";

    // Now the project has a name: saving writes it without a dialog.
    write(file, "[General]\nstale=1\n");
    w.saveConfig();
    EXPECT_EQ(stage.dialogs.ran.size(), 1);
    EXPECT_TRUE(QSettings(file, QSettings::IniFormat).contains("originX"));

    // A project saved under a new name is an ordinary new file, not a private temporary.
    FileChoice fresh;
    fresh.script(stage.dialogs, stage.dir.filePath("fresh.qvp"));
    const mode_t umaskBefore = ::umask(022);
    w.saveConfigAs();
    ::umask(umaskBefore);
    EXPECT_EQ(mode(stage.dir.filePath("fresh.qvp")), 0644);
}

TEST(MainWindowProject, SaveAsRejectedChangesNothing)
{
    StateGuard guard;
    WindowStage stage;
    const QString before = appstate.config_file;
    const QString title = stage.window->windowTitle();
    stage.window->saveConfigAs();
    EXPECT_EQ(appstate.config_file, before);
    EXPECT_EQ(stage.window->windowTitle(), title);

    // A name typed without its suffix, whose file with the suffix exists: No to the
    // replacement keeps that file as it is, and the project open now.
    const QString kept = stage.dir.filePath("kept.qvp");
    write(kept, "[General]\nmine=1\n");
    FileChoice choice;
    choice.script(stage.dialogs, stage.dir.filePath("kept"));
    stage.dialogs.answers = {false};
    stage.window->saveConfigAs();
    ASSERT_EQ(stage.dialogs.questions.size(), 1);
    EXPECT_TRUE(stage.dialogs.questions.first().contains(QDir::toNativeSeparators(kept) + " already exists"));
    EXPECT_EQ(read(kept), "[General]\nmine=1\n");
    EXPECT_EQ(appstate.config_file, before);
}

TEST(MainWindowProject, LoadingAMissingProjectSaysSoAndChangesNothing)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    const QString before = appstate.config_file;
    FileChoice choice;
    choice.script(stage.dialogs, stage.dir.filePath("gone.qvp"));
    w.form().actionOpen_configuration->trigger();
    EXPECT_EQ(choice.fileMode, QFileDialog::ExistingFile);
    // The dialog itself refuses a missing file; the window checks again.
    EXPECT_FALSE(w.LoadConfigFile(stage.dir.filePath("gone.qvp")));
    EXPECT_EQ(appstate.config_file, before);
    EXPECT_EQ(w.loadProject(stage.dir.filePath("gone.qvp")), MainWindow::ProjectLoad::Missing);
}

TEST(MainWindowProject, FileOfAnotherKindOpenedAsProjectIsLeftByteIdenticalWhenTheWindowCloses)
{
    StateGuard guard;
    QByteArray las("LASF", 4);
    las += QByteArray(400, '\0') + QByteArray("\x11\x22\n\x33", 4);
    QString path;
    {
        WindowStage stage;
        MainWindow& w = *stage.window;
        path = stage.dir.filePath("survey.las");
        write(path, las);
        const QString before = appstate.config_file;
        EXPECT_EQ(w.loadProject(path), MainWindow::ProjectLoad::Unreadable);
        EXPECT_EQ(appstate.config_file, before);
        ASSERT_EQ(stage.dialogs.messages.size(), 1);
        EXPECT_TRUE(stage.dialogs.messages.first().contains("Unable to read " + path + ": not a settings file"))
            << stage.dialogs.messages.first().toStdString();
        stage.window.reset(); // closing saves into the project that stays current
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), las);
        EXPECT_TRUE(QSettings(before, QSettings::IniFormat).contains("MaxConvertThreads"));
    }
}

TEST(MainWindowProject, LoadingAsksBeforeUnsavedClassEditsGo)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    const QString project = stage.dir.filePath("other.qvp");
    write(project, "[General]\nfirstRun=false\n");
    auto editor = std::make_unique<EditedEditor>();
    EditedEditor& edits = *editor;
    w.setEditor(std::move(editor));
    const QString before = appstate.config_file;

    // From the menu: No keeps the edits and the current project, and says no failure.
    stage.dialogs.answers = {false};
    FileChoice choice;
    choice.script(stage.dialogs, project);
    w.loadConfig();
    ASSERT_EQ(stage.dialogs.questions.size(), 1);
    EXPECT_EQ(stage.dialogs.questions.first(),
              "Confirmation|Point clouds has been modified: the class edits of /survey/edited.las are not saved "
              "to the file.\nDo you want to open the project without update?|No");
    EXPECT_TRUE(edits.edited);
    EXPECT_EQ(appstate.config_file, before);
    EXPECT_TRUE(stage.dialogs.messages.isEmpty());

    // A dropped project that is not there: Yes to the question loses nothing, as nothing loads.
    stage.dialogs.answers = {true};
    drop(w, {QUrl::fromLocalFile(stage.dir.filePath("gone.qvp"))});
    EXPECT_TRUE(edits.edited);
    EXPECT_TRUE(edits.discarded.isEmpty());
    ASSERT_EQ(stage.dialogs.messages.size(), 1);
    EXPECT_TRUE(stage.dialogs.messages.first().endsWith("Loading of project configuration was unsuccessful!"));

    // A dropped project asks one question, naming the edits; Yes drops them and loads it.
    stage.dialogs.questions.clear();
    stage.dialogs.answers = {true};
    drop(w, {QUrl::fromLocalFile(project)});
    ASSERT_EQ(stage.dialogs.questions.size(), 1);
    EXPECT_EQ(stage.dialogs.questions.at(0),
              "Vexal Viewer|Point clouds has been modified: the class edits of /survey/edited.las are not saved "
              "to the file.\nDo you want to open the project without update?|No");
    EXPECT_THAT(edits.discarded, ElementsAre(QString()));
    EXPECT_EQ(appstate.config_file, project);
    EXPECT_EQ(appstate.configurationLastDir, QFileInfo(project).canonicalPath());
    EXPECT_TRUE(w.windowTitle().contains(" :: " + project + " :: "));
    w.setEditor(nullptr);
}

TEST(MainWindowProject, ExportGoesOnlyIntoAnEmptyFolderOrOverAnEarlierExport)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    const QString before = appstate.config_file;
    const QString title = w.windowTitle();
    auto exportTo = [&](const QString& name) {
        FileChoice choice;
        choice.script(stage.dialogs, name);
        w.form().actionExport_project->trigger();
        EXPECT_EQ(stage.dialogs.ran.last(), "ExportProjectDialog");
        EXPECT_EQ(choice.acceptMode, QFileDialog::AcceptSave);
    };

    // Files without a dot make a folder not empty: refused, nothing deleted, nothing asked.
    const QString mine = stage.dir.filePath("mine");
    write(mine + "/README", "keep me");
    write(mine + "/.hidden", "me too");
    exportTo(mine + "/site");
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());
    ASSERT_EQ(stage.dialogs.messages.size(), 1);
    EXPECT_TRUE(stage.dialogs.messages.first().startsWith(QStringLiteral("%1|Warning!|Destination directory ")
                                                              .arg(int(MessageKind::Critical))));
    EXPECT_EQ(read(mine + "/README"), "keep me");
    EXPECT_EQ(read(mine + "/.hidden"), "me too");
    EXPECT_FALSE(QFile::exists(mine + "/site.qvp"));

    // An empty folder: no question, the export is written and nothing else changes.
    const QString fresh = stage.dir.filePath("fresh");
    QDir().mkpath(fresh);
    stage.dialogs.messages.clear();
    exportTo(fresh + "/site");
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());
    EXPECT_TRUE(stage.dialogs.messages.isEmpty()) << stage.dialogs.messages.join("\n").toStdString();
    EXPECT_TRUE(QSettings(fresh + "/site.qvp", QSettings::IniFormat).value("standaloneConfiguration").toBool());
    EXPECT_EQ(appstate.config_file, before);
    EXPECT_EQ(w.windowTitle(), title);
    EXPECT_FALSE(appstate.standaloneConfiguration) << "the open project is still saved at the end";

    // Over that export: asked (default No); No leaves it, Yes replaces it and keeps a file
    // of the user's put beside it.
    write(fresh + "/notes", "mine");
    stage.dialogs.answers = {false};
    exportTo(fresh + "/again.qvp");
    ASSERT_EQ(stage.dialogs.questions.size(), 1);
    EXPECT_EQ(stage.dialogs.questions.first(),
              QStringLiteral("%1|Warning!|Destination directory is not empty!\nSaving standalone configuration will "
                             "erase all existing data.\nDo you want to proceed in selected directory?|No")
                  .arg(int(MessageKind::Critical)));
    EXPECT_TRUE(QFile::exists(fresh + "/site.qvp"));
    EXPECT_FALSE(QFile::exists(fresh + "/again.qvp"));
    stage.dialogs.answers = {true};
    exportTo(fresh + "/again.qvp");
    EXPECT_FALSE(QFile::exists(fresh + "/site.qvp"));
    EXPECT_TRUE(QFile::exists(fresh + "/again.qvp"));
    EXPECT_EQ(read(fresh + "/notes"), "mine");
}

TEST(MainWindowProject, ClearingAnEmptyProjectAsksNothingAndResetsTitleOriginAndStatus)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    appstate.userHomeDirPath = stage.dir.path();
    appstate.config_file = stage.dir.filePath("site.qvp");
    appstate.coordInfo.SetOrigin(5481000, 5000, 100);
    w.statusInfo("earlier", mlInfo);
    w.statusPoints(1234);
    QSignalSpy removed(&w, &MainWindow::documentRemoved);

    w.form().actionClear_Project_Data->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(QFileInfo(appstate.config_file).fileName(), "viewer.cfg");
    EXPECT_TRUE(QFile::exists(stage.dir.filePath("viewer.cfg")));
    EXPECT_FALSE(appstate.coordInfo.isGOSet());
    EXPECT_TRUE(w.windowTitle().contains(":: NewProject ::"));
    EXPECT_EQ(w.statusHistory().first(), " ");
}

TEST(MainWindowProject, ClearingWithUnsavedEditsAsksTheStrongerQuestion)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    appstate.userHomeDirPath = stage.dir.path();
    auto editor = std::make_unique<EditedEditor>();
    EditedEditor& edits = *editor;
    w.setEditor(std::move(editor));
    QSignalSpy removed(&w, &MainWindow::documentRemoved);

    stage.dialogs.answers = {false};
    w.on_actionClear_Project_Data_triggered();
    EXPECT_THAT(stage.dialogs.questions,
                ElementsAre("Confirmation|Point clouds has been modified: the class edits of "
                            "/survey/edited.las are not saved to the file.\nDo you want to remove all data from "
                            "Project Manager tree without update?|No"));
    EXPECT_TRUE(edits.edited);
    EXPECT_EQ(removed.size(), 0);

    stage.dialogs.answers = {true};
    w.on_actionClear_Project_Data_triggered();
    EXPECT_THAT(edits.discarded, ElementsAre(QString()));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(stage.dialogs.questions.size(), 2) << "the plain question follows no stronger one";
    w.setEditor(nullptr);
}

TEST(MainWindowProject, CacheClearingRefusedWhileDataIsAttachedAndDoneOtherwise)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    const QString cache = stage.dir.filePath("cache");
    appstate.app_cache_dir = cache;
    write(cache + "/3fa2/3fa2c0de.box", "box");
    write(cache + "/3fa2/3fa2c0de_0_0_0.cache", "points");
    write(cache + "/ModelsCache/m.tmp", "model");
    write(cache + "/cache_ver.txt", "3");
    // What a user saved where a file dialog once pointed: the cache never wrote it.
    write(cache + "/view.png", "png");
    write(cache + "/points.xyz", "1 2 3");
    write(cache + "/mine/notes.txt", "mine");

    appstate.srvDownloads.Add(new ListEntry(stage.dir.filePath("download.prehdr")));
    w.form().actionClear_cache->trigger();
    ASSERT_EQ(stage.dialogs.messages.size(), 1);
    EXPECT_TRUE(stage.dialogs.messages.first().contains("Point cloud files are currently attached."));
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());
    EXPECT_TRUE(QFile::exists(cache + "/3fa2/3fa2c0de.box"));
    StateGuard::clear(appstate.srvDownloads);

    stage.dialogs.answers = {false};
    w.clearCache();
    EXPECT_THAT(stage.dialogs.questions,
                ElementsAre("|Please confirm deleting ALL files from point cloud's cache directory.|No"));
    EXPECT_TRUE(QFile::exists(cache + "/3fa2/3fa2c0de.box"));

    stage.dialogs.messages.clear();
    stage.dialogs.answers = {true};
    w.clearCache();
    EXPECT_FALSE(QDir(cache + "/3fa2").exists());
    EXPECT_FALSE(QDir(cache + "/ModelsCache").exists());
    EXPECT_TRUE(QFile::exists(cache + "/cache_ver.txt")) << "written again";
    for (const char* file : {"/view.png", "/points.xyz", "/mine/notes.txt"})
        EXPECT_TRUE(QFile::exists(cache + file)) << file << " is the user's";
    EXPECT_EQ(w.statusHistory().first(), "Cache cleared.");
    EXPECT_TRUE(stage.dialogs.messages.isEmpty());
}

// The view window's state goes into the project and comes back: four views, their cameras,
// a view's colour mode and a link between two views.
TEST(MainWindowProject, AProjectReopensWithItsViewsCamerasColourModesAndLinks)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    Renderer& renderer = *w.getRendererPtr();
    renderer.resize(800, 623);
    ViewportSplitter& splitter = renderer.getViewportSplitter();
    ASSERT_TRUE(splitter.splitAt(400, 300, LeftRight));
    ASSERT_TRUE(splitter.splitAt(200, 300, TopBottom));
    ASSERT_TRUE(splitter.splitAt(600, 300, TopBottom));
    ASSERT_EQ(splitter.getNumberOfViewports(), 4);
    renderer.resize(800, 623); // every viewport gets its view
    for (int id = 1; id <= 4; ++id)
        ASSERT_TRUE(renderer.getView(id)) << id;
    renderer.setCameraRight(2);
    renderer.getView(2)->camera->zoom(0.25);
    renderer.getView(3)->camera->zoom(4.0);
    renderer.getView(3)->getDisplayOptions().setCloudDisplayMode(EDM_INTENSITY);
    renderer.getView(4)->linkTo(renderer.getView(1));
    QMap<int, double> frusta;
    QMap<int, CMatrix3d> placements;
    for (int id = 1; id <= 4; ++id) {
        frusta[id] = renderer.getView(id)->camera->getFrustum();
        placements[id] = renderer.getView(id)->camera->getCameraToGlobal();
    }

    const QString project = stage.dir.filePath("views.qvp");
    ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();
    // The window as a user leaves it before opening the project again.
    renderer.getView(2)->camera->zoom(3.0);
    renderer.getView(3)->getDisplayOptions().setCloudDisplayMode(EDM_RGB);
    renderer.getView(4)->unlink();

    ASSERT_EQ(w.loadProject(project), MainWindow::ProjectLoad::Loaded);
    EXPECT_EQ(splitter.getNumberOfViewports(), 4);
    for (int id = 1; id <= 4; ++id) {
        ASSERT_TRUE(renderer.getView(id)) << id;
        EXPECT_DOUBLE_EQ(renderer.getView(id)->camera->getFrustum(), frusta[id]) << "view " << id;
        const CMatrix3d m = renderer.getView(id)->camera->getCameraToGlobal();
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(m.m_Matrix[k], placements[id].m_Matrix[k], 1e-9) << "view " << id << " element " << k;
    }
    EXPECT_EQ(renderer.getView(3)->getDisplayOptions().getCloudDisplayMode(), EDM_INTENSITY);
    EXPECT_EQ(renderer.getView(1)->getDisplayOptions().getCloudDisplayMode(), EDM_RGB);
    EXPECT_TRUE(renderer.getView(4)->isLinked());
    EXPECT_EQ(renderer.getView(4)->getLinkViewId(), 1);
    EXPECT_FALSE(renderer.getView(2)->isLinked());
}

namespace {

// The process's current directory, given back when the test ends however it ends: the next
// test must not run in a folder that its temporary directory took away.
struct CurrentDirectory {
    ~CurrentDirectory() { QDir::setCurrent(saved); }
    QString saved = QDir::currentPath();
};

// A free-space threshold loaded with an earlier test's project must not refuse this test's
// conversion on a nearly full disk.
struct NoDiskSpaceThreshold {
    NoDiskSpaceThreshold() { appstate.lowDiskSpaceGB = 0; }
    ~NoDiskSpaceThreshold() { appstate.lowDiskSpaceGB = saved; }
    int saved = appstate.lowDiskSpaceGB;
};

void writeSurvey(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(2, 3, LasScaling()));
    std::vector<LasPoint> points(3);
    for (int i = 0; i < 3; ++i) {
        points[i].x = 500000 + i;
        points[i].y = 5600000 + 2 * i;
        points[i].z = 420 + i;
    }
    writer.writePoints(points.data(), points.size());
    writer.close();
}

QStringList headerCopiesIn(const QString& cacheRoot)
{
    QStringList found;
    QDirIterator it(cacheRoot, {"*.hdr"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// A name given relative on the command line is the file in the directory current at that
// moment: the panel, the cache and the saved project know it by its absolute name, so that
// the project reopens from another directory without converting it again, and the same file
// opened by its full name is not listed twice.
TEST(MainWindowProject, ACloudOpenedByARelativeNameReopensFromAnotherDirectory)
{
    const struct {
        const char* current; // below the test's folder
        const char* given;
        const char* file; // below the test's folder
    } cases[] = {
        {"start", "work/survey.las", "start/work/survey.las"},
        {"start", "./work/survey.las", "start/work/survey.las"},
        {"start/tools", "../work/survey.las", "start/work/survey.las"},
        {"start", "práce/měření.las", "start/práce/měření.las"},
    };
    for (const auto& c : cases) {
        const QString given = QString::fromUtf8(c.given);
        SCOPED_TRACE(given.toStdString());
        StateGuard guard;
        NoDiskSpaceThreshold noThreshold;
        CurrentDirectory current;
        WindowStage stage;
        MainWindow& w = *stage.window;
        const QString root = QFileInfo(stage.dir.path()).canonicalFilePath();
        appstate.app_cache_dir = root + "/cache";
        QDir().mkpath(appstate.app_cache_dir);
        const QString file = root + "/" + QString::fromUtf8(c.file);
        const QString elsewhere = root + "/elsewhere";
        writeSurvey(file);
        QDir().mkpath(root + "/" + QString::fromUtf8(c.current));
        QDir().mkpath(elsewhere);

        ASSERT_TRUE(QDir::setCurrent(root + "/" + QString::fromUtf8(c.current)));
        EXPECT_TRUE(StartupFiles::open({given}, w).isEmpty());
        auto converted = [&] {
            return appstate.LASfiles.count() == 1 && w.getProjectMngr()->getLoadedClouds().first == 1;
        };
        VX_ASSERT_WITHIN(60000, converted());
        EXPECT_EQ(appstate.LASfiles.GetNameAt(0).toStdString(), file.toStdString());
        w.getProjectMngr()->addLAS(file, false);
        EXPECT_EQ(appstate.LASfiles.count(), 1) << "the same file by its full name";
        const QString project = root + "/site.qvp";
        ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();
        EXPECT_EQ(QSettings(project, QSettings::IniFormat).value("Clouds/1/cloud").toString(), file);

        ASSERT_TRUE(QDir::setCurrent(elsewhere));
        EXPECT_EQ(w.loadProject(project), MainWindow::ProjectLoad::Loaded);
        VX_ASSERT_WITHIN(60000, converted());
        EXPECT_TRUE(stage.dialogs.messages.isEmpty()) << stage.dialogs.messages.join("\n").toStdString();
        ASSERT_EQ(appstate.LASfiles.count(), 1);
        EXPECT_EQ(appstate.LASfiles.GetNameAt(0).toStdString(), file.toStdString());
        EXPECT_EQ(headerCopiesIn(appstate.app_cache_dir).size(), 1)
            << "one cache for the file: " << headerCopiesIn(appstate.app_cache_dir).join(" ").toStdString();
        // As clearing the project does: the cloud's origin goes with it.
        w.getProjectMngr()->clearTree();
        appstate.coordInfo.Reset();
    }
}

TEST(MainWindowProject, DropsOpenFilesByKind)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    const QString las = stage.dir.filePath("a.las");
    DebugLines debug;
    drop(w, {QUrl::fromLocalFile(las + ".sgc"), QUrl("http://example.org/b.las"),
             QUrl::fromLocalFile(stage.dir.filePath("photo.jpg")), QUrl::fromLocalFile(stage.dir.filePath("run.mis")),
             QUrl::fromLocalFile(stage.dir.filePath("marks.kml"))});
    // The cloud file is missing: the panel says so, naming it without the signature suffix,
    // once the drop's opening has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stage.dialogs.messages.filter("Unable to open file '").isEmpty(); },
                                30000))
        << stage.dialogs.messages.join("\n").toStdString();
    EXPECT_TRUE(stage.dialogs.messages.filter("Unable to open file '" + las + "'").size() == 1)
        << stage.dialogs.messages.join("\n").toStdString();
    EXPECT_FALSE(DebugLines::lines().filter(stage.dir.filePath("photo.jpg")).isEmpty());
    EXPECT_FALSE(DebugLines::lines().filter(stage.dir.filePath("run.mis")).isEmpty());
    EXPECT_FALSE(DebugLines::lines().filter("marks.kml").isEmpty())
        << "a dropped marker file is read as Load markers reads it, and its absence said";
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());

    // A project in capitals asks; No loads nothing.
    write(stage.dir.filePath("SITE.QVP"), "[General]\n");
    const QString before = appstate.config_file;
    drop(w, {QUrl::fromLocalFile(stage.dir.filePath("SITE.QVP"))});
    EXPECT_EQ(stage.dialogs.questions.size(), 1);
    EXPECT_EQ(appstate.config_file, before);
}

TEST(MainWindowProject, DroppedFileOfAnUnknownKindIsSaidToBeNoneTheViewerOpens)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    const QString doc = stage.dir.filePath("report.docx");
    write(doc, "PK");
    DebugLines debug; // the status line shows texts shortened
    drop(w, {QUrl::fromLocalFile(doc)});
    EXPECT_FALSE(DebugLines::lines().filter(doc + " is not a kind of file the viewer opens").isEmpty())
        << DebugLines::lines().join("\n").toStdString();
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());
}

TEST(MainWindowProject, SaveThatFailsWhenTheWindowClosesIsSaidInABoxBeforeItGoes)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    // The open project's file is a folder now: it cannot be written.
    const QString project = stage.dir.filePath("site.qvp");
    QDir().mkpath(project);
    appstate.config_file = project;
    w.show();
    stage.dialogs.answers = {true};
    ASSERT_TRUE(w.close());
    ASSERT_EQ(stage.dialogs.messages.size(), 1);
    // A folder in the project's place is no file to write over: the box names it and says why.
    EXPECT_TRUE(stage.dialogs.messages.first().contains("Unable to write project file " + project
                                                        + ": not a regular file (a pipe, a device or a folder)"))
        << stage.dialogs.messages.first().toStdString();
    stage.window.reset();
    EXPECT_EQ(stage.dialogs.messages.size(), 1) << "saved once";
}

// The disk fills up while the open project is saved: a box names the file and the reason,
// the status line never says "Project saved", and the earlier project stays byte for byte as
// it was, with no temporary beside it. With room again, the same save is complete.
TEST(MainWindowProject, SaveThatRunsOutOfDiskSaysSoAndKeepsTheEarlierProject)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    const QString project = stage.dir.filePath("Pomiar łąki.qvp");
    write(project, "[General]\nMaxConvertThreads=2\noriginX=500000\n\n[Legacy]\nnote=kept\n");
    ASSERT_TRUE(w.LoadConfigFile(project));
    const QByteArray earlier = read(project);
    ASSERT_FALSE(earlier.isEmpty());
    {
        // Room for a copy of the earlier project, not for the new text: the window's geometry
        // and the settings alone take more.
        const vxtest::FileSizeLimit full(earlier.size() + 512);
        ASSERT_TRUE(full.active());
        w.saveConfig();
    }
    ASSERT_EQ(stage.dialogs.messages.size(), 1);
    EXPECT_TRUE(stage.dialogs.messages.first().contains("|Unable to write project file " + project + ": "))
        << stage.dialogs.messages.first().toStdString();
    // The status line shortens long texts.
    EXPECT_TRUE(w.statusHistory().first().startsWith("Unable to write")) << w.statusHistory().first().toStdString();
    EXPECT_EQ(read(project), earlier);
    EXPECT_EQ(QDir(stage.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")),
              QStringList())
        << "no temporary is left";

    w.saveConfig();
    EXPECT_EQ(stage.dialogs.messages.size(), 1);
    EXPECT_EQ(w.statusHistory().first(), "Project saved");
    const QByteArray now = read(project);
    EXPECT_TRUE(now.contains("note=kept")) << now.toStdString();
    EXPECT_TRUE(now.contains("[MW]\ngeometry=@ByteArray(")) << now.toStdString();
}

// The disk fills up while the window closes and writes the user's viewer.cfg: the box names
// the settings file and the reason, and the earlier viewer.cfg stays byte for byte.
TEST(MainWindowProject, SettingsThatRunOutOfDiskWhenTheWindowClosesAreSaidAndTheEarlierFileKept)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    const QString settings = appstate.config_file;
    ASSERT_EQ(QFileInfo(settings).fileName(), "viewer.cfg");
    appstate.userHomeDirPath = QFileInfo(settings).absolutePath(); // the user's own viewer.cfg
    write(settings, "[General]\nMaxConvertThreads=2\nusedLocale=pl_PL\n");
    const QByteArray earlier = read(settings);
    w.show();
    stage.dialogs.answers = {true};
    {
        const vxtest::FileSizeLimit full(earlier.size() + 512);
        ASSERT_TRUE(full.active());
        ASSERT_TRUE(w.close());
    }
    ASSERT_EQ(stage.dialogs.messages.size(), 1);
    EXPECT_TRUE(stage.dialogs.messages.first().contains("|Unable to write the settings file " + settings + ": "))
        << stage.dialogs.messages.first().toStdString();
    EXPECT_EQ(read(settings), earlier);
    stage.window.reset();
    EXPECT_EQ(stage.dialogs.messages.size(), 1) << "saved once";
    EXPECT_EQ(read(settings), earlier);
}

TEST(MainWindowProject, DragEnterOffersOnlyUriLists)
{
    WindowStage stage;
    QMimeData uris;
    uris.setUrls({QUrl::fromLocalFile("/tmp/a.las")});
    QDragEnterEvent withUris(QPoint(1, 1), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(stage.window.get(), &withUris);
    EXPECT_TRUE(withUris.isAccepted());
    QMimeData text;
    text.setText("a.las");
    QDragEnterEvent withText(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    withText.ignore();
    QCoreApplication::sendEvent(stage.window.get(), &withText);
    EXPECT_FALSE(withText.isAccepted());
}

namespace {

// The action of the window's markers tool bar with this text.
QAction* markersToolBarAction(MainWindow& w, const QString& text)
{
    for (QToolBar* bar : w.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->text() == text)
                return action;
    return nullptr;
}

// The names of the markers the panel lists under a marker file, in its order.
QStringList markerNamesOf(ProjectManagerWidget& panel, const QString& file)
{
    QStringList names;
    if (velkorMarkersFile* f = panel.model()->marker->getMarkersFileByName(file))
        for (const Marker* m : f->getMarkers())
            names << m->GetName();
    return names;
}

// A marker TXT file of two hydrants in the Default group, written at `file` and loaded with
// Load markers, as the user loads one.
void loadHydrants(WindowStage& stage, const QString& file)
{
    const QByteArray group = "GROUP=Default\r\nGROUP_COLOR=255;0;0;255\r\nGROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n";
    write(file, "DESCRIPTION=Point Feature\r\nNAME=Hydrant-1\r\n" + group + "500123.457,400001.000,101.250\r\n\r\n"
                    + "DESCRIPTION=Point Feature\r\nNAME=Hydrant-2\r\n" + group + "500140.000,400010.000,101.500\r\n\r\n");
    QAction* load = markersToolBarAction(*stage.window, "&Load markers");
    ASSERT_NE(load, nullptr);
    stage.panelDialogs.openFiles = {file};
    load->trigger();
    ASSERT_EQ(markerNamesOf(*stage.window->getProjectMngr(), file), QStringList({"Hydrant-1", "Hydrant-2"}));
}

} // namespace

// A marker file dropped on the window is read as Load markers reads it: its markers are listed
// under its row. A drop is taken as a copy whatever the source proposes, so that a file manager
// never deletes what it sent; a source that offers no copy is refused.
TEST(MainWindowProject, ADroppedMarkerFileIsReadAsLoadMarkersReadsItAndEveryDropIsACopy)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    ASSERT_TRUE(appstate.coordInfo.SetActive(2180)) << "KML is read into a coordinate system";
    const QString kml = stage.dir.filePath("dropped marks.kml");
    write(kml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Folder><name>Default</name>\n"
               "<Placemark><name>Well-7</name><Point><coordinates>16.5,52.25,101.5</coordinates></Point></Placemark>\n"
               "</Folder></Document></kml>\n");
    QMimeData uris;
    uris.setUrls({QUrl::fromLocalFile(kml)});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &uris, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent dropped(QPointF(1, 1), Qt::CopyAction | Qt::MoveAction, &uris, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !markerNamesOf(*w.getProjectMngr(), kml).isEmpty(); }, 30000))
        << "the dropped file's markers are listed under its row";
    EXPECT_EQ(markerNamesOf(*w.getProjectMngr(), kml), QStringList({"Well-7"}));
    EXPECT_TRUE(QFileInfo::exists(kml));
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());

    QDragEnterEvent moveOnly(QPoint(1, 1), Qt::MoveAction, &uris, Qt::LeftButton, Qt::NoModifier);
    moveOnly.ignore();
    QCoreApplication::sendEvent(&w, &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted()) << "a source that offers only a move is refused";
}

// A marker of a file renamed is kept by the project: Exit asks while no project holds the
// change, Save project keeps it (the user's marker file stays as it was), and the project
// opened again shows the new name.
TEST(MainWindowProject, AMarkerRenamedInALoadedFileIsKeptByTheProjectAndExitAsksUntilSaved)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    ProjectManagerWidget& panel = *w.getProjectMngr();
    const QString file = stage.dir.filePath("hydrants.txt");
    ASSERT_NO_FATAL_FAILURE(loadHydrants(stage, file));
    const QByteArray bytes = read(file);

    // Rename marker, from the marker row's menu, as the user picks it in the panel.
    velkorMarkersFile* defaults = panel.model()->marker->getMarkersFileByName(file)->getGroupMarker("Default");
    ASSERT_NE(defaults, nullptr);
    node* row = defaults->child(0);
    panel.projectView()->selectionModel()->setCurrentIndex(panel.model()->indexOf(row),
                                                          QItemSelectionModel::ClearAndSelect
                                                              | QItemSelectionModel::Rows);
    std::unique_ptr<QMenu> menu(row->createMenu(&w));
    QAction* rename = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "&Rename marker")
            rename = action;
    ASSERT_NE(rename, nullptr);
    stage.panelDialogs.markerNames = {"Hydrant-7"};
    rename->trigger();
    ASSERT_EQ(markerNamesOf(panel, file), QStringList({"Hydrant-7", "Hydrant-2"}));

    // Nothing keeps the new name yet: Exit says so, and No is its default.
    stage.dialogs.answers = {false};
    EXPECT_FALSE(w.close());
    ASSERT_FALSE(stage.dialogs.questions.isEmpty());
    EXPECT_TRUE(stage.dialogs.questions.last().contains("Markers of " + file + " have been changed"))
        << stage.dialogs.questions.last().toStdString();
    EXPECT_TRUE(stage.dialogs.questions.last().endsWith("|No"));

    FileChoice choice;
    choice.script(stage.dialogs, stage.dir.filePath("site"));
    w.form().actionSave_configuration->trigger();
    const QString project = stage.dir.filePath("site.qvp");
    ASSERT_EQ(appstate.config_file, project);
    EXPECT_EQ(read(file), bytes) << "the user's marker file is left as it is";

    stage.dialogs.questions.clear();
    stage.dialogs.answers = {false};
    EXPECT_FALSE(w.close());
    EXPECT_THAT(stage.dialogs.questions, ElementsAre("Vexal Viewer|Do you want to exit application?|Yes"))
        << "the project keeps the change";

    // The project opened again shows the markers as they were saved, once each.
    ASSERT_EQ(w.loadProject(project), MainWindow::ProjectLoad::Loaded);
    EXPECT_EQ(markerNamesOf(panel, file), QStringList({"Hydrant-7", "Hydrant-2"}));
    EXPECT_EQ(panel.model()->marker->getMarkers().size(), 2);
    EXPECT_EQ(read(file), bytes);
    stage.dialogs.questions.clear();
    stage.dialogs.answers = {false};
    EXPECT_FALSE(w.close());
    EXPECT_THAT(stage.dialogs.questions, ElementsAre("Vexal Viewer|Do you want to exit application?|Yes"));
}

namespace {

// The project's markers as the panel lists them: file by file, "file: name" in order.
QStringList listedMarkers(ProjectManagerWidget& panel)
{
    QStringList listed;
    for (const QString& file : panel.getMarkerFiles())
        for (const QString& name : markerNamesOf(panel, file))
            listed << QFileInfo(file).fileName() + ": " + name;
    return listed;
}

} // namespace

// Work on markers that no file keeps yet (a marker placed, a marker of a loaded file deleted,
// a group renamed) is named by the one question of Open project, New project and Exit; No
// keeps every marker as it is; once the project is saved nothing is asked and the project
// opened again shows them as they were saved.
TEST(MainWindowProject, OpenNewAndExitAskBeforeUnsavedMarkerWorkGoesAndNoKeepsIt)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    ProjectManagerWidget& panel = *w.getProjectMngr();
    const QString file = stage.dir.filePath("hydrants.txt");
    ASSERT_NO_FATAL_FAILURE(loadHydrants(stage, file));
    const QString project = stage.dir.filePath("site.qvp");
    FileChoice saveAs;
    saveAs.script(stage.dialogs, project);
    w.saveConfigAs();
    ASSERT_EQ(appstate.config_file, project);

    // A point marker placed (as the tool files it), a marker of the file deleted.
    Marker pole(QStringLiteral("Pole-1"), 500130.0, 400005.0, 101.0);
    pole.SetGroup(QStringLiteral("Poles"));
    pole.SetTypeFromCoords();
    ASSERT_TRUE(panel.addMarker(pole, QString()));
    velkorMarkersFile* defaults = panel.model()->marker->getMarkersFileByName(file)->getGroupMarker("Default");
    ASSERT_NE(defaults, nullptr);
    panel.deleteMarker(defaults->getMarkersFromGroup().at(1));
    const QStringList before = listedMarkers(panel);
    ASSERT_EQ(before, QStringList({"Cache: Pole-1", "hydrants.txt: Hydrant-1"}));
    const QString named = "Markers of " + QDir::toNativeSeparators(file) + " have been changed";
    const QString placed = "Markers placed, renamed or deleted outside marker files are kept by no project yet";

    struct Action {
        const char* name;
        std::function<void()> run;
        const char* question;
    };
    const Action actions[] = {
        {"Open project",
         [&] {
             FileChoice open;
             open.script(stage.dialogs, project);
             w.loadConfig();
         },
         "Do you want to open the project without update?|No"},
        {"New project", [&] { w.form().actionClear_Project_Data->trigger(); },
         "Do you want to remove all data from Project Manager tree without update?|No"},
        {"Exit", [&] { EXPECT_FALSE(w.close()); }, "Do you want to exit application without update?|No"},
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        stage.dialogs.questions.clear();
        stage.dialogs.messages.clear();
        stage.dialogs.answers = {false};
        action.run();
        ASSERT_EQ(stage.dialogs.questions.size(), 1);
        const QString asked = stage.dialogs.questions.first();
        EXPECT_TRUE(asked.contains(named)) << asked.toStdString();
        EXPECT_TRUE(asked.contains(placed)) << asked.toStdString();
        EXPECT_TRUE(asked.endsWith(action.question)) << asked.toStdString();
        EXPECT_EQ(listedMarkers(panel), before) << "No keeps every marker";
        EXPECT_EQ(appstate.config_file, project);
        EXPECT_TRUE(stage.dialogs.messages.isEmpty()) << stage.dialogs.messages.join('\n').toStdString();
    }

    // A group renamed in the tree is an edit too, named by the question.
    velkorMarkersFile* poles = panel.model()->marker->getMarkersFileByName("Cache")->getGroupMarker("Poles");
    ASSERT_NE(poles, nullptr);
    ASSERT_TRUE(panel.model()->setData(panel.model()->indexOf(poles), QStringLiteral("Street poles"), Qt::EditRole));
    EXPECT_EQ(poles->getMarkersFromGroup().at(0)->GetGroupName(), "Street poles");
    stage.dialogs.questions.clear();
    stage.dialogs.answers = {false};
    w.form().actionClear_Project_Data->trigger();
    ASSERT_EQ(stage.dialogs.questions.size(), 1);
    EXPECT_TRUE(stage.dialogs.questions.first().contains(QString::fromUtf8("Marker groups renamed (Poles \u2192 Street poles)")))
        << stage.dialogs.questions.first().toStdString();

    // Saved: the project keeps it all, nothing is asked, and it opens again as it was saved.
    w.saveConfig();
    stage.dialogs.questions.clear();
    ASSERT_EQ(w.loadProject(project), MainWindow::ProjectLoad::Loaded);
    EXPECT_TRUE(stage.dialogs.questions.isEmpty()) << stage.dialogs.questions.join('\n').toStdString();
    EXPECT_EQ(listedMarkers(panel), before);
    velkorMarkersFile* kept = panel.model()->marker->getMarkersFileByName("Cache")->getGroupMarker("Street poles");
    ASSERT_NE(kept, nullptr) << "the renamed group is kept by the project";
    stage.dialogs.answers = {false};
    EXPECT_FALSE(w.close());
    EXPECT_THAT(stage.dialogs.questions, ElementsAre("Vexal Viewer|Do you want to exit application?|Yes"));
}

// Save selected markers with a name typed without a suffix: the filter's suffix is added, and
// the file of that final name is replaced only after the question (which the dialog did not
// ask: it saw the name without the suffix). No leaves the file as it was.
TEST(MainWindowProject, SavingMarkersOverAnExistingFileOfTheFinalNameAsksFirst)
{
    StateGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    ProjectManagerWidget& panel = *w.getProjectMngr();
    ASSERT_TRUE(appstate.coordInfo.SetActive(2180)) << "KML is written in a coordinate system";
    Marker pole(QStringLiteral("Pole-1"), 500130.0, 400005.0, 101.0);
    pole.SetTypeFromCoords();
    ASSERT_TRUE(panel.addMarker(pole, QString()));
    const QString kml = stage.dir.filePath("markers.kml");
    const QByteArray earlier = "<?xml version=\"1.0\"?><kml><Document><name>the user's</name></Document></kml>\n";
    write(kml, earlier);
    panel.projectView()->selectionModel()->setCurrentIndex(panel.model()->indexOf(panel.model()->marker),
                                                          QItemSelectionModel::ClearAndSelect
                                                              | QItemSelectionModel::Rows);
    QAction* save = markersToolBarAction(w, "S&ave markers");
    ASSERT_NE(save, nullptr);

    stage.panelDialogs.saveFiles = {stage.dir.filePath("markers")};
    stage.dialogs.answers = {false};
    save->trigger();
    EXPECT_THAT(stage.dialogs.questions,
                ElementsAre("Confirmation|" + QDir::toNativeSeparators(kml)
                            + " already exists: saving replaces it.\nDo you want to replace it?|No"));
    EXPECT_EQ(read(kml), earlier);

    stage.dialogs.questions.clear();
    stage.panelDialogs.saveFiles = {stage.dir.filePath("markers")};
    stage.dialogs.answers = {true};
    save->trigger();
    EXPECT_EQ(stage.dialogs.questions.size(), 1);
    EXPECT_TRUE(read(kml).contains("Pole-1")) << read(kml).toStdString() << w.statusHistory().join('\n').toStdString()
                                              << stage.dialogs.messages.join('\n').toStdString();
}

// Saves in the real main window on the test command's virtual display (Mesa's software
// OpenGL), as a user makes them: a KML export of the markers and Save As of the project, each
// under a full disk (RLIMIT_FSIZE: the bytes up to the limit are written, the rest refused),
// keep the earlier file byte for byte and say so naming the file; Save As over a link writes
// the file the link points at and keeps the link; over a pipe it writes nothing and says why
// in the writer's words. Nothing is left beside the files. Export project takes the clouds
// and rasters some view shows and names those it leaves out. Skips without a display.
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "SurveyTopView.h"
#include "ViewerRun.h"

#include "Main/WindowMarkers.h"
#include "Markers/MarkersList.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"

#include "Main/MainWindowForm.h"
#include "Main/UnattendedDialogs.h"
#include "Main/WindowScreenshot.h"
#include "Settings/UnsavedWorkRecord.h"
#include "Settings/ViewerState.h"
#include "support/FileSizeLimit.h"
#include "support/KilledAtWriterStep.h"
#include "support/WaitFor.h"
#include "viewer/Rasters/TestRasters.h"
#include "support/SystemErrorText.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QSettings>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>

namespace {

// A user who answers Yes, chooses `saveFile` (markers) or `saveAs` (a project) when asked
// for a file, and whose boxes are kept as "title|text".
class SavingUser : public UnattendedDialogs {
public:
    bool question(QWidget*, const QString&, const QString&, bool) override { return true; }
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    void message(QWidget*, MessageKind, const QString& title, const QString& text) override
    {
        messages << title + "|" + text;
    }
    int exec(QDialog& dialog) override
    {
        auto* files = dynamic_cast<QFileDialog*>(&dialog);
        if (!files || saveAs.isEmpty())
            return QDialog::Rejected;
        files->selectFile(saveAs);
        return QDialog::Accepted;
    }
    std::optional<QString> getSaveFileName(QWidget*, const QString&, QString&) override { return saveFile; }

    QStringList messages;
    QString saveFile;
    QString saveAs;
};

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
}

// The names of a folder's entries, hidden ones too.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The state names the project after what the test saved: given back when the test ends.
struct ConfigurationGuard {
    ConfigurationGuard() : file(appstate.config_file) {}
    ~ConfigurationGuard() { appstate.config_file = file; }
    QString file;
};

} // namespace

// GDAL's KML driver reports no write that fails: the export under a full disk used to put a
// cut-short file in place of the earlier one and say "Markers saved".
TEST(SaveWindow, AKmlExportUnderAFullDiskKeepsTheEarlierFileAndSaysSo)
{
    VX_SKIP_WITHOUT_GL();
    SavingUser user;
    SurveyTopView run(40000, {}, &user);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    user.messages.clear(); // what the window said while it came up
    MainWindow& w = *run.window;
    ProjectManagerWidget& panel = *w.getProjectMngr();
    MarkersList& list = *panel.model()->marker->getMarkerList();
    ASSERT_TRUE(appstate.coordInfo.SetActive(32633));
    for (const auto& [x, y] : {std::pair{0.3, 0.3}, {0.5, 0.6}, {0.7, 0.4}}) {
        list.ActionPlacePointMarker->trigger();
        run.mouse->click(run.at(x, y));
    }
    ASSERT_EQ(list.getCount(), 3u);
    QItemSelectionModel& selection = *panel.projectView()->selectionModel();
    selection.select(panel.model()->indexOf(panel.model()->marker),
                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    const QString file = run.dir.filePath(QString::fromUtf8("znaczniki łąki.kml"));
    user.saveFile = file;
    list.ActionSaveMarkers->trigger();
    ASSERT_TRUE(user.messages.isEmpty()) << user.messages.join("\n").toStdString();
    const QByteArray complete = read(file);
    ASSERT_GT(complete.size(), 1000);
    const QByteArray earlier = complete.left(complete.indexOf("<Placemark")) + "</Folder></Document></kml>\n";
    write(file, earlier);
    const QStringList before = entries(run.dir.path());
    const auto savedLines = [&w] {
        return w.statusHistory().filter(QRegularExpression("^Markers saved")).size();
    };
    const qsizetype saidSaved = savedLines();

    for (const qint64 limit : {qint64(0), qint64(700), complete.size() - 1}) {
        SCOPED_TRACE(limit);
        user.messages.clear();
        {
            const vxtest::FileSizeLimit full(limit);
            ASSERT_TRUE(full.active());
            list.ActionSaveMarkers->trigger();
        }
        ASSERT_EQ(user.messages.size(), 1);
        EXPECT_TRUE(user.messages[0].startsWith("Save markers|Unable to write file " + file + ": "))
            << user.messages[0].toStdString();
        EXPECT_TRUE(user.messages[0].contains(vxtest::systemErrorText(EFBIG))) << user.messages[0].toStdString();
        EXPECT_EQ(savedLines(), saidSaved) << "never said to be saved";
        EXPECT_EQ(read(file), earlier);
        EXPECT_EQ(entries(run.dir.path()), before) << "nothing is left beside it";
    }
    user.messages.clear();
    list.ActionSaveMarkers->trigger();
    EXPECT_TRUE(user.messages.isEmpty()) << user.messages.join("\n").toStdString();
    EXPECT_EQ(read(file), complete);
    EXPECT_TRUE(w.statusHistory().first().startsWith("Markers saved")) << w.statusHistory().first().toStdString();
}

// Save As is Save to a new name: under a full disk the earlier file stays and the box names
// the project (not a temporary of the save) and the reason; nothing is left beside it, and
// the open project keeps its name.
TEST(SaveWindow, SaveAsUnderAFullDiskKeepsTheEarlierProjectAndSaysSo)
{
    VX_SKIP_WITHOUT_GL();
    const ConfigurationGuard guard;
    SavingUser user;
    SurveyTopView run(40000, {}, &user);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    user.messages.clear(); // what the window said while it came up
    MainWindow& w = *run.window;
    // How large this project is, saved elsewhere first.
    const QString probe = run.dir.filePath("probe.qvp");
    user.saveAs = probe;
    w.saveConfigAs();
    ASSERT_TRUE(user.messages.isEmpty()) << user.messages.join("\n").toStdString();
    const qint64 size = QFileInfo(user.saveAs).size();
    const QString title = w.windowTitle();
    ASSERT_TRUE(title.contains(probe)) << title.toStdString();
    ASSERT_GT(size, 1000);

    const QString project = run.dir.filePath(QString::fromUtf8("Pomiar łąki.qvp"));
    const QByteArray earlier = "[General]\nMaxConvertThreads=2\n\n[Legacy]\nnote=earlier\n";
    write(project, earlier);
    const QStringList before = entries(run.dir.path());
    user.saveAs = project;
    {
        const vxtest::FileSizeLimit full(size / 2);
        ASSERT_TRUE(full.active());
        w.saveConfigAs();
    }
    ASSERT_EQ(user.messages.size(), 1);
    EXPECT_TRUE(user.messages[0].startsWith("Error message|Unable to write project file " + project + ": "))
        << user.messages[0].toStdString();
    // The system's reason, in the words of the one writer, also where Qt's settings writer
    // made the text and failed.
    EXPECT_TRUE(user.messages[0].endsWith(": write failed (" + vxtest::systemErrorText(EFBIG) + ")")) << user.messages[0].toStdString();
    EXPECT_EQ(read(project), earlier);
    EXPECT_EQ(entries(run.dir.path()), before) << "nothing is left beside it";
    // The project keeps its name and title: the next Save writes the file it has.
    EXPECT_EQ(appstate.config_file, probe);
    EXPECT_EQ(w.windowTitle(), title);
    ASSERT_TRUE(QFile::remove(probe));
    user.messages.clear();
    w.saveConfig();
    EXPECT_TRUE(user.messages.isEmpty()) << user.messages.join("\n").toStdString();
    EXPECT_TRUE(read(probe).contains("originX="));
    EXPECT_EQ(read(project), earlier);

    user.messages.clear();
    w.saveConfigAs();
    EXPECT_TRUE(user.messages.isEmpty()) << user.messages.join("\n").toStdString();
    const QByteArray saved = read(project);
    EXPECT_TRUE(saved.contains("originX=")) << saved.left(400).toStdString();
    EXPECT_FALSE(saved.contains("note=earlier")) << "written afresh: no key of the file it replaced";
    EXPECT_EQ(appstate.config_file, project);
    EXPECT_EQ(entries(run.dir.path()), before);
}

// Save As over a link writes the project the link points at and keeps the link, as Save
// does; over a pipe it writes nothing, leaves the pipe, and says why in the writer's words.
TEST(SaveWindow, SaveAsOverALinkWritesItsTargetAndOverAPipeNothing)
{
    VX_SKIP_WITHOUT_GL();
    const ConfigurationGuard guard;
    SavingUser user;
    SurveyTopView run(40000, {}, &user);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    user.messages.clear(); // what the window said while it came up
    MainWindow& w = *run.window;
    QDir().mkpath(run.dir.filePath("projekty"));
    const QString target = run.dir.filePath("projekty/trasa.qvp");
    const QString link = run.dir.filePath("trasa.qvp");
    write(target, "[General]\nnote=earlier\n");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));

    user.saveAs = link;
    w.saveConfigAs();
    EXPECT_TRUE(user.messages.isEmpty()) << user.messages.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    const QByteArray saved = read(target);
    EXPECT_TRUE(saved.contains("originX=")) << saved.left(400).toStdString();
    EXPECT_FALSE(saved.contains("note=earlier"));
    EXPECT_EQ(QFile::permissions(target) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup)
        << "the linked project keeps its permissions";
    EXPECT_EQ(entries(run.dir.filePath("projekty")), QStringList{"trasa.qvp"});

    const QString pipe = run.dir.filePath("rura.qvp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    user.saveAs = pipe;
    w.saveConfigAs();
    ASSERT_EQ(user.messages.size(), 1);
    EXPECT_EQ(user.messages[0], "Error message|Unable to write project file " + pipe
                                    + ": not a regular file (a pipe, a device or a folder): it is left as it is "
                                      "and not written");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(appstate.config_file, link) << "the state keeps the project it has";
}

// A surveyor sends a standalone export to a client: of two clouds and a raster, the second
// cloud and the raster are unticked in the Project Manager (switched off in every view). The
// export holds what some view shows, as a standalone project does, and the status line names
// both left out, so the export is not taken for the whole project.
TEST(SaveWindow, ExportProjectLeavesOutWhatNoViewShowsAndNamesIt)
{
    VX_SKIP_WITHOUT_GL();
    SavingUser user;
    SurveyTopView run(40000, {}, &user);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    ProjectManagerWidget& panel = *w.getProjectMngr();

    SampleSurveyOptions options = generatedSurveyOptions(20000);
    options.seed = 2;
    const QString second = writeGeneratedSurvey(run.dir, options, QStringLiteral("second.las"));
    const QString ortho = run.dir.filePath("ortho.tif");
    testrasters::Spec raster;
    raster.originX = options.originX;
    raster.originY = options.originY + SampleSurveyGenerator(options).extent();
    raster.pixel = SampleSurveyGenerator(options).extent() / raster.cols;
    ASSERT_TRUE(testrasters::writeGeoTiff(ortho, raster));
    w.openDroppedFiles({QUrl::fromLocalFile(second), QUrl::fromLocalFile(ortho)});
    VX_ASSERT_WITHIN(180000, WindowScreenshot::isDrawn(w, 2));
    ASSERT_EQ(appstate.LASfiles.count(), 2);
    ASSERT_EQ(appstate.IMGfiles.count(), 1);
    const QString first = appstate.LASfiles.GetNameAt(0);

    treeModel& tree = *panel.model();
    ASSERT_EQ(tree.lasEntries->childCount(), 2);
    ASSERT_EQ(tree.ImgEntries->childCount(), 1);
    ASSERT_TRUE(tree.setData(tree.indexOf(tree.lasEntries->child(1)), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(tree.setData(tree.indexOf(tree.ImgEntries->child(0)), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_FALSE(appstate.LASfiles.isVisible(second));
    ASSERT_FALSE(appstate.IMGfiles.isVisible(ortho));

    const QString folder = run.dir.filePath("for the client");
    ASSERT_TRUE(QDir().mkpath(folder));
    user.messages.clear();
    user.saveAs = folder + "/site.qvp";
    w.form().actionExport_project->trigger();
    EXPECT_TRUE(user.messages.isEmpty()) << user.messages.join("\n").toStdString();

    EXPECT_EQ(entries(folder + "/cloud"), QStringList{"1_" + QFileInfo(first).fileName()});
    EXPECT_EQ(entries(folder + "/raster"), QStringList());
    QSettings exported(folder + "/site.qvp", QSettings::IniFormat);
    EXPECT_EQ(exported.beginReadArray("Clouds"), 1);
    exported.endArray();
    EXPECT_EQ(exported.beginReadArray("Images"), 0);
    exported.endArray();
    const QStringList said = w.statusHistory().filter(QRegularExpression("^Project exported"));
    EXPECT_EQ(said.join("\n").toStdString(),
              ("Project exported without the clouds and rasters switched off in every view: " + second + ", " + ortho)
                  .toStdString());
}

// A viewer killed (SIGKILL) in the middle of a project's save leaves the save's copy, its
// scratch folder or its lock beside the project: the next start of the real viewer clears
// them, by the writer's rule, and leaves a user's look-alikes and the project as they are.
TEST(SaveWindow, WhatAKilledProjectSaveLeftIsClearedAtTheNextStart)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QString data = home + "/.local/share/Velkor Software/Vexal Viewer";
    ASSERT_TRUE(QDir().mkpath(data));
    const QString folder = dir.filePath("work");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString project = folder + "/p.qvp";
    const QByteArray earlier = "[General]\nlowDiskSpaceGB=0\n";
    {
        QFile f(project);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }
    // A user's files of like names: no temporary name of ours (no capital and digit).
    for (const char* name : {".p.qvp.tmp-backup", ".p.qvp.tmp-abcdef"}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    const auto ours = [&] {
        static const QRegularExpression leftover(QStringLiteral("^\\.p\\.qvp\\.(lock|tmp-.*[A-Z].*)$"));
        QStringList found;
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (leftover.match(name).hasMatch())
                found << name;
        return found;
    };
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(2000));
    const auto startedAgainClears = [&](const char* what) {
        SCOPED_TRACE(what);
        const ViewerRun run = runViewer(home, {"--screenshot", dir.filePath("window.png"), survey}, 180000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_TRUE(ours().isEmpty()) << ours().join(", ").toStdString();
        EXPECT_TRUE(QFile::exists(folder + "/.p.qvp.tmp-backup"));
        EXPECT_TRUE(QFile::exists(folder + "/.p.qvp.tmp-abcdef"));
        QFile kept(project);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), earlier) << "the project stays as the last whole save left it";
        EXPECT_TRUE(QDir(data + "/unsaved-work").entryList(QDir::Files | QDir::Hidden).isEmpty());
    };

    // Killed once the project's copy is written (the viewer's record of the save is written
    // first, in four steps of its own), before it replaces the project: the copy and the lock
    // stay.
    ASSERT_TRUE(vxtest::killedAtWriterStep(5, [&] {
        appstate.setUserHomeDirPath(data);
        UnsavedWorkRecord::ofThisViewer().begin(data);
        return appstate.Save(project, false, false, false);
    }));
    ASSERT_EQ(ours().size(), 2) << ours().join(", ").toStdString();
    ASSERT_TRUE(ours().contains(".p.qvp.lock")) << ours().join(", ").toStdString();
    startedAgainClears("killed with its copy written");

    // Killed while Qt writes the settings into the save's scratch folder: the same objects as
    // the save holds then, each made by the writer itself.
    const pid_t child = ::fork();
    if (child == 0) {
        UnsavedWorkRecord::ofThisViewer().begin(data);
        const UnsavedWorkRecord::Saving recorded(project);
        SafeFileWriter out(project.toStdString());
        out.lockDestination();
        const SafeFileWriter::ScratchFolder scratch(out.destinationPath());
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(ours().size(), 3) << "the copy, the scratch folder and the lock: " << ours().join(", ").toStdString();
    startedAgainClears("killed as Qt wrote");
}

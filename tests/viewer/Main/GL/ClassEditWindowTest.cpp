// Hand classification end to end on the test command's virtual display (Mesa's software
// OpenGL): a generated survey, as LAS and as LAZ, opened in the real main window and shown by
// class. An area over the west half of view 1 handed to the window's editor turns ground into
// building: the view shows it, the project tree marks both clouds and their caches carry the
// edit marker. "Undo" and "Redo" on the editor tool bar take the pixels back and forth.
// "Save all point clouds" writes both files (read back; the LAZ also decoded by laz-perf when
// it is installed) and removes the markers; a new window then reuses the LAS cache (its cube
// files untouched) and shows the saved classes. A class a file's point format cannot hold is
// refused at the edit, by name, and the edits waiting stay to be saved. A viewer killed at once
// (SIGKILL) during such an edit or its save shows, started again, the classes its file holds,
// and says once the edits it lost, or, killed in the save, whether the file holds them; the
// copy a killed save left beside the survey is cleared by that start. Skips without a display.
#include "CloudsAdded.h"
#include "CubeTimes.h"
#include "GeneratedSurvey.h"
#include "GroundToBuilding.h"
#include "RealWindow.h"

#include "Commands/CmdSaveAllPointClouds.h"
#include "Main/WindowEditor.h"
#include "PointsConversion/CloudFile.h"
#include "PointsInternal/cacheTools.h"
#include "PointsSelection/RectArea.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "Widgets/ElidedLabel.h"
#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "laz/LazPerf.h"
#include "NeedsDisplay.h"
#include "support/WaitFor.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

const QColor kGround(166, 112, 60); // class 2 in the shipped class scheme

bool shaded(QRgb p, const QColor& c)
{
    const QColor q(p);
    return q.saturation() > 40 && std::abs(q.hue() - c.hue()) <= 3 && std::abs(q.saturation() - c.saturation()) <= 12;
}

int groundPixels(const QImage& image)
{
    int n = 0;
    for (int y = 30; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += shaded(image.pixel(x, y), kGround) ? 1 : 0;
    return n;
}

class EditRun : public RealWindow {
public:
    using RealWindow::RealWindow;

    QImage settled() { return settledFrame(); }
    // From straight above, orthographic, everything in view, by class.
    void open(const QStringList& files) { openClouds(files); }
    // As the Undo and Redo commands do: the editor tool bar's action of that text.
    void trigger(const QString& text) { window->operationTollBarClick(text); }
    QString marker(const QString& file) const
    {
        auto* cloud = dynamic_cast<const CloudFile*>(appstate.LASfiles.getListEntry(file)->cloudFile.get());
        return cloud ? cloud->internalNameXYZ + ".edit" : QString();
    }
    // The west half of the clouds' box, drawn in view 1's camera space; westOf: the absolute x
    // of its east edge.
    RectArea westHalf(double& westOf)
    {
        const double middle = (box.m_XMin + box.m_XMax) / 2;
        westOf = middle + appstate.coordInfo.GetOriginX();
        return dragArea(box.m_XMin - 1, middle);
    }
};

// The classes of a LAS or LAZ file by point, and the x of each point.
void readClasses(const QString& path, std::vector<int>& classes, std::vector<double>& xs)
{
    LasReader reader(QFile::encodeName(path).toStdString());
    LasPoint p;
    classes.clear();
    xs.clear();
    while (reader.readNextPoint(p)) {
        classes.push_back(p.classification);
        xs.push_back(p.x);
    }
}

// The west half's ground turned into building, point by point: `turned` counts the points that
// were, `wrong` those that hold another class than the edit gives them. Ground on the area's
// edge may go either way.
struct WestTurn {
    int turned = 0;
    int wrong = 0;
};
WestTurn westGroundTurned(const std::vector<int>& before, const std::vector<int>& after,
                          const std::vector<double>& xs, double westOf)
{
    WestTurn turn;
    for (size_t i = 0; i < before.size(); ++i) {
        const int expected = before[i] == 2 && xs[i] < westOf - 0.01 ? 6 : before[i];
        if (before[i] == 2 && xs[i] < westOf + 0.01 && xs[i] > westOf - 0.01)
            continue;
        turn.turned += after[i] == 6 && before[i] == 2 ? 1 : 0;
        turn.wrong += after[i] != expected ? 1 : 0;
    }
    return turn;
}

QDateTime newestCube(const QString& base)
{
    const QFileInfo info(base);
    QDateTime newest;
    for (const QFileInfo& f : QDir(info.path()).entryInfoList({info.fileName() + "_*.cache"}, QDir::Files))
        newest = std::max(newest, f.lastModified());
    return newest;
}

} // namespace

TEST(ClassEditWindow, AnAreaTurnsGroundIntoBuildingUndoRedoSaveAndRestart)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QTemporaryDir& dir = surveyed.dir;
    const QString& home = surveyed.home;
    const QString& las = surveyed.survey;
    const QString laz = dir.filePath("survey-copy.laz");
    {
        LasReader source(QFile::encodeName(las).toStdString());
        auto copy = LasWriter::copyOf(QFile::encodeName(laz).toStdString(), source);
        LasPointBlock block;
        while (source.readBlock(block) > 0)
            copy->writeBlock(block);
        copy->close();
    }
    std::vector<int> before, after;
    std::vector<double> xs;
    readClasses(las, before, xs);

    GroundToBuilding rules;
    QString lasCache;
    QDateTime cubesSaved;
    int editedGround = 0;
    double westOf = 0.0; // absolute x of the area's east edge
    {
        EditRun run(home);
        ASSERT_TRUE(run.exposed);
        ASSERT_TRUE(run.gl);
        run.open({las, laz});
        auto* windowEditor = dynamic_cast<WindowEditor*>(&run.window->getEditorPtr());
        ASSERT_TRUE(windowEditor);
        Editor& editor = windowEditor->editor();
        editor.setRules(&rules);
        const int ground = groundPixels(run.settled());
        ASSERT_GT(ground, 2000);

        const RectArea area = run.westHalf(westOf);
        editor.executeCurrentFunction(1, area);
        editedGround = groundPixels(run.settled());
        EXPECT_LT(editedGround, ground * 3 / 4) << "the west half's ground is building now";
        EXPECT_GT(editedGround, ground / 5) << "the east half's ground stays";
        for (const QString& f : {las, laz}) {
            EXPECT_TRUE(appstate.LASfiles.getListEntry(f)->hasChanged()) << f.toStdString();
            EXPECT_TRUE(QFile::exists(run.marker(f))) << f.toStdString();
            EXPECT_EQ(appstate.project.row(ProjectRowKind::Cloud, f)->state, ProjectRowState::Edited) << f.toStdString();
        }
        EXPECT_TRUE(run.window->getEditorPtr().hasUncommittedEdits(QString()));
        // The status line says what the last step did: the edit, then its undo and redo.
        const ElidedLabel* said = run.window->findChild<ElidedLabel*>("panelMessageLabel");
        ASSERT_TRUE(said);
        EXPECT_TRUE(said->wholeText().endsWith(" points edited")) << said->wholeText().toStdString();
        const QString edited = said->wholeText().section(' ', 0, 0);

        run.trigger("Undo");
        EXPECT_GT(groundPixels(run.settled()), ground * 9 / 10);
        EXPECT_FALSE(appstate.LASfiles.getListEntry(las)->hasChanged());
        EXPECT_FALSE(QFile::exists(run.marker(las)));
        EXPECT_EQ(appstate.project.row(ProjectRowKind::Cloud, las)->state, ProjectRowState::Read) << "undone";
        EXPECT_EQ(said->wholeText(), edited + " points undone");
        run.trigger("Redo");
        EXPECT_LT(groundPixels(run.settled()), ground * 3 / 4);
        EXPECT_EQ(said->wholeText(), edited + " points redone");

        CmdSaveAllPointClouds().execute();
        EXPECT_FALSE(run.window->getEditorPtr().hasUncommittedEdits(QString()));
        for (const QString& f : {las, laz}) {
            EXPECT_FALSE(appstate.LASfiles.getListEntry(f)->hasChanged()) << f.toStdString();
            EXPECT_FALSE(QFile::exists(run.marker(f))) << f.toStdString();
            EXPECT_EQ(appstate.project.row(ProjectRowKind::Cloud, f)->state, ProjectRowState::Read) << f.toStdString();
        }
        lasCache = run.marker(las).chopped(5);
        cubesSaved = newestCube(lasCache);
        run.window->getProjectMngr()->clearTree();
    }

    // Both files hold the new classes: ground west of the area's edge is building, nothing
    // else changed.
    for (const QString& f : {las, laz}) {
        std::vector<double> fileXs;
        readClasses(f, after, fileXs);
        ASSERT_EQ(after.size(), before.size()) << f.toStdString();
        const WestTurn turn = westGroundTurned(before, after, fileXs, westOf);
        EXPECT_GT(turn.turned, 1000) << f.toStdString();
        EXPECT_EQ(turn.wrong, 0) << f.toStdString();
    }
    {
        std::string why;
        const laztest::LazPerfResult decoded =
            laztest::decodeWithLazPerf(QFile::encodeName(laz).toStdString(), dir.filePath("lazperf.bin").toStdString());
        if (decoded.available) {
            ASSERT_TRUE(decoded.ok) << decoded.message;
            LasReader ours(QFile::encodeName(laz).toStdString());
            std::vector<uint8_t> records(size_t(ours.pointCount()) * ours.recordLength());
            ASSERT_EQ(ours.readRawRecords(records.data(), size_t(ours.pointCount())), size_t(ours.pointCount()));
            EXPECT_TRUE(decoded.records == records) << "laz-perf reads the saved LAZ as we do";
        } else {
            std::cout << "laz-perf check skipped: " << decoded.message << "\n";
        }
    }

    // A new window reuses the saved LAS's cache and shows the saved classes.
    EditRun again(home);
    ASSERT_TRUE(again.exposed);
    again.open({las});
    EXPECT_LT(groundPixels(again.settled()), editedGround * 5 / 4 + 200);
    EXPECT_EQ(newestCube(lasCache), cubesSaved) << "the cube files were not written again";
    again.window->getProjectMngr()->clearTree();
}

namespace {

// Ground, and what an earlier edit made of it (class 50), into the class the test picks: as
// the settings dock hands it over, whatever the files can store.
class GroundInto : public NoClassificationRules {
public:
    QSet<quint16> getInClasses() const override { return {2, 50}; }
    ClassCode getOutClass() const override { return out; }
    ClassCode out = 50;
};

// Unattended, with the boxes kept as "title|text".
class KeptBoxes : public UnattendedDialogs {
public:
    void message(QWidget*, MessageKind, const QString& title, const QString& text) override
    {
        messages << title + "|" + text;
    }
    QStringList messages;
};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Two surveys side by side, point formats 3 and 6. An edit of the ground into class 50 is
// refused for the format 3 file (it stores classes 0 to 31), by name, and made in the other; one
// into class 300 is refused for both, before anything changes, and again after a second edit
// into 50: the picture stays, the cache is never taken for damaged, the cloud is drawn on and
// no edit waiting is lost. "Save all point clouds" then writes both class-50 edits into the
// format 6 file and leaves the other as it was.
TEST(ClassEditWindow, AClassAFileCannotStoreIsRefusedAtTheEditAndNoEditWaitingIsLost)
{
    VX_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    // Side by side, the format 3 survey north of the other: each shows its own classes, as
    // half of the ground.
    SampleSurveyOptions north = generatedSurveyOptions(20000);
    north.originY += SampleSurveyGenerator(north).extent() + 20;
    const QString legacy = writeGeneratedSurvey(dir, north, "legacy.las");
    SampleSurveyOptions wide = generatedSurveyOptions(20000);
    wide.pointFormat = 6;
    const QString whole = writeGeneratedSurvey(dir, wide, "whole-byte.las");
    const QByteArray legacyBytes = bytesOf(legacy);
    std::vector<int> before, after;
    std::vector<double> xs;
    readClasses(whole, before, xs);
    appstate.app_cache_dir = dir.filePath("cache");

    KeptBoxes boxes;
    GroundInto rules;
    EditRun run(dir.filePath("user"), &boxes);
    ASSERT_TRUE(run.exposed);
    run.open({legacy, whole});
    Editor& editor = dynamic_cast<WindowEditor&>(run.window->getEditorPtr()).editor();
    editor.setRules(&rules);
    const int ground = groundPixels(run.settled());
    double westOf = 0.0;
    const RectArea west = run.westHalf(westOf);
    const RectArea all = run.dragAreaAround();
    const RectArea east = run.dragArea((run.box.m_XMin + run.box.m_XMax) / 2, run.box.m_XMax + 1);
    const auto refusals = [&boxes](const QString& file, int cls, const char* limit) {
        return boxes.messages.filter(QString("Class %1 cannot be stored in %2: %3").arg(cls).arg(file, limit)).size();
    };
    const char* const format3 = "point format 3 holds classes 0 to 31";
    const char* const format6 = "point format 6 holds classes 0 to 255";

    editor.executeCurrentFunction(1, west);
    const QImage west50 = run.settled();
    EXPECT_LT(groundPixels(west50), ground * 7 / 8) << "the west quarter of the ground is class 50";
    EXPECT_GT(groundPixels(west50), ground * 5 / 8);
    EXPECT_EQ(refusals(legacy, 50, format3), 1) << boxes.messages.join('\n').toStdString();
    EXPECT_TRUE(appstate.LASfiles.getListEntry(whole)->hasChanged());
    EXPECT_FALSE(appstate.LASfiles.getListEntry(legacy)->hasChanged());

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("class 300, round " + std::to_string(round));
        const QImage shown = run.settled();
        rules.out = 300;
        editor.executeCurrentFunction(1, all);
        EXPECT_EQ(refusals(whole, 300, format6), round) << boxes.messages.join('\n').toStdString();
        EXPECT_EQ(refusals(legacy, 300, format3), round);
        EXPECT_EQ(editor.controller().undoCount(), round) << "the refused edit is no step";
        EXPECT_EQ(run.settled(), shown) << "nothing changed";
        EXPECT_TRUE(appstate.LASfiles.getListEntry(whole)->hasChanged());
        if (round == 1) {
            // Another edit into 50 waits with the first.
            rules.out = 50;
            editor.executeCurrentFunction(1, east);
            EXPECT_LT(groundPixels(run.settled()), ground * 5 / 8) << "the southern half of the ground is class 50";
        }
    }
    EXPECT_EQ(run.window->statusHistory().filter("damaged").size(), 0) << run.window->statusHistory().join('\n').toStdString();
    EXPECT_TRUE(appstate.LASfiles.getListEntry(whole)->cloudFile->cacheFailure().isEmpty()) << "drawn on";
    const ElidedLabel* said = run.window->findChild<ElidedLabel*>("panelMessageLabel");
    ASSERT_TRUE(said);
    EXPECT_EQ(said->wholeText(), "0 points edited");

    CmdSaveAllPointClouds().execute();
    EXPECT_TRUE(boxes.messages.filter("could not be saved").isEmpty()) << boxes.messages.join('\n').toStdString();
    EXPECT_FALSE(run.window->getEditorPtr().hasUncommittedEdits(QString()));
    EXPECT_EQ(bytesOf(legacy), legacyBytes);
    readClasses(whole, after, xs);
    ASSERT_EQ(after.size(), before.size());
    int turned = 0, other = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        turned += before[i] == 2 && after[i] == 50 ? 1 : 0;
        other += after[i] != before[i] && after[i] != 50 ? 1 : 0;
    }
    int groundBefore = int(std::count(before.begin(), before.end(), 2));
    EXPECT_GT(turned, groundBefore * 9 / 10) << "both edits into 50 are saved";
    EXPECT_EQ(other, 0);
    const int saved = groundPixels(run.settled());
    EXPECT_LT(saved, ground * 5 / 8) << "the cloud is drawn with its saved classes";
    EXPECT_GT(saved, ground * 3 / 8) << "the format 3 survey keeps its ground";
    run.window->getProjectMngr()->clearTree();
}

// A viewer killed (SIGKILL) while it edits or saves, and started again: the views show what the
// file holds, never cubes with the edit beside cubes without it. The viewer that is killed is
// this test program again, running only ClassEditWindow.ChildEditsUntilKilled on a folder of
// the test's; it says on its standard output how far it got, and starts the edit when told.
namespace {

const char* const kKilledFolder = "VX_KILLED_EDIT_FOLDER";
const char* const kKilledSaves = "VX_KILLED_EDIT_SAVES";
const QByteArray kSays = "killed-edit: ";

void say(const QString& what)
{
    std::fputs((kSays + what.toUtf8() + '\n').constData(), stdout);
    std::fflush(stdout);
}

// Ground pixels of a frame by tiles of 64 x 64: where two pictures differ, not only how much.
std::vector<int> groundByTile(const QImage& image)
{
    constexpr int kTile = 64;
    const int columns = (image.width() + kTile - 1) / kTile;
    std::vector<int> tiles(size_t(columns * ((image.height() + kTile - 1) / kTile)));
    for (int y = 30; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            tiles[size_t((y / kTile) * columns + x / kTile)] += shaded(image.pixel(x, y), kGround) ? 1 : 0;
    return tiles;
}

// The largest difference in ground pixels between the same tile of two frames.
int worstTile(const QImage& a, const QImage& b)
{
    const std::vector<int> ta = groundByTile(a), tb = groundByTile(b);
    if (ta.size() != tb.size())
        return INT_MAX;
    int worst = 0;
    for (size_t i = 0; i < ta.size(); ++i)
        worst = std::max(worst, std::abs(ta[i] - tb[i]));
    return worst;
}


// The kernel's notices of the files of a few folders, in the order the changes were made:
// "added <name>" (created, or renamed into the folder), "written <name>", "removed <name>".
class FolderWatch {
public:
    FolderWatch() : fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {}
    ~FolderWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool add(const QString& folder)
    {
        const uint32_t kinds = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_DELETE | IN_MOVED_FROM;
        return fd >= 0 && ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), kinds) >= 0;
    }
    // Waits for a notice that matches; false when none comes in time.
    bool waitFor(const QRegularExpression& notice, int timeoutMs = 60000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (qsizetype next = 0;; ++next) {
            while (next == seen.size()) {
                if (deadline.hasExpired())
                    return false;
                pollfd ready{fd, POLLIN, 0};
                if (::poll(&ready, 1, int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000))) > 0)
                    readNotices();
            }
            if (notice.match(seen[next]).hasMatch())
                return true;
        }
    }
    // The notices not read yet.
    void readNotices()
    {
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
                if (event->mask & IN_Q_OVERFLOW)
                    seen << "overflow";
                else if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    seen << "added " + name;
                else if (event->mask & IN_MODIFY)
                    seen << "written " + name;
                else if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                    seen << "removed " + name;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }
    // Where the first notice that matches is; -1 for none.
    qsizetype first(const QString& pattern) const { return seen.indexOf(QRegularExpression(pattern)); }

    QStringList seen;

private:
    int fd;
};

// The child viewer on `folder`; it dies with this process at the latest. Its standard error
// goes to `errors`. Gone, it takes its private home folder with it.
class ViewerToKill {
public:
    ViewerToKill(const QString& folder, bool saves, const QString& errors) : errors(errors)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kKilledFolder, folder);
        env.insert(kKilledSaves, saves ? "1" : "0");
        process.setProcessEnvironment(env);
        process.setStandardErrorFile(errors);
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ClassEditWindow.ChildEditsUntilKilled"});
    }
    ~ViewerToKill()
    {
        if (process.state() != QProcess::NotRunning)
            kill();
        // A killed child cannot remove its home (see PrivateHome) itself.
        if (home.startsWith("/tmp/vx-test-home-"))
            QDir(home).removeRecursively();
    }
    ViewerToKill(const ViewerToKill&) = delete;
    ViewerToKill& operator=(const ViewerToKill&) = delete;

    // Reads the child's lines until it says `line`; false when it ends or stays silent first.
    bool waitFor(const QString& line, int timeoutMs = 180000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (process.canReadLine()) {
                const QByteArray text = process.readLine().trimmed();
                output += text + '\n';
                if (!text.startsWith(kSays))
                    continue;
                const QString said = QString::fromUtf8(text.mid(kSays.size()));
                if (said.startsWith("home "))
                    home = said.mid(5);
                else if (said.startsWith("cache "))
                    cacheBase = said.mid(6);
                else if (said.startsWith("points "))
                    points = said.mid(7);
                if (said == line)
                    return true;
            }
            if (process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        }
    }
    void go()
    {
        process.write("go\n");
        process.waitForBytesWritten(10000);
    }
    // SIGKILL; true once the child is gone by it (it did not end by itself before).
    bool kill()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::CrashExit
            && process.exitCode() == SIGKILL;
    }
    std::string report()
    {
        QFile err(errors);
        const QByteArray tail = err.open(QIODevice::ReadOnly) ? err.readAll().right(6000) : QByteArray();
        return ("standard output:\n" + output + process.readAllStandardOutput() + "\nstandard error (end):\n" + tail)
            .toStdString();
    }

    QString home;
    QString cacheBase;
    QString points; // whose classes the edit changed, once it is made

private:
    QString errors;
    QProcess process;
    QByteArray output;
};

} // namespace

// The viewer that the next test kills; skips unless that test runs it.
TEST(ClassEditWindow, ChildEditsUntilKilled)
{
    const QString folder = qEnvironmentVariable(kKilledFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ClassEditWindow.AViewerKilledWhileEditingOrSavingShowsTheFilesClassesAgain";
    VX_SKIP_WITHOUT_GL();
    say("home " + qEnvironmentVariable("HOME"));
    const QString las = folder + "/survey.las";
    appstate.app_cache_dir = folder + "/cache";
    EditRun run(folder + "/user");
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    run.open({las});
    auto* windowEditor = dynamic_cast<WindowEditor*>(&run.window->getEditorPtr());
    ASSERT_TRUE(windowEditor);
    Editor& editor = windowEditor->editor();
    GroundToBuilding rules;
    editor.setRules(&rules);
    double westOf = 0.0;
    const RectArea area = run.westHalf(westOf);
    run.settled();
    say("cache " + run.marker(las).chopped(5));
    say("ready");
    std::string go;
    std::getline(std::cin, go);
    // The edit and the save on one processor (the cube writers are started from this thread
    // and share it): the test's kill at the first write into a cube lands among the writes.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(std::max(::sched_getcpu(), 0), &one);
    ::sched_setaffinity(0, sizeof one, &one);
    say("editing");
    editor.executeCurrentFunction(1, area);
    say("points " + QString::number(editor.controller().pendingPointsCount(las)));
    say("edited");
    if (qEnvironmentVariable(kKilledSaves) == "1") {
        say("saving");
        CmdSaveAllPointClouds().execute();
        say("saved");
    }
    // Drawing on until it is killed. The test that started it holds the other end of its
    // standard input: that end closing is the one other event that can come.
    bool inputEnded = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            inputEnded = true;
            input.setEnabled(false);
        }
    });
    const bool ended = QTest::qWaitFor([&] { return inputEnded; }, 600000);
    FAIL() << (ended ? "its test ended without killing it" : "never killed within 600 s");
}

TEST(ClassEditWindow, AViewerKilledWhileEditingOrSavingShowsTheFilesClassesAgain)
{
    VX_SKIP_WITHOUT_GL();

    // Enough points for cubes of several portions, so that a kill can leave some of them
    // edited and others not.
    QTemporaryDir dir;
    const QString original = writeGeneratedSurvey(dir, generatedSurveyOptions(200000));
    std::vector<int> before;
    std::vector<double> xs;
    readClasses(original, before, xs);

    // The pictures of the survey as written and of it with the west half's ground saved as
    // building, each converted into a cache of its own.
    GroundToBuilding rules;
    double westOf = 0.0;
    QImage asWritten, asEdited;
    const QString reference = dir.filePath("reference.las");
    ASSERT_TRUE(QFile::copy(original, reference));
    {
        appstate.app_cache_dir = dir.filePath("reference-cache");
        EditRun run(dir.filePath("reference-user"));
        ASSERT_TRUE(run.exposed);
        ASSERT_TRUE(run.gl);
        run.open({reference});
        asWritten = run.settled();
        auto* windowEditor = dynamic_cast<WindowEditor*>(&run.window->getEditorPtr());
        ASSERT_TRUE(windowEditor);
        windowEditor->editor().setRules(&rules);
        windowEditor->editor().executeCurrentFunction(1, run.westHalf(westOf));
        run.settled();
        CmdSaveAllPointClouds().execute();
        run.window->getProjectMngr()->clearTree();
    }
    {
        appstate.app_cache_dir = dir.filePath("reference-cache-saved");
        EditRun run(dir.filePath("reference-user"));
        run.open({reference});
        asEdited = run.settled();
        run.window->getProjectMngr()->clearTree();
    }
    ASSERT_GT(worstTile(asWritten, asEdited), 100) << "the edit shows";

    // The child is killed after a line it says, or at a notice of the survey's folder or the
    // cache's; where it is certain, whether the file holds the edit then.
    struct Moment {
        const char* name;
        bool saves;
        const char* said;
        const char* notice;
        std::optional<bool> saved;
        bool startedThrice = false; // a third start says nothing more
    };
    const Moment moments[] = {
        {"as the edit starts", false, "editing", nullptr, false},
        {"at the first write into a cube", false, nullptr, R"(^written .*\.cache$)", false},
        {"right after the edit", false, "edited", nullptr, false, true},
        {"as the save writes the new file", true, nullptr, R"(^added \.survey\.las\.tmp-)", {}},
        {"as the new file replaces the survey", true, nullptr, R"(^added survey\.las$)", true},
        {"right after the save", true, "saved", nullptr, true},
    };
    int index = 0;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        const QString folder = dir.filePath(QString("killed-%1").arg(++index));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString las = folder + "/survey.las";
        ASSERT_TRUE(QFile::copy(original, las));

        bool marked = false;
        std::optional<cacheTools::SEditMark> mark;
        QString editedPoints;
        QMap<QString, qint64> cubes;
        qint64 killed = 0;
        QString cacheBase;
        FolderWatch watch;
        {
            ViewerToKill child(folder, moment.saves, folder + ".stderr");
            ASSERT_TRUE(child.waitFor("ready")) << child.report();
            cacheBase = child.cacheBase;
            ASSERT_TRUE(watch.add(QFileInfo(cacheBase).path()));
            ASSERT_TRUE(watch.add(folder));
            child.go();
            if (moment.said) {
                ASSERT_TRUE(child.waitFor(moment.said)) << child.report();
            } else {
                ASSERT_TRUE(watch.waitFor(QRegularExpression(moment.notice))) << child.report();
            }
            ASSERT_TRUE(child.kill()) << child.report();
            killed = QDateTime::currentMSecsSinceEpoch();
            marked = QFile::exists(cacheBase + ".edit");
            mark = cacheTools::readEditMarker(cacheBase);
            editedPoints = child.points;
            cubes = cubeTimes(cacheBase);
        }
        // The marker comes before the first byte of a cube changes, and goes only after the
        // survey was replaced.
        watch.readNotices();
        const std::string notices = watch.seen.join("\n").toStdString();
        const QString edit = QRegularExpression::escape(QFileInfo(cacheBase).fileName() + ".edit");
        ASSERT_EQ(watch.first("^overflow$"), -1);
        const qsizetype marking = watch.first("^added " + edit + "$");
        const qsizetype firstCube = watch.first(R"(^written .*\.cache$)");
        if (firstCube >= 0) {
            EXPECT_GE(marking, 0) << notices;
            EXPECT_LT(marking, firstCube) << notices;
        }
        const qsizetype replaced = watch.first(R"(^added survey\.las$)");
        if (const qsizetype unmarking = watch.first("^removed " + edit + "$"); unmarking >= 0) {
            EXPECT_GE(replaced, 0) << notices;
            EXPECT_LT(replaced, unmarking) << notices;
        }

        // The file holds the survey as written or the whole edit: the save replaces it at once.
        std::vector<int> now;
        std::vector<double> nowXs;
        readClasses(las, now, nowXs);
        ASSERT_EQ(now.size(), before.size());
        const bool saved = now != before;
        std::cout << "killed " << moment.name << ": the file " << (saved ? "saved" : "as written") << ", the cache "
                  << (marked ? "marked" : "not marked") << "\n";
        if (!saved && firstCube >= 0) {
            EXPECT_TRUE(marked) << "the cubes hold an edit the file lacks";
        }
        if (saved) {
            const WestTurn turn = westGroundTurned(before, now, nowXs, westOf);
            EXPECT_GT(turn.turned, 1000);
            EXPECT_EQ(turn.wrong, 0) << "the file holds only some of the edit";
        }
        if (moment.saved) {
            EXPECT_EQ(saved, *moment.saved) << "the file holds the edit";
        }

        // The edits the marked cache held are said once at the next start, naming the cloud:
        // lost with the program, or, killed during their save, in the file whole or none.
        const auto lostSaid = [&las](const EditRun& run) {
            return run.window->statusHistory().filter("The class edits of " + las
                                                      + " were not saved into the file before the program ended");
        };
        const auto savingSaid = [&las](const EditRun& run) {
            return run.window->statusHistory().filter("The program ended while it saved the class edits of " + las);
        };
        const bool pending = mark && mark->state == cacheTools::SEditMark::State::Pending;
        const bool saving = mark && mark->state == cacheTools::SEditMark::State::Saving;

        // Started again, the views show what the file holds. A marked cache was rebuilt, one
        // without a marker reused.
        appstate.app_cache_dir = folder + "/cache";
        {
            KeptBoxes boxes;
            EditRun again(folder + "/user", &boxes);
            ASSERT_TRUE(again.exposed);
            again.open({las});
            EXPECT_LE(worstTile(again.settled(), saved ? asEdited : asWritten), 4)
                << "the views differ from the file's classes (" << (saved ? "saved" : "as written") << ")";
            EXPECT_EQ(again.marker(las).chopped(5), cacheBase);
            if (marked) {
                EXPECT_FALSE(QFile::exists(cacheBase + ".edit"));
                const QMap<QString, qint64> rebuilt = cubeTimes(cacheBase);
                EXPECT_FALSE(rebuilt.isEmpty());
                for (const qint64 t : rebuilt)
                    EXPECT_GT(t, killed) << "a cube of the marked cache was kept";
            } else {
                EXPECT_EQ(cubeTimes(cacheBase), cubes) << "the cache without a marker was not reused";
            }
            const std::string history = again.window->statusHistory().join('\n').toStdString();
            EXPECT_EQ(lostSaid(again).size(), pending ? 1 : 0) << history;
            EXPECT_EQ(savingSaid(again).size(), saving ? 1 : 0) << history;
            // A box holds the notice whole, as the message list does: the status line cuts it.
            for (const QString& notice : lostSaid(again) + savingSaid(again))
                EXPECT_EQ(boxes.messages.filter("Class edits|" + notice).size(), 1) << boxes.messages.join('\n').toStdString();
            // Killed during the save, the start says which: the file's number tells whether
            // the new file took its place. The copy the save was writing is gone with the
            // start, and nothing else beside the survey.
            if (saving) {
                EXPECT_TRUE(savingSaid(again).value(0).contains(saved ? "the file holds all of them, saved."
                                                                      : "the file holds none of them, and they are lost."))
                    << history;
            }
            const QFileInfoList left = QDir(folder).entryInfoList({".survey.las.tmp-*"}, QDir::Files | QDir::Hidden);
            for (const QFileInfo& copy : left)
                ADD_FAILURE() << "the killed save's copy is left at the start: " << copy.fileName().toStdString() << ", "
                              << copy.size() << " bytes, written " << copy.lastModified().toMSecsSinceEpoch() - killed
                              << " ms after the kill";
            // The marker counts the step before its cubes change: a viewer killed before it said
            // its count is named by the marker's.
            if (pending && mark->points) {
                if (!editedPoints.isEmpty()) {
                    EXPECT_EQ(editedPoints, QString::number(*mark->points));
                }
                EXPECT_TRUE(lostSaid(again).value(0).contains("They changed the classes of "
                                                              + QString::number(*mark->points) + " points."))
                    << history;
            }
            again.window->getProjectMngr()->clearTree();
        }
        if (moment.startedThrice) {
            EXPECT_TRUE(pending && mark->points) << "the marker counts the edit made";
            EditRun third(folder + "/user");
            ASSERT_TRUE(third.exposed);
            third.open({las});
            EXPECT_TRUE(lostSaid(third).isEmpty()) << "said once";
            third.window->getProjectMngr()->clearTree();
        }
    }
}

// A cube cache garbled on disk, in the real main window on the test command's virtual display
// (Mesa's software OpenGL): one cube of the window's own cache of a generated survey cut
// short, as a power cut leaves it, or garbled at its own size (zeroed, the body of another
// cube, the same-named cube of another survey's cache). The next window finds it, when it
// opens the survey or as it first draws the cube, says so in the status line, builds the
// cache again from the survey and draws the picture it drew before.
// Class edits not saved when the cache is found damaged go with it: nothing is left to save,
// undo or ask about. A conversion that fails shows it in its entry. Skips without a display.
#include "GeneratedSurvey.h"
#include "GroundToBuilding.h"
#include "NeedsDisplay.h"
#include "SurveyCacheRun.h"

#include "Main/WindowEditor.h"
#include "PointsConversion/CloudFile.h"
#include "PointsSelection/RectArea.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/cacheTools.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace cachewindow;

// The window's cache of `las` (made by a window of its own), at `base`.
QString cacheOf(const QString& home, const QString& las)
{
    SurveyRun run(home);
    run.open(las);
    const QString base = run.cacheBase(las);
    run.window->getProjectMngr()->clearTree();
    return base;
}

struct Garbling {
    const char* name;
    // Garbles the largest cube `cube` of the cache; `other` makes another survey's cache.
    std::function<void(const QString& cube, const std::function<QString()>& other)> garble;
};

const Garbling kGarblings[] = {
    {"CubeCutShort", [](const QString& cube, const auto&) { ASSERT_TRUE(QFile(cube).resize(1000)); }},
    // What some file systems leave of unsynced data after a power cut.
    {"CubeZeroedAtItsSize",
     [](const QString& cube, const auto&) { writeOver(cube, QByteArray(int(QFileInfo(cube).size()), '\0')); }},
    {"BodyOfAnotherCubeAtItsSize",
     [](const QString& cube, const auto&) {
         const QFileInfo info(cube);
         const QStringList cubes = cubesBySize(info.path() + "/" + info.fileName().left(32));
         const QByteArray own = bytesOf(cube);
         const QByteArray other = bytesOf(cubes.at(1));
         // The other cube's points repeated to this cube's size.
         QByteArray body;
         while (body.size() < own.size() - 79)
             body += other.mid(79);
         writeOver(cube, own.left(79) + body.left(own.size() - 79));
     }},
    {"SameNamedCubeOfAnotherSurveysCacheAtItsSize",
     [](const QString& cube, const std::function<QString()>& other) {
         const QString otherBase = other();
         // The cube of the same grid place; the other survey's largest when it has none there.
         QString otherCube = otherBase + QFileInfo(cube).fileName().mid(32);
         if (!QFileInfo::exists(otherCube))
             otherCube = cubesBySize(otherBase).value(0);
         QByteArray bytes = bytesOf(otherCube);
         ASSERT_GT(bytes.size(), 79) << otherCube.toStdString();
         const qint64 size = QFileInfo(cube).size();
         while (bytes.size() < size)
             bytes += bytes.mid(79);
         writeOver(cube, bytes.left(size));
     }},
};

class CacheCheckWindow : public ::testing::TestWithParam<Garbling> {};

// The unattended answers, but every question the window asks is kept, and it is not closed.
class QuestionsKept : public UnattendedDialogs {
public:
    using UnattendedDialogs::question;
    bool question(QWidget* parent, const QString& title, const QString& text, bool defaultYes) override
    {
        asked << text;
        return !text.contains("exit application") && UnattendedDialogs::question(parent, title, text, defaultYes);
    }
    QStringList asked;
};

} // namespace

TEST_P(CacheCheckWindow, AGarbledCubeIsBuiltAgainFromTheSurveyAndThePictureIsTheSame)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QTemporaryDir& dir = surveyed.dir;
    const QString& home = surveyed.home;
    const QString& las = surveyed.survey;

    const FirstWindow first = openInAFirstWindow(home, las);
    const QImage& before = first.picture;
    const QString& base = first.base;
    ASSERT_FALSE(base.isEmpty());
    const QString cube = cubesBySize(base).first();
    const QByteArray bytes = bytesOf(cube);
    ASSERT_GT(bytes.size(), 1000);
    GetParam().garble(cube, [&] {
        SampleSurveyOptions options = generatedSurveyOptions(60000);
        options.seed = 2;
        return cacheOf(home, writeGeneratedSurvey(dir, options, "other.las"));
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(bytesOf(cube), bytes);

    SurveyRun again(home);
    ASSERT_TRUE(again.exposed);
    again.open(las);
    // Found at the open, or as the cube is first drawn: then built again while the window runs.
    // The status history holds the newest line first.
    const auto lines = [&again] { return again.window->statusHistory(); };
    const auto isSaid = [](const QString& line) {
        return line.startsWith("The cache of") && line.endsWith("from the file.");
    };
    const auto isAdded = [](const QString& line) { return line.startsWith("Added point cloud file"); };
    again.settledFrame();
    const auto count = [&lines](const auto& match) {
        const QStringList all = lines();
        return std::count_if(all.begin(), all.end(), match);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(isSaid) > 0; }, 60000)) << lines().join("\n").toStdString();
    const QStringList early = lines();
    const qsizetype said = std::find_if(early.begin(), early.end(), isSaid) - early.begin();
    const qsizetype oldestAdded = early.rend() - std::find_if(early.rbegin(), early.rend(), isAdded) - 1;
    // Said before the first conversion ended: found at the open; else it is converted again.
    const int conversions = said > oldestAdded ? 1 : 2;
    VX_ASSERT_WITHIN(180000, count(isAdded) >= conversions);
    again.lookFromAboveByClass();
    const QImage after = again.settledFrame();
    again.window->getProjectMngr()->clearTree();

    EXPECT_EQ(bytesOf(cube), bytes) << "the cube was built again";
    ASSERT_EQ(after.size(), before.size());
    int differing = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            differing += after.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels differ from the picture before the cube was garbled";
}

INSTANTIATE_TEST_SUITE_P(All, CacheCheckWindow, ::testing::ValuesIn(kGarblings),
                         [](const auto& info) { return std::string(info.param.name); });

// A conversion that cannot write the cache (a folder where one of its files must go, as a
// full disk refuses it) leaves the cloud listed: its entry drops the progress it showed and
// says that the conversion failed, with the reason as its tool tip.
TEST(CacheCheckWindow, AFailedConversionIsSaidInTheCloudsEntryInsteadOfItsProgress)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QString& las = surveyed.survey;
    const QString hash = cacheTools::getEncryptedFileName(las);
    ASSERT_TRUE(QDir().mkpath(appstate.getCacheDir() + "/" + hash.left(4) + "/" + hash + ".box"));

    RealWindow w(surveyed.home);
    ASSERT_TRUE(w.exposed);
    ProjectManagerWidget& panel = *w.window->getProjectMngr();
    bool warn = true;
    w.window->openCloud(las, warn, 0, 1);
    ASSERT_EQ(panel.model()->lasEntries->childCount(), 1);
    const QModelIndex entry = panel.model()->indexOf(panel.model()->lasEntries->child(0), 0);
    VX_ASSERT_WITHIN(180000, entry.data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(entry.data(Qt::DisplayRole).toString(), QFileInfo(las).fileName() + " (conversion failed)");
    const QString reason = entry.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(reason.startsWith("Unable to write the cache of " + las)) << reason.toStdString();
    EXPECT_EQ(panel.getLoadedClouds().first, 0);
    panel.clearTree();
}

// A survey edited by hand and not saved, whose cache is then found damaged as it is drawn: the
// cache is built again from the survey, the status line says that the edits are lost (and how
// many points they changed), and with them goes every trace of the edit: the cloud is not
// marked edited, nothing is left to save, Undo has no step to take and changes nothing, and
// closing asks only whether to exit.
TEST(CacheCheckWindow, UnsavedEditsLostWithADamagedCacheLeaveNothingToSaveUndoOrAskAbout)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QString& las = surveyed.survey;
    QuestionsKept answers;
    SurveyRun run(surveyed.home, &answers);
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    run.open(las);
    const QImage before = run.settledFrame();

    auto* windowEditor = dynamic_cast<WindowEditor*>(&run.window->getEditorPtr());
    ASSERT_TRUE(windowEditor);
    Editor& editor = windowEditor->editor();
    GroundToBuilding rules;
    editor.setRules(&rules);
    run.box = run.lookFromAboveByClass();
    editor.executeCurrentFunction(1, run.dragAreaAround());
    const QImage edited = run.settledFrame();
    ListEntry* entry = appstate.LASfiles.getListEntry(las);
    ASSERT_TRUE(entry->hasChanged());
    ASSERT_EQ(editor.controller().undoCount(), 1);
    ASSERT_NE(edited, before) << "the edit shows";
    const int editedPoints = editor.controller().pendingPointsCount(las);
    ASSERT_GT(editedPoints, 1000);

    // Zeroed at its size, as some file systems leave unsynced data after a power cut; found
    // when the cube is next read.
    const QString base = run.cacheBase(las);
    const QString cube = cubesBySize(base).first();
    writeOver(cube, QByteArray(int(QFileInfo(cube).size()), '\0'));
    const auto count = [&run](const QString& start) {
        const QStringList all = run.window->statusHistory();
        return std::count_if(all.begin(), all.end(), [&start](const QString& line) { return line.startsWith(start); });
    };
    const auto added = count("Added point cloud file");
    run.lookFromAboveByClass();
    VX_ASSERT_WITHIN(60000, count("The class edits of " + las + " not yet saved into the file are lost") == 1);
    EXPECT_EQ(count("The class edits of " + las + " not yet saved into the file are lost: its cache was damaged. "
                    "They changed the classes of " + QString::number(editedPoints) + " points."),
              1)
        << "the edits it cost are said";
    VX_ASSERT_WITHIN(180000, count("Added point cloud file") > added);

    EXPECT_FALSE(entry->hasChanged());
    EXPECT_FALSE(run.window->getEditorPtr().hasUncommittedEdits(QString()));
    EXPECT_EQ(editor.controller().undoCount(), 0);
    EXPECT_EQ(editor.controller().redoCount(), 0);
    run.lookFromAboveByClass();
    EXPECT_EQ(run.settledFrame(), before) << "the survey's own classes are drawn";
    run.window->operationTollBarClick("Undo");
    EXPECT_FALSE(entry->hasChanged());
    EXPECT_FALSE(QFile::exists(base + ".edit"));

    answers.asked.clear();
    run.window->close();
    EXPECT_EQ(answers.asked, QStringList{"Do you want to exit application?"});
    run.window->getProjectMngr()->clearTree();
}

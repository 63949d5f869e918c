// A cube cache garbled on disk, in the real main window on the test command's virtual display
// (Mesa's software OpenGL): one cube of the window's own cache of a generated survey cut short,
// as a power cut leaves it. The next window finds it when it opens the survey, says so in the
// status line, builds the cache again from the survey and draws the picture it drew before.
// A conversion that fails shows it in its entry. Skips without a display.
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "RealWindow.h"

#include "PointsConversion/CloudFile.h"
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

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class SurveyRun : public RealWindow {
public:
    using RealWindow::RealWindow;

    // Opens the survey and waits until its cache is read; view 1 from above, by class.
    void open(const QString& survey)
    {
        bool warn = true;
        window->openCloud(survey, warn, 0, 1);
        VX_ASSERT_WITHIN(180000, appstate.LASfiles.count() == 1 && !appstate.LASfiles.GetCurrentClasses().isEmpty()
                                     && window->getProjectMngr()->getLoadedClouds().first == 1);
        lookFromAboveByClass();
    }
    QString cacheBase(const QString& survey) const
    {
        auto* cloud = dynamic_cast<const CloudFile*>(appstate.LASfiles.getListEntry(survey)->cloudFile.get());
        return cloud ? cloud->internalNameXYZ : QString();
    }
};

// The largest cube of the cache at `base`.
QString largestCube(const QString& base)
{
    const QFileInfo info(base);
    QFileInfo largest;
    for (const QString& name : cacheTools::listCubeFiles(info.path(), info.fileName())) {
        const QFileInfo cube(info.path() + "/" + name);
        if (cube.size() > largest.size())
            largest = cube;
    }
    return largest.filePath();
}

} // namespace

TEST(CacheCheckWindow, ACubeCutShortIsBuiltAgainFromTheSurveyAndThePictureIsTheSame)
{
    VX_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    const QString home = dir.filePath("user");
    const QString las = writeGeneratedSurvey(dir, generatedSurveyOptions(60000));
    appstate.app_cache_dir = dir.filePath("cache");

    QImage before;
    QString base;
    {
        SurveyRun run(home);
        ASSERT_TRUE(run.exposed);
        ASSERT_TRUE(run.gl);
        run.open(las);
        before = run.settledFrame();
        base = run.cacheBase(las);
        run.window->getProjectMngr()->clearTree();
    }
    ASSERT_FALSE(base.isEmpty());
    const QString cube = largestCube(base);
    const qint64 bytes = QFileInfo(cube).size();
    ASSERT_GT(bytes, 1000);
    {
        QFile cut(cube);
        ASSERT_TRUE(cut.resize(1000));
    }

    SurveyRun again(home);
    ASSERT_TRUE(again.exposed);
    again.open(las);
    const QImage after = again.settledFrame();
    const QStringList said = again.window->statusHistory();
    again.window->getProjectMngr()->clearTree();

    // The line is shortened in its middle to the status bar's width.
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const QString& line) {
        return line.startsWith("The cache of") && line.endsWith("from the file.");
    })) << said.join("\n").toStdString();
    EXPECT_EQ(QFileInfo(cube).size(), bytes) << "the cube was built again";
    EXPECT_TRUE(CacheCheck::check(QFileInfo(base).path(), QFileInfo(base).fileName()).whole());
    ASSERT_EQ(after.size(), before.size());
    int differing = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            differing += after.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels differ from the picture before the cube was cut";
}

// A conversion that cannot write the cache (a folder where one of its files must go, as a
// full disk refuses it) leaves the cloud listed: its entry drops the progress it showed and
// says that the conversion failed, with the reason as its tool tip.
TEST(CacheCheckWindow, AFailedConversionIsSaidInTheCloudsEntryInsteadOfItsProgress)
{
    VX_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    const QString las = writeGeneratedSurvey(dir, generatedSurveyOptions(60000));
    appstate.app_cache_dir = dir.filePath("cache");
    const QString hash = cacheTools::getEncryptedFileName(las);
    ASSERT_TRUE(QDir().mkpath(appstate.getCacheDir() + "/" + hash.left(4) + "/" + hash + ".box"));

    RealWindow w(dir.filePath("user"));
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

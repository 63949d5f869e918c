// What an opening could not read, said where it can be read, in the real main window on the
// test command's virtual display: two truncated surveys opened together are named in one box,
// each with its reason; a truncated survey opened beside a large one is said while the large
// one still converts; a project's garbage, truncated, missing cloud and one of a type the
// viewer cannot read (scan.e57) keep their rows and are named together; a project of 10,000
// missing clouds opens with one box, and the message list holds every one whole. Skips
// without a display.
#include "CloudsAdded.h"
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "ProjectAnswers.h"
#include "RealWindow.h"

#include "Main/MainWindowForm.h"
#include "PointsConversion/CloudConvertManager.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A survey cut short in its points, as a copy interrupted midway leaves it.
QString truncatedSurvey(const QTemporaryDir& dir, const QString& name, int seed)
{
    SampleSurveyOptions options = generatedSurveyOptions(20000);
    options.seed = seed;
    const QString path = writeGeneratedSurvey(dir, options, name);
    QFile f(path);
    EXPECT_TRUE(f.resize(f.size() / 2));
    return path;
}

void writeProject(const QString& project, const QStringList& clouds)
{
    QSettings qs(project, QSettings::IniFormat);
    qs.setValue("lowDiskSpaceGB", 0);
    qs.beginWriteArray("Clouds", int(clouds.size()));
    for (int i = 0; i < clouds.size(); ++i) {
        qs.setArrayIndex(i);
        qs.setValue("cloud", clouds[i]);
    }
    qs.endArray();
    qs.sync();
    ASSERT_EQ(qs.status(), QSettings::NoError);
}

// File > Open project, as a user picks it; the boxes are counted from here on.
void openProject(MainWindow& w, ProjectAnswers& answers, const QString& project)
{
    answers.project = project;
    answers.boxes.clear();
    w.findChild<QAction*>("actionOpen_configuration")->trigger();
}

// File > Open point cloud, with `clouds` picked; the boxes are counted from here on.
void openClouds(MainWindow& w, ProjectAnswers& answers, const QStringList& clouds)
{
    answers.clouds = clouds;
    answers.boxes.clear();
    w.form().actionOpen_point_cloud->trigger();
}

bool idle(MainWindow& w)
{
    return w.conversions().waitingCount() == 0 && w.conversions().startedCount() == 0;
}

// The rows of the panel's "Point Clouds" group, by path, with the reason each shows.
QMap<QString, QString> cloudRows(MainWindow& w)
{
    QMap<QString, QString> rows;
    velkorEntries& group = *w.getProjectMngr()->model()->lasEntries;
    for (int i = 0; i < group.childCount(); ++i)
        rows.insert(group.child(i)->data(velkorEntry::pureNameCol).toString(), group.child(i)->failure());
    return rows;
}

// The lines of the box still open, as the user reads them now.
QStringList keptOpenLines(const ProjectAnswers& answers)
{
    if (!answers.lastKeptOpen || !answers.lastKeptOpen->isVisible())
        return {};
    return (answers.lastKeptOpen->text() + '\n' + answers.lastKeptOpen->informativeText()).split('\n');
}

} // namespace

TEST(OpeningFailuresWindow, TwoTruncatedSurveysOpenedTogetherAreNamedInOneBoxEachWithItsReason)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    appstate.app_cache_dir = dir.filePath("cache");
    const QString a = truncatedSurvey(dir, "north.las", 1);
    const QString b = truncatedSurvey(dir, "south.las", 2);
    ProjectAnswers answers;
    answers.keptOpen = true;
    RealWindow run(dir.filePath("user"), &answers);
    ASSERT_TRUE(run.exposed);
    MainWindow& w = *run.window;
    openClouds(w, answers, {a, b});
    VX_ASSERT_WITHIN(120000, idle(w) && !answers.boxes.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.boxes.size(), 1) << answers.boxes.join("\n---\n").toStdString();
    // The box does not hold the window, and the one failing later joins it.
    EXPECT_FALSE(answers.lastKeptOpen->isModal());
    const QStringList lines = keptOpenLines(answers);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"Error message", "2 files could not be opened:"}))
        << lines.join('\n').toStdString();
    const QMap<QString, QString> rows = cloudRows(w);
    ASSERT_EQ(rows.keys(), (QStringList{a, b}));
    for (const QString& path : {a, b}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(lines.filter(path).size(), 1) << lines.join('\n').toStdString();
        EXPECT_FALSE(rows[path].isEmpty()) << "the row says why";
        EXPECT_FALSE(w.statusHistory().filter(path).isEmpty()) << "the message list holds it";
    }
    // Under each name, its reason itself: not just "conversion failed". (The lines' lengths
    // say nothing here: a name's is the machine's temporary folder's.)
    for (qsizetype i = 2; i < lines.size(); i += 2) {
        SCOPED_TRACE(lines.join('\n').toStdString());
        ASSERT_TRUE(lines[i].endsWith(a) || lines[i].endsWith(b)) << lines[i].toStdString();
        ASSERT_LT(i + 1, lines.size()) << "no reason under the last name";
        const QString& reason = lines[i + 1];
        EXPECT_FALSE(reason.contains(dir.path())) << reason.toStdString();
        EXPECT_TRUE(reason.startsWith("truncated point block: ")) << reason.toStdString();
    }
    answers.lastKeptOpen->close();
    w.getProjectMngr()->clearTree();
}

// A survey cut short opened beside a large one: its failure is said while the large one still
// converts, not once the queue is done; the large one then converts, and no second box follows.
// One conversion at a time, the cut one first: the large one's run starts only after the cut
// one has failed, so the box comes before it can end whatever the machine's load.
TEST(OpeningFailuresWindow, ACutSurveyIsSaidWhileALargeOneOpenedWithItStillConverts)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    appstate.app_cache_dir = dir.filePath("cache");
    const QString cut = truncatedSurvey(dir, "cut.las", 4);
    const QString large = writeGeneratedSurvey(dir, generatedSurveyOptions(1500000), "large.las");
    ProjectAnswers answers;
    answers.keptOpen = true;
    RealWindow run(dir.filePath("user"), &answers);
    ASSERT_TRUE(run.exposed);
    MainWindow& w = *run.window;
    w.conversions().setMaxJobsSource([] { return 1; });
    bool largeStillConverting = false;
    answers.onKeptOpen = [&] { largeStillConverting = w.conversions().knows(large); };
    openClouds(w, answers, {cut, large});
    VX_ASSERT_WITHIN(120000, !answers.boxes.isEmpty());
    EXPECT_TRUE(largeStillConverting) << "said before the large survey's conversion ended";
    EXPECT_TRUE(answers.boxes[0].startsWith("Error message|")) << answers.boxes[0].toStdString();
    EXPECT_TRUE(answers.boxes[0].contains(cut)) << answers.boxes[0].toStdString();
    EXPECT_FALSE(answers.boxes[0].contains(large)) << answers.boxes[0].toStdString();
    VX_ASSERT_WITHIN(120000, idle(w) && w.getProjectMngr()->getLoadedClouds().first == 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.boxes.size(), 1) << answers.boxes.join("\n---\n").toStdString();
    EXPECT_TRUE(cloudRows(w).value(large).isEmpty());
    answers.lastKeptOpen->close();
    w.getProjectMngr()->clearTree();
}

// Four clouds the project cannot show now, and one it can: every row stays, each of the four
// is named in the one box with its file and reason, and the survey that reads is drawn.
TEST(OpeningFailuresWindow, AProjectsUnreadableCloudsKeepTheirRowsAndAreNamedTogether)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    appstate.app_cache_dir = dir.filePath("cache");
    const QString good = writeGeneratedSurvey(dir, generatedSurveyOptions(20000), "a.las");
    const QString garbage = dir.filePath("garbage.las");
    writeBytes(garbage, QByteArray(4096, '\x5a'));
    const QString truncated = truncatedSurvey(dir, "cut.las", 3);
    const QString e57 = dir.filePath("scan.e57");
    writeBytes(e57, QByteArray("ASTM-E57") + QByteArray(2040, '\0'));
    const QString missing = dir.filePath("gone/missing.las");
    const QString project = dir.filePath("site.qvp");
    writeProject(project, {good, garbage, truncated, e57, missing});

    ProjectAnswers answers;
    answers.keptOpen = true;
    RealWindow run(dir.filePath("user"), &answers);
    ASSERT_TRUE(run.exposed);
    MainWindow& w = *run.window;
    openProject(w, answers, project);
    VX_ASSERT_WITHIN(120000, idle(w) && !answers.boxes.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.boxes.size(), 1) << answers.boxes.join("\n---\n").toStdString();
    const QStringList lines = keptOpenLines(answers);
    const QString box = lines.join('\n');
    EXPECT_TRUE(box.startsWith("Error message\n4 files could not be opened:")) << box.toStdString();
    for (const QString& path : {garbage, truncated, e57, missing}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_EQ(lines.filter(path).size(), 1) << box.toStdString();
        EXPECT_GT(lines.filter(path)[0].size(), path.size() + 10) << "a reason beside the name";
    }
    EXPECT_EQ(lines.filter(good).size(), 0);
    const QMap<QString, QString> rows = cloudRows(w);
    EXPECT_EQ(rows.size(), 5) << "every row stays";
    EXPECT_TRUE(rows.value(good).isEmpty());
    EXPECT_FALSE(rows.value(e57).isEmpty()) << "the row of the type the viewer cannot read says why";
    EXPECT_TRUE(rows.value(e57).contains(e57)) << rows.value(e57).toStdString();
    VX_EXPECT_WITHIN(120000, w.getProjectMngr()->getLoadedClouds().first == 1);
    EXPECT_EQ(w.getProjectMngr()->askedCloudsNotLoaded().size(), 4);
    answers.lastKeptOpen->close();
    w.getProjectMngr()->clearTree();
}

TEST(OpeningFailuresWindow, AProjectOfTenThousandMissingCloudsOpensWithOneBox)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    appstate.app_cache_dir = dir.filePath("cache");
    constexpr int kClouds = 10000;
    QStringList clouds;
    for (int i = 0; i < kClouds; ++i)
        clouds << dir.filePath(QString("drive-not-mounted/strip-%1.las").arg(i, 5, 10, QLatin1Char('0')));
    const QString project = dir.filePath("strips.qvp");
    writeProject(project, clouds);

    ProjectAnswers answers;
    RealWindow run(dir.filePath("user"), &answers);
    ASSERT_TRUE(run.exposed);
    MainWindow& w = *run.window;
    openProject(w, answers, project);
    VX_ASSERT_WITHIN(120000, !answers.boxes.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.boxes.size(), 1);
    const QStringList lines = answers.boxes[0].split('\n');
    EXPECT_EQ(lines.first(), "Error message|10000 files could not be opened:");
    EXPECT_EQ(lines.size(), 1 + 30 + 1) << "a box a screen can hold";
    EXPECT_EQ(lines.last(), "... and 9970 more; the message list holds every one.");
    EXPECT_EQ(lines[1], "Unable to open file '" + clouds[0] + "'");
    EXPECT_EQ(cloudRows(w).size(), kClouds) << "every row stays";
    EXPECT_EQ(w.statusHistory().filter("Unable to open file '").size(), kClouds);
    EXPECT_TRUE(w.statusHistory().contains("Unable to open file '" + clouds.last() + "'"));
    w.getProjectMngr()->clearTree();
}

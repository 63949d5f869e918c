// The density map in the real main window offscreen (a recording drawing widget): "Create
// density map" with scripted answers (compute, the file "map", Yes to adding it to the
// image list, OK) writes the GeoTIFF beside no temporary file, lists it, says so on the
// status line and stores the dialog's settings; Cancel puts the configuration back as it
// was once the dialog had loaded its palette; closing the window while a job runs stops it
// and leaves no thread and no file of it; a large map's run says its progress while the
// window answers, and writes what the job writes alone.
#include "MainWindowTestSupport.h"

#include "Common/GdalOpenScope.h"
#include "Histograms/DensitiesJob.h"
#include "Histograms/Dialogs/DensityDialog.h"
#include "Main/MainWindowForm.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "Settings/ListEntry.h"
#include "support/UsersQLocale.h"
#include "support/WaitFor.h"
#include "viewer/PointsConversion/TestFiles.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gdal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct ListsGuard {
    ~ListsGuard()
    {
        while (appstate.IMGfiles.count() > 0)
            appstate.IMGfiles.Remove(appstate.IMGfiles.count() - 1);
        while (appstate.LASfiles.count() > 0)
            appstate.LASfiles.Remove(0);
    }
};

// The shipped density schemes in the user's configuration directory, as start-up copies
// them there.
void copySchemes()
{
    QDir().mkpath(appstate.getUserHomeConfDirPath());
    for (const char* name : {"High.cls", "Intermediate.cls", "Low.cls"}) {
        const QString target = appstate.getUserHomeConfDirPath() + name;
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/" + name, target)) << name;
    }
}

QString writeSurvey(const QString& path, std::uint64_t points)
{
    SampleSurveyOptions options;
    options.pointCount = points;
    writeSampleSurvey(QFile::encodeName(path).toStdString(), options);
    return path;
}

// No system active while it lives, as at a start without a default one; the one before after.
struct NoActiveSystem {
    NoActiveSystem() { appstate.coordInfo.ClearActive(); }
    ~NoActiveSystem()
    {
        if (before != 0)
            appstate.coordInfo.SetActive(before);
    }
    const int before = appstate.coordInfo.GetActiveEPSGCode();
};

} // namespace

TEST(MainWindowDensity, CreateDensityMapWritesAndListsTheMap)
{
    ListsGuard guard;
    // On a French desktop the dialog's fields show the window's form, as every other field.
    const vxtest::UsersQLocale french(QLocale(QLocale::French, QLocale::France));
    WindowStage stage;
    MainWindow& w = *stage.window;
    copySchemes();
    appstate.LASfiles.Add(new ListEntry(writeSurvey(stage.dir.filePath("survey.las"), 5000)));
    const QString map = stage.dir.filePath("map");
    QString shownSize;
    stage.dialogs.onExec = [&](QDialog& d) {
        if (auto* density = qobject_cast<DensityDialog*>(&d)) {
            shownSize = density->rangeSize()->text();
            density->rangeSize()->setValue(2);
            density->computeButton()->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            files->selectFile(map);
        }
    };
    // The file dialog, the question (Yes: add it to the list), the density dialog (OK).
    stage.dialogs.results = {QDialog::Accepted, QMessageBox::Yes, QDialog::Accepted};
    w.form().actionCreate_density_map->trigger();
    EXPECT_EQ(stage.dialogs.ran, (QStringList{"DensityDialog", "QFileDialog", "QMessageBox"}));
    EXPECT_TRUE(shownSize.contains('.') && !shownSize.contains(',')) << shownSize.toStdString();
    EXPECT_EQ(appstate.config.activeDensityRangeSize, 2.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appstate.IMGfiles.count() == 1; }, 60000));
    EXPECT_EQ(appstate.IMGfiles.GetNameAt(0), map + ".tif");
    EXPECT_FALSE(QFile::exists(map + ".tiftmp"));
    EXPECT_EQ(QDir(stage.dir.path()).entryList({"*.part"}, QDir::Files), QStringList());
    GDALAllRegister();
    // The program's drivers open a file by name only inside an open of that file.
    GDALDatasetH ds = [&] {
        const GdalOpenScope own(map + ".tif", GdalOpenScope::Kind::Raster);
        return GDALOpen((map + ".tif").toUtf8().constData(), GA_ReadOnly);
    }();
    ASSERT_NE(ds, nullptr);
    // Red, green, blue and the alpha that hides what is neither a cell nor the legend.
    ASSERT_EQ(GDALGetRasterCount(ds), 4);
    EXPECT_EQ(GDALGetRasterColorInterpretation(GDALGetRasterBand(ds, 4)), GCI_AlphaBand);
    GDALClose(ds);
}

TEST(MainWindowDensity, CancelPutsTheConfigurationBackAndClosingStopsTheJobs)
{
    ListsGuard guard;
    QTemporaryDir out; // outlives the window
    auto stage = std::make_unique<WindowStage>();
    copySchemes();
    appstate.LASfiles.Add(new ListEntry(writeSurvey(stage->dir.filePath("survey.las"), 200000)));
    appstate.config.activeDensityRangeSize = 5;
    appstate.config.densityColors.Clear();
    const QString map = out.filePath("stopped.tif");
    stage->dialogs.onExec = [&](QDialog& d) {
        if (auto* density = qobject_cast<DensityDialog*>(&d)) {
            density->rangeSize()->setValue(0.5);
            density->computeButton()->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            files->selectFile(map);
        }
    };
    stage->dialogs.results = {QDialog::Accepted, QMessageBox::No, QDialog::Rejected};
    stage->window->form().actionCreate_density_map->trigger();
    // Cancelled: the settings as before, the palette as the dialog loaded it.
    EXPECT_EQ(appstate.config.activeDensityRangeSize, 5.0);
    EXPECT_GT(appstate.config.densityColors.size(), 0);

    // The job runs on; closing the window stops it.
    stage.reset();
    EXPECT_FALSE(QFile::exists(map + "tmp"));
    EXPECT_EQ(QDir(out.path()).entryList({"*.part"}, QDir::Files), QStringList());
}

// A map of a million points in cells of 10 cm: the run goes on off the window's thread, its progress on the
// status line step by step while the window keeps answering (a timer of the window's thread
// ticks between the steps), up to 100 %; the file is the one the job writes on its own with
// the same settings, byte for byte.
TEST(MainWindowDensity, TheMapsRunShowsItsProgressWhileTheWindowAnswers)
{
    ListsGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    copySchemes();
    const QString survey = writeSurvey(stage.dir.filePath("survey.las"), 1000000);
    appstate.LASfiles.Add(new ListEntry(survey));
    const QString map = stage.dir.filePath("progress");
    stage.dialogs.onExec = [&](QDialog& d) {
        if (auto* density = qobject_cast<DensityDialog*>(&d)) {
            density->rangeSize()->setValue(0.1);
            density->computeButton()->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            files->selectFile(map);
        }
    };
    stage.dialogs.results = {QDialog::Accepted, QMessageBox::Yes, QDialog::Accepted};
    const auto progressLines = [&] { return w.statusHistory().filter(QStringLiteral("Density plot %1.tif: ").arg(map)); };
    QList<int> linesAtTick; // how many progress lines the status line had shown at each tick
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { linesAtTick << int(progressLines().size()); });
    ticks.start(5);
    w.form().actionCreate_density_map->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return appstate.IMGfiles.count() == 1; }, 120000));
    ticks.stop();

    QStringList steps = progressLines();
    std::reverse(steps.begin(), steps.end()); // the history is newest first
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_TRUE(steps.first().endsWith(": 0 %")) << steps.join('\n').toStdString();
    EXPECT_TRUE(steps.last().endsWith(": 100 %")) << steps.join('\n').toStdString();
    EXPECT_GE(steps.size(), 5) << steps.join('\n').toStdString();
    // The window's thread ran between the steps: its ticks saw the count of steps grow.
    const QSet<int> seen(linesAtTick.cbegin(), linesAtTick.cend());
    EXPECT_GE(seen.size(), 3) << "the window's thread was not free while the map was made";

    // The same map by the job alone, with the settings the dialog gave it.
    SDensityJobSettings s = DensityDialog::jobSettings(stage.dir.filePath("alone.tif"), 0.1, false);
    DensitiesJob alone(s);
    alone.run();
    QFile made(map + ".tif"), reference(s.fn);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    EXPECT_TRUE(made.readAll() == reference.readAll()) << "the window's map differs from the job's own";
}

// A survey of 2000 x 2000 ft declared in Oregon Lambert (feet), opened as the user opens it,
// with no system active: cells of 0.01 ft would make 200001 x 200001 of them. That is said
// before any file is asked for, in feet, with the smallest cell that can be taken; a cell
// that fits goes on to the file dialog.
TEST(MainWindowDensity, AMapTooLargeForTheOpenedCloudsIsSaidBeforeTheFileIsAsked)
{
    ListsGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    const NoActiveSystem none;
    copySchemes();
    std::vector<LasPoint> points;
    for (int x = 0; x <= 2000; x += 50)
        for (int y = 0; y <= 2000; y += 50)
            points.push_back(convtest::point(500000.0 + x, 5400000.0 + y, 100));
    const QString survey = stage.dir.filePath("feet.las");
    convtest::writeLas(survey, points, 3, 2, {convtest::projectedSystemKeys(2994)});
    bool warn = false;
    w.openCloud(survey, warn, 0, 1);
    VX_ASSERT_WITHIN(60000, appstate.LASfiles.count() == 1 && appstate.LASfiles.getListEntry(0)->GetPointsNumber() > 0);

    QStringList boxes;
    stage.dialogs.onExec = [&](QDialog& d) {
        if (auto* density = qobject_cast<DensityDialog*>(&d)) {
            density->rangeSize()->setValue(0.01);
            density->computeButton()->click();
            density->rangeSize()->setValue(10);
            density->computeButton()->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            boxes << box->text();
        }
    };
    // The box, the file dialog (cancelled), the density dialog (cancelled).
    stage.dialogs.results = {QMessageBox::Cancel, QDialog::Rejected, QDialog::Rejected};
    w.form().actionCreate_density_map->trigger();
    EXPECT_EQ(stage.dialogs.ran, (QStringList{"DensityDialog", "QMessageBox", "QFileDialog"}));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_THAT(boxes.first().toStdString(), testing::HasSubstr("200001 x 200001 cells of 0.01 ft"));
    EXPECT_THAT(boxes.first().toStdString(), testing::ContainsRegex("choose a cell of 0\\.[0-9][0-9] ft or more"));
    EXPECT_EQ(appstate.IMGfiles.count(), 0);
}

// The classification tools end to end on the test command's virtual display (Mesa's software
// OpenGL), on a generated survey of a million points shown by class from above: the whole
// survey classified "Automatic" through the window's editor, settings dock and libquillant
// (saved, read back and measured against the generator's ground beside vx_classify_las's own
// job on the same file), then a rectangle dragged with the mouse in view 1 under the manual
// rules (result class 6) turns what it covers into buildings on screen. A class unticked and
// ticked again in the display-mode dock leaves the classes that the classification makes
// later shown, and a new project shows every class again. Cancel in the automatic
// classification's wait box leaves the classes as they were. Skips without a display.
#include "CloudsAdded.h"
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "RealWindow.h"
#include "ViewMouse.h"

#include "ClassificationDock/ClassOperationDialog.h"
#include "ClassifyLas/LasClassificationJob.h"
#include "Commands/CmdSaveAllPointClouds.h"
#include "DisplayOptions/Dialogs/CloudDisplayModeWidget.h"
#include "DisplayOptions/Dialogs/DisplayModeDock.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowEditor.h"
#include "PointsSelection/RectArea.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/WaitDialog.h"
#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

const QColor kGround(166, 112, 60); // class 2 in the shipped class scheme

bool shaded(QRgb p, const QColor& c)
{
    const QColor q(p);
    return q.saturation() > 40 && std::abs(q.hue() - c.hue()) <= 3 && std::abs(q.saturation() - c.saturation()) <= 12;
}

int groundPixels(const QImage& image, const QRect& inside, bool in)
{
    int n = 0;
    for (int y = 30; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inside.contains(x, y) == in)
                n += shaded(image.pixel(x, y), kGround) ? 1 : 0;
    return n;
}

std::vector<int> classesOf(const QString& path)
{
    LasReader reader(QFile::encodeName(path).toStdString());
    std::vector<int> classes;
    LasPoint p;
    while (reader.readNextPoint(p))
        classes.push_back(p.classification);
    return classes;
}

// Cohen's kappa of "is ground (2)" between two classifications of the same points.
double groundKappa(const std::vector<int>& truth, const std::vector<int>& result)
{
    double both = 0, truthOnly = 0, resultOnly = 0, neither = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        const bool t = truth[i] == 2, r = result[i] == 2;
        (t && r ? both : t ? truthOnly : r ? resultOnly : neither) += 1;
    }
    const double n = double(truth.size());
    const double observed = (both + neither) / n;
    const double expected = ((both + truthOnly) * (both + resultOnly) + (neither + resultOnly) * (neither + truthOnly)) / (n * n);
    return (observed - expected) / (1.0 - expected);
}

// The survey as it comes from a scanner: every point of class 1, "Unclassified".
void unclassify(const QString& path)
{
    const QString copy = path + ".unclassified";
    {
        LasReader reader(QFile::encodeName(path).toStdString());
        const std::unique_ptr<LasWriter> writer = LasWriter::copyOf(QFile::encodeName(copy).toStdString(), reader);
        LasPoint p;
        while (reader.readNextPoint(p)) {
            p.classification = 1;
            writer->writePoint(p);
        }
        writer->close();
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(copy, path));
}

// Presses Cancel in the classification's wait box as soon as the box shows, as a user would
// while it runs.
class CancelWhenShown : public QObject {
public:
    CancelWhenShown() { QCoreApplication::instance()->installEventFilter(this); }
    ~CancelWhenShown() override { QCoreApplication::instance()->removeEventFilter(this); }
    int pressed = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<WaitDialog*>(watched);
        if (box && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                box->cancelButton(),
                [this, box] {
                    ++pressed;
                    box->cancelButton()->click();
                },
                Qt::QueuedConnection);
        return false;
    }
};

class ToolsRun : public RealWindow {
public:
    using RealWindow::RealWindow;
    // The clouds leave the project with the window, whichever way a test ends: the next
    // window's project starts empty.
    ~ToolsRun()
    {
        if (window->isVisible())
            window->close();
        window->getProjectMngr()->clearTree();
    }

    QImage settled() { return settledFrame(120000); }
    void open(const QString& file) { openClouds({file}, 300000); }
};

} // namespace

TEST(ClassificationToolsWindow, AutomaticSurveyMatchesTheLibrarysJobAndADraggedRectangleMakesBuildings)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(1000000);
    const QString& las = surveyed.survey;
    const std::vector<int> truth = classesOf(las);

    // The library's own job on the same file.
    const QString reference = surveyed.dir.filePath("reference.las");
    LasClassificationJob(QFile::encodeName(las).toStdString(), QFile::encodeName(reference).toStdString()).run();
    const double libraryKappa = groundKappa(truth, classesOf(reference));

    ToolsRun run(surveyed.home);
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    run.open(las);
    auto* windowEditor = dynamic_cast<WindowEditor*>(&run.window->getEditorPtr());
    ASSERT_TRUE(windowEditor);
    ClassOperationDialog& dock = windowEditor->classificationSettings();
    EXPECT_EQ(windowEditor->classificationDock(), &dock);
    run.settled();

    // "Automatic", the whole survey.
    dock.methodCombo()->setCurrentIndex(1);
    windowEditor->editor().executeCurrentFunction(1, run.dragAreaAround());
    CmdSaveAllPointClouds().execute();
    const std::vector<int> classified = classesOf(las);
    ASSERT_EQ(classified.size(), truth.size());
    const double windowKappa = groundKappa(truth, classified);
    std::cout << "ground kappa: window " << windowKappa << ", vx_classify_las " << libraryKappa << "\n";
    EXPECT_NEAR(windowKappa, libraryKappa, 0.005);
    EXPECT_GT(windowKappa, 0.5) << "the classification found the ground";

    // "Manual", result class 6, a rectangle dragged over the middle of view 1.
    dock.methodCombo()->setCurrentIndex(0);
    dock.resultCombo()->setCurrentIndex(6);
    const QImage before = run.settled();
    run.window->operationTollBarClick("Rect");
    ViewMouse mouse(*run.gl, run.renderer());
    const SDoubleBBox& e = run.box;
    const double w = e.m_XMax - e.m_XMin, h = e.m_YMax - e.m_YMin;
    const CVector3d a(e.m_XMin + 0.3 * w, e.m_YMin + 0.6 * h, e.m_ZMax), b(e.m_XMin + 0.6 * w, e.m_YMin + 0.3 * h, e.m_ZMax);
    mouse.click(a);
    mouse.move(b);
    mouse.click(b);
    const QRect region = QRect(mouse.at(a), mouse.at(b)).normalized().adjusted(2, 2, -2, -2);
    const QImage after = run.settled();
    const int groundInBefore = groundPixels(before, region, true);
    ASSERT_GT(groundInBefore, 500);
    EXPECT_LT(groundPixels(after, region, true), groundInBefore / 20) << "the rectangle's ground is building now";
    EXPECT_GT(groundPixels(after, region, false), groundPixels(before, region, false) * 9 / 10)
        << "outside it the ground stays";
    EXPECT_TRUE(appstate.LASfiles.getListEntry(las)->hasChanged());
    run.window->getProjectMngr()->clearTree();
}

TEST(ClassificationToolsWindow, ClassesMadeAfterAClassWasTickedAgainAreShownAndANewProjectShowsAll)
{
    VX_SKIP_WITHOUT_GL();

    // A generated tile of 60,000 points, none classified.
    const SurveyFolder surveyed(60000);
    const QString& las = surveyed.survey;
    unclassify(las);
    ToolsRun run(surveyed.home);
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    run.open(las);
    auto* windowEditor = dynamic_cast<WindowEditor*>(&run.window->getEditorPtr());
    ASSERT_TRUE(windowEditor);
    run.settled();

    // Class 1 unticked and ticked again: the list holds nothing else.
    QListWidget* list = run.window->getDisplayModeEditor()->cloudEditor()->classList();
    ASSERT_EQ(list->count(), 1);
    emit list->itemClicked(list->item(0));
    emit list->itemClicked(list->item(0));
    ASSERT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_LT(groundPixels(run.settled(), QRect(), false), 100) << "no ground before the classification";

    // "Automatic" over the whole survey makes ground, which the view shows at once.
    windowEditor->classificationSettings().methodCombo()->setCurrentIndex(1);
    const RectArea all = run.dragAreaAround();
    windowEditor->editor().executeCurrentFunction(1, all);
    VX_ASSERT_WITHIN(60000, list->count() > 1);
    const QList<QListWidgetItem*> groundItems = list->findItems(" 2 :: Ground", Qt::MatchExactly);
    ASSERT_EQ(groundItems.size(), 1);
    EXPECT_EQ(groundItems[0]->checkState(), Qt::Checked);
    const int ground = groundPixels(run.settled(), QRect(), false);
    EXPECT_GT(ground, 2000) << "the new ground is drawn in its class colour";

    // Ground hidden on its own, then a new project: every class is shown again.
    emit list->itemClicked(groundItems[0]);
    EXPECT_LT(groundPixels(run.settled(), QRect(), false), ground / 20);
    run.window->form().actionClear_Project_Data->trigger();
    EXPECT_EQ(run.renderer().getView(1)->getDisplayOptions().getCloudClasses(), ViewDisplayOptions::allClasses());
    EXPECT_EQ(run.renderer().getView(1)->getDisplayOptions().getModelClasses(), ViewDisplayOptions::allClasses());
}

TEST(ClassificationToolsWindow, CancelInTheWaitBoxLeavesTheClassesAsTheyWere)
{
    VX_SKIP_WITHOUT_GL();

    // A generated tile of 60,000 points, none classified.
    const SurveyFolder surveyed(60000);
    const QString& las = surveyed.survey;
    unclassify(las);
    ToolsRun run(surveyed.home);
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    run.open(las);
    auto* windowEditor = dynamic_cast<WindowEditor*>(&run.window->getEditorPtr());
    ASSERT_TRUE(windowEditor);
    auto* panel = run.window->findChild<ElidedLabel*>(QStringLiteral("panelMessageLabel"));
    ASSERT_TRUE(panel);
    QListWidget* list = run.window->getDisplayModeEditor()->cloudEditor()->classList();
    run.settled();
    windowEditor->classificationSettings().methodCombo()->setCurrentIndex(1);
    const RectArea all = run.dragAreaAround();
    OperationController& edits = windowEditor->editor().controller();
    auto classNames = [list] {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    };

    // The tile classified: ground among its classes, one edit to undo.
    windowEditor->editor().executeCurrentFunction(1, all);
    VX_ASSERT_WITHIN(60000, list->count() > 1);
    ASSERT_EQ(edits.undoCount(), 1);
    const QStringList classified = classNames();
    const QString edited = panel->wholeText();
    // Saved, so that any later change of a point's class would mark the cloud changed again.
    CmdSaveAllPointClouds().execute();
    ASSERT_FALSE(appstate.LASfiles.getListEntry(las)->hasChanged());

    // Another run, cancelled in its wait box: no edit, the same classes, and the status line says so.
    {
        CancelWhenShown cancel;
        windowEditor->classificationSettings().methodCombo()->setCurrentIndex(1);
        windowEditor->editor().executeCurrentFunction(1, all);
        EXPECT_EQ(cancel.pressed, 1);
    }
    EXPECT_EQ(edits.undoCount(), 1);
    EXPECT_FALSE(appstate.LASfiles.getListEntry(las)->hasChanged()) << "no point changed its class";
    EXPECT_EQ(panel->wholeText(), "Classification cancelled");
    EXPECT_NE(panel->wholeText(), edited);
    EXPECT_EQ(classNames(), classified);
    EXPECT_FALSE(qApp->activeModalWidget()) << "the wait box closed";
}

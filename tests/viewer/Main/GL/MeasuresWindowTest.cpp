// Measuring end to end on the test command's virtual display (Mesa's software OpenGL): in the
// real main window a generated survey seen from above, the Distance action and two clicks on
// known points show their distance in the "Distance" window and draw the red segment between
// them in the view; with Snap control on, a click after a single jump of the pointer, and the
// first click after a restart, measure the survey point under the click, and a click over
// empty space keeps the last snapped point. Skips without a display.
#include "CloudsAdded.h"
#include "NeedsDisplay.h"
#include "SurveyTopView.h"

#include "Main/MainWindowForm.h"
#include "Main/WindowMeasures.h"
#include "FunctionStack/Dialogs/Distance3dDialog.h"
#include "FunctionStack/FunctionStack.h"
#include "ClassificationDock/ClassOperationDialog.h"
#include "Main/WindowEditor.h"
#include "Settings/ViewerState.h"
#include "las/LasReader.h"
#include "support/WaitFor.h"
#include "viewer/PointsConversion/TestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// The segment's red, or the light red (255, 100, 100) of the right triangle's legs: with both
// points on the view's middle depth the first leg runs along the segment and is drawn last.
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 130 && qBlue(p) < 130; }

// The survey's points, absolute.
std::vector<CVector3d> pointsOf(const QString& path)
{
    LasReader reader(QFile::encodeName(path).toStdString());
    std::vector<CVector3d> points;
    LasPoint p;
    while (reader.readNextPoint(p))
        points.emplace_back(p.x, p.y, p.z);
    return points;
}

// The point nearest to the vertical line through `at` (absolute).
CVector3d nearestFromAbove(const std::vector<CVector3d>& points, const CVector3d& at)
{
    CVector3d best;
    double best2 = std::numeric_limits<double>::max();
    for (const CVector3d& p : points) {
        const double d2 = (p.m_X - at.m_X) * (p.m_X - at.m_X) + (p.m_Y - at.m_Y) * (p.m_Y - at.m_Y);
        if (d2 < best2) {
            best2 = d2;
            best = p;
        }
    }
    return best;
}

// Empty when `shown` (as the dialog shows it, to the millimetre) is a survey point within
// `reach` of the vertical line through `clicked` (absolute); else what it is.
std::string surveyPointUnder(const std::vector<CVector3d>& survey, const CVector3d& shown, const CVector3d& clicked,
                             double reach)
{
    const CVector3d p = nearestFromAbove(survey, shown);
    const auto text = [](const CVector3d& v) {
        return QStringLiteral("(%1, %2, %3)").arg(v.m_X, 0, 'f', 3).arg(v.m_Y, 0, 'f', 3).arg(v.m_Z, 0, 'f', 3).toStdString();
    };
    if (std::abs(p.m_X - shown.m_X) > 0.0015 || std::abs(p.m_Y - shown.m_Y) > 0.0015 || std::abs(p.m_Z - shown.m_Z) > 0.0015)
        return text(shown) + " is no survey point";
    const double off = std::hypot(shown.m_X - clicked.m_X, shown.m_Y - clicked.m_Y);
    if (off > reach)
        return text(shown) + " lies " + QString::number(off).toStdString() + " from the click at " + text(clicked);
    return {};
}

double shown(const Distance3dDialog& dialog, const char* key)
{
    // The number before the unit, whichever it is.
    QString text = dialog.field(key)->text();
    text.remove(QRegularExpression(QStringLiteral(" [^0-9]+$")));
    return text.remove(' ').toDouble();
}

CVector3d shownPoint(const Distance3dDialog& dialog, const char* prefix)
{
    const QString p = QLatin1String(prefix);
    return {shown(dialog, (p + "X").toLatin1().constData()), shown(dialog, (p + "Y").toLatin1().constData()),
            shown(dialog, (p + "Z").toLatin1().constData())};
}

// The window's dialogs unanswered, as the screenshot run answers them, with the texts of the
// labels of every dialog the window runs.
struct LabelsOfDialogs : UnattendedDialogs {
    QStringList labels;
    int exec(QDialog& dialog) override
    {
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        return UnattendedDialogs::exec(dialog);
    }
};

// The active system made `epsg` for as long as it lives, and given back after; where none was
// active, a metre system (EPSG:2180) takes its place, as the window's other tests take one.
struct ActiveSystem {
    explicit ActiveSystem(int epsg) : before(appstate.coordInfo.GetActiveEPSGCode())
    {
        ok = appstate.coordInfo.SetActive(epsg);
    }
    ~ActiveSystem() { appstate.coordInfo.SetActive(before != 0 ? before : 2180); }
    const int before;
    bool ok = false;
};

// No system active while it lives, as at a start without a default one; the one before after.
struct NoActiveSystem {
    NoActiveSystem() { appstate.coordInfo.ClearActive(); }
    ~NoActiveSystem() { appstate.coordInfo.SetActive(before != 0 ? before : 2180); }
    const int before = appstate.coordInfo.GetActiveEPSGCode();
};

// The labels of the density map's dialog as the window runs it, the shipped schemes in the
// user's configuration folder as start-up puts them.
QStringList densityLabels(MainWindow& w, LabelsOfDialogs& dialogs)
{
    QDir().mkpath(appstate.getUserHomeConfDirPath());
    for (const char* scheme : {"High.cls", "Intermediate.cls", "Low.cls"})
        QFile::copy(QCoreApplication::applicationDirPath() + "/" + scheme, appstate.getUserHomeConfDirPath() + scheme);
    dialogs.labels.clear();
    w.form().actionCreate_density_map->trigger();
    return dialogs.labels;
}

// The labels of the classification dock's automatic method, whose lengths the library takes
// in the coordinates' unit, as the dock shows them.
QStringList classificationLabels(MainWindow& w)
{
    auto* editor = dynamic_cast<WindowEditor*>(&w.getEditorPtr());
    if (!editor)
        return {};
    ClassOperationDialog* dock = &editor->classificationSettings();
    dock->show();
    dock->methodCombo()->setCurrentIndex(1);
    QStringList shown;
    for (const QLabel* label : dock->findChildren<QLabel*>())
        shown << label->text();
    dock->hide();
    return shown;
}

} // namespace

// A survey that declares Oregon Lambert (EPSG:2994, feet) in its GeoTIFF keys, opened while no
// system is active: its distances, density cells and classification lengths are feet, as the
// file says. A second cloud that declares no system leaves the unit unknown: the lengths then
// say "units" rather than metres.
TEST(MeasuresWindow, WithNoSystemActiveLengthsAreInTheUnitTheCloudsDeclare)
{
    VX_SKIP_WITHOUT_GL();
    LabelsOfDialogs dialogs;
    const auto feetSurvey = [](const QTemporaryDir& dir) {
        std::vector<LasPoint> points;
        for (int x = 0; x <= 1000; x += 10)
            for (int y = 0; y <= 1000; y += 10)
                points.push_back(convtest::point(500000.0 + x, 5400000.0 + y, 100.0 + (x + y) % 7));
        const QString path = dir.filePath("oregon feet.las");
        convtest::writeLas(path, points, 3, 2, {convtest::projectedSystemKeys(2994)});
        return path;
    };
    SurveyTopView run(0, {}, &dialogs, feetSurvey);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    const NoActiveSystem none;
    ASSERT_FALSE(appstate.coordInfo.isCSActive());

    w.form().actionDistance_3D->trigger();
    Distance3dDialog& dialog = w.windowMeasures()->distanceDialog();
    run.mouse->click(run.at(0.2, 0.4));
    run.mouse->click(run.at(0.8, 0.5));
    const QString horizontal = dialog.field("horizontalDistance")->text();
    EXPECT_TRUE(horizontal.endsWith(" ft")) << horizontal.toStdString();
    EXPECT_GT(QString(horizontal).chopped(3).remove(' ').toDouble(), 100.0) << horizontal.toStdString();

    const QStringList density = densityLabels(w, dialogs);
    EXPECT_TRUE(density.contains("Active range square side length [ft]:")) << density.join('|').toStdString();

    const QStringList shown = classificationLabels(w);
    EXPECT_TRUE(shown.contains("H-index Subdiv. [ft]:")) << shown.join('|').toStdString();

    // A text cloud beside it declares nothing: the unit is no longer known.
    const QString text = run.dir.filePath("beside.xyz");
    QFile xyz(text);
    ASSERT_TRUE(xyz.open(QIODevice::WriteOnly));
    xyz.write("500100.0 5400100.0 101.0\n500200.0 5400200.0 102.0\n500300.0 5400150.0 103.0\n");
    xyz.close();
    bool warn = false;
    w.openCloud(text, warn, 0, 1);
    VX_ASSERT_WITHIN(60000, cloudsAdded(w, 2));
    ASSERT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), MeasureDistanceFunctionId);
    run.mouse->click(run.at(0.5, 0.5), Qt::RightButton); // a new measurement
    run.mouse->click(run.at(0.3, 0.4));
    run.mouse->click(run.at(0.7, 0.6));
    const QString unknown = dialog.field("horizontalDistance")->text();
    EXPECT_TRUE(unknown.endsWith(" units")) << unknown.toStdString();
    const QStringList unknownDensity = densityLabels(w, dialogs);
    EXPECT_TRUE(unknownDensity.contains("Active range square side length [units]:"))
        << unknownDensity.join('|').toStdString();
}

// A survey in Oregon Lambert (EPSG:2994, international feet): its coordinates are feet, and so
// are the distances measured between them, the density map's cell side and density, and the
// classification's lengths. Each is labelled so, in the window the user sees.
TEST(MeasuresWindow, AFeetSystemsDistancesDensitiesAndClassificationLengthsAreLabelledInFeet)
{
    VX_SKIP_WITHOUT_GL();
    LabelsOfDialogs dialogs;
    SurveyTopView run(40000, {}, &dialogs);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    ActiveSystem feet(2994);
    ASSERT_TRUE(feet.ok);

    w.form().actionDistance_3D->trigger();
    Distance3dDialog& dialog = w.windowMeasures()->distanceDialog();
    const CVector3d a = run.at(0.2, 0.4), b = run.at(0.8, 0.5);
    run.mouse->click(a);
    run.mouse->click(b);
    for (const char* key : {"slopeDistance", "horizontalDistance", "verticalDistance"}) {
        const QString text = dialog.field(key)->text();
        EXPECT_TRUE(text.endsWith(" ft") && !text.endsWith(" m")) << key << ": " << text.toStdString();
        EXPECT_GT(QString(text).chopped(3).remove(' ').toDouble(), key[0] == 'v' ? -1.0 : 1.0) << key;
    }

    const QStringList density = densityLabels(w, dialogs);
    EXPECT_TRUE(density.contains("Active range square side length [ft]:")) << density.join('|').toStdString();
    EXPECT_TRUE(density.contains(QString::fromUtf8("Required density level [pts/ft²]:"))) << density.join('|').toStdString();

    const QStringList shown = classificationLabels(w);
    EXPECT_TRUE(shown.contains("H-index Subdiv. [ft]:")) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.filter("[m]").isEmpty()) << shown.join('|').toStdString();
}

TEST(MeasuresWindow, TheDistanceOfTwoClickedPointsIsShownAndDrawnInRed)
{
    VX_SKIP_WITHOUT_GL();
    SurveyTopView run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    const QImage before = run.frame();
    ASSERT_FALSE(before.isNull());

    // Two points 60 % of the survey's width apart along x, and a bit along y.
    const CVector3d a = run.at(0.2, 0.4);
    const CVector3d b = run.at(0.8, 0.5);
    const QPoint middle = run.mouse->at((a + b) * 0.5);
    const int redBefore = SurveyTopView::count(before, SurveyTopView::around(middle, 4), isRed);

    w.form().actionDistance_3D->trigger();
    ASSERT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), MeasureDistanceFunctionId);
    Distance3dDialog& dialog = w.windowMeasures()->distanceDialog();
    EXPECT_TRUE(dialog.isVisible());
    run.mouse->click(a);
    run.mouse->click(b);

    // Clicks land on whole pixels: the distance is right to about two of them.
    const double pixel = run.renderer().getView(1)->getPixelSize();
    const double expected = std::hypot(b.m_X - a.m_X, b.m_Y - a.m_Y);
    // The generated survey declares no system and none may be active: its unit is not known.
    const QString text = dialog.field("horizontalDistance")->text();
    const QString unit = QLatin1Char(' ') + appstate.coordInfo.linearUnit().length();
    ASSERT_TRUE(text.endsWith(unit)) << text.toStdString();
    const double shown = QString(text).chopped(unit.size()).remove(' ').toDouble();
    EXPECT_NEAR(shown, expected, 2.5 * pixel) << text.toStdString();
    EXPECT_EQ(dialog.field("slopeDistance")->text(), text) << "both points on the view's middle depth";
    EXPECT_EQ(dialog.field("verticalDistance")->text(), "0.000" + unit);
    const double shownStartX = dialog.field("startPointX")->text().remove(' ').toDouble();
    EXPECT_NEAR(shownStartX, a.m_X + w.getViewWindow()->getGlobalOrigin().m_X, 2.5 * pixel) << "absolute";

    const QImage measured = run.frame();
    EXPECT_GT(SurveyTopView::count(measured, SurveyTopView::around(middle, 4), isRed), redBefore + 3)
        << "the red segment crosses the middle";
}

TEST(MeasuresWindow, WithSnappingAClickAfterAPointerJumpMeasuresThePointUnderIt)
{
    VX_SKIP_WITHOUT_GL();
    SurveyTopView run(150000); // dense enough that a point lies within reach of every click
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    const std::vector<CVector3d> survey = pointsOf(run.dir.filePath("survey.las"));
    ASSERT_FALSE(survey.empty());
    const CVector3d origin = w.getViewWindow()->getGlobalOrigin();
    FunctionStack& stack = w.getViewWindow()->getFunctionStack();
    QSignalSpy outputs(w.getViewWindow(), &ViewWindow::MeasureDistanceFunctionOutput);
    // A snap answer for the latest move reaches the tool, which publishes it.
    const auto waitForSnap = [&] {
        while (!stack.getSnapCoords())
            if (!outputs.wait(20000))
                return false;
        return true;
    };

    w.form().actionSnap_control->trigger();
    ASSERT_TRUE(w.form().actionSnap_control->isChecked());
    w.form().actionDistance_3D->trigger();
    ASSERT_EQ(stack.getFunctionOnTop(), MeasureDistanceFunctionId);
    Distance3dDialog& dialog = w.windowMeasures()->distanceDialog();
    const double pixel = run.renderer().getView(1)->getPixelSize();

    // The start where the pointer rests; the end follows the pointer in small steps...
    const CVector3d a = run.at(0.2, 0.3), near = run.at(0.22, 0.31), b = run.at(0.8, 0.75);
    ASSERT_GT(std::hypot(b.m_X - near.m_X, b.m_Y - near.m_Y), 100 * pixel);
    run.mouse->move(a);
    ASSERT_TRUE(waitForSnap());
    run.mouse->click(a);
    run.mouse->move(near);
    ASSERT_TRUE(waitForSnap());
    // ... then jumps once and clicks at once.
    run.mouse->click(b);
    // A square of five pixels each way around the line of sight.
    const double reach = 5 * pixel * std::sqrt(2.0);
    ASSERT_LT(std::hypot(nearestFromAbove(survey, b + origin).m_X - (b + origin).m_X,
                         nearestFromAbove(survey, b + origin).m_Y - (b + origin).m_Y),
              5 * pixel)
        << "a survey point lies under the click";
    const CVector3d start = shownPoint(dialog, "startPoint"), end = shownPoint(dialog, "endPoint");
    EXPECT_EQ(surveyPointUnder(survey, start, a + origin, reach), "");
    EXPECT_EQ(surveyPointUnder(survey, end, b + origin, reach), "");
    EXPECT_NEAR(shown(dialog, "slopeDistance"), (end - start).GetLength(), 0.003);

    // A right click restarts; the first click after it, where the pointer rests, is snapped.
    run.mouse->clickInPlace(b, Qt::RightButton);
    EXPECT_TRUE(dialog.field("startPointX")->text().isEmpty());
    run.mouse->clickInPlace(b);
    EXPECT_EQ(surveyPointUnder(survey, shownPoint(dialog, "startPoint"), b + origin, reach), "");

    // Beside the survey no point lies within reach: the end stays on the last snapped point,
    // and a click there fixes that point, as the dialog showed it. The room beside the survey
    // depends on the display's shape; the view may step back to make it.
    const std::optional<CVector3d> beside = run.besideSurvey(20);
    ASSERT_TRUE(beside) << "view 1 shows no room beside the survey, nor drew one stepped back";
    const CVector3d empty = *beside;
    const double reachNow = 5 * run.renderer().getView(1)->getPixelSize() * std::sqrt(2.0);
    run.mouse->move(a);
    ASSERT_TRUE(waitForSnap());
    const CVector3d lastSnapped = shownPoint(dialog, "endPoint");
    EXPECT_EQ(surveyPointUnder(survey, lastSnapped, a + origin, reachNow), "");
    run.mouse->move(empty);
    run.mouse->clickInPlace(empty);
    const CVector3d fixed = shownPoint(dialog, "endPoint");
    EXPECT_NEAR(fixed.m_X, lastSnapped.m_X, 0.0015);
    EXPECT_NEAR(fixed.m_Y, lastSnapped.m_Y, 0.0015);
    EXPECT_NEAR(fixed.m_Z, lastSnapped.m_Z, 0.0015);
}

// Cross sections end to end. In the window (offscreen, over the recording engine): a section
// is defined with clicks from view 1 into view 2 over a survey of two bands, stepped with the
// tool bar's buttons and saved with the project. Then the real program, started on that
// project under the test command's virtual display (Mesa's software OpenGL), draws it: view
// 2 shows the cut band's points only, view 1 both bands and the section's yellow outline.
// A side of view 1's clipping box is moved with clicks after the dock's Edit (offscreen).
#include "MainWindowTestSupport.h"

#include "ClippingBox/ClippingBoxDock.h"
#include "FakePointsProvider.h"
#include "FunctionStack/FunctionStack.h"
#include "CrossSections/CrossSectionManager.h"
#include "FunctionStack/ICrossSectionManager.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowCommandTargets.h"
#include "Views/Window/ViewWindow.h"
#include "Renderer/Renderer.h"
#include "Settings/ListEntry.h"
#include "Widgets/QAdvancedPushButton.h"
#include "las/LasWriter.h"

#include "GL/ViewerRun.h"
#include "support/WaitFor.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Two bands along x from 100 to 300: red from y = 100 to 140, green from y = 160 to 200.
std::vector<LasPoint> twoBands()
{
    std::vector<LasPoint> points;
    for (int band = 0; band < 2; ++band)
        for (int x = 100; x <= 300; x += 2)
            for (int y = 0; y <= 40; y += 2) {
                LasPoint p;
                p.x = x;
                p.y = (band == 0 ? 100 : 160) + y;
                p.z = 10.0 + (x + y) % 3;
                p.red = band == 0 ? 65535 : 0;
                p.green = band == 0 ? 0 : 65535;
                p.blue = 40 * 256; // a file whose channel is 0 throughout counts as one without colours
                p.classification = 2;
                p.returnNumber = p.numberOfReturns = 1;
                points.push_back(p);
            }
    return points;
}

void writeLas(const QString& path, const std::vector<LasPoint>& points)
{
    LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(2, 3, LasScaling()));
    writer.writePoints(points.data(), points.size());
    writer.close();
}

std::vector<float> coordsOf(const std::vector<LasPoint>& points)
{
    std::vector<float> c;
    for (const LasPoint& p : points) {
        c.push_back(float(p.x));
        c.push_back(float(p.y));
        c.push_back(float(p.z));
    }
    return c;
}

// A click or move of the mouse over the scene point in a view.
class Pointer {
public:
    explicit Pointer(Renderer& renderer) : r(renderer) {}
    void move(int viewId, const CVector3d& p) { send(QEvent::MouseMove, viewId, p); }
    void click(int viewId, const CVector3d& p)
    {
        move(viewId, p);
        send(QEvent::MouseButtonPress, viewId, p);
        send(QEvent::MouseButtonRelease, viewId, p);
    }

private:
    void send(QEvent::Type type, int viewId, const CVector3d& p)
    {
        ViewportIteratorPtr it = r.getViewportSplitter().getViewportIterator();
        Viewport v = Viewport::invalidViewport;
        while (it->hasNext()) {
            const Viewport next = it->getNext();
            if (next.getId() == viewId)
                v = next;
        }
        int x = 0, y = 0;
        r.getView(viewId)->camera->project(p, v.getWidth(), v.getHeight(), x, y);
        const QPointF at(v.getXMin() + x, r.getHeight() - 1 - (v.getYMin() + y));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, button, button, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress)
            r.mousePressEvent(&event);
        else if (type == QEvent::MouseButtonRelease)
            r.mouseReleaseEvent(&event);
        else
            r.mouseMoveEvent(&event);
    }
    Renderer& r;
};

struct Colours {
    int red = 0, green = 0, yellow = 0;
};

// Survey colours in a view's rectangle of the program's picture (the panels around the views
// hold coloured icons of their own).
Colours coloursIn(const QImage& image, const QRect& view)
{
    Colours c;
    const QRect area = view.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            const bool r = qRed(p) > 150, g = qGreen(p) > 150, b = qBlue(p) > 100;
            const bool lowR = qRed(p) < 90, lowG = qGreen(p) < 90;
            c.red += r && lowG && !b ? 1 : 0;
            c.green += g && lowR && !b ? 1 : 0;
            c.yellow += r && g && !b ? 1 : 0;
        }
    return c;
}

// `points` written as bands.las, listed, and shown in two views side by side.
void showInTwoViews(WindowStage& stage, const std::vector<LasPoint>& points)
{
    Renderer& r = *stage.window->getRendererPtr();
    const QString las = stage.dir.filePath("bands.las");
    writeLas(las, points);
    appstate.LASfiles.Add(new ListEntry(las));
    r.resize(800, 623);
    r.renderFrame();
    ASSERT_TRUE(r.getViewportSplitter().splitAt(400, 300, LeftRight));
    r.renderFrame();
    ASSERT_TRUE(r.getView(2));
    auto cloud = QSharedPointer<FakePointsProvider>::create("bands.las", coordsOf(points));
    r.attachPointsProvider(1, cloud);
    r.attachPointsProvider(2, cloud);
}

} // namespace

TEST(MainWindowSections, ASectionDefinedSteppedAndSavedIsDrawnByTheProgram)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    Renderer& r = *w.getRendererPtr();
    const std::vector<LasPoint> points = twoBands();
    // Two views side by side, both with the survey; view 2 is the dock's destination.
    ASSERT_NO_FATAL_FAILURE(showInTwoViews(stage, points));
    r.zoomAll(1);
    r.renderFrame();
    QToolBar* bar = w.findChild<QToolBar*>("CrossSectionToolbar");
    ASSERT_TRUE(bar);
    auto* destination = bar->findChild<QComboBox*>();
    ASSERT_TRUE(destination);
    ASSERT_EQ(destination->count(), 2);
    destination->setCurrentIndex(1);
    emit destination->activated(1);
    EXPECT_EQ(appstate.crossSectionSettings.ToView_id, 2);

    // Start, end and width point in view 1, across the red band.
    w.form().actionCross_section->trigger();
    QCoreApplication::processEvents();
    Pointer pointer(r);
    pointer.click(1, CVector3d(120, 120, 11));
    pointer.move(1, CVector3d(280, 120, 11));
    pointer.click(1, CVector3d(280, 120, 11));
    pointer.move(1, CVector3d(200, 115, 11));
    pointer.click(1, CVector3d(200, 115, 11));
    ICrossSectionManager& sections = w.getCrossSectionManager();
    const QList<CPlane> defined = sections.getCrossSectionClippingPlanesInExternalCoords(2);
    ASSERT_EQ(defined.size(), 4);
    EXPECT_TRUE(r.getView(2)->camera->getRotationLocked());

    // One step forward (away from view 2's eye, to +y) with the tool bar's button.
    const QList<QAdvancedPushButton*> buttons = bar->findChildren<QAdvancedPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    emit buttons.at(1)->clickWithModifier('n');
    const QList<CPlane> stepped = sections.getCrossSectionClippingPlanesInExternalCoords(2);
    ASSERT_EQ(stepped.size(), 4);
    EXPECT_NEAR(stepped[0].GetShift() - defined[0].GetShift(), 5.0, 1e-6);
    EXPECT_NEAR(stepped[1].GetShift() - defined[1].GetShift(), -5.0, 1e-6);

    // Saved with the project.
    const QString project = stage.dir.filePath("sections.qvp");
    stage.dialogs.results << QDialog::Accepted;
    stage.dialogs.onExec = [project](QDialog& d) { dynamic_cast<QFileDialog&>(d).selectFile(project); };
    w.form().actionSave_configuration->trigger();
    {
        QSettings saved(project, QSettings::IniFormat);
        EXPECT_EQ(saved.value("CrossSectionManager/crossSections/size").toInt(), 1);
        EXPECT_EQ(saved.value("CrossSectionSettings/ToView_id").toInt(), 2);
    }
    while (appstate.LASfiles.count() > 0)
        appstate.LASfiles.Remove(0);
    stage.window.reset();

    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no display: the test command runs the program under xvfb-run";
    const QString picture = stage.dir.filePath("window.png");
    const ViewerRun run = runViewer(stage.dir.filePath("program-home"), {"--screenshot", picture, project});
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the viewer did not finish" << run.report();
    ASSERT_EQ(run.exitCode, 0) << run.report();
    const QImage window(picture);
    ASSERT_FALSE(window.isNull()) << run.report();

    const QRect view1 = viewInPicture(run, 1), view2 = viewInPicture(run, 2);
    ASSERT_FALSE(view1.isEmpty()) << run.report();
    ASSERT_FALSE(view2.isEmpty()) << run.report();
    ASSERT_FALSE(view1.intersects(view2)) << "two views side by side";
    const Colours left = coloursIn(window, view1);
    const Colours right = coloursIn(window, view2);
    EXPECT_GT(left.red, 100) << "view 1: the red band";
    EXPECT_GT(left.green, 100) << "view 1: the green band";
    EXPECT_GT(left.yellow, 20) << "view 1: the section's outline";
    EXPECT_GT(right.red, 20) << "view 2: the cut band's points";
    EXPECT_EQ(right.green, 0) << "view 2: nothing of the other band";
}

// The clipping box in the window (offscreen): the dock's Edit starts the tool, clicks in
// view 1, seen obliquely from the west, catch the left side of its box, move it east and
// drop it; the dock shows the new side, and the command's buttons reach the dock.
TEST(MainWindowSections, TheClippingBoxDockAndClicksInView1MoveTheLeftSideOfItsBox)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    Renderer& r = *w.getRendererPtr();
    const QString las = stage.dir.filePath("bands.las");
    const std::vector<LasPoint> points = twoBands();
    writeLas(las, points);
    appstate.LASfiles.Add(new ListEntry(las));
    r.resize(800, 623);
    r.renderFrame();
    auto cloud = QSharedPointer<FakePointsProvider>::create("bands.las", coordsOf(points));
    r.attachPointsProvider(1, cloud);
    Camera& camera = *r.getView(1)->camera;
    camera.setProjection(CAMERA_PROJECTION_ORTHO);
    camera.setCamera(CVector3d(0, 150, 300), CVector3d(1, 0, -1), CVector3d(1, 0, 1));
    r.getView(1)->zoomBoundingBox(SDoubleBBox{50, 50, -40, 350, 250, 62}); // the box with a margin
    r.renderFrame();

    auto* dock = qobject_cast<ClippingBoxDock*>(w.getClippingBoxDock());
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->objectName(), "ClippingBoxDock");
    ASSERT_EQ(dock->getCurrentViewport(), 1);
    dock->findChild<QPushButton*>("editFuncPb")->click();
    QCoreApplication::processEvents();
    FunctionStack& stack = w.getViewWindow()->getFunctionStack();
    ASSERT_EQ(stack.getFunctionOnTop(), EditClippingBoxFunctionId);
    ICrossSectionManager& planes = w.getCrossSectionManager();
    ASSERT_EQ(planes.getClippingBoxPlanesInExternalCoords(1).size(), 6);

    // The left face's centre is (100, 150, 11): caught there, moved to x = 180, dropped.
    Pointer pointer(r);
    pointer.click(1, CVector3d(100, 150, 11));
    pointer.move(1, CVector3d(180, 150, 11));
    pointer.click(1, CVector3d(180, 150, 11));
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    const QList<CPlane> box = planes.getClippingBoxPlanesInExternalCoords(1); // top, bottom, front, back, left, right
    ASSERT_EQ(box.size(), 6);
    const double leftX = -box[4].GetShift() - origin.m_X;
    EXPECT_NEAR(leftX, 180, 2.0);
    EXPECT_NEAR(box[5].GetShift() + origin.m_X, 300, 1e-6);
    auto* leftField = dock->findChild<QDoubleSpinBox*>("leftSb");
    EXPECT_NEAR(leftField->value(), -(300 - leftX) / 2, 1e-3);
    // The view reads only what is inside.
    EXPECT_EQ(r.getView(1)->clippingBoxPlanesInExternalCoords.size(), 6);

    // A right click without a turn ends the tool; the command's Reset, while the dock is
    // shown, puts the side back.
    w.getClippingBoxDock()->show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 300), QPointF(50, 300), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    r.mousePressEvent(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 300), QPointF(50, 300), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    r.mouseReleaseEvent(&release);
    EXPECT_NE(stack.getFunctionOnTop(), EditClippingBoxFunctionId);
    WindowCommandTargets commands(w);
    commands.pressDockButton(DockButton::ClippingBoxReset);
    VX_EXPECT_WITHIN(15000, std::abs(-planes.getClippingBoxPlanesInExternalCoords(1).value(4).GetShift() - origin.m_X
                                      - 100) < 1e-6);
    while (appstate.LASfiles.count() > 0)
        appstate.LASfiles.Remove(0);
}

// A project read shows its boxes and its destination: the clipping-box dock shows the box
// read (not the one from before, whose numbers would move sides once a field is left), and
// the tool bar's copy of the destination list follows the cross-section dock.
TEST(MainWindowSections, AProjectReadShowsItsClippingBoxAndDestinationInTheDocks)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    Renderer& r = *w.getRendererPtr();
    const std::vector<LasPoint> points = twoBands();
    ASSERT_NO_FATAL_FAILURE(showInTwoViews(stage, points));
    r.renderFrame();

    QToolBar* bar = w.findChild<QToolBar*>("CrossSectionToolbar");
    ASSERT_TRUE(bar);
    auto* copy = bar->findChild<QComboBox*>();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->count(), 2);
    copy->setCurrentIndex(1);
    emit copy->activated(1);
    ASSERT_EQ(appstate.crossSectionSettings.ToView_id, 2);

    // View 1's box: its left side moved and the box turned while the tool is on.
    auto* dock = qobject_cast<ClippingBoxDock*>(w.getClippingBoxDock());
    ASSERT_TRUE(dock);
    ASSERT_EQ(dock->getCurrentViewport(), 1);
    dock->findChild<QPushButton*>("editFuncPb")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), EditClippingBoxFunctionId);
    auto field = [&](const char* name) { return dock->findChild<QDoubleSpinBox*>(name)->value(); };
    dock->setLeftPlane(field("leftSb") + 40);
    dock->setRotation(30);
    auto& sections = dynamic_cast<CrossSectionManager&>(w.getCrossSectionManager());
    const SDoubleBBox saved = sections.getClippingBoxBBoxInClippingBoxCoords(1);
    ASSERT_NEAR(sections.getClippingBoxAngle(1), 30, 1e-9);
    const QString project = stage.dir.filePath("box.qvp");
    ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();

    // The user leaves the box reset and view 1 as the destination, then opens the project.
    dock->resetCurrentClippingBox();
    ASSERT_GT(std::abs(field("leftSb") - saved.m_XMin), 5.0);
    copy->setCurrentIndex(0);
    emit copy->activated(0);
    ASSERT_EQ(appstate.crossSectionSettings.ToView_id, 1);
    // The box reset since the save is a change the project does not hold: named, and Yes opens.
    stage.dialogs.questions.clear();
    stage.dialogs.answers = {true};
    ASSERT_EQ(w.loadProject(project), MainWindow::ProjectLoad::Loaded);
    ASSERT_EQ(stage.dialogs.questions.size(), 1);
    EXPECT_TRUE(stage.dialogs.questions.first().contains("Cross sections and clipping boxes made or changed"))
        << stage.dialogs.questions.first().toStdString();
    QCoreApplication::processEvents();

    const SDoubleBBox read = sections.getClippingBoxBBoxInClippingBoxCoords(1);
    ASSERT_NEAR(read.m_XMin, saved.m_XMin, 1e-6);
    ASSERT_EQ(dock->getCurrentViewport(), 1);
    EXPECT_NEAR(field("leftSb"), read.m_XMin, 1e-3);
    EXPECT_NEAR(field("rightSb"), read.m_XMax, 1e-3);
    EXPECT_NEAR(field("frontSb"), read.m_YMin, 1e-3);
    EXPECT_NEAR(field("backSb"), read.m_YMax, 1e-3);
    EXPECT_NEAR(field("bottonSb"), read.m_ZMin, 1e-3);
    EXPECT_NEAR(field("topSb"), read.m_ZMax, 1e-3);
    EXPECT_NEAR(field("rotateSb"), 30, 1e-3);
    // Leaving a field sets its side to what it shows: the box read stays as it is.
    emit dock->findChild<QDoubleSpinBox*>("leftSb")->editingFinished();
    EXPECT_NEAR(sections.getClippingBoxBBoxInClippingBoxCoords(1).m_XMin, read.m_XMin, 1e-3);

    EXPECT_EQ(appstate.crossSectionSettings.ToView_id, 2);
    EXPECT_EQ(copy->currentText(), "View 2");
    while (appstate.LASfiles.count() > 0)
        appstate.LASfiles.Remove(0);
}

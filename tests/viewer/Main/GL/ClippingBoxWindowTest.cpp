// The clipping box end to end on the test command's virtual display (Mesa's software
// OpenGL): in the real main window a generated survey is opened, the clipping-box dock's
// Edit starts the tool, and synthetic clicks in view 1 catch the left side of its box, move
// it east and drop it. The view then shows points only east of the new side, the box's faces
// tint what lies inside, and the dock shows the new side. The project saved then, opened by
// the VexalViewer program with its screenshot option, clips view 1 the same way. Skips
// without a display.
#include "GeneratedSurvey.h"
#include "SurveyTopView.h"
#include "ViewMouse.h"
#include "ViewerRun.h"

#include "ClippingBox/ClippingBoxDock.h"
#include "Main/MainWindow.h"
#include "Main/UnattendedDialogs.h"
#include "Main/WindowScreenshot.h"
#include "Renderer/Renderer.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "NeedsDisplay.h"
#include "ProgramWindow.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// Survey colours: the window's and the view's own colours are greys, the box's faces
// yellow.
bool isSurvey(QRgb p)
{
    const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
    const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
    const bool yellowish = std::abs(qRed(p) - qGreen(p)) < 12 && qBlue(p) < qRed(p) - 12;
    return hi - lo > 25 && !yellowish;
}

bool isYellowTint(QRgb p)
{
    return std::abs(qRed(p) - qGreen(p)) < 12 && qRed(p) > qBlue(p) + 20;
}

// The survey's pixels in the area, counted.
int surveyPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += isSurvey(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// The longest run of lines (columns when `columns`) in the area that hold more than
// `share` of survey pixels, allowing gaps of a few lines: where the drawn survey lies across
// or along, whatever small coloured marks lie elsewhere in the window. Start and length.
std::pair<int, int> surveySpan(const QImage& image, const QRect& area, bool columns, double share)
{
    const int lines = columns ? area.width() : area.height();
    const int length = columns ? area.height() : area.width();
    std::pair<int, int> best{0, 0};
    int start = -1, last = -1;
    for (int i = 0; i < lines; ++i) {
        const QRect line = columns ? QRect(area.left() + i, area.top(), 1, length)
                                   : QRect(area.left(), area.top() + i, length, 1);
        if (surveyPixels(image, line) <= share * length)
            continue;
        if (start < 0 || i - last > 6)
            start = i;
        last = i;
        if (last - start + 1 > best.second)
            best = {(columns ? area.left() : area.top()) + start, last - start + 1};
    }
    return best;
}

// Width over height of the drawn survey: its columns found in a band of rows, its rows
// within those columns over the whole picture.
double surveyAspect(const QImage& image, const QRect& band)
{
    const auto [left, width] = surveySpan(image, band, true, 0.03);
    if (width == 0)
        return 0.0;
    const int height = surveySpan(image, QRect(left, 0, width, image.height()), false, 0.01).second;
    return height > 0 ? double(width) / height : 0.0;
}

} // namespace

TEST(ClippingBoxWindow, ASideDraggedInView1ClipsItsPointsAndTheSavedProjectDoesTheSame)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(60000));
    const QString project = dir.filePath("clipped.qvp");
    double ratioInWindow = 0.0; // width over height of what the box keeps
    {
        UnattendedDialogs answers;
        const std::unique_ptr<MainWindow> window = programWindow(answers, {survey});
        MainWindow& w = *window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        VX_ASSERT_WITHIN(180000, WindowScreenshot::isDrawn(w, 1));
        Renderer& r = *w.getRendererPtr();
        auto* gl = qobject_cast<QOpenGLWidget*>(w.getViewWindow()->getRenderingEngineWidget());
        ASSERT_TRUE(gl);
        SDoubleBBox e;
        SDoubleBBox_init(e);
        ASSERT_TRUE(r.getScanScene().getBoundingBoxPointClouds(e, 1));
        const CVector3d centre((e.m_XMin + e.m_XMax) / 2, (e.m_YMin + e.m_YMax) / 2, (e.m_ZMin + e.m_ZMax) / 2);
        Camera& camera = *r.getView(1)->camera;

        // Seen from the west and above, the box's west face shows; it is caught at its
        // centre and dropped halfway across the survey.
        camera.setProjection(CAMERA_PROJECTION_ORTHO);
        camera.setCamera(centre - CVector3d(1000, 0, -1000), CVector3d(1, 0, -1), CVector3d(1, 0, 1));
        const double side = e.m_XMax - e.m_XMin;
        r.getView(1)->zoomBoundingBox(SDoubleBBox{e.m_XMin - side / 2, e.m_YMin - side / 2, e.m_ZMin - side / 2,
                                                  e.m_XMax + side / 2, e.m_YMax + side / 2, e.m_ZMax + side / 2});
        r.requestFullRenderAllViews(false);
        auto* dock = qobject_cast<ClippingBoxDock*>(w.getClippingBoxDock());
        ASSERT_TRUE(dock);
        dock->show();
        QTest::mouseClick(dock->findChild<QPushButton*>("editFuncPb"), Qt::LeftButton);
        ASSERT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), EditClippingBoxFunctionId);
        const double newLeft = e.m_XMin + 0.5 * (e.m_XMax - e.m_XMin);
        ViewMouse mouse(*gl, r);
        mouse.click(CVector3d(e.m_XMin, centre.m_Y, centre.m_Z));
        mouse.move(CVector3d(newLeft, centre.m_Y, centre.m_Z));
        mouse.click(CVector3d(newLeft, centre.m_Y, centre.m_Z));
        const double boxWidth = e.m_XMax - newLeft;
        EXPECT_NEAR(dock->findChild<QDoubleSpinBox*>("leftSb")->value(), -boxWidth / 2,
                    0.02 * side);

        // From straight above, still editing: the faces tint what lies inside the box and
        // nothing west of the new side.
        camera.setCamera(CVector3d(centre.m_X, centre.m_Y, e.m_ZMax + 1000), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
        r.getView(1)->zoomBoundingBox(e);
        r.requestFullRenderAllViews(false);
        ASSERT_TRUE(viewSettled(*gl, r)) << "view 1 did not finish drawing";
        const QPoint west = mouse.at(CVector3d(e.m_XMin, e.m_YMin, e.m_ZMin));
        const QPoint cut = mouse.at(CVector3d(newLeft, e.m_YMin, e.m_ZMin));
        const QPoint east = mouse.at(CVector3d(e.m_XMax, e.m_YMax, e.m_ZMin));
        const int margin = 4;
        const QRect outside(QPoint(west.x() + margin, east.y() + margin), QPoint(cut.x() - margin, west.y() - margin));
        const QRect inside(QPoint(cut.x() + margin, east.y() + margin), QPoint(east.x() - margin, west.y() - margin));
        ASSERT_GT(outside.width(), 20);
        const QImage editing = gl->grabFramebuffer();
        int tinted = 0, tintedOutside = 0;
        for (int y = inside.top(); y <= inside.bottom(); y += 2)
            for (int x = inside.left(); x <= inside.right(); x += 2)
                tinted += isYellowTint(editing.pixel(x, y)) ? 1 : 0;
        for (int y = outside.top(); y <= outside.bottom(); y += 2)
            for (int x = outside.left(); x <= outside.right(); x += 2)
                tintedOutside += isYellowTint(editing.pixel(x, y)) ? 1 : 0;
        EXPECT_GT(tinted, inside.width() * inside.height() / 8);
        EXPECT_EQ(tintedOutside, 0);
        EXPECT_EQ(surveyPixels(editing, outside), 0);

        // A right click ends the tool; the box stays and clips, no longer drawn.
        const QPoint middle = mouse.at(centre);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(middle), gl->mapToGlobal(QPointF(middle)), Qt::RightButton,
                              type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(gl, &event);
        }
        ASSERT_NE(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), EditClippingBoxFunctionId);
        ASSERT_TRUE(viewSettled(*gl, r)) << "view 1 did not finish drawing";
        const QImage frame = gl->grabFramebuffer();
        EXPECT_EQ(surveyPixels(frame, outside), 0);
        EXPECT_GT(surveyPixels(frame, inside), inside.width() * inside.height() / 500);
        ratioInWindow = (e.m_XMax - newLeft) / (e.m_YMax - e.m_YMin);

        ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();
        // The survey leaves the project with the window: the next test's window starts empty.
        w.getProjectMngr()->clearTree();
        w.close();
    }
    EXPECT_TRUE(QSettings(project, QSettings::IniFormat).contains("CrossSectionManager/clippingBoxes/size"));

    // The program opens the project: the same half of the survey in view 1.
    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"), {"--screenshot", picture, project});
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.right(3000).toStdString();
    const QImage shot(picture);
    ASSERT_FALSE(shot.isNull());
    // Rows in the window's middle, clear of the menus, tool bars and the panel's tree.
    const QRect middle(0, shot.height() * 15 / 100, shot.width(), shot.height() * 70 / 100);
    const double ratio = surveyAspect(shot, middle);
    EXPECT_NEAR(ratio, ratioInWindow, 0.15) << "the eastern half of the survey";
}

// A box whose "Enable clipping box" was cleared clips nothing, and the project saved so
// keeps it so: read again into the window, the dock shows the box cleared while view 1
// draws the whole survey. Ticked then, the box clips the view again.
TEST(ClippingBoxWindow, AProjectReadShowsWhetherItsBoxClips)
{
    VX_SKIP_WITHOUT_GL();
    SurveyTopView run(40000);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    Renderer& r = run.renderer();
    auto* dock = qobject_cast<ClippingBoxDock*>(w.getClippingBoxDock());
    ASSERT_TRUE(dock);
    dock->show();
    auto* clip = dock->findChild<QCheckBox*>("enableCb");
    ASSERT_TRUE(clip);

    // The box's west side moved to the survey's middle (the fields count from the box's
    // centre), then the tool ended.
    QTest::mouseClick(dock->findChild<QPushButton*>("editFuncPb"), Qt::LeftButton);
    ASSERT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), EditClippingBoxFunctionId);
    dock->setLeftPlane(0.0);
    run.mouse->click(run.centre, Qt::RightButton);
    ASSERT_NE(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), EditClippingBoxFunctionId);

    const SDoubleBBox& e = run.extent;
    auto area = [&](double fromX, double toX) {
        const QPoint a = run.mouse->at(run.at(fromX, 0.95)), b = run.mouse->at(run.at(toX, 0.05));
        return QRect(a, b).normalized();
    };
    const QRect west = area(0.05, 0.4), east = area(0.6, 0.95);
    ASSERT_GT(west.width(), 20);
    auto westShown = [&](const QImage& frame) { return surveyPixels(frame, west) > west.width() * west.height() / 500; };
    QImage frame = run.frame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_FALSE(westShown(frame)) << "the box clips";
    EXPECT_GT(surveyPixels(frame, east), east.width() * east.height() / 500);

    clip->click();
    ASSERT_FALSE(clip->isChecked());
    EXPECT_TRUE(westShown(run.frame())) << "the box clips nothing";
    const QString project = run.dir.filePath(QStringLiteral("przycięty projekt.qvp"));
    ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();

    // Ticked again after the save, then the project read again: the views clip nothing, and
    // the dock says so.
    clip->click();
    ASSERT_TRUE(clip->isChecked());
    ASSERT_TRUE(w.LoadConfigFile(project));
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowScreenshot::isDrawn(w, 1); }, 180000));
    Camera& camera = *r.getView(1)->camera;
    camera.setProjection(CAMERA_PROJECTION_ORTHO);
    camera.setCamera(CVector3d(run.centre.m_X, run.centre.m_Y, e.m_ZMax + 1000), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    r.getView(1)->zoomBoundingBox(e);
    frame = run.frame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(westShown(frame)) << "the project's box clips nothing";
    EXPECT_FALSE(clip->isChecked()) << "the dock shows a box that clips";
    EXPECT_FALSE(dock->getClippingBoxState());

    // Ticked, the box clips again.
    if (!clip->isChecked())
        clip->click();
    EXPECT_FALSE(westShown(run.frame())) << "the ticked box clips";
}

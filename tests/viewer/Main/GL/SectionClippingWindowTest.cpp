// Sections and clipping boxes clip what the real window draws (Mesa's software OpenGL on the
// test command's virtual display, whose card offers 8 fixed clip planes). A building survey:
// flat ground at 100.14 m, its lowest height, and a roof at 112.16 m, on a 1 cm grid away from
// the cache's origin. A box made fresh on the survey's extent keeps every ground pixel of a
// turned view; five sections and a box whose top lies under the roof in view 1 (26 planes)
// hide every point outside any of them, roof included, while the points inside all of them
// stay; a section from view 1 into view 2 and a box in view 2 under the roof (10 planes) hide
// the roof there. The projects saved then, opened by the VexalViewer program with its
// screenshot option, show no roof either. Past the card's limit for clipped points (256
// sections and a box) the box is applied and the sections left out are named on the status
// line. Skips without a display.
#include "NeedsDisplay.h"
#include "RealWindow.h"
#include "ViewMouse.h"
#include "ViewerRun.h"

#include "ClippingBox/ClippingBoxDock.h"
#include "CrossSections/CrossSectionManager.h"
#include "Main/WindowSections.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr double kEast = 512000.0, kNorth = 5403000.0;
constexpr double kGround = 100.137, kRoof = 112.163;

// Ground every metre over 100 x 100 m (none under the roof), green; the roof over 40..60 m
// every half metre, red. External coordinates.
// `rough`: the ground rises up to 0.8 m and the roof sinks as much, in steps, so that seen
// from the side most points lie off the lowest and highest heights, where a section's
// outline is drawn over them.
std::vector<LasPoint> buildingSurvey(bool rough = false)
{
    std::vector<LasPoint> points;
    auto add = [&](double x, double y, double z, bool roof) {
        LasPoint p;
        p.x = kEast + x;
        p.y = kNorth + y;
        p.z = z;
        // The converter takes a file whose first points have a channel at 0 throughout for
        // one without colours: every channel holds at least 1 in 8 bits.
        p.red = roof ? 65535 : 256;
        p.green = roof ? 256 : 65535;
        p.blue = 256;
        p.classification = roof ? 6 : 2;
        p.returnNumber = p.numberOfReturns = 1;
        points.push_back(p);
    };
    // The roof first: the cache's origin is the file's first point, so the ground and the
    // survey's sides lie away from it, where single precision rounds their coordinates.
    for (int x = 80; x <= 120; ++x)
        for (int y = 80; y <= 120; ++y)
            add(x / 2.0 + 0.013, y / 2.0 + 0.027, kRoof - (rough ? 0.2 * (x % 5) : 0.0), true);
    for (int x = 0; x <= 100; ++x)
        for (int y = 0; y <= 100; ++y)
            if (x < 40 || x > 60 || y < 40 || y > 60)
                add(x + 0.0123, y + 0.0371, kGround + (rough ? 0.2 * (y % 5) : 0.0), false);
    return points;
}

QString writeSurvey(const QTemporaryDir& dir, const std::vector<LasPoint>& points)
{
    const QString path = dir.filePath("building.las");
    LasScaling scaling;
    scaling.offset[0] = kEast;
    scaling.offset[1] = kNorth;
    LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(2, 3, scaling));
    writer.writePoints(points.data(), points.size());
    writer.close();
    return path;
}

// The points as the file holds them (on its 1 cm grid).
std::vector<LasPoint> readSurvey(const QString& path)
{
    LasReader reader(QFile::encodeName(path).toStdString());
    std::vector<LasPoint> points;
    LasPoint p;
    while (reader.readNextPoint(p))
        points.push_back(p);
    return points;
}

bool isGround(QRgb p)
{
    return qGreen(p) > 100 && qRed(p) < 80 && qBlue(p) < 80;
}
bool isRoof(QRgb p)
{
    return qRed(p) > 100 && qGreen(p) < 80 && qBlue(p) < 80;
}

int count(const QImage& image, bool (*kind)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += kind(image.pixel(x, y)) ? 1 : 0;
    return n;
}

bool insideAll(const QList<CPlane>& planes, const CVector3d& p)
{
    for (const CPlane& plane : planes)
        if (plane.GetNormal().DotProduct(p) + plane.GetShift() < -1e-6)
            return false;
    return true;
}

// The VexalViewer program opens `project` with its screenshot option, a home of its own;
// `view2` is view 2's part of the picture, when the program shows one.
void programScreenshot(const QTemporaryDir& dir, const QString& project, QImage& shot, QImage* view2 = nullptr)
{
    // The program's run waits minutes for a picture that may never come: after a failure in
    // the window it is not started.
    if (::testing::Test::HasFailure())
        GTEST_FAIL() << "the program is not run on the project of a failed window test";
    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("program-home"), {"--screenshot", picture, project});
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << run.report();
    ASSERT_EQ(run.exitCode, 0) << run.report();
    shot = QImage(picture);
    ASSERT_FALSE(shot.isNull()) << run.report();
    if (view2) {
        const QRect rect = viewInPicture(run, 2);
        ASSERT_FALSE(rect.isEmpty()) << "the program shows view 2" << run.report();
        *view2 = shot.copy(rect);
    }
}

class BuildingWindow : public RealWindow {
public:
    using RealWindow::RealWindow;
    // The clouds leave the project with the window, whichever way a test ends: the next
    // window's project starts empty. A test that failed on the way is closed as the others
    // are, before the window goes.
    ~BuildingWindow()
    {
        if (window->isVisible())
            window->close();
        window->getProjectMngr()->clearTree();
    }

    // Opens the survey and looks at it from above in its own colours.
    void open(const QString& survey)
    {
        bool warn = true;
        window->openCloud(survey, warn, 0, 1);
        VX_ASSERT_WITHIN(180000,
                         appstate.LASfiles.count() == 1 && window->getProjectMngr()->getLoadedClouds().first == 1);
        lookFromAbove();
    }
    void lookObliquely()
    {
        const ViewPtr view = renderer().getView(1);
        const SDoubleBBox& e = extent;
        const CVector3d centre((e.m_XMin + e.m_XMax) / 2, (e.m_YMin + e.m_YMax) / 2, (e.m_ZMin + e.m_ZMax) / 2);
        CVector3d towards(0.3, 0.2, -1.0);
        towards.Normalize();
        view->camera->setCamera(centre - towards * 300.0, towards, CVector3d(0.3, 0.95, 0.3));
        view->zoomBoundingBox(e);
        renderer().requestFullRenderAllViews(false);
    }
    void lookFromAbove()
    {
        extent = lookFromAboveByClass();
        renderer().getView(1)->getDisplayOptions().setCloudDisplayMode(EDM_RGB);
        renderer().requestFullRenderAllViews(false);
    }
    ClippingBoxDock& dock() const { return *qobject_cast<ClippingBoxDock*>(window->getClippingBoxDock()); }
    // The dock's Edit: the view's box is made on the survey's extent and the tool starts.
    void startBoxTool(int viewId = 1)
    {
        dock().show();
        auto* views = dock().findChild<QComboBox*>("viewCb");
        ASSERT_TRUE(views);
        const int index = views->findData(viewId);
        ASSERT_GE(index, 0) << "the dock offers view " << viewId;
        views->setCurrentIndex(index);
        QTest::mouseClick(dock().findChild<QPushButton*>("editFuncPb"), Qt::LeftButton);
        ASSERT_EQ(window->getViewWindow()->getFunctionStack().getFunctionOnTop(), EditClippingBoxFunctionId);
    }
    // A right click in the box's view ends the tool; the box stays and clips, no longer drawn.
    void endBoxTool(int viewId = 1)
    {
        const Viewport& vp = renderer().getView(viewId)->getViewportRect();
        const QPoint middle((vp.getXMin() + vp.getXMax()) / 2,
                            renderer().getHeight() - (vp.getYMin() + vp.getYMax()) / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(middle), gl->mapToGlobal(QPointF(middle)), Qt::RightButton,
                              type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(gl, &event);
        }
        ASSERT_NE(window->getViewWindow()->getFunctionStack().getFunctionOnTop(), EditClippingBoxFunctionId);
    }
    // The view's box, its top 6 m above the ground: under the roof. Made with the dock's
    // Edit, set there and the tool ended.
    void boxUnderTheRoof(int viewId = 1)
    {
        ASSERT_NO_FATAL_FAILURE(startBoxTool(viewId));
        const SDoubleBBox inBox = sections().getClippingBoxBBoxInClippingBoxCoords(viewId);
        dock().setTopPlane(inBox.m_ZMin + 6.0);
        ASSERT_NO_FATAL_FAILURE(endBoxTool(viewId));
    }
    // Views 1 and 2 side by side, both drawn, view 2 showing the survey too.
    void showView2()
    {
        Renderer& r = renderer();
        ASSERT_TRUE(r.getViewportSplitter().splitAt(r.getWidth() / 2, r.getHeight() / 2, LeftRight));
        r.requestFullRenderAllViews(false);
        ASSERT_NO_FATAL_FAILURE(settledViews());
        ASSERT_TRUE(r.getView(2));
        ASSERT_FALSE(r.getView(2)->getPointsProviders().isEmpty()) << "view 2 shows the survey";
    }
    CrossSectionManager& sections() const
    {
        return dynamic_cast<CrossSectionManager&>(window->getCrossSectionManager());
    }
    // A section drawn in view 1, seen from above, from (x0, y0) to (x1, y1) with its width
    // point (survey metres), into view `toView`; view 1 is left unlocked.
    void defineSection(double x0, double y0, double x1, double y1, double widthX, double widthY, int toView = 1)
    {
        window->unlockCameraRotation(1);
        lookFromAbove();
        auto at = [&](double x, double y) { return CVector3d(extent.m_XMin + x, extent.m_YMin + y, extent.m_ZMin); };
        appstate.crossSectionSettings.FromView_id = 1;
        appstate.crossSectionSettings.ToView_id = toView;
        appstate.crossSectionSettings.useWidth = false;
        appstate.crossSectionSettings.useLength = false;
        const ViewPtr view = renderer().getView(1);
        sections().edit(at(x0, y0), at(x1, y1), at(widthX, widthY), view);
        sections().edit(at(x0, y0), at(x1, y1), at(widthX, widthY), view, 2);
        sections().commit(QStringLiteral("s"));
        window->unlockCameraRotation(1);
    }

    // Every view has drawn the frame last asked for.
    QImage settledViews(int timeoutMs = 60000)
    {
        settle(
            [&] {
                for (int id : {1, 2}) {
                    const ViewPtr v = renderer().getView(id);
                    if (v && (v->isWaitingForPortion() || v->getRenderRequestId() == 0
                              || v->getRenderResultId() != v->getRenderRequestId()))
                        return false;
                }
                return true;
            },
            timeoutMs, "the views did not finish drawing");
        return gl->grabFramebuffer();
    }
    // The part of a grabbed frame that view `id` covers.
    QImage viewPart(const QImage& frame, int id) const
    {
        const Viewport& vp = renderer().getView(id)->getViewportRect();
        const int top = renderer().getHeight() - vp.getYMax();
        return frame.copy(QRect(vp.getXMin(), top, vp.getXMax() - vp.getXMin(), vp.getYMax() - vp.getYMin()));
    }

    SDoubleBBox extent;
};

} // namespace

TEST(SectionClippingWindow, AFreshBoxOnTheExtentKeepsEveryGroundPixel)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeSurvey(dir, buildingSurvey());
    BuildingWindow w(dir.filePath("home"));
    ASSERT_TRUE(w.exposed);
    w.open(survey);
    // Seen obliquely and turned, as a user looks at a survey: the box's sides lie on points
    // whose single-precision coordinates come from their cube's and the origin's.
    w.lookObliquely();
    const QImage first = w.settledFrame();
    ASSERT_GT(count(first, isGround), 2000);

    w.startBoxTool();
    w.endBoxTool();
    ASSERT_EQ(w.window->getCrossSectionManager().getClippingBoxPlanesInGlobalCoords(1).size(), 6);
    w.renderer().requestFullRenderAllViews(false);
    const QImage boxed = w.settledFrame();
    // The same picture without the box, at the same layout (the dock the tool showed stays).
    QCheckBox* enabled = w.dock().findChild<QCheckBox*>("enableCb");
    ASSERT_TRUE(enabled && enabled->isChecked());
    enabled->click();
    ASSERT_TRUE(w.window->getCrossSectionManager().getClippingBoxPlanesInGlobalCoords(1).isEmpty());
    w.renderer().requestFullRenderAllViews(false);
    const QImage plain = w.settledFrame();
    ASSERT_EQ(plain.size(), boxed.size());
    EXPECT_EQ(count(boxed, isGround), count(plain, isGround)) << "the ground lies on the box's bottom";
    EXPECT_EQ(count(boxed, isRoof), count(plain, isRoof)) << "the roof lies on its top";
}

TEST(SectionClippingWindow, FiveSectionsAndABoxUnderTheRoofShowOnlyWhatLiesInsideAllOfThem)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeSurvey(dir, buildingSurvey());
    const std::vector<LasPoint> points = readSurvey(survey);
    const QString project = dir.filePath("sections.qvp");
    {
        BuildingWindow w(dir.filePath("home"));
        ASSERT_TRUE(w.exposed);
        w.open(survey);
        ASSERT_GT(count(w.settledFrame(), isRoof), 100);

        ASSERT_NO_FATAL_FAILURE(w.boxUnderTheRoof());
        // Five slabs across the survey, each narrower than the others on one side.
        w.defineSection(10, 50, 90, 50, 50, 85);   // lengthwise x 10..90
        w.defineSection(5, 50, 80, 50, 50, 90);    // lengthwise x 5..80
        w.defineSection(50, 15, 50, 95, 5, 50);    // lengthwise y 15..95
        w.defineSection(50, 5, 50, 85, 5, 50);     // lengthwise y 5..85
        w.defineSection(0, 0, 100, 100, 40, 60);   // a diagonal band over the roof
        const CVector3d origin = appstate.coordInfo.GetOrigin();
        ICrossSectionManager& manager = w.window->getCrossSectionManager();
        QList<CPlane> planes = manager.getCrossSectionClippingPlanesInExternalCoords(1);
        ASSERT_EQ(planes.size(), 20);
        planes << manager.getClippingBoxPlanesInExternalCoords(1);
        ASSERT_EQ(planes.size(), 26);
        EXPECT_GT(planes.size(), w.renderer().getRenderingEngine()->getMaxClippingPlanes());

        w.window->unlockCameraRotation(1);
        w.lookFromAbove();
        const QImage frame = w.settledFrame();
        // The points inside every plane, counted from the file, and the pixels they land on.
        ViewMouse mouse(*w.gl, w.renderer());
        std::set<std::pair<int, int>> insidePixels;
        int inside = 0;
        std::set<std::pair<int, int>> onPlanePixels; // under the sections' outlines
        for (const LasPoint& p : points) {
            const CVector3d external(p.x, p.y, p.z);
            if (!insideAll(planes, external))
                continue;
            ++inside;
            const QPoint at = mouse.at(external - origin);
            insidePixels.insert({at.x(), at.y()});
            for (const CPlane& plane : planes)
                if (std::abs(plane.GetNormal().m_Z) < 1e-9
                    && std::abs(plane.GetNormal().DotProduct(external) + plane.GetShift()) < 1e-3)
                    onPlanePixels.insert({at.x(), at.y()});
        }
        ASSERT_GT(inside, 500);
        int shownInside = 0, shownOutside = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                if (!isGround(frame.pixel(x, y)) && !isRoof(frame.pixel(x, y)))
                    continue;
                bool near = false; // a point of a few pixels covers its neighbours
                for (int dy = -2; dy <= 2 && !near; ++dy)
                    for (int dx = -2; dx <= 2 && !near; ++dx)
                        near = insidePixels.count({x + dx, y + dy}) > 0;
                ++(near ? shownInside : shownOutside);
            }
        EXPECT_EQ(count(frame, isRoof), 0) << "the roof lies above the box";
        EXPECT_EQ(shownOutside, 0) << "every point outside a section or the box is hidden";
        // Within a pixel of where the point projects; a point on a section's side lies under
        // the outline the view draws for the section, and is not looked for.
        int covered = 0, lookedFor = 0;
        for (const auto& [x, y] : insidePixels) {
            if (onPlanePixels.count({x, y}))
                continue;
            ++lookedFor;
            bool ground = false;
            for (int dy = -1; dy <= 1 && !ground; ++dy)
                for (int dx = -1; dx <= 1 && !ground; ++dx)
                    ground = frame.valid(x + dx, y + dy) && isGround(frame.pixel(x + dx, y + dy));
            covered += ground ? 1 : 0;
        }
        ASSERT_GT(lookedFor, 500);
        EXPECT_GE(covered, lookedFor * 98 / 100) << "the points inside all planes are shown";

        ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();
        w.window->close();
    }

    // The program on the saved project: the survey's ground, none of its roof.
    QImage shot;
    ASSERT_NO_FATAL_FAILURE(programScreenshot(dir, project, shot));
    EXPECT_GT(count(shot, isGround), 200);
    EXPECT_EQ(count(shot, isRoof), 0);
}

// The case first seen: a section from view 1 into view 2, and a box in view 2 whose top lies
// under the roof (4 + 6 planes, two more than the card's). View 2 shows the slab's ground and
// no roof; so does the program on the saved project.
TEST(SectionClippingWindow, ASectionIntoView2AndABoxThereUnderTheRoofHideTheRoof)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeSurvey(dir, buildingSurvey(true));
    const QString project = dir.filePath("two-views.qvp");
    {
        BuildingWindow w(dir.filePath("home"));
        ASSERT_TRUE(w.exposed);
        w.open(survey);
        Renderer& r = w.renderer();
        ASSERT_NO_FATAL_FAILURE(w.showView2());

        // A slab 10 m wide across the middle of the survey, over the roof, into view 2.
        w.defineSection(10, 50, 90, 50, 50, 55, 2);
        ICrossSectionManager& manager = w.window->getCrossSectionManager();
        ASSERT_EQ(manager.getCrossSectionClippingPlanesInExternalCoords(2).size(), 4);
        r.getView(2)->getDisplayOptions().setCloudDisplayMode(EDM_RGB);
        r.requestFullRenderAllViews(false);
        const QImage slab = w.viewPart(w.settledViews(), 2);
        ASSERT_GT(count(slab, isRoof), 20) << "the slab holds the roof";
        ASSERT_GT(count(slab, isGround), 20);

        ASSERT_NO_FATAL_FAILURE(w.boxUnderTheRoof(2));
        ASSERT_EQ(manager.getClippingBoxPlanesInExternalCoords(2).size(), 6);
        EXPECT_GT(10, w.renderer().getRenderingEngine()->getMaxClippingPlanes());
        r.requestFullRenderAllViews(false);
        const QImage boxed = w.viewPart(w.settledViews(), 2);
        EXPECT_EQ(count(boxed, isRoof), 0) << "the roof lies above view 2's box";
        EXPECT_GT(count(boxed, isGround), 20) << "the slab's ground stays";

        ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();
        w.window->close();
    }

    // The program on the saved project: view 2 has ground and no roof.
    QImage shot, right;
    ASSERT_NO_FATAL_FAILURE(programScreenshot(dir, project, shot, &right));
    EXPECT_GT(count(right, isGround), 20);
    EXPECT_EQ(count(right, isRoof), 0);
}

// Sections pile up with each use of their tool: sixteen slabs from view 1 into view 2, each
// a little other than the last (64 distinct planes), and view 2's box under the roof (70
// planes in all, more than a clipped-points draw took before). View 2 draws nothing outside
// the box: no roof, while the slabs' ground stays; so does the program on the saved project.
TEST(SectionClippingWindow, SixteenSectionsIntoView2AndABoxThereDrawNothingOutsideTheBox)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeSurvey(dir, buildingSurvey(true));
    const QString project = dir.filePath("sixteen.qvp");
    {
        BuildingWindow w(dir.filePath("home"));
        ASSERT_TRUE(w.exposed);
        w.open(survey);
        Renderer& r = w.renderer();
        ASSERT_NO_FATAL_FAILURE(w.showView2());

        // Slabs along x over the roof, their ends and sides a little apart each time.
        for (int i = 0; i < 16; ++i)
            w.defineSection(10 + 0.5 * i, 50, 90 - 0.5 * i, 50, 50, 55 + 0.25 * i, 2);
        ICrossSectionManager& manager = w.window->getCrossSectionManager();
        ASSERT_EQ(manager.getCrossSectionClippingPlanesInExternalCoords(2).size(), 64);
        r.getView(2)->getDisplayOptions().setCloudDisplayMode(EDM_RGB);
        r.requestFullRenderAllViews(false);
        const QImage slabs = w.viewPart(w.settledViews(), 2);
        ASSERT_GT(count(slabs, isRoof), 20) << "the slabs hold the roof";

        ASSERT_NO_FATAL_FAILURE(w.boxUnderTheRoof(2));
        ASSERT_EQ(manager.getClippingBoxPlanesInExternalCoords(2).size(), 6);
        r.requestFullRenderAllViews(false);
        const QImage boxed = w.viewPart(w.settledViews(), 2);
        EXPECT_EQ(count(boxed, isRoof), 0) << "the roof lies above view 2's box";
        EXPECT_GT(count(boxed, isGround), 20) << "the slabs' ground stays";

        ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();
        w.window->close();
    }

    QImage shot, view2;
    ASSERT_NO_FATAL_FAILURE(programScreenshot(dir, project, shot, &view2));
    EXPECT_GT(count(view2, isGround), 20);
    EXPECT_EQ(count(view2, isRoof), 0);
}

// Past the card's plane limit: 256 slabs from view 1 into view 2, each a little other than
// the last (1,024 distinct planes), and view 2's box under the roof: 1,030 planes, more than
// clipped points take (at most 1,024). The box's six are applied, so view 2 shows no roof;
// the planes left out are the newest sections', and the status line says so with figures
// that add up to every plane handed.
TEST(SectionClippingWindow, PastThePlaneLimitTheBoxIsAppliedAndTheSectionsLeftOutAreNamed)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeSurvey(dir, buildingSurvey(true));
    BuildingWindow w(dir.filePath("home"));
    ASSERT_TRUE(w.exposed);
    w.open(survey);
    Renderer& r = w.renderer();
    ASSERT_NO_FATAL_FAILURE(w.showView2());

    constexpr int kSections = 256;
    for (int i = 0; i < kSections; ++i)
        w.defineSection(10 + 0.05 * i, 50, 90 - 0.05 * i, 50, 50, 55 + 0.01 * i, 2);
    ICrossSectionManager& manager = w.window->getCrossSectionManager();
    ASSERT_EQ(manager.getCrossSectionClippingPlanesInExternalCoords(2).size(), 4 * kSections);

    QSignalSpy told(&r, &Renderer::emitInfoMessage);
    ASSERT_NO_FATAL_FAILURE(w.boxUnderTheRoof(2));
    ASSERT_EQ(manager.getClippingBoxPlanesInExternalCoords(2).size(), 6);
    r.getView(2)->getDisplayOptions().setCloudDisplayMode(EDM_RGB);
    r.requestFullRenderAllViews(false);
    const QImage boxed = w.viewPart(w.settledViews(), 2);
    EXPECT_EQ(count(boxed, isRoof), 0) << "the roof lies above view 2's box";
    EXPECT_GT(count(boxed, isGround), 20) << "the slabs' ground stays";

    // What was left out, as the status line says it (told once the frame is done; the last
    // word counts).
    const QRegularExpression said(QStringLiteral(
        "at most (\\d+) planes: (\\d+) planes of the newest cross sections are not applied \\(clipping boxes are\\)"));
    QRegularExpressionMatch m;
    auto saidSo = [&] {
        for (auto it = told.crbegin(); it != told.crend(); ++it)
            if ((m = said.match(it->value(0).toString())).hasMatch())
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(saidSo, 15000)) << "the status line does not say what was left out";
    const int applied = m.captured(1).toInt(), notApplied = m.captured(2).toInt();
    EXPECT_LE(applied, 1024);
    EXPECT_EQ(applied + notApplied, 4 * kSections + 6);
}

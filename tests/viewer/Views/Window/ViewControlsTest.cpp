// The view controls over real views: which title-bar buttons fit (measured with the font in
// use here, whatever the form names), the menus a click asks for and where, the close
// button's edge, the lock marks, and the overlays drawn into the recording engine.
#include "../ViewTestSupport.h"
#include "Views/Window/IViewControlsHost.h"
#include "Views/Window/ViewControls.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The view controls are built on a fake host whose viewport count and section ids a test sets
// before painting, and whose log keeps the calls that come back. A test makes a view, paints it so
// that a title bar exists for its id, and then reads the buttons or sends mouse events and checks
// signals, log and button marks. An id that was not painted serves as the case without a bar. Two
// tables of cases drive the fitting and the menu tests. The overlay tests paint no bar: they
// render into an engine that records calls, draws and texts, and work out positions from those.
class FakeWindow : public IViewControlsHost {
public:
    // The answer comes from a plain field, so a test can claim three viewports while it makes a
    // single view.
    int getNumberOfViewports() const override { return viewports; }
    bool viewShowsSection(int viewId) const override { return sections.contains(viewId); }
    void removeCrossSectionByViewId(int viewId) override { log << QStringLiteral("removeSection %1").arg(viewId); }
    void requestFullRenderAllViews() override { log << QStringLiteral("renderAll"); }

    int viewports = 1;
    // Empty by default, so no view has a section unless a test adds its id before painting.
    QSet<int> sections;
    // One entry per call in call order, so a test can check both that a call came and that nothing
    // else did.
    QStringList log;
};

// Short names of the title-bar buttons, in their order on the bar.
QStringList shownButtons(const TitleBar& bar)
{
    // The answer follows the order of this list, not the buttons' positions, so it tells which
    // buttons are shown but would not notice two that changed places on the bar.
    const QList<QPair<QPushButton*, const char*>> buttons{
        {bar.viewButton, "view"},       {bar.cameraButton, "camera"},
        {bar.projectionButton, "projection"}, {bar.zoomButton, "zoom"},
        {bar.displayModeButton, "cloudMode"}, {bar.modelDisplayModeButton, "modelMode"},
        {bar.linkButton, "link"},       {bar.removeCS, "section"},
        {bar.showHiddenMenuButton, ">>"},
    };
    QStringList shown;
    for (const auto& [button, name] : buttons)
        if (!button->isHidden())
            shown << QLatin1String(name);
    return shown;
}

class ViewControlsTest : public ::testing::Test, public ViewStage {
protected:
    // Paints the view's title bar as the renderer does and answers the buttons shown.
    QStringList paint(View& view)
    {
        QImage image(view.width() + 10, 40, QImage::Format_ARGB32);
        // The painter comes after its image so that it is destroyed first; a paint device must
        // outlive the painter working on it.
        QPainter painter(&image);
        controls.renderTitleBar(painter, view, QPoint(0, 0));
        // The bar is looked up only after the rendering and used without a null check, so this
        // relies on the painting having made a bar for the view's id.
        return shownButtons(*controls.titleBar(view.getViewId()));
    }

    // A press and a release at a point of the view's title bar.
    bool click(int viewId, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // In a release the left button is the cause, but it is no longer among the buttons held
        // down, hence NoButton as the state.
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        const bool pressed = controls.mousePressEvent(&press, viewId);
        // The release goes through mousePressEvent as well. It stands before the && so that it is
        // delivered even when the press was refused; the click counts only if both were taken.
        return controls.mousePressEvent(&release, viewId) && pressed;
    }
    bool clickButton(int viewId, const QPushButton* button)
    {
        // geometry() is in the parent's coordinates, so its centre already includes the button's
        // place on the bar. It is meaningful only after a paint has laid the buttons out.
        return click(viewId, button->geometry().center());
    }

    // Declared before the controls, which are constructed with a reference to it: members are made
    // in this order and destroyed in reverse.
    FakeWindow window;
    ViewControls controls{window};
};

// A bar wide enough for the buttons in front, plus exactly room + delta pixels: the rule is
// that a button shows when what it leaves after itself is more than its room.
struct FitCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int viewports;
    bool section;
    int buttonsInFront; // of view, camera, projection, zoom, cloud mode, model mode, then
                        // link (with two views), then section (with a section)
    bool roomForMore;   // the room is the ">>" button's width, else 3 pixels
    // Pixels beyond the room. As a button must leave more than its room, 0 misses by one pixel and
    // 1 just fits.
    int delta;
    QStringList shown;
};

// The last button the bar could hold needs to leave more than 3 pixels; an earlier one must leave
// more than the width of ">>". With one view and no section the model mode button is last: delta 1
// leaves 4 pixels and it shows, delta 0 leaves 3 and ">>" takes its place. With two views the link
// button follows, so the same 4 pixels are too few for the model mode button.
const FitCase kFitCases[] = {
    {"NarrowerThanViewAndMoreShowsOnlyMore", 1, false, 1, true, 0, {">>"}},
    {"ViewFitsWithRoomForMore", 1, false, 1, true, 1, {"view", ">>"}},
    {"OneViewModelModeNeedsThreePixels", 1, false, 6, false, 1,
     {"view", "camera", "projection", "zoom", "cloudMode", "modelMode"}},
    {"OneViewModelModeMissesByAPixel", 1, false, 6, false, 0,
     {"view", "camera", "projection", "zoom", "cloudMode", ">>"}},
    {"TwoViewsModelModeNeedsRoomForMore", 2, false, 6, false, 1,
     {"view", "camera", "projection", "zoom", "cloudMode", ">>"}},
    {"TwoViewsLinkFits", 2, false, 7, false, 1,
     {"view", "camera", "projection", "zoom", "cloudMode", "modelMode", "link"}},
    {"TwoViewsLinkMissesAndMoreShows", 2, false, 6, true, 1,
     {"view", "camera", "projection", "zoom", "cloudMode", "modelMode", ">>"}},
    {"SectionFits", 1, true, 7, false, 1,
     {"view", "camera", "projection", "zoom", "cloudMode", "modelMode", "section"}},
    {"SectionMissesByAPixel", 1, true, 7, false, 0,
     {"view", "camera", "projection", "zoom", "cloudMode", "modelMode", ">>"}},
    {"LinkAndSectionFit", 2, true, 8, false, 1,
     {"view", "camera", "projection", "zoom", "cloudMode", "modelMode", "link", "section"}},
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TitleBarFitting : public ViewControlsTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(TitleBarFitting, ShowsButtonsFromLeftToRightWhileTheyFit)
{
    const FitCase& c = GetParam();
    window.viewports = c.viewports;
    if (c.section)
        window.sections << 1;
    ViewPtr view = makeView(Viewport(0, 0, 2000, 300, 1, 0));
    // A wide first paint gives every button its text; the widths below are those texts'.
    paint(*view);
    // The reference is kept across the second paint, so the test relies on the controls keeping
    // one bar per view id instead of making a new one for each frame.
    const TitleBar& bar = *controls.titleBar(1);
    // Must follow the bar from left to right, because buttonsInFront counts from the start of this
    // list. The link button comes before the section button when both are there.
    QList<QPushButton*> order{bar.viewButton, bar.cameraButton, bar.projectionButton,
                              bar.zoomButton, bar.displayModeButton, bar.modelDisplayModeButton};
    if (c.viewports > 1)
        order << bar.linkButton;
    if (c.section)
        order << bar.removeCS;
    // The close button's width is taken off the bar before the others are fitted. With made-up
    // widths of 20 for it, 60 for the view button and 25 for ">>", the case
    // ViewFitsWithRoomForMore gives 20 + 60 + 25 + 1 = 106: the view button leaves 26, which is
    // more than 25.
    int width = bar.closeButtonRootWidget->width();
    // buttonsInFront may not exceed the list: six buttons, plus one with two views, plus one with
    // a section.
    for (int i = 0; i < c.buttonsInFront; ++i)
        width += TitleBar::buttonWidth(order[i]);
    // The parentheses make delta count for both kinds of room; without them it would be added only
    // to the 3 pixels.
    width += (c.roomForMore ? TitleBar::buttonWidth(bar.showHiddenMenuButton) : 3) + c.delta;

    // The id stays 1, so the next paint fits the bar that was just measured.
    view->setViewport(Viewport(0, 0, width, 300, 1, 0));
    EXPECT_EQ(paint(*view), c.shown) << "bar width " << width;
}

INSTANTIATE_TEST_SUITE_P(Widths, TitleBarFitting, ::testing::ValuesIn(kFitCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ViewControlsTest, ButtonTextsFollowTheViewAndItsCamera)
{
    window.viewports = 2;
    window.sections << 2;
    ViewPtr view = makeView(Viewport(0, 0, 1500, 300, 2, 1));
    // This view is never painted; it is there only to be linked to, and its id 1 appears in the
    // link button's text.
    ViewPtr other = makeView(Viewport(0, 0, 10, 10, 1, 0));
    view->linkTo(other);
    view->camera->setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    view->getDisplayOptions().setCloudDisplayMode(EDM_CLASS);
    view->getDisplayOptions().setModelDisplayMode(EDM_SOLID);
    paint(*view);
    paint(*view);
    const TitleBar& bar = *controls.titleBar(2);
    EXPECT_EQ(bar.viewButton->text(), "View 2");
    // Compared with the camera's own names, so the test holds whatever the start direction is
    // called.
    EXPECT_EQ(bar.cameraButton->text(), view->camera->getGivenDirectionName());
    EXPECT_EQ(bar.projectionButton->text(), view->camera->getProjectionName());
    EXPECT_EQ(bar.displayModeButton->text(), "C:Classification");
    EXPECT_EQ(bar.modelDisplayModeButton->text(), "M:Solid");
    EXPECT_EQ(bar.linkButton->text(), "Link view 1");
    EXPECT_EQ(bar.removeCS->text(), "Cross section");

    // Solid is no cloud mode: the cloud button keeps its text.
    view->getDisplayOptions().setCloudDisplayMode(EDM_SOLID);
    // The model button does follow this mode, while the cloud button above ignores its new one;
    // one paint has to show both.
    view->getDisplayOptions().setModelDisplayMode(EDM_DEDICATED);
    view->unlink();
    paint(*view);
    EXPECT_EQ(bar.displayModeButton->text(), "C:Classification");
    EXPECT_EQ(bar.modelDisplayModeButton->text(), "M:File color");
    EXPECT_EQ(bar.linkButton->text(), "Link");
}

// Each title-bar button asks for its menu just below the bar under the button, after making
// its view the current one.
struct ClickCase {
    const char* name;
    // A pointer to member, since the table is built before any bar exists; the test applies it to
    // the bar of its view.
    QPushButton* TitleBar::*button;
    // Kept as text because the signals differ in their arguments and so have no common pointer
    // type. A signature that matches no signal records nothing, and the count check fails.
    const char* signal;
};

// Camera and zoom also pass a flag. The test reads only the first argument, the point, which all
// of them share.
const ClickCase kClickCases[] = {
    {"View", &TitleBar::viewButton, SIGNAL(viewMenuRequested(QPoint))},
    {"Camera", &TitleBar::cameraButton, SIGNAL(cameraMenuRequested(QPoint, bool))},
    {"Projection", &TitleBar::projectionButton, SIGNAL(projectionMenuRequested(QPoint))},
    {"Zoom", &TitleBar::zoomButton, SIGNAL(zoomMenuRequested(QPoint, bool))},
    {"CloudMode", &TitleBar::displayModeButton, SIGNAL(displayModeMenuRequested(QPoint))},
    {"ModelMode", &TitleBar::modelDisplayModeButton, SIGNAL(modelDisplayModeMenuRequested(QPoint))},
    {"Link", &TitleBar::linkButton, SIGNAL(linkMenuRequested(QPoint))},
    {"Section", &TitleBar::removeCS, SIGNAL(crossSectionMenuRequested(QPoint))},
};

class TitleBarClicks : public ViewControlsTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(TitleBarClicks, AskForTheirMenuUnderTheButton)
{
    // More than one viewport brings in the link button and the section id its own button, so that
    // each case of the table finds its button shown.
    window.viewports = 3;
    window.sections << 3;
    // The four numbers are the left, bottom, right and top edges, not a size: this view is 1300
    // wide and its top lies at 350.
    ViewPtr view = makeView(Viewport(100, 50, 1400, 350, 3, 1));
    controls.setViewWindowHeight(500);
    paint(*view);
    const QPushButton* button = (*controls.titleBar(3)).*GetParam().button;
    ASSERT_FALSE(button->isHidden());
    QSignalSpy spy(&controls, GetParam().signal);
    EXPECT_EQ(controls.getLastDataPointViewId(), 1);
    EXPECT_TRUE(clickButton(3, button));
    ASSERT_EQ(spy.size(), 1);
    // Viewports count y upwards and the point counts it downwards, so the view's top is at 500 -
    // 350 = 150 and the menu is asked for at 152. In x the view's left edge, 100, is added to the
    // button's place on the bar.
    EXPECT_EQ(spy.at(0).at(0).toPoint(), QPoint(100 + button->x() + 2, 500 - 350 + 2));
    EXPECT_EQ(controls.getLastDataPointViewId(), 3);
}

INSTANTIATE_TEST_SUITE_P(Buttons, TitleBarClicks, ::testing::ValuesIn(kClickCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ViewControlsTest, TheCurrentViewTakesTheLockMarksWithoutAnId)
{
    ViewPtr one = makeView(Viewport(0, 0, 800, 300, 1, 0));
    ViewPtr three = makeView(Viewport(0, 0, 800, 300, 3, 1));
    // Locked on the camera before the first paint, so the mark on the button can only come from
    // that paint.
    three->camera->lockZoom(true);
    paint(*one);
    paint(*three);
    const TitleBar& barOne = *controls.titleBar(1);
    const TitleBar& barThree = *controls.titleBar(3);
    EXPECT_FALSE(barThree.cameraButton->property("rotationLocked").toBool());
    EXPECT_TRUE(barThree.zoomButton->property("zoomLocked").toBool()) << "taken from the camera";

    QSignalSpy camera(&controls, &ViewControls::cameraMenuRequested);
    // The click is needed for more than its signal: it makes view 3 the current one, which is the
    // view lockCameraButton() without an id acts on.
    ASSERT_TRUE(clickButton(3, barThree.cameraButton));
    ASSERT_EQ(camera.size(), 1);
    EXPECT_FALSE(camera.at(0).at(1).toBool());
    controls.lockCameraButton();
    EXPECT_TRUE(barThree.cameraButton->property("rotationLocked").toBool());
    // A style sheet rule that selects by a property is not applied again when the property
    // changes. Setting a sheet, here just an empty comment, makes Qt style the button anew.
    EXPECT_EQ(barThree.cameraButton->styleSheet(), "/**/");
    EXPECT_FALSE(barOne.cameraButton->property("rotationLocked").toBool());

    controls.unlockZoomButton(3);
    // No paint lies between the call and this check, so the mark has to change at once.
    EXPECT_FALSE(barThree.zoomButton->property("zoomLocked").toBool());
    controls.lockZoomButton(1);
    EXPECT_TRUE(barOne.zoomButton->property("zoomLocked").toBool());
    controls.lockCameraButton(4); // no title bar: nothing happens
}

TEST_F(ViewControlsTest, TheCloseButtonTakesEventsRightOfItsLeftEdge)
{
    ViewPtr view = makeView(Viewport(0, 0, 500, 300, 2, 1));
    paint(*view);
    // The close button sits at the right end, so its left edge is the view's width less its own.
    const int closeLeft = 500 - controls.titleBar(2)->closeButtonRootWidget->width();
    QSignalSpy closed(&controls, &ViewControls::viewCloseRequested);

    // The result of this click is left open; only the close signal and the log are checked.
    click(2, QPoint(closeLeft, 10));
    EXPECT_EQ(closed.size(), 0) << "the edge itself belongs to the buttons' form";
    EXPECT_TRUE(window.log.isEmpty());

    EXPECT_TRUE(click(2, QPoint(closeLeft + 1, 10)));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(controls.getLastDataPointViewId(), 2);
    EXPECT_EQ(window.log, QStringList{"renderAll"});

    // Without a title bar nothing closes, yet every view is drawn again; the section slot
    // acts only for a view with a bar.
    controls.closeButtonClicked(4);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(window.log, (QStringList{"renderAll", "renderAll"}));
    controls.removeCrossSectionCLicked(4);
    controls.removeCrossSectionCLicked(2);
    EXPECT_EQ(window.log.last(), "removeSection 2");
    // Two renderAll and one removeSection: the section call for view 4 left no entry.
    EXPECT_EQ(window.log.size(), 3);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // False means not taken, so the caller can pass the press on to something else.
    EXPECT_FALSE(controls.mousePressEvent(&press, 4));
}

TEST_F(ViewControlsTest, MoreButtonReportsTheHiddenButtons)
{
    window.viewports = 2;
    ViewPtr view = makeView(Viewport(0, 0, 800, 300, 1, 0));
    view->camera->lockRotation(true);
    paint(*view);
    const TitleBar& bar = *controls.titleBar(1);
    // Just room for the view and camera buttons.
    view->setViewport(Viewport(0, 0,
                               bar.closeButtonRootWidget->width() + TitleBar::buttonWidth(bar.viewButton)
                                   + TitleBar::buttonWidth(bar.cameraButton)
                                   + TitleBar::buttonWidth(bar.showHiddenMenuButton) + 1,
                               300, 1, 0));
    // The camera button leaves the width of ">>" plus one pixel and stays; the projection button
    // no longer fits, and everything after it is hidden too.
    ASSERT_EQ(paint(*view), (QStringList{"view", "camera", ">>"}));
    QSignalSpy spy(&controls, &ViewControls::showHiddenButtonsMenuRequested);
    ASSERT_TRUE(clickButton(1, bar.showHiddenMenuButton));
    ASSERT_EQ(spy.size(), 1);
    const QList<QVariant> args = spy.at(0);
    // args[0] is the point for the menu, so the ten flags start at index 1.
    const QList<bool> flags{args[1].toBool(), args[2].toBool(), args[3].toBool(), args[4].toBool(), args[5].toBool(),
                            args[6].toBool(), args[7].toBool(), args[8].toBool(), args[9].toBool(), args[10].toBool()};
    // view, camera, projection, zoom, link, cloud mode, model mode hidden; rotation lock,
    // zoom lock; section hidden.
    EXPECT_EQ(flags, (QList<bool>{false, false, true, true, true, true, true, true, false, true}));
}

// --- overlays ---

class ViewOverlays : public ViewControlsTest {
protected:
    // The 16 numbers of the last transformation the engine was given.
    QList<double> lastTransformation() const
    {
        // Searched from the end, because the engine records each transformation and the latest one
        // is in force.
        for (auto it = engine.calls.crbegin(); it != engine.calls.crend(); ++it)
            if (it->startsWith("setTransformation ")) {
                QList<double> m;
                for (const QString& n : it->split(' ').mid(1))
                    m << n.toDouble();
                return m;
            }
        // apply() reads its numbers without checking the size, so this empty answer must not reach
        // it; a render has to come first.
        return {};
    }
    static CVector3d apply(const QList<double>& m, const CVector3d& v)
    {
        // The numbers are stored column by column, with the shift at 12 to 14. The fourth row is
        // ignored, which is right only for transformations without perspective.
        return {m[0] * v.m_X + m[4] * v.m_Y + m[8] * v.m_Z + m[12], m[1] * v.m_X + m[5] * v.m_Y + m[9] * v.m_Z + m[13],
                m[2] * v.m_X + m[6] * v.m_Y + m[10] * v.m_Z + m[14]};
    }
};

TEST_F(ViewOverlays, ProgressBarsShowOnlyWhileRenderingIsUnderway)
{
    // The cube is drawn with triangles too and would mix with the bar's fill.
    controls.setCubeVisibility(false);
    ViewPtr view = makeView(Viewport(0, 0, 400, 300, 1, 0));
    view->setModelRenderingProgress(0.5f);
    controls.render(engine, *view);
    ASSERT_EQ(engine.drawsOf(RecordingRenderingEngine::Lines).size(), 1u) << "the model bar only";
    const auto outline = engine.drawsOf(RecordingRenderingEngine::Lines)[0];
    // Draws count primitives, not vertices: four lines make the frame, and the two triangles of
    // the fill below have six vertices.
    EXPECT_EQ(outline.count, 4);
    EXPECT_FLOAT_EQ(outline.x(0), 310.0f);
    EXPECT_FLOAT_EQ(outline.y(0), 270.0f);
    EXPECT_FLOAT_EQ(outline.x(1), 350.0f);
    const auto fill = engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_EQ(fill[0].count, 2);
    float right = 0.0f;
    // Takes the rightmost vertex, so the order of the vertices does not matter: 310 + 0.5 * 40 =
    // 330.
    for (int i = 0; i < 6; ++i)
        right = std::max(right, fill[0].x(i));
    EXPECT_FLOAT_EQ(right, 330.0f) << "half of the 40 pixels";
    EXPECT_EQ(fill[0].color(0), QColor(Qt::white));

    for (float done : {0.0f, 1.0f}) {
        // The record grows from render to render; without this the draws of the earlier frame
        // would still be counted.
        engine.clearRecord();
        view->setModelRenderingProgress(done);
        view->setRenderResultId(0, done);
        controls.render(engine, *view);
        EXPECT_TRUE(engine.draws.empty()) << "progress " << done;
    }
}

TEST_F(ViewOverlays, CubeTurnsWithTheCameraSeventyPixelsFromTheRightEdge)
{
    ViewPtr view = makeView(Viewport(0, 0, 400, 300, 1, 0));
    controls.render(engine, *view);
    // One unit is 70 pixels here, so the window runs from -330 to 70 pixels across and from -220
    // to 80 upwards. Its zero point, the cube's centre, thus lies 70 pixels from the right edge
    // and 80 below the top. The values are cast to float because the comparison is between texts
    // and the digits have to agree.
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("setOrthoProjection %1 %2 %3 %4 1 700")
                                          .arg(float((70 - 400) / 70.0))
                                          .arg(float(70 / 70.0))
                                          .arg(float((80 - 300) / 70.0))
                                          .arg(float(80 / 70.0))))
        << engine.calls.join('\n').toStdString();
    const auto cube = engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(cube.size(), 1u);
    EXPECT_EQ(cube[0].count, 12);
    EXPECT_TRUE(cube[0].depthTest);
    // Looking down, the top face turns to the eye: its centre sits 0.34 nearer than the
    // cube's centre, 70 units in front of the eye.
    const CVector3d top = apply(lastTransformation(), CVector3d(0, 0, 1));
    EXPECT_NEAR(top.m_X, 0.0, 1e-9);
    EXPECT_NEAR(top.m_Y, 0.0, 1e-9);
    // The eye looks along negative z, so the nearer point has the larger value: -69.66 against
    // -70.
    EXPECT_NEAR(top.m_Z, -70.0 + 0.34, 1e-9);
    EXPECT_EQ(engine.calls.filter("createTexture").size(), 1);

    // A perspective camera: frustum of depth 50; the texture stays.
    engine.clearRecord();
    view->camera->setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    view->setViewport(Viewport(0, 0, 600, 500, 1, 0));
    controls.render(engine, *view);
    // The near plane is at 1 and the cube 50 away, so at the cube one unit is one pixel. The view
    // is now 600 by 500, which puts the centre at 530, 420.
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("setFrustumProjection %1 %2 %3 %4 1 500")
                                          .arg(float((70 - 600) / 50.0))
                                          .arg(float(70 / 50.0))
                                          .arg(float((80 - 500) / 50.0))
                                          .arg(float(80 / 50.0))));
    EXPECT_NEAR(apply(lastTransformation(), CVector3d(0, 0, 1)).m_Z, -50.0 + 17.0, 1e-9);
    EXPECT_TRUE(engine.calls.filter("createTexture").isEmpty());
}

TEST_F(ViewOverlays, AxesNameTheCompassAroundTheGlyph)
{
    controls.setCubeVisibility(false);
    controls.setAxesVisibility(true);
    ViewPtr view = makeView(Viewport(0, 0, 400, 300, 1, 0));
    controls.render(engine, *view);
    const auto axes = engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(axes.size(), 1u);
    // Fifteen lines have thirty vertices, ten to an axis, so vertices 0, 10 and 20 are each the
    // first of a new colour.
    EXPECT_EQ(axes[0].count, 15);
    EXPECT_EQ(axes[0].color(0), QColor(Qt::red));
    EXPECT_EQ(axes[0].color(10), QColor(Qt::green));
    EXPECT_EQ(axes[0].color(20), QColor(Qt::blue));
    // Looking down: west left, east right, south below, north above the centre (330, 220).
    QStringList printed;
    for (const TextToPrint& t : engine.texts)
        printed << QStringLiteral("%1 %2 %3").arg(t.text).arg(t.x).arg(t.y);
    // The centre is (400 - 70, 300 - 80). Each letter has its own offset from it: W starts 67 to
    // the left and E 60 to the right, S lies 67 below and N 78 above. The order of printing is
    // checked as well.
    EXPECT_EQ(printed, (QStringList{"W 263 226", "E 390 226", "S 327 153", "N 327 298"}));
}

} // namespace

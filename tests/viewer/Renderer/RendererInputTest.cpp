// Mouse and wheel input: presses near a border land on it and drag the split, title-bar
// events reach the view controls in their own coordinates, view events reach the function
// stack in window coordinates, and the wheel zooms the view under the pointer.
#include "RendererTestSupport.h"
#include "support/WaitFor.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace {

// Widget coordinates (origin top left) of window pixel (x, y) for a press, move or release.
QMouseEvent mouse(QEvent::Type type, int x, int y, int height, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Window y counts up from the bottom row and widget y down from the top one: in a window 623
    // high, y 300 becomes 322 and y 610 becomes 12.
    const QPointF pos(x, height - 1 - y);
    return QMouseEvent(type, pos, pos, button, button, modifiers);
}

QWheelEvent wheel(int x, int y, int height, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  bool horizontal = false)
{
    const QPointF pos(x, height - y);
    // A horizontal turn puts the delta into x and leaves y at 0, so a handler that reads only the
    // vertical angle would see no turn at all.
    return QWheelEvent(pos, pos, QPoint(), horizontal ? QPoint(delta, 0) : QPoint(0, delta), Qt::NoButton, modifiers,
                       Qt::NoScrollPhase, false);
}

} // namespace

class RendererInput : public RendererTest {
protected:
    // The x of the one-pixel line between views 1 and 2.
    int borderX()
    {
        // Scans the row at height 300 from the left for the first pixel that belongs to no view,
        // reported as id 0. The window has to be split side by side first; if no such pixel is
        // found the result is -1, which callers have to rule out.
        for (int x = 0; x < 800; ++x)
            if (renderer->getViewportSplitter().getViewportAt(x, 300).getId() == 0)
                return x;
        return -1;
    }
};

TEST_F(RendererInput, PressNearAVerticalBorderDragsTheSplit)
{
    splitInTwo();
    const int border = borderX();
    ASSERT_GT(border, 0);
    QSignalSpy onBorder(renderer.get(), qOverload<BorderType>(&Renderer::cursorOnBorder));
    // Two pixels left of the line is still inside view 1, so this press depends on the border's
    // catch range and not on hitting the line itself.
    QMouseEvent press = mouse(QEvent::MouseButtonPress, border - 2, 300, 623);
    // The press starts a drag although it returns false. The empty stack log below shows that the
    // tool was not given the press as a data point.
    EXPECT_FALSE(renderer->mousePressEvent(&press));
    ASSERT_EQ(onBorder.size(), 1);
    EXPECT_EQ(onBorder.first().at(0).value<BorderType>(), Vertical);
    EXPECT_TRUE(stack.log.isEmpty());

    // The pointer goes to x 300, well left of the border, so the right edge of view 1 has to
    // shrink with it.
    QMouseEvent move = mouse(QEvent::MouseMove, 300, 300, 623);
    EXPECT_TRUE(renderer->mouseMoveEvent(&move));
    EXPECT_LT(viewportOf(1).getXMax(), border); // the split followed the pointer

    QMouseEvent release = mouse(QEvent::MouseButtonRelease, 300, 300, 623);
    renderer->mouseReleaseEvent(&release);
    const int moved = viewportOf(1).getXMax();
    // A further move without a button press in between: if the release had not ended the drag, the
    // edge would now follow to x 200.
    QMouseEvent after = mouse(QEvent::MouseMove, 200, 300, 623);
    renderer->mouseMoveEvent(&after);
    EXPECT_EQ(viewportOf(1).getXMax(), moved); // the drag has ended
}

TEST_F(RendererInput, PressAtTheWindowEdgeIsConsumed)
{
    // One pixel from the window's left side there is no second view to resize. The press is
    // reported as used, yet no tool hears of it.
    QMouseEvent edge = mouse(QEvent::MouseButtonPress, 1, 300, 623);
    EXPECT_TRUE(renderer->mousePressEvent(&edge));
    EXPECT_TRUE(stack.log.isEmpty());
}

TEST_F(RendererInput, ViewEventsGoToTheFunctionStackAndOtherButtonsAreNotUsed)
{
    QMouseEvent press = mouse(QEvent::MouseButtonPress, 100, 200, 623);
    EXPECT_TRUE(renderer->mousePressEvent(&press));
    // The event held widget y 622 - 200 = 422; the stack receives 200 again, so the renderer turns
    // the position back into window coordinates before passing it on.
    EXPECT_EQ(stack.log.first(), "dataPointBegin 100 200 view 1");
    EXPECT_EQ(renderer->getLastClickViewId(), 1);

    QMouseEvent middle = mouse(QEvent::MouseButtonPress, 100, 200, 623, Qt::MiddleButton);
    EXPECT_FALSE(renderer->mousePressEvent(&middle));
    QMouseEvent middleUp = mouse(QEvent::MouseButtonRelease, 100, 200, 623, Qt::MiddleButton);
    EXPECT_FALSE(renderer->mouseReleaseEvent(&middleUp));
    // endRotateMode has been logged by now although no Ctrl press began a rotation, so the call
    // reaches the stack without a matching start and the stack has to accept that.
    EXPECT_TRUE(stack.log.contains("endRotateMode"));
}

TEST_F(RendererInput, TitleBarEventsReachTheControlsInTitleBarCoordinates)
{
    QMouseEvent press = mouse(QEvent::MouseButtonPress, 50, 610, 623);
    EXPECT_TRUE(renderer->mousePressEvent(&press));
    // Window y 610 is widget y 12; the title bar's top is at widget y 0.
    EXPECT_EQ(controls.log.last(), "titleBarEvent 1 50 12");
}

TEST_F(RendererInput, WheelZoomsTowardsThePointerByAThirdOfThePowerOfAStep)
{
    ViewPtr view = renderer->getView(1);
    view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    const double before = view->camera->getFrustum();
    // A delta of -120 is one wheel step. It multiplies the frustum by the cube root of 0.7, about
    // 0.888, so the view shows a smaller area and zooms in.
    QWheelEvent in = wheel(400, 300, 623, -120);
    EXPECT_TRUE(renderer->wheelEvent(&in));
    EXPECT_NEAR(view->camera->getFrustum() / before, std::pow(0.7, 1.0 / 3.0), 1e-9);

    // The setting is read when the event arrives, so the same delta now widens the frustum by 1 /
    // 0.888, about 1.126. It is set back at once so that the next wheel event has its usual sense.
    appstate.mouseWheelInverted = true;
    const double mid = view->camera->getFrustum();
    QWheelEvent inverted = wheel(400, 300, 623, -120);
    renderer->wheelEvent(&inverted);
    appstate.mouseWheelInverted = false;
    EXPECT_NEAR(view->camera->getFrustum() / mid, 1.0 / std::pow(0.7, 1.0 / 3.0), 1e-9);

    // Height 610 lies in the title bar above the view, where the wheel has nothing to zoom and the
    // event is reported as unused.
    QWheelEvent onTitle = wheel(400, 610, 623, -120);
    EXPECT_FALSE(renderer->wheelEvent(&onTitle));
}

TEST_F(RendererInput, LeavingHidesTheCrossHair)
{
    // The event is null in both calls, so leaveEvent may not read it: the answer comes from the
    // cross-hair setting alone.
    EXPECT_FALSE(renderer->leaveEvent(nullptr));
    renderer->setHaircrossEnabled(true);
    EXPECT_TRUE(renderer->leaveEvent(nullptr));
}

TEST_F(RendererInput, CoordinatesOfAnEventAreFilledFromItsView)
{
    ViewPtr view = renderer->getView(1);
    view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    QSignalSpy text(renderer.get(), &Renderer::cursorCoordsChanged);
    FunctionCoords coords;
    coords.x = 400;
    coords.y = 300;
    // The caller sets only x and y; updateCoords looks up the view through the viewport and fills
    // in the rest. One call also sends the cursor text exactly once.
    renderer->updateCoords(coords, viewportOf(1));
    EXPECT_EQ(coords.viewportId, 1);
    EXPECT_EQ(coords.view, view.data());
    EXPECT_EQ(coords.vx, 400);
    EXPECT_GT(coords.pixelSize, 0.0);
    EXPECT_EQ(text.size(), 1);
}

// WMS maps and model buffers, logging what they are asked.
class FakeLayers : public IWmsLayer, public NullModelLayer {
public:
    // Drawing is left out of the log, so an exact comparison of the log sees only requests and
    // blocks.
    void render(View&, RenderingEngine&) override {}
    void requestNewMap(View& view) override { log << QStringLiteral("map %1").arg(view.getViewId()); }
    void blockServerRequests(bool blocked) override { log << QStringLiteral("blockMaps %1").arg(blocked); }
    void prepare(View& view) override { log << QStringLiteral("buffers %1").arg(view.getViewId()); }
    void blockNewBufferRequests(bool blocked) override { log << QStringLiteral("blockBuffers %1").arg(blocked); }
    // Both interfaces write to this one list, which makes the order between map and buffer calls
    // comparable.
    QStringList log;
};

TEST_F(RendererInput, WheelZoomsHoldTheLayersBackUntilTheViewAndItsFollowersSettle)
{
    splitInTwo();
    FakeLayers layers;
    RendererNeighbours parts = renderer->getNeighbours();
    // The same object serves as both neighbours, so the renderer calls it through two interfaces.
    parts.wms = &layers;
    parts.models = &layers;
    renderer->setNeighbours(parts);
    // linkView1 acts on the current view: view 2 becomes the follower of view 1, and a wheel step
    // over view 1 concerns both.
    controls.current = 2;
    renderer->linkView1();
    // Linking may already have asked the layers for something; the log has to start empty for the
    // exact comparison below.
    layers.log.clear();

    QWheelEvent step = wheel(100, 300, 623, 120);
    EXPECT_TRUE(renderer->wheelEvent(&step));
    EXPECT_TRUE(layers.log.contains("blockMaps 1"));
    EXPECT_TRUE(layers.log.contains("blockBuffers 1"));
    // During the zoom the layers are only blocked. A map asked for now would be out of date at the
    // next step.
    EXPECT_FALSE(layers.log.contains("map 1"));
    layers.log.clear();

    // "buffers 2" is the last entry of the expected sequence, so waiting for it means the whole
    // sequence is there to compare.
    VX_EXPECT_WITHIN(15000, layers.log.contains("buffers 2")); // 400 ms after the last step
    // Both blocks are lifted before the first request, since a request made earlier would meet a
    // blocked layer. The zoomed view comes first and its follower second, each with its map before
    // its buffers.
    EXPECT_EQ(layers.log, (QStringList{"blockBuffers 0", "blockMaps 0", "map 1", "buffers 1", "map 2", "buffers 2"}));
    // The layers object is local to this test while the renderer belongs to the fixture, so the
    // renderer has to let go of its pointers before the object is destroyed.
    renderer->setNeighbours(RendererNeighbours{&stack, &fakeParts, nullptr, &fakeParts});
}

TEST_F(RendererInput, PressJustBelowAHorizontalBorderDragsItUpAndDown)
{
    ASSERT_TRUE(renderer->getViewportSplitter().splitAt(400, 300, TopBottom));
    // The one-pixel line under the upper view: neither a view nor a title bar.
    int border = -1;
    // Comes down from the top row of the upper view. A title bar also has no view under it, so the
    // second lookup is needed to tell the border line from the strip below it.
    for (int y = 599; y > 0 && border < 0; --y)
        if (renderer->getViewportSplitter().getViewportAt(400, y).getId() == 0
            && renderer->getViewportSplitter().getViewportWithTitleBarAt(400, y).getId() == 0)
            border = y;
    ASSERT_GT(border, 0);
    // Going 40 pixels down passes the lower view's title bar, which is 23 high, and lands well
    // inside the view itself.
    const int lower = renderer->getViewportSplitter().getViewportAt(400, border - 40).getId();
    ASSERT_GT(lower, 0);
    QSignalSpy onBorder(renderer.get(), qOverload<BorderType>(&Renderer::cursorOnBorder));
    QMouseEvent press = mouse(QEvent::MouseButtonPress, 400, border - 2, 623); // in the title bar below it
    EXPECT_TRUE(renderer->mousePressEvent(&press));
    ASSERT_EQ(onBorder.size(), 1);
    EXPECT_EQ(onBorder.first().at(0).value<BorderType>(), Horizontal);
    // Up by 40 pixels from the line, which moves the border into the upper view and makes the
    // lower one taller.
    QMouseEvent move = mouse(QEvent::MouseMove, 400, border + 40, 623);
    EXPECT_TRUE(renderer->mouseMoveEvent(&move));
    EXPECT_GT(viewportOf(lower).getYMax(), border); // the lower view grew upwards
    QMouseEvent release = mouse(QEvent::MouseButtonRelease, 400, border + 40, 623);
    renderer->mouseReleaseEvent(&release);
    // The whole gesture stayed with the splitter: press, move and release reached no tool.
    EXPECT_TRUE(stack.log.isEmpty());
}

TEST_F(RendererInput, PressOnABorderAtTheHeightOfTheTitleBarsDragsItSideways)
{
    splitInTwo();
    const int x = borderX();
    QSignalSpy onBorder(renderer.get(), qOverload<BorderType>(&Renderer::cursorOnBorder));
    // Height 610 is in the title strips and x is on the line between them. The border has to win
    // here, or the press would go to a title bar instead of starting a drag.
    QMouseEvent onTitles = mouse(QEvent::MouseButtonPress, x, 610, 623);
    EXPECT_TRUE(renderer->mousePressEvent(&onTitles));
    ASSERT_EQ(onBorder.size(), 1);
    EXPECT_EQ(onBorder.first().at(0).value<BorderType>(), Vertical);
    QMouseEvent drag = mouse(QEvent::MouseMove, x - 100, 610, 623);
    EXPECT_TRUE(renderer->mouseMoveEvent(&drag));
    EXPECT_LT(viewportOf(1).getXMax(), x);
    EXPECT_TRUE(stack.log.isEmpty());
}

TEST_F(RendererInput, CtrlPressRotatesForOneGestureUnlessTheRotateToolIsOnTop)
{
    QMouseEvent press = mouse(QEvent::MouseButtonPress, 100, 200, 623, Qt::LeftButton, Qt::ControlModifier);
    renderer->mousePressEvent(&press);
    QMouseEvent release = mouse(QEvent::MouseButtonRelease, 100, 200, 623, Qt::LeftButton, Qt::ControlModifier);
    renderer->mouseReleaseEvent(&release);
    // The order matters: rotation has to be on before the press is passed on and may end only
    // after the release, so that both ends of the gesture go to the rotate tool.
    EXPECT_EQ(stack.log, (QStringList{"startRotateMode", "dataPointBegin 100 200 view 1",
                                      "dataPointEnd 100 200 view 1", "endRotateMode"}));

    stack.log.clear();
    // With the rotate tool already on top, a Ctrl press starts no second rotation and goes to that
    // tool as a plain data point.
    stack.rotateOnTop = true;
    renderer->mousePressEvent(&press);
    EXPECT_EQ(stack.log, QStringList{"dataPointBegin 100 200 view 1"});
}

// A press whose release another window or the window system took: the next press ends the
// rotation that press began, so that it goes to the tool under the rotation. A button still
// held beside the new one keeps its gesture.
TEST_F(RendererInput, APressWithoutItsReleaseIsEndedByTheNextPress)
{
    // This press gets no release, which leaves its temporary rotation running when the next press
    // arrives.
    QMouseEvent ctrl = mouse(QEvent::MouseButtonPress, 100, 200, 623, Qt::LeftButton, Qt::ControlModifier);
    renderer->mousePressEvent(&ctrl);
    stack.log.clear();
    QMouseEvent press = mouse(QEvent::MouseButtonPress, 150, 250, 623);
    renderer->mousePressEvent(&press);
    EXPECT_EQ(stack.log, (QStringList{"endRotateMode", "dataPointBegin 150 250 view 1"}));

    stack.log.clear();
    // Built by hand because mouse() names the same button as pressed and as held, while this event
    // needs the right button pressed with the left one still down. Widget y is 623 - 1 - 250 =
    // 372.
    const QPointF at(150, 623 - 1 - 250);
    QMouseEvent right(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    renderer->mousePressEvent(&right);
    EXPECT_EQ(stack.log, QStringList{"breakPointBegin 150 250 view 1"}) << "the left button is still held";
}

TEST_F(RendererInput, CentreOnPointCentresTheViewOnTheReleasedPointAfterTheTool)
{
    ViewPtr view = renderer->getView(1);
    view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    const Viewport v = viewportOf(1);
    CVector3d cameraCoords, clicked;
    // Finds the global point under window pixel (150, 420) while the camera is still in its first
    // position. unproject takes pixels relative to the view, hence the subtraction of the view's
    // corner.
    view->camera->unproject(150 - v.getXMin(), 420 - v.getYMin(), v.getWidth(), v.getHeight(), 0.0, cameraCoords,
                            clicked);
    // Precondition: the point must start off centre, or the later check for 0 would hold without
    // any move of the camera.
    ASSERT_GT(std::fabs(cameraCoords.m_X), 1e-6);

    QMouseEvent press = mouse(QEvent::MouseButtonPress, 150, 420, 623);
    QMouseEvent release = mouse(QEvent::MouseButtonRelease, 150, 420, 623);
    renderer->mousePressEvent(&press);
    renderer->mouseReleaseEvent(&release);
    const CVector3d unmoved = view->camera->getGlobalToCamera() * clicked;
    EXPECT_GT(std::fabs(unmoved.m_X), 1e-6); // off: the camera stays

    // The camera has not moved in the first gesture, so the same pixel still stands for the same
    // global point and both events can be used again.
    renderer->setCenterViewOnPoint(true);
    renderer->mousePressEvent(&press);
    renderer->mouseReleaseEvent(&release);
    const CVector3d centred = view->camera->getGlobalToCamera() * clicked;
    // In camera coordinates the middle of the view is x 0, y 0. Depth is left out, as centring
    // concerns only the two screen axes.
    EXPECT_NEAR(centred.m_X, 0.0, 1e-6);
    EXPECT_NEAR(centred.m_Y, 0.0, 1e-6);
    EXPECT_EQ(stack.log.last(), "endRotateMode");
    EXPECT_TRUE(stack.log.contains("dataPointEnd 150 420 view 1"));
}

// The wheel reads the modifiers the application holds, which key events on a window set.
class HeldModifiers {
public:
    explicit HeldModifiers(Qt::KeyboardModifiers modifiers) : m_modifiers(modifiers)
    {
        // The modifiers stay held for the life of the object, so each use sits in a block of its
        // own that ends before the next combination begins.
        QTest::keyPress(&m_window, Qt::Key_A, modifiers);
    }
    // The release names the same modifiers as the press, so that the hold ends completely. The
    // body runs before the members are destroyed, so the window still exists.
    ~HeldModifiers() { QTest::keyRelease(&m_window, Qt::Key_A, m_modifiers); }

private:
    QWindow m_window;
    Qt::KeyboardModifiers m_modifiers;
};

TEST_F(RendererInput, WheelModifiersChooseBetweenPointSizeToolAndZoom)
{
    ViewPtr view = renderer->getView(1);
    view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    QSignalSpy pointSize(renderer.get(), &Renderer::publishPointSizeChangeRequest);
    const double before = view->camera->getFrustum();
    {
        HeldModifiers alt(Qt::AltModifier);
        if (QGuiApplication::keyboardModifiers() != Qt::AltModifier)
            GTEST_SKIP() << "this platform does not report the modifiers of simulated keys";
        // The event itself carries no modifier: the Alt seen by the renderer can only come from
        // the application's state.
        QWheelEvent down = wheel(400, 300, 623, -120);
        EXPECT_TRUE(renderer->wheelEvent(&down));
        QWheelEvent up = wheel(400, 300, 623, 120);
        EXPECT_TRUE(renderer->wheelEvent(&up));
        // Qt on X11 delivers Alt+wheel as a horizontal turn, with the Alt modifier.
        QWheelEvent x11Down = wheel(400, 300, 623, -120, Qt::AltModifier, true);
        EXPECT_TRUE(renderer->wheelEvent(&x11Down));
        QWheelEvent x11Up = wheel(400, 300, 623, 120, Qt::AltModifier, true);
        EXPECT_TRUE(renderer->wheelEvent(&x11Up));
    }
    ASSERT_EQ(pointSize.size(), 4);
    // A step of -120 asks for 5 more on view 1 and a step of 120 for 5 less. The horizontal turns
    // give the same pair, so the renderer reads the delta from either axis.
    EXPECT_EQ(pointSize.at(0), (QVariantList{1, 5}));
    EXPECT_EQ(pointSize.at(1), (QVariantList{1, -5}));
    EXPECT_EQ(pointSize.at(2), (QVariantList{1, 5}));
    EXPECT_EQ(pointSize.at(3), (QVariantList{1, -5}));
    // Exact equality is intended: with Alt the wheel must not touch the camera at all.
    EXPECT_EQ(view->camera->getFrustum(), before);
    {
        HeldModifiers ctrl(Qt::ControlModifier);
        QWheelEvent step = wheel(400, 300, 623, -120);
        EXPECT_TRUE(renderer->wheelEvent(&step));
    }
    // With Ctrl the step goes to the tool with its raw delta, and the frustum again stays as it
    // was.
    EXPECT_EQ(stack.log, QStringList{"wheel -120"});
    EXPECT_EQ(view->camera->getFrustum(), before);
    {
        // Alt together with Shift is not the Alt case: the step falls through to the ordinary
        // zoom, and the count of point size requests stays at 4.
        HeldModifiers altShift(Qt::AltModifier | Qt::ShiftModifier);
        QWheelEvent step = wheel(400, 300, 623, -120);
        EXPECT_TRUE(renderer->wheelEvent(&step));
    }
    EXPECT_NEAR(view->camera->getFrustum() / before, std::pow(0.7, 1.0 / 3.0), 1e-9);
    EXPECT_EQ(pointSize.size(), 4);
}

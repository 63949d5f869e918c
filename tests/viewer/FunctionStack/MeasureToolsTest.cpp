// The distance and area tools as event sequences on the stack over one top view (0.1 world
// units a pixel, the global origin at (1000, 2000, 100)): what each phase publishes, where
// the points come from (pointer, snap answer, Shift), the profile view's render coordinates,
// the overlays and how each tool ends.
#include "ToolTestSupport.h"

#include "FunctionStack/MeasureDistanceFunction.h"
#include "FunctionStack/NewAreaFunction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the real tools through the stack with short helpers, and records what they send out: the
// outputs in the context, the prompts and the id of the latest snap request here.
class MeasureTools : public ::testing::Test {
protected:
    MeasureTools()
    {
        // The stack is started before the signals are connected, so the prompts hold only what
        // comes after the start.
        ctx.startStack();
        QObject::connect(ctx.stack.get(), &FunctionStack::statusMessageSignal, ctx.stack.get(),
                         [this](const QString& text) { prompts << text; });
        // snapTo() needs this id, because the stack passes on only the answer to the latest
        // request. A move must therefore come before any snapTo().
        QObject::connect(ctx.stack.get(), &FunctionStack::snapStarted, ctx.stack.get(),
                         [this](const SnapRequest& r) { lastSnapId = r.snapId; });
    }
    TwoLevelFunctionStack& stack() { return *ctx.stack; }
    bool move(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        return stack().dynamicUpdate(x, y, mods, ctx.viewport());
    }
    bool press(int x, int y) { return stack().dataPointBegin(x, y, ctx.viewport()); }
    // The move comes first since a press has no modifiers of its own, and Shift has to be on
    // record by then. That move also makes a new snap request, so a test that wants to click on a
    // snapped point has to use press() after snapTo() instead.
    bool click(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        move(x, y, mods);
        return press(x, y);
    }
    // Just the press of the right button, with no move before it, so the tool gets no extra
    // pointer event.
    void rclick(int x, int y) { stack().breakPointBegin(x, y, ctx.viewport()); }
    // The answer of the snapper to the latest pointer move.
    void snapTo(const CVector3d& p) { stack().snapResult(lastSnapId, p); }
    // The pointer on the view's stable depth, and the picked scene point, at a pixel.
    CVector3d stableAt(int x, int y)
    {
        // This is a real move: the tool on top receives it and may publish, so calling it to read
        // a coordinate also advances the test.
        move(x, y);
        return stack().getFunctionParams().stableGlobalCoords;
    }
    CVector3d pickAt(int x, int y)
    {
        // Read right after the move and before any answer, because an accepted answer overwrites
        // globalCoords with the snapped point.
        move(x, y);
        return stack().getFunctionParams().globalCoords;
    }
    // Gives an empty map both when nothing was published and when the last output was empty. Tests
    // that must tell the two apart compare the number of outputs.
    FunctionOutputValues lastOutput() const { return ctx.outputs.isEmpty() ? FunctionOutputValues() : ctx.outputs.last().second; }
    // Joins the three keys of a point, for example startPointX, startPointY and startPointZ. A
    // missing key counts as 0, so the presence of the keys has to be checked separately.
    CVector3d point(const FunctionOutputValues& v, const QString& name) const
    {
        return {v.value(name + "X").toDouble(), v.value(name + "Y").toDouble(), v.value(name + "Z").toDouble()};
    }
    // The cast gives null when another tool is on top. The tests use the result without checking
    // it, so they call this only while their tool is still there.
    template <class Tool>
    QSharedPointer<Tool> top()
    {
        return stack().functionAt(stack().size() - 1).template dynamicCast<Tool>();
    }

    FakeContext ctx{400, 300};
    QStringList prompts;
    int lastSnapId = 0;
};

void expectNear(const CVector3d& a, const CVector3d& b, double eps = 1e-9)
{
    EXPECT_NEAR(a.m_X, b.m_X, eps);
    EXPECT_NEAR(a.m_Y, b.m_Y, eps);
    EXPECT_NEAR(a.m_Z, b.m_Z, eps);
}

} // namespace

// --- distance ---

TEST_F(MeasureTools, DistanceGoesThroughItsPhasesAndPublishesWhatEachShows)
{
    stack().startMeasureDistanceFunction();
    EXPECT_TRUE(ctx.shell.calls.contains("funcName Distance"));
    EXPECT_EQ(ctx.views.cursors.last(), MeasureDistanceCursor);
    EXPECT_EQ(ctx.toolNames().last(), "Measure distance");
    EXPECT_EQ(prompts.last(), "Select start point");

    // The start point follows the pointer: only its three keys.
    const CVector3d a = stableAt(100, 100);
    EXPECT_EQ(ctx.outputs.last().first, "MeasureDistanceFunction");
    // The whole key list is compared, so publishing an end point or a distance too early would
    // fail.
    EXPECT_EQ(lastOutput().keys(), QStringList({"startPointX", "startPointY", "startPointZ"}));
    expectNear(point(lastOutput(), "startPoint"), a + ctx.origin);

    EXPECT_TRUE(press(100, 100));
    EXPECT_EQ(top<MeasureDistanceFunction>()->getMode(), MeasureDistanceFunction::DefineSecondPoint);
    EXPECT_EQ(prompts.last(), "Select end point");

    // The whole measurement follows the pointer.
    const CVector3d b = stableAt(130, 140);
    FunctionOutputValues v = lastOutput();
    EXPECT_EQ(v.size(), 12);
    expectNear(point(v, "startPoint"), a + ctx.origin);
    expectNear(point(v, "endPoint"), b + ctx.origin);
    expectNear(point(v, "delta"), b - a);
    // 30 pixels give 3, 40 give 4, and the root of 9 + 16 is 5. Both points lie at the same stable
    // depth, so the slope distance is the same and the vertical one is 0.
    EXPECT_NEAR(v.value("horizontalDistance").toDouble(), 5.0, 1e-9) << "30 by 40 pixels of 0.1";
    EXPECT_NEAR(v.value("slopeDistance").toDouble(), 5.0, 1e-9);
    EXPECT_NEAR(v.value("verticalDistance").toDouble(), 0.0, 1e-9);

    EXPECT_TRUE(press(130, 140));
    EXPECT_EQ(top<MeasureDistanceFunction>()->getMode(), MeasureDistanceFunction::Display);
    EXPECT_EQ(prompts.last(), "RMB to restart measure");

    // Display: moves and clicks publish nothing and only repaint.
    const qsizetype published = ctx.outputs.size();
    const int repaints = ctx.views.repaints;
    // In this phase the tool reports the events as not taken, but the picture is still repainted.
    EXPECT_FALSE(move(300, 200));
    EXPECT_FALSE(press(300, 200));
    EXPECT_EQ(ctx.outputs.size(), published);
    EXPECT_GT(ctx.views.repaints, repaints);
    EXPECT_EQ(top<MeasureDistanceFunction>()->getMode(), MeasureDistanceFunction::Display);

    // A right click restarts with an empty output; a second one leaves the tool.
    rclick(300, 200);
    // The restart does publish, but an empty map, so the count rises by one. That is what makes
    // the distance window empty its fields.
    EXPECT_TRUE(lastOutput().isEmpty());
    EXPECT_EQ(ctx.outputs.size(), published + 1);
    EXPECT_EQ(top<MeasureDistanceFunction>()->getMode(), MeasureDistanceFunction::DefineFirstPoint);
    EXPECT_EQ(prompts.last(), "Select start point");
    // Fetched while the tool is still on top; after the next right click the cast in top() would
    // give null.
    const QString name = top<MeasureDistanceFunction>()->getName();
    EXPECT_FALSE(ctx.endedTools.contains(name));
    rclick(300, 200);
    EXPECT_EQ(ctx.endedTools.count(name), 1) << "ended, its helper window with it";
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

TEST_F(MeasureTools, DistanceOfAVerticalSegmentAndOfTwoEqualPoints)
{
    stack().startMeasureDistanceFunction();
    click(100, 100);
    // The same pixel again: every part is zero.
    move(100, 100);
    // Equal points must give plain zeros in each part, with no division by the length spoiling
    // them, so the comparison is exact.
    FunctionOutputValues v = lastOutput();
    for (const char* key : {"deltaX", "deltaY", "deltaZ", "slopeDistance", "horizontalDistance", "verticalDistance"})
        EXPECT_EQ(v.value(key).toDouble(), 0.0) << key;

    // A snap answer straight above the start: horizontal 0, slope = vertical.
    const CVector3d a = point(v, "startPoint") - ctx.origin;
    // It answers the move just made, and the tool publishes again from the answer alone, without
    // another pointer event.
    snapTo(a + CVector3d(0, 0, 7.5));
    v = lastOutput();
    EXPECT_NEAR(v.value("horizontalDistance").toDouble(), 0.0, 1e-12);
    EXPECT_NEAR(v.value("verticalDistance").toDouble(), 7.5, 1e-12);
    EXPECT_NEAR(v.value("slopeDistance").toDouble(), 7.5, 1e-12);
    EXPECT_NEAR(v.value("deltaZ").toDouble(), 7.5, 1e-12);
}

TEST_F(MeasureTools, DistanceWithShiftTurnsTheEndOntoTheNearestAxisOrDiagonal)
{
    stack().startMeasureDistanceFunction();
    const CVector3d a = stableAt(100, 100);
    press(100, 100);
    struct Case {
        int x, y;
        CVector3d direction; // of the turned segment in the top view's plane
    };
    // From the start at (100, 100) the three pointers lie 100 by 20, 80 by 70 and 10 by 150 pixels
    // away, at about 11, 41 and 86 degrees. The nearest steps of 45 degrees are 0, 45 and 90. The
    // start stays fixed, so the cases do not build on each other.
    for (const Case& c : {Case{200, 120, {1, 0, 0}}, Case{180, 170, {1, 1, 0}}, Case{110, 250, {0, 1, 0}}}) {
        move(c.x, c.y, Qt::ShiftModifier);
        const FunctionOutputValues v = lastOutput();
        const CVector3d end = point(v, "endPoint") - ctx.origin;
        const CVector3d d = end - a;
        // The cross product is 0 when the segment is parallel to the expected direction, whatever
        // its length.
        EXPECT_NEAR(d.m_X * c.direction.m_Y - d.m_Y * c.direction.m_X, 0.0, 1e-6) << c.x << "," << c.y;
        // The delta and the distance must belong to the turned end, not to the pointer.
        EXPECT_NEAR(v.value("deltaX").toDouble(), d.m_X, 1e-9);
        EXPECT_NEAR(v.value("horizontalDistance").toDouble(), std::hypot(d.m_X, d.m_Y), 1e-9);
    }
    // Pressed without a new move, so the Shift of the last case is still on record and the end
    // lands straight above or below the start in the plan.
    press(110, 250);
    const CVector3d end = point(lastOutput(), "endPoint") - ctx.origin;
    EXPECT_NEAR(end.m_X, a.m_X, 1e-6) << "the published end is the turned point";
}

// The distance tool holds on to a snapped point across later moves, unlike the area tool below,
// whose next move goes back to the pointer.
TEST_F(MeasureTools, DistanceKeepsTheLastSnapAnswerOverEmptySpaceForMovesAndClicks)
{
    stack().startMeasureDistanceFunction();
    click(100, 100);
    move(150, 150);
    const CVector3d snapped(3.0, 4.0, 5.0);
    snapTo(snapped);
    expectNear(point(lastOutput(), "endPoint"), snapped + ctx.origin);

    // Over empty space no further answer comes: the moving end stays on the snapped point,
    // and a click there, where no point lies within reach, fixes it as the dialog shows it.
    move(250, 60);
    expectNear(point(lastOutput(), "endPoint"), snapped + ctx.origin);
    // The click uses the point that is on show, not the one under the pointer at this pixel.
    press(250, 60);
    expectNear(point(lastOutput(), "endPoint"), snapped + ctx.origin);

    // The restart forgets it: the start follows the pointer again.
    rclick(250, 60);
    const CVector3d pointer = stableAt(220, 80);
    expectNear(point(lastOutput(), "startPoint"), pointer + ctx.origin);
}

TEST_F(MeasureTools, DistanceWhileTheBrokenSectionIsOnRemembersSnapsWithoutMovingThePoints)
{
    // The events of this test go to view 1, so the profile is switched on but the pointer is not
    // in its view.
    ctx.profiler.viewId = 2; // the broken section is on and shows in view 2
    ctx.shell.profileView = 2;
    stack().startMeasureDistanceFunction();
    move(100, 100);
    const qsizetype published = ctx.outputs.size();
    // The answer is stored without an output of its own, and comes to light with the next move in
    // view 1.
    snapTo(CVector3d(3.0, 4.0, 5.0));
    EXPECT_EQ(ctx.outputs.size(), published) << "the answer moves nothing";
    // ... but view 1 is no profile view: its next move picks the remembered answer.
    move(200, 200);
    expectNear(point(lastOutput(), "startPoint"), CVector3d(3.0, 4.0, 5.0) + ctx.origin);
}

TEST_F(MeasureTools, DistanceInTheProfileViewIsMeasuredUnrolledWhilePointsStayAbsolute)
{
    ctx.profiler.viewId = 1;
    ctx.shell.profileView = 1;
    ctx.profiler.unroll = 2.0;
    stack().startMeasureDistanceFunction();
    const CVector3d a = stableAt(100, 100);
    press(100, 100);
    snapTo(CVector3d(9.0, 9.0, 9.0)); // ignored as a pick point in the profile view
    const CVector3d b = stableAt(130, 140);
    const FunctionOutputValues v = lastOutput();
    expectNear(point(v, "startPoint"), a + ctx.origin);
    expectNear(point(v, "endPoint"), b + ctx.origin);
    // The 3 units between the two pixels in x become 6 and the 4 in y stay, so the horizontal
    // distance is the root of 36 + 16, about 7.21, and not 5. The two points above are still
    // published where they really are.
    EXPECT_NEAR(v.value("deltaX").toDouble(), 2.0 * (b.m_X - a.m_X), 1e-9);
    EXPECT_NEAR(v.value("deltaY").toDouble(), b.m_Y - a.m_Y, 1e-9);
    EXPECT_NEAR(v.value("horizontalDistance").toDouble(), std::hypot(6.0, 4.0), 1e-9);

    // The overlay is drawn in the profile's coordinates too.
    ctx.engine.clearRecord();
    stack().render(ctx.engine);
    const auto lines = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_FALSE(lines.empty());
    // The drawn start goes through the same mapping as the lengths, so the overlay fits the view
    // it is drawn in.
    const CVector3d start = ctx.profiler.getProfileFromGlobalCoords(a);
    EXPECT_NEAR(lines[0].x(0), start.m_X, 1e-3);
}

TEST_F(MeasureTools, DistanceOverlayIsTheRedSegmentAndTheTwoLegsOfItsTriangle)
{
    stack().startMeasureDistanceFunction();
    // The start is only following the pointer here and has not been clicked, so there is no
    // segment to draw yet.
    const CVector3d a = stableAt(100, 100);
    ctx.engine.clearRecord();
    stack().render(ctx.engine);
    EXPECT_TRUE(ctx.engine.drawsOf(RecordingRenderingEngine::Lines).empty()) << "nothing before the start is fixed";

    press(100, 100);
    move(130, 140);
    // Offsets that differ in x, y and z, so that a swapped coordinate or a leg at the wrong height
    // shows up.
    const CVector3d b = CVector3d(3.0, 4.0, 5.0) + a;
    snapTo(b);
    ctx.engine.clearRecord();
    // The tool is rendered directly. The stack would add its marker for the answer just given, and
    // its lines would break the count of two draws.
    top<MeasureDistanceFunction>()->render(ctx.engine, stack().getFunctionParams()); // without the snap marker
    const auto lines = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].count, 1);
    EXPECT_EQ(lines[0].color(0), QColor(Qt::red));
    EXPECT_NEAR(lines[0].x(1), b.m_X, 1e-3);
    EXPECT_NEAR(lines[0].z(1), b.m_Z, 1e-3);
    // Two segments are four vertices: 0 and 1 are the level leg, 2 and 3 the upright one. Vertex 1
    // is the corner below the end at the start's height, and vertex 3 is the end itself.
    EXPECT_EQ(lines[1].count, 2);
    EXPECT_EQ(lines[1].color(0), QColor(255, 100, 100));
    // start -> (end.x, end.y, start.z) -> end
    EXPECT_NEAR(lines[1].x(1), b.m_X, 1e-3);
    EXPECT_NEAR(lines[1].z(1), a.m_Z, 1e-3);
    EXPECT_NEAR(lines[1].z(3), b.m_Z, 1e-3);
}

// --- area ---

TEST_F(MeasureTools, AreaGoesThroughItsPhases)
{
    stack().startMeasureAreaFunction();
    EXPECT_TRUE(ctx.shell.calls.contains("funcName Area2D"));
    EXPECT_EQ(ctx.toolNames().last(), "Place area point");
    EXPECT_EQ(prompts.last(), "Select start point");

    click(100, 100);
    EXPECT_EQ(ctx.outputs.last().first, "NewAreaFunction");
    // The first vertex publishes a zero area, which takes the place of any earlier result in the
    // window. The second one publishes nothing, as two points enclose no area.
    EXPECT_EQ(lastOutput(), FunctionOutputValues({{"area", 0.0}}));
    EXPECT_EQ(prompts.last(), "Select next point");
    const qsizetype afterFirst = ctx.outputs.size();
    click(110, 100);
    EXPECT_EQ(ctx.outputs.size(), afterFirst) << "two vertices publish nothing";
    click(110, 110);
    // Ten pixels are 1 unit, so the three vertices make a right triangle with legs of 1. From the
    // third vertex on each click publishes the polygon as if it were closed.
    EXPECT_NEAR(lastOutput().value("area").toDouble(), 0.5, 1e-9) << "half of a 1 m square";
    EXPECT_EQ(prompts.last(), "Select next point or end area");
    move(300, 250);
    EXPECT_NEAR(lastOutput().value("area").toDouble(), 0.5, 1e-9) << "moves change nothing";
    click(100, 110);
    // The fourth vertex completes the square, and the moves in between left the area alone.
    EXPECT_NEAR(lastOutput().value("area").toDouble(), 1.0, 1e-9);

    // Closed: the polygon stays with its area; the next right click publishes 0.
    rclick(100, 110);
    EXPECT_EQ(top<NewAreaFunction>()->getMode(), NewAreaFunction::Display);
    EXPECT_NEAR(lastOutput().value("area").toDouble(), 1.0, 1e-9);
    EXPECT_EQ(top<NewAreaFunction>()->vertices().size(), 4);
    EXPECT_EQ(prompts.last(), "RMB to restart measure");
    rclick(100, 110);
    EXPECT_EQ(top<NewAreaFunction>()->getMode(), NewAreaFunction::DefineFirstPoint);
    // The restart publishes an area of 0 rather than an empty map, so the area window shows zero
    // where the distance window goes blank.
    EXPECT_EQ(lastOutput().value("area").toDouble(), 0.0);
    EXPECT_EQ(prompts.last(), "Select start point");
    const QString name = top<NewAreaFunction>()->getName();
    rclick(100, 110);
    EXPECT_EQ(ctx.endedTools.count(name), 1) << "ended, its helper window with it";
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

// Closing needs three vertices. With two the right click drops them and still goes on to Display,
// so it takes another right click to return to the first point.
TEST_F(MeasureTools, AreaOfTwoClicksAndARightClickLeavesNoPolygonAndPublishesNothing)
{
    stack().startMeasureAreaFunction();
    click(100, 100);
    click(150, 100);
    const qsizetype published = ctx.outputs.size();
    rclick(150, 100);
    EXPECT_EQ(ctx.outputs.size(), published);
    EXPECT_TRUE(top<NewAreaFunction>()->vertices().isEmpty());
    EXPECT_EQ(top<NewAreaFunction>()->getMode(), NewAreaFunction::Display);
}

TEST_F(MeasureTools, AreaClickAfterClosingStartsANewPolygonAtThatClick)
{
    stack().startMeasureAreaFunction();
    for (auto [x, y] : {std::pair{100, 100}, {140, 100}, {140, 140}})
        click(x, y);
    rclick(140, 140);
    // The polygon is closed by now, and this move leaves it so. The press that follows starts the
    // new one without a right click in between, whereas the distance tool ignores a press in its
    // Display phase.
    const CVector3d p = pickAt(250, 250);
    press(250, 250);
    EXPECT_EQ(top<NewAreaFunction>()->getMode(), NewAreaFunction::DefineNextPoint);
    ASSERT_EQ(top<NewAreaFunction>()->vertices().size(), 1);
    expectNear(top<NewAreaFunction>()->vertices()[0], p);
    // The new first vertex resets the published area, so the old polygon's value does not linger.
    EXPECT_EQ(lastOutput().value("area").toDouble(), 0.0);
}

TEST_F(MeasureTools, AreaClickTakesTheSnapAnswerAndTheNextMoveThePointerAgain)
{
    stack().startMeasureAreaFunction();
    move(100, 100);
    snapTo(CVector3d(7.0, 8.0, 9.0));
    // press() and not click(): the move inside click() would make a new request and put the
    // pointer's position back in place of the answer.
    press(100, 100);
    expectNear(top<NewAreaFunction>()->vertices()[0], CVector3d(7.0, 8.0, 9.0));
    const CVector3d pointer = pickAt(200, 100);
    press(200, 100);
    expectNear(top<NewAreaFunction>()->vertices()[1], pointer);
}

TEST_F(MeasureTools, AreaWithShiftTurnsTheNewEdge)
{
    stack().startMeasureAreaFunction();
    click(100, 100);
    const CVector3d first = top<NewAreaFunction>()->vertices()[0];
    // 100 pixels across and 15 up or down is about 8.5 degrees, nearer to 0 than to 45, so the new
    // vertex gets the y of the first.
    click(200, 115, Qt::ShiftModifier);
    EXPECT_NEAR(top<NewAreaFunction>()->vertices()[1].m_Y, first.m_Y, 1e-6) << "onto the horizontal";
}

TEST_F(MeasureTools, AreaInTheProfileViewIsThatOfTheUnrolledPolygon)
{
    ctx.profiler.viewId = 1;
    ctx.shell.profileView = 1;
    ctx.profiler.unroll = 3.0;
    stack().startMeasureAreaFunction();
    for (auto [x, y] : {std::pair{100, 100}, {110, 100}, {110, 110}, {100, 110}})
        click(x, y);
    // The clicked square is 1 by 1. Unrolled it is 3 by 1, and that is the area published.
    EXPECT_NEAR(lastOutput().value("area").toDouble(), 3.0, 1e-9);
}

// One polygon with its expected plan area. The closing edge is implied, so the first point is not
// repeated at the end, and the name must be usable as a test name.
struct ShoelaceCase {
    const char* name;
    QList<CVector3d> polygon;
    double area;
};

class Shoelace : public ::testing::TestWithParam<ShoelaceCase> {};

// Calls the static function directly, with no stack or tool, so the arithmetic is checked apart
// from the clicks.
TEST_P(Shoelace, GivesThePlanAreaOfTheClosedPolygon)
{
    EXPECT_NEAR(NewAreaFunction::planArea(GetParam().polygon), GetParam().area, 1e-9);
}

// Both squares expect 1.0, so the direction of turning must not show in the sign. The far square
// has products near 2.5e11 whose differences must still give 1. Heights do not count: the wall
// shrinks to a line in plan and gives 0, and the roof gives its plan of 2 by 3, which is 6, though
// its surface is about 13.4.
INSTANTIATE_TEST_SUITE_P(
    Polygons, Shoelace,
    ::testing::Values(ShoelaceCase{"Collinear", {{0, 0, 0}, {1, 1, 0}, {3, 3, 5}}, 0.0},
                      ShoelaceCase{"UnitSquareCounterClockwise", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1.0},
                      ShoelaceCase{"UnitSquareClockwise", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, 1.0},
                      ShoelaceCase{"FarFromTheOrigin",
                                   {{5e5, 5e5, 0}, {5e5 + 1, 5e5, 0}, {5e5 + 1, 5e5 + 1, 0}, {5e5, 5e5 + 1, 0}},
                                   1.0},
                      // Edges cross at (4/3, 4/3): lobes of 4/3 and 16/3 turning opposite ways give
                      // their difference, not their sum.
                      ShoelaceCase{"FigureEight", {{0, 0, 0}, {4, 4, 0}, {4, 0, 0}, {0, 2, 0}}, 4.0},
                      ShoelaceCase{"VerticalWall", {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}}, 0.0},
                      ShoelaceCase{"SlopedRoofCountsItsPlan", {{0, 0, 0}, {2, 0, 0}, {2, 3, 6}, {0, 3, 6}}, 6.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeasureTools, AreaOverlayFollowsThePointerThenClosesThePolygon)
{
    stack().startMeasureAreaFunction();
    click(100, 100);
    click(140, 100);
    click(140, 140);
    // Made after the last click, so the rubber band has a pointer position that is not itself a
    // vertex.
    const CVector3d pointer = pickAt(100, 140);
    ctx.engine.clearRecord();
    stack().render(ctx.engine);
    auto lines = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    // The stack can be rendered here without a snap marker in the count, because this test gives
    // no snap answers.
    ASSERT_EQ(lines.size(), 3u) << "two edges and the rubber band";
    for (const auto& l : lines) {
        EXPECT_EQ(l.count, 1);
        EXPECT_EQ(l.color(0), QColor(Qt::red));
    }
    EXPECT_NEAR(lines[2].x(1), pointer.m_X, 1e-3);

    // Closing keeps three draws but changes the last one: it now ends at the first vertex instead
    // of the pointer.
    rclick(100, 140);
    ctx.engine.clearRecord();
    stack().render(ctx.engine);
    lines = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 3u) << "two edges and the closing one";
    const CVector3d first = top<NewAreaFunction>()->vertices()[0];
    EXPECT_NEAR(lines[2].x(1), first.m_X, 1e-3);

    // The second right click goes back to the first point and drops the vertices, so nothing of
    // the old polygon is drawn.
    rclick(100, 140);
    ctx.engine.clearRecord();
    stack().render(ctx.engine);
    EXPECT_TRUE(ctx.engine.drawsOf(RecordingRenderingEngine::Lines).empty());
}

// The marker tools as event sequences on the stack over one top view (0.1 world units a
// pixel): what each click places, picks, deletes or renames, what the previews draw and
// publish, and how each tool ends.
#include "../FunctionStack/ToolTestSupport.h"
#include "MarkersTestSupport.h"

#include "Markers/DzMarkerFunction.h"
#include "Markers/MarkerPickingTools.h"
#include "Markers/MarkerPlacingTools.h"
#include "Markers/MarkerVectorProvider.h"
#include "Markers/NewCircleMarkerFunction.h"
#include "Markers/NewShowDataOnTrajectoryPoint.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A placement dialog that proposes name + count and counts its proposals.
struct FakeNaming : IMarkerNameChoice {
    // Stays a null string until a test sets it, so markers placed with an untouched dialog get no
    // group name from here.
    QString getGroupName() const override { return group; }
    QString getMarkerName() const override { return name + QString::number(count); }
    // Advances only when a tool calls it, so a count of 2 after one placed marker shows that the
    // tool asked for the next name exactly once.
    void IncrementMarkerName() override { ++count; }
    QString name = "M";
    QString group;
    int count = 1;
};

// Stands in for the owner of the markers during picking: it carries out deletions on the real list
// and logs the names, so a test can check which marker was chosen even after it has left the list.
struct FakePickTarget : IMarkerPickTarget {
    explicit FakePickTarget(MarkersList& list) : list(list) {}
    void deleteMarker(Marker* marker) override
    {
        // The name is logged before the list is told to delete, because the marker pointer must
        // not be relied on afterwards.
        deleted << marker->GetName();
        list.deleteMarker(marker);
    }
    std::optional<QString> askMarkerName(const QString& current) override
    {
        asked << current;
        return answer;
    }
    void markerRenamed(Marker* marker) override { renamed << marker->GetName(); }
    MarkersList& list;
    QStringList deleted, asked, renamed;
    // Empty by default, which askMarkerName returns as a cancelled dialog; a test assigns a string
    // to act as a confirmed name.
    std::optional<QString> answer;
};

// Fixture that joins a function stack, a marker list with its groups and four naming dialogs.
// Tests drive the tools through the stack's pointer calls and then compare the list, the recorded
// drawing and the logged messages.
class MarkerTools : public ::testing::Test {
protected:
    MarkerTools()
    {
        // The stack has to be running before the connections below, which take it as both sender
        // and context object.
        ctx.startStack();
        QObject::connect(ctx.stack.get(), &FunctionStack::statusInfoSignal, ctx.stack.get(),
                         [this](const QString& text, MessageLevel) { infos << text; });
        QObject::connect(ctx.stack.get(), &FunctionStack::statusMessageSignal, ctx.stack.get(),
                         [this](const QString& text) { prompts << text; });
    }
    MarkerToolParts parts()
    {
        // The tools must work on the fixture's own objects, not on copies: tests later read
        // shapeDialog.count, target.deleted and stage.list to see what a tool did.
        return MarkerToolParts{stage.list, stage.groups, appearance, stage.sink, target,
                               pointDialog, shapeDialog, circleDialog, dzDialog, precision};
    }
    TwoLevelFunctionStack& stack() { return *ctx.stack; }
    void move(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier, int view = 1)
    {
        stack().dynamicUpdate(x, y, mods, ctx.viewport(view));
    }
    // Sends the button alone, without a move, and hands back the tool's answer. Tests use it to
    // show what happens when the pointer position is missing or out of date.
    bool press(int x, int y, int view = 1) { return stack().dataPointBegin(x, y, ctx.viewport(view)); }
    // The move comes first because the tools take their point from the last move; a bare press at
    // new pixels would use the previous position.
    void click(int x, int y) { move(x, y); press(x, y); }
    void rpress(int x, int y) { stack().breakPointBegin(x, y, ctx.viewport()); }
    void rrelease(int x, int y) { stack().breakPointEnd(x, y, ctx.viewport()); }
    // The scene point under a pixel of view 1, relative to the origin.
    CVector3d at(int x, int y)
    {
        // This is a real pointer move, so a tool already on the stack receives it too. Tests that
        // need just the coordinates call it before starting their tool; the others use it as the
        // move that arms the next press.
        move(x, y);
        return stack().getFunctionParams().globalCoords;
    }
    // Gives null for an empty list, so a test should check the count or the pointer before using
    // it.
    Marker* last() { return stage.list.getCount() ? stage.list.getMarkerPtr(int(stage.list.getCount()) - 1) : nullptr; }
    QString topTool() const { return ctx.toolNames().last(); }

    // At 0.1 units a pixel, the 400 by 300 view spans 40 by 30 world units, which is the scale
    // behind the expected distances below.
    FakeContext ctx{400, 300};
    MarkersStage stage;
    MarkerAppearanceManager appearance;
    // Built from stage.list, so stage has to stay declared above it: members are initialised in
    // declaration order.
    FakePickTarget target{stage.list};
    // One dialog for each placing tool, so the counters advance independently and a tool that used
    // the wrong dialog would show up in the names or counts.
    FakeNaming pointDialog, shapeDialog, circleDialog, dzDialog;
    int precision = 2;
    QStringList infos, prompts;
};

} // namespace

TEST_F(MarkerTools, PointToolPlacesWhereThePointerLastWasAndProposesTheNextName)
{
    pointDialog.group = "Roads";
    stack().start<NewPointMarkerFunction>(parts());
    EXPECT_TRUE(ctx.shell.calls.contains("funcName Point"));
    EXPECT_EQ(ctx.views.cursors.last(), PointMarkerCursor);
    EXPECT_FALSE(press(100, 100)) << "nothing before a move";
    EXPECT_EQ(stage.list.getCount(), 0u);

    const CVector3d p = at(100, 100);
    ASSERT_FALSE(ctx.outputs.isEmpty());
    EXPECT_EQ(ctx.outputs.last().first, "NewPointMarkerFunction");
    // The published values are p shifted by 1000 in X and 100 in Z, whereas the stored marker is
    // compared with p unshifted further down. Mixing the two systems would move markers by the
    // origin.
    EXPECT_DOUBLE_EQ(ctx.outputs.last().second.value("markerX").toDouble(), p.m_X + 1000.0);
    EXPECT_DOUBLE_EQ(ctx.outputs.last().second.value("markerZ").toDouble(), p.m_Z + 100.0);
    EXPECT_TRUE(press(120, 140)) << "the click places at the last move, not at the click";
    EXPECT_TRUE(ctx.outputs.last().second.isEmpty())
        << "the placed marker's coordinates are not left beside the next name";
    // No move lies between the two presses, so the remembered position must survive a placement:
    // both markers land at p, and just the proposed name changes from M1 to M2.
    EXPECT_TRUE(press(120, 140));
    ASSERT_EQ(stage.list.getCount(), 2u);
    const Marker* first = stage.list.getMarkerPtr(0);
    EXPECT_EQ(first->GetName(), "M1");
    EXPECT_EQ(stage.list.getMarkerPtr(1)->GetName(), "M2");
    EXPECT_EQ(first->GetGroupName(), "Roads");
    EXPECT_TRUE(first->IsPointMarker());
    ASSERT_EQ(first->GetCoordsNumber(), 1);
    // Compared exactly with the point under pixel (100, 100), although both presses were sent at
    // (120, 140).
    EXPECT_EQ(CVector3d(first->coords()[0]), p);

    // One right press is enough here; the delete tool further down also waits for the release.
    rpress(10, 10);
    EXPECT_TRUE(ctx.endedTools.contains("Place point marker")) << "ended, its helper window with it";
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

TEST_F(MarkerTools, PointToolDrawsItsPinAndNameOnlyInTheProfileView)
{
    stack().start<NewPointMarkerFunction>(parts());
    const CVector3d p = at(200, 150);
    ctx.engine.clearRecord();
    stack().render(ctx.engine);
    EXPECT_TRUE(ctx.engine.drawsOf(RecordingRenderingEngine::Triangles).empty());
    EXPECT_TRUE(ctx.engine.texts.isEmpty());

    // Declares view 1, the one being rendered, to be the profile view. Nothing else changes
    // between the two render calls, so the pin and name depend on this id alone.
    ctx.profiler.viewId = 1;
    stack().render(ctx.engine);
    const auto pins = ctx.engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].count, 230);
    EXPECT_TRUE(ctx.engine.calls.contains("enterLocalCoordinateSystem"));
    ASSERT_EQ(ctx.engine.texts.size(), 1);
    EXPECT_EQ(ctx.engine.texts[0].text, "M1");
    int x = 0, y = 0;
    // The expected label position is traced by hand: the scene point plus the profile offset,
    // raised by 2 units, projected to pixels and then shifted by 20 in both directions.
    ctx.view().camera.project(p + ctx.profiler.offset + CVector3d(0, 0, 2), 400, 300, x, y);
    EXPECT_EQ(ctx.engine.texts[0].x, x + 20) << "at the profile position";
    EXPECT_EQ(ctx.engine.texts[0].y, y + 20);
}

TEST_F(MarkerTools, ShapeToolMakesAreasOfThreeClicksAndLinesOfTwo)
{
    stack().start<NewShapeMarkerFunction>(parts());
    EXPECT_TRUE(ctx.shell.calls.contains("funcName Shape"));
    EXPECT_EQ(topTool(), "Place shape marker");
    click(100, 100);
    click(200, 100);
    click(200, 200);
    ctx.engine.clearRecord();
    move(150, 250);
    stack().render(ctx.engine);
    // Three clicked vertices give two fixed sides, and the third line runs from the last vertex to
    // the pointer at (150, 250). The closing side is not drawn yet.
    EXPECT_EQ(ctx.engine.drawsOf(RecordingRenderingEngine::Lines).size(), 3u) << "two sides and the rubber band";
    EXPECT_EQ(ctx.engine.drawsOf(RecordingRenderingEngine::Lines)[0].color(0), QColor(Qt::red));
    rpress(150, 250);
    ASSERT_EQ(stage.list.getCount(), 1u);
    const Marker* area = last();
    EXPECT_TRUE(area->IsPolygonMarker());
    // Three clicks are stored as four coordinates because the ring repeats its first vertex at the
    // end.
    ASSERT_EQ(area->GetCoordsNumber(), 4);
    EXPECT_EQ(area->coords().front(), area->coords().back());
    EXPECT_EQ(area->GetName(), "M1");
    EXPECT_EQ(shapeDialog.count, 2);
    EXPECT_EQ(prompts.last(), "Select start point");

    click(100, 100);
    click(200, 100);
    // With too few vertices the right click discards them and returns to the first prompt, leaving
    // the tool active. The next right click finds nothing under way and ends it.
    rpress(200, 100);
    EXPECT_EQ(stage.list.getCount(), 1u) << "two vertices make no area";
    EXPECT_EQ(prompts.last(), "Select start point");
    EXPECT_EQ(topTool(), "Place shape marker");
    rpress(200, 100);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    EXPECT_TRUE(ctx.endedTools.contains("Place shape marker")) << "ended, its helper window with it";

    // The second argument switches the same tool to open lines, which need two vertices instead of
    // three and are stored without a repeated first point.
    stack().start<NewShapeMarkerFunction>(parts(), true);
    EXPECT_TRUE(ctx.shell.calls.contains("funcName Line"));
    click(100, 100);
    rpress(100, 100);
    EXPECT_EQ(stage.list.getCount(), 1u) << "one vertex makes no line";
    click(100, 100);
    click(300, 200);
    rpress(300, 200);
    ASSERT_EQ(stage.list.getCount(), 2u);
    EXPECT_TRUE(last()->IsLineStringMarker());
    EXPECT_EQ(last()->GetCoordsNumber(), 2);
}

TEST_F(MarkerTools, ShiftSnapsTheNextVertexTo45DegreesButASnapAnswerDoesNot)
{
    stack().start<NewShapeMarkerFunction>(parts(), true);
    move(100, 100, Qt::ShiftModifier);
    press(100, 100);
    // Held by value, so the comparison below does not depend on the tool's vertex list after the
    // second press has extended it.
    const CVector3d first = stack().functionAt(0).dynamicCast<NewShapeMarkerFunction>()->vertices().first();
    // From the first vertex this is 200 pixels across and 10 down, or 20 units by 1, an angle of
    // about 3 degrees. The nearest multiple of 45 is 0, so Y must stay the same and X must grow by
    // about 20.
    move(300, 110, Qt::ShiftModifier);
    press(300, 110);
    auto tool = stack().functionAt(0).dynamicCast<NewShapeMarkerFunction>();
    ASSERT_EQ(tool->vertices().size(), 2);
    EXPECT_NEAR(tool->vertices()[1].m_Y, first.m_Y, 1e-9) << "horizontal from the first vertex";
    EXPECT_NEAR(tool->vertices()[1].m_X - first.m_X, 20.0, 0.5);

    move(300, 300, Qt::ShiftModifier);
    stack().snapResult(1000000, CVector3d(0, 0, 0)); // an old request: ignored
    const CVector3d snapped(7.0, 8.0, 9.0);
    // Hands the tool a snap answer directly, as the current parameters with the coordinates
    // replaced. The press follows without another move, and the exact comparison shows that the 45
    // degree rule leaves a snapped point untouched even though Shift was held.
    tool->snap([&] { FunctionParams p = stack().getFunctionParams(); p.globalCoords = snapped; return p; }());
    press(300, 300);
    EXPECT_EQ(tool->vertices().last(), snapped);
}

TEST_F(MarkerTools, CircleLiesInTheScreenPlaneOfTheClickedView)
{
    circleDialog.name = "CircleMarker";
    stack().start<NewCircleMarkerFunction>(parts());
    EXPECT_TRUE(ctx.shell.calls.contains("funcName Circle"));
    move(200, 150);
    press(200, 150);
    EXPECT_EQ(prompts.last(), "Select ray");
    move(230, 150);
    stack().render(ctx.engine);
    const auto preview = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(preview.size(), 1u);
    // The preview is a single draw of 100 segments; the stored ring has 101 coordinates because
    // the first one is repeated to close it.
    EXPECT_EQ(preview[0].count, 100);
    press(230, 150);
    ASSERT_EQ(stage.list.getCount(), 1u);
    const Marker* top = last();
    EXPECT_EQ(top->GetName(), "CircleMarker1");
    EXPECT_EQ(circleDialog.count, 2);
    EXPECT_TRUE(top->IsPolygonMarker());
    ASSERT_EQ(top->GetCoordsNumber(), 101);
    EXPECT_EQ(top->coords().front(), top->coords().back());
    SDoubleBBox box;
    top->GetBBox(box);
    EXPECT_NEAR(box.m_ZMax - box.m_ZMin, 0.0, 1e-6) << "horizontal in a top view";
    // The second click is 30 pixels from the centre, so the radius is 3 units and the box is 6
    // wide. The tolerance allows for a polygon standing in for a true circle.
    EXPECT_NEAR(box.m_XMax - box.m_XMin, 6.0, 0.01) << "30 pixels of 0.1 is the radius";

    // A side view: the same clicks give an upright circle.
    FakeView& side = ctx.view();
    // The camera now looks along Y. The scale is set back to 0.1 afterwards so that the same 30
    // pixels again mean a radius of 3, this time measured in Z.
    side.camera.setCamera(CVector3d(0, -500, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1));
    side.camera.zoomToScale(0.1, side.width, side.height);
    click(200, 150);
    click(230, 150);
    ASSERT_EQ(stage.list.getCount(), 2u);
    last()->GetBBox(box);
    EXPECT_NEAR(box.m_YMax - box.m_YMin, 0.0, 1e-6) << "upright in a side view";
    EXPECT_NEAR(box.m_ZMax - box.m_ZMin, 6.0, 0.01);

    click(200, 150);
    // The first right click removes the centre but keeps the tool; the second, with no circle
    // begun, ends it.
    rpress(200, 150);
    EXPECT_EQ(stage.list.getCount(), 2u) << "a right click drops the circle under way";
    EXPECT_EQ(topTool(), "Place circle marker");
    rpress(200, 150);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

TEST_F(MarkerTools, TwoClicksAtOnePlaceMakeACircleOfIdenticalVertices)
{
    stack().start<NewCircleMarkerFunction>(parts());
    click(200, 150);
    press(200, 150);
    ASSERT_EQ(stage.list.getCount(), 1u);
    EXPECT_EQ(last()->GetCoordsNumber(), 101);
    // First and last vertex are equal in any closed ring, so an inner vertex is compared instead:
    // its equality shows that the radius really is zero. Such a circle is still stored with its
    // full 101 coordinates.
    EXPECT_EQ(last()->coords()[0], last()->coords()[57]);
}

TEST_F(MarkerTools, HeightDifferenceNames)
{
    // The text is the difference with a fixed number of decimals: 100.75 - 102.25 is -1.5, padded
    // to two places. With zero decimals, 0.4 rounds to 0.
    EXPECT_EQ(DzMarkerFunction::heightText(100.75 - 102.25, 2), "-1.50");
    EXPECT_EQ(DzMarkerFunction::heightText(0.4, 0), "0");
    EXPECT_EQ(DzMarkerFunction::heightText(2.0, 3), "2.000");
}

TEST_F(MarkerTools, RelativeHeightToolNamesByTheDropAndLabelsOnlyWhenTheGroupShowsNames)
{
    // The last argument switches the group's names off, and the test later turns them on again
    // with setMarkerGroupLabelsOn.
    stage.groups.addMarkerGroup("Quiet", QColor(0, 0, 255), 1, false);
    dzDialog.group = "Quiet";
    stack().start<DzMarkerFunction>(parts());
    EXPECT_TRUE(ctx.shell.calls.contains("funcName RelativeZ"));
    // Unlike the point tool, this one answers true to a press without a position, though it places
    // nothing.
    EXPECT_TRUE(press(100, 100)) << "a click before a move does nothing";
    EXPECT_EQ(stage.list.getCount(), 0u);
    // The depth under the cursor is changed between the two points, 50.0 and then 51.5, which
    // produces the height difference of 1.5 that names the marker.
    ctx.view().depth = 50.0;
    click(100, 100);
    const double z1 = stack().getFunctionParams().globalCoords.m_Z;
    EXPECT_EQ(prompts.last(), "Select end point");
    ctx.view().depth = 51.5;
    move(150, 120);
    const double z2 = stack().getFunctionParams().globalCoords.m_Z;
    // The sign depends on which way depth runs in this view, so just the size is fixed here; the
    // name check below takes the sign from z1 and z2.
    ASSERT_NEAR(std::abs(z2 - z1), 1.5, 1e-9);
    // Earlier moves may have published values, so the record is emptied to make the later check
    // cover the render call alone.
    ctx.outputs.clear();
    stack().render(ctx.engine);
    const auto segment = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(segment.size(), 1u);
    EXPECT_EQ(segment[0].color(0), QColor(0, 0, 255));
    EXPECT_EQ(ctx.engine.drawsOf(RecordingRenderingEngine::Triangles).size(), 1u) << "the pin";
    EXPECT_TRUE(ctx.engine.texts.isEmpty());
    EXPECT_TRUE(ctx.outputs.isEmpty()) << "no value for the dialog while names are hidden";

    press(150, 120);
    ASSERT_EQ(stage.list.getCount(), 1u);
    EXPECT_EQ(last()->GetName(), DzMarkerFunction::heightText(z2 - z1, 2));
    EXPECT_EQ(last()->GetName(), z2 < z1 ? "-1.50" : "1.50");
    EXPECT_TRUE(last()->IsMultiPoint25Marker());
    EXPECT_EQ(last()->GetGroupName(), "Quiet");
    EXPECT_EQ(prompts.last(), "Select start point");

    stage.groups.setMarkerGroupLabelsOn("Quiet", true);
    click(100, 100);
    move(150, 120);
    ctx.engine.clearRecord();
    stack().render(ctx.engine);
    ASSERT_EQ(ctx.engine.texts.size(), 1);
    EXPECT_EQ(ctx.engine.texts[0].color, QColor(Qt::green));
    ASSERT_FALSE(ctx.outputs.isEmpty());
    EXPECT_EQ(ctx.outputs.last().first, "DzMarkerFunction");
    // The dialog value and the label in the view must be the same string, so the user does not
    // read two differently rounded heights.
    EXPECT_EQ(ctx.outputs.last().second.value("Dz").toString(), ctx.engine.texts[0].text);

    // Here one right press both drops the start point and ends the tool, whereas the shape and
    // circle tools need a second one.
    rpress(150, 120);
    EXPECT_EQ(stage.list.getCount(), 1u) << "a right click drops the start point";
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

// Shift snaps the end point from its start; a start point is where the cursor is, before
// the first marker and after one.
TEST_F(MarkerTools, RelativeHeightToolSnapsOnlyEndPointsWithShift)
{
    stack().start<DzMarkerFunction>(parts());
    // The second start is deliberately off any 45 degree direction from the first marker: 200
    // pixels across and 30 down from its start. If the tool kept the old point as a snapping base,
    // this start would jump in Y.
    for (const QPoint start : {QPoint(100, 100), QPoint(300, 130)}) {
        // Taken without Shift, as the reference for the same pixel visited with Shift on the next
        // line.
        const CVector3d cursor = at(start.x(), start.y());
        move(start.x(), start.y(), Qt::ShiftModifier);
        press(start.x(), start.y());
        // 60 pixels across and 7 down is 6 units by 0.7, under 7 degrees, so the end snaps to
        // horizontal and stays about 6 units away.
        move(start.x() + 60, start.y() + 7, Qt::ShiftModifier);
        press(start.x() + 60, start.y() + 7);
        const Marker* placed = last();
        ASSERT_TRUE(placed && placed->IsMultiPoint25Marker());
        const double3 from = placed->coords()[0], to = placed->coords()[1];
        EXPECT_NEAR(from.getX(), cursor.m_X, 1e-9) << "start at " << start.x();
        EXPECT_NEAR(from.getY(), cursor.m_Y, 1e-9) << "start at " << start.x();
        EXPECT_NEAR(to.getY(), from.getY(), 1e-9) << "the end snapped level with the start";
        EXPECT_NEAR(to.getX() - from.getX(), 6.0, 0.5);
    }
    EXPECT_EQ(stage.list.getCount(), 2u);
}

namespace {
// A point marker `offset` world units east of a scene point.
Marker* pointNear(const CVector3d& p, double offset, const QString& name, bool visible = true)
{
    // The marker also lies 3 units lower than the scene point. At an offset of 4.9 the spatial
    // distance would be about 5.7, so a pick within five units works only if the height along the
    // view is left out of the distance.
    auto* m = new Marker(name, p.m_X + offset, p.m_Y, p.m_Z - 3.0);
    m->SetTypeFromCoords();
    m->SetVisible(visible);
    return m;
}
} // namespace

TEST_F(MarkerTools, DeleteToolPicksTheNearestVisibleMarkerWithinFiveUnits)
{
    const CVector3d p = at(200, 150);
    // Nearest of the four, at 0.5 units, so the tool would choose it if it ignored visibility.
    stage.add(pointNear(p, 0.5, "hidden", false));
    stage.add(pointNear(p, 3.0, "three"));
    stage.add(pointNear(p, 1.0, "one"));
    stage.add(pointNear(p, 1.0, "one again"));
    stack().start<deleteMarkerFunction>(parts());
    EXPECT_EQ(ctx.views.cursors.last(), GunpointCursorRed);
    EXPECT_TRUE(ctx.shell.calls.contains("funcName DeleteMarker"));
    EXPECT_EQ(prompts.last(), "Select marker or end delete");
    click(200, 150);
    EXPECT_EQ(target.deleted, QStringList{"one"}) << "the nearer, and the earlier of equals";
    EXPECT_EQ(infos.last(), "Marker deleted");
    EXPECT_EQ(topTool(), "deleteMarkerFunction");

    // The tool ends on the release, not the press, so both halves of the right click are sent and
    // checked separately.
    rpress(200, 150);
    EXPECT_EQ(topTool(), "deleteMarkerFunction") << "the press alone does not end it";
    rrelease(200, 150);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    EXPECT_EQ(ctx.views.cursors.last(), DefaultCursor);
}

TEST_F(MarkerTools, PickDistanceIsStrictlyBelowFive)
{
    const CVector3d p = at(200, 150);
    // Exactly on the limit, which counts as outside; the marker at 4.9 added later is the one that
    // gets picked.
    stage.add(pointNear(p, 5.0, "five"));
    stack().start<deleteMarkerFunction>(parts());
    click(200, 150);
    EXPECT_TRUE(target.deleted.isEmpty());
    EXPECT_EQ(infos.last(), "Marker not found");
    stage.add(pointNear(p, 4.9, "four nine"));
    click(200, 150);
    EXPECT_EQ(target.deleted, QStringList{"four nine"});
}

TEST_F(MarkerTools, LinesArePickedThroughTheirSegmentsOnlyInsideTheSixPixelGate)
{
    const CVector3d p = at(200, 150);
    // Along x through the cursor's y, but 50 to 100 units east: its line passes under the
    // cursor, its box does not.
    stage.add(MarkersStage::marker("far", wkbLineString25D,
                                   {double3(p.m_X + 50, p.m_Y, p.m_Z), double3(p.m_X + 100, p.m_Y, p.m_Z)}));
    stack().start<deleteMarkerFunction>(parts());
    click(200, 150);
    EXPECT_TRUE(target.deleted.isEmpty());
    EXPECT_EQ(infos.last(), "Marker not found");

    // The line runs 0.1 units, one pixel, beside the cursor, but both ends are about 10 units
    // away. Since that is beyond the pick distance of five, measuring to the vertices would miss
    // it; the distance has to be taken to the segment.
    stage.add(MarkersStage::marker("across", wkbLineString25D,
                                   {double3(p.m_X - 10, p.m_Y + 0.1, p.m_Z), double3(p.m_X + 10, p.m_Y + 0.1, p.m_Z)}));
    click(200, 150);
    EXPECT_EQ(target.deleted, QStringList{"across"});
}

TEST_F(MarkerTools, RelativeHeightMarkersArePickedByTheirEndPoint)
{
    const CVector3d p = at(200, 150);
    // The first point is 60 units off and the second 2, so the marker can be found within five
    // units only through its second point.
    stage.add(MarkersStage::marker("dz", wkbMultiPoint25D,
                                   {double3(p.m_X + 60, p.m_Y, p.m_Z), double3(p.m_X + 2, p.m_Y, p.m_Z + 1)}));
    stack().start<deleteMarkerFunction>(parts());
    click(200, 150);
    EXPECT_EQ(target.deleted, QStringList{"dz"});
}

TEST_F(MarkerTools, RenameAsksForTheNameAndKeepsItWhenCancelled)
{
    const CVector3d p = at(200, 150);
    stage.add(pointNear(p, 1.0, "Pole"));
    stack().start<RenameMarkerFunction>(parts());
    EXPECT_TRUE(ctx.shell.calls.contains("funcName Rename"));
    EXPECT_EQ(prompts.last(), "Select marker or end rename");
    click(200, 150);
    EXPECT_EQ(target.asked, QStringList{"Pole"});
    // With no answer from the dialog the name stays and markerRenamed is not called, so a
    // cancelled rename causes no follow-up work.
    EXPECT_EQ(last()->GetName(), "Pole");
    EXPECT_TRUE(target.renamed.isEmpty());

    target.answer = QString("Pole 7");
    click(200, 150);
    EXPECT_EQ(last()->GetName(), "Pole 7");
    // The callback reads the name from the marker itself, so finding the new name here proves that
    // it was set before the notification.
    EXPECT_EQ(target.renamed, QStringList{"Pole 7"});
    EXPECT_EQ(topTool(), "RenameMarkerFunction");

    // About 19 units across and 14 along from the marker's pixel, far outside the pick distance.
    click(10, 10);
    EXPECT_EQ(infos.last(), "Marker not found");
}

TEST_F(MarkerTools, TrajectoryToolSendsTheAbsolutePointAndTheViewDirection)
{
    stack().start<NewShowDataOnTrajectoryPoint>();
    auto tool = stack().functionAt(0).dynamicCast<NewShowDataOnTrajectoryPoint>();
    ASSERT_TRUE(tool);
    QSignalSpy sent(tool.data(), &NewShowDataOnTrajectoryPoint::showDataOnTrajectoryPoint);
    EXPECT_FALSE(press(200, 150)) << "nothing before a move";
    EXPECT_EQ(sent.size(), 0);
    const CVector3d p = at(200, 150);
    press(200, 150);
    ASSERT_EQ(sent.size(), 1);
    // The signal carries the point with the origin added back, so receivers get absolute
    // coordinates, while p is relative to the origin.
    EXPECT_EQ(sent[0][0].value<CVector3d>(), p + ctx.origin);
    EXPECT_EQ(sent[0][1].value<CVector3d>(), ctx.view().camera.getZAxis());
    // Both press and release are sent, the pair that ends the delete tool, to show that this tool
    // stays through the whole click.
    rpress(200, 150);
    rrelease(200, 150);
    EXPECT_EQ(topTool(), "Choose point") << "the right button does not end it";
}

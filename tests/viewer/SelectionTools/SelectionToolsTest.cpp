// The classification selection tools driven by synthetic event sequences on the headless tool
// stage: what reaches the point editor (the kind of area and which probe points it holds),
// the overlays drawn, the prompts and the refusals.
#include "../FunctionStack/ToolTestSupport.h"
#include "../Markers/MarkersTestSupport.h"

#include "PointsSelection/LineArea.h"
#include "PointsSelection/RectArea.h"
#include "PointsSelection/SelectionArea.h"
#include "PointsSelection/ShapeArea.h"
#include "SelectionTools/LineSelectFunc.h"
#include "SelectionTools/MarkerSelectFunc.h"
#include "SelectionTools/RectSelectFunc.h"
#include "SelectionTools/RoadSelectFunc.h"
#include "SelectionTools/SelectionToolMaker.h"
#include "SelectionTools/ShapeSelectFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Records every area as "<kind> <view> <probe bits>" (1: the probe lies in the area) and
// every ended tool as "break <id>".
class RecordingAreaEditor : public IAreaEditor {
public:
    void executeCurrentFunction(int viewId, const SelectionArea& area) override
    {
        QString kind = dynamic_cast<const RectArea*>(&area)    ? "rect"
                       : dynamic_cast<const ShapeArea*>(&area) ? "shape"
                       : dynamic_cast<const LineArea*>(&area)  ? "line"
                                                               : "?";
        QString bits;
        for (const CVector3d& p : probes) {
            const float xyz[3] = {float(p.m_X), float(p.m_Y), float(p.m_Z)};
            bits += area.containsPoint(xyz) ? '1' : '0';
        }
        calls << QStringLiteral("%1 %2 %3").arg(kind).arg(viewId).arg(bits);
        if (onExecute)
            onExecute();
    }
    void breakCurrentFunction(FunctionId id) override { calls << QStringLiteral("break %1").arg(int(id)); }
    QList<CVector3d> probes; // relative to the global origin
    QStringList calls;
    std::function<void()> onExecute; // after the call is recorded: a box of the edit, or its failure
};

class Stage : public FakeContext {
public:
    IAreaEditor& getAreaEditor() override { return editor; }
    RecordingAreaEditor editor;
};

class SelectionTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx.startStack();
        stack().setSelectionToolMaker(
            [this](FunctionContext& c, FunctionId id) { return makeSelectionTool(c, id, markers.list); });
        QObject::connect(&stack(), &FunctionStack::statusMessageSignal, [this](const QString& t) { prompts << t; });
    }
    TwoLevelFunctionStack& stack() { return *ctx.stack; }
    void move(int x, int y) { stack().dynamicUpdate(x, y, Qt::NoModifier, ctx.viewport()); }
    bool press(int x, int y) { return stack().dataPointBegin(x, y, ctx.viewport()); }
    bool click(int x, int y)
    {
        move(x, y);
        return press(x, y);
    }
    void rpress(int x, int y) { stack().breakPointBegin(x, y, ctx.viewport()); }
    void rrelease(int x, int y) { stack().breakPointEnd(x, y, ctx.viewport()); }
    void rclick(int x, int y)
    {
        rpress(x, y);
        rrelease(x, y);
    }
    // The scene point under a pixel, relative to the origin, at the data's depth.
    CVector3d at(int x, int y)
    {
        move(x, y);
        return stack().getFunctionParams().globalCoords;
    }
    template <class T>
    T* top()
    {
        return dynamic_cast<T*>(stack().functionAt(stack().size() - 1).data());
    }
    QString topName() const { return ctx.toolNames().last(); }
    std::vector<RecordingRenderingEngine::Draw> lines()
    {
        ctx.engine.clearRecord();
        stack().render(ctx.engine);
        return ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    }
    // The colours of every drawn vertex, as names.
    QSet<QString> colours()
    {
        QSet<QString> names;
        for (const auto& d : lines())
            for (int i = 0; i < d.vertexCount; ++i)
                names << d.color(i).name();
        return names;
    }

    Stage ctx;
    MarkersStage markers;
    QStringList prompts;
};

TEST_F(SelectionTools, RectangleDrawsWhileDraggingAndExecutesOnTheSecondPress)
{
    ctx.editor.probes = {at(150, 150), at(250, 150), at(150, 250)};
    ASSERT_TRUE(stack().startSelectionTool(classificationRectFunctionId));
    EXPECT_EQ(topName(), "classificationRectFunction");
    EXPECT_TRUE(ctx.shell.calls.contains("funcName Rectangle2P"));
    EXPECT_EQ(prompts.last(), "Select start point");
    click(100, 100);
    EXPECT_EQ(prompts.last(), "Select end point");
    move(200, 200);
    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].count, 4);
    EXPECT_EQ(drawn[0].color(0), QColor(Qt::yellow));
    click(200, 200);
    EXPECT_EQ(ctx.editor.calls, QStringList{"rect 1 100"});
    EXPECT_EQ(prompts.last(), "Select start point");
    EXPECT_TRUE(lines().empty());
}

// An edit that fails (a cache read error, memory short for a large area) is said in a box, and
// an edit that asks something asks it with the tool's status already back at its first step:
// the status never reads "Select end point" for a tool waiting for its first corner, and the
// next area is acted on.
TEST_F(SelectionTools, AnAreaWhoseEditFailsIsSaidAndTheToolTakesTheNextOne)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* said;
    };
    const Case cases[] = {
        {"read error", [] { throw std::runtime_error("cube 7 of a.las: short read"); },
         "The area was not acted on: cube 7 of a.las: short read"},
        {"memory", [] { throw std::bad_alloc(); }, "there is not enough memory for the points it holds"},
        {"asks", [] {}, nullptr},
    };
    const auto drawAndClose = [&](bool rectangle) {
        if (rectangle) {
            click(100, 100);
            click(200, 200);
        } else {
            click(100, 100);
            click(200, 100);
            click(200, 200);
            click(150, 250);
            rpress(150, 250);
            rrelease(150, 250);
        }
    };
    for (const bool rectangle : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(rectangle ? "rect, " : "shape, ") + c.name);
            ASSERT_TRUE(stack().startSelectionTool(rectangle ? classificationRectFunctionId
                                                             : classificationShapeFunctionId));
            ctx.editor.calls.clear();
            ctx.notifier.clear();
            QString statusDuringEdit;
            ctx.editor.onExecute = [&] {
                statusDuringEdit = prompts.last();
                c.fail();
            };
            drawAndClose(rectangle);
            EXPECT_EQ(ctx.editor.calls.size(), 1);
            EXPECT_EQ(statusDuringEdit, "Select start point");
            EXPECT_EQ(prompts.last(), "Select start point");
            if (c.said) {
                ASSERT_EQ(ctx.notifier.messages.size(), 1);
                EXPECT_EQ(ctx.notifier.messages[0].kind, MessageKind::Error);
                EXPECT_TRUE(ctx.notifier.messages[0].text.contains(QString::fromUtf8(c.said)))
                    << ctx.notifier.messages[0].text.toStdString();
            } else {
                EXPECT_TRUE(ctx.notifier.messages.isEmpty());
            }
            ctx.editor.onExecute = nullptr;
            drawAndClose(rectangle);
            EXPECT_EQ(ctx.editor.calls.size(), 2) << "the next area after the failure";
            stack().popFunction();
        }
    }
}

TEST_F(SelectionTools, RectangleOfNoHeightIsNotDrawnButStillExecuted)
{
    stack().startSelectionTool(classificationRectFunctionId);
    click(100, 100);
    move(200, 100);
    EXPECT_FALSE(top<RectSelectFunc>()->paintsRect());
    EXPECT_TRUE(lines().empty());
    click(200, 100);
    EXPECT_EQ(ctx.editor.calls.size(), 1);
}

TEST_F(SelectionTools, RightClicksCancelTheCornerThenEndTheTool)
{
    stack().startSelectionTool(classificationRectFunctionId);
    click(100, 100);
    rclick(100, 100);
    EXPECT_EQ(topName(), "classificationRectFunction");
    EXPECT_FALSE(top<RectSelectFunc>()->isFirstPointDefined());
    EXPECT_TRUE(ctx.editor.calls.isEmpty());
    rclick(100, 100);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    EXPECT_EQ(ctx.editor.calls, QStringList{"break 14"});
}

TEST_F(SelectionTools, PolygonExecutesThreeVerticesDiscardsTwoAndDrawsClosedWhileHeld)
{
    ctx.editor.probes = {at(130, 120), at(290, 280)};
    stack().startSelectionTool(classificationShapeFunctionId);
    EXPECT_TRUE(ctx.shell.calls.contains("funcName Shape"));
    click(100, 100);
    EXPECT_EQ(prompts.last(), "Select next point, Backspace to undo selection, RMB to close shape");
    click(200, 100);
    rclick(200, 100);
    EXPECT_TRUE(ctx.editor.calls.isEmpty()) << "two vertices are discarded";
    EXPECT_EQ(topName(), "classificationShapeFunction");
    EXPECT_TRUE(top<ShapeSelectFunc>()->outline().isEmpty());

    click(100, 100);
    click(200, 100);
    click(200, 200);
    move(150, 250);
    rpress(150, 250);
    const QVector<CVector3d> held = top<ShapeSelectFunc>()->outline();
    ASSERT_EQ(held.size(), 4);
    EXPECT_EQ(held.first(), held.last()) << "closed while the button is held";
    rrelease(150, 250);
    EXPECT_EQ(ctx.editor.calls, QStringList{"shape 1 10"});
    EXPECT_EQ(prompts.last(), "Select start point");
    rclick(10, 10);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    EXPECT_EQ(ctx.editor.calls.last(), "break 16");
}

TEST_F(SelectionTools, PolygonBackspaceTakesVerticesBackAndEmptiesOnTheLast)
{
    stack().startSelectionTool(classificationShapeFunctionId);
    click(100, 100);
    click(200, 100);
    move(220, 220);
    stack().backspace();
    ASSERT_EQ(top<ShapeSelectFunc>()->outline().size(), 2);
    EXPECT_EQ(top<ShapeSelectFunc>()->outline().last(), stack().getFunctionParams().stableGlobalCoords)
        << "the moving point stays";
    stack().backspace();
    EXPECT_TRUE(top<ShapeSelectFunc>()->outline().isEmpty());
    EXPECT_EQ(prompts.last(), "Select start point");
}

struct RefusalCase {
    const char* name;
    FunctionId tool;
};
class SelectionToolsRefuse : public SelectionTools, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SelectionToolsRefuse, TheFirstClickInAPerspectiveViewOrTheProfileViewAndStartsWithoutData)
{
    ctx.view().camera.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    stack().startSelectionTool(GetParam().tool);
    ASSERT_EQ(stack().getFunctionOnTop(), GetParam().tool);
    EXPECT_FALSE(click(100, 100));
    EXPECT_EQ(ctx.notifier.messageTexts(), QStringList{"Information|" + SelectionArea::notOrthographicMessage()});
    ctx.notifier.clear();

    ctx.view().camera.setProjection(CAMERA_PROJECTION_ORTHO);
    ctx.profiler.viewId = 1;
    EXPECT_FALSE(click(100, 100));
    EXPECT_EQ(ctx.notifier.messageTexts(),
              QStringList{"Information|Cannot use this function on poly cross section view"});
    ctx.profiler.viewId = -1;
    ctx.notifier.clear();
    EXPECT_TRUE(click(100, 100)) << "the tool kept its state and takes the next click";

    ctx.shell.pointData = false;
    stack().startIdleFunction();
    EXPECT_TRUE(stack().startSelectionTool(GetParam().tool));
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    EXPECT_EQ(ctx.notifier.messageTexts(),
              QStringList{"Information|Function requires at least one point cloud file attached."});
    EXPECT_TRUE(ctx.editor.calls.isEmpty());
}

const RefusalCase kRefusals[] = {
    {"rectangle", classificationRectFunctionId}, {"polygon", classificationShapeFunctionId},
    {"overLine", classificationOverLineFunctionId}, {"underLine", classificationUnderLineFunctionId},
    {"corridor", classificationRoadFunctionId},
};
INSTANTIATE_TEST_SUITE_P(All, SelectionToolsRefuse, ::testing::ValuesIn(kRefusals),
                         [](const auto& i) { return std::string(i.param.name); });

// --- line tools ---

TEST_F(SelectionTools, LineDirectionIsFixedByTheSecondVertexAndHeld001PastTheLastClick)
{
    stack().startSelectionTool(classificationOverLineFunctionId);
    EXPECT_TRUE(ctx.shell.calls.contains("funcName OverLine"));
    click(200, 150);
    click(150, 150);
    auto* tool = top<LineSelectFunc>();
    EXPECT_EQ(tool->direction(), LineSelectFunc::DirectionLeft);
    const double lastX = stack().getFunctionParams().cameraCoords.m_X;
    move(300, 100);
    const CVector3d moving = ctx.view().camera.getGlobalToCamera() * tool->polyline().last();
    EXPECT_NEAR(moving.m_X, lastX - 0.01, 1e-9);
    move(100, 100);
    EXPECT_LT((ctx.view().camera.getGlobalToCamera() * tool->polyline().last()).m_X, lastX - 0.01) << "free on its side";

    stack().backspace();
    EXPECT_EQ(tool->direction(), LineSelectFunc::DefineDirection);
    rclick(100, 100);
    EXPECT_TRUE(ctx.editor.calls.isEmpty()) << "one vertex is discarded";
    EXPECT_EQ(topName(), "classificationOverLineFunction");

    click(200, 150);
    click(200, 160);
    EXPECT_EQ(tool->direction(), LineSelectFunc::DirectionRight) << "equal X counts as right";
}

TEST_F(SelectionTools, OverAndUnderLinesTakeTheirSideAndDrawGuidesToTheirEdge)
{
    struct Case {
        FunctionId id;
        const char* bits;
        int guideRow; // the viewport row the guides reach
    };
    for (const Case& c : {Case{classificationOverLineFunctionId, "10", 300}, Case{classificationUnderLineFunctionId, "01", 0}}) {
        ctx.editor.calls.clear();
        ctx.editor.probes = {at(200, 250), at(200, 50)};
        stack().startSelectionTool(c.id);
        click(100, 150);
        click(300, 150);
        move(350, 150);
        const auto drawn = lines();
        ASSERT_GE(drawn.size(), 2u);
        // The last batch is a guide from the moving end: it ends on the view's edge.
        const auto& guide = drawn.back();
        int x = 0, y = 0;
        ctx.view().camera.project(CVector3d(guide.x(guide.vertexCount - 1), guide.y(guide.vertexCount - 1),
                                            guide.z(guide.vertexCount - 1)),
                                  400, 300, x, y);
        EXPECT_NEAR(y, c.guideRow, 1) << c.bits;
        EXPECT_EQ(guide.color(0), QColor(Qt::yellow));
        rpress(350, 150);
        EXPECT_EQ(ctx.editor.calls, QStringList{QStringLiteral("line 1 %1").arg(c.bits)});
        rpress(350, 150);
        EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"}) << "the press ends the tool";
    }
}

// --- corridor ---

class Corridor : public SelectionTools {
protected:
    void SetUp() override
    {
        SelectionTools::SetUp();
        stack().startSelectionTool(classificationRoadFunctionId);
        tool = top<RoadSelectFunc>();
    }
    // Shoulder line from (100, 150) to (200, 150), width pulled to row `widthRow`.
    void strip(int widthRow)
    {
        click(100, 150);
        click(200, 150);
        move(200, widthRow);
        click(200, widthRow);
    }
    RoadSelectFunc* tool = nullptr;
};

TEST_F(Corridor, WidthPulledEitherWayGivesTheRectangleWithAPositiveWidth)
{
    for (int row : {180, 120}) {
        ctx.editor.calls.clear();
        ctx.editor.probes = {at(150, (150 + row) / 2), at(150, 150 + (150 - row) / 2), at(250, (150 + row) / 2)};
        strip(row);
        EXPECT_EQ(tool->currentMode(), RoadSelectFunc::DefineNextMidPoint);
        EXPECT_GT(tool->widthList().first(), 0.0) << row;
        // The second edge lies to the right of the first, seen along the strip.
        EXPECT_FALSE(RoadSelectFunc::isLeft(tool->firstEdge()[0], tool->firstEdge()[1], tool->secondEdge()[0])) << row;
        rclick(200, row);
        EXPECT_EQ(ctx.editor.calls, QStringList{"shape 1 100"}) << row;
        EXPECT_EQ(tool->currentMode(), RoadSelectFunc::DefineFirstShoulderPoint);
        EXPECT_EQ(prompts.last(), "Select first shoulder point");
    }
}

TEST_F(Corridor, AlmostStraightOnKeepsTheOldEndAsTheJoint)
{
    strip(170);
    move(300, 151); // within 5.7 degrees of straight on
    const CVector3d oldEnd = tool->firstEdge().last();
    ASSERT_TRUE(press(300, 151));
    ASSERT_EQ(tool->firstEdge().size(), 3);
    EXPECT_EQ(tool->firstEdge()[1].m_X, oldEnd.m_X);
    EXPECT_EQ(tool->firstEdge()[1].m_Y, oldEnd.m_Y);

    move(350, 250); // a real turn: the edges meet at their crossing
    ASSERT_TRUE(press(350, 250));
    const QVector<CVector3d>& edge = tool->firstEdge();
    ASSERT_EQ(edge.size(), 4);
    const CVector3d p = edge[1], j = edge[2], s = edge[3];
    EXPECT_NE(j.m_X, p.m_X);
    const double cross = (j.m_X - p.m_X) * (s.m_Y - p.m_Y) - (j.m_Y - p.m_Y) * (s.m_X - p.m_X);
    EXPECT_GT(std::fabs(cross), 1e-6) << "a turn, not a straight line";
}

TEST_F(Corridor, CtrlWheelIsClampedToAQuarterAndTwiceTheWidthBefore)
{
    EXPECT_FALSE(stack().wheel(120)) << "only while centre points are defined";
    strip(170);
    const double w = tool->widthList().first();
    stack().wheel(120);
    EXPECT_DOUBLE_EQ(tool->widthList().last(), std::min(w + 1.0, 2 * w));
    stack().wheel(120 * 1000);
    EXPECT_DOUBLE_EQ(tool->widthList().last(), 2 * w);
    stack().wheel(-120 * 1000);
    EXPECT_DOUBLE_EQ(tool->widthList().last(), w / 4);
}

TEST_F(Corridor, AFoldingOrRepeatedCentreClickIsRefusedAndShownRed)
{
    strip(170);
    move(300, 150);
    ASSERT_TRUE(press(300, 150));
    const int centre = tool->centre().size();
    move(150, 152); // straight back: the edges would fold
    EXPECT_FALSE(tool->canAddHere());
    EXPECT_TRUE(colours().contains(QColor(Qt::red).name()));
    EXPECT_FALSE(press(150, 152));
    EXPECT_EQ(tool->centre().size(), centre);

    move(300, 150); // on the last centre vertex: a piece of no length
    EXPECT_FALSE(press(300, 150));
    EXPECT_EQ(tool->centre().size(), centre);
    for (const auto& d : lines())
        for (int i = 0; i < d.vertexCount; ++i)
            ASSERT_FALSE(std::isnan(d.x(i)) || std::isnan(d.y(i)));
}

TEST_F(Corridor, BackspaceRestoresTheEdgesAndReleaseBeforeTheWidthDiscards)
{
    strip(170);
    const QVector<CVector3d> first = tool->firstEdge(), second = tool->secondEdge();
    move(300, 200);
    ASSERT_TRUE(press(300, 200));
    stack().backspace();
    ASSERT_EQ(tool->firstEdge().size(), first.size());
    for (int i = 0; i < first.size(); ++i) {
        EXPECT_NEAR(tool->firstEdge()[i].m_X, first[i].m_X, 1e-9);
        EXPECT_NEAR(tool->firstEdge()[i].m_Y, first[i].m_Y, 1e-9);
        EXPECT_NEAR(tool->secondEdge()[i].m_X, second[i].m_X, 1e-9);
        EXPECT_NEAR(tool->secondEdge()[i].m_Y, second[i].m_Y, 1e-9);
    }
    stack().backspace();
    EXPECT_EQ(tool->currentMode(), RoadSelectFunc::DefineWidth);

    rclick(200, 170);
    EXPECT_EQ(tool->currentMode(), RoadSelectFunc::DefineFirstShoulderPoint);
    EXPECT_TRUE(ctx.editor.calls.isEmpty());
    EXPECT_EQ(topName(), "classificationRoadFunction");

    click(100, 150);
    EXPECT_FALSE(click(100, 150)) << "a second shoulder point on the first is refused";
    EXPECT_EQ(tool->currentMode(), RoadSelectFunc::DefineSecondShoulderPoint);
}

// --- marker outlines ---

TEST_F(SelectionTools, MarkerToolTakesTheNearestVisibleClosedOutline)
{
    stack().startSelectionTool(classificationMarkerFunctionId);
    EXPECT_TRUE(ctx.shell.calls.contains("funcName MarkerClassification"));
    EXPECT_EQ(prompts.last(), "Select marker");
    click(200, 150);
    EXPECT_TRUE(ctx.editor.calls.isEmpty()) << "no markers";

    const CVector3d a = at(150, 100), b = at(250, 100), c = at(250, 200), d = at(150, 200), cursor = at(200, 150);
    // Hidden and nearest, an open line equally near, then two closed outlines at equal distance.
    const auto closed = [&](const char* name, double shift, bool visible) {
        Marker* m = MarkersStage::marker(name, wkbPolygon25D,
                                         {double3(a.m_X, a.m_Y + shift, a.m_Z), double3(b.m_X, b.m_Y + shift, b.m_Z),
                                          double3(c.m_X, c.m_Y, c.m_Z), double3(d.m_X, d.m_Y, d.m_Z),
                                          double3(a.m_X, a.m_Y + shift, a.m_Z)});
        m->SetVisible(visible);
        return m;
    };
    markers.add(MarkersStage::marker("open", wkbLineString25D,
                                     {double3(cursor.m_X - 20, cursor.m_Y + 0.2, cursor.m_Z),
                                      double3(cursor.m_X + 20, cursor.m_Y + 0.2, cursor.m_Z)}));
    move(200, 150);
    EXPECT_EQ(top<MarkerSelectFunc>()->highlighted().size(), 2) << "an open line is highlighted";
    EXPECT_TRUE(colours().contains(QColor(Qt::green).name()));
    press(200, 150);
    EXPECT_TRUE(ctx.editor.calls.isEmpty()) << "but a click on it does nothing";

    markers.list.deleteMarker(0);
    const double toEdge = cursor.m_Y - a.m_Y - 4.0; // the lower edge moved to 4 units from the cursor
    markers.add(closed("hidden", toEdge + 3.0, false));
    markers.add(closed("first", toEdge, true));
    markers.add(closed("second", toEdge, true));
    ctx.editor.probes = {cursor, at(100, 150)};
    move(200, 150);
    ASSERT_EQ(top<MarkerSelectFunc>()->highlighted().size(), 5);
    EXPECT_DOUBLE_EQ(top<MarkerSelectFunc>()->highlighted()[0].m_Y, a.m_Y + toEdge);
    press(200, 150);
    EXPECT_EQ(ctx.editor.calls, QStringList{"shape 1 10"});

    markers.list.getMarkerPtr(1)->SetVisible(false);
    markers.list.getMarkerPtr(2)->SetVisible(false);
    ctx.editor.calls.clear();
    click(200, 150);
    EXPECT_TRUE(ctx.editor.calls.isEmpty()) << "a hidden marker is never used";
    EXPECT_TRUE(top<MarkerSelectFunc>()->highlighted().isEmpty());

    rclick(200, 150);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    EXPECT_EQ(ctx.editor.calls, QStringList{"break 20"});
}

} // namespace

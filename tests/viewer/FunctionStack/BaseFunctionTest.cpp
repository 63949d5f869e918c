// The tool contract: ids, outputs and their keys, the 45-degree snap of a second point, the
// base behaviour of a tool.
#include "FunctionStack/CenterViewOnPointFunction.h"
#include "FunctionStack/DefineCameraFunction.h"
#include "FunctionStack/chooseViewportFunction.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(FunctionId, KeepsTheNumbersThatTheEditorAndTheRendererTestFor)
{
    // The ids are compared with literal numbers, so renumbering fails here even when all uses of
    // the names still compile.
    EXPECT_EQ(IdleFunctionId, 0);
    EXPECT_EQ(RotateCameraFunctionId, 3);
    EXPECT_EQ(chooseViewportFunctionId, 13);
    EXPECT_EQ(classificationRectFunctionId, 14);
    EXPECT_EQ(classificationMarkerFunctionId, 20);
    EXPECT_EQ(SplitViewVerticallId, 23);
    EXPECT_EQ(DefineCameraFunctionId, 24);
    EXPECT_EQ(NewLineFunctionId, 40);
}

TEST(BaseFunction, PointsArePublishedAbsoluteVectorsAsTheyAre)
{
    FakeContext ctx;
    QStringList log;
    ProbeTool tool(ctx, "probe", log);
    FunctionOutputValues values;
    tool.setPoint(values, "startPoint", CVector3d(1.0, 2.0, 3.0));
    tool.setVector(values, "normal", CVector3d(0.0, 0.0, 5.0));
    tool.setVector(values, "normal", CVector3d(0.0, 1.0, 0.0)); // replaces the first
    // A point gets the fake context's global origin added, here 1000, 2000 and 100, so z becomes 3
    // + 100 = 103. A vector is a direction, and adding the origin would ruin it.
    EXPECT_EQ(values.value("startPointX").toDouble(), 1001.0);
    EXPECT_EQ(values.value("startPointY").toDouble(), 2002.0);
    EXPECT_EQ(values.value("startPointZ").toDouble(), 103.0);
    EXPECT_EQ(values.value("normalX").toDouble(), 0.0);
    EXPECT_EQ(values.value("normalY").toDouble(), 1.0);
    EXPECT_EQ(values.value("normalZ").toDouble(), 0.0);
    // Three keys for the point and three for the vector: the second setVector() wrote over the
    // keys of the first.
    EXPECT_EQ(values.size(), 6);

    tool.setOutput(values);
    ASSERT_EQ(ctx.outputs.size(), 1);
    EXPECT_EQ(ctx.outputs[0].first, "ProbeTool"); // the concrete class's name
    EXPECT_EQ(ctx.outputs[0].second, values);
}

TEST(BaseFunction, ATrueToolPublishesUnderItsOwnClassName)
{
    FakeContext ctx;
    DefineCameraFunction tool(ctx);
    // Even an empty set of values is published, so a listener still learns which tool is running.
    tool.breakPointBegin(FunctionParams());
    ASSERT_EQ(ctx.outputs.size(), 1);
    EXPECT_EQ(ctx.outputs[0].first, "DefineCameraFunction");
    EXPECT_TRUE(ctx.outputs[0].second.isEmpty());
}

TEST(BaseFunction, DefaultsAnswerFalseAndActivationSetsTheDefaultCursor)
{
    FakeContext ctx;
    chooseViewportFunction tool(ctx); // keeps the base activate and most events
    FunctionParams p;
    EXPECT_FALSE(tool.breakPointBegin(p));
    EXPECT_FALSE(tool.breakPointEnd(p));
    EXPECT_FALSE(tool.backspace());
    EXPECT_FALSE(tool.wheel(120));
    EXPECT_FALSE(tool.isViewFunction());
    // The base activate() returns false and still sets the default cursor, so its result does not
    // mean that nothing was done.
    EXPECT_FALSE(tool.activate());
    EXPECT_EQ(ctx.views.cursors, QList<ViewCursor>{DefaultCursor});
    EXPECT_EQ(tool.getFunctionUsage(), (QList<FunctionUsage>{Perspective, CameraRotate}));
    EXPECT_EQ(CenterViewOnPointFunction(ctx).getFunctionUsage(), (QList<FunctionUsage>{Perspective, CameraRotate}));
}

struct SnapCase {
    const char* name;
    CVector3d second;
    bool shift;
    bool profile;
    CVector3d expected;
};

// The view looks straight down, so camera x and y are global x and y; the profile's camera
// stretches y tenfold.
const SnapCase kSnapCases[] = {
    {"NoShiftKeepsThePoint", {1.0, 0.3, 7.0}, false, false, {1.0, 0.3, 7.0}},
    {"FlatTurnsHorizontal", {1.0, 0.3, 7.0}, true, false, {1.0, 0.0, 7.0}},
    {"SteepTurnsVertical", {0.3, -1.0, 7.0}, true, false, {0.0, -1.0, 7.0}},
    {"StraightUpKeepsY", {0.0, 4.0, 2.0}, true, false, {0.0, 4.0, 2.0}},
    {"RatioExactlyLowLimitIsDiagonal", {-1000.0, 414.0, 0.0}, true, false, {-707.0, 707.0, 0.0}},
    {"RatioExactlyHighLimitIsVertical", {1000.0, 2414.0, 0.0}, true, false, {0.0, 2414.0, 0.0}},
    {"ProfileViewSnapsInTheProfileCamera", {1.0, 0.2, 0.0}, true, true, {1.5, 0.15, 0.0}},
};

class SnapSecondPoint : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapSecondPoint, ToTheNearestAxisOrDiagonalInTheCameraPlane)
{
    const SnapCase& c = GetParam();
    FakeContext ctx;
    QStringList log;
    ProbeTool tool(ctx, "probe", log);
    FunctionParams p;
    p.view = ctx.views.views[1];
    p.viewportId = 1;
    p.keyModifiers = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
    // Marking view 1 as the profile makes the snap work in stretched coordinates: (1, 0.2) is seen
    // as (1, 2), a diagonal with mean 1.5, and y goes back to 1.5 / 10 = 0.15. Unstretched, the
    // ratio of 0.2 would have turned it horizontal.
    if (c.profile)
        ctx.shell.profileView = 1;
    const CVector3d r = tool.snapSecPoint45DegToAxes(CVector3d(0.0, 0.0, 0.0), c.second, p);
    EXPECT_NEAR(r.m_X, c.expected.m_X, 1e-9);
    EXPECT_NEAR(r.m_Y, c.expected.m_Y, 1e-9);
    EXPECT_NEAR(r.m_Z, c.expected.m_Z, 1e-9);
}

// The case name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(All, SnapSecondPoint, ::testing::ValuesIn(kSnapCases),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace

// The cross-section and profile tools on the real managers: the clicks, moves and right
// clicks of both, what they publish to the dock, and the sections and profile they leave.
#include "SectionTestSupport.h"

#include "CrossSections/EditProfileFunction.h"
#include "CrossSections/NewCrossSectionFunction.h"
#include "viewer/FunctionStack/ToolTestSupport.h"

#include <gmock/gmock.h>

namespace {

// Stands in for the dock both tools report to. Calls are kept as text in the order they arrive and
// published values as whole maps, so a test can check the sequence as well as the content.
// Everything is accepted and nothing is sent back, apart from the answer in widthSet.
class FakeDock : public ISectionToolDock {
public:
    void setFromViewport(int viewId) override
    {
        // Unlike the other overrides, this one also changes shared state: the application's
        // section settings take the clicked view as their source view. SectionTest::SetUp starts
        // them at source 1 and target 2.
        appstate.crossSectionSettings.FromView_id = viewId;
        calls << QStringLiteral("from %1").arg(viewId);
    }
    void ControlsToData() override { calls << "controlsToData"; }
    void crossSectionOutput(const FunctionOutputValues& values) override { outputs << values; }
    bool isWidthSet() const override { return widthSet; }
    QStringList calls;
    QList<FunctionOutputValues> outputs;
    // Answer given by isWidthSet. Set to true, it makes the profile tool finish at the right click
    // without asking for a width. The cross-section test with a locked width uses the useWidth
    // setting instead.
    bool widthSet = false;
};

} // namespace

class SectionToolTest : public SectionTest {
protected:
    // The base class must run first because the tools are later built on its renderer and
    // managers. View 2 is then added to the fake context at 400 x 600, the size of the right half
    // of the real renderer, so at(2, ...) finds a view to put in its parameters.
    void SetUp() override
    {
        SectionTest::SetUp();
        ctx.startStack();
        ctx.views.views.insert(2, FakeViewPtr::create(2, 400, 600));
    }
    void TearDown() override
    {
        // The tools go first: one left in the middle of a definition drops it on the way.
        ctx.views.stack = nullptr;
        // The tools were given references to the managers and the renderer, which the base
        // TearDown destroys. Dropping the stack afterwards would let an unfinished tool reach for
        // a manager that is gone.
        ctx.stack.reset();
        SectionTest::TearDown();
    }

    // Puts a tool on the stack with the real managers and the fake dock, then returns the one on
    // top. The stack owns it, so the reference holds only until the tool is popped; a test that
    // finishes a tool has to call start again.
    template <class Tool>
    Tool& start()
    {
        ctx.stack->start<Tool>(SectionToolParts{*sections, *profile, dock, *renderer});
        return *qobject_cast<Tool*>(ctx.stack->functionAt(ctx.stack->size() - 1).data());
    }
    bool onTop(FunctionId id) const { return ctx.stack->getFunctionOnTop() == id; }

    // Builds the parameters of one mouse event. Both coordinate fields get the same point, so the
    // stable and the plain position never disagree in these tests. A pixel is 0.1 units, which
    // fixes the preview width: two pixels each side make 4 x 0.1 = 0.4.
    FunctionParams at(int viewId, const CVector3d& p) const
    {
        FunctionParams params;
        params.viewportId = viewId;
        params.view = ctx.views.views.value(viewId);
        params.globalCoords = params.stableGlobalCoords = p;
        params.pixelSize = 0.1;
        return params;
    }

    FakeContext ctx;
    FakeDock dock;
};

// Walks through the whole definition: start, end, then a point that sets the width. The length is
// 80 - 20 = 60. The third point lies 5 units off the line y = 50, and that distance counts on both
// sides, giving a width of 10.
TEST_F(SectionToolTest, ThreeClicksDefineAndCommitASectionAndPublishItsSize)
{
    auto& tool = start<NewCrossSectionFunction>();
    EXPECT_EQ(tool.getName(), "Create cross section");
    EXPECT_TRUE(tool.dataPointBegin(at(1, {20, 50, 5})));
    EXPECT_THAT(dock.calls, ::testing::ElementsAre("from 1", "controlsToData"));
    EXPECT_TRUE(tool.dynamicUpdate(at(1, {80, 50, 5})));
    ASSERT_TRUE(sections->hasCurrentCrossSection());
    EXPECT_NEAR(sections->current()->width, 0.4, 1e-9); // two pixels each side of the line
    EXPECT_TRUE(tool.dataPointBegin(at(1, {80, 50, 5})));
    EXPECT_EQ(tool.getMode(), NewCrossSectionFunction::DefineThirdPoint);
    // The width point is halfway along the line, not beside its start, so only its distance across
    // the line can yield the expected width.
    EXPECT_TRUE(tool.dynamicUpdate(at(1, {50, 45, 5})));
    EXPECT_TRUE(tool.dataPointBegin(at(1, {50, 45, 5})));
    EXPECT_EQ(tool.getMode(), NewCrossSectionFunction::DefineFirstPoint);
    // Committing moves the section out of the current slot and into the list, which is why the
    // current one is gone while the list holds one entry.
    EXPECT_FALSE(sections->hasCurrentCrossSection());
    ASSERT_EQ(sections->sections().size(), 1);
    EXPECT_EQ(sections->sections().first()->name, "ppp");
    EXPECT_NEAR(sections->sections().first()->width, 10.0, 1e-9);
    // View 2 is the target view of the settings, and showing a section there locks its rotation.
    EXPECT_TRUE(view(2)->camera->getRotationLocked());
    EXPECT_TRUE(ctx.document.calls.contains("crossSectionEdited"));
    const FunctionOutputValues last = ctx.outputs.last().second;
    EXPECT_EQ(ctx.outputs.last().first, "NewCrossSectionFunction");
    EXPECT_NEAR(last.value("lenght").toDouble(), 60.0, 1e-9);
    EXPECT_NEAR(last.value("width").toDouble(), 10.0, 1e-9);
    EXPECT_EQ(last.value("angle").toDouble(), 0.0);
    EXPECT_TRUE(onTop(CrossSectionFunctionId)); // ready for the next section
}

// Covers the input that must leave the state alone: an end equal to the start, moves and clicks in
// a view other than the one where the definition began, and a first click in the view that
// displays the result.
TEST_F(SectionToolTest, ClicksElsewhereAndUnmovedClicksAreIgnored)
{
    auto& tool = start<NewCrossSectionFunction>();
    tool.dataPointBegin(at(1, {20, 50, 5}));
    tool.dataPointBegin(at(1, {20, 50, 5})); // the end not moved away from the start
    EXPECT_EQ(tool.getMode(), NewCrossSectionFunction::DefineSecondPoint);
    tool.dynamicUpdate(at(2, {80, 50, 5}));  // moves in another view leave the preview alone
    // The first click alone creates no section in the manager; one appears only with a move in the
    // view of the first click.
    EXPECT_FALSE(sections->hasAnyCrossSection());
    tool.dynamicUpdate(at(1, {80, 50, 5}));
    tool.dataPointBegin(at(2, {80, 50, 5}));
    EXPECT_EQ(tool.getMode(), NewCrossSectionFunction::DefineSecondPoint);
    tool.dataPointBegin(at(1, {80, 50, 5}));
    tool.dataPointBegin(at(1, {50, 45, 5}));
    ASSERT_EQ(sections->sections().size(), 1);

    // A first click in the view that shows the section does nothing; elsewhere it starts over.
    EXPECT_FALSE(tool.dataPointBegin(at(2, {50, 50, 5})));
    EXPECT_EQ(sections->sections().size(), 1);
    // Starting again in view 1 removes the committed section at once, before the new one has an
    // end point, so the manager holds nothing for a moment.
    EXPECT_TRUE(tool.dataPointBegin(at(1, {10, 10, 5})));
    EXPECT_FALSE(sections->hasAnyCrossSection());
}

// With a fixed width of 4 the section reaches 2 units each side of y = 50, from 48 to 52. A point
// at 51.9 is therefore inside the clipping planes and one at 52.1 outside, and no third click is
// needed.
TEST_F(SectionToolTest, ALockedWidthCommitsAtTheEndPoint)
{
    appstate.crossSectionSettings.useWidth = true;
    appstate.crossSectionSettings.width = 4.0;
    auto& tool = start<NewCrossSectionFunction>();
    tool.dataPointBegin(at(1, {20, 50, 5}));
    tool.dynamicUpdate(at(1, {80, 50, 5}));
    tool.dataPointBegin(at(1, {80, 50, 5}));
    EXPECT_EQ(tool.getMode(), NewCrossSectionFunction::DefineFirstPoint);
    ASSERT_EQ(sections->sections().size(), 1);
    EXPECT_FALSE(sections->hasCurrentCrossSection());
    EXPECT_TRUE(inside(sections->sections().first()->clippingPlanes, CVector3d(50, 51.9, 0)));
    EXPECT_FALSE(inside(sections->sections().first()->clippingPlanes, CVector3d(50, 52.1, 0)));
}

// Two ways out in the middle of a definition have the same effect on the manager: the right click,
// which also takes the tool off the stack, and popping the tool from outside.
TEST_F(SectionToolTest, ARightClickOrLeavingDropsTheUnfinishedSection)
{
    auto* tool = &start<NewCrossSectionFunction>();
    tool->dataPointBegin(at(1, {20, 50, 5}));
    tool->dynamicUpdate(at(1, {80, 50, 5}));
    ASSERT_TRUE(sections->hasAnyCrossSection());
    tool->breakPointBegin(at(1, {80, 50, 5}));
    EXPECT_FALSE(sections->hasAnyCrossSection());
    EXPECT_FALSE(onTop(CrossSectionFunctionId));

    // The right click removed the first tool, so the pointer is set to a new one before it is used
    // again.
    tool = &start<NewCrossSectionFunction>();
    tool->dataPointBegin(at(1, {20, 50, 5}));
    tool->dynamicUpdate(at(1, {80, 50, 5}));
    ctx.stack->popFunction(); // Escape
    EXPECT_FALSE(sections->hasAnyCrossSection());
}

// Follows the vertex count through the tool. The list holds the placed vertices plus one that
// follows the pointer, so the first click gives 2 and the third 4. The right click drops the
// moving vertex, leaving the 3 placed ones, and switches to the width.
TEST_F(SectionToolTest, TheProfileToolPlacesVerticesAndTakesTheWidthFromThePointer)
{
    auto& tool = start<EditProfileFunction>();
    EXPECT_EQ(tool.getName(), "Place profile");
    EXPECT_FALSE(tool.dataPointBegin(at(1, {0, 50, 10}))); // no pointer position yet
    tool.dynamicUpdate(at(1, {0, 50, 10}));
    EXPECT_TRUE(tool.dataPointBegin(at(1, {0, 50, 10})));
    EXPECT_EQ(profile->points().size(), 2);
    tool.dynamicUpdate(at(1, {50, 50, 10}));
    tool.dataPointBegin(at(1, {50, 50, 10}));
    tool.dynamicUpdate(at(1, {50, 100, 10}));
    tool.dataPointBegin(at(1, {50, 100, 10}));
    tool.dynamicUpdate(at(1, {60, 120, 10})); // the moving vertex
    EXPECT_EQ(profile->points().size(), 4);
    tool.breakPointBegin(at(1, {60, 120, 10}));
    EXPECT_EQ(profile->points().size(), 3);
    EXPECT_EQ(tool.getMode(), EditProfileFunction::DefineWidth);
    // The last segment runs along x = 50 from y = 50 to y = 100. The pointer at x = 53 is 3 units
    // off it, and doubling that gives the width of 6.
    tool.dynamicUpdate(at(1, {53, 80, 10}));
    EXPECT_NEAR(appstate.crossSectionSettings.width, 6.0, 1e-9);
    ASSERT_FALSE(dock.outputs.isEmpty());
    EXPECT_EQ(dock.outputs.last().keys(), QStringList({"width"}));
    tool.dataPointBegin(at(1, {53, 80, 10}));
    EXPECT_FALSE(onTop(EditProfileFunctionId));
    // The finished profile belongs to the target view of the settings, not to view 1 where it was
    // drawn.
    EXPECT_EQ(profile->getViewId(), 2);
    EXPECT_EQ(profile->points().size(), 3);
}

// The right click has two outcomes here. After two placed vertices the profile is complete and
// keeps both; after one there is no segment to show, so the profile is emptied and disabled. The
// tool leaves the stack either way.
TEST_F(SectionToolTest, ALockedWidthFinishesTheProfileAtTheRightClickAndAnEarlyOneAbandonsIt)
{
    dock.widthSet = true;
    auto* tool = &start<EditProfileFunction>();
    tool->dynamicUpdate(at(1, {0, 50, 10}));
    tool->dataPointBegin(at(1, {0, 50, 10}));
    tool->dynamicUpdate(at(1, {50, 50, 10}));
    tool->dataPointBegin(at(1, {50, 50, 10}));
    tool->breakPointBegin(at(1, {50, 50, 10}));
    EXPECT_FALSE(onTop(EditProfileFunctionId));
    EXPECT_EQ(profile->points().size(), 2);
    EXPECT_EQ(profile->getViewId(), 2);

    tool = &start<EditProfileFunction>();
    tool->dynamicUpdate(at(1, {0, 50, 10}));
    tool->dataPointBegin(at(1, {0, 50, 10}));
    tool->breakPointBegin(at(1, {0, 50, 10}));
    EXPECT_FALSE(onTop(EditProfileFunctionId));
    EXPECT_FALSE(profile->isEnabled());
    EXPECT_TRUE(profile->points().isEmpty());
}

// The four angle tools on the document sheet over a top view: each tool's clicks with the
// points it hands the item, its prompts and the measured angle; cancelling, the refused click
// in a view without the sheet, snap answers, starting without the sheet or without point
// data, and a half-built angle when the tool is ended from outside.
#include "PageToolStage.h"

#include "Documents/DocItems/Angle.h"
#include "PageTools/AngleTools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Start = void (PageToolStarts::*)();

struct AngleCase {
    const char* name;
    Start start;
    QList<CVector3d> clicks; // the defining points, then the radius and label points
    QStringList prompts;     // after each click
    QList<CVector3d> points; // the tool's points once the defining points are clicked
    double degrees;          // the item's value (unsigned)
};

const CVector3d kO(0, 0, 0);
const CVector3d kE(10, 10 * std::tan(M_PI / 6.0), 0); // 30 degrees above the horizontal

const AngleCase kAngleCases[] = {
    {"LineAndHorizontal",
     &PageToolStarts::startMeasureAngleBetweenLineAndHorizontal,
     {kO, kE, {5, 1, 0}, {8, 3, 0}},
     {"Select end point", "Define radius", "Add radius label", "Select start point"},
     {kO, kE, kO},
     30.0},
    {"LineAndVertical",
     &PageToolStarts::startMeasureAngleBetweenLineAndVectical,
     {kO, kE, {1, 5, 0}, {3, 8, 0}},
     {"Select end point", "Define radius", "Add radius label", "Select start point"},
     {kO, kE, kO},
     60.0},
    {"TwoVectors",
     &PageToolStarts::startMeasureAngleBetweentTwoVectors,
     {kO, {10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {3, 3, 0}, {5, 5, 0}},
     {"Select end point of the first vector", "Select start point of the second vector",
      "Select end point of the second vector", "Define radius", "Add radius label",
      "Select start point of the first vector"},
     {kO, {10, 0, 0}, kO, {0, 10, 0}},
     90.0},
    {"ThreePoints",
     &PageToolStarts::startMeasureAngleBetweenVectorsWithCenterFunction,
     {{10, 0, 0}, kO, {0, 10, 0}, {3, 3, 0}, {5, 5, 0}},
     {"Select second point", "Select third point", "Define radius", "Add radius label", "Select first point"},
     {{10, 0, 0}, kO, {0, 10, 0}},
     90.0},
};

class AngleTools : public ::testing::TestWithParam<AngleCase> {};

} // namespace

TEST_P(AngleTools, ClicksBuildOneItemThatStaysOnThePage)
{
    const AngleCase& c = GetParam();
    PageToolStage s;
    (s.starts.*c.start)();
    auto tool = s.top<MeasureAngleFunction>();
    ASSERT_TRUE(tool);
    s.prompts.clear();

    const int defining = int(c.points.size());
    for (int i = 0; i < c.clicks.size(); ++i) {
        EXPECT_TRUE(s.click(c.clicks[i])) << i;
        if (i == 0) {
            // The item enters the document at the first click.
            ASSERT_EQ(s.items().size(), 1);
            EXPECT_EQ(s.items().first(), tool->getAngle());
        }
        if (i == defining - 1)
            for (int k = 0; k < defining; ++k)
                expectNear(tool->getLinePoints().at(k), c.points[k]);
    }
    EXPECT_EQ(s.prompts, c.prompts);
    EXPECT_EQ(tool->getMode(), MeasureAngleFunction::DefineFirstPoint);
    EXPECT_FALSE(tool->getAngle()); // let go of
    ASSERT_EQ(s.items().size(), 1);
    auto angle = s.items().first().dynamicCast<Angle>();
    ASSERT_TRUE(angle);
    EXPECT_TRUE(angle->isComplete());
    EXPECT_NEAR(std::abs(angle->angleValue), c.degrees, 1e-6);

    // The next click starts a second item; ending the tool then takes only that one away.
    s.click({20, 20, 0});
    EXPECT_EQ(s.items().size(), 2);
    s.stack().popFunction();
    EXPECT_EQ(s.items(), QList<DocItemPtr>{angle});
}

INSTANTIATE_TEST_SUITE_P(All, AngleTools, ::testing::ValuesIn(kAngleCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(AngleToolsFlow, RightClickCancelsTheItemThenEndsTheTool)
{
    PageToolStage s;
    s.starts.startMeasureAngleBetweenLineAndHorizontal();
    s.click(kO);
    s.click(kE);
    ASSERT_EQ(s.items().size(), 1);
    s.prompts.clear();
    EXPECT_TRUE(s.rpress());
    EXPECT_TRUE(s.items().isEmpty());
    EXPECT_EQ(s.prompts, QStringList{"Select start point"});
    EXPECT_EQ(s.top<MeasureAngleFunction>()->getMode(), MeasureAngleFunction::DefineFirstPoint);

    s.rpress();
    EXPECT_EQ(s.ctx().toolNames(), QStringList{"Idle"});
}

TEST(AngleToolsFlow, AClickInAViewWithoutTheSheetIsRefusedAndKeepsTheHalfBuiltItem)
{
    struct Case {
        Start start;
        bool result;
    };
    for (const Case& c : {Case{&PageToolStarts::startMeasureAngleBetweenLineAndHorizontal, false},
                          Case{&PageToolStarts::startMeasureAngleBetweenLineAndVectical, false},
                          Case{&PageToolStarts::startMeasureAngleBetweentTwoVectors, false},
                          Case{&PageToolStarts::startMeasureAngleBetweenVectorsWithCenterFunction, true}}) {
        PageToolStage s;
        (s.starts.*c.start)();
        auto tool = s.top<MeasureAngleFunction>();
        s.click(kO);
        s.move({4, 4, 0}, 2);
        EXPECT_EQ(s.press({4, 4, 0}, 2), c.result);
        EXPECT_EQ(s.messages(), QStringList{"|Can not use function when page on view is not active\n"});
        EXPECT_EQ(tool->getMode(), MeasureAngleFunction::DefineFirstPoint);
        EXPECT_FALSE(tool->getAngle());
        ASSERT_EQ(s.items().size(), 1);
        // The next click starts a new item; the refused one is no longer the tool's.
        s.click({1, 1, 0});
        EXPECT_EQ(s.items().size(), 2);
        s.rpress();
        EXPECT_EQ(s.items().size(), 1);
    }
}

TEST(AngleToolsFlow, SnapAnswersNeverMoveTheLineToolsPoints)
{
    for (Start start : {&PageToolStarts::startMeasureAngleBetweenLineAndHorizontal,
                        &PageToolStarts::startMeasureAngleBetweenLineAndVectical,
                        &PageToolStarts::startMeasureAngleBetweentTwoVectors}) {
        PageToolStage s;
        (s.starts.*start)();
        auto tool = s.top<MeasureAngleFunction>();
        s.move(kO);
        s.snap(kO, {50, 50, 0});
        s.press(kO);
        s.move(kE);
        s.snap(kE, {50, 50, 0});
        s.press(kE);
        expectNear(tool->getLinePoints().at(0), kO);
        expectNear(tool->getLinePoints().at(1), kE);
    }
}

TEST(AngleToolsFlow, TheThreePointToolClicksWhereTheLastSnapAnswerCame)
{
    PageToolStage s;
    s.starts.startMeasureAngleBetweenVectorsWithCenterFunction();
    auto tool = s.top<MeasureAngleFunction>();
    s.move({2, 2, 0});
    s.snap({2, 2, 0}, {2.1, 2.1, 0}); // the pointer's point at the answer, not the snapped one
    s.move({7, 7, 0});                // no more answers out here
    s.press({7, 7, 0});
    expectNear(tool->getLinePoints().at(0), {2, 2, 0});
}

TEST(AngleToolsFlow, AClickBeforeAnyMoveUsesTheClicksOwnPoint)
{
    PageToolStage s;
    s.starts.startMeasureAngleBetweentTwoVectors();
    auto tool = s.top<MeasureAngleFunction>();
    s.press({3, 4, 0});
    expectNear(tool->getLinePoints().at(0), {3, 4, 0});
    expectNear(tool->getLinePoints().at(3), {3, 4, 0});
}

TEST(AngleToolsFlow, StartingNeedsTheSheetAndPointData)
{
    PageToolStage s;
    s.doc.document.documentState(false, 1, 20.0, 29.0, 500.0, 10.0, 10.0, true, 0.2);
    s.ctx().stackSignals.clear();
    s.starts.startMeasureAngleBetweenVectorsWithCenterFunction();
    EXPECT_EQ(s.messages(), QStringList{"Vexal Viewer|Function requires displayed document."});
    QCoreApplication::processEvents(); // the refused tool leaves once its push is done
    EXPECT_EQ(s.ctx().toolNames(), QStringList{"Idle"});
    EXPECT_EQ(s.ctx().stackSignals,
              (QStringList{"pop", "push MeasureAngleBetweenVectorsWithCenter|MeasureAngleBetweenVectorsWithCenter",
                           "pop", "push Idle|ok"}));

    s.ctx().notifier.clear();
    s.ctx().shell.pointData = false;
    s.starts.startMeasureAngleBetweenLineAndHorizontal();
    s.starts.startMeasureAngleBetweentTwoVectors();
    EXPECT_EQ(s.messages(),
              (QStringList{"Information|Measure angle marker function requires at least one point cloud file attached.",
                           "Information|Measure angle function requires at least one point cloud file attached."}));
    EXPECT_EQ(s.ctx().toolNames(), QStringList{"Idle"});
}

TEST(AngleToolsFlow, EndingTheToolFromOutsideRemovesTheUnfinishedAngleOnly)
{
    // Escape (the stack's pop), another editing tool, and a view tool over it (which only
    // covers the tool and leaves the angle being built).
    PageToolStage s;
    s.starts.startMeasureAngleBetweenVectorsWithCenterFunction();
    for (const CVector3d& p : {CVector3d(10, 0, 0), kO, CVector3d(0, 10, 0), CVector3d(3, 3, 0), CVector3d(5, 5, 0)})
        s.click(p);
    const DocItemPtr finished = s.items().first();
    s.click({1, 1, 0});
    ASSERT_EQ(s.items().size(), 2);
    s.stack().popFunction();
    EXPECT_EQ(s.items(), QList<DocItemPtr>{finished});

    s.starts.startMeasureAngleBetweenLineAndHorizontal();
    s.click({1, 1, 0});
    s.stack().startZoomRectFunction();
    EXPECT_EQ(s.items().size(), 2);
    s.stack().popFunction(); // back to the angle tool
    s.click({4, 1, 0});
    s.starts.startNewLineFunction();
    EXPECT_EQ(s.items(), QList<DocItemPtr>{finished});
}

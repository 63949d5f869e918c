// The GPU memory budget of models, the cross-hair and the CPU preview ring.
#include "RecordingRenderingEngine.h"
#include "RenderingEngine/CircularVector3dArrayWriter.h"
#include "RenderingEngine/GPUMemoryManager.h"
#include "RenderingEngine/Haircross.h"

#include <gtest/gtest.h>

#include <vector>

// Checks three helpers without a graphics card. The budget cases feed one parameterised test of a
// static calculation, and the accounting test then moves one manager's balance below zero and
// back. The cross-hair tests render into a recording engine and inspect the draws and calls it
// kept. The ring test writes twice into one array, so its second half depends on the position the
// first write left.
struct BudgetCase {
    const char* name;
    qint64 memoryKiB;
    qint64 budget;
};

class GpuBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(GpuBudget, IsTheCardLessWhatPointCloudsKeep)
{
    EXPECT_EQ(GPUMemoryManager::initialBudget(GetParam().memoryKiB), GetParam().budget);
}

// Sizes go in as KiB and budgets come out in bytes. The cases fit 768 MiB being held back with a
// floor of 512 MiB: 2 GiB leaves 1342177280, 1 GiB would leave 268435456 and is raised to
// 536870912, and 1.25 GiB gives exactly the floor. Zero or less yields 1 GiB.
const BudgetCase kBudgetCases[] = {
    {"TwoGiB", 2097152, 1342177280},      {"OneGiBGetsTheMinimum", 1048576, 536870912},
    {"BothRulesMeet", 1310720, 536870912}, {"Unknown", 0, 1073741824},
    {"NegativeIsUnknown", -5, 1073741824}, {"SixteenGiBIn64Bits", 16777216, 17179869184LL - 805306368},
};
INSTANTIATE_TEST_SUITE_P(All, GpuBudget, ::testing::ValuesIn(kBudgetCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(GPUMemoryManager, OverdrawnBudgetHasNoMemoryUntilReleased)
{
    GPUMemoryManager m(1048576);
    EXPECT_TRUE(m.hasAvailableMemory());
    // Takes the whole budget of a 1 GiB card; a balance of exactly zero already counts as no
    // memory. The balance then goes to -100, and releasing 101 brings it to 1.
    m.acquireMemory(536870912);
    EXPECT_FALSE(m.hasAvailableMemory());
    m.acquireMemory(100);
    EXPECT_EQ(m.memoryLeft(), -100);
    m.releaseMemory(101);
    EXPECT_TRUE(m.hasAvailableMemory());
}

TEST(Haircross, DrawsTheGappedCrossAndDotInTheViewUnderThePointer)
{
    RecordingRenderingEngine engine;
    Haircross cross;
    // Left, top, right, bottom: 400 by 300 pixels, so the pointer at (300, 200) becomes (200, 150)
    // inside the view.
    const SIntRect vp{100, 50, 500, 350};
    cross.updateCoords(300, 200);
    cross.render(engine, vp);
    EXPECT_TRUE(engine.draws.empty()) << "disabled";

    cross.enable();
    cross.render(engine, vp);
    ASSERT_EQ(engine.draws.size(), 2u);
    const auto& lines = engine.draws[0];
    ASSERT_EQ(lines.primitive, RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.vertexCount, 8);
    // Vertex pairs form four segments that stop 10 pixels short of the centre on each side,
    // leaving room for the dot.
    const float expected[8][2] = {{200, 0}, {200, 140}, {200, 160}, {200, 299},
                                  {0, 150}, {190, 150}, {210, 150}, {399, 150}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(lines.x(i), expected[i][0]) << i;
        EXPECT_EQ(lines.y(i), expected[i][1]) << i;
        EXPECT_EQ(lines.color(i), QColor(Qt::gray));
    }
    EXPECT_FALSE(lines.depthTest);
    EXPECT_FLOAT_EQ(lines.lineWidth, 1.0f);
    const auto& dot = engine.draws[1];
    EXPECT_EQ(dot.x(0), 200);
    EXPECT_EQ(dot.y(0), 150);
    EXPECT_FLOAT_EQ(dot.pointSize, 2.0f);
    EXPECT_TRUE(engine.depthTest) << "depth test on again";
    EXPECT_TRUE(engine.calls.contains("setOrthoProjection 0 399 0 299 -1 1"));
}

TEST(Haircross, PointerOnTheEdgeIsInsideOneBeyondIsNot)
{
    RecordingRenderingEngine engine;
    Haircross cross;
    cross.enable();
    const SIntRect vp{100, 50, 500, 350};
    cross.updateCoords(500, 200);
    cross.render(engine, vp);
    EXPECT_EQ(engine.draws.size(), 2u);
    // Without this the two draws from the edge case would still be recorded and the final
    // emptiness check would fail.
    engine.clearRecord();
    cross.updateCoords(501, 200);
    cross.render(engine, vp);
    cross.updateCoords(-1, -1);
    cross.render(engine, vp);
    cross.render(engine, SIntRect{0, 0, 10, 10});
    EXPECT_TRUE(engine.draws.empty());
}

TEST(CircularVector3dArrayWriter, KeepsTheNewestPointsInRingOrder)
{
    const int capacity = 5;
    Vector3dPtr array = makeVector3dArray(capacity);
    CircularVector3dArrayWriter ring(array, capacity);
    std::vector<float> coords;
    for (int i = 0; i < 12; ++i)
        coords.insert(coords.end(), {float(i), float(i) + 0.5f, -float(i)});
    ring.write(coords.data(), 12);
    EXPECT_EQ(ring.getCount(), 5);
    // Point i lands at place i % 5, so 10 and 11 overwrite 5 and 6, and the next write starts at
    // place 2.
    const int expected[5] = {10, 11, 7, 8, 9}; // places 0..4
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(array.data()[p].m_X, expected[p]);
        EXPECT_EQ(array.data()[p].m_Y, expected[p] + 0.5);
    }
    // From position 2, four more: places 2, 3, 4, 0.
    ring.write(coords.data(), 4);
    EXPECT_EQ(array.data()[0].m_X, 3);
    // Place 1 is the one the second write did not reach.
    EXPECT_EQ(array.data()[1].m_X, 11);
    EXPECT_EQ(array.data()[2].m_X, 0);
    ring.reset();
    EXPECT_EQ(ring.getCount(), 0);
    EXPECT_EQ(array.data()[2].m_X, 0) << "reset keeps the contents";
}

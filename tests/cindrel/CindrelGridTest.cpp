// The built program's LAS output keeps every input point where it lies: its grid (scale and
// offset) lies on the inputs' grids wherever one can, and where none can, the largest move is
// said per axis.
#include "CindrelFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace cindreltest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct GridInput {
    double scale[3];
    double offset[3];
};

// `count` distinct points on the grid, one step apart in x (a thousand steps), rows in y.
std::vector<LasPoint> onGrid(const GridInput& g, int count, int first)
{
    std::vector<LasPoint> points;
    for (int i = first; i < first + count; ++i) {
        LasPoint p = lasPoint(g.offset[0] + (1000 + i) * g.scale[0], g.offset[1] + (2000 + i / 50) * g.scale[1],
                              g.offset[2] + (300 + i % 7) * g.scale[2], 10, 2);
        points.push_back(p);
    }
    return points;
}

struct GridCase {
    const char* name;
    std::vector<GridInput> inputs;
};

const GridCase kHeld[] = {
    {"OffsetBetweenCentimetres", {{{0.01, 0.01, 0.01}, {500000.005, 5800000.005, 0.005}}}},
    {"MillimetreOffsetsApartByLessThanAStep",
     {{{0.001, 0.001, 0.001}, {500000.0, 5800000.0, 0.0}}, {{0.001, 0.001, 0.001}, {500000.0004, 5800000.0004, 0.0004}}}},
    {"StepOfAnEighthOfTenCentimetres", {{{0.0125, 0.0125, 0.0125}, {0.0, 0.0, 0.0}}}},
    {"StepOfAnEighthBesideCentimetres", {{{0.0125, 0.0125, 0.0125}, {0.0, 0.0, 0.0}}, {{0.01, 0.01, 0.01}, {0.0, 0.0, 0.0}}}},
    // A common step that is no tenth, half or quarter of either: 0.001 from 500000.
    {"CentimetresFromAHalfBesideThreeMillimetres",
     {{{0.01, 0.01, 0.01}, {500000.005, 5800000.005, 0.005}}, {{0.003, 0.003, 0.003}, {500000.0, 5800000.0, 0.0}}}},
    // 5e-5 over 150 km is beyond the record's range from either end: it holds from the middle.
    {"CentimetresBesideQuarterMillimetres150KilometresApart",
     {{{0.01, 0.01, 0.01}, {500000.005, 5800000.005, 0.005}},
      {{0.00025, 0.00025, 0.00025}, {650000.0001, 5800000.0001, 0.0001}}}},
};

class CindrelOutputGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(CindrelOutputGrid, HoldsEveryInputPointWhereItLies)
{
    const GridCase& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    QStringList arguments{"-i"};
    std::vector<LasPoint> all;
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
        const std::vector<LasPoint> points = onGrid(c.inputs[i], 1000, int(i) * 1000);
        const QString input = dir.filePath(QStringLiteral("in%1.las").arg(i));
        writeLasOn(input, points, LasScaling{{c.inputs[i].scale[0], c.inputs[i].scale[1], c.inputs[i].scale[2]},
                                             {c.inputs[i].offset[0], c.inputs[i].offset[1], c.inputs[i].offset[2]}});
        // As the input holds them.
        for (const LasPoint& p : readBack(input))
            all.push_back(p);
        arguments << input;
    }
    arguments << "-o" << dir.filePath("out.las");

    const ProgramRun run = runCindrel(arguments);

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("moved")));
    const std::vector<LasPoint> back = readBack(dir.filePath("out.las"));
    ASSERT_EQ(back.size(), all.size());
    std::set<long long> xs, inputXs; // in micrometres
    for (const LasPoint& p : all)
        inputXs.insert(std::llround(p.x * 1e6));
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_NEAR(back[i].x, all[i].x, 1e-9) << i;
        EXPECT_NEAR(back[i].y, all[i].y, 1e-9) << i;
        EXPECT_NEAR(back[i].z, all[i].z, 1e-9) << i;
        xs.insert(std::llround(back[i].x * 1e6));
    }
    EXPECT_EQ(xs.size(), inputXs.size()); // no distinct x merged
}

INSTANTIATE_TEST_SUITE_P(All, CindrelOutputGrid, ::testing::ValuesIn(kHeld),
                         [](const auto& i) { return std::string(i.param.name); });

// Offsets that no grid of the record's steps lies on together (apart by a step's part that is
// no whole fraction of it): the largest move is said per axis, and z, which they share, not.
TEST(CindrelOutputGrid, WhereNoGridHoldsEveryInputTheMoveIsSaidPerAxis)
{
    QTemporaryDir dir(scratchTemplate());
    const GridInput a{{0.01, 0.01, 0.01}, {500000.0, 5800000.0, 0.0}};
    const GridInput b{{0.01, 0.01, 0.01}, {500000.0031415926, 5800000.0027182818, 0.0}};
    writeLasOn(dir.filePath("a.las"), onGrid(a, 200, 0), LasScaling{{0.01, 0.01, 0.01}, {a.offset[0], a.offset[1], 0.0}});
    writeLasOn(dir.filePath("b.las"), onGrid(b, 200, 200), LasScaling{{0.01, 0.01, 0.01}, {b.offset[0], b.offset[1], 0.0}});

    const ProgramRun run = runCindrel({"-i", dir.filePath("a.las"), dir.filePath("b.las"), "-o", dir.filePath("out.las")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string err = run.err.toStdString();
    EXPECT_THAT(err, HasSubstr("lies on every input's points"));
    EXPECT_THAT(err, HasSubstr("x by up to 0.0031 (on steps of 0.01 from 500000)"));
    EXPECT_THAT(err, HasSubstr("y by up to 0.0027 (on steps of 0.01 from 5800000)"));
    EXPECT_THAT(err, Not(HasSubstr("z by up to")));
    EXPECT_EQ(readBack(dir.filePath("out.las")).size(), 400u);
}

// Every writer says a move beyond a thousandth of its inputs' step, and none below: a LAS at
// steps of a third of a metre written as text at twelve digits moves by a millionth of a step,
// and nothing is said; at a nanometre's step the same digits move it by many steps, and it is.
TEST(CindrelOutputGrid, TextSaysMovesBeyondAThousandthOfTheInputsStep)
{
    QTemporaryDir dir(scratchTemplate());
    const GridInput thirds{{1.0 / 3.0, 1.0 / 3.0, 0.01}, {500000.0, 5800000.0, 0.0}};
    writeLasOn(dir.filePath("thirds.las"), onGrid(thirds, 300, 0),
               LasScaling{{1.0 / 3.0, 1.0 / 3.0, 0.01}, {500000.0, 5800000.0, 0.0}});
    const ProgramRun run = runCindrel({"-i", dir.filePath("thirds.las"), "-o", dir.filePath("thirds.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("moved")));

    const GridInput fine{{1e-9, 1e-9, 0.01}, {500000.0, 5800000.0, 0.0}};
    writeLasOn(dir.filePath("fine.las"), onGrid(fine, 300, 0), LasScaling{{1e-9, 1e-9, 0.01}, {500000.0, 5800000.0, 0.0}});
    const ProgramRun said = runCindrel({"-i", dir.filePath("fine.las"), "-o", dir.filePath("fine.txt")});
    ASSERT_EQ(said.exitCode, 0) << said.err.toStdString();
    EXPECT_THAT(said.err.toStdString(), HasSubstr("they are written moved, x by up to"));
}

} // namespace

#include "classification/Classification_Process.h"
#include "classification/Paramsets.h"

#include "CoutCapture.h"
#include "DefaultSequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using ::testing::ElementsAreArray;

namespace {

std::vector<std::string> macroLines(const Classification_Process& p, Calculation_Mode mode,
                                    const std::string& text = "P")
{
    std::ostringstream out;
    p.write_macro(out, text, mode);
    return CoutCapture::splitLines(out.str());
}

std::vector<std::string> groupLines(const Command_Group& group)
{
    std::ostringstream out;
    for (const Command_Ptr& step : group)
        step->write_macro(out);
    return CoutCapture::splitLines(out.str());
}

// Rows as the strategy tables give them: a "Ground_Expand" with its cell and values, or
// one of the fixed steps.
std::string grow(const std::string& cell, const std::string& values)
{
    return "RGD2D " + cell + "\nGround_Expand NoCalc 2 12 7 EndCalc " + values;
}
const std::string kSeeds = "RGD2D 5\nGround_Initialize NoCalc 12 7 EndCalc 0.01 2";
std::string normals(const std::string& d) { return "Calculate_Normal_Vectors NoCalc 2 12 7 EndCalc 10 11 13 " + d + " 3"; }
std::string normalsRegrid(const std::string& d) { return "RGD2D 3\n" + normals(d); }
std::string correction(const std::string& d) { return "RGD2D " + d + "\nCorrect_Low_Points 0.3 2 7 0"; }

std::vector<std::string> expand(const std::vector<std::string>& rows)
{
    std::vector<std::string> lines;
    for (const std::string& row : rows)
        for (const std::string& l : CoutCapture::splitLines(row))
            lines.push_back(l);
    return lines;
}

struct GroundCase {
    const char* name;
    Ground_Strat strategy;
    std::vector<std::string> rows;   // for density MEDIUM (d = 2)
};

const std::vector<GroundCase> kGroundCases = {
    {"CarefullMild", CAREFULL_MILD,
     {kSeeds, grow("2", "0.05 10 2 92 0.2 0 70 2"), grow("7", "0.1 10 15 92 0.4 0 2 2"),
      grow("2", "0.05 10 2 92 0.2 0 70 2"), normals("2"), correction("2")}},
    {"CarefullAggressive", CAREFULL_AGGRESSIVE,
     {kSeeds, grow("2", "0.08 12 2 80 0.5 0 70 2"), grow("7", "0.12 15 15 80 0.8 0 2 2"),
      grow("2", "0.08 12 2 80 0.5 0 70 2"), normals("2"), correction("2")}},
    {"NormalMild", NORMAL_MILD,
     {kSeeds, grow("2", "0.05 10 2 92 0.2 0 70 2"), grow("15", "0.1 10 15 92 0.4 0 2 2"),
      grow("2", "0.05 10 2 92 0.2 0 50 2"), grow("8", "0.05 10 8 92 0.3 0 2 2"),
      grow("25", "0.12 10 25 92 0.4 0 2 2"), grow("2", "0.05 10 2 92 0.2 0 50 2"),
      normals("2"), correction("2")}},
    {"NormalAggressive", NORMAL_AGGRESSIVE,
     {kSeeds, grow("2", "0.08 15 2 80 0.5 0 70 2"), grow("15", "0.12 15 15 80 0.8 0 2 2"),
      grow("2", "0.08 15 2 80 0.4 0 50 2"), grow("8", "0.08 15 8 80 0.6 0 2 2"),
      grow("25", "0.15 15 25 80 0.9 0 2 2"), grow("2", "0.08 15 2 80 0.4 0 50 2"),
      normals("2"), correction("2")}},
    {"IntensiveMild", INTENSIVE_MILD,
     {kSeeds, grow("2", "0.04 10 2 92 0.2 0 70 2"), grow("8", "0.04 10 8 92 0.4 0 2 2"),
      grow("2", "0.04 10 2 92 0.2 0 50 2"), grow("8", "0.04 10 8 0 0.3 0 2 2"), normals("2"),
      grow("3", "0.04 12 3 92 0.2 0 50 2"), grow("20", "0.1 12 20 50 0.4 1 2 0"),
      normalsRegrid("2"), grow("20", "0.1 12 20 50 0.4 0 1 2"),
      grow("3", "0.04 10 3 92 0.2 0 50 2"), normalsRegrid("2"), correction("2")}},
    {"IntensiveAggressive", INTENSIVE_AGGRESSIVE,
     {kSeeds, grow("2", "0.06 15 2 80 0.4 0 70 2"), grow("8", "0.06 15 8 80 0.8 0 2 2"),
      grow("2", "0.06 15 2 80 0.4 0 50 2"), grow("8", "0.06 15 8 0 0.6 0 2 2"), normals("2"),
      grow("3", "0.06 30 3 80 0.4 0 50 2"), grow("20", "0.12 30 20 0 0.8 1 2 0"),
      normalsRegrid("2"), grow("20", "0.12 30 20 0 0.8 0 1 2"),
      grow("3", "0.06 10 3 80 0.4 0 50 2"), normalsRegrid("2"), correction("2")}},
};

} // namespace

TEST(DefaultSequence, MacroFileForEveryModeIsExact)
{
    Classification_Process p(false);
    using quillanttest::defaultMacroLines;
    EXPECT_THAT(macroLines(p, ALL_CLASSES, "P"),
                ElementsAreArray(defaultMacroLines("P", {true, true, true, true, true})));
    EXPECT_THAT(macroLines(p, GROUND, ""),
                ElementsAreArray(defaultMacroLines("", {true, true, false, false, true})));
    EXPECT_THAT(macroLines(p, GROUND_AND_BUILDINGS),
                ElementsAreArray(defaultMacroLines("P", {true, true, true, false, true})));
    EXPECT_THAT(macroLines(p, BUILDINGS),
                ElementsAreArray(defaultMacroLines("P", {false, false, true, false, true})));
    EXPECT_THAT(macroLines(p, BUILDINGS_AND_VEGETATION),
                ElementsAreArray(defaultMacroLines("P", {false, false, true, true, true})));
    EXPECT_THAT(macroLines(p, VEGETATION),
                ElementsAreArray(defaultMacroLines("P", {false, false, false, true, true})));
    for (int mode : {6, 7, -1})
        EXPECT_THAT(macroLines(p, static_cast<Calculation_Mode>(mode)),
                    ElementsAreArray({"Init_Parameters P"}));
}

TEST(DefaultSequence, EmptyParameterTextKeepsTheBlank)
{
    Classification_Process p(false);
    std::ostringstream out;
    p.write_macro(out, "", INVALID);
    EXPECT_EQ(out.str(), "Init_Parameters \n");
}

TEST(DefaultSequence, RunListSharesTheStepsOfTheStageGroups)
{
    Classification_Process p(false);
    ASSERT_EQ(p.groups.size(), 5u);
    const std::vector<std::size_t> sizes{4, 9, 3, 4, 1};
    for (std::size_t g = 0; g < 5; ++g) {
        ASSERT_EQ(p.groups[g].size(), sizes[g]) << "group " << g;
        for (std::size_t i = 0; i < sizes[g]; ++i) {
            EXPECT_EQ(p.groups[g][i].get(), p.stage_groups[g][i].get());
            EXPECT_EQ(p.groups[g][i]->stage, static_cast<int>(g) + 1);
        }
    }
}

class GroundStrategy : public ::testing::TestWithParam<GroundCase> {};

TEST_P(GroundStrategy, BuildsTheTableForItsDensity)
{
    Classification_Process p(false);
    p.build_ground_group(GetParam().strategy, MEDIUM);
    EXPECT_THAT(groupLines(p.stage_groups[1]), ElementsAreArray(expand(GetParam().rows)));
    for (const Command_Ptr& step : p.stage_groups[1])
        EXPECT_EQ(step->stage, 2);
}

INSTANTIATE_TEST_SUITE_P(All, GroundStrategy, ::testing::ValuesIn(kGroundCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GroundStrategy, DensityChangesOnlyTheCellsWrittenD)
{
    Classification_Process p(false);
    p.build_ground_group(CAREFULL_MILD, LOW);
    EXPECT_THAT(groupLines(p.stage_groups[1]),
                ElementsAreArray(expand({kSeeds, grow("3", "0.05 10 3 92 0.2 0 70 2"),
                                         grow("7", "0.1 10 15 92 0.4 0 2 2"),
                                         grow("3", "0.05 10 3 92 0.2 0 70 2"), normals("3"),
                                         correction("3")})));
}

TEST(Sequence, DensityOutsideTheEnumerationCountsAsHigh)
{
    Classification_Process high(false);
    Classification_Process other(false);
    other.build_ground_group(NORMAL_MILD, static_cast<Point_Density>(3));
    other.build_building_group(static_cast<Point_Density>(3));
    other.build_vegetation_group(NORMAL, static_cast<Point_Density>(3));
    other.collect_groups();
    EXPECT_EQ(macroLines(other, ALL_CLASSES), macroLines(high, ALL_CLASSES));
}

TEST(Sequence, UnknownStrategiesKeepTheirGroups)
{
    Classification_Process p(false);
    const std::vector<std::string> before = macroLines(p, ALL_CLASSES);
    p.build_ground_group(static_cast<Ground_Strat>(6), LOW);
    p.build_vegetation_group(static_cast<Vegetation_Strat>(2), LOW);
    p.build_ground_group(static_cast<Ground_Strat>(-1), LOW);
    p.collect_groups();
    EXPECT_EQ(macroLines(p, ALL_CLASSES), before);
}

TEST(Sequence, LowDensityBuildingAndLargeRadiusVegetation)
{
    Classification_Process p(false);
    p.build_building_group(LOW);
    p.build_vegetation_group(LARGE_RADIUS, MEDIUM);
    EXPECT_THAT(groupLines(p.stage_groups[2]),
                ElementsAreArray({"RGD2D 3",
                                  "Calculate_Normal_Vectors NoCalc 2 12 7 EndCalc 10 11 13 3 3",
                                  "RGD2D 5",
                                  "Building_Initialize NoCalc 2 12 7 EndCalc 1.5 1 0.05 7 2 6 2 10 13",
                                  "Building_Expand NoCalc 2 12 7 6 EndCalc 1 0.068 6 2 10 13 2"}));
    EXPECT_THAT(groupLines(p.stage_groups[3]),
                ElementsAreArray({"RGD2D 4",
                                  "Calculate_Normal_Vectors NoCalc 2 6 12 7 EndCalc 10 11 13 4 3",
                                  "RGD2D 10",
                                  "Vegetation DoCalc 10 11 13 EndCalc 10 0.1 15 0.4 2 3 4 5 2 11",
                                  "RGD2D 2",
                                  "Vegetation DoCalc 10 11 13 EndCalc 1.5 0.05 20 0.4 2 3 4 5 2 11",
                                  "Calculate_Normal_Vectors NoCalc 2 6 12 7 3 4 5 EndCalc 10 11 13 1.5 3",
                                  "RGD2D 2",
                                  "Vegetation DoCalc 10 11 13 EndCalc 1.5 0.07 15 0.4 2 3 4 5 2 11"}));
}

TEST(Sequence, FinishGroupFillsBuildingsBeforeVegetation)
{
    Classification_Process p(false);
    p.build_finish_group(Classification_Finish_Settings(true, true, 0.0, 3.5));
    EXPECT_THAT(groupLines(p.stage_groups[4]),
                ElementsAreArray({"Reset_Point_Classes DoCalc 10 11 13 EndCalc 6 0 6",
                                  "Reset_Point_Classes DoCalc 10 11 13 EndCalc 5 3.5 5",
                                  "Reset_Point_Classes DoCalc 10 11 13 EndCalc 1 0"}));
    p.build_finish_group(Classification_Finish_Settings(false, true, 1.0, 2.0));
    EXPECT_THAT(groupLines(p.stage_groups[4]),
                ElementsAreArray({"Reset_Point_Classes DoCalc 10 11 13 EndCalc 5 2 5",
                                  "Reset_Point_Classes DoCalc 10 11 13 EndCalc 1 0"}));
    for (const Command_Ptr& step : p.stage_groups[4]) {
        EXPECT_EQ(step->stage, 5);
        EXPECT_FALSE(step->regrid);
    }
}

TEST(ProcessCopy, AssignClonesStepsAndValues)
{
    Classification_Process source(false);
    source.procOfBP = 0.33;
    source.build_ground_group(INTENSIVE_MILD, LOW);
    source.collect_groups();
    Classification_Process copy(false);
    copy.assign(source);

    EXPECT_EQ(copy.procOfBP, 0.33);
    EXPECT_EQ(macroLines(copy, ALL_CLASSES), macroLines(source, ALL_CLASSES));
    EXPECT_EQ(groupLines(copy.stage_groups[1]), groupLines(source.stage_groups[1]));

    // Clones share nothing with their source, in either direction.
    auto& liveGrow = static_cast<Paramset_groundgrowth&>(*source.groups[1][1]);
    auto& copyGrow = static_cast<Paramset_groundgrowth&>(*copy.groups[1][1]);
    EXPECT_NE(&liveGrow, &copyGrow);
    liveGrow.max_angle = 44;
    EXPECT_EQ(copyGrow.max_angle, 10);
    copyGrow.distance_from_plane = 9;
    EXPECT_EQ(liveGrow.distance_from_plane, 0.04);
}

TEST(ProcessCopy, StepsOfUnknownKindAreNotCopied)
{
    Command_Group source{std::make_shared<Classification_Command>(1, false, 0, false,
                                                                  std::vector<int>{}),
                         std::make_shared<Paramset_calchindex>()};
    Command_Group destination{std::make_shared<Paramset_reset>()};
    Classification_Process::copy_group(source, destination);
    ASSERT_EQ(destination.size(), 1u);
    EXPECT_EQ(destination[0]->type_id(), Paramset_calchindex::kTypeId);
}

TEST(ProcessLifetime, DestructorAlwaysSaysSo)
{
    CoutCapture capture;
    { Classification_Process p(false); }
    EXPECT_EQ(capture.text(), "deleting Classification Filter object...\n");
}

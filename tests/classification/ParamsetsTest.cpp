#include "classification/Paramsets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

using ::testing::ElementsAre;

namespace {

template <typename Step>
std::string macroOf(Step& step)
{
    std::ostringstream out;
    step.write_macro(out);
    return out.str();
}

} // namespace

TEST(ParamsetRecord, IntegersTruncateAndFloatsRoundToSinglePrecision)
{
    Paramset_normalvectors s(1, true, 3.0, false, {12}, {3.0, 2.5, 2.9, 10.7, -11.9, 13});
    EXPECT_EQ(s.nn_search_range, 3.0f);
    EXPECT_EQ(s.decomposition_size, 2.5f);
    EXPECT_EQ(s.minimal_number, 2);
    EXPECT_EQ(s.class_idx_order, 10);
    EXPECT_EQ(s.class_idx_chaos, -11);   // toward zero
    EXPECT_EQ(s.class_idx_line, 13);

    Paramset_normalvectors tenth(1, false, 0, false, {}, {0.1, 0.1, 3, 10, 11, 13});
    EXPECT_EQ(tenth.nn_search_range, 0.1f);
    EXPECT_NE(static_cast<double>(tenth.nn_search_range), 0.1);
}

TEST(ParamsetRecord, EachClassTakesItsFieldsFromTheirPositions)
{
    Paramset_groundgrowth g(2, true, 8, false, {2, 12, 7}, {0.05, 10, 8, 92, 0.3, 0, 2, 20});
    EXPECT_EQ(g.distance_from_plane, 0.05);
    EXPECT_EQ(g.max_angle, 10);
    EXPECT_EQ(g.search_range, 8);
    EXPECT_EQ(g.min_angle, 92);
    EXPECT_EQ(g.height_diff, 0.3);
    EXPECT_EQ(g.lowest_range, 0);
    EXPECT_EQ(g.iterations, 2);
    EXPECT_EQ(g.class_idx_ground, 20);

    Paramset_vegetation v(4, true, 2, true, {10, 11, 13}, {3, 4, 5, 2, 11, 1.5, 0.05, 20, 0.4, 2});
    EXPECT_EQ(macroOf(v),
              "RGD2D 2\nVegetation DoCalc 10 11 13 EndCalc 1.5 0.05 20 0.4 2 3 4 5 2 11\n");

    Paramset_buildinginit b(3, true, 5, false, {2, 12, 7}, {2, 6, 10, 13, 1.5, 1.0, 0.05, 7, 2.0});
    EXPECT_EQ(macroOf(b),
              "RGD2D 5\nBuilding_Initialize NoCalc 2 12 7 EndCalc 1.5 1 0.05 7 2 6 2 10 13\n");

    Paramset_buildings e(3, false, 0, false, {2, 12, 7, 6}, {2, 6, 10, 13, 1.0, 0.068, 2.0});
    EXPECT_EQ(macroOf(e), "Building_Expand NoCalc 2 12 7 6 EndCalc 1 0.068 6 2 10 13 2\n");
}

struct MacroCase {
    const char* name;
    std::function<std::string()> write;
    const char* expected;
};

class StepMacroLine : public ::testing::TestWithParam<MacroCase> {};

TEST_P(StepMacroLine, IsExact)
{
    EXPECT_EQ(GetParam().write(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    All, StepMacroLine,
    ::testing::Values(
        MacroCase{"ResetWithMagnet",
                  [] {
                      Paramset_reset r(5, false, 0, true, {10, 11, 13}, {6, 6, 2.5, 1});
                      return macroOf(r);
                  },
                  "Reset_Point_Classes DoCalc 10 11 13 EndCalc 6 2.5 6\n"},
        MacroCase{"ResetWithoutMagnetIgnoresDistance",
                  [] {
                      Paramset_reset r(5, false, 0, true, {10}, {1, 6, 7.5, 0});
                      return macroOf(r);
                  },
                  "Reset_Point_Classes DoCalc 10 EndCalc 1 0\n"},
        MacroCase{"EmptyClassListWritesNoFilter",
                  [] {
                      Paramset_corectlowpoints c(2, true, 1.0, false, {});
                      return macroOf(c);
                  },
                  "RGD2D 1\nCorrect_Low_Points 0.3 2 7 0\n"},
        MacroCase{"NormalsLeaveOutDecompositionSize",
                  [] {
                      Paramset_normalvectors n(1, false, 0, false, {12}, {3, 7, 3, 10, 11, 13});
                      return macroOf(n);
                  },
                  "Calculate_Normal_Vectors NoCalc 12 EndCalc 10 11 13 3 3\n"},
        MacroCase{"DefaultsWithoutRegrid",
                  [] {
                      Paramset_filterlowpoints f;
                      Paramset_calchindex h;
                      Paramset_groundinit g;
                      return macroOf(f) + macroOf(h) + macroOf(g);
                  },
                  "Filter_Low_Points 7 2\nCalculate_Height_Index 7\nGround_Initialize 0.01 2\n"},
        MacroCase{"SmallAndLargeValuesInDefaultFormat",
                  [] {
                      Paramset_groundgrowth g(2, true, 1234567.0, false, {},
                                              {0.00001, 10, 60, 92, 0.15, 0, 70, 2});
                      return macroOf(g);
                  },
                  "RGD2D 1.23457e+06\nGround_Expand 1e-05 10 60 92 0.15 0 70 2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StepPrintout, LabelsAreExact)
{
    std::ostringstream out;
    Paramset_filterlowpoints f;
    f.print_parameters(out);
    Paramset_normalvectors n;
    n.print_parameters(out);
    EXPECT_EQ(out.str(),
              "Paramset_filterlowpoints: \nclass_idx_lowpoints: 7\nclass_idx_ground:  2\n"
              "Paramset_normalvectors: \nnn_search_range:  3\ndecomposition_size: 3\n"
              "minimal_number: 3\nclass_idx_order: 10\nclass_idx_chaos: 11\n"
              "class_idx_line: 13\n");
}

TEST(StepPrintout, ChaosClassShowsInPrintoutAndMacro)
{
    Paramset_vegetation v;
    v.class_idx_chaos = 42;
    std::ostringstream out;
    v.print_parameters(out);
    EXPECT_THAT(out.str(), ::testing::HasSubstr("class_idx_chaos: 42\n"));
    EXPECT_THAT(macroOf(v), ::testing::EndsWith(" 42\n"));
}

TEST(InputClassMask, FollowsTheFilterFlag)
{
    Classification_Command noCalcEmpty(1, false, 0, false, {});
    const std::vector<int> all = noCalcEmpty.input_class_mask();
    ASSERT_EQ(all.size(), 255u);
    EXPECT_EQ(std::count(all.begin(), all.end(), 1), 255);

    Classification_Command doCalcEmpty(1, false, 0, true, {});
    const std::vector<int> none = doCalcEmpty.input_class_mask();
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), 255);

    Classification_Command noCalc(1, false, 0, false, {2, 12, 300, -1, 254});
    const std::vector<int> m = noCalc.input_class_mask();
    EXPECT_EQ(std::count(m.begin(), m.end(), 0), 3);   // 300 and -1 have no entry
    EXPECT_EQ(m[2], 0);
    EXPECT_EQ(m[12], 0);
    EXPECT_EQ(m[254], 0);
    EXPECT_EQ(m[3], 1);

    Classification_Command doCalc(1, false, 0, true, {10, 11, 13});
    const std::vector<int> d = doCalc.input_class_mask();
    EXPECT_EQ(std::count(d.begin(), d.end(), 1), 3);
    EXPECT_EQ(d[11], 1);
}

TEST(StepTypeIds, AreOneToTen)
{
    std::vector<int> ids{Paramset_normalvectors().type_id(), Paramset_reset().type_id(),
                         Paramset_filterlowpoints().type_id(), Paramset_calchindex().type_id(),
                         Paramset_groundinit().type_id(), Paramset_groundgrowth().type_id(),
                         Paramset_corectlowpoints().type_id(), Paramset_buildinginit().type_id(),
                         Paramset_buildings().type_id(), Paramset_vegetation().type_id()};
    EXPECT_THAT(ids, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_EQ(Classification_Command().type_id(), 0);
}

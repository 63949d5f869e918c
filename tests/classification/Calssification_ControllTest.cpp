// The exported interface, through the shared library.

#include "classification/Calssification_Controll.h"

#include "CoutCapture.h"
#include "DefaultSequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class ControllerFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillantXXXXXX").string();
        m_dir = mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string macroOf(Calssification_Controll& c, Calculation_Mode mode = ALL_CLASSES)
    {
        const std::string path = (m_dir / "macro.txt").string();
        c.save_macro(path, "P", mode);
        return read(path);
    }
    std::string iniOf(Calssification_Controll& c)
    {
        const std::string path = (m_dir / "tuning.ini").string();
        c.save_ini(path);
        return read(path);
    }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_dir;
};

struct SmallCloud {
    std::vector<float> xyz{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.1f};
    std::vector<short> classes{1, 2, 5, 12};
    bool last[4] = {true, false, true, true};
};

} // namespace

TEST(FinishSettings, DefaultsAndFieldOrder)
{
    Classification_Finish_Settings d;
    EXPECT_FALSE(d.Fill_Holes_Building);
    EXPECT_FALSE(d.Fill_Holes_Vegetation);
    EXPECT_EQ(d.Building_Search_Range, 2.0);
    EXPECT_EQ(d.Vegetation_Search_Range, 2.0);
    Classification_Finish_Settings s(true, false, 3.5, 4.5);
    d = s;
    EXPECT_TRUE(d.Fill_Holes_Building);
    EXPECT_EQ(d.Vegetation_Search_Range, 4.5);
    EXPECT_EQ(NvOptimusEnablementCuda, 1u);
}

// What a caller compiled against the header relies on: sizes, field order, enumerator values.
TEST(ExportedLayout, MatchesTheCallersHeader)
{
    static_assert(sizeof(Calculation_Mode) == sizeof(int));
    static_assert(sizeof(Ground_Strat) == sizeof(int));
    static_assert(sizeof(Vegetation_Strat) == sizeof(int));
    static_assert(sizeof(Point_Density) == sizeof(int));
    static_assert(sizeof(Calssification_Controll) == 2 * sizeof(std::shared_ptr<int>));
    static_assert(offsetof(Classification_Finish_Settings, Fill_Holes_Building) == 0);
    static_assert(offsetof(Classification_Finish_Settings, Fill_Holes_Vegetation) == 1);
    static_assert(offsetof(Classification_Finish_Settings, Building_Search_Range) == 8);
    static_assert(offsetof(Classification_Finish_Settings, Vegetation_Search_Range) == 16);
    static_assert(ALL_CLASSES == 0 && GROUND == 1 && GROUND_AND_BUILDINGS == 2 && BUILDINGS == 3
                  && BUILDINGS_AND_VEGETATION == 4 && VEGETATION == 5 && INVALID == 6);
    static_assert(CAREFULL_MILD == 0 && CAREFULL_AGGRESSIVE == 1 && NORMAL_MILD == 2
                  && NORMAL_AGGRESSIVE == 3 && INTENSIVE_MILD == 4 && INTENSIVE_AGGRESSIVE == 5);
    static_assert(NORMAL == 0 && LARGE_RADIUS == 1 && LOW == 0 && MEDIUM == 1 && HIGH == 2);
    SUCCEED();
}

TEST_F(ControllerFiles, FreshControllerWritesTheDefaultSequenceAndValues)
{
    Calssification_Controll c;
    EXPECT_THAT(CoutCapture::splitLines(macroOf(c)),
                ElementsAreArray(quillanttest::defaultMacroLines("P", {true, true, true, true, true})));
    EXPECT_THAT(iniOf(c), HasSubstr("procOfBP=0.2\n"));
}

TEST_F(ControllerFiles, CopiesAreHandlesToOneProcess)
{
    auto* first = new Calssification_Controll;
    Calssification_Controll second(*first);
    Calssification_Controll third;
    third = *first;
    first->modify_grndgrw(1);
    EXPECT_THAT(macroOf(second), HasSubstr("EndCalc 0.1 20 1 92 0.4 0 70 2\n"));
    EXPECT_EQ(macroOf(third), macroOf(second));

    CoutCapture capture;
    delete first;   // the others keep the objects alive
    EXPECT_EQ(capture.text(), "");
    second.modify_grndgrw(0);
    EXPECT_THAT(macroOf(third), HasSubstr("EndCalc 0.05 10 1 92 0.2 0 70 2\n"));
}

TEST_F(ControllerFiles, CreateSequenceResetsValuesAndTheDefaultBuildKeepsThem)
{
    Calssification_Controll c;
    c.modify_bulgrow(0.5);
    c.create_sequence(NORMAL_MILD, NORMAL, HIGH, Classification_Finish_Settings());
    EXPECT_THAT(iniOf(c), HasSubstr("procOfBP=0.2\n"));

    c.modify_bulgrow(0.5);
    c.create_default_sequence();
    EXPECT_THAT(iniOf(c), HasSubstr("procOfBP=0.1125\n"));
    c.modify_bulgrow(0);   // the tuned value is the new reference
    EXPECT_THAT(iniOf(c), HasSubstr("procOfBP=0.1125\n"));
}

TEST_F(ControllerFiles, SequenceBuildsDropStepTuning)
{
    Calssification_Controll c;
    const std::string fresh = macroOf(c);
    c.modify_grndgrw(1);
    c.set_low_vegetation_limit(0.9);
    c.create_default_sequence();
    EXPECT_EQ(macroOf(c), fresh);

    c.create_sequence(static_cast<Ground_Strat>(6), LARGE_RADIUS, LOW,
                      Classification_Finish_Settings(true, false, 1.0, 2.0));
    const std::string built = macroOf(c, GROUND);
    // The ground group is the one the process had (high density), the others are rebuilt.
    EXPECT_THAT(built, HasSubstr("Ground_Expand NoCalc 2 12 7 EndCalc 0.05 10 1 92 0.2 0 70 2\n"));
    EXPECT_THAT(built, HasSubstr("Reset_Point_Classes DoCalc 10 11 13 EndCalc 6 1 6\n"));
    EXPECT_THAT(macroOf(c, VEGETATION), HasSubstr("RGD2D 10\nVegetation"));
}

TEST_F(ControllerFiles, IgnoredCallsChangeNothing)
{
    Calssification_Controll c;
    const std::string macro = macroOf(c);
    const std::string ini = iniOf(c);
    c.modify_bughost(1.5);
    c.modify_grndgrw(-1.5);
    c.modify_veghost(-0.5);
    c.set_ultra_aggresive_building_expansion(2);
    c.set_class_id_ground(9);
    c.set_class_id_low_points(9);
    c.set_class_id_buildings(9);
    c.set_class_id_unclassified(9);
    c.set_class_id_vegetation_low(9);
    c.set_class_id_vegetation_medium(9);
    c.set_class_id_vegetation_high(9);
    EXPECT_EQ(macroOf(c), macro);
    EXPECT_EQ(iniOf(c), ini);
}

TEST_F(ControllerFiles, RepeatedJobSettingsGiveTheSameSteps)
{
    Calssification_Controll c;
    auto applyJob = [&](double slider) {
        c.clear_memory();
        c.set_ultra_aggresive_building_expansion(1);
        c.modify_grndgrw(slider);
        c.modify_bulinit(slider);
        c.modify_bulgrow(slider);
        c.modify_bughost(0.5);
        c.modify_veghost(0.5);
        c.modify_veggeom(slider);
        c.modify_vegeexp(slider);
        c.set_max_building_size(40);
        c.set_min_building_size(1);
        c.set_min_building_height(2);
        c.set_low_vegetation_limit(0.4);
        c.set_med_vegetation_limit(2);
    };
    applyJob(0.3);
    const std::string macro = macroOf(c);
    const std::string ini = iniOf(c);
    EXPECT_THAT(macro, HasSubstr("RGD2D 40\nCalculate_Height_Index"));
    EXPECT_THAT(macro, HasSubstr("Building_Expand NoCalc 2 12 7 6 EndCalc 1 "));
    EXPECT_THAT(macro, HasSubstr(" 6 20 10 13 2\n"));
    applyJob(-0.8);
    applyJob(0.3);
    EXPECT_EQ(macroOf(c), macro);
    EXPECT_EQ(iniOf(c), ini);
}

TEST(ControllerBuffers, InvalidModeLeavesTheLoadedClasses)
{
    Calssification_Controll c;
    c.set_message_level(0);
    SmallCloud cloud;
    c.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last, 4);
    c.run(INVALID);
    c.run(static_cast<Calculation_Mode>(-3));
    std::vector<short> out(4, -1);
    c.saveClassesToBuffer(out.data(), 4);
    EXPECT_EQ(out, cloud.classes);
}

TEST(ControllerBuffers, ProgressNamesEachStepOfTheRunInOrder)
{
    Calssification_Controll c;
    c.set_message_level(0);
    SmallCloud cloud;
    c.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last, 4);
    std::vector<std::string> steps;
    c.set_progress_callback([&](const std::string& step) { steps.push_back(step); });
    c.run(GROUND);
    ASSERT_FALSE(steps.empty());
    const std::string count = std::to_string(steps.size());
    EXPECT_EQ(steps.front(), "preparation, step 1 of " + count);
    EXPECT_EQ(steps.back(), "finishing, step " + count + " of " + count);
    for (const std::string& step : steps)
        EXPECT_EQ(step.find("buildings"), std::string::npos) << "a ground run has no building step";
    steps.clear();
    c.set_progress_callback({});
    c.run(GROUND);
    EXPECT_TRUE(steps.empty());
}

TEST(ControllerBuffers, StopCheckEndsTheRunBetweenOrWithinStepsAndKeepsTheCallersClasses)
{
    // The first ask comes before the first step; later ones also between a step's passes.
    for (const int stopAtAsk : {1, 6}) {
        Calssification_Controll c;
        c.set_message_level(0);
        SmallCloud cloud;
        c.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last, 4);
        int asks = 0;
        int steps = 0;
        c.set_progress_callback([&](const std::string&) { ++steps; });
        c.set_stop_check([&] { return ++asks >= stopAtAsk; });
        CoutCapture capture;
        c.run(ALL_CLASSES);
        EXPECT_EQ(asks, stopAtAsk) << "nothing runs after the first true";
        EXPECT_LT(steps, stopAtAsk) << "some asks came from within the steps";
        std::vector<short> out(4, 42);
        c.saveClassesToBuffer(out.data(), 4);
        EXPECT_EQ(out, std::vector<short>(4, 42)) << "a stopped run hands out no half-classified points";
        EXPECT_THAT(capture.lines(), ElementsAreArray({"Classification stopped on request (the points were dropped) ",
                                                       "Unexpected loss of data, point classes can't be saved "}))
            << "a stop asked for is no error";

        // The next job of the same controller runs whole once the check says go on.
        c.set_stop_check({});
        c.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last, 4);
        c.run(ALL_CLASSES);
        c.saveClassesToBuffer(out.data(), 4);
        EXPECT_NE(out, std::vector<short>(4, 42));
    }
}

TEST(ControllerBuffers, WrongCountLeavesTheArrayAndSaysSo)
{
    Calssification_Controll c;
    SmallCloud cloud;
    c.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last, 4);
    std::vector<short> out(5, 42);
    CoutCapture capture;
    c.saveClassesToBuffer(out.data(), 5);
    c.saveClassesToBuffer(out.data(), 3);
    EXPECT_EQ(out, std::vector<short>(5, 42));
    EXPECT_THAT(capture.lines(),
                ElementsAreArray({"Unexpected loss of data, point classes can't be saved ",
                                  "Unexpected loss of data, point classes can't be saved "}));
}

TEST(ControllerBuffers, ClearedControllerRunsNothingAndSaysSo)
{
    Calssification_Controll c;
    SmallCloud cloud;
    c.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last, 4);
    c.clear_memory();
    CoutCapture capture;
    c.run(ALL_CLASSES);
    std::vector<short> out(4, 42);
    c.saveClassesToBuffer(out.data(), 4);
    EXPECT_EQ(out, std::vector<short>(4, 42));
    EXPECT_THAT(capture.lines(),
                ElementsAreArray({"ERROR! Data not loaded! ",
                                  "Unexpected loss of data, point classes can't be saved "}));
}

TEST(ControllerBuffers, MissingArraysAreRefusedWithAMessage)
{
    Calssification_Controll c;
    CoutCapture capture;
    c.loadBufferData(nullptr, nullptr, nullptr, 3);
    c.run(GROUND);
    EXPECT_THAT(capture.text(), HasSubstr("ERROR! Calssification_Controll::loadBufferData -"));
    EXPECT_THAT(capture.text(), HasSubstr("ERROR! Data not loaded!"));
}

TEST(ControllerBuffers, NonFiniteCoordinatesAreRefusedWithAMessage)
{
    Calssification_Controll c;
    SmallCloud cloud;
    cloud.xyz[4] = std::numeric_limits<float>::quiet_NaN();
    CoutCapture capture;
    c.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last, 4);
    c.run(ALL_CLASSES);
    std::vector<short> out(4, 42);
    c.saveClassesToBuffer(out.data(), 4);
    EXPECT_EQ(out, std::vector<short>(4, 42));
    EXPECT_THAT(capture.text(), HasSubstr("ERROR! Calssification_Controll::loadBufferData - point 1 has a coordinate "
                                          "that is not a finite number"));
    EXPECT_THAT(capture.text(), HasSubstr("ERROR! Data not loaded!"));
}

TEST(ControllerLas, UnopenableFileIsReportedAndLeavesNoData)
{
    Calssification_Controll c;
    SmallCloud cloud;
    c.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last, 4);
    CoutCapture capture;
    EXPECT_NO_THROW(c.las_load("/nonexistent/dir/cloud.las"));
    c.run(ALL_CLASSES);
    EXPECT_THAT(capture.text(), HasSubstr("/nonexistent/dir/cloud.las"));
    EXPECT_THAT(capture.text(), HasSubstr("ERROR! Data not loaded! \n"));
}

TEST(ControllerLifetime, DestructionDeletesBaselineAndProcess)
{
    auto* c = new Calssification_Controll;
    CoutCapture capture;
    delete c;
    EXPECT_THAT(capture.lines(), ElementsAreArray({"deleting Classification Filter object...",
                                                   "deleting Classification Filter object..."}));
}

#include "classification/Classification_Process.h"
#include "classification/Point_Data.h"

#include "CoutCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using ::testing::ElementsAreArray;

namespace {

// A step that only records that it ran (and its stage).
class RecordingStep : public Classification_Command {
public:
    RecordingStep(int stage, std::vector<int>* log)
        : Classification_Command(stage, false, 0, false, {}), m_log(log)
    {
    }
    void execute(Point_Data&, Classification_Process&) override { m_log->push_back(stage); }

private:
    std::vector<int>* m_log;
};

struct RunCase {
    const char* name;
    int mode;
    std::vector<int> stages;
};

const std::vector<RunCase> kRunCases = {
    {"AllClasses", ALL_CLASSES, {1, 1, 2, 0, 3, 4, 9, 5}},
    {"Ground", GROUND, {1, 1, 2, 5}},
    {"GroundAndBuildings", GROUND_AND_BUILDINGS, {1, 1, 2, 3, 5}},
    {"Buildings", BUILDINGS, {3, 5}},
    {"BuildingsAndVegetation", BUILDINGS_AND_VEGETATION, {3, 4, 5}},
    {"Vegetation", VEGETATION, {4, 5}},
    {"Invalid", INVALID, {}},
    {"Negative", -1, {}},
    {"Seven", 7, {}},
};

class ProcessRun : public ::testing::TestWithParam<RunCase> {};

void loadOnePoint(Classification_Process& p)
{
    const float xyz[3] = {1, 2, 3};
    const ClassCode cls[1] = {1};
    const bool last[1] = {true};
    p.point_data->loadBufferData(xyz, cls, last, 1);
}

} // namespace

TEST_P(ProcessRun, ExecutesTheStagesTheModeAdmitsInListOrder)
{
    Classification_Process p;
    loadOnePoint(p);
    std::vector<int> log;
    // Steps tagged 0 and 9 belong to no stage: only ALL_CLASSES runs them.
    p.groups = {{std::make_shared<RecordingStep>(1, &log), std::make_shared<RecordingStep>(1, &log)},
                {std::make_shared<RecordingStep>(2, &log), std::make_shared<RecordingStep>(0, &log)},
                {std::make_shared<RecordingStep>(3, &log)},
                {std::make_shared<RecordingStep>(4, &log), std::make_shared<RecordingStep>(9, &log)},
                {std::make_shared<RecordingStep>(5, &log)}};
    CoutCapture capture;
    p.run(static_cast<Calculation_Mode>(GetParam().mode));
    EXPECT_THAT(log, ElementsAreArray(GetParam().stages));
    EXPECT_EQ(capture.text(), "");
}

INSTANTIATE_TEST_SUITE_P(AllModes, ProcessRun, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessRunWithoutData, SaysSoAndRunsNothing)
{
    Classification_Process p;
    std::vector<int> log;
    p.groups = {{std::make_shared<RecordingStep>(1, &log)}};
    {
        CoutCapture capture;
        p.run(ALL_CLASSES);
        EXPECT_EQ(capture.text(), "ERROR! Data not loaded! \n");
    }
    loadOnePoint(p);
    p.point_data->clear();   // what clear_memory does
    {
        CoutCapture capture;
        p.run(GROUND);
        EXPECT_EQ(capture.text(), "ERROR! Data not loaded! \n");
        p.run(INVALID);   // an invalid mode stays silent
        EXPECT_EQ(capture.text(), "ERROR! Data not loaded! \n");
    }
    EXPECT_TRUE(log.empty());
}

namespace {

class FailingStep : public Classification_Command {
public:
    explicit FailingStep(int stage) : Classification_Command(stage, false, 0, false, {}) {}
    void execute(Point_Data&, Classification_Process&) override
    {
        throw std::runtime_error("Classification_GPU_Data::grow_ground - device lost");
    }
};

} // namespace

TEST(ProcessRunFailure, IsReportedAndDropsTheHalfClassifiedPoints)
{
    Classification_Process p;
    loadOnePoint(p);
    std::vector<int> log;
    p.groups = {{std::make_shared<RecordingStep>(1, &log), std::make_shared<FailingStep>(2),
                 std::make_shared<RecordingStep>(3, &log)}};
    CoutCapture capture;
    EXPECT_NO_THROW(p.run(ALL_CLASSES));
    EXPECT_THAT(log, ElementsAreArray({1}));   // the steps after the failure do not run
    ClassCode classes[1] = {42};
    p.point_data->saveClassesToBuffer(classes, 1);
    EXPECT_EQ(classes[0], 42);
    EXPECT_THAT(capture.lines(),
                ElementsAreArray({"ERROR! Classification stopped: Classification_GPU_Data::"
                                  "grow_ground - device lost (the points were dropped)",
                                  "Unexpected loss of data, point classes can't be saved "}));
}

TEST(ProcessRunFailure, ExhaustedMemoryLeavesTheLibrary)
{
    class OutOfMemoryStep : public Classification_Command {
    public:
        OutOfMemoryStep() : Classification_Command(1, false, 0, false, {}) {}
        void execute(Point_Data&, Classification_Process&) override { throw std::bad_alloc(); }
    };
    Classification_Process p;
    loadOnePoint(p);
    p.groups = {{std::make_shared<OutOfMemoryStep>()}};
    EXPECT_THROW(p.run(GROUND), std::bad_alloc);
}

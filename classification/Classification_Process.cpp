#include "classification/Classification_Process.h"

#include "classification/Paramsets.h"
#include "classification/Point_Data.h"
#include "pipeline/Classification_GPU_Data.h"
#include "pipeline/MessageSink.h"

#include <iostream>
#include <new>
#include <string>

Classification_Process::Classification_Process(bool withPointData)
    : stage_groups(kStageCount)
{
    if (withPointData) {
        point_data = std::make_unique<Point_Data>();
        point_data->clear();
    }
    build_default_sequence();
}

Classification_Process::~Classification_Process()
{
    quillant::emitMessage(4, "deleting Classification Filter object...");
    point_data.reset();
    groups.clear();
    stage_groups.clear();
}

void Classification_Process::reset_tuning_values()
{
    inner = 100;
    LowestRange = 0.0;
    Iterations = 40;
    minNoN = 15;
    procOfBP = 0.2;
    procOfGhost = 1.0;
    iterations_BB = 10;
    iterations_BB2 = 1;
    detailsHeight = 2.0;
    procOfChaos = 0.2;
    procOfGhostsVeg = 0.0;
    procOfOrder = 0.8;
    procOfPlant = 0.15;
    iterations_veg = 8.0;
    lowveg_ratio = 0.0;
}

void Classification_Process::build_default_sequence()
{
    build_initial_group();
    build_ground_group(NORMAL_MILD, HIGH);
    build_building_group(HIGH);
    build_vegetation_group(NORMAL, HIGH);
    build_finish_group(Classification_Finish_Settings());
    collect_groups();
}

void Classification_Process::collect_groups()
{
    groups.clear();
    for (const Command_Group& group : stage_groups)
        groups.push_back(group);   // copies the pointers: the steps are shared
}

void Classification_Process::assign(const Classification_Process& other)
{
    inner = other.inner;
    LowestRange = other.LowestRange;
    Iterations = other.Iterations;
    minNoN = other.minNoN;
    procOfBP = other.procOfBP;
    procOfGhost = other.procOfGhost;
    iterations_BB = other.iterations_BB;
    iterations_BB2 = other.iterations_BB2;
    detailsHeight = other.detailsHeight;
    procOfChaos = other.procOfChaos;
    procOfGhostsVeg = other.procOfGhostsVeg;
    procOfOrder = other.procOfOrder;
    procOfPlant = other.procOfPlant;
    iterations_veg = other.iterations_veg;
    lowveg_ratio = other.lowveg_ratio;

    stage_groups.resize(kStageCount);
    for (std::size_t i = 0; i < stage_groups.size() && i < other.stage_groups.size(); ++i)
        copy_group(other.stage_groups[i], stage_groups[i]);

    groups.clear();
    for (const Command_Group& group : other.groups) {
        Command_Group clone;
        copy_group(group, clone);
        groups.push_back(std::move(clone));
    }
}

namespace {

template <typename Step>
Command_Ptr cloneAs(const Classification_Command& step)
{
    return std::make_shared<Step>(static_cast<const Step&>(step));
}

} // namespace

Command_Ptr Classification_Process::clone_command(const Classification_Command& step)
{
    switch (step.type_id()) {
    case Paramset_normalvectors::kTypeId: return cloneAs<Paramset_normalvectors>(step);
    case Paramset_reset::kTypeId: return cloneAs<Paramset_reset>(step);
    case Paramset_filterlowpoints::kTypeId: return cloneAs<Paramset_filterlowpoints>(step);
    case Paramset_calchindex::kTypeId: return cloneAs<Paramset_calchindex>(step);
    case Paramset_groundinit::kTypeId: return cloneAs<Paramset_groundinit>(step);
    case Paramset_groundgrowth::kTypeId: return cloneAs<Paramset_groundgrowth>(step);
    case Paramset_corectlowpoints::kTypeId: return cloneAs<Paramset_corectlowpoints>(step);
    case Paramset_buildinginit::kTypeId: return cloneAs<Paramset_buildinginit>(step);
    case Paramset_buildings::kTypeId: return cloneAs<Paramset_buildings>(step);
    case Paramset_vegetation::kTypeId: return cloneAs<Paramset_vegetation>(step);
    default: return nullptr;
    }
}

void Classification_Process::copy_group(const Command_Group& source, Command_Group& destination)
{
    destination.clear();
    for (const Command_Ptr& step : source) {
        if (!step)
            continue;
        if (Command_Ptr clone = clone_command(*step))   // unknown kinds are not copied
            destination.push_back(std::move(clone));
    }
}

bool Classification_Process::admits(int mode, int stage)
{
    switch (mode) {
    case ALL_CLASSES: return true;
    case GROUND: return stage == 1 || stage == 2 || stage == 5;
    case GROUND_AND_BUILDINGS: return stage == 1 || stage == 2 || stage == 3 || stage == 5;
    case BUILDINGS: return stage == 3 || stage == 5;
    case BUILDINGS_AND_VEGETATION: return stage == 3 || stage == 4 || stage == 5;
    case VEGETATION: return stage == 4 || stage == 5;
    default: return false;
    }
}

void Classification_Process::run(Calculation_Mode mode)
{
    const int m = static_cast<int>(mode);
    if (m < ALL_CLASSES || m > VEGETATION || !point_data)
        return;
    // Without points every step would start its pipeline work on nothing: say so and stop.
    if (!point_data->has_points()) {
        point_data->print_label("ERROR! Data not loaded!", 0);
        return;
    }
    // The pipeline asks between its launches, so that a stop comes within milliseconds also in
    // the middle of a long step; the check is the caller's only for the length of this run.
    point_data->context().set_stop_check(stop_requested);
    struct ForgetCheck {
        Point_Data& data;
        ~ForgetCheck() { data.context().set_stop_check({}); }
    } forget{*point_data};
    try {
        int count = 0;
        for (const Command_Group& group : groups)
            for (const Command_Ptr& step : group)
                count += step && admits(m, step->stage) ? 1 : 0;
        static const char* const kStageNames[] = {"", "preparation", "ground", "buildings", "vegetation",
                                                  "finishing"};
        int done = 0;
        for (const Command_Group& group : groups) {
            for (const Command_Ptr& step : group) {
                if (!step || !admits(m, step->stage))
                    continue;
                if (stop_requested && stop_requested())
                    throw quillant::RunStopped();
                if (progress) {
                    const int s = step->stage >= 1 && step->stage <= kStageCount ? step->stage : 0;
                    progress(std::string(kStageNames[s]) + ", step " + std::to_string(++done) + " of "
                             + std::to_string(count));
                }
                step->execute(*point_data, *this);
            }
        }
    } catch (const quillant::RunStopped&) {
        stop_run_on_request();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        stop_failed_run(e.what());
    } catch (...) {
        stop_failed_run("unknown error");
    }
}

void Classification_Process::stop_failed_run(const std::string& reason)
{
    // A run that stopped half way leaves half-classified points: they are dropped, so that
    // saveClassesToBuffer reports the loss instead of handing them out as a result. The
    // points of a LAS file read stay: a save writes them with the file's own classes.
    point_data->print_message("ERROR! Classification stopped:",
                              reason + " (the points were dropped)", 0);
    point_data->drop_records();
}

void Classification_Process::stop_run_on_request()
{
    // As a failed run: what is half classified is no result.
    point_data->print_label("Classification stopped on request (the points were dropped)", 2);
    point_data->drop_records();
}

void Classification_Process::load_las(const std::string& path)
{
    if (!point_data)
        return;
    point_data->clear();
    point_data->load_las(path);
}

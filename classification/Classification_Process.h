#pragma once

// The processing object behind the exported controller: the tuning values, the five stage
// groups of steps and the run list built from them, and the point data with its pipeline
// context. run() lets every step the calculation mode admits execute on the point data.
// Not thread-safe: one thread at a time (the thread that drives the controller).

#include "classification/Calssification_Controll.h"
#include "classification/Classification_Command.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Point_Data;

using Command_Ptr = std::shared_ptr<Classification_Command>;
using Command_Group = std::vector<Command_Ptr>;

class Classification_Process {
public:
    enum Stage { PREPARATION = 1, GROUND_STAGE = 2, BUILDING_STAGE = 3, VEGETATION_STAGE = 4,
                 FINISH_STAGE = 5 };
    static constexpr int kStageCount = 5;

    // Tuning values; the names are the INI file's keys.
    int inner = 100;
    double LowestRange = 0.0;
    int Iterations = 40;
    int minNoN = 15;
    double procOfBP = 0.2;
    double procOfGhost = 1.0;
    int iterations_BB = 10;
    int iterations_BB2 = 1;
    double detailsHeight = 2.0;
    double procOfChaos = 0.2;
    double procOfGhostsVeg = 0.0;
    double procOfOrder = 0.8;
    double procOfPlant = 0.15;
    double iterations_veg = 8.0;
    double lowveg_ratio = 0.0;

    // The run list: copies of the stage groups that share their steps with them.
    std::vector<Command_Group> groups;
    // Owned; null in a process built without point data (the tuning baseline).
    std::unique_ptr<Point_Data> point_data;
    // Preparation, ground, buildings, vegetation, finishing.
    std::vector<Command_Group> stage_groups;
    // Told by run() before each admitted step ("ground, step 3 of 12"); may be empty.
    std::function<void(const std::string&)> progress;
    // Asked by run() before each step and by the pipeline before each of its launches; true
    // stops the run (see run). May be empty.
    std::function<bool()> stop_requested;

    // Builds a ready process with the default sequence. Without point data the process
    // holds steps and values only: it cannot run, load or save.
    explicit Classification_Process(bool withPointData = true);
    Classification_Process(const Classification_Process&) = delete;
    Classification_Process& operator=(const Classification_Process&) = delete;
    ~Classification_Process();

    // Takes the other's tuning values and fresh clones of all its steps; keeps its own
    // point data.
    void assign(const Classification_Process& other);
    void reset_tuning_values();

    // Sequence builders: each empties its stage group and appends its steps.
    void build_initial_group();
    void build_ground_group(Ground_Strat strategy, Point_Density density);
    void build_building_group(Point_Density density);
    void build_vegetation_group(Vegetation_Strat strategy, Point_Density density);
    void build_finish_group(const Classification_Finish_Settings& finish);
    void collect_groups();

    // Whether a step of the stage runs (and is written to the macro) in this mode.
    static bool admits(int mode, int stage);

    // Runs the admitted steps in list order. Without points it says so and runs nothing;
    // a step that fails (other than for memory) stops the run, is reported and drops the
    // half-classified records (the points of a LAS file read stay). A stop asked for
    // (stop_requested) ends it the same way, reported as such and not as an error. Only
    // std::bad_alloc leaves it.
    void run(Calculation_Mode mode);

    // Text files, each replacing the target whole (failures are silent: the file is simply
    // not written, and an earlier one stays).
    void write_macro_file(const std::string& path, const std::string& parameterText,
                          Calculation_Mode mode) const;
    void write_ini_file(const std::string& path) const;
    void write_macro(std::ostream& out, const std::string& parameterText,
                     Calculation_Mode mode) const;
    void write_ini(std::ostream& out) const;

    // Empties the point data and loads a LAS file into it.
    void load_las(const std::string& path);

    static Command_Ptr clone_command(const Classification_Command& step);
    static void copy_group(const Command_Group& source, Command_Group& destination);

private:
    void build_default_sequence();
    void stop_failed_run(const std::string& reason);
    void stop_run_on_request();
};

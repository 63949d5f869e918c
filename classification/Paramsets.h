#pragma once

// The ten classification steps. Each carries one parameter set, knows its step name (the
// macro keyword) and type id, prints its parameters, writes its macro line and executes
// itself by filling the pipeline context's parameter slots and calling one operation.
// The full constructors take the common part, then (where the step has one) a record of
// doubles: integer fields take the value truncated toward zero, float fields rounded to
// single precision. Not thread-safe: used by the thread that drives its process.

#include "classification/Classification_Command.h"

#include <vector>

using Param_Record = std::vector<double>;

class Paramset_normalvectors : public Classification_Command {
public:
    static constexpr int kTypeId = 1;
    float nn_search_range = 3.0f;
    float decomposition_size = 3.0f;
    int minimal_number = 3;
    int class_idx_order = 10;
    int class_idx_chaos = 11;
    int class_idx_line = 13;

    Paramset_normalvectors() = default;
    Paramset_normalvectors(int stage, bool regrid, double regrid_size, bool do_calc,
                           const std::vector<int>& classes, const Param_Record& record);
    std::ostream& print_parameters(std::ostream& out) override;
    std::ostream& write_macro(std::ostream& out) override;
    void execute(Point_Data& data, Classification_Process& process) override;
    int type_id() const override { return kTypeId; }
};

class Paramset_reset : public Classification_Command {
public:
    static constexpr int kTypeId = 2;
    int class_idx_target = 0;
    int class_idx_magnes = 0;
    double distance = 0.0;
    int use_distance = 0;

    Paramset_reset() = default;
    Paramset_reset(int stage, bool regrid, double regrid_size, bool do_calc,
                   const std::vector<int>& classes, const Param_Record& record);
    std::ostream& print_parameters(std::ostream& out) override;
    std::ostream& write_macro(std::ostream& out) override;
    void execute(Point_Data& data, Classification_Process& process) override;
    int type_id() const override { return kTypeId; }
};

class Paramset_filterlowpoints : public Classification_Command {
public:
    static constexpr int kTypeId = 3;
    int class_idx_ground = 2;
    int class_idx_lowpoints = 7;

    Paramset_filterlowpoints() = default;
    Paramset_filterlowpoints(int stage, bool regrid, double regrid_size, bool do_calc,
                             const std::vector<int>& classes);
    std::ostream& print_parameters(std::ostream& out) override;
    std::ostream& write_macro(std::ostream& out) override;
    void execute(Point_Data& data, Classification_Process& process) override;
    int type_id() const override { return kTypeId; }
};

class Paramset_calchindex : public Classification_Command {
public:
    static constexpr int kTypeId = 4;
    int class_idx_lowpoints = 7;

    Paramset_calchindex() = default;
    Paramset_calchindex(int stage, bool regrid, double regrid_size, bool do_calc,
                        const std::vector<int>& classes);
    std::ostream& print_parameters(std::ostream& out) override;
    std::ostream& write_macro(std::ostream& out) override;
    void execute(Point_Data& data, Classification_Process& process) override;
    int type_id() const override { return kTypeId; }
};

class Paramset_groundinit : public Classification_Command {
public:
    static constexpr int kTypeId = 5;
    int class_idx_ground = 2;
    double hindex_limit = 0.01;

    Paramset_groundinit() = default;
    Paramset_groundinit(int stage, bool regrid, double regrid_size, bool do_calc,
                        const std::vector<int>& classes);
    std::ostream& print_parameters(std::ostream& out) override;
    std::ostream& write_macro(std::ostream& out) override;
    void execute(Point_Data& data, Classification_Process& process) override;
    int type_id() const override { return kTypeId; }
};

class Paramset_groundgrowth : public Classification_Command {
public:
    static constexpr int kTypeId = 6;
    int class_idx_ground = 2;
    double distance_from_plane = 0.04;
    double max_angle = 15.0;      // degrees
    double search_range = 1.5;
    double min_angle = 80.0;      // degrees
    double height_diff = 0.4;
    double lowest_range = 0.0;
    int iterations = 70;

    Paramset_groundgrowth() = default;
    Paramset_groundgrowth(int stage, bool regrid, double regrid_size, bool do_calc,
                          const std::vector<int>& classes, const Param_Record& record);
    std::ostream& print_parameters(std::ostream& out) override;
    std::ostream& write_macro(std::ostream& out) override;
    void execute(Point_Data& data, Classification_Process& process) override;
    int type_id() const override { return kTypeId; }
};

class Paramset_corectlowpoints : public Classification_Command {
public:
    static constexpr int kTypeId = 7;
    double filtering_range = 0.3;
    int class_idx_ground = 2;
    int class_idx_lowpoints = 7;
    int class_idx_neutral = 0;

    Paramset_corectlowpoints() = default;
    Paramset_corectlowpoints(int stage, bool regrid, double regrid_size, bool do_calc,
                             const std::vector<int>& classes);
    std::ostream& print_parameters(std::ostream& out) override;
    std::ostream& write_macro(std::ostream& out) override;
    void execute(Point_Data& data, Classification_Process& process) override;
    int type_id() const override { return kTypeId; }
};

// Has no defaults of its own: the default constructor (zeros) only serves as the target of
// a process copy, which sets every field.
class Paramset_buildinginit : public Classification_Command {
public:
    static constexpr int kTypeId = 8;
    int class_idx_ground = 0;
    int class_idx_building = 0;
    int class_idx_order = 0;
    int class_idx_line = 0;
    double range = 0.0;
    double ground_range = 0.0;
    double distance_from_plane = 0.0;
    double angle_to_neighbour = 0.0;   // degrees
    double min_height_above_ground = 0.0;

    Paramset_buildinginit() = default;
    Paramset_buildinginit(int stage, bool regrid, double regrid_size, bool do_calc,
                          const std::vector<int>& classes, const Param_Record& record);
    std::ostream& print_parameters(std::ostream& out) override;
    std::ostream& write_macro(std::ostream& out) override;
    void execute(Point_Data& data, Classification_Process& process) override;
    int type_id() const override { return kTypeId; }
};

class Paramset_buildings : public Classification_Command {
public:
    static constexpr int kTypeId = 9;
    int class_idx_ground = 2;
    int class_idx_buildings = 6;
    int class_idx_order = 10;
    int class_idx_line = 13;
    double range = 1.0;
    double distance_from_plane = 0.1;
    double ground_range = 0.5;

    Paramset_buildings() = default;
    Paramset_buildings(int stage, bool regrid, double regrid_size, bool do_calc,
                       const std::vector<int>& classes, const Param_Record& record);
    std::ostream& print_parameters(std::ostream& out) override;
    std::ostream& write_macro(std::ostream& out) override;
    void execute(Point_Data& data, Classification_Process& process) override;
    int type_id() const override { return kTypeId; }
};

class Paramset_vegetation : public Classification_Command {
public:
    static constexpr int kTypeId = 10;
    int class_idx_lveg = 3;
    int class_idx_mveg = 4;
    int class_idx_hveg = 5;
    int class_idx_ground = 2;
    int class_idx_chaos = 11;   // printed and written to the macro only
    double range = 2.0;
    double distance_from_ground = 0.3;
    double angle = 5.0;         // degrees
    double llimit = 0.4;
    double mlimit = 2.0;

    Paramset_vegetation() = default;
    Paramset_vegetation(int stage, bool regrid, double regrid_size, bool do_calc,
                        const std::vector<int>& classes, const Param_Record& record);
    std::ostream& print_parameters(std::ostream& out) override;
    std::ostream& write_macro(std::ostream& out) override;
    void execute(Point_Data& data, Classification_Process& process) override;
    int type_id() const override { return kTypeId; }
};

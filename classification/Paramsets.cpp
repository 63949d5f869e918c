#include "classification/Paramsets.h"

#include <ostream>

namespace {

// Record values: integers truncated toward zero, floats rounded to single precision.
int recordInt(const Param_Record& r, std::size_t i) { return static_cast<int>(r.at(i)); }
float recordFloat(const Param_Record& r, std::size_t i) { return static_cast<float>(r.at(i)); }

// Writes the values separated by single blanks and ends the line (flushing the stream).
template <typename First, typename... Rest>
std::ostream& writeValues(std::ostream& out, const First& first, const Rest&... rest)
{
    out << first;
    ((out << ' ' << rest), ...);
    return out << std::endl;
}

} // namespace

// ---- Paramset_normalvectors ------------------------------------------------------------

Paramset_normalvectors::Paramset_normalvectors(int stage, bool regrid, double regrid_size,
                                               bool do_calc, const std::vector<int>& classes,
                                               const Param_Record& r)
    : Classification_Command(stage, regrid, regrid_size, do_calc, classes),
      nn_search_range(recordFloat(r, 0)), decomposition_size(recordFloat(r, 1)),
      minimal_number(recordInt(r, 2)), class_idx_order(recordInt(r, 3)),
      class_idx_chaos(recordInt(r, 4)), class_idx_line(recordInt(r, 5))
{
}

std::ostream& Paramset_normalvectors::print_parameters(std::ostream& out)
{
    out << "Paramset_normalvectors: " << '\n'
        << "nn_search_range:  " << nn_search_range << '\n'
        << "decomposition_size: " << decomposition_size << '\n'
        << "minimal_number: " << minimal_number << '\n'
        << "class_idx_order: " << class_idx_order << '\n'
        << "class_idx_chaos: " << class_idx_chaos << '\n'
        << "class_idx_line: " << class_idx_line << '\n';
    return out;
}

std::ostream& Paramset_normalvectors::write_macro(std::ostream& out)
{
    // decomposition_size is not part of the macro line.
    write_macro_head(out, "Calculate_Normal_Vectors");
    return writeValues(out, class_idx_order, class_idx_chaos, class_idx_line, nn_search_range,
                       minimal_number);
}

// ---- Paramset_reset --------------------------------------------------------------------

Paramset_reset::Paramset_reset(int stage, bool regrid, double regrid_size, bool do_calc,
                               const std::vector<int>& classes, const Param_Record& r)
    : Classification_Command(stage, regrid, regrid_size, do_calc, classes),
      class_idx_target(recordInt(r, 0)), class_idx_magnes(recordInt(r, 1)), distance(r.at(2)),
      use_distance(recordInt(r, 3))
{
}

std::ostream& Paramset_reset::print_parameters(std::ostream& out)
{
    out << "class_idx_target: " << class_idx_target << '\n'
        << "class_idx_magnes: " << class_idx_magnes << '\n'
        << "use_distance: " << use_distance << '\n'
        << "distance: " << distance << '\n';
    return out;
}

std::ostream& Paramset_reset::write_macro(std::ostream& out)
{
    write_macro_head(out, "Reset_Point_Classes");
    if (use_distance != 0)
        return writeValues(out, class_idx_target, distance, class_idx_magnes);
    return writeValues(out, class_idx_target, 0);
}

// ---- Paramset_filterlowpoints ----------------------------------------------------------

Paramset_filterlowpoints::Paramset_filterlowpoints(int stage, bool regrid, double regrid_size,
                                                   bool do_calc, const std::vector<int>& classes)
    : Classification_Command(stage, regrid, regrid_size, do_calc, classes)
{
}

std::ostream& Paramset_filterlowpoints::print_parameters(std::ostream& out)
{
    out << "Paramset_filterlowpoints: " << '\n'
        << "class_idx_lowpoints: " << class_idx_lowpoints << '\n'
        << "class_idx_ground:  " << class_idx_ground << '\n';
    return out;
}

std::ostream& Paramset_filterlowpoints::write_macro(std::ostream& out)
{
    write_macro_head(out, "Filter_Low_Points");
    return writeValues(out, class_idx_lowpoints, class_idx_ground);
}

// ---- Paramset_calchindex ---------------------------------------------------------------

Paramset_calchindex::Paramset_calchindex(int stage, bool regrid, double regrid_size,
                                         bool do_calc, const std::vector<int>& classes)
    : Classification_Command(stage, regrid, regrid_size, do_calc, classes)
{
}

std::ostream& Paramset_calchindex::print_parameters(std::ostream& out)
{
    out << "Paramset_calchindex:" << '\n'
        << "class_idx_lowpoints: " << class_idx_lowpoints << '\n';
    return out;
}

std::ostream& Paramset_calchindex::write_macro(std::ostream& out)
{
    write_macro_head(out, "Calculate_Height_Index");
    return writeValues(out, class_idx_lowpoints);
}

// ---- Paramset_groundinit ---------------------------------------------------------------

Paramset_groundinit::Paramset_groundinit(int stage, bool regrid, double regrid_size,
                                         bool do_calc, const std::vector<int>& classes)
    : Classification_Command(stage, regrid, regrid_size, do_calc, classes)
{
}

std::ostream& Paramset_groundinit::print_parameters(std::ostream& out)
{
    out << "Paramset_groundinit:" << '\n'
        << "hindex_limit: " << hindex_limit << '\n'
        << "class_idx_ground: " << class_idx_ground << '\n';
    return out;
}

std::ostream& Paramset_groundinit::write_macro(std::ostream& out)
{
    write_macro_head(out, "Ground_Initialize");
    return writeValues(out, hindex_limit, class_idx_ground);
}

// ---- Paramset_groundgrowth -------------------------------------------------------------

Paramset_groundgrowth::Paramset_groundgrowth(int stage, bool regrid, double regrid_size,
                                             bool do_calc, const std::vector<int>& classes,
                                             const Param_Record& r)
    : Classification_Command(stage, regrid, regrid_size, do_calc, classes),
      class_idx_ground(recordInt(r, 7)), distance_from_plane(r.at(0)), max_angle(r.at(1)),
      search_range(r.at(2)), min_angle(r.at(3)), height_diff(r.at(4)), lowest_range(r.at(5)),
      iterations(recordInt(r, 6))
{
}

std::ostream& Paramset_groundgrowth::print_parameters(std::ostream& out)
{
    out << "class_idx_ground: " << class_idx_ground << '\n'
        << "distance_from_plane: " << distance_from_plane << '\n'
        << "max_angle: " << max_angle << '\n'
        << "search_range: " << search_range << '\n'
        << "min_angle: " << min_angle << '\n'
        << "height_diff: " << height_diff << '\n'
        << "lowest_range: " << lowest_range << '\n'
        << "iterations: " << iterations << '\n';
    return out;
}

std::ostream& Paramset_groundgrowth::write_macro(std::ostream& out)
{
    write_macro_head(out, "Ground_Expand");
    return writeValues(out, distance_from_plane, max_angle, search_range, min_angle, height_diff,
                       lowest_range, iterations, class_idx_ground);
}

// ---- Paramset_corectlowpoints ----------------------------------------------------------

Paramset_corectlowpoints::Paramset_corectlowpoints(int stage, bool regrid, double regrid_size,
                                                   bool do_calc, const std::vector<int>& classes)
    : Classification_Command(stage, regrid, regrid_size, do_calc, classes)
{
}

std::ostream& Paramset_corectlowpoints::print_parameters(std::ostream& out)
{
    out << "Paramset_corectlowpoints:" << '\n'
        << "filtering_range: " << filtering_range << '\n'
        << "class_idx_ground: " << class_idx_ground << '\n'
        << "class_idx_lowpoints: " << class_idx_lowpoints << '\n'
        << "class_idx_neutral: " << class_idx_neutral << '\n';
    return out;
}

std::ostream& Paramset_corectlowpoints::write_macro(std::ostream& out)
{
    write_macro_head(out, "Correct_Low_Points");
    return writeValues(out, filtering_range, class_idx_ground, class_idx_lowpoints,
                       class_idx_neutral);
}

// ---- Paramset_buildinginit -------------------------------------------------------------

Paramset_buildinginit::Paramset_buildinginit(int stage, bool regrid, double regrid_size,
                                             bool do_calc, const std::vector<int>& classes,
                                             const Param_Record& r)
    : Classification_Command(stage, regrid, regrid_size, do_calc, classes),
      class_idx_ground(recordInt(r, 0)), class_idx_building(recordInt(r, 1)),
      class_idx_order(recordInt(r, 2)), class_idx_line(recordInt(r, 3)), range(r.at(4)),
      ground_range(r.at(5)), distance_from_plane(r.at(6)), angle_to_neighbour(r.at(7)),
      min_height_above_ground(r.at(8))
{
}

std::ostream& Paramset_buildinginit::print_parameters(std::ostream& out)
{
    out << "Paramset_buildinginit:" << '\n'
        << "class_idx_ground: " << class_idx_ground << '\n'
        << "class_idx_building: " << class_idx_building << '\n'
        << "class_idx_order: " << class_idx_order << '\n'
        << "class_idx_line: " << class_idx_line << '\n'
        << "range: " << range << '\n'
        << "ground_range: " << ground_range << '\n'
        << "distance_from_plane: " << distance_from_plane << '\n'
        << "angle_to_neighbour: " << angle_to_neighbour << '\n'
        << "min_height_above_ground: " << min_height_above_ground << '\n';
    return out;
}

std::ostream& Paramset_buildinginit::write_macro(std::ostream& out)
{
    write_macro_head(out, "Building_Initialize");
    return writeValues(out, range, ground_range, distance_from_plane, angle_to_neighbour,
                       min_height_above_ground, class_idx_building, class_idx_ground,
                       class_idx_order, class_idx_line);
}

// ---- Paramset_buildings ----------------------------------------------------------------

Paramset_buildings::Paramset_buildings(int stage, bool regrid, double regrid_size, bool do_calc,
                                       const std::vector<int>& classes, const Param_Record& r)
    : Classification_Command(stage, regrid, regrid_size, do_calc, classes),
      class_idx_ground(recordInt(r, 0)), class_idx_buildings(recordInt(r, 1)),
      class_idx_order(recordInt(r, 2)), class_idx_line(recordInt(r, 3)), range(r.at(4)),
      distance_from_plane(r.at(5)), ground_range(r.at(6))
{
}

std::ostream& Paramset_buildings::print_parameters(std::ostream& out)
{
    out << "class_idx_ground: " << class_idx_ground << '\n'
        << "class_idx_buildings: " << class_idx_buildings << '\n'
        << "class_idx_order: " << class_idx_order << '\n'
        << "class_idx_line: " << class_idx_line << '\n'
        << "range: " << range << '\n'
        << "distance_from_plane: " << distance_from_plane << '\n'
        << "ground_range: " << ground_range << '\n';
    return out;
}

std::ostream& Paramset_buildings::write_macro(std::ostream& out)
{
    write_macro_head(out, "Building_Expand");
    return writeValues(out, range, distance_from_plane, class_idx_buildings, class_idx_ground,
                       class_idx_order, class_idx_line, ground_range);
}

// ---- Paramset_vegetation ---------------------------------------------------------------

Paramset_vegetation::Paramset_vegetation(int stage, bool regrid, double regrid_size,
                                         bool do_calc, const std::vector<int>& classes,
                                         const Param_Record& r)
    : Classification_Command(stage, regrid, regrid_size, do_calc, classes),
      class_idx_lveg(recordInt(r, 0)), class_idx_mveg(recordInt(r, 1)),
      class_idx_hveg(recordInt(r, 2)), class_idx_ground(recordInt(r, 3)),
      class_idx_chaos(recordInt(r, 4)), range(r.at(5)), distance_from_ground(r.at(6)),
      angle(r.at(7)), llimit(r.at(8)), mlimit(r.at(9))
{
}

std::ostream& Paramset_vegetation::print_parameters(std::ostream& out)
{
    out << "Paramset_vegetation: " << '\n'
        << "class_idx_lveg: " << class_idx_lveg << '\n'
        << "class_idx_mveg: " << class_idx_mveg << '\n'
        << "class_idx_hveg: " << class_idx_hveg << '\n'
        << "class_idx_ground: " << class_idx_ground << '\n'
        << "class_idx_chaos: " << class_idx_chaos << '\n'
        << "range: " << range << '\n'
        << "distance_from_ground: " << distance_from_ground << '\n'
        << "angle: " << angle << '\n'
        << "llimit: " << llimit << '\n'
        << "mlimit: " << mlimit << '\n';
    return out;
}

std::ostream& Paramset_vegetation::write_macro(std::ostream& out)
{
    write_macro_head(out, "Vegetation");
    return writeValues(out, range, distance_from_ground, angle, llimit, mlimit, class_idx_lveg,
                       class_idx_mveg, class_idx_hveg, class_idx_ground, class_idx_chaos);
}

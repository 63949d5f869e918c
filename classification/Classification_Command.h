#pragma once

// Base of the ten classification steps: the stage tag, the input-class filter and the
// optional regrouping into vertical columns before the step. Steps are held by shared
// pointer, built by the sequence builders and changed afterwards only by the Modifier.
// Not thread-safe: used by the thread that drives its process.

#include <iosfwd>
#include <string>
#include <vector>

class Point_Data;
class Classification_Process;

class Classification_Command {
public:
    static constexpr int kMaskSize = 255;   // classes 0..254: the mask never admits 255

    int stage = 0;               // 1 preparation, 2 ground, 3 buildings, 4 vegetation, 5 finishing
    std::vector<int> classes;    // input-class filter
    bool regrid = false;         // regroup into columns of regrid_size first ("RGD2D")
    double regrid_size = 0.0;    // metres
    bool do_calc = false;        // true: classes are the only ones worked on; false: left alone

    Classification_Command() = default;
    Classification_Command(int stage, bool regrid, double regrid_size, bool do_calc,
                           const std::vector<int>& classes);
    Classification_Command(const Classification_Command&) = default;
    Classification_Command& operator=(const Classification_Command&) = default;
    virtual ~Classification_Command();

    // Writes the parameter set, one "label value" line each (standard output in the library).
    virtual std::ostream& print_parameters(std::ostream& out);
    virtual std::ostream& write_macro(std::ostream& out);
    virtual void execute(Point_Data& data, Classification_Process& process);
    virtual int type_id() const;

    // One entry per class 0..254: 1 where the step works, 0 where it does not.
    std::vector<int> input_class_mask() const;
    // Hands the input-class mask to the point data's pipeline context.
    void apply_class_mask(Point_Data& data) const;
    // "RGD2D <size>" line when regridding, the step name, a blank and the class filter.
    std::ostream& write_macro_head(std::ostream& out, const std::string& name) const;
};

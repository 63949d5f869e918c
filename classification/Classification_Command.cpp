#include "classification/Classification_Command.h"

#include <ostream>

Classification_Command::Classification_Command(int stage, bool regrid, double regrid_size,
                                               bool do_calc, const std::vector<int>& classes)
    : stage(stage), classes(classes), regrid(regrid), regrid_size(regrid_size), do_calc(do_calc)
{
}

Classification_Command::~Classification_Command() = default;

std::ostream& Classification_Command::print_parameters(std::ostream& out)
{
    return out;
}

std::ostream& Classification_Command::write_macro(std::ostream& out)
{
    return out;
}

void Classification_Command::execute(Point_Data&, Classification_Process&)
{
}

int Classification_Command::type_id() const
{
    return 0;
}

std::vector<int> Classification_Command::input_class_mask() const
{
    // DoCalc lists the only classes worked on, NoCalc the ones left alone. Numbers outside
    // 0..254 have no entry and are skipped.
    std::vector<int> mask(kMaskSize, do_calc ? 0 : 1);
    for (int c : classes) {
        if (c >= 0 && c < kMaskSize)
            mask[static_cast<std::size_t>(c)] = do_calc ? 1 : 0;
    }
    return mask;
}

std::ostream& Classification_Command::write_macro_head(std::ostream& out,
                                                        const std::string& name) const
{
    if (regrid)
        out << "RGD2D " << regrid_size << '\n';
    out << name << ' ';
    if (!classes.empty()) {
        out << (do_calc ? "DoCalc " : "NoCalc ");
        for (int c : classes)
            out << c << ' ';
        out << "EndCalc ";
    }
    return out;
}

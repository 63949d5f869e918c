// The two text files of Classification_Process: the macro file (the steps the mode runs,
// one line each) and the INI file of the tuning values. Both are written with the stream's
// default number format in the classic locale, whatever locale the host program chose.

#include "classification/Classification_Process.h"

#include <fstream>
#include <locale>
#include <ostream>

void Classification_Process::write_macro(std::ostream& out, const std::string& parameterText,
                                         Calculation_Mode mode) const
{
    out << "Init_Parameters " << parameterText << '\n';
    for (const Command_Group& group : groups) {
        for (const Command_Ptr& step : group) {
            if (step && admits(static_cast<int>(mode), step->stage))
                step->write_macro(out);
        }
    }
}

void Classification_Process::write_ini(std::ostream& out) const
{
    out << "[NVC]\n"
        << "inner=" << inner << '\n'
        << '\n'
        << "[Ground]\n"
        << "LowestRange=" << LowestRange << '\n'
        << "Iterations=" << Iterations << '\n'
        << '\n'
        << "[Building]\n"
        << "minNoN=" << minNoN << '\n'
        << "procOfBP=" << procOfBP << '\n'
        << "procOfGhost=" << procOfGhost << '\n'
        << "iterations_BB=" << iterations_BB << '\n'
        << "iterations_BB2=" << iterations_BB2 << '\n'
        << "detailsHeight=" << detailsHeight << '\n'
        << '\n'
        << "[Vegetation]\n"
        << "procOfChaos=" << procOfChaos << '\n'
        << "procOfGhostsVeg=" << procOfGhostsVeg << '\n'
        << "procOfOrder=" << procOfOrder << '\n'
        << "procOfPlant=" << procOfPlant << '\n'
        << "iterations_veg=" << iterations_veg << '\n'
        << "lowveg_ratio=" << lowveg_ratio;   // the file ends without a line end
}

void Classification_Process::write_macro_file(const std::string& path,
                                              const std::string& parameterText,
                                              Calculation_Mode mode) const
{
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out)
        return;   // nothing is written and nothing reported: the caller asked for no result
    out.imbue(std::locale::classic());
    write_macro(out, parameterText, mode);
}

void Classification_Process::write_ini_file(const std::string& path) const
{
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out)
        return;
    out.imbue(std::locale::classic());
    write_ini(out);
}

#pragma once

// The macro text of the default sequence (normal mild ground, normal vegetation, high
// density, no hole filling) for every calculation mode, line by line.

#include <string>
#include <vector>

namespace quillanttest {

inline std::vector<std::string> defaultPreparationLines()
{
    return {
        "RGD2D 3",
        "Calculate_Normal_Vectors NoCalc 12 EndCalc 10 11 13 3 3",
        "Reset_Point_Classes NoCalc 10 11 13 12 EndCalc 0 0",
        "RGD2D 3",
        "Filter_Low_Points NoCalc 12 EndCalc 7 2",
        "RGD2D 60",
        "Calculate_Height_Index NoCalc 12 7 11 13 EndCalc 7",
    };
}

inline std::vector<std::string> defaultGroundLines()
{
    return {
        "RGD2D 5",
        "Ground_Initialize NoCalc 12 7 EndCalc 0.01 2",
        "RGD2D 1",
        "Ground_Expand NoCalc 2 12 7 EndCalc 0.05 10 1 92 0.2 0 70 2",
        "RGD2D 15",
        "Ground_Expand NoCalc 2 12 7 EndCalc 0.1 10 15 92 0.4 0 2 2",
        "RGD2D 1",
        "Ground_Expand NoCalc 2 12 7 EndCalc 0.05 10 1 92 0.2 0 50 2",
        "RGD2D 8",
        "Ground_Expand NoCalc 2 12 7 EndCalc 0.05 10 8 92 0.3 0 2 2",
        "RGD2D 25",
        "Ground_Expand NoCalc 2 12 7 EndCalc 0.12 10 25 92 0.4 0 2 2",
        "RGD2D 1",
        "Ground_Expand NoCalc 2 12 7 EndCalc 0.05 10 1 92 0.2 0 50 2",
        "Calculate_Normal_Vectors NoCalc 2 12 7 EndCalc 10 11 13 1 3",
        "RGD2D 1",
        "Correct_Low_Points 0.3 2 7 0",
    };
}

inline std::vector<std::string> defaultBuildingLines()
{
    return {
        "RGD2D 1.5",
        "Calculate_Normal_Vectors NoCalc 2 12 7 EndCalc 10 11 13 1.5 3",
        "RGD2D 5",
        "Building_Initialize NoCalc 2 12 7 EndCalc 1.5 1 0.05 7 2 6 2 10 13",
        "Building_Expand NoCalc 2 12 7 6 EndCalc 1 0.068 6 2 10 13 2",
    };
}

inline std::vector<std::string> defaultVegetationLines()
{
    return {
        "RGD2D 4",
        "Calculate_Normal_Vectors NoCalc 2 6 12 7 EndCalc 10 11 13 4 3",
        "RGD2D 2",
        "Vegetation DoCalc 10 11 13 EndCalc 1.5 0.05 20 0.4 2 3 4 5 2 11",
        "Calculate_Normal_Vectors NoCalc 2 6 12 7 3 4 5 EndCalc 10 11 13 0.8 3",
        "RGD2D 2",
        "Vegetation DoCalc 10 11 13 EndCalc 1.5 0.07 15 0.4 2 3 4 5 2 11",
    };
}

inline std::vector<std::string> defaultFinishLines()
{
    return {"Reset_Point_Classes DoCalc 10 11 13 EndCalc 1 0"};
}

inline void appendLines(std::vector<std::string>& to, const std::vector<std::string>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// The whole macro file for the stages 1..5 flagged in `stages`.
inline std::vector<std::string> defaultMacroLines(const std::string& parameterText,
                                                  const std::vector<bool>& stages)
{
    std::vector<std::string> lines{"Init_Parameters " + parameterText};
    if (stages[0]) appendLines(lines, defaultPreparationLines());
    if (stages[1]) appendLines(lines, defaultGroundLines());
    if (stages[2]) appendLines(lines, defaultBuildingLines());
    if (stages[3]) appendLines(lines, defaultVegetationLines());
    if (stages[4]) appendLines(lines, defaultFinishLines());
    return lines;
}

} // namespace quillanttest

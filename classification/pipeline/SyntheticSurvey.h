#pragma once

// A generated airborne survey with known classes: a ground surface (flat or sloped) seen at an
// even density, flat-roofed buildings, trees and bushes whose pulses give canopy returns and
// a last return on the ground below, and isolated low outliers. Tests and benchmarks classify
// it and compare with the classes it was made with. Deterministic for a given seed.

#include "fileio/ClassCode.h"

#include <cstdint>
#include <vector>

struct SyntheticSurveyOptions {
    double width = 60.0;            // metres along x
    double depth = 60.0;            // metres along y
    double density = 6.0;           // pulses per square metre
    double slopeDegrees = 0.0;      // ground rises along x
    int buildings = 2;
    int trees = 4;
    int bushes = 0;                 // 1 to 2 m high: medium vegetation
    int lowOutliers = 5;
    std::uint32_t seed = 1;
};

struct SyntheticSurvey {
    std::vector<float> coordinates;       // x, y, z of each point
    std::vector<ClassCode> classes;       // input classes: all 1 (unclassified)
    std::vector<std::uint8_t> lastReturn; // 1 for the last return of its pulse
    std::vector<ClassCode> truth;         // 2 ground, 6 building, 3/4/5 vegetation, 7 low point

    int count() const { return static_cast<int>(truth.size()); }
    const bool* lastFlags() const { return reinterpret_cast<const bool*>(lastReturn.data()); }
};

SyntheticSurvey generateSyntheticSurvey(const SyntheticSurveyOptions& options);

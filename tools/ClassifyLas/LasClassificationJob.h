#pragma once

// One automatic classification of a LAS file, as the viewer's classification worker runs
// one: plain arrays of coordinates (relative to an origin near the cloud, so that floats
// keep centimetres), classes and last-return flags go into a Calssification_Controll, the
// classes come back, and a copy of the file is written with only the classes changed.
// Runs synchronously on the calling thread.

#include "classification/Calssification_Controll.h"

#include <array>
#include <cstdint>
#include <string>

struct LasClassificationResult {
    std::uint64_t points = 0;
    std::uint64_t changed = 0;                  // points whose class differs from the input
    std::uint64_t unstorable = 0;               // classes the output format cannot hold (kept)
    std::array<std::uint64_t, 256> byClass{};   // classes of the written file
};

class LasClassificationJob {
public:
    LasClassificationJob(std::string inputPath, std::string outputPath,
                         Calculation_Mode mode = ALL_CLASSES);

    // Throws std::runtime_error naming the file for unreadable input, a cloud too large
    // for the library's int count, a classification that did not complete, or an output
    // that cannot be written; the output file is replaced only when complete.
    LasClassificationResult run();

private:
    std::string m_input;
    std::string m_output;
    Calculation_Mode m_mode;
};

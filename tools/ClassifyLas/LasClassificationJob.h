#pragma once

// One automatic classification of a LAS file, as the viewer's classification worker runs
// one: plain arrays of coordinates (relative to an origin near the cloud, so that floats
// keep centimetres), classes and last-return flags go into a Calssification_Controll, the
// classes come back, and a copy of the file is written with only the classes changed.
// Runs synchronously on the calling thread (the progress callback is called from it, and from
// a watcher thread while the library classifies).

#include "classification/Calssification_Controll.h"
#include "fileio/ClassCode.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

struct LasClassificationResult {
    std::uint64_t points = 0;
    std::uint64_t changed = 0;                  // points whose class differs from the input
    std::uint64_t unstorable = 0;               // classes the output format cannot hold (kept)
    std::array<std::uint64_t, 256> byClass{};   // classes of the written file
    int pointFormat = 0;
};

// The classification itself: from the coordinates, input classes and last-return flags of
// `count` points, fills `result` (count entries), or leaves it as it is when it fails. The
// default runs the library.
using LasClassifier = std::function<void(const float* xyz, const ClassCode* classes, const bool* last, int count,
                                         Calculation_Mode mode, ClassCode* result)>;
LasClassifier libraryClassifier();

// One line of progress ("reading ...", "classifying ...: 45 s", "writing ...").
using LasJobProgress = std::function<void(const std::string& line)>;

class LasClassificationJob {
public:
    LasClassificationJob(std::string inputPath, std::string outputPath, Calculation_Mode mode = ALL_CLASSES,
                         LasClassifier classify = libraryClassifier());

    // Progress lines while it runs: the stages, every million points read or written, and
    // every `interval` while the library classifies.
    void setProgress(LasJobProgress progress, std::chrono::milliseconds interval = std::chrono::seconds(15));
    // What the user must know of the input although the job goes on (a file holding more point
    // records than its header counts: only the counted ones are classified and written),
    // said once as the input is opened, whatever the progress lines.
    void setWarnings(LasJobProgress warn) { m_warn = std::move(warn); }

    // Throws std::invalid_argument when the output is the input file (nothing is read or
    // written), std::runtime_error naming the file for unreadable input (or coordinates that
    // are not finite numbers), a cloud too large for the library's int count, a classification
    // that did not complete, or an output that cannot be written; the output file is replaced
    // only when complete.
    LasClassificationResult run();

private:
    void report(const std::string& line) const;

    std::string m_input;
    std::string m_output;
    Calculation_Mode m_mode;
    LasClassifier m_classify;
    LasJobProgress m_progress;
    LasJobProgress m_warn;
    std::chrono::milliseconds m_interval{std::chrono::seconds(15)};
};

// The name of a LAS class in the given point format ("ground", "reserved", "user defined").
std::string lasClassName(int cls, int pointFormat);

/*
 * Reclassifies a point cloud file in two passes over one reader. The first pass turns the records
 * into plain arrays, which a replaceable classifier call then fills with new classes; the second
 * rewinds the reader, patches the changed classes into the raw records and hands each block to the
 * writer. Both passes must meet the points in the same order, because a running index alone ties a
 * computed class to its record. Failures before the second pass throw before the writer is
 * created. A helper thread reports elapsed time while the classifier blocks the calling thread.
 */
#include "ClassifyLas/LasClassificationJob.h"

#include "las/LasReader.h"
#include "las/LasRecordCodec.h"
#include "las/LasWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Above any class a LAS file holds (255) and no class the run assigns: marks an array the
// library left alone.
constexpr ClassCode kNotReturned = 0xFFFF;
constexpr std::uint64_t kProgressPoints = 1000000;  // points between progress lines

// The plain arrays the library takes, read from the file.
struct PointArrays {
    std::vector<float> xyz;
    std::vector<ClassCode> classes;
    // Not a std::vector<bool>, which packs its bits and cannot give the classifier a bool pointer.
    std::unique_ptr<bool[]> last;
    int count = 0;
};

// Calls `report` every `interval` until destroyed: the library gives no progress of its own.
class Heartbeat {
public:
    Heartbeat(std::function<void(std::chrono::seconds)> report, std::chrono::milliseconds interval)
        : m_thread([this, report = std::move(report), interval] {
              const auto start = std::chrono::steady_clock::now();
              std::unique_lock<std::mutex> lock(m_mutex);
              // The predicate form ignores spurious wake-ups and returns false only when the
              // interval passes with m_done unset. With a 15 s interval and a 40 s run it reports
              // at about 15 s and 30 s. The mutex is held during report, so the destructor waits
              // for a report in progress.
              while (!m_cv.wait_for(lock, interval, [this] { return m_done; }))
                  report(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start));
          })
    {
    }
    // Setting the flag under the mutex keeps it from falling between the thread's test and its
    // wait, where the notification would be lost. The join must finish before the members the
    // thread uses are destroyed.
    ~Heartbeat()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;   // last: starts once the members it uses exist
};

// Equivalence compares the files themselves, so it also catches two names linked to one file, but
// it needs an existing output. Otherwise the resolved paths are compared, which works for a path
// whose last part does not exist yet.
bool sameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(b, ec) && fs::equivalent(a, b, ec))
        return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

} // namespace

// The returned function builds a new controller for each call, so no settings or points carry over
// between runs. Settings go in before the data is loaded and run, and the controller is deleted on
// both the normal and the throwing path.
LasClassifier libraryClassifier()
{
    return [](const float* xyz, const ClassCode* classes, const bool* last, int count, Calculation_Mode mode,
              ClassCode* result) {
        // The worker's calls, in its order, with the dialog's default values.
        auto* controller = new Calssification_Controll();
        try {
            controller->set_message_level(0);
            controller->clear_memory();
            controller->set_ultra_aggresive_building_expansion(0);
            controller->modify_grndgrw(0);
            controller->modify_bulinit(0);
            controller->modify_bulgrow(0);
            controller->modify_bughost(0);
            controller->modify_veghost(0);
            controller->modify_veggeom(0);
            controller->modify_vegeexp(0);
            controller->set_max_building_size(60);
            controller->set_min_building_size(1);
            controller->set_min_building_height(2);
            controller->set_low_vegetation_limit(0.4);
            controller->set_med_vegetation_limit(2);
            // The library's shorts hold the codes' 16 bits; the arrays cross as they are.
            controller->loadBufferData(xyz, reinterpret_cast<const short*>(classes), last, count);
            controller->run(mode);
            controller->saveClassesToBuffer(reinterpret_cast<short*>(result), count);
        } catch (...) {
            delete controller;
            throw;
        }
        delete controller;
    };
}

LasClassificationJob::LasClassificationJob(std::string inputPath, std::string outputPath, Calculation_Mode mode,
                                           LasClassifier classify)
    : m_input(std::move(inputPath)), m_output(std::move(outputPath)), m_mode(mode), m_classify(std::move(classify))
{
}

// Call this before run(): the heartbeat thread reads the callback without a lock.
void LasClassificationJob::setProgress(LasJobProgress progress, std::chrono::milliseconds interval)
{
    m_progress = std::move(progress);
    m_interval = interval;
}

void LasClassificationJob::report(const std::string& line) const
{
    if (m_progress)
        m_progress(line);
}

LasClassificationResult LasClassificationJob::run()
{
    if (sameFile(m_input, m_output))
        throw std::invalid_argument("LasClassificationJob - " + m_output
                                    + ": the output is the input file; write the classified copy elsewhere");

    LasReader reader(m_input);
    if (const std::string uncounted = reader.uncountedRecordsText(); !uncounted.empty() && m_warn)
        m_warn(uncounted);
    const std::uint64_t total = reader.pointCount();
    // Checked before any array is sized, since the count is later narrowed to int.
    if (total > static_cast<std::uint64_t>(INT_MAX))
        throw std::runtime_error("LasClassificationJob - " + m_input + ": " + std::to_string(total)
                                 + " points; the classification takes at most " + std::to_string(INT_MAX));
    report("reading " + m_input + " (" + std::to_string(total) + " points)");

    // Floats hold about seven digits: coordinates go in relative to an origin, as the viewer
    // hands them over relative to its global origin (the first point floored to whole
    // thousands). The header's bounds are not trusted for it: they may be zero or wrong.
    PointArrays a;
    const auto n = static_cast<std::size_t>(total);
    a.xyz.reserve(3 * n);
    a.classes.reserve(n);
    a.last.reset(new bool[n > 0 ? n : 1]);
    double origin[3] = {0.0, 0.0, 0.0};
    LasPointBlock block;
    std::size_t i = 0;
    while (reader.readBlock(block) > 0) {
        for (const LasPoint& p : block.points) {
            // The flag array has exactly n entries, so this test must come before the write to
            // a.last[i].
            if (i == n)
                throw std::runtime_error("LasClassificationJob - " + m_input + ": more points than the header's count");
            // Tested before the origin is taken: a NaN in the first point would otherwise spread
            // to every coordinate.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                throw std::runtime_error("LasClassificationJob - " + m_input + ": point " + std::to_string(i)
                                         + " has a coordinate that is not a finite number (the header's scale or"
                                           " offset is damaged)");
            if (i == 0) {
                // For x = 512345.67 the origin is 512000 and 345.67 is stored. Floor rounds
                // downwards for negatives too: -250.5 gives origin -1000 and stores 749.5.
                origin[0] = std::floor(p.x / 1000.0) * 1000.0;
                origin[1] = std::floor(p.y / 1000.0) * 1000.0;
                origin[2] = std::floor(p.z / 1000.0) * 1000.0;
            }
            // The subtraction is done in double and only the small difference is narrowed; a float
            // near 5,400,000 can only step by 0.5.
            a.xyz.push_back(static_cast<float>(p.x - origin[0]));
            a.xyz.push_back(static_cast<float>(p.y - origin[1]));
            a.xyz.push_back(static_cast<float>(p.z - origin[2]));
            a.classes.push_back(p.classification);
            a.last[i] = p.isLastReturn();
            if (++i % kProgressPoints == 0)
                report("read " + std::to_string(i) + " of " + std::to_string(total) + " points");
        }
    }
    // May be below the header's total if the reader ends early; i never exceeds n, so the cast
    // fits.
    a.count = static_cast<int>(i);
    // Nothing to classify is no classification: the library would only say it has no data.
    if (a.count == 0)
        throw std::runtime_error("LasClassificationJob - " + m_input + ": the file holds no points to classify; "
                                 + m_output + " was not written");
    // Copied because a.classes becomes the result buffer, while the old classes are still needed
    // as classifier input and for the comparison when writing.
    const std::vector<ClassCode> input = a.classes;

    report("classifying " + std::to_string(a.count) + " points");
    const auto start = std::chrono::steady_clock::now();
    // The library writes every class or none: a run that failed (reported on its message
    // stream) leaves the array as it was, so a marker shows whether it did.
    std::fill(a.classes.begin(), a.classes.end(), kNotReturned);
    {
        const int count = a.count;
        // The inner scope joins the heartbeat before the next report, also when the classifier
        // throws, so its lines never overlap those of this thread.
        Heartbeat heartbeat(
            [this, count](std::chrono::seconds elapsed) {
                report("classifying " + std::to_string(count) + " points: " + std::to_string(elapsed.count()) + " s");
            },
            m_interval);
        m_classify(a.xyz.data(), input.data(), a.last.get(), a.count, m_mode, a.classes.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One remaining marker is enough to reject the whole result.
    if (std::any_of(a.classes.begin(), a.classes.end(), [](ClassCode c) { return c == kNotReturned; }))
        throw std::runtime_error("LasClassificationJob - " + m_input
                                 + ": the classification did not complete (the library's messages above say why); "
                                 + m_output + " was not written");
    std::ostringstream took;
    took.precision(1);
    took << std::fixed << seconds;
    report("classified in " + took.str() + " s; writing " + m_output);

    LasClassificationResult result;
    result.points = static_cast<std::uint64_t>(a.count);
    result.pointFormat = reader.header().pointFormat();
    reader.seek(0);
    auto writer = LasWriter::copyOf(m_output, reader);
    i = 0;
    while (reader.readBlock(block) > 0) {
        for (std::size_t k = 0; k < block.size(); ++k, ++i) {
            std::uint8_t* record = block.rawRecord(k);
            const ClassCode computed = a.classes[i];
            if (computed != input[i]) {
                try {
                    // Throws when the point format has no room for the class, which skips the
                    // increment below. So changed plus unstorable equals the number of points
                    // whose computed class differs from the input.
                    setLasRecordClass(record, result.pointFormat, computed);
                    ++result.changed;
                } catch (const std::out_of_range&) {
                    ++result.unstorable;   // the point keeps the class of the file
                }
            }
            // Read back from the record rather than taken from computed, so a point that kept its
            // old class is counted under that one. The mask keeps the index within the 256
            // counters.
            ++result.byClass[static_cast<std::size_t>(lasRecordClass(record, result.pointFormat)) & 0xFF];
            if ((i + 1) % kProgressPoints == 0)
                report("wrote " + std::to_string(i + 1) + " of " + std::to_string(total) + " points");
        }
        writer->writeBlock(block);
    }
    writer->close();
    return result;
}

// Classes 0 to 7 share their names across formats; above that the format decides. Class 12 is
// "overlap" in format 3 but "reserved" in format 6, and class 64 is "reserved" in format 3 but
// "user defined" in format 6.
std::string lasClassName(int cls, int pointFormat)
{
    static const char* const kCommon[] = {"never classified", "unclassified",     "ground",   "low vegetation",
                                          "medium vegetation", "high vegetation", "building", "low point (noise)"};
    if (cls >= 0 && cls < 8)
        return kCommon[cls];
    if (pointFormat < 6) {   // LAS 1.0-1.3 classes
        switch (cls) {
        case 8: return "model key-point";
        case 9: return "water";
        case 12: return "overlap";
        default: return "reserved";
        }
    }
    static const char* const kLas14[] = {"reserved",        "water",         "rail",
                                         "road surface",    "reserved",      "wire guard (shield)",
                                         "wire conductor",  "transmission tower", "wire-structure connector",
                                         "bridge deck",     "high noise"};
    // The table starts at class 8, so class 17 reads entry 9, "bridge deck".
    if (cls >= 8 && cls <= 18)
        return kLas14[cls - 8];
    return cls >= 64 ? "user defined" : "reserved";
}

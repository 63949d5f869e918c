#include "LasClassificationJob.h"

#include "las/LasReader.h"
#include "las/LasRecordCodec.h"
#include "las/LasWriter.h"

#include <cmath>
#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr short kNotReturned = -1;   // no LAS class: marks an array the library left alone

// The plain arrays the library takes, read from the file.
struct PointArrays {
    std::vector<float> xyz;
    std::vector<short> classes;
    std::unique_ptr<bool[]> last;
    int count = 0;
};

PointArrays readArrays(LasReader& reader)
{
    const std::uint64_t total = reader.pointCount();
    if (total > static_cast<std::uint64_t>(INT_MAX))
        throw std::runtime_error("LasClassificationJob - " + reader.path() + ": "
                                 + std::to_string(total)
                                 + " points; the classification takes at most "
                                 + std::to_string(INT_MAX));
    PointArrays a;
    const auto n = static_cast<std::size_t>(total);
    a.xyz.reserve(3 * n);
    a.classes.reserve(n);
    a.last.reset(new bool[n > 0 ? n : 1]);

    // Floats hold about seven digits: coordinates go in relative to an origin, as the viewer
    // hands them over relative to its global origin (the first point floored to whole
    // thousands). The header's bounds are not trusted for it: they may be zero or wrong.
    double origin[3] = {0.0, 0.0, 0.0};
    LasPointBlock block;
    std::size_t i = 0;
    while (reader.readBlock(block) > 0) {
        for (const LasPoint& p : block.points) {
            if (i == n)
                throw std::runtime_error("LasClassificationJob - " + reader.path()
                                         + ": more points than the header's count");
            if (i == 0) {
                origin[0] = std::floor(p.x / 1000.0) * 1000.0;
                origin[1] = std::floor(p.y / 1000.0) * 1000.0;
                origin[2] = std::floor(p.z / 1000.0) * 1000.0;
            }
            a.xyz.push_back(static_cast<float>(p.x - origin[0]));
            a.xyz.push_back(static_cast<float>(p.y - origin[1]));
            a.xyz.push_back(static_cast<float>(p.z - origin[2]));
            a.classes.push_back(static_cast<short>(p.classification));
            a.last[i] = p.isLastReturn();
            ++i;
        }
    }
    a.count = static_cast<int>(i);
    return a;
}

} // namespace

LasClassificationJob::LasClassificationJob(std::string inputPath, std::string outputPath,
                                           Calculation_Mode mode)
    : m_input(std::move(inputPath)), m_output(std::move(outputPath)), m_mode(mode)
{
}

LasClassificationResult LasClassificationJob::run()
{
    LasReader reader(m_input);
    PointArrays arrays = readArrays(reader);
    const std::vector<short> input = arrays.classes;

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
        controller->loadBufferData(arrays.xyz.data(), arrays.classes.data(), arrays.last.get(),
                                   arrays.count);
        controller->run(m_mode);
        // The library writes every class or none: a run that failed (reported on its
        // message stream) leaves the array as it was, so a marker shows whether it did.
        std::fill(arrays.classes.begin(), arrays.classes.end(), kNotReturned);
        controller->saveClassesToBuffer(arrays.classes.data(), arrays.count);
    } catch (...) {
        delete controller;
        throw;
    }
    delete controller;
    if (arrays.count > 0 && arrays.classes[0] == kNotReturned)
        throw std::runtime_error("LasClassificationJob - " + m_input
                                 + ": the classification did not complete (the library's "
                                 "messages above say why); " + m_output + " was not written");

    LasClassificationResult result;
    result.points = static_cast<std::uint64_t>(arrays.count);
    reader.seek(0);
    auto writer = LasWriter::copyOf(m_output, reader);
    const int format = reader.header().pointFormat();
    LasPointBlock block;
    std::size_t i = 0;
    while (reader.readBlock(block) > 0) {
        for (std::size_t k = 0; k < block.size(); ++k, ++i) {
            std::uint8_t* record = block.rawRecord(k);
            const int computed = arrays.classes[i];
            if (computed != input[i]) {
                try {
                    setLasRecordClass(record, format, computed);
                    ++result.changed;
                } catch (const std::out_of_range&) {
                    ++result.unstorable;   // the point keeps the class of the file
                }
            }
            ++result.byClass[static_cast<std::size_t>(lasRecordClass(record, format)) & 0xFF];
        }
        writer->writeBlock(block);
    }
    writer->close();
    return result;
}

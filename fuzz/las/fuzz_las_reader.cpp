// The LAS reader on any bytes: open (header, VLRs, EVLRs, coordinate system), statistics,
// every point by blocks and one by one, a seek, and the two ways of writing the points
// back (a byte-exact copy, and decoded points encoded into a new file of another format
// family). Compressed inputs go through the LASzip source like any real file. A bad file
// must end in std::exception; anything else (a crash, a sanitizer report, a leak, memory
// beyond the limit) is a finding.
#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "support/FuzzInput.h"

#include <cstdlib>
#include <exception>

namespace {

// A LAZ file of a few kilobytes may hold millions of points (identical points compress to
// almost nothing): such an input is read only this far, which still starts the decoding
// workers and fills their budget, and then stops them mid-file.
constexpr std::uint64_t kMaxPointsPerInput = 200000;

void readSome(LasReader& reader)
{
    LasPointBlock block;
    std::uint64_t seen = 0;
    while (seen < kMaxPointsPerInput && reader.readBlock(block, 8192))
        seen += block.size();
}

void readEverything(LasReader& reader)
{
    (void)reader.crs().epsgCode();
    (void)reader.crs().isGeographic();
    const LasPointStatistics stats = reader.scanStatistics();
    (void)reader.headerDisagreements(stats);
    LasPointBlock block;
    std::uint64_t seen = 0;
    while (const std::size_t n = reader.readBlock(block, 1000))
        seen += n;
    if (seen != stats.pointCount)
        std::abort(); // two reads of one file disagree
    reader.seek(seen / 2);
    LasPoint p;
    while (reader.readNextPoint(p)) {
    }
}

void writeBack(LasReader& reader)
{
    reader.seek(0);
    LasPointBlock block;
    {
        const auto copy = LasWriter::copyOf(vxfuzz::scratchPath("copy.las"), reader);
        while (reader.readBlock(block, 1000))
            copy->writeBlock(block);
        copy->close();
    }
    reader.seek(0);
    // The other format family: 1.4 format 6 for formats 0-5, 1.2 format 0 for formats 6-10.
    const bool extended = reader.format().extended;
    LasWriter other(vxfuzz::scratchPath("other.las"),
                    LasWriter::newHeader(extended ? 2 : 4, extended ? 0 : 6, LasScaling::fromHeader(reader.header())));
    while (reader.readBlock(block, 1000))
        other.writePoints(block.points.data(), block.size());
    other.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = vxfuzz::writeInput(data, size, "input.las");
    try {
        LasReader reader(path);
        if (reader.pointCount() > kMaxPointsPerInput) {
            readSome(reader);
            return 0;
        }
        readEverything(reader);
        writeBack(reader);
    } catch (const std::exception&) {
    }
    return 0;
}

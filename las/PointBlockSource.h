#pragma once
// The seam between LasReader and the way point records are stored.
//
// LasReader never reads points itself: it asks a PointBlockSource for the next N raw point
// records, N x recordLength bytes laid out exactly as an uncompressed LAS file stores them
// (extra bytes included), and decodes those in tight loops. The uncompressed source reads
// them as large blocks from the file; the LASzip source decodes them from compressed chunks.
// Both deliver byte-identical records for the same cloud, so everything above this seam
// (decoding, raw-record access, statistics, copies) is blind to compression.
//
// makePointBlockSource() is the one place that chooses the implementation: a header with
// bit 7 (or 6) of the point format set, or a "laszip encoded" record 22204, means LASzip.
//
// A source is used by one thread at a time; it may read the shared LasInputFile from
// several threads of its own (positioned reads only).
#include "las/LasHeader.h"
#include "las/LasInputFile.h"
#include "las/LasVlr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What a source needs to find its records. The header and the VLRs are the reader's own
// copies and outlive the source.
struct PointSourceContext {
    std::shared_ptr<const LasInputFile> file;
    const LasHeader* header = nullptr;
    const std::vector<LasVlr>* vlrs = nullptr;
    std::uint64_t pointCount = 0;       // records to deliver (header.pointCount())
    std::uint16_t recordLength = 0;     // bytes per delivered record (header.pointDataRecordLength)
    // Where the point data ends at the latest: the first extended record after the points,
    // else the end of the file.
    std::uint64_t pointDataEnd = 0;
};

// How many point records a file holds whatever its header counts: exact, or a lower bound
// where the file tells no more (the last chunk of compressed records of a fixed chunk size).
struct LasRecordsHeld {
    std::uint64_t count = 0;
    bool atLeast = false;
};

class PointBlockSource {
public:
    virtual ~PointBlockSource() = default;

    // Copies up to maxRecords records into dest, which has room for maxRecords x recordLength
    // bytes, and returns how many; 0 only at the end. Throws std::runtime_error naming the
    // file and the problem (truncated block, corrupt chunk) instead of returning short.
    virtual std::size_t readRecords(std::uint8_t* dest, std::size_t maxRecords) = 0;

    // The next readRecords starts at record `index` (0 rewinds); index <= recordCount().
    virtual void seekRecord(std::uint64_t index) = 0;

    virtual std::uint64_t recordCount() const = 0;
    // The records the file holds, counted or not, as far as the stored form tells without
    // decoding them; nothing when it does not tell.
    virtual std::optional<LasRecordsHeld> recordsHeld() const = 0;

    // True when readRecordsAt serves any record from any thread (records stored plainly).
    virtual bool readsRecordsAt() const { return false; }
    // Copies records [index, index + n) into dest, leaving the next readRecords where it was;
    // safe from several threads at once. Only when readsRecordsAt(); index + n <= recordCount().
    virtual void readRecordsAt(std::uint64_t index, std::uint8_t* dest, std::size_t n) const;
};

// The whole records of context.recordLength bytes that fit between the point data offset and
// the end of the point data (a shorter rest is no record): what plain records a file holds.
std::uint64_t plainRecordsFitting(const PointSourceContext& context);

// True when the header or the VLRs say the records are LASzip-compressed.
bool isLaszipCompressed(const LasHeader& header, const std::vector<LasVlr>& vlrs);

// The source for a file. Throws std::runtime_error naming the file when its records cannot
// be read (e.g. the point block runs past the end of the file, or compression is not
// supported by this build).
std::unique_ptr<PointBlockSource> makePointBlockSource(const PointSourceContext& context);

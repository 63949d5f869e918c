#pragma once
// Reads a LAS file: the header, the VLRs and EVLRs (kept raw), the coordinate system, and
// the points in blocks, decoded or as raw records. The points come through a
// PointBlockSource, so compressed and plain files read alike. Opening reads and checks the
// header and the records around the points; a bad file throws std::runtime_error naming the
// file and the problem. Nothing is ever sized from the header's bounds, and nothing from a
// count that the file's size cannot hold. One thread at a time.
#include "las/LasCrs.h"
#include "las/LasHeader.h"
#include "las/LasPoint.h"
#include "las/LasPointBlock.h"
#include "las/LasPointFormat.h"
#include "las/LasVlr.h"
#include "las/PointBlockSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LasInputFile;

// What the points of a file really span, found by reading them all.
struct LasPointStatistics {
    std::uint64_t pointCount = 0;
    std::array<std::uint64_t, 15> pointsByReturn{}; // return numbers 1..15; 0 is not counted
    std::int32_t rawMin[3] = {0, 0, 0};
    std::int32_t rawMax[3] = {0, 0, 0};
    double min[3] = {0, 0, 0}; // scaled
    double max[3] = {0, 0, 0};
};

class LasReader {
public:
    // Records per block read: small enough that the raw block and its decoded points stay in
    // the CPU cache between the read and the decoding.
    static constexpr std::size_t kDefaultBlockSize = 8192;

    enum class Open {
        Points,     // everything; a file whose points cannot be read is refused at once
        HeaderOnly, // header, VLRs, EVLRs and coordinate system only (previews, properties),
                    // compressed files included; reading points then throws
    };

    explicit LasReader(std::string path, Open mode = Open::Points);
    ~LasReader();
    LasReader(const LasReader&) = delete;
    LasReader& operator=(const LasReader&) = delete;

    const std::string& path() const { return m_path; }
    const LasHeader& header() const { return m_header; }
    const std::vector<LasVlr>& vlrs() const { return m_vlrs; }
    const std::vector<LasVlr>& evlrs() const { return m_evlrs; }
    // Bytes between the last VLR and the point data (padding, old "user data"), kept for copies.
    const std::vector<std::uint8_t>& bytesBeforePoints() const { return m_bytesBeforePoints; }
    const LasPointFormatInfo& format() const { return *m_format; }
    const LasCrs& crs() const { return m_crs; }
    // Texts naming the file for what opening read past without refusing the file (a malformed
    // GeoTIFF key directory, read as no GeoTIFF coordinate system); empty for a sound file.
    // The caller shows or logs them, like headerDisagreements().
    const std::vector<std::string>& warnings() const { return m_warnings; }
    // The points of the file as its header counts them (the 64-bit count of 1.4 when set,
    // else the legacy one): what is read, whatever the file holds beyond them.
    std::uint64_t pointCount() const { return m_header.pointCount(); }
    // The point records the file holds, counted or not: those that fit between the point data
    // offset and the first extended record (or the end of the file; a shorter rest is no
    // record), or what the chunk table of compressed records tells (only when the points can
    // be read). Nothing when the file does not tell.
    std::optional<LasRecordsHeld> recordsHeld() const;
    // When the file holds more point records than its header counts: a text naming the file,
    // the header's count and the records held, which every program reading the file says
    // once (the records past the count are not read). Empty otherwise.
    std::string uncountedRecordsText() const;
    // The bytes of a plainly stored file past its counted records, up to the first extended
    // record or the end of the file: records the header does not count, or a rest shorter than
    // a record. A copy carries them as they are. 0 for a compressed file.
    std::uint64_t bytesPastCountedRecords() const;
    // Reads n of those bytes from `offset` within them. Safe beside this reader's own reads.
    void readBytesPastCountedRecords(std::uint64_t offset, std::uint8_t* dest, std::size_t n) const;
    // The points are LASzip-compressed (point format bit 7 or a "laszip encoded" record).
    bool isCompressed() const;
    std::uint16_t recordLength() const { return m_header.pointDataRecordLength; }
    std::size_t extraByteCount() const { return recordLength() - m_format->size; }
    // The first VLR or EVLR with this user and id, or nullptr.
    const LasVlr* findRecord(const char* user, std::uint16_t id) const;

    // Reads up to maxRecords raw records (room for maxRecords x recordLength() bytes);
    // returns how many, 0 at the end.
    std::size_t readRawRecords(std::uint8_t* dest, std::size_t maxRecords);
    // True when readRawRecordsAt may be called (records stored plainly, not compressed).
    bool readsRecordsAt() const;
    // Reads raw records [index, index + n) without moving the next read; safe from several
    // threads at once (and beside this reader's own reads). Only when readsRecordsAt().
    void readRawRecordsAt(std::uint64_t index, std::uint8_t* dest, std::size_t n) const;
    // Decodes n raw records of this file into out[0..n). Safe from several threads at once.
    void decodeRecords(const std::uint8_t* raw, std::size_t n, LasPoint* out) const;
    // Reads up to maxPoints points into `block` (raw and decoded); returns how many.
    std::size_t readBlock(LasPointBlock& block, std::size_t maxPoints = kDefaultBlockSize);
    // One point at a time, for callers that want it; served from an internal block.
    bool readNextPoint(LasPoint& point);

    // The next read starts at point `index` (0 rewinds).
    void seek(std::uint64_t index);
    std::uint64_t nextIndex() const { return m_next; }

    // Reads every point (from the start, then rewinds) and returns what they span.
    LasPointStatistics scanStatistics();
    // Texts naming the file for each header field that disagrees with `stats` (count, counts
    // by return, bounds beyond half a scale step); empty when the header tells the truth.
    std::vector<std::string> headerDisagreements(const LasPointStatistics& stats) const;

private:
    PointSourceContext sourceContext() const;
    void readHeaderAndRecords();
    void checkScaling() const;
    void readVlrs();
    void readEvlrs();
    [[noreturn]] void fail(const std::string& what) const;
    PointBlockSource& source();

    std::string m_path;
    std::shared_ptr<LasInputFile> m_file;
    LasHeader m_header;
    const LasPointFormatInfo* m_format = nullptr;
    std::vector<LasVlr> m_vlrs;
    std::vector<LasVlr> m_evlrs;
    std::vector<std::uint8_t> m_bytesBeforePoints;
    std::uint64_t m_pointDataEnd = 0; // the first extended record after the points, or the file's end
    LasCrs m_crs;
    std::vector<std::string> m_warnings;
    std::unique_ptr<PointBlockSource> m_source;
    std::uint64_t m_next = 0;
    LasPointBlock m_single; // readNextPoint's block
    std::size_t m_singlePos = 0;
};

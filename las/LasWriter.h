#pragma once
// Writes a LAS file, either new or as a copy of an existing one, safely: the bytes go to a
// temporary file beside the target, which replaces the target only in close(), after every
// byte was written, flushed and synced. Destroying a writer that was not closed (an exception
// on the way) removes the temporary and leaves the target as it was.
//
// New file: the header's version, format, scale, offset and the given records are kept; the
// point count, counts by return and bounds are filled in from the points at close().
// Copy (copyOf): the header, every VLR and EVLR and the bytes before the points are those of
// the source, byte for byte; only fields the caller changes through header() differ. The
// counts and bounds are refilled only when the number of points written differs from the
// source's. A plain copy of a plain source that writes all its counted points carries what
// the source holds past them (records its header does not count, a shorter rest) as it is,
// before the EVLRs: the source must live until close().
//
// Points go through a PointBlockSink, chosen by the output name (".laz": compressed).
// One thread at a time.
#include "las/LasHeader.h"
#include "las/LasPoint.h"
#include "las/LasPointBlock.h"
#include "las/LasPointFormat.h"
#include "las/LasReader.h"
#include "las/LasRecordCodec.h"
#include "las/LasVlr.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class PointBlockSink;
class SafeFileWriter;

class LasWriter {
public:
    // A header for a new file: LAS 1.<versionMinor>, the format, scale and offset, and
    // `extraBytes` bytes per record past the format's fields. Throws std::invalid_argument
    // for an unknown format, or one that the version does not define.
    static LasHeader newHeader(int versionMinor, int format, const LasScaling& scaling,
                               std::uint16_t extraBytes = 0);

    // A new file. `header` comes from newHeader() and may be changed further (system id,
    // software, dates, GUID); `vlrs` go after the header, `evlrs` after the points (1.4 only).
    LasWriter(std::string path, LasHeader header, std::vector<LasVlr> vlrs = {},
              std::vector<LasVlr> evlrs = {});
    // A copy of `source` (its header and records; the points are written by the caller).
    static std::unique_ptr<LasWriter> copyOf(std::string path, const LasReader& source);
    // False when this copy cannot carry the point records its source holds past its header's
    // count (a compressed source or output), which are then lost from the copy.
    bool carriesUncountedRecords() const;

    ~LasWriter();
    LasWriter(const LasWriter&) = delete;
    LasWriter& operator=(const LasWriter&) = delete;

    // Fields may be changed until the first point is written (later changes to fields other
    // than counts and bounds are written at close() too).
    LasHeader& header() { return m_header; }
    const std::string& path() const { return m_path; }
    // A WKT record (2112) replacing any earlier one; sets the WKT bit of the global encoding
    // in 1.4. Only before the first point.
    void setCrsWkt(const std::string& wkt);

    // Encodes and writes points. `extraBytes`, when given, holds n x extraByteCount bytes;
    // without it the extra bytes are zero. A point the format cannot hold (a coordinate
    // beyond the raw range, a class above 31 in formats 0-5) throws std::out_of_range naming
    // the file (for classes: the first such class and how many of the n points have one);
    // the writer is then abandoned and the target left as it was.
    void writePoints(const LasPoint* points, std::size_t n, const std::uint8_t* extraBytes = nullptr);
    void writePoint(const LasPoint& point) { writePoints(&point, 1); }
    // Writes n raw records of the header's record length, as they are.
    void writeRawRecords(const std::uint8_t* records, std::size_t n);
    // The raw records of a block read from a file of the same format and record length.
    void writeBlock(const LasPointBlock& block) { writeRawRecords(block.raw.data(), block.size()); }

    std::uint64_t pointsWritten() const { return m_count; }

    // Writes the EVLRs, completes the header and renames the file over the target.
    void close();

private:
    struct CopyTag {};
    void copyBytesPastCountedRecords();
    LasWriter(CopyTag, std::string path, const LasReader& source);
    void begin();
    void accumulate(const std::uint8_t* records, std::size_t n);
    void encodeAndWrite(const LasPoint* points, std::size_t n, const std::uint8_t* extraBytes);
    // What writePoints says when `cause` refused a point: the file, and for classes that the
    // format cannot hold, how many of the points given have one and the first such class.
    std::string refusalText(const LasPoint* points, std::size_t n, const std::exception& cause) const;
    void finishHeader();

    std::string m_path;
    LasHeader m_header;
    std::vector<LasVlr> m_vlrs;
    std::vector<LasVlr> m_evlrs;
    std::vector<std::uint8_t> m_bytesBeforePoints;
    bool m_copy = false;
    std::uint64_t m_sourceCount = 0;
    const LasReader* m_tailSource = nullptr; // a plain copy's source, for its bytes past the count
    const LasPointFormatInfo* m_format = nullptr;
    LasScaling m_scaling;
    std::unique_ptr<SafeFileWriter> m_out;
    std::unique_ptr<PointBlockSink> m_sink;
    std::vector<std::uint8_t> m_encodeBuffer;
    bool m_begun = false;
    bool m_closed = false;
    std::uint64_t m_count = 0;
    LasRecordSpan m_span; // of the records written
};

#pragma once
// Writes the compressed point block of a LAZ file: the chunk-table offset,
// the chunks of `vlr.chunkSize` points, then the chunk table. Records arrive in
// any batch size; full chunks are encoded on up to `threads` threads at once.
// One thread drives a writer.
#include "laz/LazChunkTable.h"
#include "laz/LazVlr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::laz {

// Where the compressed block goes: appends, and one patch of bytes already written.
class ILazOutput {
public:
    virtual ~ILazOutput() = default;
    virtual void write(const uint8_t* data, size_t size) = 0;
    virtual void writeAt(uint64_t offset, const uint8_t* data, size_t size) = 0;
    virtual uint64_t position() const = 0; // offset of the next write()
};

class LazPointWriter {
public:
    // `out` is positioned where the point data starts (the LAS header's
    // point-data offset) and outlives the writer. `vlr` is the record written in the header,
    // normally LazVlr::forPointFormat(...).
    LazPointWriter(ILazOutput& out, LazVlr vlr, unsigned threads = 1);

    // Appends `count` raw records of vlr.recordLength() bytes. Write errors of
    // the output pass through.
    void write(const uint8_t* records, uint64_t count);

    // Encodes the last chunk, writes the table and points the offset at it; the
    // output is left at the end of the block (where EVLRs may follow).
    void finish();

    uint64_t pointCount() const { return m_pointCount; }

private:
    void flushChunks(bool all);

    ILazOutput& m_out;
    LazVlr m_vlr;
    unsigned m_threads;
    uint32_t m_recordLength;
    uint64_t m_pointCount = 0;
    uint64_t m_blockStart = 0;
    std::vector<uint8_t> m_pending; // records not yet encoded
    std::vector<LazChunkInfo> m_chunks;
    bool m_finished = false;
};

} // namespace vx::laz

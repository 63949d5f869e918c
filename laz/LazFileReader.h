#pragma once
// Random access to the chunks of one LAZ file: the chunk table is read once at
// construction, then any chunk decodes on its own. decodeChunk is thread-safe
// (positional reads on one descriptor), so a pool of workers can share one reader.
#include "laz/LazChunkTable.h"
#include "laz/LazVlr.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::laz {

class LazFileReader {
public:
    // `vlr` is the file's LASzip record; `pointCount` and `pointDataOffset` come
    // from its LAS header. Throws std::runtime_error naming the file when it
    // cannot be opened, the record is unsupported or the chunk table is bad.
    LazFileReader(std::string path, const LazVlr& vlr, uint64_t pointDataOffset, uint64_t pointCount);
    // The same over a file the caller has open: `read` must be thread-safe
    // (positioned reads) and outlive the reader.
    LazFileReader(std::string path, uint64_t fileSize, ReadAt read, const LazVlr& vlr, uint64_t pointDataOffset,
                  uint64_t pointCount);
    ~LazFileReader();
    LazFileReader(const LazFileReader&) = delete;
    LazFileReader& operator=(const LazFileReader&) = delete;

    const std::string& path() const { return m_path; }
    const LazVlr& vlr() const { return m_vlr; }
    uint32_t recordLength() const { return m_recordLength; }
    uint64_t pointCount() const { return m_pointCount; }
    // The chunks that hold the first pointCount() points (the last of them decodes whole,
    // and may hold points past the count).
    const std::vector<LazChunkInfo>& chunks() const { return m_chunks; }
    // What all the chunks of the file hold, counted or not; empty when the file does not tell.
    const std::optional<LazChunksHold>& chunksHold() const { return m_hold; }

    // Decodes chunk `index` into `records` (resized to its points × record
    // length). Throws, naming the file and the chunk, on corrupt data.
    // Thread-safe; `compressed` is the caller's scratch buffer.
    void decodeChunk(size_t index, std::vector<uint8_t>& records, std::vector<uint8_t>& compressed) const;
    void decodeChunk(size_t index, std::vector<uint8_t>& records) const;

private:
    void readAt(uint64_t offset, void* dst, size_t size) const;
    void init(uint64_t pointDataOffset);

    std::string m_path;
    LazVlr m_vlr;
    uint32_t m_recordLength = 0;
    uint64_t m_pointCount = 0;
    uint64_t m_fileSize = 0;
    int m_fd = -1; // owned when the reader opened the file itself
    ReadAt m_read;
    std::vector<LazChunkInfo> m_chunks;
    std::optional<LazChunksHold> m_hold;
};

} // namespace vx::laz

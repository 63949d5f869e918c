#pragma once
// Point records of a LASzip-compressed file: chunks decoded by the codec's
// worker threads, handed out in file order. Memory stays at a few chunks per
// worker whatever the file size. One thread at a time (the workers are its own).
#include "las/PointBlockSource.h"

#include <memory>
#include <vector>

namespace vx::laz {
class LazChunkPipeline;
class LazFileReader;
} // namespace vx::laz

class LazPointBlockSource final : public PointBlockSource {
public:
    // Throws std::runtime_error naming the file when the LASzip record is
    // missing or unsupported, or the chunk table is bad.
    explicit LazPointBlockSource(const PointSourceContext& context);
    ~LazPointBlockSource() override;

    std::size_t readRecords(std::uint8_t* dest, std::size_t maxRecords) override;
    void seekRecord(std::uint64_t index) override;
    std::uint64_t recordCount() const override { return m_count; }
    std::optional<LasRecordsHeld> recordsHeld() const override;

private:
    bool holdsRecord(std::uint64_t index) const;
    void fetchChunkFor(std::uint64_t index);

    std::shared_ptr<const LasInputFile> m_file;
    std::unique_ptr<vx::laz::LazFileReader> m_reader;
    std::unique_ptr<vx::laz::LazChunkPipeline> m_pipeline; // started by the first read after a seek
    std::uint64_t m_count = 0;
    std::uint16_t m_recordLength = 0;
    std::uint64_t m_next = 0;
    std::vector<std::uint8_t> m_chunk; // records of the chunk in hand
    std::uint64_t m_chunkFirst = 0;
    std::uint64_t m_chunkPoints = 0;   // 0: no chunk in hand
};

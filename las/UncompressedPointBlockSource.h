#pragma once
// Point records of an uncompressed LAS file, read straight from the file into the caller's
// block with positioned reads. One thread at a time, but readRecordsAt from any number.
#include "las/PointBlockSource.h"

class UncompressedPointBlockSource final : public PointBlockSource {
public:
    // Throws std::runtime_error naming the file when the counted records run past the end of
    // the point data (the first extended record, or the end of the file).
    explicit UncompressedPointBlockSource(const PointSourceContext& context);

    std::size_t readRecords(std::uint8_t* dest, std::size_t maxRecords) override;
    void seekRecord(std::uint64_t index) override;
    std::uint64_t recordCount() const override { return m_count; }
    std::optional<LasRecordsHeld> recordsHeld() const override { return LasRecordsHeld{m_held, false}; }
    bool readsRecordsAt() const override { return true; }
    void readRecordsAt(std::uint64_t index, std::uint8_t* dest, std::size_t n) const override;

private:
    std::shared_ptr<const LasInputFile> m_file;
    std::uint64_t m_dataOffset = 0;
    std::uint64_t m_count = 0;
    std::uint64_t m_held = 0; // whole records between the data offset and the data's end
    std::uint16_t m_recordLength = 0;
    std::uint64_t m_next = 0;
};

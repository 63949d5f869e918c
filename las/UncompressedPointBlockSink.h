#pragma once
// Writes point records as they are, at the output's current position. One thread at a time.
#include "las/PointBlockSink.h"

class UncompressedPointBlockSink final : public PointBlockSink {
public:
    explicit UncompressedPointBlockSink(const PointSinkContext& context);

    void writeRecords(const std::uint8_t* records, std::size_t count) override;
    void finish() override {}

private:
    SafeFileWriter* m_out;
    std::uint16_t m_recordLength;
};

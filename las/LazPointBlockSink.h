#pragma once
// Writes point records as LASzip chunks of 50,000 points with their chunk
// table, encoding full chunks on several threads. One thread at a time.
#include "las/PointBlockSink.h"

#include <memory>

namespace vx::laz {
class LazPointWriter;
}

// Marks the header as compressed and replaces any LASzip record with the one
// for its format. Throws std::runtime_error naming `path` for a format or
// record length the encoder does not write.
void prepareLazHeader(const std::string& path, LasHeader& header, std::vector<LasVlr>& vlrs);

class LazPointBlockSink final : public PointBlockSink {
public:
    explicit LazPointBlockSink(const std::string& path, const PointSinkContext& context);
    ~LazPointBlockSink() override;

    void writeRecords(const std::uint8_t* records, std::size_t count) override;
    void finish() override;

private:
    class Output;
    std::unique_ptr<Output> m_output;
    std::unique_ptr<vx::laz::LazPointWriter> m_writer;
};

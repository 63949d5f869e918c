#include "las/LazPointBlockSink.h"

#include "laz/LazPointWriter.h"
#include "laz/LazVlr.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

void prepareLazHeader(const std::string& path, LasHeader& header, std::vector<LasVlr>& vlrs)
{
    vx::laz::LazVlr vlr;
    try {
        vlr = vx::laz::LazVlr::forPointFormat(std::uint8_t(header.pointFormat()), header.pointDataRecordLength);
    } catch (const std::exception& e) {
        throw std::runtime_error("prepareLazHeader - " + path + ": " + e.what());
    }
    header.pointDataFormatByte = std::uint8_t((header.pointDataFormatByte & 0x3F) | 0x80);
    auto isLaszip = [](const LasVlr& v) { return v.is(LasRecordIds::kLaszipUser, LasRecordIds::kLaszip); };
    const auto found = std::find_if(vlrs.begin(), vlrs.end(), isLaszip);
    if (found == vlrs.end()) {
        vlrs.push_back(LasVlr::make(LasRecordIds::kLaszipUser, LasRecordIds::kLaszip, "LASzip compression",
                                    vlr.serialize()));
        return;
    }
    // A copy of a LAZ file keeps its record, byte for byte, when it describes exactly what
    // the encoder writes (same items, fixed chunks); otherwise ours takes its place.
    bool keep = false;
    try {
        const vx::laz::LazVlr old = vx::laz::LazVlr::parse(found->data.data(), found->data.size(), path);
        keep = old.compressor == vlr.compressor && old.coder == 0 && old.items == vlr.items
            && old.chunkSize != vx::laz::kVariableChunkSize && old.chunkSize > 0;
    } catch (const std::exception&) {
        keep = false;
    }
    if (!keep)
        found->data = vlr.serialize();
    vlrs.erase(std::remove_if(std::next(found), vlrs.end(), isLaszip), vlrs.end());
}

// The compressed block goes through the writer's checked, buffered output.
class LazPointBlockSink::Output final : public vx::laz::ILazOutput {
public:
    explicit Output(SafeFileWriter* out) : m_out(out) {}
    void write(const std::uint8_t* data, std::size_t size) override { m_out->write(data, size); }
    void writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override
    {
        m_out->writeAt(offset, data, size);
    }
    std::uint64_t position() const override { return m_out->position(); }

private:
    SafeFileWriter* m_out;
};

LazPointBlockSink::LazPointBlockSink(const std::string& path, const PointSinkContext& context)
    : m_output(std::make_unique<Output>(context.out))
{
    const auto it = std::find_if(context.vlrs->begin(), context.vlrs->end(), [](const LasVlr& v) {
        return v.is(LasRecordIds::kLaszipUser, LasRecordIds::kLaszip);
    });
    if (it == context.vlrs->end())
        throw std::logic_error("LazPointBlockSink - " + path + ": the header was not prepared for LASzip");
    const vx::laz::LazVlr vlr = vx::laz::LazVlr::parse(it->data.data(), it->data.size(), path);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    m_writer = std::make_unique<vx::laz::LazPointWriter>(*m_output, vlr, threads);
}

LazPointBlockSink::~LazPointBlockSink() = default;

void LazPointBlockSink::writeRecords(const std::uint8_t* records, std::size_t count)
{
    m_writer->write(records, count);
}

void LazPointBlockSink::finish() { m_writer->finish(); }

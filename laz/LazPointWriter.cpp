#include "laz/LazPointWriter.h"

#include "laz/LazChunkCodec.h"
#include "laz/detail/CodecSupport.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace vx::laz {

LazPointWriter::LazPointWriter(ILazOutput& out, LazVlr vlr, unsigned threads)
    : m_out(out), m_vlr(std::move(vlr)), m_threads(std::max(1u, threads)), m_recordLength(m_vlr.recordLength())
{
    m_vlr.checkSupported("LazPointWriter");
    if (m_vlr.chunkSize == kVariableChunkSize)
        throw std::runtime_error("LazPointWriter::LazPointWriter - variable chunk sizes are not written");
    m_blockStart = m_out.position();
    const uint8_t placeholder[8] = {};
    m_out.write(placeholder, 8);
}

void LazPointWriter::write(const uint8_t* records, uint64_t count)
{
    if (m_finished)
        throw std::runtime_error("LazPointWriter::write - the writer is finished");
    const size_t chunkBytes = size_t(m_vlr.chunkSize) * m_recordLength;
    const size_t batchBytes = chunkBytes * m_threads;
    size_t bytes = size_t(count) * m_recordLength;
    while (bytes > 0) {
        const size_t take = std::min(bytes, batchBytes - m_pending.size() % batchBytes);
        m_pending.insert(m_pending.end(), records, records + take);
        records += take;
        bytes -= take;
        if (m_pending.size() >= batchBytes)
            flushChunks(false);
    }
    m_pointCount += count;
}

void LazPointWriter::flushChunks(bool all)
{
    const size_t chunkBytes = size_t(m_vlr.chunkSize) * m_recordLength;
    size_t n = m_pending.size() / chunkBytes;
    if (all && m_pending.size() % chunkBytes)
        ++n;
    if (n == 0)
        return;
    std::vector<std::vector<uint8_t>> encoded(n);
    std::vector<std::exception_ptr> errors(n);
    auto encodeOne = [&](size_t i) {
        try {
            const size_t begin = i * chunkBytes;
            const size_t end = std::min(m_pending.size(), begin + chunkBytes);
            encodeChunk(m_vlr, m_pending.data() + begin, (end - begin) / m_recordLength, encoded[i]);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    if (n == 1 || m_threads == 1) {
        for (size_t i = 0; i < n; ++i)
            encodeOne(i);
    } else {
        std::vector<std::thread> workers;
        size_t started = 1;
        try {
            for (; started < n; ++started)
                workers.emplace_back(encodeOne, started);
        } catch (const std::system_error&) {
            // Out of threads: the chunks left are encoded on this one.
        }
        for (size_t i = started; i < n; ++i)
            encodeOne(i);
        encodeOne(0);
        for (auto& w : workers)
            w.join();
    }
    for (size_t i = 0; i < n; ++i) {
        if (errors[i])
            std::rethrow_exception(errors[i]);
        LazChunkInfo info;
        info.byteCount = encoded[i].size();
        info.pointCount = std::min(m_pending.size() - i * chunkBytes, chunkBytes) / m_recordLength;
        m_chunks.push_back(info);
        m_out.write(encoded[i].data(), encoded[i].size());
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::min(m_pending.size(), n * chunkBytes));
}

void LazPointWriter::finish()
{
    if (m_finished)
        return;
    flushChunks(true);
    m_finished = true;
    const uint64_t tableOffset = m_out.position();
    const std::vector<uint8_t> table = serializeChunkTable(m_chunks, false);
    m_out.write(table.data(), table.size());
    uint8_t offset[8];
    detail::store<int64_t>(offset, int64_t(tableOffset));
    m_out.writeAt(m_blockStart, offset, 8);
}

} // namespace vx::laz

#include "laz/LazChunkPipeline.h"
#include "laz/WorkerThreads.h"

#include <algorithm>

namespace vx::laz {

LazChunkPipeline::LazChunkPipeline(const LazFileReader& reader, unsigned threads, size_t firstChunk,
                                   uint64_t memoryBudget)
    : m_reader(reader), m_budget(memoryBudget), m_nextToClaim(firstChunk), m_nextToDeliver(firstChunk)
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    const size_t remaining = reader.chunks().size() > firstChunk ? reader.chunks().size() - firstChunk : 0;
    threads = unsigned(std::min<size_t>(threads, std::max<size_t>(remaining, 1)));
    // Two chunks per worker keep every worker busy while the consumer catches up.
    m_window = size_t(threads) * 2;
    m_slots.resize(m_window);
    vx::laz::startWorkers(m_workers, threads, [this] { work(); });
}

LazChunkPipeline::~LazChunkPipeline()
{
    vx::laz::stopWorkers(m_workers, m_mutex, m_stop, m_workAvailable);
}

uint64_t LazChunkPipeline::chunkBytes(size_t chunk) const
{
    const LazChunkInfo& c = m_reader.chunks()[chunk];
    return c.byteCount + c.pointCount * m_reader.recordLength();
}

uint64_t LazChunkPipeline::peakBytesHeld() const
{
    std::lock_guard lock(m_mutex);
    return m_peakBytesHeld;
}

void LazChunkPipeline::work()
{
    std::vector<uint8_t> compressed;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A chunk that does not fit the budget waits until nothing else is held: then it is
        // the one the consumer waits for, so it is decoded whatever its size.
        m_workAvailable.wait(lock, [this] {
            return m_stop
                || (m_nextToClaim < m_reader.chunks().size() && m_nextToClaim < m_nextToDeliver + m_window
                    && (m_bytesHeld == 0 || m_bytesHeld + chunkBytes(m_nextToClaim) <= m_budget));
        });
        if (m_stop)
            return;
        const size_t chunk = m_nextToClaim++;
        m_bytesHeld += chunkBytes(chunk);
        m_peakBytesHeld = std::max(m_peakBytesHeld, m_bytesHeld);
        Slot& slot = m_slots[chunk % m_window];
        std::vector<uint8_t> records = std::move(slot.records); // reuse the slot's buffer
        lock.unlock();
        std::exception_ptr error;
        try {
            m_reader.decodeChunk(chunk, records, compressed);
        } catch (...) {
            error = std::current_exception();
        }
        // A scratch buffer grown by an outsized chunk is not kept for the next one.
        if (compressed.capacity() > m_budget / m_window)
            compressed = {};
        lock.lock();
        slot.chunk = chunk;
        slot.records = std::move(records);
        slot.error = error;
        slot.ready = true;
        m_chunkReady.notify_all();
    }
}

bool LazChunkPipeline::next(std::vector<uint8_t>& records, size_t& index)
{
    // The consumer's previous chunk is given up: its buffer goes to a slot for reuse, unless
    // an outsized chunk grew it (idle buffers stay within the budget too), and its charge
    // makes room for the workers at once.
    if (records.capacity() > m_budget / m_window)
        records = {};
    std::unique_lock lock(m_mutex);
    m_bytesHeld -= m_consumerBytes;
    m_consumerBytes = 0;
    m_workAvailable.notify_all();
    if (m_nextToDeliver >= m_reader.chunks().size())
        return false;
    Slot& slot = m_slots[m_nextToDeliver % m_window];
    m_chunkReady.wait(lock, [&] { return slot.ready && slot.chunk == m_nextToDeliver; });
    if (slot.error)
        std::rethrow_exception(slot.error);
    index = m_nextToDeliver++;
    m_consumerBytes = chunkBytes(index); // stays held until the next call
    std::swap(records, slot.records);
    slot.ready = false;
    lock.unlock();
    m_workAvailable.notify_all();
    return true;
}

} // namespace vx::laz

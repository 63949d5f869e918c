#include "las/LasBlockPipeline.h"

#include "laz/WorkerThreads.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

LasBlockPipeline::LasBlockPipeline(LasReader& reader, unsigned threads, std::size_t blockPoints,
                                   std::uint64_t memoryBudget)
    : m_reader(reader)
    , m_first(reader.nextIndex())
    , m_end(reader.pointCount())
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t remaining = m_end > m_first ? m_end - m_first : 0;
    // Every block held is charged its raw records and its decoded points; two blocks per
    // worker and the consumer's one must fit the budget, so long records make short blocks.
    const std::uint64_t perPoint = sizeof(LasPoint) + reader.recordLength();
    const std::uint64_t held = 2 * std::uint64_t(threads) + 1;
    m_blockPoints = std::size_t(std::clamp<std::uint64_t>(memoryBudget / (held * perPoint), 1,
                                                          std::max<std::size_t>(blockPoints, 1)));
    m_blockCount = (remaining + m_blockPoints - 1) / m_blockPoints;
    threads = unsigned(std::min<std::uint64_t>(threads, m_blockCount));
    if (threads <= 1)
        return; // the caller's thread reads
    m_positioned = reader.readsRecordsAt();
    m_window = std::size_t(threads) * 2;
    m_slots.resize(m_window);
    vx::laz::startWorkers(m_workers, threads, [this] { work(); });
}

LasBlockPipeline::~LasBlockPipeline()
{
    vx::laz::stopWorkers(m_workers, m_mutex, m_stop, m_workAvailable);
    // Workers read ahead (or past, through positioned reads): the reader goes back to the
    // first point not handed out.
    const std::uint64_t resume = m_first + m_delivered;
    if (!m_workers.empty() && m_reader.nextIndex() != resume) {
        try {
            m_reader.seek(resume);
        } catch (...) {
            // A reader that cannot seek is left where the workers stopped; nothing else reads it.
        }
    }
}

void LasBlockPipeline::fill(LasPointBlock& block, std::uint64_t first, std::size_t n, bool positioned)
{
    const std::uint16_t length = m_reader.recordLength();
    block.recordLength = length;
    block.standardSize = std::uint16_t(m_reader.format().size);
    block.firstIndex = first;
    // Buffers only grow: a reused block is never cleared before it is overwritten.
    if (block.raw.size() < n * length)
        block.raw.resize(n * length);
    if (positioned)
        m_reader.readRawRecordsAt(first, block.raw.data(), n);
    else if (m_reader.readRawRecords(block.raw.data(), n) != n)
        throw std::runtime_error("LasBlockPipeline - " + m_reader.path() + ": the point records end before point "
                                 + std::to_string(first + n));
    block.raw.resize(n * length);
    block.points.resize(n);
}

void LasBlockPipeline::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workAvailable.wait(lock, [this] {
            return m_stop || (m_nextToClaim < m_blockCount && m_nextToClaim < m_nextToDeliver + m_window);
        });
        if (m_stop)
            return;
        const std::uint64_t index = m_nextToClaim++;
        Slot& slot = m_slots[index % m_window];
        LasPointBlock block = std::move(slot.block);
        const std::uint64_t first = m_first + index * m_blockPoints;
        const std::size_t n = std::size_t(std::min<std::uint64_t>(m_blockPoints, m_end - first));
        std::exception_ptr error;
        try {
            // Records that come in order only are taken while claiming, so the claims keep
            // file order.
            if (!m_positioned)
                fill(block, first, n, false);
        } catch (...) {
            error = std::current_exception();
        }
        lock.unlock();
        try {
            if (!error) {
                if (m_positioned)
                    fill(block, first, n, true);
                m_reader.decodeRecords(block.raw.data(), n, block.points.data());
            }
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        slot.block = std::move(block);
        slot.error = error;
        slot.ready = true;
        m_blockReady.notify_all();
    }
}

std::size_t LasBlockPipeline::next(LasPointBlock& block)
{
    if (m_workers.empty()) {
        if (m_first + m_delivered >= m_end)
            return 0;
        const std::size_t n = m_reader.readBlock(block, m_blockPoints);
        m_delivered += n;
        return n;
    }
    std::unique_lock lock(m_mutex);
    if (m_nextToDeliver >= m_blockCount)
        return 0;
    Slot& slot = m_slots[m_nextToDeliver % m_window];
    m_blockReady.wait(lock, [&] { return slot.ready; });
    slot.ready = false;
    std::swap(block, slot.block);
    const std::exception_ptr error = std::exchange(slot.error, nullptr);
    ++m_nextToDeliver;
    lock.unlock();
    m_workAvailable.notify_one();
    if (error)
        std::rethrow_exception(error);
    m_delivered += block.size();
    return block.size();
}

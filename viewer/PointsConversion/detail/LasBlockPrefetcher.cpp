#include "PointsConversion/detail/LasBlockPrefetcher.h"

#include "las/LasReader.h"

LasBlockPrefetcher::LasBlockPrefetcher(LasReader& reader)
    : m_reader(reader)
    , m_ring(kBlocksAhead + 1)
    , m_thread([this] { readAll(); })
{
}

LasBlockPrefetcher::~LasBlockPrefetcher()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void LasBlockPrefetcher::readAll()
{
    for (;;) {
        std::size_t slot = 0;
        {
            std::unique_lock lock(m_mutex);
            // A slot is free when it is neither filled and unread nor held by the consumer.
            m_changed.wait(lock, [this] { return m_stop || m_filled - m_consumed < m_ring.size() - 1; });
            if (m_stop)
                return;
            slot = m_filled % m_ring.size();
        }
        std::size_t n = 0;
        try {
            n = m_reader.readBlock(m_ring[slot], kBlockPoints);
        } catch (...) {
            std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
            m_end = true;
            m_changed.notify_all();
            return;
        }
        std::lock_guard lock(m_mutex);
        if (n == 0) {
            m_end = true;
        } else {
            ++m_filled;
        }
        m_changed.notify_all();
        if (m_end)
            return;
    }
}

const LasPointBlock* LasBlockPrefetcher::next()
{
    std::unique_lock lock(m_mutex);
    if (m_holding) {
        ++m_consumed;
        m_holding = false;
        m_changed.notify_all();
    }
    m_changed.wait(lock, [this] { return m_filled > m_consumed || m_end; });
    if (m_filled > m_consumed) {
        m_holding = true;
        return &m_ring[m_consumed % m_ring.size()];
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
    return nullptr;
}

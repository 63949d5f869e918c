#include "PointsConversion/detail/BlockPrefetcher.h"

BlockPrefetcher::BlockPrefetcher(Fill fill)
    : m_fill(std::move(fill))
    , m_ring(kBlocksAhead + 1)
    , m_thread([this] { fillAll(); })
{
}

BlockPrefetcher::~BlockPrefetcher()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BlockPrefetcher::fillAll()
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
        bool filled = false;
        try {
            filled = m_fill(m_ring[slot]);
        } catch (...) {
            std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
            m_end = true;
            m_changed.notify_all();
            return;
        }
        std::lock_guard lock(m_mutex);
        if (!filled) {
            m_end = true;
        } else {
            ++m_filled;
        }
        m_changed.notify_all();
        if (m_end)
            return;
    }
}

const SSourceBlock* BlockPrefetcher::next()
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

#pragma once
// Fills the blocks of a conversion source on a thread of its own, a few blocks ahead of the
// pass that consumes them, so that reading and decoding the source overlap the cube build.
// Used only inside this folder. The consumer calls next() from one thread; the fill function
// runs on the prefetching thread only, and whatever it reads is used by nothing else while the
// prefetcher lives. A failure of the fill is thrown again from next(), in the consumer's thread.
#include "PointsConversion/detail/SourceBlock.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BlockPrefetcher {
public:
    static constexpr int kBlocksAhead = 3;

    // Fills the next block in source order; false (the block left as it may be) at the end.
    using Fill = std::function<bool(SSourceBlock&)>;

    explicit BlockPrefetcher(Fill fill);
    // Stops the prefetching thread and waits for it.
    ~BlockPrefetcher();
    BlockPrefetcher(const BlockPrefetcher&) = delete;
    BlockPrefetcher& operator=(const BlockPrefetcher&) = delete;

    // The next block in source order, or nullptr at the end. The block stays valid until the
    // next call of next().
    const SSourceBlock* next();

private:
    void fillAll();

    Fill m_fill;
    std::vector<SSourceBlock> m_ring;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_filled = 0;    // blocks filled so far
    std::size_t m_consumed = 0;  // blocks handed back by the consumer
    bool m_end = false;
    bool m_stop = false;
    bool m_holding = false;      // the consumer holds block m_consumed
    std::exception_ptr m_failure;
    std::thread m_thread;
};

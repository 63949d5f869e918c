#pragma once
// Reads the blocks of a LAS reader on a thread of its own, a few blocks ahead of the
// conversion that consumes them, so that reading and decoding overlap the cube build.
// Used only inside this folder. The consumer calls next() and release() from one thread;
// the reader is used by nothing else while the prefetcher lives. A failure of the reader is
// thrown again from next(), in the consumer's thread.
#include "las/LasPointBlock.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class LasReader;

class LasBlockPrefetcher {
public:
    static constexpr std::size_t kBlockPoints = 32768;
    static constexpr int kBlocksAhead = 3;

    explicit LasBlockPrefetcher(LasReader& reader);
    // Stops the reading thread and waits for it.
    ~LasBlockPrefetcher();
    LasBlockPrefetcher(const LasBlockPrefetcher&) = delete;
    LasBlockPrefetcher& operator=(const LasBlockPrefetcher&) = delete;

    // The next block in file order, or nullptr at the end. The block stays valid until the
    // next call of next().
    const LasPointBlock* next();

private:
    void readAll();

    LasReader& m_reader;
    std::vector<LasPointBlock> m_ring;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_filled = 0;    // blocks read so far
    std::size_t m_consumed = 0;  // blocks handed back by the consumer
    bool m_end = false;
    bool m_stop = false;
    bool m_holding = false;      // the consumer holds block m_consumed
    std::exception_ptr m_failure;
    std::thread m_thread;
};

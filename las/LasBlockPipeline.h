#pragma once
// Reads and decodes the points of a LasReader on worker threads (plain std::thread) and hands
// the blocks out in file order, from the reader's next point to its last. Plain files are read
// by the workers themselves with positioned reads; compressed ones come through the reader one
// block at a time (their chunks are decoded on the LASzip pipeline's own threads) and are only
// decoded into points on the workers. Workers run ahead by at most two blocks each, and the
// blocks held (being decoded, waiting, and the consumer's) stay within a memory budget: the
// block shrinks for long records. With one thread, or a file of one block, no thread starts and
// next() reads on the caller's thread as LasReader::readBlock does.
//
// The reader belongs to the pipeline while it lives; destroying the pipeline leaves the reader
// at the first point not handed out. next() belongs to one thread.
#include "las/LasPointBlock.h"
#include "las/LasReader.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class LasBlockPipeline {
public:
    // Raw and decoded bytes of all the blocks held at once.
    static constexpr std::uint64_t kDefaultMemoryBudget = std::uint64_t(64) << 20;

    // threads 0: one per core.
    explicit LasBlockPipeline(LasReader& reader, unsigned threads = 0,
                              std::size_t blockPoints = LasReader::kDefaultBlockSize,
                              std::uint64_t memoryBudget = kDefaultMemoryBudget);
    // Stops the workers and waits for them.
    ~LasBlockPipeline();
    LasBlockPipeline(const LasBlockPipeline&) = delete;
    LasBlockPipeline& operator=(const LasBlockPipeline&) = delete;

    // Swaps the next block into `block` (whose buffers go back to the pipeline for reuse) and
    // returns its number of points; 0 after the last. Rethrows a worker's read error when its
    // block is due.
    std::size_t next(LasPointBlock& block);

    // Worker threads started (0: the caller's thread reads).
    unsigned threadCount() const { return unsigned(m_workers.size()); }
    std::size_t blockPoints() const { return m_blockPoints; }

private:
    struct Slot {
        bool ready = false;
        LasPointBlock block;
        std::exception_ptr error;
    };

    void work();
    void fill(LasPointBlock& block, std::uint64_t first, std::size_t n, bool positioned);

    LasReader& m_reader;
    std::size_t m_blockPoints;
    std::uint64_t m_first;        // the reader's next point when the pipeline began
    std::uint64_t m_end;          // the reader's point count
    std::uint64_t m_blockCount = 0;
    std::uint64_t m_delivered = 0; // points handed out
    bool m_positioned = false;
    std::size_t m_window = 0;
    std::vector<Slot> m_slots;    // ring indexed by block % window
    std::uint64_t m_nextToClaim = 0;
    std::uint64_t m_nextToDeliver = 0;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_blockReady;
    std::vector<std::thread> m_workers;
};

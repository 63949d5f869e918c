#pragma once
// Decodes the chunks of one file on worker threads (plain std::thread) and
// hands them out in file order. Workers run ahead by at most a small window of
// chunks and, whatever the thread count, within a memory budget: the chunk
// table only bounds each chunk (a file of a few kilobytes may claim hundreds
// of megabytes for every chunk), so the chunks being decoded, those waiting
// for the consumer and the one the consumer holds are bounded together.
// The consumer side (next) belongs to one thread; the workers only read the
// shared LazFileReader.
#include "laz/LazFileReader.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vx::laz {

class LazChunkPipeline {
public:
    // Compressed and decoded bytes that the chunks in the pipeline may take
    // together: dozens of ordinary chunks (about 2 MB decoded each).
    static constexpr uint64_t kDefaultMemoryBudget = uint64_t(256) << 20;

    // Starts `threads` workers (0: one per core) at chunk `firstChunk`. The
    // reader outlives the pipeline. A worker starts a chunk only while the
    // chunks held (being decoded, waiting, and the consumer's last one), with
    // it, stay within `memoryBudget` bytes; a chunk larger than the budget is
    // decoded alone, once the consumer has handed back its previous one.
    LazChunkPipeline(const LazFileReader& reader, unsigned threads, size_t firstChunk = 0,
                     uint64_t memoryBudget = kDefaultMemoryBudget);
    // Stops the workers and waits for them.
    ~LazChunkPipeline();
    LazChunkPipeline(const LazChunkPipeline&) = delete;
    LazChunkPipeline& operator=(const LazChunkPipeline&) = delete;

    // Swaps the next chunk's records (in file order) into `records` and returns
    // its index, or returns false after the last chunk. What `records` held is
    // given up at the call (an outsized buffer is freed at once). Rethrows a
    // worker's decoding error when its chunk is due.
    bool next(std::vector<uint8_t>& records, size_t& index);

    unsigned threadCount() const { return unsigned(m_workers.size()); }
    // The most bytes (compressed and decoded) that the chunks held were
    // charged at once so far. Thread-safe.
    uint64_t peakBytesHeld() const;

private:
    struct Slot {
        size_t chunk = SIZE_MAX;
        bool ready = false;
        std::vector<uint8_t> records;
        std::exception_ptr error;
    };

    void work();
    // What a chunk is charged against the budget: its compressed and decoded bytes.
    uint64_t chunkBytes(size_t chunk) const;

    const LazFileReader& m_reader;
    size_t m_window;             // chunks decoded ahead of the consumer, at most
    uint64_t m_budget;
    uint64_t m_bytesHeld = 0;    // charged by the chunks claimed, and the consumer's last one
    uint64_t m_consumerBytes = 0; // the consumer's part of m_bytesHeld
    uint64_t m_peakBytesHeld = 0;
    std::vector<Slot> m_slots;   // ring indexed by chunk % window
    size_t m_nextToClaim;
    size_t m_nextToDeliver;
    bool m_stop = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_chunkReady;
    std::vector<std::thread> m_workers;
};

} // namespace vx::laz

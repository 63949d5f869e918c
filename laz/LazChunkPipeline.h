#pragma once
// Decodes the chunks of one file on worker threads (plain std::thread) and
// hands them out in file order. Workers run ahead by at most a small window of
// chunks, so memory stays at a few chunks per thread whatever the file size.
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
    // Starts `threads` workers (0: one per core) at chunk `firstChunk`. The
    // reader outlives the pipeline.
    LazChunkPipeline(const LazFileReader& reader, unsigned threads, size_t firstChunk = 0);
    // Stops the workers and waits for them.
    ~LazChunkPipeline();
    LazChunkPipeline(const LazChunkPipeline&) = delete;
    LazChunkPipeline& operator=(const LazChunkPipeline&) = delete;

    // Swaps the next chunk's records (in file order) into `records` and returns
    // its index, or returns false after the last chunk. Rethrows a worker's
    // decoding error when its chunk is due.
    bool next(std::vector<uint8_t>& records, size_t& index);

    unsigned threadCount() const { return unsigned(m_workers.size()); }

private:
    struct Slot {
        size_t chunk = SIZE_MAX;
        bool ready = false;
        std::vector<uint8_t> records;
        std::exception_ptr error;
    };

    void work();

    const LazFileReader& m_reader;
    size_t m_window;             // chunks decoded ahead of the consumer, at most
    std::vector<Slot> m_slots;   // ring indexed by chunk % window
    size_t m_nextToClaim;
    size_t m_nextToDeliver;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_chunkReady;
    std::vector<std::thread> m_workers;
};

} // namespace vx::laz

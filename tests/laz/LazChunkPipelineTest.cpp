#include "laz/LazChunkPipeline.h"

#include "LasTestFile.h"
#include "SyntheticSurvey.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using namespace vx::laz;
using ::testing::HasSubstr;

namespace {

struct MemoryLaz {
    std::vector<uint8_t> records;
    std::vector<uint8_t> bytes;
    laztest::LasFile laz;

    uint64_t failingOffset = UINT64_MAX; // a read there fails, as a disk error would

    std::unique_ptr<LazFileReader> reader()
    {
        auto read = [this](uint64_t o, void* d, size_t n) {
            if (o == failingOffset)
                throw std::runtime_error("pipeline.laz: read error at " + std::to_string(o));
            std::memcpy(d, bytes.data() + o, n);
        };
        return std::make_unique<LazFileReader>("pipeline.laz", bytes.size(), read, laz.lazVlr("pipeline.laz"),
                                               laz.pointDataOffset, laz.pointCount);
    }
};

MemoryLaz manyChunks()
{
    const laztest::LasFile source = laztest::syntheticSurvey(3, 30000, 11);
    MemoryLaz m;
    m.records = source.records();
    m.bytes = laztest::makeLaz(source, m.records, 1000);
    m.laz = laztest::parseLas(m.bytes);
    return m;
}

TEST(LazChunkPipeline, DeliversEveryChunkInFileOrderOnAnyNumberOfThreads)
{
    MemoryLaz m = manyChunks();
    auto reader = m.reader();
    ASSERT_EQ(reader->chunks().size(), 30u);
    for (unsigned threads : {1u, 3u, 0u}) {
        LazChunkPipeline pipeline(*reader, threads, 4);
        std::vector<uint8_t> all, chunk;
        size_t index = 0, expected = 4;
        while (pipeline.next(chunk, index)) {
            EXPECT_EQ(index, expected++);
            all.insert(all.end(), chunk.begin(), chunk.end());
        }
        EXPECT_EQ(expected, 30u);
        const size_t skipped = 4 * 1000 * size_t(m.laz.recordLength);
        EXPECT_TRUE(std::equal(all.begin(), all.end(), m.records.begin() + skipped, m.records.end()))
            << threads << " threads";
        EXPECT_EQ(all.size(), m.records.size() - skipped);
    }
}

TEST(LazChunkPipeline, RethrowsADecodingErrorWhenItsChunkIsDueAndStopsCleanlyEarly)
{
    MemoryLaz m = manyChunks();
    auto reader = m.reader();
    m.failingOffset = reader->chunks()[5].offset;
    LazChunkPipeline pipeline(*reader, 4);
    std::vector<uint8_t> chunk;
    size_t index = 0;
    size_t delivered = 0;
    EXPECT_THAT([&] {
        while (pipeline.next(chunk, index))
            ++delivered;
    }, ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("read error at")));
    EXPECT_EQ(delivered, 5u);

    // Destroying a pipeline with chunks still in flight neither hangs nor leaks work.
    LazChunkPipeline abandoned(*reader, 4);
    ASSERT_TRUE(abandoned.next(chunk, index));
}

// A file's chunks may each claim up to the per-chunk limit, so the chunks in the pipeline
// (decoded ahead, and the one the consumer holds) are bounded together: however many
// workers there are, they wait while those fill the budget, and a chunk larger than the
// budget is decoded alone.
TEST(LazChunkPipeline, ChunksHeldStayWithinTheMemoryBudgetWhateverTheThreads)
{
    MemoryLaz m = manyChunks();
    auto reader = m.reader();
    uint64_t largest = 0;
    for (const LazChunkInfo& c : reader->chunks())
        largest = std::max<uint64_t>(largest, c.byteCount + c.pointCount * reader->recordLength());
    for (const uint64_t budget : {uint64_t(3) * largest, uint64_t(1)}) {
        for (const unsigned threads : {1u, 8u, 16u}) {
            // How far the workers may run ahead of a consumer that has taken nothing: two
            // chunks a worker, the chunks claimed within the budget (the first whatever its size).
            const size_t window = 2 * std::min<size_t>(threads, reader->chunks().size());
            uint64_t reach = 0;
            for (size_t c = 0; c < reader->chunks().size() && c < window; ++c) {
                const uint64_t bytes = reader->chunks()[c].byteCount + reader->chunks()[c].pointCount * reader->recordLength();
                if (reach > 0 && reach + bytes > budget)
                    break;
                reach += bytes;
            }
            LazChunkPipeline pipeline(*reader, threads, 0, budget);
            // The consumer is late: it comes once the workers have run ahead as far as they may.
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (pipeline.peakBytesHeld() < reach && std::chrono::steady_clock::now() < bound)
                std::this_thread::yield();
            ASSERT_GE(pipeline.peakBytesHeld(), reach)
                << "not within 60 s: the workers ahead by " << reach << " bytes; " << threads << " threads";
            std::vector<uint8_t> all, chunk;
            size_t index = 0;
            while (pipeline.next(chunk, index))
                all.insert(all.end(), chunk.begin(), chunk.end());
            EXPECT_EQ(all, m.records) << threads << " threads";
            EXPECT_LE(pipeline.peakBytesHeld(), std::max(budget, largest)) << threads << " threads";
            EXPECT_GT(pipeline.peakBytesHeld(), 0u);
        }
    }
}

} // namespace

// Blocks decoded on several threads come out in file order, equal to those one reader reads
// alone, for plain and compressed files, from any starting point and within the budget; a
// file that ends early is an error when its block is due.
#include "las/LasBlockPipeline.h"

#include "SampleSurvey/SampleSurveyGenerator.h"
#include "LasFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Every point of the reader from its next one, as one block reads them.
LasPointBlock readAlone(const std::string& path, std::uint64_t from)
{
    LasReader reader(path);
    reader.seek(from);
    LasPointBlock all, block;
    while (reader.readBlock(block, 1000)) {
        all.points.insert(all.points.end(), block.points.begin(), block.points.end());
        all.raw.insert(all.raw.end(), block.raw.begin(), block.raw.end());
    }
    return all;
}

void expectSamePoints(const LasPoint& a, const LasPoint& b, std::uint64_t index)
{
    ASSERT_EQ(a.rawX, b.rawX) << "point " << index;
    ASSERT_EQ(a.rawY, b.rawY) << "point " << index;
    ASSERT_EQ(a.rawZ, b.rawZ) << "point " << index;
    ASSERT_EQ(a.z, b.z) << "point " << index;
    ASSERT_EQ(a.gpsTime, b.gpsTime) << "point " << index;
    ASSERT_EQ(a.intensity, b.intensity) << "point " << index;
    ASSERT_EQ(a.classification, b.classification) << "point " << index;
    ASSERT_EQ(a.returnNumber, b.returnNumber) << "point " << index;
    ASSERT_EQ(a.red, b.red) << "point " << index;
}

TEST(LasBlockPipeline, BlocksComeInFileOrderAsOneReaderReadsThem)
{
    lastest::TempDir dir;
    std::vector<std::string> files;
    for (const char* name : {"s.las", "s.laz"}) {
        if (std::strstr(name, ".laz") && !lastest::kLazSupported)
            continue;
        SampleSurveyOptions options;
        options.seed = 3;
        options.pointCount = 123457; // not a whole number of blocks
        options.pointFormat = 6;
        writeSampleSurvey(dir.file(name), options);
        files.push_back(dir.file(name));
    }
    struct Case {
        unsigned threads;
        std::size_t blockPoints;
        std::uint64_t budget;
        std::uint64_t from;
    };
    const Case cases[] = {
        {1, 4096, LasBlockPipeline::kDefaultMemoryBudget, 0},     // the caller's thread
        {2, 4096, LasBlockPipeline::kDefaultMemoryBudget, 0},
        {8, 1000, LasBlockPipeline::kDefaultMemoryBudget, 777},   // from the middle
        {5, 8192, 200000, 0},                                       // the budget shortens blocks
        {8, 8192, 1, 123456},                                       // one point left, one a block
    };
    for (const std::string& path : files) {
        for (const Case& c : cases) {
            SCOPED_TRACE(path + ", " + std::to_string(c.threads) + " threads, from " + std::to_string(c.from));
            const LasPointBlock expected = readAlone(path, c.from);
            LasReader reader(path);
            reader.seek(c.from);
            LasBlockPipeline pipeline(reader, c.threads, c.blockPoints, c.budget);
            if (c.threads == 1) {
                EXPECT_EQ(pipeline.threadCount(), 0u);
            }
            // The blocks held stay within the budget, or are one point each.
            const std::uint64_t held = (sizeof(LasPoint) + reader.recordLength()) * (2 * c.threads + 1);
            EXPECT_TRUE(pipeline.blockPoints() * held <= c.budget || pipeline.blockPoints() == 1);
            std::uint64_t at = c.from;
            LasPointBlock block;
            while (const std::size_t n = pipeline.next(block)) {
                ASSERT_EQ(block.firstIndex, at);
                ASSERT_EQ(block.raw.size(), n * reader.recordLength());
                ASSERT_EQ(0, std::memcmp(block.raw.data(), expected.raw.data() + (at - c.from) * reader.recordLength(),
                                         block.raw.size()));
                for (std::size_t i = 0; i < n; ++i)
                    expectSamePoints(block.points[i], expected.points[at - c.from + i], at + i);
                at += n;
            }
            EXPECT_EQ(at, reader.pointCount());
            EXPECT_EQ(pipeline.next(block), 0u) << "the end stays the end";
        }
    }
}

TEST(LasBlockPipeline, AnEarlyStopLeavesTheReaderAtTheFirstPointNotHandedOut)
{
    lastest::TempDir dir;
    SampleSurveyOptions options;
    options.pointCount = 50000;
    writeSampleSurvey(dir.file("s.las"), options);
    LasReader reader(dir.file("s.las"));
    {
        LasBlockPipeline pipeline(reader, 4, 1000);
        LasPointBlock block;
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(pipeline.next(block), 1000u);
    }
    EXPECT_EQ(reader.nextIndex(), 3000u);
    LasPointBlock block;
    ASSERT_EQ(reader.readBlock(block, 10), 10u);
    EXPECT_EQ(block.firstIndex, 3000u);
}

TEST(LasBlockPipeline, ARecordBlockCutShortIsAnErrorWhenItsBlockIsDue)
{
    lastest::TempDir dir;
    SampleSurveyOptions options;
    options.pointCount = 20000;
    writeSampleSurvey(dir.file("s.las"), options);
    LasReader reader(dir.file("s.las"));
    LasBlockPipeline pipeline(reader, 4, 1000);
    // The file loses its last points after the reader has checked its size.
    const std::uint64_t size = std::filesystem::file_size(dir.file("s.las"));
    std::filesystem::resize_file(dir.file("s.las"), size - 34 * 500);
    LasPointBlock block;
    std::uint64_t read = 0;
    EXPECT_THAT([&] {
        while (const std::size_t n = pipeline.next(block))
            read += n;
    },
                ::testing::ThrowsMessage<std::runtime_error>(::testing::HasSubstr(dir.file("s.las"))));
    EXPECT_EQ(read, 19000u) << "every block before the short one";
}

} // namespace

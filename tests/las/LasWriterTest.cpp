/*
 * Checks the LAS writer from end to end: points go to a file in a temporary directory, which is
 * then read back or compared byte for byte. A new file starts from a built header, takes points
 * and is completed by close; a copy takes its header and other records from an open reader and is
 * fed that reader's blocks. Several tests depend on the target path changing only when close
 * succeeds, so that an exception or an abandoned writer leaves the earlier file, or none. One test
 * lowers a process-wide limit and must put it back.
 */
#include "las/LasWriter.h"

#include "las/LasReader.h"
#include "LasFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <map>
#include <memory>
#include <sys/resource.h>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

using Bytes = std::vector<std::uint8_t>;

class LasWriterFormats : public ::testing::TestWithParam<int> {};

// Every field of every format survives a write and a read; counts, bounds and records are
// filled in at close.
TEST_P(LasWriterFormats, RoundTripsEveryField)
{
    const int format = GetParam();
    // Version 1.2 is the lowest used here; a format that needs a later one raises it, as format 6
    // does to 1.4.
    const int minor = std::max(2, lasMinimumMinorVersion(format));
    lastest::TempDir dir;
    const std::string path = dir.file("out.las");
    LasScaling scaling;
    scaling.offset[0] = 1000;
    scaling.offset[1] = 2000;
    // The last argument is the number of extra bytes per record, which is why the record length
    // checked below is the format size plus 2.
    LasHeader header = LasWriter::newHeader(minor, format, scaling, 2);
    header.setGeneratingSoftware("round trip");
    const std::vector<LasVlr> vlrs = {LasVlr::make("tester", 1, "first", Bytes{1, 2, 3})};
    std::vector<LasVlr> evlrs;
    // EVLRs exist only from LAS 1.4 on, so older versions are written with an empty list.
    if (minor >= 4)
        evlrs.push_back(LasVlr::make("tester", 2, "after points", Bytes(1000, 9), true));

    constexpr int kPoints = 70000; // more than one encode block
    std::vector<LasPoint> points;
    Bytes extra;
    for (int i = 0; i < kPoints; ++i) {
        points.push_back(lastest::fixturePoint(i % 300, format));
        // The two extra bytes hold the low 16 bits of the point's index, low byte first: point 300
        // gets 44 and 1. The fixture points repeat every 300, so these bytes are what shows a
        // record that has moved by a whole cycle.
        extra.push_back(std::uint8_t(i));
        extra.push_back(std::uint8_t(i >> 8));
    }
    {
        LasWriter writer(path, header, vlrs, evlrs);
        writer.writePoints(points.data(), 100, extra.data());
        // The second call continues where the first stopped: 100 points further on, and 200 bytes
        // further in the extra bytes because each point has two.
        writer.writePoints(points.data() + 100, kPoints - 100, extra.data() + 200);
        // Without this call the writer would leave no file when it goes out of scope.
        writer.close();
    }

    LasReader reader(path);
    const LasHeader& h = reader.header();
    EXPECT_EQ(h.versionMinor, minor);
    EXPECT_EQ(h.pointFormat(), format);
    EXPECT_EQ(h.pointDataRecordLength, lasPointFormatSize(format) + 2);
    EXPECT_EQ(h.generatingSoftwareText(), "round trip");
    EXPECT_EQ(reader.pointCount(), std::uint64_t(kPoints));
    // Formats 6-10 must leave the legacy count at 0 in a 1.4 file; for the other formats it
    // repeats the real count.
    EXPECT_EQ(h.legacyPointCount, (minor >= 4 && format >= 6) ? 0u : std::uint32_t(kPoints));
    // The statistics are gathered from the stored points, so an empty list means that the counts
    // and bounds in the header agree with the records.
    EXPECT_TRUE(reader.headerDisagreements(reader.scanStatistics()).empty());
    ASSERT_EQ(reader.vlrs().size(), 1u);
    EXPECT_EQ(reader.vlrs()[0].serialize(), vlrs[0].serialize());
    ASSERT_EQ(reader.evlrs().size(), evlrs.size());
    if (!evlrs.empty()) {
        EXPECT_EQ(reader.evlrs()[0].serialize(), evlrs[0].serialize());
    }

    LasPointBlock block;
    std::size_t i = 0;
    while (reader.readBlock(block, 4096)) {
        for (std::size_t k = 0; k < block.size(); ++k, ++i) {
            const LasPoint& a = points[i];
            const LasPoint& b = block[k];
            // Coordinates are stored in steps of 0.01, so rounding may move one by half a step.
            // The other fields have no such loss and are compared exactly.
            ASSERT_NEAR(a.x, b.x, 0.005) << "point " << i;
            ASSERT_NEAR(a.y, b.y, 0.005);
            ASSERT_NEAR(a.z, b.z, 0.005);
            ASSERT_EQ(a.intensity, b.intensity);
            ASSERT_EQ(a.returnNumber, b.returnNumber);
            ASSERT_EQ(a.numberOfReturns, b.numberOfReturns);
            ASSERT_EQ(a.classification, b.classification);
            ASSERT_EQ(a.classFlags, b.classFlags);
            ASSERT_EQ(a.scannerChannel, b.scannerChannel);
            ASSERT_EQ(a.scanDirection, b.scanDirection);
            ASSERT_EQ(a.edgeOfFlightLine, b.edgeOfFlightLine);
            ASSERT_EQ(a.userData, b.userData);
            ASSERT_EQ(a.scanAngle, b.scanAngle);
            ASSERT_EQ(a.pointSourceId, b.pointSourceId);
            ASSERT_EQ(a.gpsTime, b.gpsTime);
            ASSERT_EQ(a.red, b.red);
            ASSERT_EQ(a.green, b.green);
            ASSERT_EQ(a.blue, b.blue);
            ASSERT_EQ(a.nir, b.nir);
            ASSERT_EQ(block.extraBytes(k)[0], std::uint8_t(i));
            ASSERT_EQ(block.extraBytes(k)[1], std::uint8_t(i >> 8));
        }
    }
    // The loop would also end quietly on a file that is too short, so the number of points seen is
    // checked as well.
    EXPECT_EQ(i, std::size_t(kPoints));
}

INSTANTIATE_TEST_SUITE_P(All, LasWriterFormats, ::testing::Range(0, 11),
                         [](const auto& i) { return "format" + std::to_string(i.param); });

// A 1.4 file with VLRs, padding before the points, extra bytes and an EVLR.
Bytes richSource()
{
    lastest::FixtureLayout layout;
    layout.versionMinor = 4;
    layout.format = 7;
    layout.points = 200;
    layout.extraBytes = 5;
    layout.paddingBeforePoints = 3;
    layout.vlrs = {LasVlr::make("tester", 1, "one", Bytes(17, 1)), LasVlr::make("LASF_Projection", 2112, "wkt", Bytes(40, 'w'))};
    layout.evlrs = {LasVlr::make("tester", 9, "tail", Bytes(123, 4))};
    return lastest::makeLasBytes(layout);
}

// Rewrites `path` with new classes for some points, the way a class edit is saved.
void saveClasses(const std::string& path, const std::map<std::uint64_t, int>& classes, const char* software)
{
    // The reader and the writer use the same path. The old file is still being read while the copy
    // grows, so the new content may take its place only at close.
    LasReader reader(path);
    std::unique_ptr<LasWriter> writer = LasWriter::copyOf(path, reader);
    // A null name keeps the text copied from the source.
    if (software)
        writer->header().setGeneratingSoftware(software);
    LasPointBlock block;
    const int format = reader.header().pointFormat();
    // Small blocks make an edit span several writes: 200 points come as 64, 64, 64 and 8, and the
    // loop ends on a block of 0.
    while (const std::size_t n = reader.readBlock(block, 64)) {
        for (std::size_t k = 0; k < n; ++k) {
            const auto it = classes.find(block.firstIndex + k);
            // The map is keyed by the index in the whole file. Point 150 is record 22 of the block
            // that starts at 128. Only the raw bytes are edited, not the decoded point, so it is
            // the raw record that has to reach the file.
            if (it != classes.end())
                setLasRecordClass(block.rawRecord(k), format, it->second);
        }
        writer->writeBlock(block);
    }
    writer->close();
}

TEST(LasWriterCopy, KeepsEveryByteButTheChangedOnes)
{
    lastest::TempDir dir;
    const std::string path = dir.file("a.las");
    const Bytes original = richSource();
    lastest::writeBytes(path, original);

    saveClasses(path, {{0, 17}, {150, 3}}, "VexalEditor_3.0.1415");

    const Bytes copy = lastest::readBytes(path);
    ASSERT_EQ(copy.size(), original.size());
    LasReader written(path); // the new file reads
    const std::size_t recordAt = written.header().offsetToPointData;
    const std::size_t length = written.header().pointDataRecordLength;
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < copy.size(); ++i)
        if (copy[i] != original[i])
            differing.push_back(i);
    for (std::size_t at : differing) {
        // Bytes 58 to 89 are the 32-byte generating software field of the LAS header.
        const bool software = at >= 58 && at < 90;
        // The source has format 7, whose class is byte 16 of the record; points 0 and 150 are the
        // two that were edited.
        const bool classByte = at == recordAt + 0 * length + 16 || at == recordAt + 150 * length + 16;
        EXPECT_TRUE(software || classByte) << "byte " << at << " changed";
    }
    EXPECT_EQ(written.header().generatingSoftwareText(), "VexalEditor_3.0.1415");
    LasPointBlock block;
    written.readBlock(block);
    EXPECT_EQ(block[0].classification, 17);
    EXPECT_EQ(block[150].classification, 3);
    EXPECT_EQ(dir.entries().size(), 1u); // no temporary left beside it
}

TEST(LasWriterCopy, FewerPointsRefillCountsBoundsAndMoveTheEvlrs)
{
    lastest::TempDir dir;
    lastest::writeBytes(dir.file("src.las"), richSource());
    LasReader source(dir.file("src.las"));
    std::unique_ptr<LasWriter> writer = LasWriter::copyOf(dir.file("part.las"), source);
    LasPointBlock block;
    // Only 50 of the 200 points are passed on, so the count and bounds copied from the source no
    // longer hold and must be worked out again. The EVLR follows the points and therefore moves
    // forward by 150 records.
    source.readBlock(block, 50);
    writer->writeBlock(block);
    writer->close();

    LasReader part(dir.file("part.las"));
    EXPECT_EQ(part.pointCount(), 50u);
    EXPECT_TRUE(part.headerDisagreements(part.scanStatistics()).empty());
    ASSERT_EQ(part.evlrs().size(), 1u);
    EXPECT_EQ(part.evlrs()[0].serialize(), source.evlrs()[0].serialize());
    EXPECT_EQ(part.vlrs().size(), source.vlrs().size());
    // The VLRs and the padding lie before the points, so dropping points must not change them.
    EXPECT_EQ(part.bytesBeforePoints(), source.bytesBeforePoints());
}

TEST(LasWriterCopy, WithheldFlagSurvivesAClassChange)
{
    lastest::TempDir dir;
    const std::string path = dir.file("w.las");
    lastest::FixtureLayout layout;
    layout.format = 3;
    layout.points = 8; // fixture point 7 has all three flags
    lastest::writeBytes(path, lastest::makeLasBytes(layout));
    saveClasses(path, {{7, 6}}, nullptr);
    LasReader reader(path);
    LasPointBlock block;
    reader.readBlock(block);
    // Format 3 keeps its flags in the top three bits of byte 15, so 0xE0 must still be there
    // beside the new class 6.
    EXPECT_EQ(block.rawRecord(7)[15], 0xE0 | 6);
    EXPECT_EQ(block[7].classFlags, LasClassFlag::kSynthetic | LasClassFlag::kKeyPoint | LasClassFlag::kWithheld);
}

TEST(LasWriterCopy, FailureHalfwayLeavesTheOriginalIntact)
{
    lastest::TempDir dir;
    const std::string path = dir.file("a.las");
    const Bytes original = richSource();
    lastest::writeBytes(path, original);
    // Class 300 does not fit the class byte: the save throws on that point, after the first
    // blocks were written.
    EXPECT_THAT([&] { saveClasses(path, {{10, 5}, {190, 300}}, "changed"); },
                ThrowsMessage<std::out_of_range>(HasSubstr("class 300")));
    // Point 190 is in the third block, so the edit of point 10 had already been passed to the
    // writer. It must not show in the original, and the unfinished copy must be gone.
    EXPECT_EQ(lastest::readBytes(path), original);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.las"});
}

TEST(LasWriterCopy, WriteErrorLeavesTheOriginalIntact)
{
    lastest::TempDir dir;
    const std::string path = dir.file("big.las");
    lastest::FixtureLayout layout;
    layout.points = 200000; // 6.8 MB, past the limit below
    const Bytes original = lastest::makeLasBytes(layout);
    lastest::writeBytes(path, original);

    // Limit the size of files this process may write: the copy's writes fail with EFBIG
    // (the signal that would stop the process is ignored for the test's duration).
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, to 1 MiB. The hard limit stays as it was, so the old value
    // can be restored without special rights.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The message is kept and checked only after the limit and the signal handler are restored, so
    // the checks do not run under the lowered limit.
    std::string error;
    try {
        saveClasses(path, {{1, 2}}, nullptr);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_THAT(error, AllOf(HasSubstr(path), HasSubstr("write failed")));
    EXPECT_EQ(lastest::readBytes(path), original);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.las"});
}

TEST(LasWriter, UnclosedWriterLeavesNoFile)
{
    lastest::TempDir dir;
    {
        LasWriter writer(dir.file("n.las"), LasWriter::newHeader(2, 3, {}));
        writer.writePoint(lastest::fixturePoint(0, 3));
    }
    // The writer was destroyed without close, so neither the target nor a temporary file may
    // remain.
    EXPECT_TRUE(dir.entries().empty());
}

TEST(LasWriter, EmptyFileHasZeroCountsAndBounds)
{
    lastest::TempDir dir;
    LasWriter writer(dir.file("e.las"), LasWriter::newHeader(4, 6, {}));
    writer.close();
    LasReader reader(dir.file("e.las"));
    EXPECT_EQ(reader.pointCount(), 0u);
    // 375 bytes is the header size of LAS 1.4.
    EXPECT_EQ(reader.header().headerSize, 375);
    // With no points the bounds must be 0, not the extreme values from which a running minimum or
    // maximum would start.
    EXPECT_EQ(reader.header().maxX, 0.0);
}

TEST(LasWriter, CrsWktGoesIntoItsRecord)
{
    lastest::TempDir dir;
    LasWriter writer(dir.file("c.las"), LasWriter::newHeader(4, 6, {}));
    writer.setCrsWkt("GEOGCS[\"WGS 84\"]");
    writer.close();
    LasReader reader(dir.file("c.las"));
    EXPECT_EQ(reader.crs().wkt, "GEOGCS[\"WGS 84\"]");
    // Bit 4 of the global encoding says that the coordinate system is given as WKT, so it has to
    // be set along with the record.
    EXPECT_TRUE(reader.header().globalEncoding & 0x10);
}

TEST(LasWriter, RefusesWhatTheFileCannotHold)
{
    EXPECT_THAT([] { LasWriter::newHeader(2, 6, {}); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("point format 6 needs LAS 1.4")));
    EXPECT_THROW(LasWriter::newHeader(2, 11, {}), std::invalid_argument);
    // Scales and offsets the reader would refuse.
    for (const auto& [scale, offset] : {std::pair{0.0, 0.0}, std::pair{std::nan(""), 0.0},
                                        std::pair{0.01, HUGE_VAL}, std::pair{1e300, 0.0}}) {
        LasScaling s;
        // Index 1 is the Y axis, which the message must name. A scale of 1e300 is finite itself,
        // but times a raw coordinate of 2^31 it gives about 2e309, past the largest double.
        s.scale[1] = scale;
        s.offset[1] = offset;
        EXPECT_THAT([&] { LasWriter::newHeader(2, 3, s); },
                    ThrowsMessage<std::invalid_argument>(HasSubstr("the Y scale factor and offset must be finite")))
            << scale << " " << offset;
    }
}

// A 1.4 cloud written to an older format: classes above 31 stop the write with the file,
// the first such class and how many points have one; the earlier file stays as it was.
TEST(LasWriter, ClassesAboveThirtyOneStopTheWriteNamingClassFileAndCount)
{
    lastest::TempDir dir;
    const std::string path = dir.file("out.las");
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    lastest::writeBytes(path, earlier);
    std::vector<LasPoint> points;
    for (int i = 0; i < 5; ++i)
        points.push_back(lastest::fixturePoint(i, 6)); // classes 0, 37, 74, 111, 148
    for (const char* name : {"out.las", "out.laz"}) {
        LasWriter writer(dir.file(name), LasWriter::newHeader(2, 3, {}));
        // Point 0 has class 0 and is accepted, so the refusal below meets a writer that already
        // holds a point.
        writer.writePoints(points.data(), 1);
        // All five points are passed this time. Classes 37, 74, 111 and 148 do not fit in five
        // bits, which gives 4 of 5 with 37 as the first.
        EXPECT_THAT([&] { writer.writePoints(points.data(), points.size()); },
                    ThrowsMessage<std::out_of_range>(AllOf(HasSubstr(dir.file(name)),
                                                           HasSubstr("4 of the 5 points"), HasSubstr("class 37"),
                                                           HasSubstr("point format 3"))))
            << name;
    }
    EXPECT_EQ(lastest::readBytes(path), earlier);
    // The plain name keeps its earlier file, and the compressed name, which had none, must not
    // appear.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.las"});
}

// The output name chooses the storage: ".laz" is compressed, and reads back to the very
// records the same points make in a plain file.
TEST(LasWriter, CompressedOutputByName)
{
    lastest::TempDir dir;
    std::vector<LasPoint> points;
    for (int i = 0; i < 120000; ++i)
        points.push_back(lastest::fixturePoint(i % 1000, 3));
    auto write = [&](const std::string& name) {
        LasWriter writer(dir.file(name), LasWriter::newHeader(2, 3, {}));
        writer.writePoints(points.data(), points.size());
        writer.close();
    };
    if (!lastest::kLazSupported) {
        // Where compression is not supported, the writer must refuse the name with an error and
        // not write a plain file under it.
        EXPECT_THAT([&] { write("c.laz"); },
                    ThrowsMessage<std::runtime_error>(AllOf(HasSubstr(dir.file("c.laz")), HasSubstr("not supported yet"))));
        EXPECT_TRUE(dir.entries().empty());
        return;
    }
    write("c.las");
    write("c.laz");
    LasReader plain(dir.file("c.las"));
    LasReader packed(dir.file("c.laz"));
    EXPECT_TRUE(packed.isCompressed());
    EXPECT_LT(std::filesystem::file_size(dir.file("c.laz")), std::filesystem::file_size(dir.file("c.las")));
    EXPECT_EQ(packed.pointCount(), points.size());
    LasPointBlock a, b;
    while (plain.readBlock(a, 5000)) {
        // Both files are read in equal steps, so the blocks cover the same points and their raw
        // bytes can be compared directly.
        ASSERT_EQ(packed.readBlock(b, 5000), a.size());
        ASSERT_EQ(a.raw, b.raw) << "block from point " << a.firstIndex;
    }
    // The loop follows the plain file only; this shows that the compressed one ends at the same
    // point.
    EXPECT_EQ(packed.readBlock(b), 0u);
}

} // namespace

/*
 * Drives the reader through files written to a temporary folder, first ones broken in a single
 * field, then sound ones with unusual contents. Two tables hold most cases as functions that build
 * the bytes, and a parameterized test runs through each table. The broken files must be refused
 * with a message naming both the path and the problem, while header bounds, point counts or
 * coordinate keys that are merely wrong are reported and the points still read. The remaining
 * tests cover seeking, records, extra bytes, coordinate systems and memory use.
 */
#include "las/LasReader.h"

#include "LargestAllocation.h"
#include "LasFixtures.h"
#include "support/PipeWatchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The data is filled with 7s, since the tests look at its size and not its contents.
LasVlr someVlr(std::uint16_t id, std::size_t size)
{
    return LasVlr::make("tester", id, "a record", Bytes(size, 7));
}

Bytes base() { return lastest::makeLasBytes({}); } // LAS 1.2, format 3, 5 points, no VLRs

// The records take 54 + 10 and 54 + 20 bytes, so they fill the space from byte 227 to the points
// at 365 exactly, and a third one has no room.
Bytes withVlrs()
{
    lastest::FixtureLayout layout;
    layout.vlrs = {someVlr(1, 10), someVlr(2, 20)};
    return lastest::makeLasBytes(layout);
}

// Five 30-byte records after the 375-byte header put the EVLR at byte 525, the number the expected
// messages quote.
Bytes with14Evlr()
{
    lastest::FixtureLayout layout;
    layout.versionMinor = 4;
    layout.format = 6;
    layout.evlrs = {someVlr(3, 100)};
    return lastest::makeLasBytes(layout);
}

struct BadFile {
    // Becomes the test's name, so letters and digits only.
    const char* name;
    // A function rather than the bytes themselves, so that a file is built when its case runs and
    // not while the table is initialized.
    std::function<Bytes()> bytes;
    // A part of the message; the test looks for the path separately.
    const char* error;
};

// Each entry starts from a sound file and changes one thing, so the message can be traced to that
// field. The numbers given to patch are byte offsets in the header, and the type is the width of
// the field there. Changing the fixture's defaults changes the expected texts: 34 bytes is the
// record length of format 3, 227 the header of version 1.2.
const BadFile kBadFiles[] = {
    {"Empty", [] { return Bytes{}; }, "not a LAS file"},
    {"NotLas", [] { return Bytes(500, 'x'); }, "not a LAS file"},
    {"TruncatedHeader", [] { Bytes b = base(); b.resize(150); return b; }, "truncated header: 150 bytes"},
    {"HeaderSizeBelowMinimum", [] { Bytes b = base(); lastest::patch<std::uint16_t>(b, 94, 100); return b; },
     "header size 100"},
    {"HeaderSizePastTheFile", [] { Bytes b = base(); lastest::patch<std::uint16_t>(b, 94, 60000); return b; },
     "truncated header"},
    {"UnsupportedVersion", [] { Bytes b = base(); b[24] = 2; return b; }, "unsupported LAS version 2.2"},
    {"UnknownPointFormat", [] { Bytes b = base(); b[104] = 11; return b; }, "unknown point format 11"},
    {"RecordShorterThanFormat", [] { Bytes b = base(); lastest::patch<std::uint16_t>(b, 105, 30); return b; },
     "point record length 30 is shorter than the 34 bytes of point format 3"},
    {"PointOffsetPastTheEnd", [] { Bytes b = base(); lastest::patch<std::uint32_t>(b, 96, 1'000'000); return b; },
     "point data offset 1000000 is past the end of the file"},
    {"PointOffsetInsideHeader", [] { Bytes b = base(); lastest::patch<std::uint32_t>(b, 96, 100); return b; },
     "lies inside the 227-byte header"},
    {"TruncatedPointBlock", [] { Bytes b = base(); b.resize(b.size() - 10); return b; }, "truncated point block"},
    {"PointCountThatLies", [] { Bytes b = base(); lastest::patch<std::uint32_t>(b, 107, 4'000'000'000u); return b; },
     "truncated point block: 4000000000 records"},
    {"VlrCountPastThePoints", [] { Bytes b = withVlrs(); lastest::patch<std::uint32_t>(b, 100, 100'000); return b; },
     "VLR 3 of 100000 runs past the point data offset"},
    {"VlrLengthPastThePoints", [] { Bytes b = withVlrs(); lastest::patch<std::uint16_t>(b, 227 + 20, 60000); return b; },
     "VLR 1 of 2 (tester/1, 60000 bytes) runs past the point data offset"},
    {"EvlrCountPastTheEnd", [] { Bytes b = with14Evlr(); lastest::patch<std::uint32_t>(b, 243, 7); return b; },
     "EVLR 2 of 7 runs past the end of the file"},
    {"EvlrLengthPastTheEnd", [] {
         Bytes b = with14Evlr();
         // The header's EVLR start, 525 here. The length field lies 20 bytes into the record and
         // is 8 bytes wide, against 2 in a plain VLR.
         const std::uint64_t at = *reinterpret_cast<const std::uint64_t*>(b.data() + 235);
         lastest::patch<std::uint64_t>(b, at + 20, 1ull << 62);
         return b;
     }, "EVLR 1 of 1 (tester/3, 4611686018427387904 bytes) runs past the end of the file"},
    // Records end where the EVLRs begin: a count reaching into them would read their bytes as points.
    {"PointCountRunningIntoTheEvlrs", [] { Bytes b = with14Evlr(); lastest::patch<std::uint64_t>(b, 247, 8); return b; },
     "truncated point block: 8 records of 30 bytes from byte 375 need more than the 525 bytes before the first EVLR"},
    {"EvlrStartInsideHeader", [] { Bytes b = with14Evlr(); lastest::patch<std::uint64_t>(b, 235, 10); return b; },
     "EVLR start 10 lies before the point data"},
    {"ZeroScale", [] { Bytes b = base(); lastest::patch<double>(b, 139, 0.0); return b; }, "scale factors"},
    {"NanOffset", [] { Bytes b = base(); lastest::patch<double>(b, 163, std::nan("")); return b; },
     "Y scale factor 0.01 and offset nan do not give finite coordinates"},
    {"InfiniteOffset", [] { Bytes b = base(); lastest::patch<double>(b, 155, -HUGE_VAL); return b; },
     "X scale factor 0.01 and offset -inf"},
    {"InfiniteScale", [] { Bytes b = base(); lastest::patch<double>(b, 147, HUGE_VAL); return b; },
     "Z scale factor inf"},
    // Finite, but 2^31 steps of it are not: some raw coordinate would scale to infinity.
    {"ScaleBeyondTheRangeOfDoubles", [] { Bytes b = base(); lastest::patch<double>(b, 131, 1e300); return b; },
     "X scale factor 1e+300 and offset 1000 do not give finite coordinates"},
    {"CompressedBit", [] { Bytes b = base(); b[104] |= 0x80; return b; }, lastest::kCompressedRefusal},
    {"LaszipRecord", [] {
         // The compression bits of the format byte stay clear here: the LASzip record alone must
         // be enough to treat the file as compressed.
         lastest::FixtureLayout layout;
         layout.vlrs = {LasVlr::make("laszip encoded", 22204, "", Bytes(34, 0))};
         return lastest::makeLasBytes(layout);
     }, lastest::kCompressedRefusal},
};

class LasReaderRejects : public ::testing::TestWithParam<BadFile> {};

TEST_P(LasReaderRejects, NamingTheFileAndTheProblem)
{
    lastest::TempDir dir;
    const std::string path = dir.file("bad.las");
    lastest::writeBytes(path, GetParam().bytes());
    // Constructing the reader must already throw; no point is asked for.
    EXPECT_THAT([&] { LasReader reader(path); },
                ThrowsMessage<std::runtime_error>(AllOf(HasSubstr(path), HasSubstr(GetParam().error))));
}

INSTANTIATE_TEST_SUITE_P(All, LasReaderRejects, ::testing::ValuesIn(kBadFiles),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LasReader, MissingFileNamesTheFile)
{
    EXPECT_THAT([] { LasReader reader("/nonexistent/x.las"); },
                ThrowsMessage<std::runtime_error>(HasSubstr("/nonexistent/x.las: cannot open")));
}

// A named pipe given as a LAS file is refused at once by name: its open would otherwise wait
// for a writer that never comes. A watchdog lets an open that waits go on, so that the test
// fails instead of hanging.
TEST(LasReader, APipeIsRefusedWithoutWaitingForAWriter)
{
    lastest::TempDir dir;
    const std::string path = dir.file("pipe.las");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Stays as it is if the constructor returns, and then the message check at the end fails too.
    std::string said = "opened";
    bool waited = false;
    {
        // The braces limit the watchdog to the opening of the file, and fired() has to be asked
        // before it goes out of scope.
        const vxtest::PipeWatchdog watchdog({path});
        try {
            LasReader reader(path);
        } catch (const std::exception& e) {
            said = e.what();
        }
        waited = watchdog.fired();
    }
    EXPECT_FALSE(waited) << "the open waited for a writer";
    EXPECT_THAT(said, AllOf(HasSubstr(path), HasSubstr("not a regular file")));
}

// No points is a valid file and not an error: both ways of reading report the end at once, and the
// untouched header bounds count as no disagreement.
TEST(LasReader, ZeroPointsIsAnEmptyCloud)
{
    lastest::TempDir dir;
    lastest::FixtureLayout layout;
    layout.points = 0;
    lastest::writeBytes(dir.file("empty.las"), lastest::makeLasBytes(layout));
    LasReader reader(dir.file("empty.las"));
    LasPointBlock block;
    EXPECT_EQ(reader.pointCount(), 0u);
    EXPECT_EQ(reader.readBlock(block), 0u);
    LasPoint p;
    EXPECT_FALSE(reader.readNextPoint(p));
    EXPECT_TRUE(reader.headerDisagreements(reader.scanStatistics()).empty());
}

TEST(LasReader, HeaderBoundsThatLieAreReportedNotTrusted)
{
    lastest::TempDir dir;
    Bytes b = base();
    // The maximum of an axis comes before its minimum in the header.
    lastest::patch<double>(b, 179, 1e300); // max X
    lastest::patch<double>(b, 187, -1e300); // min X
    lastest::writeBytes(dir.file("bounds.las"), b);
    LasReader reader(dir.file("bounds.las"));
    LasPointBlock block;
    ASSERT_EQ(reader.readBlock(block), 5u);
    // Coordinates come from the stored integers, scale and offset, so the false bounds leave point
    // 4 at 1005.
    EXPECT_DOUBLE_EQ(block[4].x, lastest::fixturePoint(4, 3).x);
    const auto problems = reader.headerDisagreements(reader.scanStatistics());
    // Both bounds of X are wrong but they give one text, and Y and Z give none.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], AllOf(HasSubstr(dir.file("bounds.las")), HasSubstr("header bounds of X")));
}

// A file holding more records than its header counts is read as the header says; the records
// held are those that fit between the point data offset and the first EVLR (or the end of the
// file), whichever count field the version and format use, and the text naming both counts is
// the one every program says.
struct CountCase {
    const char* name;
    std::function<Bytes()> bytes;
    // What the header says, and so how many points the reader hands out.
    std::uint64_t counted;
    // Whole records that fit in the space for points.
    std::uint64_t held;
};

// Ten points, so that lowering a count to 4 leaves six uncounted records.
Bytes tenPoints(int versionMinor, int format, std::vector<LasVlr> evlrs = {})
{
    lastest::FixtureLayout layout;
    layout.versionMinor = versionMinor;
    layout.format = format;
    layout.points = 10;
    layout.evlrs = std::move(evlrs);
    return lastest::makeLasBytes(layout);
}

// The 33 bytes added in two cases are one short of a 34-byte format 3 record. In the cases with
// EVLRs the points end at 375 + 10 * 30 = 675; the 160 bytes after that would hold five more
// records if the end of the file were taken as the limit.
const CountCase kCountCases[] = {
    {"Las12CountsAll", [] { return tenPoints(2, 3); }, 10, 10},
    {"Las12CountLowered", [] { Bytes b = tenPoints(2, 3); lastest::patch<std::uint32_t>(b, 107, 4); return b; }, 4, 10},
    {"Las12TailShorterThanARecordIsNoRecord", [] { Bytes b = tenPoints(2, 3); b.resize(b.size() + 33, 0x55); return b; },
     10, 10},
    {"Las12LoweredWithAShortTail", [] {
         Bytes b = tenPoints(2, 3);
         lastest::patch<std::uint32_t>(b, 107, 4);
         b.resize(b.size() + 33, 0x55);
         return b;
     }, 4, 10},
    {"Las14LegacyCountLowered", [] {
         Bytes b = tenPoints(4, 1);
         lastest::patch<std::uint32_t>(b, 107, 4);
         // With the 64-bit count at 0 the reader falls back on the 32-bit one, which says 4.
         lastest::patch<std::uint64_t>(b, 247, 0);
         return b;
     }, 4, 10},
    {"Las14LongCountLoweredBeforeEvlrs", [] {
         Bytes b = tenPoints(4, 6, {someVlr(3, 100)});
         // Format 6 is counted in the 64-bit field, so this is the one to lower.
         lastest::patch<std::uint64_t>(b, 247, 4);
         return b;
     }, 4, 10},
    {"Las14EvlrsAreNoRecords", [] { return tenPoints(4, 6, {someVlr(3, 100)}); }, 10, 10},
};

class LasRecordCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(LasRecordCounts, AreReadAsTheHeaderSaysAndTheRestIsNamed)
{
    lastest::TempDir dir;
    const std::string path = dir.file("counts.las");
    lastest::writeBytes(path, GetParam().bytes());
    LasReader reader(path);
    const CountCase& c = GetParam();
    EXPECT_EQ(reader.pointCount(), c.counted);
    // An assertion, because the next lines dereference the result.
    ASSERT_TRUE(reader.recordsHeld());
    EXPECT_EQ(reader.recordsHeld()->count, c.held);
    // For plain records the number follows from the file's size and is exact, not a lower bound.
    EXPECT_FALSE(reader.recordsHeld()->atLeast);
    if (c.held == c.counted) {
        EXPECT_EQ(reader.uncountedRecordsText(), "");
    } else {
        EXPECT_EQ(reader.uncountedRecordsText(),
                  path + ": the header counts " + std::to_string(c.counted) + " points, the file holds "
                      + std::to_string(c.held) + " point records; the " + std::to_string(c.held - c.counted)
                      + " after the counted ones are not read");
    }
    LasPointBlock block;
    std::uint64_t read = 0;
    // Blocks of 3 do not divide the counts: 10 points arrive as 3, 3, 3, 1 and 4 points as 3, 1. A
    // result of 0 ends the loop.
    while (const std::size_t n = reader.readBlock(block, 3)) {
        // The last point of each block is compared, and its index in the file is read + n - 1.
        // Intensity is 100 plus the index, which identifies the point.
        EXPECT_EQ(block[n - 1].intensity, lastest::fixturePoint(int(read + n - 1), reader.header().pointFormat()).intensity);
        read += n;
    }
    EXPECT_EQ(read, c.counted);
    // The header-only reader (previews, properties) finds the same of plain records.
    const LasReader headerOnly(path, LasReader::Open::HeaderOnly);
    EXPECT_EQ(headerOnly.uncountedRecordsText(), reader.uncountedRecordsText());
}

INSTANTIATE_TEST_SUITE_P(All, LasRecordCounts, ::testing::ValuesIn(kCountCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LasReader, BlocksSeekAndSinglePointsAgree)
{
    lastest::TempDir dir;
    lastest::FixtureLayout layout;
    layout.points = 1000;
    layout.format = 1;
    lastest::writeBytes(dir.file("a.las"), lastest::makeLasBytes(layout));
    LasReader reader(dir.file("a.las"));
    LasPointBlock block;
    std::size_t total = 0;
    // The blocks hold 300, 300, 300 and 100 points, and firstIndex must continue where the one
    // before ended.
    while (const std::size_t n = reader.readBlock(block, 300)) {
        EXPECT_EQ(block.firstIndex, total);
        total += n;
    }
    EXPECT_EQ(total, 1000u);
    // Seeking back works after the end was reached. Two points are left from here, 998 and 999, so
    // the third read must fail.
    reader.seek(998);
    LasPoint p;
    ASSERT_TRUE(reader.readNextPoint(p));
    EXPECT_EQ(p.intensity, lastest::fixturePoint(998, 1).intensity);
    ASSERT_TRUE(reader.readNextPoint(p));
    EXPECT_FALSE(reader.readNextPoint(p));
    // One past the point count is the first position beyond the end.
    EXPECT_THROW(reader.seek(1001), std::out_of_range);
}

TEST(LasReader, KeepsRecordsPaddingAndExtraBytes)
{
    lastest::TempDir dir;
    lastest::FixtureLayout layout;
    layout.versionMinor = 4;
    layout.format = 8;
    layout.extraBytes = 3;
    layout.paddingBeforePoints = 2;
    // One record without data and one with 300 bytes, to cover the empty case.
    layout.vlrs = {someVlr(11, 0), someVlr(12, 300)};
    // 70000 bytes do not fit the 16-bit length of a plain VLR, so this size also proves that the
    // wider length is read.
    layout.evlrs = {someVlr(13, 70000)};
    lastest::writeBytes(dir.file("rec.las"), lastest::makeLasBytes(layout));
    LasReader reader(dir.file("rec.las"));
    ASSERT_EQ(reader.vlrs().size(), 2u);
    EXPECT_EQ(reader.vlrs()[1].data.size(), 300u);
    ASSERT_EQ(reader.evlrs().size(), 1u);
    EXPECT_EQ(reader.evlrs()[0].data.size(), 70000u);
    // Record 13 is among the EVLRs, so the search must cover both lists.
    EXPECT_NE(reader.findRecord("tester", 13), nullptr);
    // The two padding bytes between the last VLR and the points are kept rather than skipped.
    EXPECT_EQ(reader.bytesBeforePoints(), (Bytes{0xAB, 0xAB}));
    EXPECT_EQ(reader.extraByteCount(), 3u);
    LasPointBlock block;
    ASSERT_EQ(reader.readBlock(block), 5u);
    EXPECT_EQ(block.extraBytes(2)[1], 2 * 16 + 1);
}

TEST(LasReader, CoordinateSystemFromWktOrGeoKeys)
{
    lastest::TempDir dir;
    lastest::FixtureLayout layout;
    const std::string wkt = "PROJCS[\"NAD83 / UTM zone 17N\",UNIT[\"metre\",1]]";
    Bytes wktBytes(wkt.begin(), wkt.end());
    // The text is stored with a closing zero, which must be gone from crs().wkt.
    wktBytes.push_back(0);
    // Directory 1.1.0 with 2 keys: model type projected, projected CS 26917.
    Bytes keys = {1, 0, 1, 0, 0, 0, 2, 0, 0, 4, 0, 0, 1, 0, 1, 0, 0, 12, 0, 0, 1, 0, 0x25, 0x69};
    layout.vlrs = {LasVlr::make("LASF_Projection", 2112, "", wktBytes), LasVlr::make("LASF_Projection", 34735, "", keys)};
    lastest::writeBytes(dir.file("crs.las"), lastest::makeLasBytes(layout));
    LasReader reader(dir.file("crs.las"));
    EXPECT_EQ(reader.crs().wkt, wkt);
    EXPECT_EQ(reader.crs().epsgCode(), 26917);
    EXPECT_FALSE(reader.crs().isGeographic());
}

// A broken GeoTIFF key directory costs the coordinate system, not the points: the file
// reads as one without GeoTIFF keys (its WKT, when it has one, stays), with a warning.
TEST(LasReader, MalformedGeoKeysReadAsNoCoordinateSystemWithAWarning)
{
    struct Case {
        Bytes keys;
        const char* problem;
    };
    // The first directory is a bare header that promises 9 keys, which would take 8 + 9 * 8 = 80
    // bytes. The second ends before its header does.
    const Case cases[] = {
        {{1, 0, 1, 0, 0, 0, 9, 0}, "lists 9 keys but holds 8 bytes"},
        {{1, 0, 1}, "3 bytes, shorter than its 8-byte header"},
    };
    lastest::TempDir dir;
    for (const Case& c : cases) {
        for (bool withWkt : {false, true}) {
            lastest::FixtureLayout layout;
            layout.points = 3;
            // The doubles in record 34736 are well formed, but have no meaning without the
            // directory and must be dropped with it.
            layout.vlrs = {LasVlr::make("LASF_Projection", 34735, "", c.keys),
                           LasVlr::make("LASF_Projection", 34736, "", Bytes(16, 0))};
            if (withWkt)
                layout.vlrs.push_back(LasVlr::make("LASF_Projection", 2112, "", {'L', 'O', 'C', 'A', 'L', 0}));
            const std::string path = dir.file("keys.las");
            lastest::writeBytes(path, lastest::makeLasBytes(layout));
            LasReader reader(path);
            EXPECT_TRUE(reader.crs().geoKeys.empty());
            EXPECT_TRUE(reader.crs().geoDoubles.empty());
            EXPECT_EQ(reader.crs().wkt, withWkt ? "LOCAL" : "");
            // ElementsAre allows exactly one warning, so the dropped doubles may not add another.
            EXPECT_THAT(reader.warnings(), ::testing::ElementsAre(AllOf(HasSubstr(path), HasSubstr(c.problem))));
            LasPointBlock block;
            EXPECT_EQ(reader.readBlock(block), 3u);
            EXPECT_EQ(block[2].intensity, lastest::fixturePoint(2, 3).intensity);
        }
    }
}

// The statistics read the points in blocks sized by the records the file holds: a file of
// one record of 60 KB needs one record's room, not a whole block's (8192 x 60 KB = 490 MB).
TEST(LasReader, StatisticsAllocateForTheRecordsPresentOnly)
{
    lastest::TempDir dir;
    lastest::FixtureLayout layout;
    layout.points = 1;
    layout.format = 0;
    layout.extraBytes = 60000;
    lastest::writeBytes(dir.file("long.las"), lastest::makeLasBytes(layout));
    LasReader reader(dir.file("long.las"));
    // Reset after the reader is open, so that what the constructor allocated does not count.
    lastest::resetLargestAllocation();
    EXPECT_EQ(reader.scanStatistics().pointCount, 1u);
    // The limit of 1 MiB is far above the single 60020-byte record and far below a full block.
    EXPECT_LT(lastest::largestAllocation(), std::size_t(1) << 20);
}

} // namespace

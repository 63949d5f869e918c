// The real files of other projects' test suites, checked against the values those projects
// assert (listed with the data in SOURCES.md).
#include "las/LasReader.h"
#include "las/LasWriter.h"

#include "LasFixtures.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

std::string las(const std::string& name) { return vxtest::sharedFile("las/" + name).string(); }

// Reads from the reader's current position and leaves it at the end, so a second call returns
// nothing without a seek(0) before it.
std::vector<LasPoint> readAll(LasReader& reader)
{
    std::vector<LasPoint> all;
    LasPointBlock block;
    // The block size affects memory use and not the result; a block of 0 points ends the loop.
    while (reader.readBlock(block, 1000))
        all.insert(all.end(), block.points.begin(), block.points.end());
    return all;
}

// Classes without points have no entry. Comparing the whole map therefore also catches a class
// that should not occur, and at() on an absent class throws.
std::map<int, std::uint64_t> classCounts(const std::vector<LasPoint>& points)
{
    std::map<int, std::uint64_t> counts;
    for (const LasPoint& p : points)
        ++counts[p.classification];
    return counts;
}

// What a file must yield when read. The class counts add up to points, for example 789 + 276 =
// 1065.
struct RealFile {
    const char* file;
    int versionMinor;
    int format;
    std::uint64_t points;
    std::map<int, std::uint64_t> classes;
};

// Covers minor versions 0 to 4 and point formats 0 to 3 and 6, including two files without points.
// A new row is picked up by both parameterized tests below, so its file must also survive an
// unchanged copy.
const RealFile kRealFiles[] = {
    {"pdal-1.2-with-color.las", 2, 3, 1065, {{1, 789}, {2, 276}}},
    {"laspy-simple.las", 2, 3, 1065, {{1, 789}, {2, 276}}},
    {"laspy-simple1_1.las", 1, 1, 1065, {{1, 789}, {2, 276}}},
    {"pdal-test1_4.las", 4, 6, 1000, {{2, 1000}}},
    {"laspy-1_4_w_evlr.las", 4, 6, 1000, {{2, 1000}}},
    {"laspy-vegetation_1_3.las", 3, 1, 10683, {{11, 10683}}},
    {"pdal-4_6_crop.las", 2, 3, 23875, {{1, 14872}, {2, 9003}}},
    {"pdal-epsg_4326.las", 2, 0, 5380, {{0, 5380}}},
    {"pdal-no-points.las", 2, 3, 0, {}},
    {"lazperf-no-points-1.3.las", 3, 0, 0, {}},
    {"pdal-utm17.las", 2, 3, 10, {{2, 10}}},
    {"pdal-autzen-point-format-3.las", 2, 3, 106, {{1, 82}, {2, 24}}},
    {"lazperf-point10.las", 2, 0, 1065, {{1, 789}, {2, 276}}},
    {"lazperf-point-time.las", 2, 1, 1065, {{1, 789}, {2, 276}}},
    {"lazperf-point-color.las", 2, 2, 1065, {{1, 789}, {2, 276}}},
    {"lazperf-point-color-time.las", 2, 3, 1065, {{1, 789}, {2, 276}}},
    {"lazperf-point10-1.0.las", 0, 0, 1, {{5, 1}}},
    {"lazperf-extrabytes.las", 2, 3, 1065, {{1, 789}, {2, 276}}},
    {"pdal-permutations_1.0_0.las", 0, 0, 1, {{2, 1}}},
    {"pdal-permutations_1.0_1.las", 0, 1, 1, {{2, 1}}},
    {"pdal-permutations_1.1_0.las", 1, 0, 1, {{2, 1}}},
    {"pdal-permutations_1.1_1.las", 1, 1, 1, {{2, 1}}},
    {"pdal-permutations_1.2_0.las", 2, 0, 1, {{2, 1}}},
    {"pdal-permutations_1.2_1.las", 2, 1, 1, {{2, 1}}},
    {"pdal-permutations_1.2_2.las", 2, 2, 1, {{2, 1}}},
    {"pdal-permutations_1.2_3.las", 2, 3, 1, {{2, 1}}},
};

class LasRealFiles : public ::testing::TestWithParam<RealFile> {};

TEST_P(LasRealFiles, ReadWithTheirVersionFormatCountAndClasses)
{
    // Stands first, before a path into the shared data is opened.
    VX_REQUIRE_SHARED_DATA();
    const RealFile& f = GetParam();
    LasReader reader(las(f.file));
    EXPECT_EQ(reader.header().versionMinor, f.versionMinor);
    EXPECT_EQ(reader.header().pointFormat(), f.format);
    EXPECT_EQ(reader.pointCount(), f.points);
    const std::vector<LasPoint> points = readAll(reader);
    // The header's count and the points actually read are checked separately, as a reader could
    // report one and deliver the other.
    EXPECT_EQ(points.size(), f.points);
    EXPECT_EQ(classCounts(points), f.classes);
}

// A copy with nothing changed is the same file, byte for byte.
TEST_P(LasRealFiles, CopyUnchangedIsByteIdentical)
{
    VX_REQUIRE_SHARED_DATA();
    lastest::TempDir dir;
    const std::string out = dir.file("copy.las");
    LasReader reader(las(GetParam().file));
    // The writer takes the header and records from the open reader; the points are still to be
    // passed on block by block.
    std::unique_ptr<LasWriter> writer = LasWriter::copyOf(out, reader);
    LasPointBlock block;
    // 333 does not divide most of the counts, so a short last block is written too: 1065 is three
    // blocks and 66 points.
    while (reader.readBlock(block, 333))
        writer->writeBlock(block);
    // The file must be closed before it is compared, as it is read back through its path.
    writer->close();
    EXPECT_EQ(lastest::readBytes(out), lastest::readBytes(las(GetParam().file)));
}

// Dots and hyphens are not allowed in test names and become underscores. Two files whose names
// differ just in such characters would collide.
INSTANTIATE_TEST_SUITE_P(All, LasRealFiles, ::testing::ValuesIn(kRealFiles), [](const auto& i) {
    std::string name = i.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(LasRealFilesValues, Permutations)
{
    VX_REQUIRE_SHARED_DATA();
    for (const char* v : {"1.0", "1.1", "1.2"})
        for (int format = 0; format <= 3; ++format) {
            // The colour formats 2 and 3 exist here for 1.2 alone, which leaves eight files. The
            // comparison goes through std::string because comparing the char pointers would
            // compare addresses.
            if (format >= 2 && std::string(v) != "1.2")
                continue;
            const std::string name = std::string("pdal-permutations_") + v + "_" + std::to_string(format) + ".las";
            SCOPED_TRACE(name);
            LasReader reader(las(name));
            LasPoint p;
            ASSERT_TRUE(reader.readNextPoint(p));
            // The eight files hold the same point, so one set of expected values serves them all.
            EXPECT_NEAR(p.x, 470692.44, 1e-6);
            EXPECT_NEAR(p.y, 4602888.90, 1e-6);
            EXPECT_NEAR(p.z, 16.00, 1e-6);
            // Formats 1 and 3 carry a time, 2 and 3 a colour.
            if (format == 1 || format == 3) {
                EXPECT_DOUBLE_EQ(p.gpsTime, 1205902800.0);
            }
            if (format >= 2) {
                EXPECT_EQ(p.red, 255);
                EXPECT_EQ(p.green, 12);
                EXPECT_EQ(p.blue, 234);
            }
            // An assertion, since the three records are indexed next. Their order is part of what
            // is checked.
            ASSERT_EQ(reader.vlrs().size(), 3u);
            EXPECT_EQ(reader.vlrs()[0].recordId, 34735);
            EXPECT_EQ(reader.vlrs()[1].recordId, 34737);
            EXPECT_EQ(reader.vlrs()[2].recordId, 2112);
            EXPECT_THAT(reader.crs().wkt, HasSubstr("PROJCS["));
            EXPECT_EQ(reader.crs().epsgCode(), 26915);
        }
}

TEST(LasRealFilesValues, PdalWithColor)
{
    VX_REQUIRE_SHARED_DATA();
    LasReader reader(las("pdal-1.2-with-color.las"));
    // Two bytes more than the 227-byte header, a gap too small for a VLR. A reader starting at the
    // header's end would decode shifted records.
    EXPECT_EQ(reader.header().offsetToPointData, 229u);
    const std::vector<LasPoint> p = readAll(reader);
    // Three points from the start and three from further in, so that a wrong record length, whose
    // error grows with the index, would show.
    const struct { std::size_t i; double x, y, z; } expected[] = {
        {0, 637012.24, 849028.31, 431.66},   {1, 636896.33, 849087.70, 446.39},   {2, 636784.74, 849106.66, 426.71},
        {100, 636661.06, 849854.13, 424.90}, {101, 636568.18, 850179.49, 441.80}, {102, 636554.63, 850040.03, 499.11},
    };
    for (const auto& e : expected) {
        EXPECT_NEAR(p[e.i].x, e.x, 1e-6) << e.i;
        EXPECT_NEAR(p[e.i].y, e.y, 1e-6) << e.i;
        EXPECT_NEAR(p[e.i].z, e.z, 1e-6) << e.i;
    }
}

TEST(LasRealFilesValues, LaspySimple)
{
    VX_REQUIRE_SHARED_DATA();
    LasReader reader(las("laspy-simple.las"));
    const LasHeader& h = reader.header();
    EXPECT_EQ(h.pointDataRecordLength, 34);
    EXPECT_EQ(h.offsetToPointData, 227u);
    EXPECT_TRUE(reader.vlrs().empty());
    EXPECT_EQ(h.scaleX, 0.01);
    EXPECT_EQ(h.offsetX, 0.0);
    const std::vector<LasPoint> p = readAll(reader);
    // Smallest and largest value of one field, as doubles so that one helper serves coordinates
    // and integers alike. It starts from p[0] and therefore needs at least one point.
    auto range = [&](auto field) {
        double lo = field(p[0]), hi = lo;
        for (const LasPoint& q : p) {
            lo = std::min(lo, double(field(q)));
            hi = std::max(hi, double(field(q)));
        }
        return std::pair(lo, hi);
    };
    // A tolerance of 0 demands equality, which suits the integer fields; coordinates and times
    // pass a small one.
    auto near = [](std::pair<double, double> got, double lo, double hi, double eps) {
        return std::abs(got.first - lo) <= eps && std::abs(got.second - hi) <= eps;
    };
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.x; }), 635619.85, 638982.55, 1e-6));
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.y; }), 848899.70, 853535.43, 1e-6));
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.z; }), 406.59, 586.38, 1e-6));
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.intensity; }), 0, 254, 0));
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.scanAngle; }), -19, 18, 0));
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.userData; }), 117, 149, 0));
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.pointSourceId; }), 7326, 7334, 0));
    // The expected times have three decimals, hence the wider tolerance.
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.gpsTime; }), 245370.417, 249783.162, 1e-3));
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.red; }), 39, 249, 0));
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.green; }), 57, 239, 0));
    EXPECT_TRUE(near(range([](const LasPoint& q) { return q.blue; }), 56, 249, 0));
    // Index 0 is unused by the checks, and returns of 5 or more share the last slot. The four
    // non-zero counts add up to 925 + 114 + 21 + 5 = 1065, so no point is left with return number
    // 0.
    std::uint64_t byReturn[6] = {};
    for (const LasPoint& q : p)
        ++byReturn[std::min<int>(q.returnNumber, 5)];
    EXPECT_EQ(byReturn[1], 925u);
    EXPECT_EQ(byReturn[2], 114u);
    EXPECT_EQ(byReturn[3], 21u);
    EXPECT_EQ(byReturn[4], 5u);
    EXPECT_EQ(byReturn[5], 0u);
    // The stored integers behind the coordinates: with scale 0.01 and offset 0, 63701224 is
    // 637012.24.
    EXPECT_EQ(p[0].rawX, 63701224);
    EXPECT_EQ(p[0].rawY, 84902831);
    EXPECT_EQ(p[0].rawZ, 43166);
    EXPECT_EQ(p[0].intensity, 143);
    EXPECT_EQ(p[0].classification, 1);
}

TEST(LasRealFilesValues, Las14With64BitCount)
{
    VX_REQUIRE_SHARED_DATA();
    LasReader reader(las("pdal-test1_4.las"));
    // This writer filled the legacy count too (1000), which LAS 1.4 forbids for format 6; the
    // 64-bit count is the one read. Files with a legacy count of 0 are covered by the writer tests.
    EXPECT_EQ(reader.header().pointCount64, 1000u);
    EXPECT_EQ(reader.pointCount(), 1000u);
    const std::vector<LasPoint> p = readAll(reader);
    // The ranges are taken over the stored integers, which compare exactly where scaled
    // coordinates would need a tolerance. They reach beyond 1.7 billion on both sides of zero,
    // which also exercises the sign and most of the 32-bit range.
    std::int32_t lo[3] = {p[0].rawX, p[0].rawY, p[0].rawZ}, hi[3] = {p[0].rawX, p[0].rawY, p[0].rawZ};
    double tlo = p[0].gpsTime, thi = tlo;
    for (const LasPoint& q : p) {
        const std::int32_t r[3] = {q.rawX, q.rawY, q.rawZ};
        // The three axes run through the same code by index, which is why the fields are copied to
        // an array.
        for (int a = 0; a < 3; ++a)
            lo[a] = std::min(lo[a], r[a]), hi[a] = std::max(hi[a], r[a]);
        tlo = std::min(tlo, q.gpsTime), thi = std::max(thi, q.gpsTime);
        // Checked per point, because the flag must be set on the whole file and a range would not
        // show one point without it.
        EXPECT_TRUE(q.classFlags & LasClassFlag::kOverlap);
    }
    EXPECT_EQ(lo[0], 1320803567);
    EXPECT_EQ(hi[0], 1751224820);
    EXPECT_EQ(lo[1], -864646690);
    EXPECT_EQ(hi[1], -860121188);
    EXPECT_EQ(lo[2], -1751937981);
    EXPECT_EQ(hi[2], -1745638014);
    EXPECT_NEAR(tlo, 83177420.534005, 1e-6);
    EXPECT_NEAR(thi, 83177420.601045, 1e-6);
    // The scale is not a round decimal, so it is compared to within about one percent.
    EXPECT_NEAR(reader.header().scaleX, 1.16e-6, 0.01e-6);
}

TEST(LasRealFilesValues, Evlr)
{
    VX_REQUIRE_SHARED_DATA();
    LasReader reader(las("laspy-1_4_w_evlr.las"));
    // An assertion, because the record is indexed on the lines after it.
    ASSERT_EQ(reader.evlrs().size(), 1u);
    EXPECT_EQ(reader.evlrs()[0].userIdText(), "pylastest");
    EXPECT_EQ(reader.evlrs()[0].recordId, 42);
    EXPECT_EQ(reader.evlrs()[0].descriptionText(), "just a test evlr");
}

TEST(LasRealFilesValues, NegativeOffsets)
{
    VX_REQUIRE_SHARED_DATA();
    LasReader reader(las("laspy-vegetation_1_3.las"));
    const LasHeader& h = reader.header();
    // One negative offset is enough; which axis has it does not matter.
    EXPECT_TRUE(h.offsetX < 0 || h.offsetY < 0 || h.offsetZ < 0);
    // The bounds computed from the points must match the header's, which fails if a negative
    // offset is read or applied wrongly.
    EXPECT_TRUE(reader.headerDisagreements(reader.scanStatistics()).empty());
}

TEST(LasRealFilesValues, GeographicWithGeoKeys)
{
    VX_REQUIRE_SHARED_DATA();
    LasReader reader(las("pdal-epsg_4326.las"));
    const LasHeader& h = reader.header();
    // Coordinates are degrees here, so the step is far finer than in the projected files and the
    // bounds are compared to 1e-9.
    EXPECT_EQ(h.scaleX, 1e-7);
    EXPECT_NEAR(h.minX, -94.6834654, 1e-9);
    EXPECT_NEAR(h.minY, 31.0367341, 1e-9);
    EXPECT_NEAR(h.minZ, 39.0810002, 1e-9);
    EXPECT_NEAR(h.maxX, -94.6606311, 1e-9);
    EXPECT_NEAR(h.maxY, 31.0473291, 1e-9);
    EXPECT_NEAR(h.maxZ, 78.1190002, 1e-9);
    ASSERT_EQ(reader.vlrs().size(), 3u);
    EXPECT_EQ(reader.vlrs()[0].recordId, 34735);
    EXPECT_EQ(reader.vlrs()[1].recordId, 34736);
    EXPECT_EQ(reader.vlrs()[2].recordId, 34737);
    // There is no WKT in this file, as the last line confirms, so both the kind of system and its
    // code come from the GeoTIFF keys.
    EXPECT_TRUE(reader.crs().isGeographic());
    EXPECT_EQ(reader.crs().epsgCode(), 4326);
    EXPECT_TRUE(reader.crs().wkt.empty());
}

// A value of the reference CSV, with "." whatever the suite's locale.
double number(const std::string& text)
{
    // from_chars does not skip spaces, so they are passed over here. For a blank text
    // find_first_not_of returns npos, and min turns that into the end of the text.
    const char* begin = text.data() + std::min(text.size(), text.find_first_not_of(' '));
    double value = 0.0;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // An empty range gives an error code and throws. A number may be followed by a space or the
    // carriage return of a Windows line end; other trailing characters throw, so 12abc is not
    // taken for 12. The end is tested before it is dereferenced.
    if (ec != std::errc() || (end != text.data() + text.size() && *end != '\r' && *end != ' '))
        throw std::invalid_argument("not a number in the reference CSV: " + text);
    return value;
}

// One map per line, from column name to value, so callers do not depend on the order of the
// columns. A file that cannot be opened gives no rows, which callers notice by comparing the row
// count.
std::vector<std::map<std::string, double>> readCsv(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::stringstream head(line);
    for (std::string n; std::getline(head, n, ',');) {
        // Names may be quoted in the header line, and the last one may end in a carriage return.
        // Both are removed so that at("X") finds its column.
        std::erase(n, '"');
        std::erase(n, '\r');
        names.push_back(n);
    }
    std::vector<std::map<std::string, double>> rows;
    while (std::getline(in, line)) {
        // A blank line, such as one at the end of the file, is not a row.
        if (line.empty() || line == "\r")
            continue;
        std::stringstream row(line);
        std::map<std::string, double> values;
        std::size_t k = 0;
        // Values beyond the named columns are ignored. A short line leaves its last columns out of
        // the map, where at() then throws.
        for (std::string v; std::getline(row, v, ',') && k < names.size(); ++k)
            values[names[k]] = number(v);
        rows.push_back(values);
    }
    return rows;
}

TEST(LasRealFilesValues, TextTwinsHoldTheSamePoints)
{
    VX_REQUIRE_SHARED_DATA();
    for (const auto& [lasName, csvName] : {std::pair("pdal-utm17.las", "pdal-utm17_1.txt"),
                                           std::pair("pdal-autzen-point-format-3.las", "pdal-autzen-point-format-3.txt")}) {
        SCOPED_TRACE(lasName);
        LasReader reader(las(lasName));
        const std::vector<LasPoint> p = readAll(reader);
        const auto rows = readCsv(las(csvName));
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(rows.size(), p.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            // Half a step of 0.01, which allows for coordinates rounded to two decimals in the
            // text.
            EXPECT_NEAR(p[i].x, rows[i].at("X"), 0.005);
            EXPECT_NEAR(p[i].y, rows[i].at("Y"), 0.005);
            EXPECT_NEAR(p[i].z, rows[i].at("Z"), 0.005);
            // The colour columns are optional; one lookup decides for the three of them.
            if (rows[i].count("Red")) {
                EXPECT_EQ(p[i].red, rows[i].at("Red"));
                EXPECT_EQ(p[i].green, rows[i].at("Green"));
                EXPECT_EQ(p[i].blue, rows[i].at("Blue"));
            }
        }
    }
}

TEST(LasRealFilesValues, Point10Header)
{
    VX_REQUIRE_SHARED_DATA();
    LasReader reader(las("lazperf-point10.las"));
    const LasHeader& h = reader.header();
    EXPECT_EQ(h.creationDayOfYear, 113);
    EXPECT_EQ(h.creationYear, 2014);
    EXPECT_EQ(h.headerSize, 227);
    EXPECT_EQ(h.pointDataRecordLength, 20);
    EXPECT_NEAR(h.minX, 493994.87, 1e-6);
    EXPECT_NEAR(h.maxX, 494993.68, 1e-6);
    EXPECT_NEAR(h.minY, 4877429.62, 1e-6);
    EXPECT_NEAR(h.maxY, 4878817.02, 1e-6);
    EXPECT_NEAR(h.minZ, 123.93, 1e-6);
    EXPECT_NEAR(h.maxZ, 178.73, 1e-6);
    // The compressed twin has one record more (the LASzip one) and its points after it.
    EXPECT_EQ(h.numberOfVlrs, 4u);
    // Opening for the header alone works without the codec, so this part runs in builds with and
    // without LASzip.
    LasReader laz(las("lazperf-point10.las.laz"), LasReader::Open::HeaderOnly);
    EXPECT_EQ(laz.header().offsetToPointData, 1301u);
    // The plain file's four records plus the LASzip one, which is kept visible in the list.
    EXPECT_EQ(laz.vlrs().size(), 5u);
    EXPECT_TRUE(laz.isCompressed());
    EXPECT_NE(laz.findRecord("laszip encoded", 22204), nullptr);
    EXPECT_EQ(laz.header().creationYear, 2014);
    LasPointBlock block;
    // Asking a header-only reader for points is a mistake in the calling code, hence logic_error
    // and not the runtime_error used for bad files.
    EXPECT_THROW(laz.readBlock(block), std::logic_error);
}

TEST(LasRealFilesValues, ExtraBytesAreCarried)
{
    VX_REQUIRE_SHARED_DATA();
    LasReader reader(las("lazperf-extrabytes.las"));
    // Format 3 takes 34 bytes, and the 27 extra bytes make 61.
    EXPECT_EQ(reader.recordLength(), 61);
    EXPECT_EQ(reader.extraByteCount(), 27u);
    // The record that describes the extra bytes must be found as well as the bytes themselves.
    EXPECT_NE(reader.findRecord("LASF_Spec", 4), nullptr);
    LasPointBlock block;
    ASSERT_GT(reader.readBlock(block), 0u);
    // The block carries its own extra byte count, which must agree with the reader's.
    EXPECT_EQ(block.extraByteCount(), 27u);
}

// Each compressed file and its plain twin: without the codec the compressed one is refused
// with a clear error; with it, it decodes to exactly the twin's records.
TEST(LasRealFilesValues, CompressedFilesAndTheirTwins)
{
    VX_REQUIRE_SHARED_DATA();
    // A plain file may serve two compressed ones, as lazperf-point-time.las does. Its header
    // differs from that of the 1.4 file, so the comparison covers counts, record length and raw
    // records, not headers.
    const std::pair<const char*, const char*> twins[] = {
        {"laspy-simple.laz", "laspy-simple.las"},
        {"laspy-1_4_w_evlr.laz", "laspy-1_4_w_evlr.las"},
        {"lazperf-extrabytes.laz", "lazperf-extrabytes.las"},
        {"lazperf-no-points-1.3.laz", "lazperf-no-points-1.3.las"},
        {"lazperf-point-color-time.las.laz", "lazperf-point-color-time.las"},
        {"lazperf-point-color.las.laz", "lazperf-point-color.las"},
        {"lazperf-point-time-1.4.las.laz", "lazperf-point-time.las"},
        {"lazperf-point-time.las.laz", "lazperf-point-time.las"},
        {"lazperf-point10-1.0.laz", "lazperf-point10-1.0.las"},
        {"lazperf-point10.las.laz", "lazperf-point10.las"},
    };
    for (const auto& [packedName, plainName] : twins) {
        SCOPED_TRACE(packedName);
        // Recognizing compression needs no codec, so this is expected of both kinds of build.
        EXPECT_TRUE(LasReader(las(packedName), LasReader::Open::HeaderOnly).isCompressed());
        if (!lastest::kLazSupported) {
            const std::string packedPath = las(packedName); // a lambda may not capture a binding here
            EXPECT_THAT([&] { LasReader reader(packedPath); },
                        ThrowsMessage<std::runtime_error>(AllOf(HasSubstr(las(packedName)),
                                                                HasSubstr("compressed LAS (LAZ) is not supported yet"))));
            continue;
        }
        LasReader packed(las(packedName));
        LasReader plain(las(plainName));
        ASSERT_EQ(packed.pointCount(), plain.pointCount());
        ASSERT_EQ(packed.recordLength(), plain.recordLength());
        LasPointBlock a, b;
        // The plain file sets the pace and the packed one must return blocks of the same size. For
        // the files without points the body does not run, and the check after the loop is what
        // remains.
        while (plain.readBlock(a, 700)) {
            ASSERT_EQ(packed.readBlock(b, 700), a.size());
            // The raw bytes are compared, so a field that decodes to an equal value from different
            // bits would still be noticed, and extra bytes are included.
            ASSERT_EQ(a.raw, b.raw) << "block from point " << a.firstIndex;
        }
        // The packed reader must be at its end as well, with no records left over.
        EXPECT_EQ(packed.readBlock(b), 0u);

        // A plain copy of the compressed file: same records, no LASzip record or bit left.
        lastest::TempDir dir;
        // The comparison above left the reader at the end; without going back the copy would
        // receive no points.
        packed.seek(0);
        std::unique_ptr<LasWriter> writer = LasWriter::copyOf(dir.file("plain.las"), packed);
        // Another block size than in the comparison, so decoding must not depend on how the points
        // are split up.
        while (packed.readBlock(b, 4000))
            writer->writeBlock(b);
        // Closed first, because the copy is opened by path on the next line.
        writer->close();
        LasReader copy(dir.file("plain.las"));
        EXPECT_FALSE(copy.isCompressed());
        EXPECT_EQ(copy.evlrs().size(), plain.evlrs().size());
        // The plain reader is also at its end and is rewound for the second comparison.
        plain.seek(0);
        while (plain.readBlock(a, 700)) {
            ASSERT_EQ(copy.readBlock(b, 700), a.size());
            ASSERT_EQ(a.raw, b.raw) << "copy, block from point " << a.firstIndex;
        }
    }
}

TEST(LasRealFilesValues, IsprsSamples)
{
    VX_REQUIRE_SHARED_DATA();
    // The totals and the points of class 2 are given; the rest must be class 1. For samp11.las
    // that is 38010 - 21786 = 16224.
    const struct { const char* name; std::uint64_t points, ground; } samples[] = {
        {"samp11.las", 38010, 21786}, {"samp21.las", 12960, 10085}, {"samp51.las", 17845, 13950}};
    for (const auto& s : samples) {
        LasReader reader(vxtest::sharedFile(std::string("isprs/") + s.name).string());
        const auto counts = classCounts(readAll(reader));
        EXPECT_EQ(reader.pointCount(), s.points) << s.name;
        EXPECT_EQ(counts.at(2), s.ground) << s.name;
        // Together with the line before, this shows that no third class occurs, as the two counts
        // already make up the total.
        EXPECT_EQ(counts.at(1), s.points - s.ground) << s.name;
    }
}

} // namespace

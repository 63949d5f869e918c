// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) with this tree's own
// writers: small LAS and LAZ files of every point format and version, with GeoTIFF keys, WKT,
// extra bytes and EVLRs, LAZ files of several fixed and variable chunks, and colour schemes.
//
//   make_fuzz_seeds <fuzz/corpus folder>
#include "las/LasWriter.h"
#include "laz/LazChunkCodec.h"
#include "laz/LazChunkTable.h"
#include "laz/LazPointWriter.h"
#include "laz/LazVlr.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Derives every field from the index alone, so each run gives the same points. main asks for at
// most 7 points: at i = 6 an extended class is 116 and blue is 59541, so no cast here wraps.
LasPoint seedPoint(int i, bool extended)
{
    LasPoint p;
    p.x = 500000.0 + i * 3.25;
    p.y = 4000000.0 - i * 1.5;
    p.z = 100.0 + i * 0.37;
    p.intensity = std::uint16_t(40 * i + 7);
    p.numberOfReturns = std::uint8_t(1 + i % 3);
    // The modulus keeps the return number within the number of returns: i = 4 gives return 1 of 2,
    // i = 5 gives return 3 of 3.
    p.returnNumber = std::uint8_t(1 + i % p.numberOfReturns);
    p.classification = std::uint8_t(extended ? 2 + 19 * i : 1 + i % 3); // 1.4 files reach 40 and beyond
    p.classFlags = std::uint8_t(i % 2 ? LasClassFlag::kWithheld : 0);
    p.scannerChannel = std::uint8_t(extended ? i % 4 : 0);
    p.scanDirection = std::uint8_t(i % 2);
    p.edgeOfFlightLine = std::uint8_t(i == 3);
    p.userData = std::uint8_t(i);
    // Extended formats count the angle in steps of 0.006 degrees, so -1500 is -9 degrees; the
    // older formats hold whole degrees in a signed byte, which -12 to 18 fits.
    p.scanAngle = std::int16_t(extended ? -1500 + 700 * i : -12 + 5 * i);
    p.pointSourceId = std::uint16_t(17 + i / 2);
    p.gpsTime = 246000.5 + 0.001 * i;
    p.red = std::uint16_t(256 * (i + 1));
    p.green = std::uint16_t(300 * i);
    p.blue = std::uint16_t(65535 - 999 * i);
    p.nir = std::uint16_t(1000 + i);
    return p;
}

std::vector<LasPoint> seedPoints(int n, bool extended)
{
    std::vector<LasPoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back(seedPoint(i, extended));
    return points;
}

std::vector<std::uint8_t> geoKeys()
{
    // Directory header (1, 1, 0, 3 keys), then model type projected, projected CS 32633,
    // and a citation in the ASCII record.
    const std::uint16_t words[] = {1, 1, 0, 3, 1024, 0, 1, 1, 3072, 0, 1, 32633, 1026, 34737, 12, 0};
    // Sixteen words make 32 bytes: four for the header and four for each key, so a further key
    // also needs the header's count of 3 raised. The copy keeps the host's byte order, which must
    // be little-endian to match LAS.
    std::vector<std::uint8_t> b(sizeof words);
    std::memcpy(b.data(), words, sizeof words);
    return b;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Filled by position in main, with the trailing fields left at their defaults: {"v14-f7.las", 4,
// 7, 2, true} is LAS 1.4, point format 7, two extra bytes per point and GeoTIFF keys. A new field
// belongs at the end, or the existing rows change meaning.
struct LasSeed {
    const char* name;
    int versionMinor;
    int format;
    std::uint16_t extraBytes = 0;
    bool geoTiff = false;
    bool wkt = false;
    bool evlr = false;
};

// Writes one seed with `points` points from seedPoints. The file goes to `path`, not to s.name,
// and nothing but that path tells a .laz seed from a .las one here.
void writeLas(const fs::path& path, const LasSeed& s, int points)
{
    const bool extended = s.format >= 6;
    LasScaling scaling;
    // The same base as seedPoint's x and y, so the scaled integers in the records stay small: for
    // point 6 the x difference is only 19.5.
    scaling.offset[0] = 500000;
    scaling.offset[1] = 4000000;
    std::vector<LasVlr> vlrs, evlrs;
    if (s.geoTiff) {
        vlrs.push_back(LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kGeoKeyDirectory, "GeoTIFF keys", geoKeys()));
        // Sixteen bytes are two doubles. No key in geoKeys refers to this record; it is there to
        // be parsed.
        vlrs.push_back(LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kGeoDoubleParams, "doubles",
                                    std::vector<std::uint8_t>(16, 0)));
        vlrs.push_back(LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kGeoAsciiParams, "ascii",
                                    bytesOf("UTM 33N|")));
    }
    // Extended records exist from LAS 1.4 on, so only rows with minor version 4 set this flag.
    if (s.evlr)
        evlrs.push_back(LasVlr::make("seed", 42, "an extended record", bytesOf("after the points"), true));
    LasWriter w(path.string(), LasWriter::newHeader(s.versionMinor, s.format, scaling, s.extraBytes), vlrs, evlrs);
    if (s.wkt)
        w.setCrsWkt("PROJCS[\"WGS 84 / UTM zone 33N\",AUTHORITY[\"EPSG\",\"32633\"]]");
    const std::vector<LasPoint> pts = seedPoints(points, extended);
    // One block for all points, each point's bytes following the previous point's: 4 points with 3
    // extra bytes take 12 bytes, 0, 7, 14 up to 77, and point 1 starts at index 3.
    std::vector<std::uint8_t> extra(pts.size() * s.extraBytes);
    for (std::size_t i = 0; i < extra.size(); ++i)
        extra[i] = std::uint8_t(i * 7);
    w.writePoints(pts.data(), pts.size(), s.extraBytes ? extra.data() : nullptr);
    // The file must be complete on return, because writeChunkedLaz opens the twin by name straight
    // afterwards.
    w.close();
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Lets the LAZ writer append to a vector that already holds the header and VLR, so position() is
// an offset from the start of the file. The vector is borrowed and must outlive this object.
// writeAt only overwrites: at + n must not pass the current size.
class MemoryOutput final : public vx::laz::ILazOutput {
public:
    explicit MemoryOutput(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    void write(const std::uint8_t* d, std::size_t n) override { m_bytes.insert(m_bytes.end(), d, d + n); }
    void writeAt(std::uint64_t at, const std::uint8_t* d, std::size_t n) override { std::memcpy(m_bytes.data() + at, d, n); }
    std::uint64_t position() const override { return m_bytes.size(); }

private:
    std::vector<std::uint8_t>& m_bytes;
};

// A LAZ file of the points of an uncompressed seed, in chunks of the given sizes (one size:
// fixed chunks; several: a variable-chunk table).
void writeChunkedLaz(const fs::path& path, const fs::path& lasSeed, const std::vector<std::uint32_t>& chunkSizes)
{
    LasReader reader(lasSeed.string());
    LasHeader h = reader.header();
    std::vector<std::uint8_t> records(reader.pointCount() * reader.recordLength());
    reader.readRawRecords(records.data(), reader.pointCount());
    vx::laz::LazVlr vlr = vx::laz::LazVlr::forPointFormat(std::uint8_t(h.pointFormat()), h.pointDataRecordLength);
    // The list needs at least one size. Several sizes must add up to the point count, since the
    // header keeps that count and the loop below reads as many records as the sizes ask for.
    const bool variable = chunkSizes.size() > 1;
    vlr.chunkSize = variable ? vx::laz::kVariableChunkSize : chunkSizes[0];
    std::vector<std::uint8_t> vlrBytes;
    LasVlr::make(LasRecordIds::kLaszipUser, LasRecordIds::kLaszip, "LASzip", vlr.serialize()).appendTo(vlrBytes);
    // The high bit marks the points as compressed: format 6 is stored as 0x86.
    h.pointDataFormatByte = std::uint8_t(h.pointFormat() | 0x80);
    // Only the LASzip record is carried over, so the counts and offsets copied from the
    // uncompressed file are replaced. This has to come before h.serialize(), which fixes them in
    // the output.
    h.numberOfVlrs = 1;
    h.numberOfEvlrs = 0;
    h.startOfFirstEvlr = 0;
    h.offsetToPointData = std::uint32_t(h.headerSize + vlrBytes.size());
    std::vector<std::uint8_t> out = h.serialize();
    out.insert(out.end(), vlrBytes.begin(), vlrBytes.end());
    MemoryOutput sink(out);
    if (!variable) {
        vx::laz::LazPointWriter writer(sink, vlr);
        writer.write(records.data(), reader.pointCount());
        writer.finish();
    } else {
        // The point data opens with the 8-byte offset of the chunk table, unknown until every
        // chunk is encoded, so room is left and filled in below. An index is kept, not a pointer,
        // because later inserts may move the buffer.
        const std::size_t tableOffsetAt = out.size();
        out.resize(out.size() + 8);
        std::vector<vx::laz::LazChunkInfo> chunks;
        std::size_t first = 0;
        // For sizes 1, 4 and 2, `first` is 0, 1 and 5, and reaches 7 after the last chunk.
        for (std::uint32_t n : chunkSizes) {
            std::vector<std::uint8_t> encoded;
            vx::laz::encodeChunk(vlr, records.data() + first * reader.recordLength(), n, encoded);
            chunks.push_back({0, encoded.size(), n, first});
            out.insert(out.end(), encoded.begin(), encoded.end());
            first += n;
        }
        const std::int64_t tableOffset = std::int64_t(out.size());
        std::memcpy(out.data() + tableOffsetAt, &tableOffset, 8);
        const std::vector<std::uint8_t> table = vx::laz::serializeChunkTable(chunks, true);
        out.insert(out.end(), table.begin(), table.end());
    }
    writeFile(path, out);
}

// The bytes go out in binary mode, so endings such as the \r\n in odd-lines.cls stay as written.
void writeText(const fs::path& path, const std::string& text)
{
    writeFile(path, bytesOf(text));
}

// Copies the value's memory image, so the type decides the width and the host must be
// little-endian. Callers name the type where the argument's own type would not make the field's
// width plain.
template <typename T>
void append(std::vector<std::uint8_t>& out, T value)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), b, b + sizeof value);
}

// Cube cache files, laid out as the cache writers do (little-endian): the first byte of
// each seed tells the target which kind it is.
void writeCacheSeeds(const fs::path& dir)
{
    // Cube file: flags (no colours? no intensities? no classes? stored inverted), portion size,
    // box (x, y, z ranges), origin, then three points as planar arrays with ids and lasts.
    std::vector<std::uint8_t> cube = {0, 0, 0, 1};
    append<std::int32_t>(cube, 32768);
    for (double v : {996.0, 1000.0, 2000.0, 2004.0, 8.0, 12.0, 1000.5, 2000.5, 10.5})
        append(cube, v);
    // Three floats per axis, axis after axis: 0, 0.5, 1, then 1.5, 2, 2.5, then 3, 3.5, 4. This
    // and the loops below all assume three points, so a fourth means changing each of them.
    for (int i = 0; i < 9; ++i)
        append(cube, float(i) * 0.5f);
    for (int i = 0; i < 3; ++i)
        append<std::uint32_t>(cube, 0xFF102030u + i);
    for (int i = 0; i < 3; ++i)
        append(cube, float(i * 100));
    for (int i = 0; i < 3; ++i)
        append<std::int16_t>(cube, std::int16_t(i + 1));
    for (int i = 0; i < 3; ++i)
        append<std::int32_t>(cube, i);
    cube.insert(cube.end(), {1, 0, 1});
    writeFile(dir / "cube.bin", cube);

    std::vector<std::uint8_t> box = {1};
    append<std::int64_t>(box, 3);
    // The same box as the cube's, but with the three minima first and then the three maxima, not a
    // range per axis.
    for (double v : {996.0, 2000.0, 8.0, 1000.0, 2004.0, 12.0})
        append(box, v);
    // The bounds of the values 0, 100 and 200 stored in the cube seed.
    append(box, 0.0f);
    append(box, 200.0f);
    for (double v : {1000.5, 2000.5, 10.5, 8.0, 12.0, 8.0})
        append(box, v);
    writeFile(dir / "cache-box.bin", box);
    // The summary seed differs from the box seed in its first byte alone.
    box[0] = 3;
    writeFile(dir / "summary-box.bin", box);

    // Class list: a Qt data stream (big-endian) of QVector<int>: count, then the codes.
    writeFile(dir / "class-list.bin", {2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 40});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_fuzz_seeds <fuzz/corpus folder>\n";
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path las = root / "fuzz_las_reader";
    const fs::path laz = root / "fuzz_laz_reader";
    const fs::path palette = root / "fuzz_palette";
    // The output streams do not create folders, so these must exist before the first seed is
    // written.
    for (const fs::path& d : {las, laz, palette})
        fs::create_directories(d);

    const LasSeed seeds[] = {
        {"v10-f0.las", 0, 0},
        {"v11-f1.las", 1, 1, 0, true},
        {"v12-f2-geotiff.las", 2, 2, 0, true},
        {"v12-f3-wkt-extra.las", 2, 3, 3, false, true},
        {"v13-f4.las", 3, 4},
        {"v13-f5.las", 3, 5, 0, true},
        {"v14-f6-evlr.las", 4, 6, 0, false, true, true},
        {"v14-f7.las", 4, 7, 2, true},
        {"v14-f8.las", 4, 8},
        {"v14-f9.las", 4, 9},
        {"v14-f10.las", 4, 10, 1},
        {"v12-f0.laz", 2, 0},
        {"v12-f1-geotiff.laz", 2, 1, 0, true},
        {"v12-f3-extra.laz", 2, 3, 2},
        {"v13-f5.laz", 3, 5},
        {"v14-f6-evlr.laz", 4, 6, 0, false, true, true},
        {"v14-f7.laz", 4, 7},
        {"v14-f8-extra.laz", 4, 8, 4},
        {"v14-f10.laz", 4, 10},
    };
    // Four points are the fewest that reach i = 3, which sets the edge-of-flight-line flag and
    // scanner channel 3.
    for (const LasSeed& s : seeds)
        writeLas(las / s.name, s, 4);
    // A file without points; the name can stay empty because writeLas does not read it.
    writeLas(las / "v12-f0-empty.las", {"", 2, 0}, 0);

    // Chunked LAZ files, from uncompressed twins made for the purpose.
    const fs::path scratch = fs::temp_directory_path() / "vx-fuzz-seeds";
    fs::create_directories(scratch);
    const LasSeed twins[] = {{"f0", 2, 0}, {"f3", 2, 3, 2}, {"f5", 3, 5}, {"f6", 4, 6}, {"f7", 4, 7, 1}, {"f10", 4, 10}};
    for (const LasSeed& t : twins) {
        const fs::path plain = scratch / (std::string(t.name) + ".las");
        // Seven points suit both layouts: chunks of 3 leave a short last one (3, 3, 1), and 1 + 4
        // + 2 uses every point.
        writeLas(plain, t, 7);
        writeChunkedLaz(laz / (std::string(t.name) + "-chunks-of-3.laz"), plain, {3});
        writeChunkedLaz(laz / (std::string(t.name) + "-variable-chunks.laz"), plain, {1, 4, 2});
    }
    fs::remove_all(scratch);

    writeFile(palette / "classcolors.cls", readFile(fs::path(VX_SOURCE_DIR) / "viewer/SettingsManager/data/classcolors.cls"));
    writeFile(palette / "rainbow.cls", readFile(fs::path(VX_SOURCE_DIR) / "viewer/SettingsManager/data/rainbow.cls"));
    // Mixes leading zeros, hexadecimal, a negative, an exponent, values above 255, words in place
    // of numbers, a blank line and a line with too few fields.
    writeText(palette / "odd-lines.cls", "a 1 010 0x10 -1 X 1e3\r\nb 2 256 300 7\n\nc  3 4 5 V nan\nd 4 1 2\n");
    const fs::path text = root / "fuzz_text_line";
    const fs::path project = root / "fuzz_project_file";
    const fs::path cache = root / "fuzz_cube_cache";
    const fs::path ccproject = root / "fuzz_ccproject";
    for (const fs::path& d : {text, project, cache, ccproject})
        fs::create_directories(d);
    writeText(text / "xyz.txt", "XYZ\n637012.24 849028.31 431.66\n636896.33,849087.70,446.39\n");
    writeText(text / "xyzirgbc.txt", "XYZIRGBC\n1.5 2.5 3.5 120 255 128 0 2\n1 2 3 4 5 6 7 8\n");
    // Lines that are no points: a byte-order mark, values that are none or that no field holds.
    writeText(text / "rejected.txt", "XYZC\n\xef\xbb\xbf" "1000.00,2000.00,50.00,2\n1001 2001 51 -1\n1002 2002 52 70000\n"
                                     "1003 2003 53 abc\n1001 2001 NA 2\n1e400 2001 51 2\n1001;2001;51\n1 2 1e13 2\n3x 2 3 2\n");
    // After an empty line, rows of 3, 4, 6 and 7 columns, separated by spaces, tabs or commas.
    writeText(text / "columns.txt", "\n1 2 3\n1 2 3 40\n1\t2\t3\t255\t0\t0\n1,2,3,9,10,20,30\n");
    // Arrays in QSettings' INI form: a size, then entries numbered from 1. Of the marker's two
    // coordinates the first gives only x and the second only z, so a reader meets absent values
    // too.
    writeText(project / "project.qvp",
              "[Clouds]\nsize=2\n1\\cloud=/data/a.las\n2\\cloud=/data/b.las\n\n[Images]\nsize=1\n"
              "1\\image=/data/o.tif\n\n[Markers]\nsize=1\n1\\name=M1\n1\\groupName=Poles\n1\\coords\\size=2\n"
              "1\\coords\\1\\coord_x=1\n1\\coords\\2\\coord_z=4\n\n[SrvDownloads]\nsize=1\n1\\srvDownload=a\n");
    writeText(project / "viewer.cfg", "[CloudPoint]\nGlobalSet=Fixed size points\nPointSize=2\n");
    writeCacheSeeds(cache);
    writeText(ccproject / "CCproject.xml",
              "<?xml version=\"1.0\"?>\n<project>\n <input file=\"/data/a.las\"/>\n <input file=\"/data/b.txt\"/>\n"
              " <output>/data/out.las</output>\n <files_name_extension>_c</files_name_extension>\n"
              " <input_epsg>2180</input_epsg>\n <output_epsg>4326</output_epsg>\n <class>2</class>\n <class>6</class>\n"
              "</project>\n");
    std::cout << "seeds written under " << root << "\n";
    return 0;
}

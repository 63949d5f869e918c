#pragma once
// The survey the conversion benchmarks convert: one generated tile repeated on a square grid, 4 km
// apart, as the separate sites of a district stored in one file would be. Each site lands in a
// cube of its own, so the cache has several hundred occupied cubes (one dense square of the same
// number of points gives a dozen) and the figures include the work of many cubes at once.
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "las/LasReader.h"
#include "las/LasWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace benchsurvey {

// Writes `points` points (tiles x tiles copies of one tile of points / tiles² points) of
// `format` to `path`.
inline void writeTiledSurvey(const std::string& path, std::uint64_t points, int format, int tiles = 20)
{
    SampleSurveyOptions options;
    options.pointFormat = format;
    options.pointCount = std::max<std::uint64_t>(points / std::uint64_t(tiles * tiles), 1);
    SampleSurveyGenerator generator(options);
    std::vector<LasPoint> tile(options.pointCount);
    tile.resize(generator.next(tile.data(), tile.size()));
    const double pitch = std::max(4096.0, 2.0 * generator.extent());

    LasScaling scaling;
    scaling.offset[0] = std::floor(options.originX / 1000.0) * 1000.0;
    scaling.offset[1] = std::floor(options.originY / 1000.0) * 1000.0;
    const int minor = std::max(2, lasMinimumMinorVersion(format));
    LasHeader header = LasWriter::newHeader(minor, format, scaling);
    header.setSystemIdentifier("TILED SAMPLE SURVEY");
    LasWriter writer(path, header);
    std::vector<LasPoint> moved(tile.size());
    std::uint64_t written = 0;
    for (int i = 0; i < tiles && written < points; ++i)
        for (int j = 0; j < tiles && written < points; ++j) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(tile.size(), points - written));
            for (std::size_t k = 0; k < n; ++k) {
                moved[k] = tile[k];
                moved[k].x += pitch * i;
                moved[k].y += pitch * j;
            }
            writer.writePoints(moved.data(), n);
            written += n;
        }
    writer.close();
}

// A file of the shared test data of other projects (VX_SHARED_DATA, else ../shared/data beside
// the sources); empty when it is not there.
inline std::string sharedDataFile(const std::string& relative)
{
    const char* env = std::getenv("VX_SHARED_DATA");
    const std::filesystem::path root = env && *env ? std::filesystem::path(env) : std::filesystem::path(VX_BENCH_SHARED_DATA);
    const std::filesystem::path file = root / relative;
    return std::filesystem::exists(file) ? file.string() : std::string();
}

// What an orthophoto shows at (x, y), in the survey's units: broad patches of one cover (grass,
// fields, roofs, roads, trees, water), 40 units across, and a texture from pixel to pixel (0.5
// units), as an image's colours laid on the points vary from one point to the next. 8-bit values
// (0-255), or full 16-bit ones whose high byte is the 8-bit value and whose low byte varies as a
// 16-bit camera's does. The same point gets the same colour in every run.
inline std::array<std::uint16_t, 3> orthophotoColour(double x, double y, bool sixteenBit)
{
    const auto mix = [](std::uint64_t v) {
        v += 0x9e3779b97f4a7c15ull;
        v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
        v = (v ^ (v >> 27)) * 0x94d049bb133111ebull;
        return v ^ (v >> 31);
    };
    const auto cell = [&](double size) {
        return mix(std::uint64_t(std::int64_t(std::floor(x / size))) * 0x632be59bd9b4e019ull
                   ^ std::uint64_t(std::int64_t(std::floor(y / size))));
    };
    static constexpr int kCovers[][3] = {{72, 112, 52},   {164, 142, 92},  {152, 64, 52},  {92, 92, 98},
                                         {42, 72, 36},    {40, 62, 84},    {132, 112, 82}, {236, 236, 230}};
    const std::uint64_t patch = cell(40.0);
    const std::uint64_t pixel = cell(0.5);
    const int* cover = kCovers[patch % 8];
    std::array<std::uint16_t, 3> rgb{};
    const int shade = int(pixel % 49) - 24; // light and shadow, the same in every channel
    for (int c = 0; c < 3; ++c) {
        const int grain = int((pixel >> (8 + 8 * c)) % 17) - 8; // a channel's own noise
        const int v = std::clamp(cover[c] + shade + grain, 0, 255);
        rgb[std::size_t(c)] = sixteenBit ? std::uint16_t(v << 8 | int((pixel >> (32 + 8 * c)) & 0xFF))
                                         : std::uint16_t(v);
    }
    return rgb;
}

// How a real-shaped survey lays out its copies of the tile and what colours its points get.
struct RealShape {
    enum class Colours { Tile, Orthophoto8, Orthophoto16 };
    Colours colours = Colours::Tile; // the tile's own, or an orthophoto's (the tile needs colour fields)
    // Copies side by side (one tile's extent apart, a contiguous survey over many cubes of one
    // layer) rather than as separate sites 4 km apart.
    bool sideBySide = false;
};

// The real-shaped survey: every point of a real airborne file (its own format, scale, offset and
// point spacing) repeated on the same square grid of sites as writeTiledSurvey, or side by side,
// as many times as it takes to reach `points`. Real tiles are denser in places, have steep slopes
// and roofs, and make more and smaller cubes than a generated one. Returns the number of points
// written.
inline std::uint64_t writeRealShapedSurvey(const std::string& path, const std::string& tilePath, std::uint64_t points,
                                           RealShape shape = {})
{
    LasReader reader(tilePath);
    std::vector<LasPoint> tile;
    LasPointBlock block;
    while (std::size_t n = reader.readBlock(block))
        tile.insert(tile.end(), block.points.begin(), block.points.begin() + std::ptrdiff_t(n));
    if (tile.empty())
        return 0;
    const LasHeader& h = reader.header();
    const double extent = std::max(h.maxX - h.minX, h.maxY - h.minY);
    const double pitch = shape.sideBySide ? std::ceil(extent) : std::max(4096.0, 2.0 * std::ceil(extent));
    const int copies = int((points + tile.size() - 1) / tile.size());
    const int tiles = int(std::ceil(std::sqrt(double(copies))));

    LasScaling scaling;
    scaling.scale[0] = h.scaleX;
    scaling.scale[1] = h.scaleY;
    scaling.scale[2] = h.scaleZ;
    scaling.offset[0] = h.offsetX;
    scaling.offset[1] = h.offsetY;
    scaling.offset[2] = h.offsetZ;
    LasHeader header = LasWriter::newHeader(std::max(2, lasMinimumMinorVersion(h.pointFormat())), h.pointFormat(), scaling);
    header.setSystemIdentifier("REAL-SHAPED SURVEY");
    LasWriter writer(path, header);
    std::vector<LasPoint> moved(tile.size());
    std::uint64_t written = 0;
    for (int c = 0; c < copies; ++c) {
        for (std::size_t k = 0; k < tile.size(); ++k) {
            moved[k] = tile[k];
            moved[k].x += pitch * (c / tiles);
            moved[k].y += pitch * (c % tiles);
            if (shape.colours != RealShape::Colours::Tile) {
                const auto rgb = orthophotoColour(moved[k].x, moved[k].y,
                                                  shape.colours == RealShape::Colours::Orthophoto16);
                moved[k].red = rgb[0];
                moved[k].green = rgb[1];
                moved[k].blue = rgb[2];
            }
        }
        writer.writePoints(moved.data(), moved.size());
        written += moved.size();
    }
    writer.close();
    return written;
}

} // namespace benchsurvey

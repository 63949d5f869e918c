#pragma once
// The survey the conversion benchmarks convert: one generated tile repeated on a square grid, 4 km
// apart, as the separate sites of a district stored in one file would be. Each site lands in a
// cube of its own, so the cache has several hundred occupied cubes (one dense square of the same
// number of points gives a dozen) and the figures include the work of many cubes at once.
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "las/LasWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

} // namespace benchsurvey

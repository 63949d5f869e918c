#pragma once
// Counts the colour bands of a raster image through GDAL into the histograms of its
// histogram file: "Red", "Green" and "Blue" always, "Alpha" when the image has an alpha
// band; values are bytes (GDAL converts wider types, clamping to 0..255). A single band of
// grey or palette indexes is counted through its colour table. Shared by the viewer's
// raster histogram reader and the histogram program. Any thread: each call opens its own
// dataset.
#include "Histograms/Files/HistogramFile.h"

#include <atomic>
#include <optional>
#include <stdexcept>

struct SRasterHistogramCount {
    Histograms histograms;
    // The top-left corner of the image from its geotransform, when it has one.
    bool georeferenced = false;
    double originX = 0.0, originY = 0.0;
};

// GDAL cannot open the file at all.
struct RasterOpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace RasterHistogramCounter {
// Throws RasterOpenError naming the file when GDAL cannot open it; std::runtime_error when a row of a
// palette image with RGB colours cannot be read (the counts would be wrong), or when 1000 rows of
// the file, or 20 s of failed reads, could not be read, or when a block to be read claims far more
// pixels than the file's bytes can hold; elsewhere an unreadable row is skipped.
// Blocks that the file does not hold (sparse strips and tiles) count as the value GDAL fills them
// with, without being read; the rows of a JPEG past the end of its data are not counted. None
// when `stop` was set before the count ended.
std::optional<SRasterHistogramCount> count(const QString& path, const std::atomic<bool>* stop = nullptr);
// The same over a dataset opened by the caller (a GDALDatasetH); `name` names it in errors.
std::optional<SRasterHistogramCount> countDataset(void* dataset, const QString& name,
                                                  const std::atomic<bool>* stop = nullptr);
} // namespace RasterHistogramCounter

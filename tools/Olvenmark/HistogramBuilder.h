#pragma once
// Computes the histograms of one point file and writes them as the viewer's histogram file:
// a Qt data stream (version Qt 4.8, big-endian) of a map from histogram name to a map from
// value to count, names and values written from the greatest to the smallest. "X", "Y" and
// "Z" hold kBins bins over the extent (a value is the bin's lower bound); "Intensity",
// "Classification" and, where the file has colours, "Red", "Green" and "Blue" hold each
// value. LAS/LAZ files are read through the LAS layer, ASCII files (x y z, x y z i, x y z r
// g b or x y z i r g b per line) as text; any other file is read as a raster image, whose
// "Red", "Green", "Blue" (and "Alpha") hold the counts of its colour bands. One thread.
#include "Histograms/Files/HistogramFile.h"

#include <QString>

#include <array>
#include <optional>

namespace HistogramBuilder {
constexpr int kBins = 100;

// Throws std::runtime_error naming the file when it cannot be read. `extent` (MinX, MaxX,
// MinY, MaxY, MinZ, MaxZ) bounds the coordinate bins; without it the file's own is used.
Histograms compute(const QString& path, const std::optional<std::array<double, 6>>& extent);
// Writes the file whole (a copy renamed over the path); throws naming the file on failure.
void write(const QString& path, const Histograms& histograms);
// Reads a histogram file as the viewer does; empty when it is short or unreadable.
Histograms read(const QString& path);
} // namespace HistogramBuilder

#pragma once
// The histogram file of one data file: a Qt data stream (version Qt 4.8, big-endian) of a
// map from histogram name ("X", "Intensity", "Red", ...) to a map from value to count.
// Writers put names and values from the greatest to the smallest; readers take any order.
// The viewer's dialogs read these files, the histogram program and the raster histogram
// reader write them. Any thread: every call works on its own file.
#include <QMap>
#include <QString>

using Histogram = QMap<double, int>;
using Histograms = QMap<QString, Histogram>;

namespace HistogramFile {
// The file's histograms. A file that cannot be opened, is cut short or holds anything but
// the layout reads as no histograms: a file still being written shows nothing rather than
// part of a histogram. No size is taken from a count the file claims.
Histograms read(const QString& path);
// Writes the file whole (a copy renamed over the path); throws std::runtime_error naming
// the file when it cannot be written.
void write(const QString& path, const Histograms& histograms);
} // namespace HistogramFile

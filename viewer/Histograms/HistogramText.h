#pragma once
// The numbers the statistics dialogs show, as text: digit groups, the statistics of a
// histogram, the y-axis labels of a histogram drawing and disk sizes. Any thread.
#include "Histograms/Files/HistogramFile.h"

#include <QString>

namespace HistogramText {
// One blank between groups of three integer digits, counted from the point: "1234567.000"
// → "1 234 567.000", "-1234.5" → "-1 234.5"; the sign and the decimals are kept.
QString addSpaceToNumber(const QString& number);
// A y-axis label: up to 1000 with one decimal ("250.0"); above, divided by 1000 (rounded,
// halves up) until at most 1000, in at most three significant digits with "K", "M", "G",
// "T" or "P" (1500 → "2K", 999600 → "1e+03K").
QString dataSizeConverter(double value);
// A disk size in multiples of 1024: "500B", "1KB", "1024KB" (exactly 1 MiB), "1MB", "2GB";
// above 1 TiB rounded up: "3TB".
QString convertByteToPrefix(quint64 bytes);
} // namespace HistogramText

// The statistics of one histogram over its pairs (value, count): the counts sum to `points`
// (64-bit, so that the sums of billions of points hold); min and max are the smallest and
// greatest value whatever their count. With one point the deviation is not a number.
struct HistogramStatistics {
    quint64 points = 0;
    double mean = 0.0, stdDev = 0.0, min = 0.0, max = 0.0;

    static HistogramStatistics of(const Histogram& histogram);
    // Two decimals, digit-grouped, as the statistics fields show them.
    static QString text(double value);
};

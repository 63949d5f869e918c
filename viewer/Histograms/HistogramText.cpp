/*
 * Turns numbers into display text and sums up a histogram for it. The statistics take two passes
 * over the value and count pairs, because the deviation needs the finished mean; their text then
 * goes through the digit grouping here. Nothing is kept between calls.
 */
#include "Histograms/HistogramText.h"

#include <QLocale>

#include <cmath>

QString HistogramText::addSpaceToNumber(const QString& number)
{
    QString num = number;
    const bool negative = num.startsWith('-');
    if (negative)
        num.remove(0, 1);
    const int point = num.indexOf('.');
    const int digits = point < 0 ? int(num.size()) : point;
    // Working from right to left keeps the positions still to come valid: "1234567" gets blanks at
    // 4, then at 1.
    for (int at = digits - 3; at > 0; at -= 3)
        num.insert(at, ' ');
    return negative ? "-" + num : num;
}

QString HistogramText::dataSizeConverter(double value)
{
    if (value <= 1000)
        return QString::number(value, 'f', 1);
    static const char* const kSuffixes[] = {"K", "M", "G", "T", "P", "E"};
    int divisions = 0;
    while (value > 1000 && divisions < 6) {
        value = std::floor(value / 1000 + 0.5);
        ++divisions;
    }
    // Values up to 1000 returned earlier, so at least one division has happened and the index is
    // never negative.
    return QString::number(value, 'g', 3) + kSuffixes[divisions - 1];
}

QString HistogramText::convertByteToPrefix(quint64 bytes)
{
    constexpr quint64 k = 1024;
    if (bytes < k)
        return QString::number(bytes) + "B";
    // Adding half a unit rounds to the nearest: 1536 bytes give (1536 + 512) / 1024 = 2.
    const auto rounded = [bytes](quint64 unit) { return (bytes + unit / 2) / unit; };
    if (bytes <= k * k)
        return QString::number(rounded(k)) + "KB";
    if (bytes <= k * k * k)
        return QString::number(rounded(k * k)) + "MB";
    if (bytes <= k * k * k * k)
        return QString::number(rounded(k * k * k)) + "GB";
    const quint64 tb = k * k * k * k;
    return QString::number((bytes + tb - 1) / tb) + "TB";
}

HistogramStatistics HistogramStatistics::of(const Histogram& histogram)
{
    HistogramStatistics s;
    if (histogram.isEmpty())
        return s;
    // QMap keeps its keys sorted, so the first and last are the extremes.
    s.min = histogram.firstKey();
    s.max = histogram.lastKey();
    double sum = 0;
    for (auto it = histogram.cbegin(); it != histogram.cend(); ++it) {
        s.points += quint64(std::max(it.value(), 0));
        sum += double(it.value()) * it.key();
    }
    s.mean = sum / double(s.points);
    double squares = 0;
    for (auto it = histogram.cbegin(); it != histogram.cend(); ++it)
        squares += double(it.value()) * (it.key() - s.mean) * (it.key() - s.mean);
    // Divides by one less than the count: values 1 and 3, once each, have mean 2, squares 2 and
    // deviation 1.41.
    s.stdDev = std::sqrt(squares / (double(s.points) - 1));
    return s;
}

QString HistogramStatistics::text(double value)
{
    return HistogramText::addSpaceToNumber(QString::number(value, 'f', 2));
}

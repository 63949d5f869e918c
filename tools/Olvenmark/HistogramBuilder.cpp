/*
 * Counts how often each value occurs in a point cloud or image and returns the counts as named
 * histograms. The file suffix picks one of three routes: LAS reader, text parser or raster
 * counter. Both point routes fill a Channels object one point at a time and convert it once at the
 * end. Its extent has to be final before the first point is added, because the coordinate bins are
 * derived from it. Read failures leave as std::runtime_error carrying the path.
 */
#include "HistogramBuilder.h"

#include "Histograms/Files/RasterHistogramCounter.h"
#include "Common/LocalPath.h"
#include "Common/RegularFile.h"
#include "las/LasReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// Being noreturn lets callers end a catch block or a failed open with this call and need no return
// value after it.
[[noreturn]] void fail(const char* method, const QString& path, const QString& what)
{
    throw std::runtime_error((QString(method) + " - " + path + ": " + what).toStdString());
}

// Counts of one channel: exact values, or bins over [min, max] for the coordinates.
class Channel {
public:
    void add(double v) { ++m_counts[v]; }
    // Files v under the lower bound of its bin. With min 0 and max 50 the width is 0.5, so 12.3
    // lands in bin 24 and is counted under 12.0. Within a channel min and max must stay the same
    // between calls, or equal bins would get different keys.
    void addBinned(double v, double min, double max)
    {
        const double width = (max - min) / HistogramBuilder::kBins;
        // A flat extent has width 0, which would divide by zero, so every value then goes to bin 0
        // under the key min.
        int bin = width > 0 ? int(std::floor((v - min) / width)) : 0;
        // A value equal to max computes as bin 100 and is pulled back to 99. Points outside the
        // extent are counted in the first or last bin, not dropped.
        bin = std::clamp(bin, 0, HistogramBuilder::kBins - 1);
        ++m_counts[min + bin * width];
    }
    bool empty() const { return m_counts.empty(); }
    // Counts above the format's 32-bit field stay at its largest value.
    QMap<double, int> toMap() const
    {
        QMap<double, int> map;
        for (const auto& [value, count] : m_counts)
            map.insert(value, int(std::min<quint64>(count, INT_MAX)));
        return map;
    }

private:
    // Counting in 64 bits keeps totals exact until toMap caps them. Unbinned channels grow by one
    // entry per distinct value, while binned ones hold at most kBins.
    std::map<double, quint64> m_counts;
};

struct Channels {
    Channel x, y, z, intensity, classification, red, green, blue;
    // Order is min then max for x, y and z in turn, as addPoint indexes it.
    std::array<double, 6> extent{};
    bool colours = false;
    bool intensities = false;

    void addPoint(double px, double py, double pz)
    {
        x.addBinned(px, extent[0], extent[1]);
        y.addBinned(py, extent[2], extent[3]);
        z.addBinned(pz, extent[4], extent[5]);
    }
    Histograms toHistograms() const
    {
        Histograms h;
        for (const auto& [name, channel] : {std::pair<const char*, const Channel*>{"X", &x}, {"Y", &y}, {"Z", &z}}) {
            if (!channel->empty())
                h.insert(name, channel->toMap());
        }
        if (intensities && !intensity.empty())
            h.insert("Intensity", intensity.toMap());
        if (!classification.empty())
            h.insert("Classification", classification.toMap());
        // Colours depend on the flag alone, so a LAS file with a colour format but no points still
        // yields three empty maps.
        if (colours) {
            h.insert("Red", red.toMap());
            h.insert("Green", green.toMap());
            h.insert("Blue", blue.toMap());
        }
        return h;
    }
};

bool hasColours(int format)
{
    // These are the LAS point formats that store RGB.
    return format == 2 || format == 3 || format == 5 || format == 7 || format == 8 || format == 10;
}

Histograms computeLas(const QString& path, const std::optional<std::array<double, 6>>& extent)
{
    try {
        LasReader reader(LocalPath::toBytes(path).toStdString());
        const LasHeader& h = reader.header();
        Channels c;
        // Taking the bounds from the header saves a pass over the points. If they are too narrow,
        // the points beyond them pile up in the edge bins.
        c.extent = extent.value_or(std::array<double, 6>{h.minX, h.maxX, h.minY, h.maxY, h.minZ, h.maxZ});
        c.colours = hasColours(h.pointFormat());
        c.intensities = true;
        LasPoint p;
        while (reader.readNextPoint(p)) {
            c.addPoint(p.x, p.y, p.z);
            c.intensity.add(p.intensity);
            c.classification.add(p.classification);
            if (c.colours) {
                c.red.add(p.red);
                c.green.add(p.green);
                c.blue.add(p.blue);
            }
        }
        return c.toHistograms();
    } catch (const std::exception& e) {
        fail("HistogramBuilder::compute", path, QString::fromLocal8Bit(e.what()));
    }
}

// The numbers of one text line: x y z [i] [r g b].
std::vector<double> numbersOf(const QByteArray& line)
{
    static const QRegularExpression separators(QStringLiteral("[ ,;\t]+"));
    std::vector<double> numbers;
    for (const QString& field : QString::fromLatin1(line).split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = field.toDouble(&ok);
        // One field that is not a number discards the whole line, so a heading such as "x y z"
        // comes back empty and callers skip it by size.
        if (!ok)
            return {};
        numbers.push_back(v);
    }
    return numbers;
}

Histograms computeAscii(const QString& path, const std::optional<std::array<double, 6>>& extent)
{
    RegularFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail("HistogramBuilder::compute", path, file.errorString());
    Channels c;
    if (extent) {
        c.extent = *extent;
    } else {
        // A first pass finds the extent the bins span.
        constexpr double kMax = std::numeric_limits<double>::max();
        // Starting inverted makes the first usable line set both ends of each axis.
        c.extent = {kMax, -kMax, kMax, -kMax, kMax, -kMax};
        while (!file.atEnd()) {
            const std::vector<double> n = numbersOf(file.readLine());
            if (n.size() < 3)
                continue;
            for (int i = 0; i < 3; ++i) {
                c.extent[2 * i] = std::min(c.extent[2 * i], n[i]);
                c.extent[2 * i + 1] = std::max(c.extent[2 * i + 1], n[i]);
            }
        }
        // Without the rewind the counting loop would start at the end of the file and find no
        // points.
        file.seek(0);
    }
    while (!file.atEnd()) {
        const std::vector<double> n = numbersOf(file.readLine());
        if (n.size() < 3)
            continue; // a header or a broken line
        c.addPoint(n[0], n[1], n[2]);
        // The column count decides the meaning: 4 is x y z i, 6 is x y z r g b, and 7 or more is x
        // y z i r g b with the rest ignored. A line of 5 adds only its coordinates.
        if (n.size() == 4 || n.size() >= 7) {
            c.intensities = true;
            c.intensity.add(n[3]);
        }
        if (n.size() == 6 || n.size() >= 7) {
            const std::size_t r = n.size() == 6 ? 3 : 4;
            c.colours = true;
            c.red.add(n[r]);
            c.green.add(n[r + 1]);
            c.blue.add(n[r + 2]);
        }
    }
    return c.toHistograms();
}

} // namespace

Histograms HistogramBuilder::compute(const QString& path, const std::optional<std::array<double, 6>>& extent)
{
    // Lower-casing sends "scan.LAZ" down the same route as "scan.laz".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("las") || suffix == QLatin1String("laz"))
        return computeLas(path, extent);
    if (suffix == QLatin1String("txt") || suffix == QLatin1String("xyz") || suffix == QLatin1String("pts")
        || suffix == QLatin1String("asc") || suffix == QLatin1String("ascii") || suffix == QLatin1String("csv"))
        return computeAscii(path, extent);
    // Anything else is taken for a raster image: its colour bands are counted.
    std::optional<SRasterHistogramCount> raster;
    try {
        // The extent plays no part here, since a raster has no coordinate histograms.
        raster = RasterHistogramCounter::count(path);
    } catch (const RasterOpenError& e) {
        fail("HistogramBuilder::compute", path,
             "neither a point file nor a raster this program reads (" + QString::fromLocal8Bit(e.what()) + ")");
    } catch (const std::exception& e) {
        // A raster whose rows cannot be read: the count says which and why.
        fail("HistogramBuilder::compute", path, QString::fromLocal8Bit(e.what()));
    }
    // Both handlers end in fail, so the optional is always set when this line is reached.
    return raster->histograms;
}

void HistogramBuilder::write(const QString& path, const Histograms& histograms)
{
    HistogramFile::write(path, histograms);
}

Histograms HistogramBuilder::read(const QString& path)
{
    return HistogramFile::read(path);
}

/*
 * Finds the bounds of a set of point files and lays a grid of square cells over them.
 * dplot_range() sorts files by suffix, takes LAS bounds from raw records and text bounds point by
 * point, and merges them into one extent. SDensityGrid::over() turns that extent and a cell size
 * into whole columns and rows through raster_dim(), refuses what fits() refuses, and centres the
 * cells on the extent.
 */
#include "Histograms/DensityGrid.h"

#include "Common/ErrorText.h"
#include "Common/LocalPath.h"
#include "pointread/TextPointFile.h"
#include "fileio/NumberText.h"
#include "las/LasReader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <climits>
#include <cmath>
#include <stdexcept>

// Cells along one axis: the whole steps in the range plus one, so that the maximum has a cell too.
// From 0 to 10 with size 3 this is 10 / 3 + 1 = 4.33, cut to 4 cells spanning 12. UINT64_MAX
// stands for a count that cannot be used.
std::uint64_t raster_dim(double min, double max, double size)
{
    const double n = (max - min) / size + 1;
    // Written as a negation so that NaN, which fails every comparison, is caught as well. The
    // upper limit keeps the conversion to an integer defined.
    if (!(n >= 0 && n < 1e18))
        return UINT64_MAX;
    return std::uint64_t(n);
}

bool SDensityGrid::fits(const SDensityExtent& extent, double size)
{
    // Must come before the division by size; the negated form refuses NaN along with zero and
    // negative sizes.
    if (!(size > 0 && std::isfinite(size)))
        return false;
    const std::uint64_t w = raster_dim(extent.minX, extent.maxX, size);
    const std::uint64_t h = raster_dim(extent.minY, extent.maxY, size);
    // The product is taken in double because two large 64-bit counts could wrap and seem small. A
    // count of 0 comes from a reversed extent, whose maximum lies below its minimum.
    return w != UINT64_MAX && h != UINT64_MAX && w != 0 && h != 0 && double(w) * double(h) <= double(kMaxCells);
}

SDensityGrid SDensityGrid::over(const SDensityExtent& extent, double size)
{
    if (!(size > 0 && std::isfinite(size)))
        throw std::runtime_error("SDensityGrid::over - the cell size " + NumberText::fixed(size) + " is not a positive number");
    // Computed ahead of the check because the error message quotes them. The narrowing to 32 bits
    // further down relies on fits() having passed.
    const std::uint64_t w = raster_dim(extent.minX, extent.maxX, size);
    const std::uint64_t h = raster_dim(extent.minY, extent.maxY, size);
    if (!fits(extent, size)) {
        // The cell's side in the coordinates' own unit, which this layer does not know.
        throw std::runtime_error(QString("SDensityGrid::over - a grid of %1 x %2 cells of side %3 over X %4..%5, Y %6..%7 "
                                         "has 2^31 cells or more")
                                     .arg(double(w), 0, 'g', 6)
                                     .arg(double(h), 0, 'g', 6)
                                     .arg(size)
                                     .arg(extent.minX, 0, 'f', 2)
                                     .arg(extent.maxX, 0, 'f', 2)
                                     .arg(extent.minY, 0, 'f', 2)
                                     .arg(extent.maxY, 0, 'f', 2)
                                     .toStdString());
    }
    SDensityGrid g;
    g.size = size;
    g.width = std::uint32_t(w);
    g.height = std::uint32_t(h);
    // The points' own bounds are kept beside the wider bounds of the cells.
    g.extent = extent;
    // The cells span more than the extent: centre them on it. dx and dy are negative (half
    // the overhang), so the grid starts before the extent and ends after it.
    const double dx = (extent.maxX - extent.minX - w * size) / 2;
    // For Y from 0 to 10 and 4 cells of size 3, dy is (10 - 12) / 2 = -1, and the grid runs from
    // -1 to 11.
    const double dy = (extent.maxY - extent.minY - h * size) / 2;
    g.minX = extent.minX + dx;
    g.maxX = extent.maxX - dx;
    g.minY = extent.minY + dy;
    g.maxY = extent.maxY - dy;
    return g;
}

QString SDensityGrid::describe(const QString& unit) const
{
    return QString("%1 x %2 cells of %3 %4").arg(width).arg(height).arg(size).arg(unit);
}

// Goes by the last suffix alone, in either case: "a.b.LAZ" is Las. The file is not opened, so
// wrong contents show up only when it is read.
DensityPoints::Kind DensityPoints::kindOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("las") || suffix == QLatin1String("laz"))
        return Kind::Las;
    if (suffix == QLatin1String("pts") || suffix == QLatin1String("asc") || suffix == QLatin1String("ascii") || suffix == QLatin1String("txt")
        || suffix == QLatin1String("xyz"))
        return Kind::Text;
    return Kind::Unknown;
}

namespace {

// The horizontal range of a LAS or LAZ file's points from their raw records: the bounds of
// the stored integers, scaled once at the end (no point needs decoding for its bounds).
// False with the reason in `why` when the file cannot be read.
template <typename Add>
bool lasRange(const QString& path, Add&& add, const std::atomic<bool>* stop, QString& why)
{
    try {
        LasReader reader(LocalPath::toBytes(path).toStdString());
        const std::size_t length = reader.recordLength();
        constexpr std::size_t kBlock = 8192;
        std::vector<std::uint8_t> raw(kBlock * length);
        // Starts inside out, so the first record replaces both ends.
        std::int32_t lo[2] = {INT32_MAX, INT32_MAX}, hi[2] = {INT32_MIN, INT32_MIN};
        bool any = false;
        for (std::size_t n; (n = reader.readRawRecords(raw.data(), kBlock)) > 0;) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t* r = raw.data() + i * length;
                // X and Y are the first two 32-bit integers of a LAS point record, so the same
                // offsets serve every record length.
                const std::int32_t x = qFromLittleEndian<std::int32_t>(r);
                const std::int32_t y = qFromLittleEndian<std::int32_t>(r + 4);
                lo[0] = std::min(lo[0], x);
                hi[0] = std::max(hi[0], x);
                lo[1] = std::min(lo[1], y);
                hi[1] = std::max(hi[1], y);
            }
            any = true;
            // A stop also returns true, with nothing added and no reason set, so that the file is
            // not listed as unreadable. The caller has to look at the flag again.
            if (stop && stop->load(std::memory_order_relaxed))
                return true;
        }
        // Without a record the bounds are still the inside-out start values, and scaling those
        // would give a false extent.
        if (any) {
            const LasHeader& h = reader.header();
            // A stored 1000 with scale 0.01 and offset 500 becomes 510. Two opposite corners are
            // enough, and `add` takes minima and maxima of both, so a negative scale that swaps
            // them does no harm. As this follows the loop, a file that fails midway adds nothing.
            add(lo[0] * h.scaleX + h.offsetX, lo[1] * h.scaleY + h.offsetY);
            add(hi[0] * h.scaleX + h.offsetX, hi[1] * h.scaleY + h.offsetY);
        }
        return true;
    } catch (const std::exception& e) {
        why = userErrorText(e);
        return false;
    }
}

} // namespace

// The result is empty both when stopped and when no file gave a finite point; the caller tells
// them apart by the stop flag. Files that cannot be used are put in `unreadable`, if given, and
// the rest still count.
std::optional<SDensityExtent> DensityPoints::dplot_range(const QStringList& files,
                                                          QHash<QString, QString>* unreadable,
                                                          const std::atomic<bool>* stop)
{
    bool any = false;
    SDensityExtent e;
    const auto add = [&](double x, double y) {
        // One infinite coordinate would stretch the extent without limit, and a NaN in the first
        // point would stay in it, since comparisons with NaN are false.
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        if (!any) {
            // The first point sets all four bounds, so the extent's initial values never mix with
            // real coordinates.
            e = {x, x, y, y};
            any = true;
            return;
        }
        e.minX = std::min(e.minX, x);
        e.maxX = std::max(e.maxX, x);
        e.minY = std::min(e.minY, y);
        e.maxY = std::max(e.maxY, y);
    };
    for (const QString& path : files) {
        if (stop && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        const Kind kind = kindOf(path);
        if (kind == Kind::Unknown) {
            if (unreadable)
                unreadable->insert(path, QStringLiteral("not a point file this tool reads (LAS, ASCII)"));
            continue;
        }
        if (kind == Kind::Las) {
            QString why;
            if (!lasRange(path, add, stop, why) && unreadable)
                unreadable->insert(path, why);
            // Needed because a stopped lasRange() reports success; going on would return an extent
            // that lacks this file.
            if (stop && stop->load(std::memory_order_relaxed))
                return std::nullopt;
            continue;
        }
        TextPointFile file(path);
        const TextPointFile::Opened opened = file.open();
        if (opened == TextPointFile::Opened::NoPointLine)
            continue; // nothing to count
        if (opened != TextPointFile::Opened::Points) {
            if (unreadable)
                unreadable->insert(path, file.errorText());
            continue;
        }
        TextPointLine::SValues point;
        for (std::uint64_t n = 0; file.next(point); ++n) {
            add(point.x, point.y);
            if ((n & 0xFFFF) == 0 && stop && stop->load(std::memory_order_relaxed))
                return std::nullopt;
        }
    }
    if (!any)
        return std::nullopt;
    return e;
}

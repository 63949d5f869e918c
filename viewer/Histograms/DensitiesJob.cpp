#include "Histograms/DensitiesJob.h"

#include "Common/ErrorText.h"
#include "Common/LocalPath.h"
#include "Histograms/DensityGeoTiff.h"

#include "fileio/SafeFileWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Thrown when the stop flag ends the run: nothing more is said.
struct Cancelled {};

// "the point clouds hold no point to count", with each file that gave none and why.
QString noPointText(const QStringList& files, const QHash<QString, QString>& unreadable)
{
    QStringList why;
    for (const QString& file : files)
        if (unreadable.contains(file))
            why << QCoreApplication::translate("DensitiesJob", "%1 cannot be read: %2").arg(file, unreadable.value(file));
    QString text = QCoreApplication::translate("DensitiesJob", "the point clouds hold no point to count");
    if (!why.isEmpty())
        text += QStringLiteral(" (") + why.join(QStringLiteral("; ")) + QLatin1Char(')');
    return text;
}

// The rows of the image of a map: the grid's, or the legend's when it is taller.
std::uint32_t imageRows(const SDensityGrid& grid, int paletteEntries)
{
    return std::max(grid.height, SDensityLegend::rowsFor(paletteEntries, grid.height).height);
}

// Whether a map in cells of `size` can be made over `extent`.
bool mapFits(const SDensityExtent& extent, double size, int paletteEntries)
{
    if (!SDensityGrid::fits(extent, size))
        return false;
    const SDensityGrid grid = SDensityGrid::over(extent, size);
    return DensityGeoTiff::fitsClassicTiff(grid, imageRows(grid, paletteEntries));
}

// The smallest cell side of two decimals (as the dialog takes it) that makes a map over
// `extent`, searched from `size` up; none when not even a side of a million units does.
std::optional<double> smallestCell(const SDensityExtent& extent, double size, int paletteEntries)
{
    constexpr double kLargest = 1e6;
    double refused = size, taken = std::max(size, 0.01);
    while (!mapFits(extent, taken, paletteEntries)) {
        refused = taken;
        taken *= 2;
        if (taken > kLargest)
            return std::nullopt;
    }
    // The cell count falls as the cell grows: halve the span between a refused and a taken side.
    for (int i = 0; i < 64 && taken - refused > 0.001; ++i) {
        const double middle = (refused + taken) / 2;
        (mapFits(extent, middle, paletteEntries) ? taken : refused) = middle;
    }
    double shown = std::ceil(taken * 100 - 1e-9) / 100;
    for (int i = 0; i < 100 && !mapFits(extent, shown, paletteEntries); ++i)
        shown += 0.01;
    return shown;
}

} // namespace

QString DensitiesJob::tooLarge(const SDensityExtent& extent, const SDensityJobSettings& s)
{
    const QString unit = s.lengthUnit;
    QString why;
    if (!(s.size > 0 && std::isfinite(s.size)))
        return tr("the cell size %1 %2 is not a positive number").arg(s.size).arg(unit);
    if (!SDensityGrid::fits(extent, s.size)) {
        why = tr("a map of %1 x %2 cells of %3 %4 over X %5..%6, Y %7..%8 has 2^31 cells or more")
                  .arg(double(raster_dim(extent.minX, extent.maxX, s.size)), 0, 'g', 6)
                  .arg(double(raster_dim(extent.minY, extent.maxY, s.size)), 0, 'g', 6)
                  .arg(s.size)
                  .arg(unit)
                  .arg(extent.minX, 0, 'f', 2)
                  .arg(extent.maxX, 0, 'f', 2)
                  .arg(extent.minY, 0, 'f', 2)
                  .arg(extent.maxY, 0, 'f', 2);
    } else {
        const SDensityGrid grid = SDensityGrid::over(extent, s.size);
        const std::uint32_t rows = imageRows(grid, s.palette.size());
        if (DensityGeoTiff::fitsClassicTiff(grid, rows))
            return {};
        why = tr("a map of %1 (%2 rows with its legend) is larger than a TIFF file can hold")
                  .arg(grid.describe(unit))
                  .arg(rows);
    }
    if (const std::optional<double> cell = smallestCell(extent, s.size, s.palette.size()))
        return tr("%1: choose a cell of %2 %3 or more").arg(why).arg(*cell, 0, 'f', 2).arg(unit);
    return tr("%1: choose a larger cell").arg(why);
}

DensitiesJob::DensitiesJob(SDensityJobSettings settings) : m_settings(std::move(settings)) {}

void DensitiesJob::run()
{
    try {
        compute();
    } catch (const Cancelled&) {
    } catch (const std::bad_alloc&) {
        QFile::remove(countsFile());
        emit failed(tr("Density plot failed: not enough memory for %1").arg(m_settings.fn));
        return;
    } catch (const std::exception& e) {
        QFile::remove(countsFile());
        emit failed(tr("Density plot failed: %1").arg(userErrorText(e)));
        return;
    }
    if (stopped()) {
        QFile::remove(countsFile());
        return;
    }
    if (m_settings.saveToList)
        emit addIMG(m_settings.fn, false);
    emit processed(tr("Density plot ready"), mlSuccess);
    emit finished();
}

void DensitiesJob::progressTo(double percent)
{
    const int whole = std::clamp(int(percent), 0, 100);
    if (whole <= m_percent)
        return;
    m_percent = whole;
    emit progressed(whole);
}

void DensitiesJob::compute()
{
    const auto checkStop = [this] {
        if (stopped())
            throw Cancelled{};
    };
    const SDensityJobSettings& s = m_settings;
    emit processed(tr("Density plot started"), mlInfo);
    progressTo(0);
    if (s.palette.size() == 0)
        throw std::runtime_error(tr("no valid palette for %1").arg(s.fn).toStdString());

    QHash<QString, QString> unreadable;
    const std::optional<SDensityExtent> extent = DensityPoints::dplot_range(s.files, &unreadable, &m_stop);
    checkStop();
    progressTo(5);
    if (!extent)
        throw std::runtime_error(tr("%1; %2 is not written").arg(noPointText(s.files, unreadable), s.fn).toStdString());
    if (const QString why = tooLarge(*extent, s); !why.isEmpty())
        throw std::runtime_error(tr("%1; %2 is not written").arg(why, s.fn).toStdString());
    const SDensityGrid grid = SDensityGrid::over(*extent, s.size);
    const SDensityScale scale = SDensityScale::of(s.palette, s.size, s.level);
    const SDensityLegend legend = densityLegend(s.palette, scale, s.size, s.level, grid.height);
    const std::uint32_t rows = std::max(grid.height, legend.height);

    emit processed(tr("Density plot collects data"), mlInfo);
    DensityCounter counter(grid, countsFile(), s.memoryBudget);
    for (int n = 0; n < s.files.size(); ++n) {
        emit processed(tr("Density plot collects data (file %1 of %2)").arg(n + 1).arg(s.files.size()), mlInfo);
        const double first = 5.0 + 80.0 * n / s.files.size(), span = 80.0 / s.files.size();
        const bool read = counter.collect(s.files.at(n), s.filter, &m_stop,
                                          [&](double share) { progressTo(first + span * share); });
        progressTo(first + span);
        checkStop();
        if (!read || unreadable.contains(s.files.at(n)))
            emit processed(tr("Density plot: cannot read %1; it adds no points").arg(s.files.at(n)), mlWarning);
    }
    counter.finish();
    emit processed(tr("Density plot prepares raster"), mlInfo);

    // The image goes through the one writer: the earlier output stays until every byte is in.
    SafeFileWriter out(LocalPath::toBytes(s.fn).toStdString());
    QFile counts(countsFile());
    if (!counts.open(QIODevice::ReadOnly))
        throw std::runtime_error(("DensitiesJob - " + countsFile() + ": " + counts.errorString()).toStdString());
    DensityGeoTiff tiff(out, grid, rows, s.epsg);
    std::vector<std::uint32_t> row(grid.width);
    std::vector<std::uint8_t> colours(std::size_t(grid.width) * 3);
    constexpr std::size_t kPixel = DensityGeoTiff::kBytesPerPixel;
    std::vector<std::uint8_t> scanline((std::size_t(grid.width) + DensityGeoTiff::kLegendWidth) * kPixel);
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (r < grid.height) {
            DensityCounter::readRow(counts, grid, r, row.data());
            linear_colorizer(colours.data(), row.data(), long(grid.width), s.palette.rgb.data(), s.palette.size(),
                             s.palette.values.data(), scale.pallimit, scale.linearRange());
            for (std::size_t c = 0; c < grid.width; ++c) {
                std::memcpy(scanline.data() + c * kPixel, colours.data() + c * 3, 3);
                scanline[c * kPixel + 3] = 255;
            }
        } else {
            // Below the grid, beside the legend's lower rows: no survey there, nothing drawn.
            std::fill_n(scanline.begin(), std::size_t(grid.width) * kPixel, 0);
        }
        legend.row(r, scanline.data() + std::size_t(grid.width) * kPixel);
        tiff.writeRow(r, scanline.data());
        if ((r & 255) == 0) {
            checkStop();
            progressTo(85.0 + 15.0 * r / rows);
        }
    }
    tiff.close();
    counts.close();
    out.commit();
    QFile::remove(countsFile());
    progressTo(100);
}

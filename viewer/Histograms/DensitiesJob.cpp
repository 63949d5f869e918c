#include "Histograms/DensitiesJob.h"

#include "Histograms/DensityGeoTiff.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Thrown when the stop flag ends the run: nothing more is said.
struct Cancelled {};

// A new empty file of this job beside `target`, made with the mode any new file gets (read
// and write for all, less the umask): renamed over the target, the map keeps it, readable
// by those who could read any other file the user makes.
QString reserveBeside(const QString& target)
{
    constexpr QFileDevice::Permissions kNewFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QString error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name =
            QStringLiteral("%1.%2.part").arg(target).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kNewFile))
            return name;
        error = file.errorString();
        if (!file.exists())
            break; // not a name taken by another file: the folder refuses it
    }
    throw std::runtime_error(("DensitiesJob - " + target + ": cannot make a file beside it: " + error).toStdString());
}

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

} // namespace

DensitiesJob::DensitiesJob(SDensityJobSettings settings) : m_settings(std::move(settings)) {}

void DensitiesJob::run()
{
    QString temporary;
    try {
        compute(temporary);
    } catch (const Cancelled&) {
    } catch (const std::bad_alloc&) {
        QFile::remove(temporary);
        QFile::remove(countsFile());
        emit failed(tr("Density plot failed: not enough memory for %1").arg(m_settings.fn));
        return;
    } catch (const std::exception& e) {
        QFile::remove(temporary);
        QFile::remove(countsFile());
        emit failed(tr("Density plot failed: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    if (stopped()) {
        QFile::remove(temporary);
        QFile::remove(countsFile());
        return;
    }
    if (m_settings.saveToList)
        emit addIMG(m_settings.fn, false);
    emit processed(tr("Density plot ready"), mlSuccess);
    emit finished();
}

void DensitiesJob::compute(QString& temporary)
{
    const auto checkStop = [this] {
        if (stopped())
            throw Cancelled{};
    };
    const SDensityJobSettings& s = m_settings;
    emit processed(tr("Density plot started"), mlInfo);
    if (s.palette.size() == 0)
        throw std::runtime_error(tr("no valid palette for %1").arg(s.fn).toStdString());

    QHash<QString, QString> unreadable;
    const std::optional<SDensityExtent> extent = DensityPoints::dplot_range(s.files, &unreadable, &m_stop);
    checkStop();
    if (!extent)
        throw std::runtime_error(tr("%1; %2 is not written").arg(noPointText(s.files, unreadable), s.fn).toStdString());
    const SDensityGrid grid = SDensityGrid::over(*extent, s.size);
    const SDensityScale scale = SDensityScale::of(s.palette, s.size, s.level);
    const SDensityLegend legend = densityLegend(s.palette, scale, s.size, s.level, grid.height);
    const std::uint32_t rows = std::max(grid.height, legend.height);
    if (!DensityGeoTiff::fitsClassicTiff(grid, rows))
        throw std::runtime_error(tr("a map of %1 (%2 rows with its legend) is larger than a TIFF file can hold; "
                                    "%3 is not written")
                                     .arg(grid.describe())
                                     .arg(rows)
                                     .arg(s.fn)
                                     .toStdString());

    emit processed(tr("Density plot collects data"), mlInfo);
    DensityCounter counter(grid, countsFile(), s.memoryBudget);
    for (int n = 0; n < s.files.size(); ++n) {
        emit processed(tr("Density plot collects data (file %1 of %2)").arg(n + 1).arg(s.files.size()), mlInfo);
        const bool read = counter.collect(s.files.at(n), s.filter, &m_stop);
        checkStop();
        if (!read || unreadable.contains(s.files.at(n)))
            emit processed(tr("Density plot: cannot read %1; it adds no points").arg(s.files.at(n)), mlWarning);
    }
    counter.finish();
    emit processed(tr("Density plot prepares raster"), mlInfo);

    // The image goes to a file of this job beside the output, renamed over it when complete.
    temporary = reserveBeside(s.fn);
    QFile counts(countsFile());
    if (!counts.open(QIODevice::ReadOnly))
        throw std::runtime_error(("DensitiesJob - " + countsFile() + ": " + counts.errorString()).toStdString());
    DensityGeoTiff tiff(temporary, grid, rows, s.epsg);
    std::vector<std::uint32_t> row(grid.width);
    std::vector<std::uint8_t> scanline((std::size_t(grid.width) + DensityGeoTiff::kLegendWidth) * 3);
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (r < grid.height)
            DensityCounter::readRow(counts, grid, r, row.data());
        else
            std::fill(row.begin(), row.end(), 0); // below the grid: cells with no points
        linear_colorizer(scanline.data(), row.data(), long(grid.width), s.palette.rgb.data(), s.palette.size(),
                         s.palette.values.data(), scale.pallimit, scale.linearRange());
        legend.row(r, scanline.data() + std::size_t(grid.width) * 3);
        tiff.writeRow(r, scanline.data());
        if ((r & 255) == 0)
            checkStop();
    }
    tiff.close();
    counts.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(s.fn).constData()) != 0)
        throw std::runtime_error(("DensitiesJob - " + s.fn + ": cannot replace it with " + temporary + ": "
                                  + QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString());
    temporary.clear();
    QFile::remove(countsFile());
}

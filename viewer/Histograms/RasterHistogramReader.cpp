/*
 * Runs one raster through to its histogram file: check the source, look for an earlier result,
 * count through GDAL, announce the corner, write, announce the file. The paths are fixed at
 * construction, so the job needs no application state. Each step that cannot go on ends the job,
 * and the stop flag is handed to the counter and looked at again afterwards.
 */
#include "Histograms/RasterHistogramReader.h"

#include "Common/ErrorText.h"
#include "Common/LocalPath.h"
#include "Histograms/Files/RasterHistogramCounter.h"
#include "Histograms/HistogramLocation.h"
#include "Common/RegularFile.h"

#include "Settings/ViewerState.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

// The application state is read here alone; the other constructor does the work.
RasterHistogramReader::RasterHistogramReader(QString sourceFile, QObject* parent)
    : RasterHistogramReader(std::move(sourceFile), appstate.getCacheDir(), parent)
{
}

RasterHistogramReader::RasterHistogramReader(QString sourceFile, const QString& cacheDir, QObject* parent)
    : QObject(parent), filePath(std::move(sourceFile))
{
    const QFileInfo hist(HistogramLocation::histogramFileOf(cacheDir, filePath));
    cachePath = hist.path() + "/";
    cacheName = hist.fileName();
}

// An earlier result counts as present when its first bytes equal the raster's (which a file
// in the histogram layout matches only by accident).
bool RasterHistogramReader::histogramsPresent()
{
    QFile hist(histogramFile());
    if (!hist.exists())
        return false;
    const qint64 n = std::min<qint64>(hist.size(), 100);
    RegularFile raster(filePath);
    if (!hist.open(QIODevice::ReadOnly)) {
        emit failed(tr("Can not open file") + hist.fileName());
        // True makes the caller end the job, so the message just sent is the only one.
        return true;
    }
    if (!raster.open(QIODevice::ReadOnly)) {
        emit failed(raster.problemText());
        return true;
    }
    // A raster shorter than the bytes asked for gives a shorter array, so it does not match.
    const QByteArray a = hist.read(n), b = raster.read(n);
    return a.size() == b.size() && a == b;
}

void RasterHistogramReader::readPixel()
{
    if (!LocalPath::exists(filePath)) {
        qDebug().noquote() << "File " + filePath + "\ndoes not exist.";
        return;
    }
    if (histogramsPresent())
        return;
    std::optional<SRasterHistogramCount> counted;
    try {
        // The open error must be caught first: it derives from std::runtime_error, and the general
        // handler would take it.
        counted = RasterHistogramCounter::count(filePath, &endFlag);
    } catch (const RasterOpenError& e) {
        qDebug() << e.what();
        emit failed(tr("Cannot open file") + " " + filePath);
        return;
    } catch (const std::exception& e) {
        emit failed(userErrorText(e));
        return;
    }
    // The flag may be set after the counter's last look at it; this check still keeps the result
    // from being written.
    if (!counted || endFlag.load(std::memory_order_relaxed))
        return;
    if (counted->georeferenced)
        emit originFound(counted->originX, counted->originY);
    // Creates one level, the prefix folder; when it already exists the call changes nothing.
    QDir().mkdir(cachePath);
    try {
        HistogramFile::write(histogramFile(), counted->histograms);
    } catch (const std::exception& e) {
        qDebug() << e.what();
        emit failed(tr("Can not open file") + histogramFile());
        return;
    }
    emit readFile(filePath);
}

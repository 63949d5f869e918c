#pragma once
// Computes the colour histograms of one raster image and writes them into the raster's
// histogram file. A worker: made on the GUI thread (which gives it the file's paths), then
// readPixel runs the whole job on whatever thread it is moved to; the stop flag is the only
// state another thread touches. It never shows a box nor changes the application state:
// messages leave as failed(), the image's corner as originFound(), for the GUI side.
// The raster conversion manager queues one per opened raster; nothing in the viewer starts
// them (raster histograms come from the histogram program).
#include "Rasters/RasterConvertManager.h"

#include <QObject>
#include <QString>

#include <atomic>

class RasterHistogramReader : public QObject, public IRasterHistogramJob {
    Q_OBJECT
public:
    // GUI thread: takes the cache directory from the application state.
    explicit RasterHistogramReader(QString sourceFile, QObject* parent = nullptr);
    // Any thread.
    RasterHistogramReader(QString sourceFile, const QString& cacheDir, QObject* parent = nullptr);

    // Thread-safe: the count stops at its next row, and nothing is written.
    void setEndFlag(bool value) override { endFlag.store(value, std::memory_order_relaxed); }

    QString histogramFile() const { return cachePath + cacheName; }

public slots:
    // The whole job. Emits readFile once the histogram file has been written, failed() with
    // the text for the user when a file cannot be read or written; nothing after a stop.
    void readPixel();

signals:
    void readFile(QString fName);
    void failed(QString message);
    // The top-left corner of a georeferenced image: the global origin when none is set yet.
    void originFound(double x, double y);

private:
    bool histogramsPresent();

    std::atomic<bool> endFlag{false};
    QString filePath;
    QString cachePath; // cache directory, "/", the four-digit prefix and "/"
    QString cacheName; // the MD5 name and ".hist"
};

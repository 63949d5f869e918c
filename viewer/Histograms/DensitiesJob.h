#pragma once
// One density map: the extent of the clouds, the counts of their points per cell in a
// counts file beside the output, the colours and legend, and the GeoTIFF, written through the
// one file writer (beside the output, renamed over it only when complete). A
// worker: it gets a snapshot of everything at creation (GUI thread), run() does the whole
// job on the thread it is called from, cancel() is thread-safe. Exactly one of finished()
// or failed() ends a run, nothing after a cancel; a failed or cancelled run leaves no file
// of its own and the earlier output as it was.
#include "Histograms/DensityColoring.h"
#include "Histograms/DensityCounter.h"

#include "Common/BaseClass.h"

#include <QObject>
#include <QStringList>

#include <atomic>

struct SDensityJobSettings {
    QString fn;             // the GeoTIFF to write
    double size = 5;        // cell side, in the coordinates' unit
    QString lengthUnit = QStringLiteral("m"); // that unit's symbol, for the messages
    bool saveToList = false;
    SDensityFilter filter;
    QStringList files;      // the loaded clouds' source paths
    SDensityPalette palette;
    double level = 10;      // required points per square unit
    int epsg = 0;           // the active coordinate system, 0 for none
    quint64 memoryBudget = DensityCounter::kDefaultMemoryBudget;
};

class DensitiesJob : public QObject {
    Q_OBJECT
public:
    explicit DensitiesJob(SDensityJobSettings settings);

    const SDensityJobSettings& settings() const { return m_settings; }
    // Why no map of `s` (its cell size, palette and unit; not its files) can be laid over
    // `extent`, with what to do, the smallest cell that can; empty when one can. Its grid has
    // 2^31 cells or more, or its image with the legend is more than a TIFF file holds. The one
    // rule: the run refuses by it, and the dialog before it asks for the output file.
    static QString tooLarge(const SDensityExtent& extent, const SDensityJobSettings& s);
    // The counts file: the output's name with "tmp" appended.
    QString countsFile() const { return m_settings.fn + "tmp"; }
    // Thread-safe; the run stops at its next step.
    void cancel() { m_stop.store(true, std::memory_order_relaxed); }

public slots:
    void run();

signals:
    // Progress for the status line.
    void processed(QString msg, MessageLevel level);
    // The share of the run done, 0 to 100, each value once, rising: the points' extent to 5,
    // the counting to 85 (file by file, block by block), the raster's rows to 100.
    void progressed(int percent);
    // The image is complete at `fname`; `warnError` as the image list takes it.
    void addIMG(QString fname, bool warnError);
    void finished();
    void failed(QString message);

private:
    void compute();
    bool stopped() const { return m_stop.load(std::memory_order_relaxed); }
    void progressTo(double percent);

    SDensityJobSettings m_settings;
    std::atomic<bool> m_stop{false};
    int m_percent = -1; // the last value said (the run's thread only)
};

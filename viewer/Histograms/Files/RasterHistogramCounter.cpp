#include "Histograms/Files/RasterHistogramCounter.h"

#include "Common/GdalInput.h"

#include <QElapsedTimer>

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

using Counts = std::array<quint64, 256>;

[[noreturn]] void fail(const QString& path, const QString& what)
{
    throw std::runtime_error(("RasterHistogramCounter::count - " + path + ": " + what).toStdString());
}

bool stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// An unreadable row is skipped, but a file whose rows fail one after another can cost a row's
// decoding many times over: GDAL's JPEG decoder starts again from the top of the file for every
// row after a failure, and a corrupt header may claim tens of thousands of rows (a few hundred
// bytes then keep a core busy for a quarter of an hour). Past either budget, counted over all
// bands of a file, the count stops and says why.
constexpr int kFailedRowBudget = 1000;
constexpr qint64 kFailedReadBudgetMs = 20000;

class FailedRows {
public:
    explicit FailedRows(const QString& path) : m_path(path) {}
    // Throws once the file has used up its budget.
    void add(int row, qint64 elapsedMs)
    {
        ++m_rows;
        m_ms += elapsedMs;
        if (m_rows < kFailedRowBudget && m_ms < kFailedReadBudgetMs)
            return;
        fail(m_path, QStringLiteral("%1 rows could not be read in %2 s (the last, row %3: %4); the count stopped")
                         .arg(m_rows)
                         .arg(double(m_ms) / 1000.0, 0, 'f', 1)
                         .arg(row)
                         .arg(QString::fromUtf8(CPLGetLastErrorMsg())));
    }

private:
    QString m_path;
    int m_rows = 0;
    qint64 m_ms = 0;
};

// One band's rows as bytes, row by row; false for a row GDAL cannot read.
class RowReader {
public:
    RowReader(GDALRasterBandH band, int cols, FailedRows& failed)
        : m_band(band), m_cols(cols), m_row(std::size_t(cols)), m_failed(failed)
    {
    }
    bool read(int row)
    {
        QElapsedTimer clock;
        clock.start();
        if (GDALRasterIO(m_band, GF_Read, 0, row, m_cols, 1, m_row.data(), m_cols, 1, GDT_Byte, 0, 0) == CE_None)
            return true;
        m_failed.add(row, clock.elapsed());
        return false;
    }
    const std::vector<unsigned char>& bytes() const { return m_row; }

private:
    GDALRasterBandH m_band;
    int m_cols;
    std::vector<unsigned char> m_row;
    FailedRows& m_failed;
};

struct Rgb {
    unsigned char r, g, b;
};

// The colours of a single grey- or palette-index band by pixel value; none when its colour
// table is of another kind. A band without a table reads its values as grey levels.
std::optional<std::vector<Rgb>> paletteOf(GDALRasterBandH band, bool& rgbTable)
{
    rgbTable = false;
    GDALColorTableH table = GDALGetRasterColorTable(band);
    std::vector<Rgb> palette;
    if (!table) {
        for (int v = 0; v < 256; ++v)
            palette.push_back({static_cast<unsigned char>(v), static_cast<unsigned char>(v), static_cast<unsigned char>(v)});
        return palette;
    }
    const GDALPaletteInterp interp = GDALGetPaletteInterpretation(table);
    if (interp != GPI_Gray && interp != GPI_RGB)
        return std::nullopt;
    rgbTable = interp == GPI_RGB;
    const int n = std::min(GDALGetColorEntryCount(table), 256);
    for (int i = 0; i < n; ++i) {
        const GDALColorEntry* e = GDALGetColorEntry(table, i);
        const auto byte = [](short c) { return static_cast<unsigned char>(std::clamp<int>(c, 0, 255)); };
        if (rgbTable)
            palette.push_back({byte(e->c1), byte(e->c2), byte(e->c3)});
        else
            palette.push_back({byte(e->c1), byte(e->c1), byte(e->c1)});
    }
    return palette;
}

Histogram toHistogram(const Counts& counts)
{
    Histogram h;
    for (int v = 0; v < 256; ++v) {
        if (counts[std::size_t(v)] > 0)
            h.insert(double(v), int(std::min<quint64>(counts[std::size_t(v)], INT_MAX)));
    }
    return h;
}

class Dataset {
public:
    explicit Dataset(const QString& path)
    {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        m_ds = GdalInput::open(path, GdalInput::Kind::Raster);
    }
    ~Dataset()
    {
        if (m_ds)
            GDALClose(m_ds);
        CPLPopErrorHandler();
    }
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;
    GDALDatasetH handle() const { return m_ds; }

private:
    GDALDatasetH m_ds = nullptr;
};

} // namespace

std::optional<SRasterHistogramCount> RasterHistogramCounter::count(const QString& path, const std::atomic<bool>* stop)
{
    Dataset ds(path);
    if (!ds.handle())
        throw RasterOpenError(("RasterHistogramCounter::count - " + path + ": GDAL cannot open it").toStdString());
    return countDataset(ds.handle(), path, stop);
}

std::optional<SRasterHistogramCount> RasterHistogramCounter::countDataset(void* dataset, const QString& path,
                                                                          const std::atomic<bool>* stop)
{
    struct Handle {
        GDALDatasetH h;
        GDALDatasetH handle() const { return h; }
    } ds{static_cast<GDALDatasetH>(dataset)};
    SRasterHistogramCount result;
    double gt[6] = {0, 1, 0, 0, 0, 1};
    if (GDALGetGeoTransform(ds.handle(), gt) == CE_None) {
        result.georeferenced = true;
        result.originX = gt[0];
        result.originY = gt[3];
    }
    const int cols = GDALGetRasterXSize(ds.handle());
    const int rows = GDALGetRasterYSize(ds.handle());
    const int bands = GDALGetRasterCount(ds.handle());
    Counts red{}, green{}, blue{}, alpha{};
    FailedRows failed(path);

    const GDALColorInterp firstInterp = bands == 1 ? GDALGetRasterColorInterpretation(GDALGetRasterBand(ds.handle(), 1))
                                                   : GCI_Undefined;
    if (bands == 1 && (firstInterp == GCI_GrayIndex || firstInterp == GCI_PaletteIndex)) {
        GDALRasterBandH band = GDALGetRasterBand(ds.handle(), 1);
        bool rgbTable = false;
        if (const std::optional<std::vector<Rgb>> palette = paletteOf(band, rgbTable)) {
            RowReader reader(band, cols, failed);
            for (int r = 0; r < rows && !stopped(stop); ++r) {
                if (!reader.read(r)) {
                    if (rgbTable)
                        fail(path, QString("cannot read row %1: %2").arg(r).arg(CPLGetLastErrorMsg()));
                    continue;
                }
                for (unsigned char p : reader.bytes()) {
                    if (p >= palette->size())
                        continue; // no colour for that value
                    const Rgb& c = (*palette)[p];
                    ++red[c.r];
                    ++green[c.g];
                    ++blue[c.b];
                }
            }
        }
    } else if (bands > 1) {
        for (int b = 1; b <= bands && !stopped(stop); ++b) {
            GDALRasterBandH band = GDALGetRasterBand(ds.handle(), b);
            Counts* counts = nullptr;
            switch (GDALGetRasterColorInterpretation(band)) {
            case GCI_RedBand: counts = &red; break;
            case GCI_GreenBand: counts = &green; break;
            case GCI_BlueBand: counts = &blue; break;
            case GCI_AlphaBand: counts = &alpha; break;
            default: break;
            }
            if (!counts)
                continue;
            RowReader reader(band, cols, failed);
            for (int r = 0; r < rows && !stopped(stop); ++r) {
                if (!reader.read(r))
                    continue;
                for (unsigned char p : reader.bytes())
                    ++(*counts)[p];
            }
        }
    }
    if (stopped(stop))
        return std::nullopt;
    result.histograms.insert(QStringLiteral("Red"), toHistogram(red));
    result.histograms.insert(QStringLiteral("Green"), toHistogram(green));
    result.histograms.insert(QStringLiteral("Blue"), toHistogram(blue));
    Histogram a = toHistogram(alpha);
    if (!a.isEmpty())
        result.histograms.insert(QStringLiteral("Alpha"), a);
    return result;
}

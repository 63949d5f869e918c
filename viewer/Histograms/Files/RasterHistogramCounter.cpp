#include "Histograms/Files/RasterHistogramCounter.h"

#include "Common/GdalInput.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <utility>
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

// A band is read window by window: one of its blocks high, and across in parts of at most
// this many pixels, so that no buffer here is sized by the width a file claims.
constexpr int kPartPixels = 1 << 16;

// The byte GDAL gives for a pixel of a block the file does not hold (a sparse block): it fills
// such a block with the band's nodata value in the band's type, or with 0 when there is none,
// and that value then converts to a byte as any other.
unsigned char fillByteOf(GDALRasterBandH band)
{
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    if (!hasNoData)
        return 0;
    const GDALDataType type = GDALGetRasterDataType(band);
    alignas(double) std::array<unsigned char, 16> native{}; // the widest type, a complex of doubles
    if (GDALGetDataTypeSizeBytes(type) > int(native.size()))
        return 0;
    GDALCopyWords(&noData, GDT_Float64, 0, native.data(), type, 0, 1);
    unsigned char fill = 0;
    GDALCopyWords(native.data(), type, 0, &fill, GDT_Byte, 0, 1);
    return fill;
}

// GDAL makes up a block that a strip's few bytes cannot fill, and holds the whole block in
// memory for its first pixel read: a TIFF of 150 bytes claiming a strip of 2^31-1 pixels costs
// 2 GB and most of a minute before its read fails. No compression of a real image comes near a
// million pixels per byte of the file (a constant image: about a thousand with DEFLATE, some ten
// thousand with ZSTD or LERC tiles), so a block past that many is not in the file. The same
// bound holds for all the pixels a file's bands decode to together: a JPEG of 170 bytes
// claiming 65 500 x 65 500 pixels decodes to made-up rows without a word from GDAL once an
// earlier warning has used up libjpeg's one.
constexpr quint64 kPixelsPerFileByte = quint64(1) << 20;

// The most pixels a block of a file of `path`, or all its bands together, may hold; none for a
// dataset that is not a file on disk.
quint64 pixelBudgetOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > (qint64(1) << 40))
        return 0;
    return quint64(std::max<qint64>(info.size(), 1)) * kPixelsPerFileByte;
}

// What the count of one file keeps across its bands.
struct FileWalk {
    QString path;
    int cols = 0;
    int rows = 0;
    const std::atomic<bool>* stop = nullptr;
    FailedRows& failed;
    quint64 pixelBudget = 0; // the most pixels of a block, and of all decoded; 0: none
    // GDAL's JPEG decoder reads on past the end of a file's data, with a warning, and makes up
    // the rows that are not there: a header of a few hundred bytes may claim 65 500 x 65 500
    // pixels. The rows from that warning on are not in the file and are not counted.
    bool endsWithItsData = false;
    int rowsHeld = 0;
    quint64 decodedPixels = 0; // over all bands

    void checkBlock(int blockCols, int blockRows) const
    {
        if (pixelBudget && quint64(std::max(blockCols, 1)) * quint64(std::max(blockRows, 1)) > pixelBudget)
            fail(path, QStringLiteral("its %1 bytes cannot hold a block of %2 x %3 pixels; the count stopped")
                           .arg(QFileInfo(path).size())
                           .arg(blockCols)
                           .arg(blockRows));
    }
    void addDecoded(int pixels)
    {
        decodedPixels += quint64(pixels);
        if (pixelBudget && decodedPixels > pixelBudget)
            fail(path, QStringLiteral("its %1 bytes cannot hold the %2 x %3 pixels it claims; the count stopped")
                           .arg(QFileInfo(path).size())
                           .arg(cols)
                           .arg(rows));
    }
};

bool dataEnded()
{
    return CPLGetLastErrorType() == CE_Warning
           && QString::fromUtf8(CPLGetLastErrorMsg()).contains(QLatin1String("premature end"), Qt::CaseInsensitive);
}

// Counts one band's pixel values as bytes into `counts`. A window that GDAL reports as holding
// nothing in the file (sparse blocks: no offset or no bytes) counts as its fill value times its
// pixels without being decoded: a few hundred bytes may claim billions of such pixels, and only
// what the file holds is read. A row whose read fails is handed to `unreadable` (which may
// throw) and its remaining parts skipped. False when `stop` was set.
bool countBand(GDALRasterBandH band, FileWalk& file, Counts& counts, const std::function<void(int row)>& unreadable)
{
    const int cols = file.cols;
    if (cols <= 0 || file.rowsHeld <= 0)
        return !stopped(file.stop);
    int blockCols = 0, blockRows = 0;
    GDALGetBlockSize(band, &blockCols, &blockRows);
    const int windowRows = std::clamp(blockRows, 1, file.rows);
    // Whole blocks across where they are narrow, so a window's parts meet block edges.
    const int partCols = blockCols > 0 && blockCols <= kPartPixels ? blockCols * (kPartPixels / blockCols) : kPartPixels;
    const int parts = int((qint64(cols) + partCols - 1) / partCols);
    const unsigned char fill = fillByteOf(band);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(cols, partCols)));
    std::vector<bool> sparse(static_cast<std::size_t>(parts));
    bool blockChecked = false;
    for (qint64 top = 0; top < file.rowsHeld; top += windowRows) {
        const int height = int(std::min<qint64>(windowRows, file.rows - top));
        for (int p = 0; p < parts; ++p) {
            if (stopped(file.stop))
                return false;
            const int left = p * partCols;
            const int width = std::min(partCols, cols - left);
            sparse[std::size_t(p)] = GDALGetDataCoverageStatus(band, left, int(top), width, height, 0, nullptr)
                                     == GDAL_DATA_COVERAGE_STATUS_EMPTY;
            if (sparse[std::size_t(p)])
                counts[fill] += quint64(width) * quint64(height);
        }
        for (int r = int(top); r < top + height && r < file.rowsHeld; ++r) {
            if (stopped(file.stop))
                return false;
            for (int p = 0; p < parts; ++p) {
                if (sparse[std::size_t(p)])
                    continue;
                const int left = p * partCols;
                const int width = std::min(partCols, cols - left);
                if (!std::exchange(blockChecked, true))
                    file.checkBlock(blockCols, blockRows);
                file.addDecoded(width);
                QElapsedTimer clock;
                clock.start();
                CPLErrorReset();
                if (GDALRasterIO(band, GF_Read, left, r, width, 1, buffer.data(), width, 1, GDT_Byte, 0, 0) != CE_None) {
                    file.failed.add(r, clock.elapsed());
                    unreadable(r);
                    break;
                }
                if (file.endsWithItsData && dataEnded()) {
                    file.rowsHeld = r;
                    return !stopped(file.stop);
                }
                for (int i = 0; i < width; ++i)
                    ++counts[buffer[std::size_t(i)]];
            }
        }
    }
    return !stopped(file.stop);
}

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
    GDALDriverH driver = GDALGetDatasetDriver(ds.handle());
    FileWalk file{path, cols, rows, stop, failed, pixelBudgetOf(path),
                  driver && qstrcmp(GDALGetDriverShortName(driver), "JPEG") == 0, rows};

    const GDALColorInterp firstInterp = bands == 1 ? GDALGetRasterColorInterpretation(GDALGetRasterBand(ds.handle(), 1))
                                                   : GCI_Undefined;
    if (bands == 1 && (firstInterp == GCI_GrayIndex || firstInterp == GCI_PaletteIndex)) {
        GDALRasterBandH band = GDALGetRasterBand(ds.handle(), 1);
        bool rgbTable = false;
        if (const std::optional<std::vector<Rgb>> palette = paletteOf(band, rgbTable)) {
            Counts values{};
            const auto unreadable = [&](int r) {
                if (rgbTable)
                    fail(path, QString("cannot read row %1: %2").arg(r).arg(CPLGetLastErrorMsg()));
            };
            if (countBand(band, file, values, unreadable)) {
                for (std::size_t v = 0; v < palette->size() && v < values.size(); ++v) {
                    const Rgb& c = (*palette)[v]; // values past the table have no colour
                    red[c.r] += values[v];
                    green[c.g] += values[v];
                    blue[c.b] += values[v];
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
            if (counts)
                countBand(band, file, *counts, [](int) {});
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

#include "Histograms/Files/RasterHistogramCounter.h"

#include "Common/GdalInput.h"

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

// One band's rows as bytes, row by row; false for a row GDAL cannot read.
class RowReader {
public:
    RowReader(GDALRasterBandH band, int cols) : m_band(band), m_cols(cols), m_row(std::size_t(cols)) {}
    bool read(int row)
    {
        return GDALRasterIO(m_band, GF_Read, 0, row, m_cols, 1, m_row.data(), m_cols, 1, GDT_Byte, 0, 0) == CE_None;
    }
    const std::vector<unsigned char>& bytes() const { return m_row; }

private:
    GDALRasterBandH m_band;
    int m_cols;
    std::vector<unsigned char> m_row;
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

    const GDALColorInterp firstInterp = bands == 1 ? GDALGetRasterColorInterpretation(GDALGetRasterBand(ds.handle(), 1))
                                                   : GCI_Undefined;
    if (bands == 1 && (firstInterp == GCI_GrayIndex || firstInterp == GCI_PaletteIndex)) {
        GDALRasterBandH band = GDALGetRasterBand(ds.handle(), 1);
        bool rgbTable = false;
        if (const std::optional<std::vector<Rgb>> palette = paletteOf(band, rgbTable)) {
            RowReader reader(band, cols);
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
            RowReader reader(band, cols);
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

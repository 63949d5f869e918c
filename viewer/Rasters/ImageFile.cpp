#include "Rasters/ImageFile.h"

#include "Common/LocalPath.h"
#include "Rasters/GdalSupport.h"
#include "Rasters/RasterConvertManager.h"
#include "Settings/ViewerState.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <gdal.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char* const kReadErrorTitle = "Raster read error";

// Where a band's bytes go in a BGRA pixel; a grey band fills blue, green and red; a band of
// no colour the image can show (a near infrared beside red, green and blue) is not drawn.
enum class Channel { Blue = 0, Green = 1, Red = 2, Alpha = 3, Grey, None };

// The channel of each band. A band that states red, green, blue or alpha goes there. In an
// image of three or more bands, the bands that state grey or nothing (a GeoTIFF written
// without the RGB photometric tag says grey for its first band and nothing for the others)
// take red, green and blue in band order, as every GIS draws them; in a smaller image such a
// band is grey.
std::vector<Channel> channelsOf(GDALDatasetH ds, int bands)
{
    std::vector<Channel> channels(size_t(std::max(bands, 0)), Channel::Grey);
    bool taken[4] = {false, false, false, false};
    for (int b = 1; b <= bands; ++b) {
        Channel& channel = channels[size_t(b - 1)];
        switch (GDALGetRasterColorInterpretation(GDALGetRasterBand(ds, b))) {
        case GCI_RedBand: channel = Channel::Red; break;
        case GCI_GreenBand: channel = Channel::Green; break;
        case GCI_BlueBand: channel = Channel::Blue; break;
        case GCI_AlphaBand: channel = Channel::Alpha; break;
        default: continue;
        }
        taken[int(channel)] = true;
    }
    if (bands < 3)
        return channels;
    for (Channel& channel : channels) {
        if (channel != Channel::Grey)
            continue;
        channel = Channel::None;
        for (Channel free : {Channel::Red, Channel::Green, Channel::Blue})
            if (!taken[int(free)]) {
                channel = free;
                taken[int(free)] = true;
                break;
            }
    }
    return channels;
}

// Sets the fourth byte of each four-byte pixel to 255, sixteen bytes at a time where the
// processor has them (a loop over the single bytes costs a tenth of a tile's read).
void makeOpaque(unsigned char* bytes, size_t pixels)
{
    constexpr std::uint32_t kFourthByte = std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i fourthBytes = _mm_set1_epi32(int(kFourthByte));
    for (; i + 4 <= pixels; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(bytes + i * 4);
        _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), fourthBytes));
    }
#endif
    for (; i < pixels; ++i) {
        std::uint32_t pixel;
        std::memcpy(&pixel, bytes + i * 4, 4);
        pixel |= kFourthByte;
        std::memcpy(bytes + i * 4, &pixel, 4);
    }
}

// Swaps the first and third byte of each four-byte pixel (red and blue), sixteen bytes at
// a time where the processor has them.
void swapRedAndBlue(unsigned char* bytes, size_t pixels)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i middle = _mm_set1_epi32(int(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    for (; i + 4 <= pixels; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(bytes + i * 4);
        const __m128i v = _mm_loadu_si128(at);
        const __m128i outer = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 16),
                                           _mm_and_si128(_mm_srli_epi32(v, 16), low));
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(v, middle), outer));
    }
#endif
    for (; i < pixels; ++i)
        std::swap(bytes[i * 4], bytes[i * 4 + 2]);
}

} // namespace

bool ImageFile::makePalette(void* bandHandle, std::vector<SRGBA>& palette)
{
    GDALRasterBandH band = GDALRasterBandH(bandHandle);
    palette.assign(256, SRGBA(0, 0, 0, 0));
    const GDALColorInterp interp = GDALGetRasterColorInterpretation(band);
    if (interp == GCI_GrayIndex) {
        for (int i = 0; i < 256; ++i)
            palette[i] = SRGBA(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 255);
        return true;
    }
    GDALColorTableH table = interp == GCI_PaletteIndex ? GDALGetRasterColorTable(band) : nullptr;
    if (!table)
        return false;
    const GDALPaletteInterp palInterp = GDALGetPaletteInterpretation(table);
    if (palInterp != GPI_Gray && palInterp != GPI_RGB && palInterp != GPI_CMYK)
        return false;
    const int n = std::min(GDALGetColorEntryCount(table), 256);
    auto byte = [](int v) { return std::uint8_t(std::clamp(v, 0, 255)); };
    for (int i = 0; i < n; ++i) {
        const GDALColorEntry* e = GDALGetColorEntry(table, i);
        if (!e)
            continue;
        if (palInterp == GPI_Gray) {
            palette[i] = SRGBA(byte(e->c1), byte(e->c1), byte(e->c1), 255);
        } else if (palInterp == GPI_RGB) {
            palette[i] = SRGBA(byte(e->c1), byte(e->c2), byte(e->c3), byte(e->c4));
        } else {
            const int k = e->c4;
            if (k == 255)
                palette[i] = SRGBA(byte(255 - e->c1), byte(255 - e->c2), byte(255 - e->c3), 255);
            else
                palette[i] = SRGBA(byte((255 - e->c1) * (255 - k) / 255), byte((255 - e->c2) * (255 - k) / 255),
                                   byte((255 - e->c3) * (255 - k) / 255), 255);
        }
    }
    return true;
}

ImageFile::ImageFile(const QString& entry, RasterConvertManager* histograms) : m_entry(entry), m_histograms(histograms)
{
    Init();
}

ImageFile::~ImageFile()
{
    closeFeedDataset();
}

void ImageFile::Init()
{
    m_geometry = Geometry();
    SDoubleBBox_init(m_geometry.box);
}

void ImageFile::closeFeedDataset()
{
    if (m_feedDs) {
        GDALClose(GDALDatasetH(m_feedDs));
        m_feedDs = nullptr;
    }
}

void ImageFile::releaseResources()
{
    QMutexLocker lock(&m_lock);
    closeFeedDataset();
}

void ImageFile::SetFileName(const QString& fileName)
{
    QMutexLocker lock(&m_lock);
    m_geometry.fileName = fileName;
}

QString ImageFile::GetFileName() const
{
    QMutexLocker lock(&m_lock);
    return m_geometry.fileName;
}

TevStatus ImageFile::Reload(const QString& fileName, QString& errInfo)
{
    {
        QMutexLocker lock(&m_lock);
        closeFeedDataset();
        Init();
        m_geometry.fileName = fileName;
    }
    m_readErrorReported = false;
    return Open(fileName, errInfo);
}

TevStatus ImageFile::Open(const QString& fileName, QString& errInfo)
{
    if (!LocalPath::exists(fileName)) {
        errInfo = QStringLiteral("File ") + fileName + QStringLiteral("\ndoes not exist.");
        return tvError;
    }
    SetFileName(fileName);
    Gdal::QuietErrors quiet;
    Gdal::Dataset ds(fileName);
    if (!ds) {
        errInfo = QStringLiteral("GDALOpen failed - %1\n%2\n").arg(CPLGetLastErrorNo()).arg(ds.why());
        return tvError;
    }
    Geometry g;
    g.fileName = fileName;
    CPLErrorReset();
    if (GDALGetGeoTransform(ds.handle(), g.geoTransform) != CE_None) {
        errInfo = QStringLiteral("File ") + fileName + QStringLiteral("\nis not georeferenced.\n")
                + QString::fromUtf8(CPLGetLastErrorMsg());
        return tvError;
    }
    g.cols = GDALGetRasterXSize(ds.handle());
    g.rows = GDALGetRasterYSize(ds.handle());
    g.bands = GDALGetRasterCount(ds.handle());
    if (g.cols <= 0 || g.rows <= 0 || g.bands <= 0) {
        errInfo = QString::asprintf("Zerowe dane: Col:%d, Row:%d, Band:%d", g.cols, g.rows, g.bands);
        return tvError;
    }
    if (g.bands == 1 && !makePalette(GDALGetRasterBand(ds.handle(), 1), g.palette)) {
        errInfo = QStringLiteral("Raster data model not supported.");
        return tvError;
    }
    for (int b = 1; b <= g.bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds.handle(), b);
        g.scales.push_back(scaleOf(band, g.bands == 1 && GDALGetRasterColorInterpretation(band) == GCI_PaletteIndex));
        g.anyWide = g.anyWide || g.scales.back().wide;
    }
    // Placed at once against the origin the views have; without one the image waits, drawn
    // nowhere, until the origin is decided (see place()).
    if (appstate.coordInfo.isGOSet())
        placeAgainst(g, appstate.coordInfo.GetOriginX(), appstate.coordInfo.GetOriginY());
    g.opened = true;
    ds.close();
    {
        QMutexLocker lock(&m_lock);
        closeFeedDataset();
        m_geometry = std::move(g);
    }
    if (m_histograms)
        m_histograms->requestHistogram(fileName);
    errInfo = ds.withoutSystem();
    return tvSuccess;
}

void ImageFile::placeAgainst(Geometry& g, double ox, double oy)
{
    const double* t = g.geoTransform;
    std::fill(std::begin(g.toLocal.m_Matrix), std::end(g.toLocal.m_Matrix), 0.0);
    g.toLocal.m_Matrix[0] = t[1];
    g.toLocal.m_Matrix[1] = t[4];
    g.toLocal.m_Matrix[4] = t[2];
    g.toLocal.m_Matrix[5] = t[5];
    g.toLocal.m_Matrix[10] = 1.0;
    g.toLocal.m_Matrix[12] = t[0] - ox;
    g.toLocal.m_Matrix[13] = t[3] - oy;
    g.toLocal.m_Matrix[15] = 1.0;
    g.toPixels = g.toLocal.GetInverted();
    // North-up rasters have a negative pixel height: the box keeps its minima below its maxima.
    const double x0 = t[0] - ox, x1 = x0 + g.cols * t[1];
    const double y0 = t[3] - oy, y1 = y0 + g.rows * t[5];
    g.box.m_XMin = std::min(x0, x1);
    g.box.m_XMax = std::max(x0, x1);
    g.box.m_YMin = std::min(y0, y1);
    g.box.m_YMax = std::max(y0, y1);
    g.box.m_ZMin = -1.0;
    g.box.m_ZMax = 1.0;
    g.placed = true;
}

bool ImageFile::isPlaced() const
{
    QMutexLocker lock(&m_lock);
    return m_geometry.placed;
}

bool ImageFile::place()
{
    QMutexLocker lock(&m_lock);
    Geometry& g = m_geometry;
    if (!g.opened)
        return false;
    if (g.placed)
        return true;
    const CoordsysInfo& coords = appstate.coordInfo;
    if (!coords.isGOSet())
        return false;
    placeAgainst(g, coords.GetOriginX(), coords.GetOriginY());
    return true;
}

std::optional<std::pair<double, double>> ImageFile::corner() const
{
    QMutexLocker lock(&m_lock);
    if (!m_geometry.opened)
        return std::nullopt;
    return std::make_pair(m_geometry.geoTransform[0], m_geometry.geoTransform[3]);
}

ImageFile::BandScale ImageFile::scaleOf(void* bandHandle, bool paletteIndex)
{
    GDALRasterBandH band = GDALRasterBandH(bandHandle);
    BandScale s;
    // Palette indices are looked up, never scaled.
    if (GDALGetRasterDataType(band) == GDT_Byte || paletteIndex)
        return s;
    s.wide = true;
    // The minimum and maximum as the file or its statistics state them, else as GDAL finds
    // them (from an overview or a sample where it can: the scale need not be exact).
    int haveMin = 0, haveMax = 0;
    double minMax[2] = {GDALGetRasterMinimum(band, &haveMin), GDALGetRasterMaximum(band, &haveMax)};
    if (!haveMin || !haveMax) {
        minMax[0] = minMax[1] = std::nan("");
        GDALComputeRasterMinMax(band, TRUE, minMax);
    }
    s.min = minMax[0];
    s.max = minMax[1];
    if (std::isfinite(s.min) && std::isfinite(s.max) && s.max > s.min)
        return s;
    // One value throughout (or none found): an integer band is drawn on its type's whole
    // range from 0, so a flat 16-bit band looks as its 8-bit copy; a real one as 0..1.
    const GDALDataType type = GDALGetRasterDataType(band);
    s.min = 0.0;
    s.max = GDALDataTypeIsFloating(type) ? 1.0
                                         : std::ldexp(1.0, GDALGetDataTypeSizeBits(type) - (GDALDataTypeIsSigned(type) ? 1 : 0)) - 1.0;
    return s;
}

bool ImageFile::readBand(void* bandHandle, const BandScale& scale, const Gdal::Window& window, unsigned char* out,
                         int w, int h, long pixelSpace)
{
    GDALRasterBandH band = GDALRasterBandH(bandHandle);
    if (!scale.wide)
        return window.read(band, out, w, h, pixelSpace, pixelSpace * w);
    const size_t n = size_t(w) * h;
    m_values.resize(n);
    if (!window.readValues(band, m_values.data(), w, h))
        return false;
    const float min = float(scale.min);
    const float factor = float(255.0 / (scale.max - scale.min));
    for (size_t i = 0; i < n; ++i) {
        const float v = (m_values[i] - min) * factor + 0.5f;
        // Not a number (a float band's gaps) is drawn as the minimum.
        out[i * pixelSpace] = v >= 255.0f ? 255 : v > 0.0f ? std::uint8_t(v) : 0;
    }
    return true;
}

bool ImageFile::getBoundBox(SDoubleBBox& bbox)
{
    QMutexLocker lock(&m_lock);
    bbox = m_geometry.box;
    return m_geometry.placed;
}

CMatrix3d ImageFile::GetTransformationMatrix()
{
    QMutexLocker lock(&m_lock);
    return m_geometry.toLocal;
}

int ImageFile::getWidth()
{
    QMutexLocker lock(&m_lock);
    return m_geometry.cols;
}

int ImageFile::getHeight()
{
    QMutexLocker lock(&m_lock);
    return m_geometry.rows;
}

bool ImageFile::reset(const SDoubleRect& range, double p, CMatrix3d& pixelsToGlobal, TileCoords&)
{
    m_blockReady = false;
    m_visibleinCurrView = false;
    if (!(p > 0.0) || !std::isfinite(p))
        return false;
    QMutexLocker lock(&m_lock);
    const Geometry& g = m_geometry;
    if (!g.opened || !g.placed)
        return false;

    // The image's extent in local coordinates, and whether the range touches it.
    double ix0 = HUGE_VAL, ix1 = -HUGE_VAL, iy0 = HUGE_VAL, iy1 = -HUGE_VAL;
    for (double c : {0.0, double(g.cols)})
        for (double r : {0.0, double(g.rows)}) {
            const CVector3d l = g.toLocal * CVector3d(c, r, 0.0);
            ix0 = std::min(ix0, l.m_X);
            ix1 = std::max(ix1, l.m_X);
            iy0 = std::min(iy0, l.m_Y);
            iy1 = std::max(iy1, l.m_Y);
        }
    m_visibleinCurrView = ix0 < range.m_XMax && iy0 < range.m_YMax && ix1 > range.m_XMin && iy1 > range.m_YMin;
    if (!m_visibleinCurrView)
        return false;

    // The block covers the part of the range over the image, on the range's pixel grid, so
    // that one block pixel is exactly one pixel of the caller.
    const double x0 = range.m_XMin + std::floor((std::max(ix0, range.m_XMin) - range.m_XMin) / p) * p;
    const double x1 = range.m_XMin + std::ceil((std::min(ix1, range.m_XMax) - range.m_XMin) / p) * p;
    const double yTop = range.m_YMax - std::floor((range.m_YMax - std::min(iy1, range.m_YMax)) / p) * p;
    const double yBottom = range.m_YMax - std::ceil((range.m_YMax - std::max(iy0, range.m_YMin)) / p) * p;
    const double blockCols = std::round((x1 - x0) / p);
    const double blockRows = std::round((yTop - yBottom) / p);
    if (blockCols < 1 || blockRows < 1 || blockCols > kMaxBlockEdge || blockRows > kMaxBlockEdge)
        return false;

    // The source window under the block, in image pixels, within the image.
    double c0 = HUGE_VAL, c1 = -HUGE_VAL, r0 = HUGE_VAL, r1 = -HUGE_VAL;
    for (double x : {x0, x1})
        for (double y : {yBottom, yTop}) {
            const CVector3d px = g.toPixels * CVector3d(x, y, 0.0);
            c0 = std::min(c0, px.m_X);
            c1 = std::max(c1, px.m_X);
            r0 = std::min(r0, px.m_Y);
            r1 = std::max(r1, px.m_Y);
        }
    c0 = std::max(c0, 0.0);
    r0 = std::max(r0, 0.0);
    c1 = std::min(c1, double(g.cols));
    r1 = std::min(r1, double(g.rows));
    if (!(c1 > c0) || !(r1 > r0))
        return false;

    if (!m_feedDs) {
        Gdal::QuietErrors quiet;
        Gdal::Dataset ds(g.fileName);
        if (!ds) {
            reportReadFailure(ds.why());
            return false;
        }
        m_feedDs = ds.release();
    }
    m_dispPixCols = int(blockCols);
    m_dispPixRows = int(blockRows);
    std::fill(std::begin(pixelsToGlobal.m_Matrix), std::end(pixelsToGlobal.m_Matrix), 0.0);
    pixelsToGlobal.m_Matrix[0] = p;
    pixelsToGlobal.m_Matrix[5] = -p;
    pixelsToGlobal.m_Matrix[10] = 1.0;
    pixelsToGlobal.m_Matrix[15] = 1.0;
    pixelsToGlobal.m_Matrix[12] = x0;
    pixelsToGlobal.m_Matrix[13] = yTop;
    m_blockReady = readBlock(m_feedDs, g, c0, r0, c1 - c0, r1 - r0);
    return m_blockReady;
}

namespace {

// The whole numbers by which a block of w x h pixels enlarges the image pixels of the
// window, when the window lies on whole pixels and each of them becomes kx x ky block
// pixels (at least one of them more than 1); false otherwise.
bool wholeEnlargement(double x, double y, double srcW, double srcH, int w, int h, int& kx, int& ky)
{
    for (double v : {x, y, srcW, srcH})
        if (v != std::floor(v))
            return false;
    if (srcW < 1 || srcH < 1 || srcW > w || srcH > h)
        return false;
    const int cols = int(srcW), rows = int(srcH);
    if (w % cols != 0 || h % rows != 0)
        return false;
    kx = w / cols;
    ky = h / rows;
    return kx > 1 || ky > 1;
}

// Repeats each of the cols x rows source pixels kx times along its row and each row ky times.
void enlarge(const SRGBA* source, int cols, int rows, int kx, int ky, SRGBA* block)
{
    const size_t w = size_t(cols) * kx;
    for (int r = 0; r < rows; ++r) {
        const std::uint32_t* in = reinterpret_cast<const std::uint32_t*>(source + size_t(r) * cols);
        SRGBA* first = block + size_t(r) * ky * w;
        std::uint32_t* out = reinterpret_cast<std::uint32_t*>(first);
        if (kx == 2) {
            for (int c = 0; c < cols; ++c)
                out[2 * c] = out[2 * c + 1] = in[c];
        } else {
            for (int c = 0; c < cols; ++c)
                std::fill_n(out + size_t(c) * kx, kx, in[c]);
        }
        for (int i = 1; i < ky; ++i)
            std::memcpy(first + i * w, first, w * sizeof(SRGBA));
    }
}

} // namespace

bool ImageFile::readBlock(void* feedDs, const Geometry& g, double srcX, double srcY, double srcW, double srcH)
{
    const int w = m_dispPixCols;
    const int h = m_dispPixRows;
    const Gdal::Window window(srcX, srcY, srcW, srcH, g.cols, g.rows);
    // A block that enlarges whole image pixels a whole number of times is read at the
    // image's own size and each pixel repeated: the nearest pixel GDAL would pick for each
    // block pixel is that one, and its enlarging read goes a byte at a time, several times
    // slower than reading and repeating.
    int kx = 1, ky = 1;
    if (wholeEnlargement(srcX, srcY, srcW, srcH, w, h, kx, ky)) {
        const int cols = w / kx, rows = h / ky;
        if (!readPixels(feedDs, g, window, m_source, cols, rows))
            return false;
        m_block.pixels.resize(size_t(w) * h);
        enlarge(m_source.pixels.data(), cols, rows, kx, ky, m_block.pixels.data());
        m_block.opaque = m_source.opaque == m_source.pixels.size() ? m_block.pixels.size() : 0;
        return true;
    }
    return readPixels(feedDs, g, window, m_block, w, h);
}

bool ImageFile::readPixels(void* feedDs, const Geometry& g, const Gdal::Window& window, Pixels& into, int w, int h)
{
    // Every byte of the pixels is written below, or is a fourth byte already 255 for an
    // opaque image; only the band by band read starts from zeros.
    std::vector<SRGBA>& pixels = into.pixels;
    pixels.resize(size_t(w) * h);
    into.opaque = std::min(into.opaque, pixels.size()); // pixels added by resize are zero
    auto* bytes = reinterpret_cast<unsigned char*>(pixels.data());
    GDALDatasetH ds = GDALDatasetH(feedDs);
    Gdal::QuietErrors quiet;

    if (g.bands == 1) {
        m_buffer.resize(size_t(w) * h);
        if (!readBand(GDALGetRasterBand(ds, 1), g.scales[0], window, m_buffer.data(), w, h, 1)) {
            reportReadFailure(QStringLiteral("Cannot read the band\n") + QString::fromUtf8(CPLGetLastErrorMsg()));
            return false;
        }
        into.opaque = 0;
        for (size_t i = 0; i < m_buffer.size(); ++i) {
            const SRGBA& c = g.palette[m_buffer[i]];
            unsigned char* px = bytes + i * 4;
            px[0] = c.b;
            px[1] = c.g;
            px[2] = c.r;
            px[3] = c.a;
        }
        return true;
    }

    // Bands that fill blue, green, red (and alpha) once each are read in one go.
    const std::vector<Channel> channels = channelsOf(ds, g.bands);
    int bandAt[4] = {0, 0, 0, 0};
    int filled = 0;
    bool alpha = false;
    for (int b = 1; b <= g.bands && b <= 4; ++b) {
        const Channel channel = channels[size_t(b - 1)];
        if (channel == Channel::Grey || channel == Channel::None || bandAt[int(channel)] != 0)
            break;
        bandAt[int(channel)] = b;
        ++filled;
        alpha = alpha || channel == Channel::Alpha;
    }
    if (filled == g.bands && bandAt[0] && bandAt[1] && bandAt[2] && !g.anyWide) {
        if (alpha)
            into.opaque = 0; // before the read, which writes the fourth bytes
        // GDAL shrinks full-resolution blocks 5-9 % slower with the bands in reverse order:
        // a red, green, blue image without overviews is then read in its own order, and red
        // and blue are swapped after.
        const bool fileOrder = bandAt[0] == 3 && bandAt[1] == 2 && bandAt[2] == 1 && window.shrinks(w, h)
                               && GDALGetOverviewCount(GDALGetRasterBand(ds, 1)) == 0;
        int inFileOrder[4] = {1, 2, 3, bandAt[3]};
        if (!window.read(ds, filled, fileOrder ? inFileOrder : bandAt, bytes, w, h, 4, long(w) * 4, 1)) {
            reportReadFailure(QStringLiteral("Cannot read the raster\n") + QString::fromUtf8(CPLGetLastErrorMsg()));
            return false;
        }
        if (fileOrder)
            swapRedAndBlue(bytes, pixels.size());
        // Without alpha the read wrote the colour bytes only.
        if (!alpha && into.opaque < pixels.size()) {
            makeOpaque(bytes + into.opaque * 4, pixels.size() - into.opaque);
            into.opaque = pixels.size();
        }
        return true;
    }

    std::fill(pixels.begin(), pixels.end(), SRGBA(0, 0, 0, 0));
    into.opaque = 0;
    alpha = false;
    for (int b = 1; b <= g.bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b);
        const Channel channel = channels[size_t(b - 1)];
        if (channel == Channel::None)
            continue;
        const int offset = channel == Channel::Grey ? 0 : int(channel);
        if (!readBand(band, g.scales[size_t(b - 1)], window, bytes + offset, w, h, 4)) {
            reportReadFailure(QStringLiteral("Cannot read band %1 of %2\n").arg(b).arg(g.bands)
                              + QString::fromUtf8(CPLGetLastErrorMsg()));
            return false;
        }
        if (channel == Channel::Alpha)
            alpha = true;
        if (channel == Channel::Grey)
            for (size_t i = 0; i < pixels.size(); ++i)
                bytes[i * 4 + 1] = bytes[i * 4 + 2] = bytes[i * 4];
    }
    if (!alpha) {
        makeOpaque(bytes, pixels.size());
        into.opaque = pixels.size();
    }
    return true;
}

void ImageFile::reportReadFailure(const QString& text)
{
    if (!m_readErrorReported.exchange(true))
        emit readFailed(QString::fromUtf8(kReadErrorTitle), text);
}

bool ImageFile::getPixels(SIntRect& rect, SRGBA*& pixels)
{
    if (!m_visibleinCurrView || !m_blockReady)
        return false;
    rect = SIntRect{0, 0, m_dispPixCols, m_dispPixRows};
    pixels = m_block.pixels.data();
    return true;
}

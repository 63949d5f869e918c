#include "Rasters/ImageFile.h"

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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char* const kReadErrorTitle = "Błąd odczytu rastra";

// Where a band's bytes go in a BGRA pixel; a grey band fills blue, green and red.
enum class Channel { Blue = 0, Green = 1, Red = 2, Alpha = 3, Grey };

Channel channelOf(GDALColorInterp interp)
{
    switch (interp) {
    case GCI_RedBand:
        return Channel::Red;
    case GCI_GreenBand:
        return Channel::Green;
    case GCI_AlphaBand:
        return Channel::Alpha;
    case GCI_GrayIndex:
        return Channel::Grey;
    default:
        return Channel::Blue;
    }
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
    if (!QFileInfo::exists(fileName)) {
        errInfo = QStringLiteral("File ") + fileName + QStringLiteral("\ndoes not exist.");
        return tvError;
    }
    SetFileName(fileName);
    Gdal::QuietErrors quiet;
    Gdal::Dataset ds(fileName);
    if (!ds) {
        errInfo = QString::asprintf("GDALOpen failed - %d\n%s\n", CPLGetLastErrorNo(), CPLGetLastErrorMsg());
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
    const double* t = g.geoTransform;
    if (!appstate.coordInfo.isGOSet())
        appstate.coordInfo.SetOrigin(t[0], t[3], 0.0);
    const double ox = appstate.coordInfo.GetOriginX();
    const double oy = appstate.coordInfo.GetOriginY();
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
    g.opened = true;
    ds.close();
    {
        QMutexLocker lock(&m_lock);
        closeFeedDataset();
        m_geometry = std::move(g);
    }
    if (m_histograms)
        m_histograms->requestHistogram(fileName);
    return tvSuccess;
}

bool ImageFile::getBoundBox(SDoubleBBox& bbox)
{
    QMutexLocker lock(&m_lock);
    bbox = m_geometry.box;
    return true;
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
    if (!g.opened)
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
            reportReadFailure(QString::fromUtf8(CPLGetLastErrorMsg()));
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

bool ImageFile::readBlock(void* feedDs, const Geometry& g, double srcX, double srcY, double srcW, double srcH)
{
    const int w = m_dispPixCols;
    const int h = m_dispPixRows;
    // Every byte of the block is written below, or is a fourth byte already 255 for an
    // opaque image; only the band by band read starts from zeros.
    m_pixels.resize(size_t(w) * h);
    m_opaquePixels = std::min(m_opaquePixels, m_pixels.size()); // pixels added by resize are zero
    auto* bytes = reinterpret_cast<unsigned char*>(m_pixels.data());
    GDALDatasetH ds = GDALDatasetH(feedDs);
    Gdal::QuietErrors quiet;
    Gdal::Window window(srcX, srcY, srcW, srcH, g.cols, g.rows);

    if (g.bands == 1) {
        m_buffer.resize(size_t(w) * h);
        if (!window.read(GDALGetRasterBand(ds, 1), m_buffer.data(), w, h, 1, w)) {
            reportReadFailure(QStringLiteral("Błąd odczytu kanału\n") + QString::fromUtf8(CPLGetLastErrorMsg()));
            return false;
        }
        m_opaquePixels = 0;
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
    int bandAt[4] = {0, 0, 0, 0};
    int filled = 0;
    bool alpha = false;
    for (int b = 1; b <= g.bands && b <= 4; ++b) {
        const Channel channel = channelOf(GDALGetRasterColorInterpretation(GDALGetRasterBand(ds, b)));
        if (channel == Channel::Grey || bandAt[int(channel)] != 0)
            break;
        bandAt[int(channel)] = b;
        ++filled;
        alpha = alpha || channel == Channel::Alpha;
    }
    if (filled == g.bands && bandAt[0] && bandAt[1] && bandAt[2]) {
        if (alpha)
            m_opaquePixels = 0; // before the read, which writes the fourth bytes
        if (!window.read(ds, filled, bandAt, bytes, w, h, 4, long(w) * 4, 1)) {
            reportReadFailure(QStringLiteral("Błąd odczytu rastra\n") + QString::fromUtf8(CPLGetLastErrorMsg()));
            return false;
        }
        // Without alpha the read wrote the colour bytes only.
        if (!alpha && m_opaquePixels < m_pixels.size()) {
            makeOpaque(bytes + m_opaquePixels * 4, m_pixels.size() - m_opaquePixels);
            m_opaquePixels = m_pixels.size();
        }
        return true;
    }

    std::fill(m_pixels.begin(), m_pixels.end(), SRGBA(0, 0, 0, 0));
    m_opaquePixels = 0;
    alpha = false;
    for (int b = 1; b <= g.bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b);
        const Channel channel = channelOf(GDALGetRasterColorInterpretation(band));
        const int offset = channel == Channel::Grey ? 0 : int(channel);
        if (!window.read(band, bytes + offset, w, h, 4, size_t(w) * 4)) {
            reportReadFailure(QStringLiteral("Błąd odczytu kanału numer %1 z %2\n").arg(b).arg(g.bands)
                              + QString::fromUtf8(CPLGetLastErrorMsg()));
            return false;
        }
        if (channel == Channel::Alpha)
            alpha = true;
        if (channel == Channel::Grey)
            for (size_t i = 0; i < m_pixels.size(); ++i)
                bytes[i * 4 + 1] = bytes[i * 4 + 2] = bytes[i * 4];
    }
    if (!alpha) {
        makeOpaque(bytes, m_pixels.size());
        m_opaquePixels = m_pixels.size();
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
    pixels = m_pixels.data();
    return true;
}

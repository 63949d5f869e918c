#include "Histograms/DensityGeoTiff.h"

#include "Common/LocalPath.h"
#include "Common/ProjContext.h"
#include "fileio/SafeFileWriter.h"

#include <QFile>

#include <geotiffio.h>
#include <xtiffio.h>
#include <proj.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// libtiff's file, over the writer: it appends, and seeks back to patch the header and the
// directory offsets; a seek past the end leaves zeros, as a file does. Nothing is read back.
tmsize_t sinkWrite(thandle_t handle, void* data, tmsize_t size)
{
    auto& sink = *static_cast<DensityGeoTiff::Sink*>(handle);
    try {
        SafeFileWriter& out = sink.out;
        const std::vector<char> zeros(std::size_t(std::max<std::uint64_t>(sink.at, out.position()) - out.position()), 0);
        if (!zeros.empty())
            out.write(zeros.data(), zeros.size());
        const auto* bytes = static_cast<const char*>(data);
        const std::uint64_t overlap = std::min<std::uint64_t>(std::uint64_t(size), out.position() - sink.at);
        if (overlap > 0)
            out.writeAt(sink.at, bytes, std::size_t(overlap));
        if (std::uint64_t(size) > overlap)
            out.write(bytes + overlap, std::size_t(std::uint64_t(size) - overlap));
        sink.at += std::uint64_t(size);
        return size;
    } catch (const SafeFileWriter::Error& e) {
        if (sink.error.empty())
            sink.error = e.reason();
        return -1;
    }
}

tmsize_t sinkRead(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t sinkSeek(thandle_t handle, toff_t offset, int whence)
{
    auto& sink = *static_cast<DensityGeoTiff::Sink*>(handle);
    if (whence == SEEK_SET)
        sink.at = offset;
    else if (whence == SEEK_CUR)
        sink.at += offset;
    else if (whence == SEEK_END)
        sink.at = sink.out.position() + offset;
    return sink.at;
}

int sinkClose(thandle_t)
{
    return 0;
}

toff_t sinkSize(thandle_t handle)
{
    return static_cast<DensityGeoTiff::Sink*>(handle)->out.position();
}

int sinkMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void sinkUnmap(thandle_t, void*, toff_t) {}

} // namespace

bool DensityGeoTiff::fitsClassicTiff(const SDensityGrid& grid, std::uint32_t rows)
{
    // Room for the tags and the strip tables besides the pixels.
    constexpr double kLimit = 4294967295.0 - (64u << 20);
    return (double(grid.width) + kLegendWidth) * kBytesPerPixel * double(rows) < kLimit;
}

bool isGeographicEpsg(int epsg)
{
    const ProjContextPtr context = makeProjContext();
    if (!context)
        return false;
    PJ* crs = proj_create_from_database(context.get(), "EPSG", std::to_string(epsg).c_str(), PJ_CATEGORY_CRS, 0,
                                        nullptr);
    bool geographic = false;
    if (crs) {
        const PJ_TYPE type = proj_get_type(crs);
        geographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
        proj_destroy(crs);
    }
    return geographic;
}

DensityGeoTiff::DensityGeoTiff(SafeFileWriter& out, const SDensityGrid& grid, std::uint32_t rows, int epsg)
    : m_path(LocalPath::fromBytes(out.targetPath().c_str()))
    , m_sink(new Sink{out, 0, {}})
{
    // "w": a new classic TIFF; "b": big-endian; "m": never mapped (nothing is read back).
    m_tif = XTIFFClientOpen(out.targetPath().c_str(), "wbm", m_sink.get(), sinkRead, sinkWrite, sinkSeek, sinkClose,
                            sinkSize, sinkMap, sinkUnmap);
    if (!m_tif)
        fail("cannot create the file");
    const std::uint32_t columns = grid.width + kLegendWidth;
    TIFFSetField(m_tif, TIFFTAG_IMAGEWIDTH, columns);
    TIFFSetField(m_tif, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(m_tif, TIFFTAG_SAMPLESPERPIXEL, kBytesPerPixel);
    TIFFSetField(m_tif, TIFFTAG_BITSPERSAMPLE, 8);
    // The fourth sample is an alpha of its own (not premultiplied): 0 outside the grid and
    // the legend, 255 elsewhere.
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(m_tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(m_tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(m_tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // One pixel a cell: pixel (0, 0) is the top-left cell, its centre the tie point (the
    // raster is of points). The scales are positive as the format has them; rows go down.
    const double tie[6] = {0, 0, 0, grid.minX + grid.size / 2, grid.minY + grid.height * grid.size - grid.size / 2, 0};
    const double scale[3] = {grid.size, grid.size, 0};
    TIFFSetField(m_tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(m_tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    TIFFSetField(m_tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(m_tif, columns * kBytesPerPixel));

    GTIF* gtif = GTIFNew(m_tif);
    if (!gtif)
        fail("cannot set up the GeoTIFF keys");
    m_gtif = gtif;
    GTIFKeySet(gtif, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsPoint);
    if (epsg > 0) {
        if (isGeographicEpsg(epsg)) {
            GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelGeographic);
            GTIFKeySet(gtif, GeographicTypeGeoKey, TYPE_SHORT, 1, epsg);
            GTIFKeySet(gtif, GeogAngularUnitsGeoKey, TYPE_SHORT, 1, Angular_Degree);
        } else {
            GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelProjected);
            GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, epsg);
        }
    }
}

DensityGeoTiff::~DensityGeoTiff()
{
    if (m_gtif)
        GTIFFree(static_cast<GTIF*>(m_gtif));
    if (m_tif)
        XTIFFClose(m_tif);
}

void DensityGeoTiff::fail(const QString& what) const
{
    // A write the writer refused says why (a full disk), more than libtiff's own failure.
    const QString why = m_sink && !m_sink->error.empty() ? QString::fromUtf8(m_sink->error.c_str()) : what;
    throw std::runtime_error(("DensityGeoTiff - " + m_path + ": " + why).toStdString());
}

void DensityGeoTiff::writeRow(std::uint32_t r, const std::uint8_t* rgb)
{
    if (TIFFWriteScanline(m_tif, const_cast<std::uint8_t*>(rgb), r, 0) < 0)
        fail(QString("cannot write row %1").arg(r));
}

void DensityGeoTiff::close()
{
    if (!GTIFWriteKeys(static_cast<GTIF*>(m_gtif)))
        fail("cannot write the GeoTIFF keys");
    GTIFFree(static_cast<GTIF*>(m_gtif));
    m_gtif = nullptr;
    const bool written = TIFFWriteDirectory(m_tif) && TIFFFlush(m_tif);
    XTIFFClose(m_tif);
    m_tif = nullptr;
    if (!written || !m_sink->error.empty())
        fail("cannot write the image directory");
}

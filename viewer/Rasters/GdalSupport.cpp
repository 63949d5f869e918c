/*
 * Wraps GDAL handles and error handlers in scopes and reads fractional source windows into blocks.
 * A Window holds both the exact window and the whole pixels enclosing it; each read passes the two
 * together and resamples to the block's size.
 */
#include "Rasters/GdalSupport.h"

#include "Common/GdalInput.h"

#include <cpl_error.h>

#include <algorithm>
#include <cmath>

namespace Gdal {

void ensureDrivers()
{
    GdalInput::registerDrivers();
}

QuietErrors::QuietErrors()
{
    // Handlers form a stack for each thread, so these objects must be destroyed on their own
    // thread, in reverse order.
    CPLPushErrorHandler(CPLQuietErrorHandler);
}

QuietErrors::~QuietErrors()
{
    CPLPopErrorHandler();
}

Dataset::Dataset(const QString& path)
{
    ensureDrivers();
    ds = GdalInput::open(path, GdalInput::Kind::Raster, GDAL_OF_VERBOSE_ERROR, &m_why, &m_withoutSystem);
}

GDALDatasetH Dataset::release()
{
    // The caller now owns the handle and must close it; close() then finds null and does nothing.
    GDALDatasetH h = ds;
    ds = nullptr;
    return h;
}

void Dataset::close()
{
    if (ds) {
        GDALClose(ds);
        ds = nullptr;
    }
}

Window::Window(double x, double y, double w, double h, int imageCols, int imageRows) : x(x), y(y), w(w), h(h)
{
    col0 = std::clamp(int(std::floor(x)), 0, std::max(imageCols - 1, 0));
    row0 = std::clamp(int(std::floor(y)), 0, std::max(imageRows - 1, 0));
    // Rounded outwards to cover the fraction: x 10.5 and w 3 give col0 10 and cols 4, up to column
    // 14. The image needs at least one column and row, or the clamp's upper limit falls below 1.
    cols = std::clamp(int(std::ceil(x + w)) - col0, 1, imageCols - col0);
    rows = std::clamp(int(std::ceil(y + h)) - row0, 1, imageRows - row0);
}

GDALRasterIOExtraArg Window::extraArg() const
{
    GDALRasterIOExtraArg arg;
    INIT_RASTERIO_EXTRA_ARG(arg);
    // Makes GDAL sample by the fractional window below instead of the whole-pixel one.
    arg.bFloatingPointWindowValidity = TRUE;
    arg.dfXOff = x;
    arg.dfYOff = y;
    arg.dfXSize = w;
    arg.dfYSize = h;
    return arg;
}

bool Window::read(GDALRasterBandH band, void* block, int blockCols, int blockRows, long pixelSpace,
                  long lineSpace) const
{
    if (!band)
        return false;
    GDALRasterIOExtraArg arg = extraArg();
    // Clears older errors, so that the message read after a failure belongs to this read.
    CPLErrorReset();
    return GDALRasterIOEx(band, GF_Read, col0, row0, cols, rows, block, blockCols, blockRows, GDT_Byte, pixelSpace,
                          lineSpace, &arg)
           == CE_None;
}

bool Window::readValues(GDALRasterBandH band, float* block, int blockCols, int blockRows) const
{
    if (!band)
        return false;
    GDALRasterIOExtraArg arg = extraArg();
    CPLErrorReset();
    // Zero spacings make GDAL pack the floats without gaps.
    return GDALRasterIOEx(band, GF_Read, col0, row0, cols, rows, block, blockCols, blockRows, GDT_Float32, 0, 0, &arg)
           == CE_None;
}

bool Window::read(GDALDatasetH ds, int bandCount, int* bandMap, void* block, int blockCols, int blockRows,
                  long pixelSpace, long lineSpace, long bandSpace) const
{
    GDALRasterIOExtraArg arg = extraArg();
    CPLErrorReset();
    return GDALDatasetRasterIOEx(ds, GF_Read, col0, row0, cols, rows, block, blockCols, blockRows, GDT_Byte, bandCount,
                                 bandMap, pixelSpace, lineSpace, bandSpace, &arg)
           == CE_None;
}

} // namespace Gdal

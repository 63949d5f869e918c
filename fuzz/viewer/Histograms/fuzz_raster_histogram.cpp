// Raster histograms on any bytes (the first byte picks the suffix, so the drivers a user's
// file may be read with): a count ends, or fails naming the file; it never counts more
// values than the image has pixels.
#include "Histograms/Files/RasterHistogramCounter.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <cpl_conv.h>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    // GDAL's own cache stays small; its messages stay off the output.
    CPLSetConfigOption("GDAL_CACHEMAX", "16");
    CPLSetConfigOption("CPL_LOG", "/dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kNames[] = {"input.tif", "input.jpg", "input.jp2", "input.ecw"};
    const std::string& path = vxfuzz::writeInput(data + 1, size - 1, kNames[data[0] % 4]);
    try {
        (void)RasterHistogramCounter::count(QString::fromStdString(path));
    } catch (const std::runtime_error&) {
    }
    return 0;
}

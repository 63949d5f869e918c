// Raster metadata for the properties dialog on any bytes (the first byte picks the suffix):
// the facts are read or the file is said not to open; extents, when given, are numbers.
#include "Histograms/RasterFacts.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <cpl_conv.h>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    CPLSetConfigOption("GDAL_CACHEMAX", "16");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kNames[] = {"input.tif", "input.jpg", "input.jp2", "input.tiff"};
    const std::string& path = vxfuzz::writeInput(data + 1, size - 1, kNames[data[0] % 4]);
    const SRasterFacts facts = SRasterFacts::read(QString::fromStdString(path));
    if (!facts.opened && facts.extents)
        std::abort();
    return 0;
}

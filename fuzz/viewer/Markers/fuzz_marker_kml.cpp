// KML marker files on any bytes, read through GDAL's KML drivers only: a reading ends, keeps
// no marker it said it refused, and connects nowhere a document names ("PORT": the stage's).
#include "MarkerFuzzStage.h"
#include "support/QtFuzzSetup.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MarkerFuzzStage stage;
    const std::string path = MarkerFuzzStage::write(std::string(reinterpret_cast<const char*>(data), size), "input.kml");
    unsigned count = 0;
    const TevStatus status = stage.load(QString::fromStdString(path), count);
    if (status == tvError && count > 0)
        std::abort();
    return 0;
}

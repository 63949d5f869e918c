// Histogram files (".hist") on any bytes: a file reads whole or as nothing, never sized from
// the counts it claims; what it gives writes back and reads again with the same names.
#include "Histograms/Files/HistogramFile.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = vxfuzz::writeInput(data, size, "input.hist");
    const Histograms histograms = HistogramFile::read(QString::fromStdString(path));
    if (histograms.isEmpty())
        return 0;
    const QString again = QString::fromStdString(vxfuzz::scratchPath("again.hist"));
    HistogramFile::write(again, histograms);
    if (HistogramFile::read(again).keys() != histograms.keys())
        std::abort();
    return 0;
}

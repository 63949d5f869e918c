// Shapefile marker sets from one input: the bytes up to the first "\n====\n" are the .shp,
// up to the next the .shx index, the rest the .dbf table (each may be empty or missing its
// part). Read through GDAL's Shapefile driver only: a reading ends, whatever the headers
// claim.
#include "MarkerFuzzStage.h"
#include "support/QtFuzzSetup.h"

#include <QFile>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MarkerFuzzStage stage;
    const std::vector<std::string> parts = vxfuzz::splitInput(data, size, "\n====\n", 3);
    const char* const suffixes[] = {"input.shp", "input.shx", "input.dbf"};
    QString shp;
    for (int i = 0; i < 3; ++i) {
        const QString path = QString::fromStdString(vxfuzz::scratchPath(suffixes[i]));
        if (i == 0)
            shp = path;
        QFile::remove(path);
        if (i < int(parts.size()))
            MarkerFuzzStage::write(parts[size_t(i)], suffixes[i]);
    }
    unsigned count = 0;
    const TevStatus status = stage.load(shp, count);
    if (status == tvError && count > 0)
        std::abort();
    return 0;
}

// Marker text files (the first byte picks ".txt" or ".xyz") on any bytes: a reading ends,
// adds markers only from the blocks the file holds and reports what it skipped.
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
    if (size == 0)
        return 0;
    static MarkerFuzzStage stage;
    const std::string path = MarkerFuzzStage::write(std::string(reinterpret_cast<const char*>(data) + 1, size - 1),
                                                    data[0] % 2 ? "input.xyz" : "input.txt");
    unsigned count = 0;
    const TevStatus status = stage.load(QString::fromStdString(path), count);
    if (status == tvError && count > 0)
        std::abort();
    // Every marker takes at least one line.
    if (count > size)
        std::abort();
    return 0;
}

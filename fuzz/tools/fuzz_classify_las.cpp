// The automatic classification fed from a LAS file on any bytes, as vx_classify_las runs it:
// the file read, its points through the library's default sequence, the copy written with
// the classes. A file that lies must be refused naming it, never crash the library. One
// thread: the fuzzer runs beside others on a shared machine.
#include "ClassifyLas/LasClassificationJob.h"
#include "support/FuzzInput.h"

#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Read by the OpenMP runtime (clang's) when the library first asks it for its threads.
    setenv("OMP_NUM_THREADS", "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& input = vxfuzz::writeInput(data, size, "input.las");
    static const std::string output = vxfuzz::scratchPath("classified.las");
    try {
        LasClassificationJob job(input, output);
        (void)job.run();
    } catch (const std::exception&) {
    }
    return 0;
}

// vx_classify_las: classifies a LAS file with the library's default sequence and writes a
// copy with the new classes. Exit code 0 on success, 1 for wrong arguments, 2 when the job
// failed (the reason on standard error).

#include "LasClassificationJob.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

void printUsage()
{
    std::fprintf(stderr,
                 "usage: vx_classify_las [--mode N] in.las out.las\n"
                 "  N: 0 all classes (default), 1 ground, 2 ground and buildings, 3 buildings,\n"
                 "     4 buildings and vegetation, 5 vegetation\n");
}

} // namespace

int main(int argc, char** argv)
{
    int mode = ALL_CLASSES;
    std::string paths[2];
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mode" && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value.size() != 1 || value[0] < '0' || value[0] > '5') {
                printUsage();
                return 1;
            }
            mode = value[0] - '0';
        } else if (arg == "-h" || arg == "--help") {
            printUsage();
            return 0;
        } else if (pathCount < 2) {
            paths[pathCount++] = arg;
        } else {
            printUsage();
            return 1;
        }
    }
    if (pathCount != 2) {
        printUsage();
        return 1;
    }

    try {
        LasClassificationJob job(paths[0], paths[1], static_cast<Calculation_Mode>(mode));
        const LasClassificationResult r = job.run();
        std::printf("vx_classify_las: %llu points, %llu classes changed, written to %s\n",
                    static_cast<unsigned long long>(r.points),
                    static_cast<unsigned long long>(r.changed), paths[1].c_str());
        for (std::size_t c = 0; c < r.byClass.size(); ++c) {
            if (r.byClass[c] > 0)
                std::printf("  class %zu: %llu\n", c, static_cast<unsigned long long>(r.byClass[c]));
        }
        if (r.unstorable > 0)
            std::printf("  %llu points kept their class: the format cannot hold the new one\n",
                        static_cast<unsigned long long>(r.unstorable));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vx_classify_las: %s\n", e.what());
        return 2;
    }
}

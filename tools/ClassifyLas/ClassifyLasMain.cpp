// vx_classify_las: classifies a LAS file with the library's default sequence and writes a
// copy with the new classes. Exit code 0 on success (and for --help), 1 for wrong arguments
// (the usage on standard error), 2 when the job failed (the reason on standard error). The
// result goes to standard output; progress lines and warnings about the input (also with
// --quiet) to standard error; the classification library's own lines to the log category
// "vexal.classification" (QT_LOGGING_RULES shows them) but its warnings and errors to
// standard error.

#include "fileio/InterruptCleanup.h"
#include "fileio/NumberText.h"
#include "ClassifyLas/LasClassificationJob.h"
#include "Common/ClassificationLog.h"
#include "Common/Logging.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

void printUsage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: vx_classify_las [--mode N] [--quiet] in.las out.las\n"
                 "  Classifies the points of in.las automatically and writes a copy with the new\n"
                 "  classes to out.las (which must not be in.las).\n"
                 "  --mode N  0 all classes (default), 1 ground, 2 ground and buildings, 3 buildings,\n"
                 "            4 buildings and vegetation, 5 vegetation\n"
                 "  --quiet   no progress lines on standard error\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread: temporaries go on Ctrl+C, and a file-size limit fails a write
    // (named in its error) instead of ending the program.
    InterruptCleanup::install();
    NumberText::holdCLocale(); // as in every program, though nothing here sets the desktop's (NumberText.h)
    int mode = ALL_CLASSES;
    bool quiet = false;
    std::string paths[2];
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            printUsage(stdout);
            return 0;
        }
        if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--mode") {
            const std::string value = i + 1 < argc ? argv[++i] : "";
            if (value.size() != 1 || value[0] < '0' || value[0] > '5') {
                std::fprintf(stderr, "vx_classify_las: --mode takes 0 to 5, not \"%s\"\n", value.c_str());
                printUsage(stderr);
                return 1;
            }
            mode = value[0] - '0';
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "vx_classify_las: unknown option %s\n", arg.c_str());
            printUsage(stderr);
            return 1;
        } else if (pathCount < 2) {
            paths[pathCount++] = arg;
        } else {
            std::fprintf(stderr, "vx_classify_las: one input and one output file, not more\n");
            printUsage(stderr);
            return 1;
        }
    }
    if (pathCount != 2) {
        printUsage(stderr);
        return 1;
    }

    quietDebugLines();
    quillant_set_message_sink(logClassificationLine);
    try {
        LasClassificationJob job(paths[0], paths[1], static_cast<Calculation_Mode>(mode));
        job.setWarnings([](const std::string& line) { std::fprintf(stderr, "vx_classify_las: WARNING: %s\n", line.c_str()); });
        if (!quiet)
            job.setProgress([](const std::string& line) { std::fprintf(stderr, "vx_classify_las: %s\n", line.c_str()); });
        const LasClassificationResult r = job.run();
        std::printf("vx_classify_las: %llu points, %llu classes changed, written to %s\n",
                    static_cast<unsigned long long>(r.points), static_cast<unsigned long long>(r.changed),
                    paths[1].c_str());
        for (std::size_t c = 0; c < r.byClass.size(); ++c) {
            if (r.byClass[c] > 0)
                std::printf("  class %zu (%s): %llu\n", c, lasClassName(static_cast<int>(c), r.pointFormat).c_str(),
                            static_cast<unsigned long long>(r.byClass[c]));
        }
        if (r.unstorable > 0)
            std::printf("  %llu points kept their class: the format cannot hold the new one\n",
                        static_cast<unsigned long long>(r.unstorable));
        return 0;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "vx_classify_las: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vx_classify_las: %s\n", e.what());
        return 2;
    }
}

// vx_sample_survey: writes the deterministic synthetic survey used as the bundled sample and
// as benchmark data.
#include "fileio/InterruptCleanup.h"
#include "fileio/NumberText.h"
#include "SampleSurvey/SampleSurveyGenerator.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: vx_sample_survey OUTPUT.las [--points N] [--seed S] [--format F] [--version 1.M]\n"
                 "  --points N   number of points (default 100000; suffixes k, M, G allowed)\n"
                 "  --seed S     seed of the scene (default 1): the same seed gives the same file\n"
                 "  --format F   LAS point format 0-10 (default 3)\n"
                 "  --version V  LAS version, e.g. 1.2 or 1.4 (default: the lowest that has the format)\n");
}

std::uint64_t parseCount(const std::string& text)
{
    // With "." as the point whatever the locale, as every number the programs read.
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc())
        throw std::invalid_argument("bad count \"" + text + "\"");
    double factor = 1;
    const std::string suffix(end, text.data() + text.size());
    if (suffix == "k" || suffix == "K")
        factor = 1e3;
    else if (suffix == "M" || suffix == "m")
        factor = 1e6;
    else if (suffix == "G" || suffix == "g")
        factor = 1e9;
    else if (!suffix.empty())
        throw std::invalid_argument("bad count \"" + text + "\"");
    // Also refuses NaN and counts no uint64 holds (converting those would be undefined).
    if (!(value >= 0 && value * factor < 1e18))
        throw std::invalid_argument("bad count \"" + text + "\"");
    return std::uint64_t(value * factor + 0.5);
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread: temporaries go on Ctrl+C, and a file-size limit fails a write
    // (named in its error) instead of ending the program.
    InterruptCleanup::install();
    NumberText::holdCLocale(); // as in every program, though nothing here sets the desktop's (NumberText.h)
    SampleSurveyOptions options;
    std::string output;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::invalid_argument(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--points")
                options.pointCount = parseCount(value());
            else if (arg == "--seed")
                options.seed = std::stoull(value());
            else if (arg == "--format")
                options.pointFormat = std::stoi(value());
            else if (arg == "--version") {
                const std::string v = value();
                if (v.size() != 3 || v[0] != '1' || v[1] != '.' || v[2] < '0' || v[2] > '4')
                    throw std::invalid_argument("bad version \"" + v + "\"");
                options.versionMinor = v[2] - '0';
            } else if (arg == "--help" || arg == "-h") {
                usage();
                return 0;
            } else if (!arg.empty() && arg[0] != '-' && output.empty())
                output = arg;
            else
                throw std::invalid_argument("unknown argument \"" + arg + "\"");
        }
        if (output.empty()) {
            usage();
            return 2;
        }
        std::uint64_t lastReport = 0;
        writeSampleSurvey(output, options, [&](std::uint64_t written) {
            if (written - lastReport >= 10'000'000) {
                std::fprintf(stderr, "%llu points\n", static_cast<unsigned long long>(written));
                lastReport = written;
            }
        });
        std::printf("%s: %llu points, format %d\n", output.c_str(), static_cast<unsigned long long>(options.pointCount),
                    options.pointFormat);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vx_sample_survey: %s\n", e.what());
        return 1;
    }
}

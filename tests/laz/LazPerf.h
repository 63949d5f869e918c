#pragma once
// Runs the laz-perf npm package (under node) as an independent decoder. The
// package is a test-only tool installed into the build tree
// (npm install --prefix <build>/npm-lazperf laz-perf); when node or the package
// is missing the result says so and the caller skips the check.
#include "LasTestFile.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace laztest {

struct LazPerfResult {
    bool available = false;
    bool ok = false;
    std::string message;
    std::vector<uint8_t> records;
};

inline std::string lazPerfDir()
{
    if (const char* env = std::getenv("VX_LAZPERF_DIR"); env && *env)
        return env;
    return vxtest::buildDir() + std::string("/npm-lazperf");
}

inline std::string lazPerfScript() { return std::string(vxtest::sourceDir()) + "/tests/laz/lazperf_decode.js"; }

inline bool lazPerfAvailable(std::string& why)
{
    if (std::system("node --version > /dev/null 2>&1") != 0) {
        why = "node is not installed";
        return false;
    }
    if (!std::filesystem::exists(std::filesystem::path(lazPerfDir()) / "node_modules" / "laz-perf" / "package.json")) {
        why = "the laz-perf package is not installed in " + lazPerfDir()
            + " (npm install --prefix " + lazPerfDir() + " laz-perf)";
        return false;
    }
    return true;
}

inline std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline LazPerfResult decodeWithLazPerf(const std::string& lazPath, const std::string& outPath)
{
    LazPerfResult r;
    if (!lazPerfAvailable(r.message))
        return r;
    r.available = true;
    const std::string cmd = "node " + shellQuote(lazPerfScript()) + " " + shellQuote(lazPerfDir()) + " "
        + shellQuote(lazPath) + " " + shellQuote(outPath) + " 2>&1";
    const int status = std::system(cmd.c_str());
    if (status != 0) {
        r.message = "laz-perf failed on " + lazPath + " (status " + std::to_string(status) + ")";
        return r;
    }
    r.records = readBytes(outPath);
    r.ok = true;
    return r;
}

} // namespace laztest

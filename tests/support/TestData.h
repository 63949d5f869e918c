#pragma once
// Where the real survey files of other projects live. Tests that use them call
// VX_REQUIRE_SHARED_DATA first, which skips the test with a message when absent.
#include "support/TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vxtest {

inline std::filesystem::path sharedDataDir()
{
    if (const char* env = std::getenv("VX_SHARED_DATA"); env && *env)
        return env;
    return defaultSharedDataDir();
}

inline std::filesystem::path sharedFile(const std::string& relative)
{
    return sharedDataDir() / relative;
}

inline bool hasSharedData()
{
    return std::filesystem::is_directory(sharedDataDir() / "las");
}

} // namespace vxtest

#define VX_REQUIRE_SHARED_DATA()                                                         \
    do {                                                                                 \
        if (!vxtest::hasSharedData())                                                    \
            GTEST_SKIP() << "shared test data not found at " << vxtest::sharedDataDir()  \
                         << " (set VX_SHARED_DATA)";                                     \
    } while (0)

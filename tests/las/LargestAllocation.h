#pragma once
// The largest single allocation through operator new since the last reset, for tests that
// check a reader sizes its buffers by what a file holds. This test program replaces the
// global operator new to record it (LargestAllocation.cpp); nothing else changes.
#include <cstddef>

namespace lastest {

void resetLargestAllocation();
std::size_t largestAllocation();

} // namespace lastest

#pragma once
// The converter's exit codes, which the viewer and scripts act on.
namespace cindrel {
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadArguments = 1;  // arguments or project file unusable
inline constexpr int kExitNoInputs = 2;      // usable arguments naming no input
// Nothing was written, or something failed: an input missing or unreadable, an output not
// written, a coordinate system that could not be set up, points lost.
inline constexpr int kExitConversionFailed = 3;
} // namespace cindrel

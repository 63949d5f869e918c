#pragma once
// The converter's exit codes, which the viewer and scripts act on.
namespace cindrel {
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadArguments = 1;  // arguments or project file unusable
inline constexpr int kExitNoInputs = 2;      // usable arguments naming no input
// An output was not written (none, or not every one of a "*" pattern, or no point at all):
// an input missing or unreadable, a coordinate system that could not be set up, a write that
// failed, more than a few points that it would leave out. A run whose outputs are written
// ends with kExitOk whatever it warns of, a few points left out among them.
inline constexpr int kExitConversionFailed = 3;
} // namespace cindrel

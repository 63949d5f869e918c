#pragma once
// The names under which the application stores its settings, caches and user files.
// Plain constants, usable from any thread.
#include <QString>

namespace ApplicationInfo {

inline constexpr const char* kOrganizationName = "Velkor Software";
inline constexpr const char* kApplicationName = "Vexal Viewer";

// The version shown on the splash screen and written into the logs.
QString versionText();

} // namespace ApplicationInfo

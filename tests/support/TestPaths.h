#pragma once
// Where this build's sources, its build tree and, by default, the shared survey files are.

namespace vxtest {

const char* sourceDir();
const char* defaultSharedDataDir();
const char* buildDir();

} // namespace vxtest

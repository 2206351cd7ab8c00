#pragma once
// Process-wide state of the library, guarded by one recursive lock: the
// temporary folder used for saves and the version text.

#include <string>

namespace corvane {

void setGlobalTempDir(std::u16string folder);
// The stored folder, or the system's temporary folder (platform Folders.h)
// when none is stored.
std::u16string globalTempDir();
const char* versionText();

} // namespace corvane

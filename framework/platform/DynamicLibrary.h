#pragma once
// Shared libraries loaded by name while the program runs (dlopen). Vendor
// drivers and optional libraries are never linked directly, so a machine
// without them still starts; a library that does not load only switches its
// feature off.

#include <string>

namespace vorn::platform {

// Loads the library with the system's search rules (a name without a slash
// is searched on the library path); null when it does not load. Symbols are
// bound at once, so a library with unresolvable imports fails here and not
// at its first call.
void* loadLibrary(const std::string& fileName);
// Releases a handle of loadLibrary; null is ignored.
void freeLibrary(void* handle);
// The address of an exported symbol; null when the library lacks it.
void* librarySymbol(void* handle, const char* name);
// The loader's text for the calling thread's last failure, empty when none.
std::string libraryError();

}  // namespace vorn::platform

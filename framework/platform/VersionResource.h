#pragma once
// Version resources of executables and libraries. A Windows program keeps
// its version block (VS_VERSIONINFO: fixed numbers, translations, string
// table) as a resource; here an ELF file keeps the same block, byte for
// byte, in a section named ".vorn_version".

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::platform {

inline constexpr const char* kVersionSectionName = ".vorn_version";

// The version block of an ELF file (32 or 64 bit, little-endian); false
// when the file cannot be read, is no ELF file or has no such section.
// Every offset is checked against the file's size.
bool readVersionResource(const std::string& path, std::vector<uint8_t>& out);

// The file a loaded library handle (DynamicLibrary.h) came from; null
// gives the running executable. Empty when unknown.
std::string libraryFilePath(void* handle);

}  // namespace vorn::platform

#pragma once
// What the path, file and folder sources of the core share to hand paths to
// the system: a String path as the system's UTF-8 bytes or as a
// boost::filesystem path, and back. Not for use outside those sources.

#include "framework/core/FsPath.h"
#include "framework/core/String.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace vorn::nativepath {

inline std::string native(const String& path) { return toNativePath(path); }

inline String fromNative(const std::string& path) { return fromNativePath(path); }

inline boost::filesystem::path toPath(const String& path) { return boost::filesystem::path(native(path)); }

inline String fromPath(const boost::filesystem::path& path) { return fromNative(path.string()); }

// "/" itself stays.
inline String withoutTrailingSeparators(const String& path) {
    String out = path;
    while (out.length() > 1 && out.Last() == L'/') out.RemoveLast();
    return out;
}

}  // namespace vorn::nativepath

#pragma once
// The one conversion between the program's path Strings and the names the
// file system holds. On Linux a name is bytes, and this program's are UTF-8
// both ways. Never go through std::wstring: libstdc++ converts a wide path
// with the classic locale, which throws for every character beyond ASCII.
//
// A name on disk that is not valid UTF-8 (a file copied from elsewhere)
// decodes with U+FFFD for each byte that breaks it, so it can be listed and
// shown; the way back finds such a name again among its folder's entries, so
// that what was listed still opens. Nothing here throws.

#include "framework/core/String.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vorn {

// The bytes to hand the system for a path.
std::string toNativePath(const String& path);
// A name the system gave, as text.
String fromNativePath(std::string_view bytes);

std::filesystem::path toFsPath(const String& path);
String fromFsPath(const std::filesystem::path& path);

}  // namespace vorn

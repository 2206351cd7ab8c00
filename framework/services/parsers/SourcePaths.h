#pragma once
// Paths of included sources, resolved against the folder of the source that
// includes them. Stored texts may separate with "\" or "/"; results use "/",
// this platform's separator.

#include <string>
#include <string_view>

namespace vorn::parsers {

// The text before the last "\" or "/"; empty when there is none.
std::string directoryOf(std::string_view path);

// A path that names its own root: one that begins with "/" or with two
// backslashes, or that has a ":" before its first "\" (a drive).
bool isAbsolutePath(std::string_view path);

// An absolute path unchanged; otherwise the path's parts appended to the
// base's: "." is skipped and ".." drops the last base part while more than
// one is left. Empty parts between separators are dropped, and the parts
// are joined with "/" (a base that began with "/" keeps it).
std::string resolvePath(std::string_view path, std::string_view base);

}  // namespace vorn::parsers

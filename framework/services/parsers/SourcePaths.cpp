#include "framework/services/parsers/SourcePaths.h"

#include <vector>

namespace vorn::parsers {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The parts between separators; empty ones are dropped except the last,
// which stays even when empty.
std::vector<std::string_view> splitParts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text[i])) continue;
        const std::string_view part = text.substr(start, i - start);
        if (!part.empty() || i == text.size()) parts.push_back(part);
        start = i + 1;
    }
    return parts;
}

}  // namespace

std::string directoryOf(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

bool isAbsolutePath(std::string_view path) {
    if (path.starts_with("\\\\") || path.starts_with('/')) return true;
    const std::size_t colon = path.find(':');
    if (colon == std::string_view::npos) return false;
    const std::size_t backslash = path.find('\\');
    return backslash == std::string_view::npos || colon < backslash;
}

std::string resolvePath(std::string_view path, std::string_view base) {
    if (isAbsolutePath(path)) return std::string(path);
    // The root of a base that begins with "/" counts as its first part, so
    // ".." can go up to it but never past it.
    const bool rooted = base.starts_with('/');
    std::vector<std::string_view> parts;
    if (rooted) parts.push_back("/");
    for (std::string_view part : splitParts(base))
        if (!(rooted && part.empty() && parts.size() == 1)) parts.push_back(part);
    for (std::string_view part : splitParts(path)) {
        if (part == "..") {
            if (parts.size() > 1) parts.pop_back();
        } else if (part != ".") {
            parts.push_back(part);
        }
    }
    std::string result;
    for (std::string_view part : parts) {
        if (!result.empty() && result.back() != '/') result.push_back('/');
        result.append(part);
    }
    return result;
}

}  // namespace vorn::parsers

#include "framework/core/FsPath.h"

#include "framework/core/TextConversion.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace vorn {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
// A folder this large is not searched for a name that lost its bytes.
constexpr std::size_t kMostEntriesSearched = 100000;

bool exists(const std::string& bytes) {
    struct stat info;
    return ::lstat(bytes.c_str(), &info) == 0;
}

// The entry of folder whose name decodes to the same text as wanted, the
// first in byte order when several do.
bool findDecodedName(const std::string& folder, const std::string& wanted, std::string& found) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    const String text = fromNativePath(wanted);
    std::vector<std::string> matches;
    std::size_t seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (++seen > kMostEntriesSearched) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (fromNativePath(name) == text) matches.push_back(name);
    }
    ::closedir(dir);
    if (matches.empty()) return false;
    found = *std::min_element(matches.begin(), matches.end());
    return true;
}

// Each part holding U+FFFD that is not there as written is looked up among
// its folder's entries; a part found in none stays as written (a new name).
std::string resolveReplaced(const std::string& bytes) {
    std::string out = bytes.front() == '/' ? "/" : "";
    std::size_t start = out.size();
    while (start < bytes.size()) {
        std::size_t end = bytes.find('/', start);
        if (end == std::string::npos) end = bytes.size();
        std::string part = bytes.substr(start, end - start);
        if (!part.empty()) {
            const std::string joined = out.empty() || out.back() == '/' ? out + part : out + '/' + part;
            std::string found;
            if (part.find(kReplacementUtf8) != std::string::npos && !exists(joined) &&
                findDecodedName(out, part, found))
                part = found;
            if (!out.empty() && out.back() != '/') out += '/';
            out += part;
        }
        if (end + 1 == bytes.size()) out += '/';
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string toNativePath(const String& path) {
    std::string bytes = toUtf8(path);
    if (bytes.find(kReplacementUtf8) == std::string::npos || exists(bytes)) return bytes;
    return resolveReplaced(bytes);
}

String fromNativePath(std::string_view bytes) { return decodeText(65001, bytes.data(), bytes.size()); }

std::filesystem::path toFsPath(const String& path) { return std::filesystem::path(toNativePath(path)); }

String fromFsPath(const std::filesystem::path& path) { return fromNativePath(path.native()); }

}  // namespace vorn

#include "framework/core/FsPath.h"

#include "framework/core/TextConversion.h"
#include "framework/platform/FileSystem.h"

#include <vector>

namespace vorn {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool exists(const std::string& bytes) { return platform::entryExists(bytes); }

// The entry of folder whose name decodes to the same text as wanted, the
// first in byte order when several do.
bool findDecodedName(const std::string& folder, const std::string& wanted, std::string& found) {
    std::vector<std::string> names;
    if (!platform::listFolder(folder.empty() ? "." : folder, names)) return false;
    const String text = fromNativePath(wanted);
    for (const std::string& name : names)
        if (fromNativePath(name) == text) {
            found = name;
            return true;
        }
    return false;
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

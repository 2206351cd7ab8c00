#include "framework/core/Paths.h"

#include "framework/core/NativePath.h"
#include "framework/core/TextConversion.h"

#include <boost/filesystem.hpp>

#include <cctype>
#include <string>

namespace vorn {

namespace bfs = boost::filesystem;

using nativepath::fromNative;
using nativepath::fromPath;
using nativepath::toPath;

// ---- Path parts --------------------------------------------------------

String fileName(const String& path) { return fromPath(toPath(path).filename()); }

String fileName(const wchar_t* path) { return fileName(String(path ? path : L"")); }

String fileExtension(const String& path) { return fromPath(toPath(path).extension()); }

String fileExtensionNoDot(const String& path) {
    const String ext = fileExtension(path);
    return ext.empty() ? String() : ext.mid(1);
}

String lowerExtension(const String& path) { return toLower(fileExtensionNoDot(path)); }

String fileStem(const String& path) { return fromPath(toPath(path).stem()); }

String fileBaseName(const String& path) {
    String name = fileName(path);
    for (;;) {
        const String stem = fileStem(name);
        if (stem.length() == name.length()) return name;
        name = stem;
    }
}

String parentPath(const String& path) { return fromPath(toPath(path).parent_path()); }

String pathWithoutExtension(const String& path) {
    const bfs::path p = toPath(path);
    return fromPath(p.parent_path() / p.stem());
}

String rootPath(const String& path) { return fromPath(toPath(path).root_path()); }

String joinPath(const String& a, const String& b) {
    const bfs::path second = toPath(b);
    return second.is_absolute() ? b : fromPath(toPath(a) / second);
}

String plainFileNamePart(const String& text) {
    std::wstring out = text.trimmed().ToStdWstring();
    for (wchar_t& c : out) {
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                           c == L' ' || c == L'-' || c == L'_' || c == L'+' || c == L'(' || c == L')';
        if (!plain) c = L'_';
    }
    return String(out);
}

String preferredPath(const String& path) {
    String out = path;
    out.Replace(L"\\", L"/");
    return out;
}

String absolutePath(const String& path) {
    try {
        return preferredPath(fromPath(bfs::absolute(toPath(path))));
    } catch (const std::exception&) {
        return path;
    }
}

String pathFromText(const String& text) {
    String path = text.trimmed();
    if (isFileUrl(path)) path = urlToPath(path);
    return preferredPath(path);
}

String fullPathName(const String& path) {
    try {
        bfs::path full = bfs::absolute(toPath(path)).lexically_normal();
        String out = fromPath(full);
        if (out.length() > 1 && out.EndsWith(L"/.")) out.RemoveLast(2);
        return out;
    } catch (const std::exception&) {
        return path;
    }
}

String urlToPath(const String& text) {
    if (!isFileUrl(text)) return String();
    const std::string url = toUtf8(text).substr(7);
    std::string decoded;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] != '%') {
            decoded += url[i];
            continue;
        }
        if (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(url[i + 2])))
            return String();
        decoded += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    if (decoded.find('\0') != std::string::npos) return String();
    // file:///path and file://localhost/path are local; file://server/share a network path.
    if (decoded.rfind("localhost/", 0) == 0) decoded.erase(0, 9);
    else if (!decoded.empty() && decoded[0] != '/') decoded = "//" + decoded;
    return fromNative(decoded);
}

// ---- Tests -------------------------------------------------------------

bool isAbsolutePath(const String& path) { return toPath(path).is_absolute(); }

bool hasExtension(const String& path, const String& ext) { return lowerExtension(path) == toLower(ext); }

bool isNetworkPath(const String& path) { return path.StartsWith(L"\\\\") || path.StartsWith(L"//"); }

bool isNetworkServerPath(const String& path) {
    if (!isNetworkPath(path)) return false;
    std::size_t i = 0;
    const std::wstring text = path.ToStdWstring();
    while (i < text.size() && (text[i] == L'\\' || text[i] == L'/' || text[i] == L'?')) ++i;
    return text.find_first_of(L"\\/", i) == std::wstring::npos;
}

bool isFileUrl(const String& text) { return toLower(text).StartsWith(L"file://"); }

}  // namespace vorn

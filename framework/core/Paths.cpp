#include "framework/core/Paths.h"

#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/FileSystem.h"
#include "framework/platform/Folders.h"
#include "framework/core/FileStream.h"
#include "framework/core/TextConversion.h"

#include <boost/filesystem.hpp>

#include <cctype>
#include <chrono>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <mutex>

namespace vorn {

namespace bfs = boost::filesystem;

namespace {

std::string native(const String& path) { return toUtf8(path); }

String fromNative(const std::string& path) { return DecodeString(path, 65001); }

bfs::path toPath(const String& path) { return bfs::path(native(path)); }

String fromPath(const bfs::path& path) { return fromNative(path.string()); }

constexpr uint64_t kUnitsPerSecond = 10000000ull;
constexpr uint64_t kEpochDifference = 116444736000000000ull;  // 1601-01-01 to 1970-01-01 in FILETIME units
constexpr uint64_t kUnitsPerHour = 36000000000ull;

uint64_t fileTimeFromNanoseconds(int64_t ns) {
    const int64_t units = ns / 100 + static_cast<int64_t>(kEpochDifference);
    return units < 0 ? 0 : static_cast<uint64_t>(units);
}

// Process-wide folders, written once at start.
struct Folders {
    std::mutex mutex;
    String application;
    String roamingOverride;
    String documentsOverride;
};

Folders& folders() {
    static Folders instance;
    return instance;
}

bool statusOf(const String& path, platform::FileStatus& status) {
    return !path.empty() && platform::fileStatus(native(path), status);
}

uint32_t attributesOf(const String& path, const platform::FileStatus& status) {
    uint32_t attributes = 0;
    if (status.directory) attributes |= kFileAttributeDirectory;
    if (!(status.mode & 0200)) attributes |= kFileAttributeReadOnly;
    const String name = fileName(path);
    if (name.length() > 1 && name[0] == L'.' && name != ".." ) attributes |= kFileAttributeHidden;
    return attributes ? attributes : uint32_t(kFileAttributeNormal);
}

String withoutTrailingSeparators(const String& path) {
    String out = path;
    while (out.length() > 1 && out.Last() == L'/') out.RemoveLast();
    return out;
}

String upper(const String& s) { return String(s.Upper()); }

}  // namespace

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

String directoryOf(const String& path) { return isDirectory(path) ? path : parentPath(path); }

String pathWithoutExtension(const String& path) {
    const bfs::path p = toPath(path);
    return fromPath(p.parent_path() / p.stem());
}

String rootPath(const String& path) { return fromPath(toPath(path).root_path()); }

String joinPath(const String& a, const String& b) {
    const bfs::path second = toPath(b);
    return second.is_absolute() ? b : fromPath(toPath(a) / second);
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

String pathRelativeToSpecialFolder(int kind, const String& path) {
    const String special = withoutTrailingSeparators(specialFolder(kind));
    if (special.empty() || !toLower(path).StartsWith(toLower(special))) return path;
    // Keep the special folder's own name: cut behind the separator after its parent.
    const int cut = special.Find(L'/', true);
    return cut == wxNOT_FOUND ? path : path.mid(cut + 1);
}

String documentsRelativePath(const String& path) {
    return pathRelativeToSpecialFolder(5, pathRelativeToSpecialFolder(4, path));
}

// ---- Tests -------------------------------------------------------------

bool fileExists(const String& path) {
    platform::FileStatus status;
    return statusOf(withoutTrailingSeparators(path), status);
}

bool directoryExists(const String& path) {
    platform::FileStatus status;
    return statusOf(path, status) && status.directory;
}

bool isDirectory(const String& path) { return directoryExists(path); }

bool isRegularFile(const String& path) {
    platform::FileStatus status;
    return statusOf(path, status) && status.regular;
}

bool rootIsDirectory(const String& path) {
    const String root = rootPath(path);
    return !root.empty() && directoryExists(root);
}

bool isAbsolutePath(const String& path) { return toPath(path).is_absolute(); }

bool hasExtension(const String& path, const String& ext) { return lowerExtension(path) == toLower(ext); }

bool isSameFile(const String& a, const String& b) {
    return !a.empty() && !b.empty() && platform::sameFile(native(a), native(b));
}

bool equivalent(const String& a, const String& b) { return bfs::equivalent(toPath(a), toPath(b)); }

bool isWithin(const String& folder, const String& path) {
    for (bfs::path p = toPath(path); !p.empty(); p = p.parent_path()) {
        boost::system::error_code ec;
        if (bfs::exists(p, ec) && equivalent(folder, fromPath(p))) return true;
        if (p == p.parent_path()) break;
    }
    // Neither exists: the file system's error.
    return bfs::equivalent(toPath(folder), toPath(path));
}

bool isNetworkPath(const String& path) { return path.StartsWith(L"\\\\") || path.StartsWith(L"//"); }

bool isNetworkServerPath(const String& path) {
    if (!isNetworkPath(path)) return false;
    std::size_t i = 0;
    const std::wstring text = path.ToStdWstring();
    while (i < text.size() && (text[i] == L'\\' || text[i] == L'/' || text[i] == L'?')) ++i;
    return text.find_first_of(L"\\/", i) == std::wstring::npos;
}

bool isFileUrl(const String& text) { return toLower(text).StartsWith(L"file://"); }

bool isDirectoryEmpty(const String& path) {
    std::vector<std::string> names;
    return directoryExists(path) && platform::listFolder(native(path), names) && names.empty();
}

bool isReadOnlyFile(const String& path) {
    platform::FileStatus status;
    return statusOf(path, status) && status.regular && !(status.mode & 0200);
}

// ---- Folders -------------------------------------------------------------

int GetCSIDL(int kind) {
    static const int csidl[] = {38, 26, 28, 35, 5, 46, 36};
    if (kind < 0 || kind > 6) throw Exception(tr("GetCSIDL(): Invalid path constant %1").arg(kind));
    return csidl[kind];
}

String specialFolder(int kind) {
    std::string folder;
    switch (kind) {
    case 7: folder = platform::downloadsFolder(); break;
    case 8: folder = platform::installDataFolder(); break;
    default:
        GetCSIDL(kind);
        switch (kind) {
        case 0: folder = platform::installDataFolder(); break;
        case 1: folder = platform::configHome(); break;
        case 2:
        case 3: folder = platform::dataHome(); break;
        case 4:
        case 5: folder = platform::documentsFolder(); break;
        default: break;  // no system folder of that kind here
        }
    }
    return fromNative(folder);
}

void setAppFolderOverride(int kind, const String& folder) {
    std::lock_guard<std::mutex> lock(folders().mutex);
    if (kind == 1) folders().roamingOverride = folder;
    if (kind == 4) folders().documentsOverride = folder;
}

String appFolder(int kind, bool create) {
    String folder = specialFolder(kind);
    String override;
    {
        std::lock_guard<std::mutex> lock(folders().mutex);
        if (kind == 1) override = folders().roamingOverride;
        if (kind == 4) override = folders().documentsOverride;
    }
    if (!override.empty()) {
        createDirectories(override);
        folder = override;
    }
    if (folder.empty()) folder = applicationFolder();
    folder = joinPath(joinPath(folder, String(kMakerFolderName)), String(kProductFolderName));
    if (create) createDirectories(folder);
    return folder;
}

String appDataFolder() { return appFolder(1, true); }
String commonAppDataFolder() { return appFolder(3, true); }
String appDocumentsFolder(bool create) { return appFolder(4, create); }
String appDataPath(const String& name) { return joinPath(appFolder(1, true), name); }

String appDataSubfolder(const String& name) {
    const String path = appDataPath(name);
    createDirectories(path);
    return path;
}

String commonAppDataPath(const String& name, bool create) {
    const String path = joinPath(appFolder(3, true), name);
    if (create) createDirectories(path);
    return path;
}

String appFolderPath(const String& name, bool create) {
    const String path = joinPath(appFolder(4, create), name);
    if (create) createDirectories(path);
    return path;
}

String downloadsFolder() { return specialFolder(7); }
String programFilesX86Folder() { return specialFolder(8); }

String applicationFolder() {
    std::lock_guard<std::mutex> lock(folders().mutex);
    return folders().application;
}

void initAppFolder() {
    const String exe = moduleFileName();
    String folder;
    if (!exe.empty()) {
        folder = directoryOf(exe);
    } else {
        boost::system::error_code ec;
        folder = fromPath(bfs::current_path(ec));
    }
    setApplicationFolder(folder);
}

void setApplicationFolder(const String& folder) {
    std::lock_guard<std::mutex> lock(folders().mutex);
    folders().application = folder;
}

String moduleFileName() { return fromNative(platform::executablePath()); }

bool createDirectories(const String& path) {
    try {
        bfs::create_directories(toPath(path));
        return true;
    } catch (...) {
        return false;
    }
}

uint32_t driveType(const String& path) {
    if (rootPath(path).empty()) return 0;  // DRIVE_UNKNOWN
    return platform::volumeKind(native(path));
}

uint32_t pathDriveType(const String& path) { return platform::volumeKind(native(fullPathName(path))); }

bool isLocalDrive(const String& path) {
    const uint32_t type = pathDriveType(path);
    return type == 2 || type == 3 || type == 6;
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

// ---- File data and times -------------------------------------------------

bool findData(const String& path, FindData& out) {
    const String p = withoutTrailingSeparators(path);
    platform::FileStatus status;
    if (!statusOf(p, status)) return false;
    out.attributes = attributesOf(p, status);
    out.size = status.directory ? 0 : status.size;
    out.creationTime = fileTimeFromNanoseconds(status.changeTime);
    out.lastWriteTime = fileTimeFromNanoseconds(status.writeTime);
    out.lastAccessTime = fileTimeFromNanoseconds(status.accessTime);
    return true;
}

uint64_t lastWriteTime(const String& path) {
    FindData data;
    return findData(path, data) ? data.lastWriteTime : 0;
}

uint64_t lastWriteTimeOrThrow(const String& path) {
    FindData data;
    if (!findData(path, data)) throw Exception(tr("Cannot read file time of '%1'.").arg(path));
    return data.lastWriteTime;
}

uint64_t fileSize(const String& path) {
    FindData data;
    return findData(path, data) ? data.size : 0;
}

uint64_t fileAge(const String& path) {
    const uint64_t written = lastWriteTime(path);
    const uint64_t now = nowFileTime();
    return written >= now ? 0 : now - written;
}

uint64_t fileAgeDays(const String& path) { return daysFromFileTimeUnits(fileAge(path)); }
uint64_t daysFromFileTimeUnits(uint64_t units) { return hoursFromFileTimeUnits(units) / 24; }
uint64_t hoursFromFileTimeUnits(uint64_t units) { return units / kUnitsPerHour; }

uint64_t nowFileTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return fileTimeFromNanoseconds(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void touchFile(const String& path) { platform::touchWriteTime(native(path)); }

bool setReadOnly(const String& path, bool on) {
    platform::FileStatus status;
    if (!statusOf(path, status)) return false;
    const uint32_t mode = status.mode & 07777;
    return platform::setMode(native(path), on ? (mode & ~0222u) : (mode | 0200u));
}

// ---- Writability ---------------------------------------------------------

String folderWriteProblem(const String& folder) {
    if (!directoryExists(folder)) return tr("The specified folder does not exist.");
    FindData data;
    if (findData(folder, data)) {
        if (data.attributes & kFileAttributeReadOnly) return tr("The specified folder is read only.");
        if (data.attributes & kFileAttributeSystem) return tr("The specified folder is a system folder.");
        if (platform::canWriteFolder(native(folder))) return String();
    }
    return tr("You do not have permission to write to the specified folder.").arg(folder);
}

String fileWriteProblem(const String& path) {
    if (isReadOnlyFile(path)) return tr("File is read only.");
    return folderWriteProblem(directoryOf(path));
}

// ---- Files -----------------------------------------------------------------

bool copyFile(const String& source, const String& destination, bool overwrite) {
    return platform::copyFileWithProgress(native(source), native(destination), overwrite, false, {}) == 0;
}

bool moveFile(const String& source, const String& destination, bool resetSecurity) {
    const platform::MoveOptions options;  // replace, copy across file systems, write through
    if (platform::moveFile(native(source), native(destination), options) != 0) return false;
    if (resetSecurity) resetFileSecurity(destination);
    return true;
}

bool deleteFile(const String& path) {
    platform::FileStatus status;
    if (statusOf(path, status) && status.directory) {
        platform::setLastError(5);
        return false;
    }
    boost::system::error_code ec;
    const bool removed = bfs::remove(toPath(path), ec);
    if (ec) platform::setLastError(platform::winErrorFromErrno(ec.value()));
    else if (!removed) platform::setLastError(2);
    return removed && !ec;
}

bool recycleFile(const String& path) { return platform::moveToTrash(native(absolutePath(path))); }

bool resetFileSecurity(const String& path) {
    // A new file in the folder would get the process's default permissions.
    platform::FileStatus status;
    if (!statusOf(path, status)) return false;
    return platform::setMode(native(path), platform::newFileMode() | (status.mode & 0100));
}

bool filesEqual(const String& a, const String& b) {
    try {
        TFileStream first(a.ToStdWstring(), StreamOpenMode::Read);
        TFileStream second(b.ToStdWstring(), StreamOpenMode::Read);
        if (first.size() != second.size()) return false;
        first.seek(0, 0);
        second.seek(0, 0);
        uint64_t left = first.size();
        char x[512], y[512];
        while (left > 0) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, sizeof x));
            first.read(x, n);
            second.read(y, n);
            if (std::memcmp(x, y, n) != 0) return false;
            left -= n;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void writeFile(const String& path, const void* bytes, std::size_t length) {
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(length));
}

namespace {

// Splits off every extension: a.tar.gz gives a and {.tar, .gz}.
String splitExtensions(const String& path, String& extensions) {
    String base = path;
    extensions.clear();
    for (;;) {
        const String ext = fileExtension(base);
        if (ext.empty() || ext.length() >= base.length()) break;
        extensions = ext + extensions;
        base = base.Left(base.length() - ext.length());
    }
    return base;
}

}  // namespace

String uniqueNumberedName(const String& path) {
    String extensions;
    String base = splitExtensions(path, extensions);
    uint64_t number = 0;
    const std::wstring text = base.ToStdWstring();
    const std::size_t last = text.find_last_not_of(L"0123456789");
    const std::size_t digits = last == std::wstring::npos ? 0 : last + 1;
    if (digits < text.size()) {
        bool ok = false;
        const uint64_t value = fromString<uint64_t>(String(text.substr(digits)), &ok);
        if (ok) number = value + 1;
        base = String(text.substr(0, digits));
    }
    for (;; ++number) {
        std::string digits = std::to_string(number);
        if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
        const String candidate = base + String(digits.c_str()) + extensions;
        if (!fileExists(candidate)) return candidate;
    }
}

String uniqueCopyName(const String& path) {
    String extensions;
    String base = splitExtensions(path, extensions);
    uint64_t number = 1;
    const std::wstring text = base.ToStdWstring();
    if (!text.empty() && text.back() == L')') {
        const std::size_t open = text.rfind(L'(');
        if (open != std::wstring::npos && open + 2 < text.size()) {
            const std::wstring inner = text.substr(open + 1, text.size() - open - 2);
            if (inner.find_first_not_of(L"0123456789") == std::wstring::npos) {
                bool ok = false;
                const uint64_t value = fromString<uint64_t>(String(inner), &ok);
                if (ok) {
                    number = value + 1;
                    base = String(text.substr(0, open));
                    base.trimRight();
                }
            }
        }
    }
    for (;; ++number) {
        const String candidate = base + String(" (") + String("%1").arg(number).str() + String(")") + extensions;
        if (!fileExists(candidate)) return candidate;
    }
}

String tempPath() {
    String folder = fromNative(platform::tempFolder());
    if (!folder.EndsWith(L"/")) folder += L'/';
    return folder;
}

String GenerateTemporaryFileName(const String& prefix, const String& folder) {
    const String where = folder.empty() ? tempPath() : folder;
    const std::string path = platform::createTempFile(native(where), native(prefix));
    if (path.empty()) throw WinApiException(tr("GenerateTemporaryFileName()"), platform::lastError());
    return fromNative(path);
}

String GenerateTemporaryFileNameSubDir(const String& prefix, const String& subFolder) {
    const String where = joinPath(tempPath(), subFolder);
    const std::string path = platform::createTempFile(native(where), native(prefix));
    if (path.empty()) throw WinApiException(tr("GenerateTemporaryFileNameSubDir()"), platform::lastError());
    return fromNative(path);
}

// ---- Patterns and scans ----------------------------------------------------

FileNamePatterns::FileNamePatterns(const String& patterns) {
    StringList parts;
    String::split(parts, patterns, L';', false);
    for (const String& part : parts)
        if (!part.empty()) m_patterns.push_back(upper(part).ToStdWstring());
}

bool FileNamePatterns::matches(const String& name) const {
    const std::wstring upperName = upper(name).ToStdWstring();
    for (const std::wstring& pattern : m_patterns)
        if (matchOne(pattern, upperName)) return true;
    return false;
}

bool FileNamePatterns::matchOne(const std::wstring& pattern, const std::wstring& name) {
    // Greedy with one backtrack point per "*": linear in practice, never exponential.
    std::size_t p = 0, n = 0, star = std::wstring::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && pattern[p] == name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            mark = n;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

namespace {

class FolderScan {
public:
    FolderScan(StringList& found, const ScanOptions& options) : m_found(found), m_options(options) {}

    bool scan(String folder) {
        folder.trimRight();
        if (!folder.EndsWith(L"/")) folder += L'/';
        std::vector<std::string> names;
        if (!platform::listFolder(native(folder), names)) {
            const uint32_t code = platform::lastError();
            if (code == 3) {
                report(tr("Folder not found \"%1\".\n").arg(folder));
                return false;
            }
            report(tr("An error occurred whilst attempting to scan \"%1\".\nWin32 error (%2): %3")
                       .arg(folder)
                       .arg(code)
                       .arg(winErrorText(code)));
            return true;
        }
        std::vector<String> subfolders;
        for (const std::string& name : names) {
            if (m_options.progress) m_options.progress();
            if (m_options.cancel && m_options.cancel->load()) return false;
            const String path = folder + fromNative(name);
            platform::FileStatus status;
            const bool isFolder = platform::fileStatus(native(path), status) && status.directory;
            if (isFolder == m_options.folders) m_found.push_back(path);
            // Linked folders are not entered: a link to an ancestor would never end.
            if (isFolder && m_options.recursive && !platform::isSymbolicLink(native(path)))
                subfolders.push_back(path);
        }
        for (const String& sub : subfolders)
            if (!scan(sub)) return false;
        return true;
    }

private:
    void report(const String& message) {
        if (m_options.error) m_options.error(message);
    }

    StringList& m_found;
    const ScanOptions& m_options;
};

}  // namespace

bool scanFolder(StringList& out, const String& folder, const String& patterns, const ScanOptions& options) {
    StringList found;
    const bool result = FolderScan(found, options).scan(folder);
    const FileNamePatterns filter(patterns);
    for (const String& path : found)
        if (filter.isEmpty() || filter.matches(fileName(path))) out.push_back(path);
    return result;
}

bool listSubfolders(StringList& out, const String& folder, const String& pattern, const ScanOptions& options) {
    ScanOptions flat = options;
    flat.recursive = false;
    flat.folders = true;
    StringList found;
    const bool result = FolderScan(found, flat).scan(folder);
    const FileNamePatterns filter(pattern);
    for (const String& path : found)
        if (filter.matches(fileName(path))) out.push_back(path);
    return result;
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

}  // namespace vorn

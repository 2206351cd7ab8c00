#include "framework/core/Files.h"

#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/FromString.h"
#include "framework/core/NativePath.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/FileSystem.h"
#include "framework/platform/Folders.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vorn {

namespace bfs = boost::filesystem;

using nativepath::fromNative;
using nativepath::fromPath;
using nativepath::native;
using nativepath::toPath;
using nativepath::withoutTrailingSeparators;

namespace {

constexpr uint64_t kUnitsPerSecond = 10000000ull;
constexpr uint64_t kEpochDifference = 116444736000000000ull;  // 1601-01-01 to 1970-01-01 in FILETIME units
constexpr uint64_t kUnitsPerHour = 36000000000ull;

uint64_t fileTimeFromNanoseconds(int64_t ns) {
    const int64_t units = ns / 100 + static_cast<int64_t>(kEpochDifference);
    return units < 0 ? 0 : static_cast<uint64_t>(units);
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

}  // namespace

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

bool isDirectoryEmpty(const String& path) {
    std::vector<std::string> names;
    return directoryExists(path) && platform::listFolder(native(path), names) && names.empty();
}

bool isReadOnlyFile(const String& path) {
    platform::FileStatus status;
    return statusOf(path, status) && status.regular && !(status.mode & 0200);
}

String directoryOf(const String& path) { return isDirectory(path) ? path : parentPath(path); }

// ---- Folders and drives --------------------------------------------------

bool createDirectories(const String& path) {
    try {
        bfs::create_directories(toPath(path));
        return true;
    } catch (const std::exception&) {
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

}  // namespace vorn

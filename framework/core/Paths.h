#pragma once
// Paths, folders and files: splitting and joining paths, existence and type
// tests, the standard folders and the application's own folders, file times,
// sizes and attributes, writability checks, copying, moving and deleting,
// unique and temporary names, and folder scans. Paths are Strings with "/"
// separators; a "\" in text read from old files is turned into "/" by
// preferredPath. Queries answer false, 0 or an empty String when the system
// cannot tell; only the functions noted here throw.

#include "framework/core/String.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn {

// The maker's and the product's folder names below the standard folders.
inline constexpr const char* kMakerFolderName = "Zol";
inline constexpr const char* kProductFolderName = "Calvix";

// ---- Path parts (nothing here touches the disk except directoryOf) ----
String fileName(const String& path);
String fileName(const wchar_t* path);
// From the last dot of the file name, dot included; empty for "." and "..".
String fileExtension(const String& path);
String fileExtensionNoDot(const String& path);
String lowerExtension(const String& path);
String fileStem(const String& path);
// The file name with every extension removed (a.tar.gz gives a).
String fileBaseName(const String& path);
String parentPath(const String& path);
// The path itself when it is an existing folder, else its parent.
String directoryOf(const String& path);
String pathWithoutExtension(const String& path);
String rootPath(const String& path);
// Appends b to a with one separator; an absolute b replaces a.
String joinPath(const String& a, const String& b);
// Every "\" made "/".
String preferredPath(const String& path);
String absolutePath(const String& path);
// Text a user typed or pasted: trimmed, a file URL made a path, separators preferred.
String pathFromText(const String& text);
// A path below the standard folder of that kind, made to start with that
// folder's own name (case ignored); other paths unchanged.
String pathRelativeToSpecialFolder(int kind, const String& path);
String documentsRelativePath(const String& path);

// ---- Tests ----
bool fileExists(const String& path);
bool directoryExists(const String& path);
bool isDirectory(const String& path);
bool isRegularFile(const String& path);
bool rootIsDirectory(const String& path);
bool isAbsolutePath(const String& path);
// The extension, without dot and lower-cased, equals ext lower-cased.
bool hasExtension(const String& path, const String& ext);
// Both exist and are one object: the same device and inode.
bool isSameFile(const String& a, const String& b);
// Throws the file-system error when neither path exists.
bool equivalent(const String& a, const String& b);
// folder is path or one of its ancestors; throws as equivalent.
bool isWithin(const String& folder, const String& path);
bool isNetworkPath(const String& path);
bool isNetworkServerPath(const String& path);
bool isFileUrl(const String& text);
bool isDirectoryEmpty(const String& path);
bool isReadOnlyFile(const String& path);

// ---- Folders ----
// Folder kinds: 0 program files, 1 user's roaming application data, 2 user's
// local application data, 3 common application data, 4 documents, 5 common
// documents, 6 the system folder, 7 downloads, 8 32-bit program files.
// The shell folder number of kinds 0 to 6; throws vorn::Exception
// "GetCSIDL(): Invalid path constant %1" for any other kind.
int GetCSIDL(int kind);
// Empty when the system has no such folder; kinds beyond 8 throw as GetCSIDL.
String specialFolder(int kind);
// The special folder (or its override, or the application folder when there
// is none) joined with the maker and product folder names; created when asked.
String appFolder(int kind, bool create);
String appDataFolder();
String commonAppDataFolder();
String appDocumentsFolder(bool create = true);
String appDataPath(const String& name);
String appDataSubfolder(const String& name);
String commonAppDataPath(const String& name, bool create);
String appFolderPath(const String& name, bool create);
String downloadsFolder();
String programFilesX86Folder();
// Replacement folders for kinds 1 and 4, set once at start (others ignored).
void setAppFolderOverride(int kind, const String& folder);
String applicationFolder();
void initAppFolder();
void setApplicationFolder(const String& folder);
String moduleFileName();
bool createDirectories(const String& path);
// Drive types: 1 no such path, 3 fixed, 4 remote, 5 optical, 6 RAM disk.
uint32_t driveType(const String& path);
uint32_t pathDriveType(const String& path);
// Removable, fixed or RAM disk.
bool isLocalDrive(const String& path);
String fullPathName(const String& path);

// ---- File data and times (FILETIME units: 100 ns since 1601-01-01 UTC) ----
enum : uint32_t {
    kFileAttributeReadOnly = 0x01,
    kFileAttributeHidden = 0x02,
    kFileAttributeSystem = 0x04,
    kFileAttributeDirectory = 0x10,
    kFileAttributeNormal = 0x80,
};

struct FindData {
    uint32_t attributes = 0;
    uint64_t size = 0;
    uint64_t creationTime = 0;  // the status-change time: Linux keeps no creation time
    uint64_t lastWriteTime = 0;
    uint64_t lastAccessTime = 0;
};

bool findData(const String& path, FindData& out);
uint64_t lastWriteTime(const String& path);
// Throws vorn::Exception "Cannot read file time of '%1'.".
uint64_t lastWriteTimeOrThrow(const String& path);
uint64_t fileSize(const String& path);
uint64_t fileAge(const String& path);
uint64_t fileAgeDays(const String& path);
uint64_t daysFromFileTimeUnits(uint64_t units);
uint64_t hoursFromFileTimeUnits(uint64_t units);
uint64_t nowFileTime();
void touchFile(const String& path);
bool setReadOnly(const String& path, bool on);

// ---- Writability: empty when writable, else the translated reason ----
String folderWriteProblem(const String& folder);
String fileWriteProblem(const String& path);

// ---- Files ----
bool copyFile(const String& source, const String& destination, bool overwrite);
// Replaces an existing destination and copies across file systems; with
// resetSecurity the file takes the permissions of a new file in its folder.
bool moveFile(const String& source, const String& destination, bool resetSecurity);
bool deleteFile(const String& path);
// To the freedesktop trash.
bool recycleFile(const String& path);
bool resetFileSecurity(const String& path);
bool filesEqual(const String& a, const String& b);
void writeFile(const String& path, const void* bytes, std::size_t length);
// log.txt -> log000.txt, log007.txt -> log008.txt; never the path itself.
String uniqueNumberedName(const String& path);
// Map.xml -> Map (1).xml, Map (3).xml -> Map (4).xml.
String uniqueCopyName(const String& path);
// The temporary folder, with a trailing separator.
String tempPath();
// Creates a new empty file with a unique name in folder (empty: tempPath)
// and returns its path; throws vorn::WinApiException on failure.
String GenerateTemporaryFileName(const String& prefix, const String& folder);
// The same in tempPath joined with subFolder, which must exist.
String GenerateTemporaryFileNameSubDir(const String& prefix, const String& subFolder);

// Patterns split at ";" (empty parts dropped): "*" any run, "?" one
// character, others equal after upper-casing. An empty list matches nothing.
class FileNamePatterns {
public:
    explicit FileNamePatterns(const String& patterns);
    bool isEmpty() const { return m_patterns.empty(); }
    bool matches(const String& name) const;
    static bool matchOne(const std::wstring& pattern, const std::wstring& name);

private:
    std::vector<std::wstring> m_patterns;
};

struct ScanOptions {
    bool recursive = false;
    bool folders = false;  // list folders instead of files
    const std::atomic<bool>* cancel = nullptr;
    std::function<void()> progress;                  // once per entry examined
    std::function<void(const String& message)> error;
};
// Appends the files (or folders) of folder whose names match patterns (all
// when patterns is empty). False when cancelled or when the folder (or a
// subfolder) is missing; other listing errors are reported and skipped.
bool scanFolder(StringList& out, const String& folder, const String& patterns, const ScanOptions& options = {});
// The subfolders of folder whose names match pattern, not recursively.
bool listSubfolders(StringList& out, const String& folder, const String& pattern, const ScanOptions& options = {});
// The path of a file URL; empty when the text is none.
String urlToPath(const String& text);

}  // namespace vorn

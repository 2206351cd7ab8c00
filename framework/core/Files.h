#pragma once
// Files and folders on disk: existence and type tests, creating folders,
// drive types, file times, sizes and attributes, writability checks,
// copying, moving and deleting, unique and temporary names. Path text is in
// Paths.h. Queries answer false, 0 or an empty String when the system cannot
// tell; only the functions noted here throw.

#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>

namespace vorn {

// ---- Tests ----
bool fileExists(const String& path);
bool directoryExists(const String& path);
bool isDirectory(const String& path);
bool isRegularFile(const String& path);
bool rootIsDirectory(const String& path);
// Both exist and are one object: the same device and inode.
bool isSameFile(const String& a, const String& b);
// Throws the file-system error when neither path exists.
bool equivalent(const String& a, const String& b);
// folder is path or one of its ancestors; throws as equivalent.
bool isWithin(const String& folder, const String& path);
bool isDirectoryEmpty(const String& path);
bool isReadOnlyFile(const String& path);
// The path itself when it is an existing folder, else its parent.
String directoryOf(const String& path);

// ---- Folders and drives ----
bool createDirectories(const String& path);
// Drive types: 1 no such path, 3 fixed, 4 remote, 5 optical, 6 RAM disk.
uint32_t driveType(const String& path);
uint32_t pathDriveType(const String& path);
// Removable, fixed or RAM disk.
bool isLocalDrive(const String& path);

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

}  // namespace vorn

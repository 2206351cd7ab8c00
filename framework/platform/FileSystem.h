#pragma once
// File-system calls the framework's path and file services build on: status
// and identity, times and permission bits, folder listings, temporary files,
// moves that copy across file systems with progress, the freedesktop trash
// and the kind of volume a path lies on, and the safe replacement of a file.
// Error contract: as File.h, failures return false (or an empty result, or a
// non-zero code where a function returns one) and leave the Windows error
// code nearest to errno as the calling thread's last error (ErrorText.h).

#include "framework/platform/File.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn::platform {

struct FileStatus {
    bool directory = false;
    bool regular = false;
    uint32_t mode = 0;  // st_mode
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    bool symbolicLink = false;  // only from linkStatus
    uint32_t owner = 0;         // user id
    // Nanoseconds since 1970-01-01 UTC.
    int64_t changeTime = 0;  // status change; Linux keeps no creation time
    int64_t writeTime = 0;
    int64_t accessTime = 0;
};

// stat of the path (symbolic links followed).
bool fileStatus(const std::string& path, FileStatus& out);
// Whether the path itself is a symbolic link (not followed).
bool isSymbolicLink(const std::string& path);
// lstat of the path: a symbolic link is described itself, not followed.
bool linkStatus(const std::string& path, FileStatus& out);
// Whether anything, a dangling symbolic link too, has this name.
bool entryExists(const std::string& path);
// Creates one folder with the permission bits (masked by umask). A name that
// is taken fails with error 183 (ERROR_ALREADY_EXISTS).
bool createFolder(const std::string& path, uint32_t mode);
// Whether this process may create and delete entries in the folder
// (write and search permission; nothing is written).
bool canWriteFolder(const std::string& folder);
// Both paths exist and name the same object: equal device and inode.
bool sameFile(const std::string& a, const std::string& b);
// Sets the last-write time to now; the access time is left alone.
bool touchWriteTime(const std::string& path);
bool setMode(const std::string& path, uint32_t mode);
// The permission bits the process gives new files (0666 masked by umask).
uint32_t newFileMode();

// The names in a folder ("." and ".." left out), sorted by byte value. A
// folder that does not exist, or is no folder, fails with error 3
// (ERROR_PATH_NOT_FOUND); other failures carry their own code.
bool listFolder(const std::string& folder, std::vector<std::string>& names);

// Creates a new empty file folder/<prefix>XXXXXX.tmp with a unique name and
// returns its path; empty on failure.
std::string createTempFile(const std::string& folder, const std::string& prefix);

// Answers of a move's progress callback, as the Windows copy-progress routine.
enum : uint32_t { kProgressContinue = 0, kProgressCancel = 1 };

// Called after each copied chunk (and once, before the first, when the data
// stream starts): total size, bytes copied; returns kProgressContinue or
// kProgressCancel.
using MoveProgress = std::function<uint32_t(bool streamSwitch, uint64_t total, uint64_t transferred)>;

struct MoveOptions {
    bool replaceExisting = true;
    bool copyAllowed = true;   // copy and delete when source and target lie on different file systems
    bool writeThrough = true;  // the copy reaches the disk before the move returns
};

// Moves (renames) a file; across file systems, when allowed, copies it into a
// temporary file beside the target, renames that into place and deletes the
// source. Returns 0 or a Windows error code: 183 when the target exists and
// may not be replaced, 1235 (ERROR_REQUEST_ABORTED) when the callback
// cancelled, in which case the target is left untouched.
uint32_t moveFile(const std::string& source, const std::string& target, const MoveOptions& options,
                  const MoveProgress& progress = {});
// The copying half of moveFile on its own: source to target through a
// temporary file, with progress and cancellation; the source stays.
uint32_t copyFileWithProgress(const std::string& source, const std::string& target, bool replaceExisting,
                              bool writeThrough, const MoveProgress& progress);

// Replacing a file so that it is never seen half-written: the new content
// goes into a hidden file beside the target, which is written through to the
// disk and renamed over the target only when complete. A replacement that
// fails or is abandoned leaves the target as it was.
struct FileReplacement {
    std::string target;
    std::string temporary;  // the new file; empty once committed or abandoned
    NativeFile file;        // the new file, open for reading and writing
    NativeFile held;        // the target, held open while it is replaced
};

// Starts replacing target: makes the new file beside it, with the target's
// permission bits (or a new file's), and opens it as out.file. When the
// target exists it is first opened for writing (not truncated) with the given
// sharing and held until the end, so a target that could not be written in
// place (read-only or a folder: code 5; held elsewhere: code 32) refuses its
// replacement too. False on failure, with nothing left behind.
bool beginFileReplacement(const std::string& target, uint32_t share, FileReplacement& out);
// Writes the new file through to the disk, closes it and renames it over the
// target; on failure the new file is removed and the target stays as it was.
// Either way the target is released.
bool commitFileReplacement(FileReplacement& replacement);
// Closes and removes the new file and releases the target; harmless when
// already committed or abandoned.
void abandonFileReplacement(FileReplacement& replacement);

// Closes a file whose name was just taken by another (the old file a rename
// replaced) on a background thread: its last close frees its blocks and
// waits for any of its pages still being written out, neither of which its
// replacement need wait for. Closes it at once when no thread can be had or
// many are already waiting. The file must hold nothing the caller still
// relies on (a lock, a delete-on-close name).
void closeReplacedFile(NativeFile file);
// Returns once every file handed to closeReplacedFile before the call is
// closed.
void awaitReplacedFilesClosed();

// Moves the file or folder to the user's freedesktop trash
// ($XDG_DATA_HOME/Trash) with its .trashinfo record.
bool moveToTrash(const std::string& path);

// The kind of volume below the path, in the Windows drive-type numbers:
// 1 no such path, 3 fixed (local disk), 4 remote (network file systems),
// 5 optical (iso9660, udf), 6 RAM disk (tmpfs, ramfs). The nearest existing
// folder of the path is asked.
uint32_t volumeKind(const std::string& path);

}  // namespace vorn::platform

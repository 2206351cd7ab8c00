#pragma once
// Fault injection at the operating-system seam, for tests. In builds with
// CALVIX_FAULT_INJECTION (test builds), every file call this layer makes
// (open, read, write, fsync, rename, unlink, mmap, mkdir) goes through a table that
// a test can replace entry by entry, as SQLite's xSetSystemCall swaps its
// system calls, and any kind of call can be made to fail at its Nth use with
// a chosen errno. The failure looks to the caller exactly as the system's
// would (-1 or MAP_FAILED with errno set), so every layer above meets it
// through its ordinary error path: the codes of ErrorText.h here, the
// exceptions and result codes above. A library that carries its own copy of
// this layer (the store) uses the table of the program that loads it.
// Without CALVIX_FAULT_INJECTION none of this exists and the calls go
// straight to the system.
//
// The table and the counters are process-wide: arm faults only while no
// other thread of the test touches files it does not mean to count.

#include <cstdint>
#include <sys/statvfs.h>
#include <sys/types.h>

#if CALVIX_FAULT_INJECTION

namespace vorn::platform {

// The kinds of call a fault can be armed on. Read counts read and pread,
// Open counts open and the creation of temporary files, Statvfs the free
// space queries and Fallocate the reservations of file space.
enum class FileCall : int { Open, Read, Write, Fsync, Rename, Unlink, Mmap, Mkdir, Statvfs, Fallocate };
inline constexpr int kFileCallKinds = 10;

// The replaceable calls. Every entry is set; the system's table holds the
// C library's own functions (mkstemp takes the length of a suffix after the
// "XXXXXX", as mkstemps).
struct FileCallTable {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    void* (*mmap)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
    int (*mkstemp)(char* pattern, int suffixLength);
    int (*mkdir)(const char* path, mode_t mode);
    int (*statvfs)(const char* path, struct statvfs* out);
    // As posix_fallocate: 0, or the error number (errno is set as well).
    int (*fallocate)(int fd, off_t offset, off_t length);
};

// The system's own calls.
const FileCallTable& systemFileCalls();
// The calls in force, and replacing them (entries left null keep the
// system's). Returns the table that was in force.
FileCallTable fileCalls();
FileCallTable setFileCalls(const FileCallTable& calls);

// Makes the nth call of the kind from now on (1 = the next one) fail with
// errnoValue; with persist, every later one fails too. Arming restarts the
// kind's count; one fault per kind is armed at a time.
void failFileCall(FileCall call, uint64_t nth, int errnoValue, bool persist = false);
// Disarms the kind (its count goes on).
void clearFileFault(FileCall call);
// Disarms every kind, zeroes the counts and puts the system's table back.
void resetFileFaults();
// Calls of the kind since it was last armed or reset, failed ones included.
uint64_t fileCallCount(FileCall call);
// How many calls of the kind the armed fault has failed.
uint64_t fileCallFailures(FileCall call);

// A fault armed for a scope: the nth call of the kind fails with
// errnoValue until the object goes, which disarms the kind.
class ScopedFileFault {
public:
    ScopedFileFault(FileCall call, uint64_t nth, int errnoValue, bool persist = false);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;

    // Whether the armed call came (and failed).
    bool fired() const;
    // Calls of the kind since the fault was armed.
    uint64_t calls() const;

private:
    FileCall m_call;
};

// A replaced table for a scope; the one in force before comes back after.
class ScopedFileCalls {
public:
    explicit ScopedFileCalls(const FileCallTable& calls);
    ~ScopedFileCalls();
    ScopedFileCalls(const ScopedFileCalls&) = delete;
    ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

private:
    FileCallTable m_previous;
};

}  // namespace vorn::platform

#endif  // CALVIX_FAULT_INJECTION

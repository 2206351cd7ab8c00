#pragma once
// The file calls of this layer's Linux implementation, for its own sources
// only: the code above calls File.h and FileSystem.h. Each answers as the
// system call of its name (-1 or MAP_FAILED with errno). In test builds
// (CALVIX_FAULT_INJECTION) they pass through the replaceable table of
// FaultInjection.h, so a test can make any of them fail; otherwise they are
// the system calls themselves and cost nothing.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vorn::platform::sys {

#if CALVIX_FAULT_INJECTION

int open(const char* path, int flags, mode_t mode = 0);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
ssize_t write(int fd, const void* buffer, size_t count);
int fsync(int fd);
int rename(const char* from, const char* to);
int unlink(const char* path);
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset);
// mkstemps: the pattern ends in "XXXXXX" followed by suffixLength bytes.
int mkstemp(char* pattern, int suffixLength = 0);
int mkdir(const char* path, mode_t mode);
int statvfs(const char* path, struct statvfs* out);
// As posix_fallocate: 0 or the error number.
int fallocate(int fd, off_t offset, off_t length);

#else

inline int open(const char* path, int flags, mode_t mode = 0) { return ::open(path, flags, mode); }
inline ssize_t read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
inline ssize_t pread(int fd, void* buffer, size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); }
inline ssize_t write(int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); }
inline int fsync(int fd) { return ::fsync(fd); }
inline int rename(const char* from, const char* to) { return ::rename(from, to); }
inline int unlink(const char* path) { return ::unlink(path); }
inline void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    return ::mmap(address, length, protection, flags, fd, offset);
}
inline int mkstemp(char* pattern, int suffixLength = 0) { return ::mkstemps(pattern, suffixLength); }
inline int mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
inline int statvfs(const char* path, struct statvfs* out) { return ::statvfs(path, out); }
inline int fallocate(int fd, off_t offset, off_t length) { return ::posix_fallocate(fd, offset, length); }

#endif

}  // namespace vorn::platform::sys

#include "framework/platform/SystemCalls.h"

#if CALVIX_FAULT_INJECTION

#include "framework/platform/FaultInjection.h"

// The table in force, from FaultInjection.cpp of the program. Weak, so that a
// program that never arms a fault, or a library carrying its own copy of this
// layer, runs on the system's calls; default visibility, so that such a
// library finds the table of the program that loaded it.
extern "C" __attribute__((weak, visibility("default"))) const vorn::platform::FileCallTable* calvix_file_call_table();

namespace vorn::platform::sys {

namespace {

const FileCallTable* table() { return calvix_file_call_table ? calvix_file_call_table() : nullptr; }

}  // namespace

int open(const char* path, int flags, mode_t mode) {
    const FileCallTable* t = table();
    return t ? t->open(path, flags, mode) : ::open(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
    const FileCallTable* t = table();
    return t ? t->read(fd, buffer, count) : ::read(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    const FileCallTable* t = table();
    return t ? t->pread(fd, buffer, count, offset) : ::pread(fd, buffer, count, offset);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    const FileCallTable* t = table();
    return t ? t->write(fd, buffer, count) : ::write(fd, buffer, count);
}

int fsync(int fd) {
    const FileCallTable* t = table();
    return t ? t->fsync(fd) : ::fsync(fd);
}

int rename(const char* from, const char* to) {
    const FileCallTable* t = table();
    return t ? t->rename(from, to) : ::rename(from, to);
}

int unlink(const char* path) {
    const FileCallTable* t = table();
    return t ? t->unlink(path) : ::unlink(path);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    const FileCallTable* t = table();
    return t ? t->mmap(address, length, protection, flags, fd, offset)
             : ::mmap(address, length, protection, flags, fd, offset);
}

int mkstemp(char* pattern, int suffixLength) {
    const FileCallTable* t = table();
    return t ? t->mkstemp(pattern, suffixLength) : ::mkstemps(pattern, suffixLength);
}

int mkdir(const char* path, mode_t mode) {
    const FileCallTable* t = table();
    return t ? t->mkdir(path, mode) : ::mkdir(path, mode);
}

int statvfs(const char* path, struct statvfs* out) {
    const FileCallTable* t = table();
    return t ? t->statvfs(path, out) : ::statvfs(path, out);
}

int fallocate(int fd, off_t offset, off_t length) {
    const FileCallTable* t = table();
    return t ? t->fallocate(fd, offset, length) : ::posix_fallocate(fd, offset, length);
}

}  // namespace vorn::platform::sys

#endif  // CALVIX_FAULT_INJECTION

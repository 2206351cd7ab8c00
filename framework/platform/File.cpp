/*
 * Implements Windows-style file handles on Linux descriptors. createFile translates the access and
 * disposition values into open flags, takes a flock for the sharing rules, and only then
 * truncates; closeFile ends the descriptor and with it a delete-on-close file. Reads and writes
 * share one loop, transferAll, which hides signals and short transfers. Calls that tests may need
 * to fail go through sys::, the rest straight to the system. The one piece of shared state is the
 * map of delete-on-close paths, guarded by its mutex; mapped views are independent of it and are
 * released by unmapView.
 */
#include "framework/platform/File.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace vorn::platform {

namespace {

// Paths of files opened delete-on-close, by handle.
std::mutex& deleteOnCloseMutex() {
    static std::mutex m;
    return m;
}
// Keyed by descriptor number, which the kernel hands out again after a close; an entry must
// therefore be gone before its descriptor is closed. Use it only with deleteOnCloseMutex held.
std::unordered_map<int, std::string>& deleteOnCloseFiles() {
    static std::unordered_map<int, std::string> files;
    return files;
}

// Returns false so that a caller can report and leave in one statement. errno must still be that
// of the failed call.
bool fileFailFromErrno() {
    setLastErrorFromErrno();
    return false;
}

// Closes fd keeping the error that made the open fail.
void fileCloseKeepingError(int fd) {
    const uint32_t error = lastError();
    ::close(fd);
    setLastError(error);
}

// A read or write the handle's access does not allow fails with EBADF on
// an open descriptor; Windows calls that access denied.
void setLastErrorForTransfer(int file) {
    // F_GETFD succeeds on any open descriptor, so success here means the access mode was wrong. On
    // a closed one fcntl fails with EBADF again, and the other branch gives 6.
    if (errno == EBADF && ::fcntl(file, F_GETFD) != -1)
        setLastError(5);
    else
        setLastErrorFromErrno();
}

// The largest single transfer Linux performs.
constexpr std::size_t kFileMaxTransfer = 0x7FFFF000;

}  // namespace

NativeFile createFile(const std::string& utf8Path, uint32_t access, uint32_t share, uint32_t disposition,
               uint32_t flagsAndAttributes) {
    const bool reading = (access & kGenericRead) != 0;
    const bool writing = (access & kGenericWrite) != 0;
    // Close-on-exec keeps a started program from inheriting the descriptor; the flock belongs to
    // the open file and would otherwise last as long as that program kept it open.
    int flags = O_CLOEXEC;
    // Access with neither bit set ends up read-only, since Linux has no plain open without data
    // access that would suit flock and fstat alike.
    if (reading && writing)
        flags |= O_RDWR;
    else if (writing)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;

    // Truncation waits until the lock is held, so that an open refused for
    // sharing never empties a file someone else holds.
    bool truncate = false;
    switch (disposition) {
    // O_EXCL makes the existence test and the creation one step: a file already there gives
    // EEXIST, stored as 80.
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT; truncate = true; break;
    case kOpenExisting: break;
    case kOpenAlways: flags |= O_CREAT; break;
    case kTruncateExisting: truncate = true; break;
    default: setLastError(87); return kInvalidFile;
    }
    // Checked before the open, so kCreateAlways without write access is refused with 87 and leaves
    // no new file behind.
    if (truncate && !writing) {
        setLastError(87);
        return kInvalidFile;
    }
    if (utf8Path.empty()) {
        setLastError(3);  // ERROR_PATH_NOT_FOUND, as for an empty name
        return kInvalidFile;
    }

    int fd;
    do {
        // The umask narrows 0666, for example to 0644 with a umask of 022. The flags hold no
        // O_TRUNC, so a retry after a signal repeats nothing harmful.
        fd = sys::open(utf8Path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setLastErrorFromErrno();
        return kInvalidFile;
    }

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        setLastErrorFromErrno();
        fileCloseKeepingError(fd);
        return kInvalidFile;
    }
    // Linux opens a folder for reading without complaint, so it is refused here; opening one for
    // writing already failed above with EISDIR, which also maps to 5.
    if (S_ISDIR(st.st_mode)) {
        setLastError(5);
        fileCloseKeepingError(fd);
        return kInvalidFile;
    }

    if (S_ISREG(st.st_mode)) {
        // Delete sharing does not count: share 4 masked with 3 is 0 and takes the exclusive lock,
        // while 1, 2 or 3 take the shared one.
        const int lock = ((share & (kShareRead | kShareWrite)) == 0) ? LOCK_EX : LOCK_SH;
        int rc;
        do {
            // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK; without it the open
            // would wait until the other holder closes.
            rc = ::flock(fd, lock | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        // Only a held lock refuses; file systems without flock share freely.
        if (rc != 0 && errno == EWOULDBLOCK) {
            setLastError(kErrorSharingViolation);
            fileCloseKeepingError(fd);
            return kInvalidFile;
        }
        // An empty file skips the call, which covers a file that kCreateAlways has just created.
        if (truncate && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
            setLastErrorFromErrno();
            fileCloseKeepingError(fd);
            return kInvalidFile;
        }
        ::posix_fadvise(fd, 0, 0,
                        (flagsAndAttributes & kFlagSequentialScan) ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_RANDOM);
    }

    if (flagsAndAttributes & kFlagDeleteOnClose) {
        std::lock_guard<std::mutex> lock(deleteOnCloseMutex());
        // The absolute path is stored so that a later change of the working directory cannot point
        // the removal at another file. The name as given is the fallback when the lookup yields
        // nothing.
        const std::string absolute = filePath(NativeFile(fd));
        deleteOnCloseFiles()[fd] = absolute.empty() ? utf8Path : absolute;
    }
    setLastError(0);
    return NativeFile(fd);
}

bool closeFile(NativeFile handle) {
    if (!handle.isValid()) {
        setLastError(6);
        return false;
    }
    const int file = handle.descriptor();
    std::string doomed;
    {
        // The entry is taken out while the descriptor is still open. After the close another
        // thread could be given the same number and register its own path under it. The lock ends
        // with this block, so the removal below runs without it.
        std::lock_guard<std::mutex> lock(deleteOnCloseMutex());
        auto& files = deleteOnCloseFiles();
        auto it = files.find(file);
        if (it != files.end()) {
            doomed = std::move(it->second);
            files.erase(it);
        }
    }
    // Only the file this handle opened goes, not one made at its path since.
    if (!doomed.empty()) {
        // Compared before the close, because fstat needs the open descriptor. If the path was
        // renamed away or now names another inode, nothing is removed.
        struct stat openStat {}, pathStat {};
        if (::fstat(file, &openStat) == 0 && ::stat(doomed.c_str(), &pathStat) == 0 &&
            openStat.st_dev == pathStat.st_dev && openStat.st_ino == pathStat.st_ino)
            sys::unlink(doomed.c_str());
    }
    // close(2) must not be retried on EINTR: the descriptor is gone either way.
    if (::close(file) != 0 && errno != EINTR)
        return fileFailFromErrno();
    return true;
}

namespace {

// Moves count bytes in pieces of at most kFileMaxTransfer, resuming after
// signals; stops early only at the end of the file.
template <class Transfer>
int64_t transferAll(int file, std::size_t count, Transfer transfer) {
    std::size_t done = 0;
    while (done < count) {
        // A count of 3,000,000,000 goes as a piece of 2,147,479,552 bytes and one of 852,520,448,
        // if the system takes each in full.
        const std::size_t chunk = std::min(count - done, kFileMaxTransfer);
        const ssize_t n = transfer(done, chunk);
        if (n < 0) {
            // Interrupted before any byte moved, so done is unchanged and the same piece is asked
            // for again.
            if (errno == EINTR)
                continue;
            setLastErrorForTransfer(file);
            // Bytes moved by earlier pieces are not reported, though a read or write has already
            // advanced the file pointer past them.
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    setLastError(0);
    return static_cast<int64_t>(done);
}

}  // namespace

int64_t fileRead(NativeFile handle, void* buffer, std::size_t count) {
    const int file = handle.descriptor();
    auto* out = static_cast<char*>(buffer);
    // The system advances the file pointer after each piece, so only the buffer address needs the
    // running offset.
    return transferAll(file, count, [&](std::size_t at, std::size_t n) { return sys::read(file, out + at, n); });
}

int64_t fileReadAt(NativeFile handle, uint64_t offset, void* buffer, std::size_t count) {
    // Subtracts instead of adding, so the test itself does not form an end beyond the signed
    // range: at offset INT64_MAX - 10, a count of 20 is refused with 87.
    if (offset > static_cast<uint64_t>(INT64_MAX) - count) {
        setLastError(87);
        return -1;
    }
    const int file = handle.descriptor();
    auto* out = static_cast<char*>(buffer);
    return transferAll(file, count, [&](std::size_t at, std::size_t n) {
        // pread does not move the pointer, so here the file offset has to advance along with the
        // buffer.
        return sys::pread(file, out + at, n, static_cast<off_t>(offset + at));
    });
}

int64_t fileWrite(NativeFile handle, const void* buffer, std::size_t count) {
    const int file = handle.descriptor();
    const auto* in = static_cast<const char*>(buffer);
    return transferAll(file, count, [&](std::size_t at, std::size_t n) { return sys::write(file, in + at, n); });
}

bool fileSeek(NativeFile handle, int64_t offset, int origin, uint64_t* newPosition) {
    const int file = handle.descriptor();
    int whence;
    switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: setLastError(87); return false;
    }
    // A pipe fails with ESPIPE, which has no case in winErrorFromErrno and so becomes 31.
    const off_t result = ::lseek(file, static_cast<off_t>(offset), whence);
    if (result < 0) {
        // A target before the start is ERROR_NEGATIVE_SEEK.
        if (errno == EINVAL)
            setLastError(131);
        else
            setLastErrorFromErrno();
        return false;
    }
    // The position is optional; callers that don't need it pass null.
    if (newPosition)
        *newPosition = static_cast<uint64_t>(result);
    return true;
}

bool fileSize(NativeFile file, uint64_t& size) {
    struct stat st {};
    if (::fstat(file.descriptor(), &st) != 0)
        return fileFailFromErrno();
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool fileAllocate(NativeFile handle, uint64_t size) {
    if (size > static_cast<uint64_t>(INT64_MAX)) {
        setLastError(87);
        return false;
    }
    int rc;
    do {
        // The result is the error number itself, so the loop tests rc and not errno. A file
        // already longer than size keeps its length.
        rc = sys::fallocate(handle.descriptor(), 0, static_cast<off_t>(size));
    } while (rc == EINTR);
    if (rc == 0) return true;
    // Copied into errno because fileFailFromErrno takes the error from there.
    errno = rc;
    return fileFailFromErrno();
}

bool fileTruncate(NativeFile handle, uint64_t size) {
    const int file = handle.descriptor();
    // A larger value would turn negative when converted to off_t.
    if (size > static_cast<uint64_t>(INT64_MAX)) {
        setLastError(87);
        return false;
    }
    int rc;
    do {
        rc = ::ftruncate(file, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0 || fileFailFromErrno();
}

bool fileFlush(NativeFile file) {
    if (sys::fsync(file.descriptor()) == 0)
        return true;
    // Pipes and character devices have nothing to flush.
    if (errno == EINVAL || errno == EROFS)
        return true;
    return fileFailFromErrno();
}

bool fileStartWriteBack(NativeFile file, uint64_t offset, uint64_t length) {
    // The first test must come first: it guarantees that INT64_MAX - offset in the second does not
    // wrap. A length of 0 passes, and the system takes it as everything up to the end of the file.
    if (offset > static_cast<uint64_t>(INT64_MAX) || length > static_cast<uint64_t>(INT64_MAX) - offset) {
        setLastError(87);
        return false;
    }
    if (::sync_file_range(file.descriptor(), static_cast<off64_t>(offset), static_cast<off64_t>(length),
                          SYNC_FILE_RANGE_WRITE) == 0)
        return true;
    return fileFailFromErrno();
}

NativeFile fileDuplicate(NativeFile file) {
    // A plain dup would drop close-on-exec. Delete-on-close stays tied to the original number, so
    // closing the duplicate removes nothing, while the lock lasts until both are closed.
    const int fd = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        setLastErrorFromErrno();
    return NativeFile(fd);
}

// Compare both values: inode numbers are unique only within one device.
bool fileIdentity(NativeFile file, uint64_t& device, uint64_t& inode) {
    struct stat st {};
    if (::fstat(file.descriptor(), &st) != 0)
        return fileFailFromErrno();
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

std::string filePath(NativeFile handle) {
    const int file = handle.descriptor();
    const std::string link = "/proc/self/fd/" + std::to_string(file);
    std::string target(PATH_MAX, '\0');
    // readlink adds no terminator and cuts a long target silently, so a result that fills the
    // whole buffer is treated as a failure.
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(n));
    // A file that was removed has no path any more.
    static const std::string deleted = " (deleted)";
    // The kernel appends this suffix to the path of a removed file, but a name may really end that
    // way. If the path with the suffix leads to the same inode, it is the true name and is kept.
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
        struct stat linkStat {}, pathStat {};
        if (::fstat(file, &linkStat) != 0 || ::stat(target.c_str(), &pathStat) != 0 ||
            linkStat.st_ino != pathStat.st_ino || linkStat.st_dev != pathStat.st_dev)
            return {};
    }
    // Pipes and sockets show targets such as pipe:[123], which are not paths and give an empty
    // string.
    return target.front() == '/' ? target : std::string();
}

bool fileExists(const std::string& utf8Path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing. Any failure, a
    // missing search permission included, answers false.
    return ::lstat(utf8Path.c_str(), &st) == 0;
}

bool removeFile(const std::string& utf8Path) {
    return sys::unlink(utf8Path.c_str()) == 0 || fileFailFromErrno();
}

std::size_t allocationGranularity() {
    // The Windows granularity; a multiple of every page size Linux uses here.
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t granularity = 0x10000;
    // With 4096-byte pages the answer is 65536; only a page larger than that would raise it.
    return (page > 0 && static_cast<std::size_t>(page) > granularity) ? static_cast<std::size_t>(page) : granularity;
}

void* mapView(NativeFile file, uint64_t offset, std::size_t length, MapAccess access) {
    // An offset that is not a multiple of the page size passes here and is refused by mmap with
    // EINVAL, which also becomes 87.
    if (length == 0 || offset > static_cast<uint64_t>(INT64_MAX)) {
        setLastError(87);
        return nullptr;
    }
    int prot = PROT_READ;
    int flags = MAP_SHARED;
    if (access == MapAccess::Write)
        prot |= PROT_WRITE;
    else if (access == MapAccess::CopyOnWrite) {
        prot |= PROT_WRITE;
        // Private pages keep changes in this process, so the file needs to be open for reading
        // only, whereas a shared writable view needs both read and write access.
        flags = MAP_PRIVATE;
    }
    // The view holds its own reference to the file and stays usable after closeFile.
    void* address = sys::mmap(nullptr, length, prot, flags, file.descriptor(), static_cast<off_t>(offset));
    if (address == MAP_FAILED) {
        setLastErrorFromErrno();
        return nullptr;
    }
    return address;
}

bool flushView(void* address, std::size_t length) {
    // MS_SYNC waits until the pages are written. The address must lie on a page boundary, as one
    // returned by mapView does.
    return ::msync(address, length, MS_SYNC) == 0 || fileFailFromErrno();
}

bool unmapView(void* address, std::size_t length) {
    // The system does not remember the length for the caller, so the one given to mapView has to
    // be kept and passed here.
    return ::munmap(address, length) == 0 || fileFailFromErrno();
}

}  // namespace vorn::platform

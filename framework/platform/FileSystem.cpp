/*
 * Wraps POSIX file calls so that failures come back as Windows error codes in the calling thread's
 * last error. Copies and replacements share one pattern: the new content goes into a hidden file
 * beside the target and is then linked or renamed into place. A replacement is begun, filled
 * through its open file, then committed or abandoned, and the FileReplacement carries the open
 * files and the temporary name between those calls. A commit passes the replaced file to a
 * detached closing thread, whose queue and counters are guarded by one mutex.
 */
#include "framework/platform/FileSystem.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/Folders.h"
#include "framework/platform/SystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>

namespace vorn::platform {

namespace {

constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorRequestAborted = 1235;

// The seconds are widened before the multiplication, so 2 s and 5 ns give 2000000005 even where
// time_t has 32 bits.
int64_t nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Reads errno, so it must run before any other call that could change it. The constant false lets
// callers write "return fail()" or "ok || fail()".
bool fail() {
    setLastErrorFromErrno();
    return false;
}

// The counterpart of fail() for functions that return the error code itself.
uint32_t failCode() { return setLastErrorFromErrno(); }

// Closes a descriptor when it goes out of scope.
struct Fd {
    // Negative means there is nothing to close. Code that closes the descriptor early must put -1
    // back, or the destructor would close a number that may by then belong to another file.
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// "a/b" gives "a", "b" gives "." and "/b" gives "/", so the result can be joined with a name or
// opened as it is.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A path that ends in a slash gives an empty name; moveToTrash has a fallback for that.
std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// write may take fewer bytes than offered, so the loop advances by what was taken and retries
// after a signal. On false, errno is still that of the failed write and part of the data may be in
// the file.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = sys::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates a hidden file beside target, named after it ("<folder>/.<name>.XXXXXX"),
// and returns its descriptor (path in *temp); -1 with errno on failure.
int createFileBeside(const std::string& target, std::string* temp) {
    // "/data/a.txt" gives "/data/.a.txt.XXXXXX". Staying in the target's folder keeps both names
    // on one file system, which link and rename require.
    std::string pattern = folderOf(target) + "/." + nameOf(target) + ".XXXXXX";
    // mkstemp overwrites the X's in place, so it needs a writable, terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = sys::mkstemp(name.data());
    if (fd >= 0) *temp = name.data();
    return fd;
}

}  // namespace

namespace {

void describe(const struct stat& st, FileStatus& out) {
    out.directory = S_ISDIR(st.st_mode);
    out.symbolicLink = S_ISLNK(st.st_mode);
    out.owner = static_cast<uint32_t>(st.st_uid);
    out.regular = S_ISREG(st.st_mode);
    out.mode = st.st_mode;
    out.size = static_cast<uint64_t>(st.st_size);
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    out.changeTime = nanoseconds(st.st_ctim);
    out.writeTime = nanoseconds(st.st_mtim);
    out.accessTime = nanoseconds(st.st_atim);
}

}  // namespace

bool fileStatus(const std::string& path, FileStatus& out) {
    struct stat st {};
    // An empty path fails like a missing one. On failure out keeps its former contents.
    if (path.empty()) {
        errno = ENOENT;
        return fail();
    }
    if (::stat(path.c_str(), &st) != 0) return fail();
    describe(st, out);
    return true;
}

bool linkStatus(const std::string& path, FileStatus& out) {
    struct stat st {};
    if (path.empty()) {
        errno = ENOENT;
        return fail();
    }
    if (::lstat(path.c_str(), &st) != 0) return fail();
    describe(st, out);
    return true;
}

// False also covers an lstat that failed for another reason, such as a parent folder that may not
// be searched; the last error tells them apart.
bool entryExists(const std::string& path) {
    FileStatus ignored;
    return linkStatus(path, ignored);
}

bool createFolder(const std::string& path, uint32_t mode) {
    if (sys::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return true;
    // A folder's name that is taken, as CreateDirectory reports it.
    if (errno == EEXIST) {
        // EEXIST is raised for a file or a dangling link of this name too, so 183 does not prove
        // that a folder is there.
        setLastError(183);
        return false;
    }
    return fail();
}

bool isSymbolicLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Changing entries takes both permissions: write for the folder's list and search to reach names
// in it. access judges by the real user and group ids, not the effective ones.
bool canWriteFolder(const std::string& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0 || fail();
}

bool sameFile(const std::string& a, const std::string& b) {
    FileStatus sa, sb;
    if (!fileStatus(a, sa) || !fileStatus(b, sb)) return false;
    // Inode numbers repeat between devices, so both must match. Two hard links to one file count
    // as the same, and so does a symbolic link and its target.
    return sa.device == sb.device && sa.inode == sb.inode;
}

bool touchWriteTime(const std::string& path) {
    // The first element is the access time and the second the write time; the seconds are ignored
    // with these special values.
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 || fail();
}

bool setMode(const std::string& path, uint32_t mode) {
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0 || fail();
}

uint32_t newFileMode() {
    // Reading the mask without changing it: /proc has it since Linux 4.7.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The value is octal and follows the six characters of "Umask:"; strtoul skips the
            // blank between. A mask of 022 leaves 0666 & ~022 = 0644.
            const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
            return 0666u & ~static_cast<uint32_t>(mask);
        }
    }
    // Reached when /proc cannot be read or has no such line; the same bits as under a mask of 022.
    return 0644;
}

bool listFolder(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR) {
            setLastError(kErrorPathNotFound);
            return false;
        }
        return fail();
    }
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        names.emplace_back(name);
    }
    // Kept before closedir, which may overwrite it.
    const int err = errno;
    ::closedir(dir);
    if (err != 0) {
        errno = err;
        return fail();
    }
    std::sort(names.begin(), names.end());
    return true;
}

std::string createTempFile(const std::string& folder, const std::string& prefix) {
    std::string pattern = (folder.empty() ? tempFolder() : folder);
    if (pattern.back() != '/') pattern += '/';
    pattern += prefix + "XXXXXX.tmp";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // The 4 is the length of ".tmp", which follows the X's: folder "/tmp" and prefix "ab" make
    // "/tmp/abXXXXXX.tmp".
    const int fd = sys::mkstemp(buffer.data(), 4);
    if (fd < 0) {
        fail();
        return {};
    }
    ::close(fd);
    return std::string(buffer.data());
}

uint32_t copyFileWithProgress(const std::string& source, const std::string& target, bool replaceExisting,
                              bool writeThrough, const MoveProgress& progress) {
    Fd in;
    in.fd = sys::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return failCode();
    struct stat st {};
    // Asked of the open descriptor, so that size, mode and times belong to the very file being
    // read.
    if (::fstat(in.fd, &st) != 0) return failCode();
    // An early refusal that spares a useless copy; the link at the end has the final say.
    if (!replaceExisting && ::access(target.c_str(), F_OK) == 0) {
        setLastError(kErrorAlreadyExists);
        return kErrorAlreadyExists;
    }

    // The copy goes to a temporary name beside the target, so a failed or
    // cancelled copy never leaves a half-written file under the target's name.
    std::string temp;
    Fd out;
    out.fd = createFileBeside(target, &temp);
    if (out.fd < 0) return failCode();
    // The code is worked out by the caller before close and unlink can disturb errno. Resetting
    // the descriptor keeps Fd's destructor from closing it a second time.
    auto abandon = [&](uint32_t code) {
        ::close(out.fd);
        out.fd = -1;
        sys::unlink(temp.c_str());
        setLastError(code);
        return code;
    };

    // The size when the copy began. The loop reads to the end of the file rather than to this
    // count, so a source that grows meanwhile can report more copied than total.
    const uint64_t total = static_cast<uint64_t>(st.st_size);
    uint64_t copied = 0;
    if (progress && progress(true, total, 0) == kProgressCancel) return abandon(kErrorRequestAborted);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = sys::read(in.fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(winErrorFromErrno(errno));
        }
        // A file with data ends here, its last chunk already reported. An empty one has n and
        // copied both 0, so it goes on to one progress call with 0 of 0 and leaves at the break
        // below.
        if (n == 0 && copied > 0) break;
        if (n > 0 && !writeAll(out.fd, buffer.data(), static_cast<std::size_t>(n)))
            return abandon(winErrorFromErrno(errno));
        copied += static_cast<uint64_t>(n);
        if (progress && progress(false, total, copied) == kProgressCancel) return abandon(kErrorRequestAborted);
        if (n == 0) break;  // an empty file reports its one chunk too
    }
    ::fchmod(out.fd, st.st_mode & 07777);
    // Set after the last write, since writing would move the write time again.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd, times);
    // Flushed before the new name appears, so a crash cannot leave the target's name on data that
    // never reached the disk. Coming after the mode and times, it covers those as well.
    if (writeThrough && sys::fsync(out.fd) != 0) return abandon(winErrorFromErrno(errno));
    // close can report a write error that was delayed until now, as network file systems do, so it
    // is checked before the target is touched. The descriptor is given up even on failure.
    if (::close(out.fd) != 0) {
        out.fd = -1;
        return abandon(winErrorFromErrno(errno));
    }
    out.fd = -1;
    if (!replaceExisting) {
        // link() refuses an existing target, closing the gap after the check above.
        if (::link(temp.c_str(), target.c_str()) != 0) {
            const uint32_t code = errno == EEXIST ? kErrorAlreadyExists : winErrorFromErrno(errno);
            sys::unlink(temp.c_str());
            setLastError(code);
            return code;
        }
        // After the link the file has two names; removing the temporary one leaves just the
        // target's.
        sys::unlink(temp.c_str());
    } else if (sys::rename(temp.c_str(), target.c_str()) != 0) {
        const uint32_t code = winErrorFromErrno(errno);
        sys::unlink(temp.c_str());
        setLastError(code);
        return code;
    }
    return 0;
}

uint32_t moveFile(const std::string& source, const std::string& target, const MoveOptions& options,
                  const MoveProgress& progress) {
    struct stat st {};
    // lstat, so that a symbolic link is moved itself, even a dangling one.
    if (::lstat(source.c_str(), &st) != 0) return failCode();
    if (!options.replaceExisting) {
        if (::access(target.c_str(), F_OK) == 0) {
            setLastError(kErrorAlreadyExists);
            return kErrorAlreadyExists;
        }
        // renameat2(RENAME_NOREPLACE) would close the gap; the check matches
        // what callers of this flag need.
    }
    // Within one file system just the name changes: no data is read and progress is not called.
    if (sys::rename(source.c_str(), target.c_str()) == 0) return 0;
    // Only EXDEV, two different file systems, is a failure that copying can get round.
    if (errno != EXDEV || !options.copyAllowed) return failCode();
    // The copy carries a file's bytes, so folders, links and devices are refused with the code for
    // EXDEV.
    if (!S_ISREG(st.st_mode)) {
        errno = EXDEV;
        return failCode();
    }
    const uint32_t code = copyFileWithProgress(source, target, options.replaceExisting, options.writeThrough, progress);
    if (code != 0) return code;
    // The source goes last, once the target is complete. If this fails both files exist and the
    // error is returned.
    if (sys::unlink(source.c_str()) != 0) return failCode();
    return 0;
}

bool beginFileReplacement(const std::string& target, uint32_t share, FileReplacement& out) {
    // Overwrites whatever out held, so a replacement still in progress must be committed or
    // abandoned before its object is used again.
    out = FileReplacement{};
    out.target = target;
    // A new file's bits (the process's mask read from /proc) only when there
    // is no target to take them from.
    std::optional<uint32_t> mode;
    if (fileExists(target)) {
        out.held = createFile(target, kGenericWrite, share, kOpenExisting, kAttributeNormal);
        // Nothing has been created yet, so there is nothing to undo, and the last error is the one
        // createFile left.
        if (!out.held.isValid()) return false;
        FileStatus status;
        // 07777 keeps the set-id and sticky bits along with the permissions. If the status cannot
        // be read, mode stays unset and a new file's bits are used.
        if (fileStatus(target, status)) mode = status.mode & 07777;
    }
    if (!mode) mode = newFileMode();
    std::string temp;
    const int fd = createFileBeside(target, &temp);
    if (fd < 0) {
        const uint32_t code = failCode();
        abandonFileReplacement(out);
        setLastError(code);
        return false;
    }
    ::close(fd);
    // Recorded as soon as the file exists: from here on abandonFileReplacement removes it.
    out.temporary = temp;
    ::chmod(temp.c_str(), static_cast<mode_t>(*mode));
    // The descriptor from mkstemp is closed and the file opened again by name, because the caller
    // works with a NativeFile. Others may open it for reading only.
    out.file = createFile(temp, kGenericRead | kGenericWrite, kShareRead, kOpenExisting, kAttributeNormal);
    if (!out.file.isValid()) {
        const uint32_t code = lastError();
        abandonFileReplacement(out);
        setLastError(code);
        return false;
    }
    return true;
}

bool commitFileReplacement(FileReplacement& r) {
    // An empty name marks a replacement already committed or abandoned, or never begun; 6 is
    // ERROR_INVALID_HANDLE.
    if (r.temporary.empty()) {
        setLastError(6);
        return false;
    }
    // The flush comes before the rename, so the target's name cannot pass to content that is not
    // yet on the disk.
    bool done = fileFlush(r.file);
    // closeFile stands left of the && so that it runs even when the flush failed.
    done = closeFile(r.file) && done;
    r.file = kInvalidFile;
    if (done && sys::rename(r.temporary.c_str(), r.target.c_str()) != 0) done = fail();
    const uint32_t code = lastError();
    if (done) {
        // The temporary name is gone after the rename; clearing it keeps the abandon below from
        // unlinking it.
        r.temporary.clear();
        // The held target has no name left: its lock guards nothing now, and
        // its last close frees the old content.
        if (r.held.isValid()) closeReplacedFile(r.held);
        r.held = kInvalidFile;
    }
    // After a success there is nothing left for this to do. After a failure it removes the new
    // file and releases the target.
    abandonFileReplacement(r);
    if (!done) setLastError(code);
    return done;
}

namespace {

// The thread that closes replaced files, started with the first. Never
// destroyed: its thread may still be waiting when the program's statics go.
struct ReplacedFileCloser {
    // Bounds the descriptors kept open: at most 64 queued, besides a batch of up to 64 that the
    // thread has already taken.
    static constexpr std::size_t kMaxWaiting = 64;
    std::mutex mutex;
    // wake tells the thread that files are waiting; done tells awaitReplacedFilesClosed that
    // closed has risen.
    std::condition_variable wake, done;
    std::vector<int> waiting;
    // Running totals that never go down. closed trails handed by the files still queued or being
    // closed.
    uint64_t handed = 0, closed = 0;
    // unavailable is set when the thread could not be started, and no later call tries again.
    bool started = false, unavailable = false;
    // In a child of fork, its parent's closer (kept, not freed: its lock may
    // have been held when the child was made).
    ReplacedFileCloser* former = nullptr;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !waiting.empty(); });
            std::vector<int> files;
            // The whole queue is taken at once and closed without the lock, so a slow close does
            // not hold up threads that hand in more files.
            files.swap(waiting);
            lock.unlock();
            for (const int file : files) ::close(file);
            lock.lock();
            // Raised after the whole batch is closed, so a waiter never returns early.
            closed += files.size();
            done.notify_all();
        }
    }
};

ReplacedFileCloser* g_closer = nullptr;
// A child of fork inherits this flag as already set, so it is the fork handler, not call_once,
// that gives the child its closer.
std::once_flag g_closerOnce;

ReplacedFileCloser& replacedFileCloser() {
    std::call_once(g_closerOnce, [] {
        g_closer = new ReplacedFileCloser;
        // A child of fork has no closer thread and may have been forked with
        // the closer's lock held: it starts afresh (the copies its parent had
        // waiting close with it).
        ::pthread_atfork(nullptr, nullptr, [] {
            // The fresh object has started false and both counters at 0, so the child starts its
            // own thread when needed and does not wait for closes that only the parent's thread
            // could make.
            auto* fresh = new ReplacedFileCloser;
            fresh->former = g_closer;
            g_closer = fresh;
        });
    });
    return *g_closer;
}

}  // namespace

// Takes over the descriptor: the caller must not use or close the file afterwards.
void closeReplacedFile(NativeFile file) {
    if (!file.isValid()) return;
    ReplacedFileCloser& closer = replacedFileCloser();
    {
        std::lock_guard lock(closer.mutex);
        // Tested and set under the lock, so one thread at most is started. It blocks at the top of
        // run until this scope lets go.
        if (!closer.started && !closer.unavailable) {
            try {
                std::thread([c = &closer] { c->run(); }).detach();
                closer.started = true;
            } catch (const std::system_error&) {
                closer.unavailable = true;
            }
        }
        // With no thread or a full queue, control leaves the scope and the caller closes the file
        // itself, by then without the lock.
        if (closer.started && closer.waiting.size() < ReplacedFileCloser::kMaxWaiting) {
            closer.waiting.push_back(file.descriptor());
            ++closer.handed;
            closer.wake.notify_one();
            return;
        }
    }
    ::close(file.descriptor());
}

void awaitReplacedFilesClosed() {
    ReplacedFileCloser& closer = replacedFileCloser();
    std::unique_lock lock(closer.mutex);
    // Fixed at entry, so files handed in later do not prolong the wait: with handed at 5 and
    // closed at 3 it returns once closed reaches 5, even if handed has gone on to 9.
    const uint64_t target = closer.handed;
    closer.done.wait(lock, [&] { return closer.closed >= target; });
}

void abandonFileReplacement(FileReplacement& r) {
    // Closing and unlinking may overwrite the last error, so it is saved here and put back at the
    // end.
    const uint32_t code = lastError();
    if (r.file.isValid()) closeFile(r.file);
    r.file = kInvalidFile;
    if (!r.temporary.empty()) sys::unlink(r.temporary.c_str());
    r.temporary.clear();
    if (r.held.isValid()) closeFile(r.held);
    r.held = kInvalidFile;
    setLastError(code);
}

namespace {

std::string percentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // unsigned char matters: isalnum accepts no negative char values, and c >> 4 must stay within
    // 0 to 15. A space, 0x20, becomes "%20", while slashes stay as separators.
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-_.~", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Joins without resolving "..", "." or links. If the current folder cannot be had, the path comes
// back unchanged.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::vector<char> cwd(4096);
    if (!::getcwd(cwd.data(), cwd.size())) return path;
    return std::string(cwd.data()) + "/" + path;
}

bool makeFolders(const std::string& path) {
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Starting one past the last slash skips the leading one: "/a/b" makes "/a" first and
        // then, with pos at npos, "/a/b".
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        // Levels that exist already are passed over; new ones are open to their owner alone.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

bool moveToTrash(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return fail();
    const std::string trash = dataHome() + "/Trash";
    if (dataHome().empty() || !makeFolders(trash + "/files") || !makeFolders(trash + "/info")) return fail();

    const std::string full = absolute(path);
    std::string base = nameOf(full);
    // A path with a trailing slash has no last name, so the entry is called "file".
    if (base.empty()) base = "file";
    // The .trashinfo file is created exclusively: it reserves the name.
    std::string name;
    int fd = -1;
    // For "a.txt" the tries are "a.txt", "a.txt.2", "a.txt.3" and so on up to 9999. Just a taken
    // name leads to the next try; other errors end the search.
    for (int n = 1; n < 10000 && fd < 0; ++n) {
        name = n == 1 ? base : base + "." + std::to_string(n);
        fd = sys::open((trash + "/info/" + name + ".trashinfo").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return fail();
    }
    if (fd < 0) return fail();
    char date[32];
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info = "[Trash Info]\nPath=" + percentEncodePath(full) + "\nDeletionDate=" + date + "\n";
    const bool written = writeAll(fd, info.data(), info.size());
    ::close(fd);
    const std::string infoPath = trash + "/info/" + name + ".trashinfo";
    if (!written) {
        sys::unlink(infoPath.c_str());
        return fail();
    }
    MoveOptions options;
    // The files folder may hold an entry without a record, which must not be overwritten.
    options.replaceExisting = false;
    // A regular file can be copied from another file system. Anything else is just renamed, so a
    // folder on another one fails with the code for EXDEV.
    const uint32_t code = S_ISREG(st.st_mode) ? moveFile(path, trash + "/files/" + name, options)
                                               : (sys::rename(path.c_str(), (trash + "/files/" + name).c_str()) == 0
                                                      ? 0
                                                      : failCode());
    if (code != 0) {
        // Without its file the record would list an entry that is not there.
        sys::unlink(infoPath.c_str());
        setLastError(code);
        return false;
    }
    return true;
}

uint32_t volumeKind(const std::string& path) {
    std::string probe = path.empty() ? std::string(".") : path;
    struct statfs fs {};
    // Climbs until something exists: a missing "/mnt/x/new" asks "/mnt/x" next. It stops at "/" or
    // ".", which folderOf returns unchanged.
    while (::statfs(probe.c_str(), &fs) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return 1;
        const std::string parent = folderOf(probe);
        if (parent == probe) return 1;
        probe = parent;
    }
    // The cast lets constants with the top bit set, such as 0xFF534D42, match where f_type is a
    // signed 32-bit number.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x517B:      // SMB
    case 0x564C:      // NCP
        return 4;
    case 0x9660:      // ISO 9660
    case 0x15013346:  // UDF
        return 5;
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
        return 6;
    default:
        return 3;
    }
}

}  // namespace vorn::platform

/*
 * Puts a counting gate between the file layer and the system so that tests can make chosen calls
 * fail. A call enters through a gate function, which asks failsNow whether the armed fault takes
 * it; if not, it goes on through g_current, the replaceable table that starts out as the system's.
 * Faults and table are separate: arming a fault leaves the table alone, and replacing the table
 * leaves counts and faults alone. The scoped classes arm or replace in their constructor and undo
 * it in their destructor. All state is process-wide and held in atomics.
 */
#include "framework/platform/FaultInjection.h"

#if CALVIX_FAULT_INJECTION

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

// The C library's open takes variable arguments, so its address does not fit the table's
// three-parameter pointer; this wrapper gives it the fixed shape.
int systemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int systemMkstemp(char* pattern, int suffixLength) { return ::mkstemps(pattern, suffixLength); }
int systemStatvfs(const char* path, struct statvfs* out) { return ::statvfs(path, out); }
int systemFallocate(int fd, off_t offset, off_t length) { return ::posix_fallocate(fd, offset, length); }

// Filled by position: the order must follow the members of FileCallTable. Neighbours of the same
// type, such as fsync beside a future int(int) entry, would swap without a compile error.
const FileCallTable kSystemCalls = {
    systemOpen, ::read, ::pread, ::write, ::fsync, ::rename, ::unlink, ::mmap, systemMkstemp, ::mkdir,
    systemStatvfs, systemFallocate,
};

// The table in force, entry by entry, so that a thread calling through it
// never sees a torn entry.
struct CurrentCalls {
    // Atomic entry by entry, not as a whole: while setFileCalls runs, another thread can meet a
    // new open and still the old read.
    std::atomic<decltype(FileCallTable::open)> open{kSystemCalls.open};
    std::atomic<decltype(FileCallTable::read)> read{kSystemCalls.read};
    std::atomic<decltype(FileCallTable::pread)> pread{kSystemCalls.pread};
    std::atomic<decltype(FileCallTable::write)> write{kSystemCalls.write};
    std::atomic<decltype(FileCallTable::fsync)> fsync{kSystemCalls.fsync};
    std::atomic<decltype(FileCallTable::rename)> rename{kSystemCalls.rename};
    std::atomic<decltype(FileCallTable::unlink)> unlink{kSystemCalls.unlink};
    std::atomic<decltype(FileCallTable::mmap)> mmap{kSystemCalls.mmap};
    std::atomic<decltype(FileCallTable::mkstemp)> mkstemp{kSystemCalls.mkstemp};
    std::atomic<decltype(FileCallTable::mkdir)> mkdir{kSystemCalls.mkdir};
    std::atomic<decltype(FileCallTable::statvfs)> statvfs{kSystemCalls.statvfs};
    std::atomic<decltype(FileCallTable::fallocate)> fallocate{kSystemCalls.fallocate};
};
CurrentCalls g_current;

struct Fault {
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> failAt{0};  // 0: none armed
    std::atomic<int> error{0};
    std::atomic<bool> persist{false};
    std::atomic<uint64_t> failures{0};
};
// Indexed by the numeric value of FileCall, so kFileCallKinds has to grow with the enumeration or
// faultOf would reach past the end.
Fault g_faults[kFileCallKinds];

Fault& faultOf(FileCall call) { return g_faults[static_cast<int>(call)]; }

// Counts the call; true (errno set) when the armed fault takes it.
bool failsNow(FileCall call) {
    Fault& f = faultOf(call);
    // The atomic increment gives each call its own number even when threads race, so a fault
    // without persist takes one call and no more. Counting goes on when nothing is armed.
    const uint64_t n = ++f.count;
    const uint64_t at = f.failAt.load();
    // With failAt 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless persist is
    // set, in which case it and all later ones fail.
    if (at == 0 || n < at || (n > at && !f.persist.load())) return false;
    ++f.failures;
    // Set last, so that nothing done here can disturb the errno the caller will read.
    errno = f.error.load();
    return true;
}

int gateOpen(const char* path, int flags, mode_t mode) {
    return failsNow(FileCall::Open) ? -1 : g_current.open.load()(path, flags, mode);
}
ssize_t gateRead(int fd, void* buffer, size_t count) {
    return failsNow(FileCall::Read) ? -1 : g_current.read.load()(fd, buffer, count);
}
// Shares the Read counter with gateRead: after one read, the next pread is call number 2.
ssize_t gatePread(int fd, void* buffer, size_t count, off_t offset) {
    return failsNow(FileCall::Read) ? -1 : g_current.pread.load()(fd, buffer, count, offset);
}
ssize_t gateWrite(int fd, const void* buffer, size_t count) {
    return failsNow(FileCall::Write) ? -1 : g_current.write.load()(fd, buffer, count);
}
int gateFsync(int fd) { return failsNow(FileCall::Fsync) ? -1 : g_current.fsync.load()(fd); }
int gateRename(const char* from, const char* to) {
    return failsNow(FileCall::Rename) ? -1 : g_current.rename.load()(from, to);
}
int gateUnlink(const char* path) { return failsNow(FileCall::Unlink) ? -1 : g_current.unlink.load()(path); }
void* gateMmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    // mmap reports failure with MAP_FAILED, not null, so an injected failure has to use the same
    // value to be noticed.
    return failsNow(FileCall::Mmap) ? MAP_FAILED : g_current.mmap.load()(address, length, protection, flags, fd, offset);
}
int gateMkstemp(char* pattern, int suffixLength) {
    // Creating a temporary file is counted as an Open, so a fault on the nth open can fall on it.
    return failsNow(FileCall::Open) ? -1 : g_current.mkstemp.load()(pattern, suffixLength);
}
int gateMkdir(const char* path, mode_t mode) {
    return failsNow(FileCall::Mkdir) ? -1 : g_current.mkdir.load()(path, mode);
}

int gateStatvfs(const char* path, struct statvfs* out) {
    return failsNow(FileCall::Statvfs) ? -1 : g_current.statvfs.load()(path, out);
}
int gateFallocate(int fd, off_t offset, off_t length) {
    // posix_fallocate returns the error number itself instead of -1; errno was just set by
    // failsNow, so returning it gives the caller the injected error.
    return failsNow(FileCall::Fallocate) ? errno : g_current.fallocate.load()(fd, offset, length);
}

const FileCallTable kGate = {
    gateOpen, gateRead, gatePread, gateWrite, gateFsync, gateRename, gateUnlink, gateMmap, gateMkstemp, gateMkdir,
    gateStatvfs, gateFallocate,
};

// Replaces a null entry by the system's function, so g_current holds no null pointer and the gates
// can call through it unchecked.
template <class F>
F orSystem(F entry, F system) {
    return entry ? entry : system;
}

}  // namespace

const FileCallTable& systemFileCalls() { return kSystemCalls; }

FileCallTable fileCalls() {
    return {g_current.open.load(),   g_current.read.load(),   g_current.pread.load(),
            g_current.write.load(),  g_current.fsync.load(),  g_current.rename.load(),
            g_current.unlink.load(), g_current.mmap.load(),   g_current.mkstemp.load(),
            g_current.mkdir.load(),  g_current.statvfs.load(), g_current.fallocate.load()};
}

FileCallTable setFileCalls(const FileCallTable& calls) {
    // Read before the first store below; taken later, it would hold some of the new entries and
    // could not restore the old table.
    const FileCallTable previous = fileCalls();
    g_current.open = orSystem(calls.open, kSystemCalls.open);
    g_current.read = orSystem(calls.read, kSystemCalls.read);
    g_current.pread = orSystem(calls.pread, kSystemCalls.pread);
    g_current.write = orSystem(calls.write, kSystemCalls.write);
    g_current.fsync = orSystem(calls.fsync, kSystemCalls.fsync);
    g_current.rename = orSystem(calls.rename, kSystemCalls.rename);
    g_current.unlink = orSystem(calls.unlink, kSystemCalls.unlink);
    g_current.mmap = orSystem(calls.mmap, kSystemCalls.mmap);
    g_current.mkstemp = orSystem(calls.mkstemp, kSystemCalls.mkstemp);
    g_current.mkdir = orSystem(calls.mkdir, kSystemCalls.mkdir);
    g_current.statvfs = orSystem(calls.statvfs, kSystemCalls.statvfs);
    g_current.fallocate = orSystem(calls.fallocate, kSystemCalls.fallocate);
    return previous;
}

void failFileCall(FileCall call, uint64_t nth, int errnoValue, bool persist) {
    Fault& f = faultOf(call);
    // Disarms first and arms last: a call that loads failAt while the fields between are changing
    // finds 0 and is let through, instead of failing with a half-set error. An nth of 0 therefore
    // just restarts the counts.
    f.failAt = 0;
    f.count = 0;
    f.failures = 0;
    f.error = errnoValue;
    f.persist = persist;
    f.failAt = nth;
}

// The failure count stays as well, so a test can still ask fileCallFailures after the fault is
// disarmed.
void clearFileFault(FileCall call) { faultOf(call).failAt = 0; }

void resetFileFaults() {
    // The error and persist fields keep old values; failsNow does not read them while failAt is 0,
    // and failFileCall sets both before arming.
    for (Fault& f : g_faults) {
        f.failAt = 0;
        f.count = 0;
        f.failures = 0;
    }
    setFileCalls(kSystemCalls);
}

uint64_t fileCallCount(FileCall call) { return faultOf(call).count.load(); }

uint64_t fileCallFailures(FileCall call) { return faultOf(call).failures.load(); }

ScopedFileFault::ScopedFileFault(FileCall call, uint64_t nth, int errnoValue, bool persist) : m_call(call) {
    failFileCall(call, nth, errnoValue, persist);
}

// Disarms the whole kind. When two scopes of one kind are nested, the end of the inner one does
// not arm the outer one again.
ScopedFileFault::~ScopedFileFault() { clearFileFault(m_call); }

bool ScopedFileFault::fired() const { return fileCallFailures(m_call) != 0; }

uint64_t ScopedFileFault::calls() const { return fileCallCount(m_call); }

// Scopes nest like a stack: each keeps the table it displaced, so they must end in reverse order
// of their creation.
ScopedFileCalls::ScopedFileCalls(const FileCallTable& calls) : m_previous(setFileCalls(calls)) {}

ScopedFileCalls::~ScopedFileCalls() { setFileCalls(m_previous); }

}  // namespace vorn::platform

// The seam's way in (SystemCalls.cpp): the gate that counts, fails what is
// armed and passes the rest to the table in force.
extern "C" __attribute__((visibility("default"))) const vorn::platform::FileCallTable* calvix_file_call_table() {
    // Hands out the gate and not g_current, so callers may keep the pointer: a table replaced
    // later still takes effect, because the gates load their entry at each call.
    return &vorn::platform::kGate;
}

#endif  // CALVIX_FAULT_INJECTION

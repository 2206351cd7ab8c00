/*
 * Translates errno values into Windows error numbers, remembers one such number per thread and
 * turns numbers into English text. A failing system call leaves errno, setLastErrorFromErrno
 * converts and stores it, and lastError hands it back until something on the same thread stores
 * another. Code that detects a failure itself stores a Windows number directly with setLastError.
 * The text lookup is independent of the stored value and works on whatever code it is given.
 */
#include "framework/platform/ErrorText.h"

#include <cerrno>
#include <unordered_map>

namespace vorn::platform {

namespace {
// One copy per thread, starting at 0, so a failure on one thread does not overwrite the code
// another is about to read.
thread_local uint32_t t_lastError = 0;
}

// Several errno values fold into one code (EACCES, EPERM, EROFS and EISDIR all give 5), so the
// result cannot be turned back into the errno.
uint32_t winErrorFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case ENOENT: return 2;        // ERROR_FILE_NOT_FOUND
    case ENOTDIR: return 3;       // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE: return 4;        // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EROFS: return 5;         // ERROR_ACCESS_DENIED
    case EBADF: return 6;         // ERROR_INVALID_HANDLE
    case ENOMEM: return 8;        // ERROR_NOT_ENOUGH_MEMORY
    case EXDEV: return 17;        // ERROR_NOT_SAME_DEVICE
    case EIO: return 1117;        // ERROR_IO_DEVICE
    case EBUSY:
    case ETXTBSY: return 32;      // ERROR_SHARING_VIOLATION
    // EWOULDBLOCK has the same value as EAGAIN on Linux and lands here too; a case of its own
    // would be a duplicate label and not compile.
    case EAGAIN: return 33;       // ERROR_LOCK_VIOLATION
    case ENOSYS:
    case EOPNOTSUPP: return 50;   // ERROR_NOT_SUPPORTED
    case EEXIST: return 80;       // ERROR_FILE_EXISTS
    case EINVAL: return 87;       // ERROR_INVALID_PARAMETER
    case EPIPE: return 109;       // ERROR_BROKEN_PIPE
    case ENOSPC: return 112;      // ERROR_DISK_FULL
    case ENAMETOOLONG: return 206;  // ERROR_FILENAME_EXCED_RANGE
    case ENOTEMPTY: return 145;   // ERROR_DIR_NOT_EMPTY
    case EISDIR: return 5;        // opening a folder as a file is refused as access
    case ETIMEDOUT: return 1460;  // ERROR_TIMEOUT
    case ECONNREFUSED: return 1225;  // ERROR_CONNECTION_REFUSED
    case EINTR: return 995;       // ERROR_OPERATION_ABORTED
    case EFBIG: return 223;       // ERROR_FILE_TOO_LARGE
    case ELOOP: return 1921;      // ERROR_CANT_RESOLVE_FILENAME
    default: return 31;           // ERROR_GEN_FAILURE
    }
}

uint32_t lastError() { return t_lastError; }

void setLastError(uint32_t code) { t_lastError = code; }

// Call it straight after the failing call: any library call in between may change errno. With
// errno at ENOSPC it stores and returns 112.
uint32_t setLastErrorFromErrno() {
    t_lastError = winErrorFromErrno(errno);
    return t_lastError;
}

std::wstring systemErrorMessage(uint32_t code) {
    // Built once, at the first call, and only read afterwards, so threads can look up together
    // without a lock. It also has texts for codes that winErrorFromErrno does not produce, such as
    // 18 and 38, because callers may pass any number.
    static const std::unordered_map<uint32_t, const wchar_t*> table = {
        {0, L"The operation completed successfully."},
        {1, L"Incorrect function."},
        {2, L"The system cannot find the file specified."},
        {3, L"The system cannot find the path specified."},
        {4, L"The system cannot open the file."},
        {5, L"Access is denied."},
        {6, L"The handle is invalid."},
        {8, L"Not enough memory resources are available to process this command."},
        {17, L"The system cannot move the file to a different disk drive."},
        {18, L"There are no more files."},
        {31, L"A device attached to the system is not functioning."},
        {32, L"The process cannot access the file because it is being used by another process."},
        {33, L"The process cannot access the file because another process has locked a portion of the file."},
        {38, L"Reached the end of the file."},
        {50, L"The request is not supported."},
        {80, L"The file exists."},
        {87, L"The parameter is incorrect."},
        {109, L"The pipe has been ended."},
        {112, L"There is not enough space on the disk."},
        {122, L"The data area passed to a system call is too small."},
        {123, L"The filename, directory name, or volume label syntax is incorrect."},
        {145, L"The directory is not empty."},
        {183, L"Cannot create a file when that file already exists."},
        {206, L"The filename or extension is too long."},
        {223, L"The file size exceeds the limit allowed and cannot be saved."},
        {232, L"The pipe is being closed."},
        {995, L"The I/O operation has been aborted because of either a thread exit or an application request."},
        {1117, L"The request could not be performed because of an I/O device error."},
        {1225, L"The remote computer refused the network connection."},
        {1460, L"This operation returned because the timeout period expired."},
        {1921, L"The name of the file cannot be resolved by the system."},
    };
    auto it = table.find(code);
    // The end test must come before it->second is read; an unlisted code has no entry to
    // dereference.
    return it == table.end() ? std::wstring() : std::wstring(it->second);
}

}  // namespace vorn::platform

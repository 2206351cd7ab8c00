#include "framework/core/FileStream.h"

#include "framework/core/FsPath.h"
#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"
#include "framework/core/TextConversion.h"

#include <climits>
#include <exception>

namespace vorn {

namespace {

struct FileOpenArguments {
    uint32_t access = 0;
    uint32_t share = 0;
    uint32_t disposition = 0;
    uint32_t flags = 0;
};

FileOpenArguments fileOpenArguments(int32_t mode) {
    namespace m = StreamOpenMode;
    namespace p = platform;
    const bool read = (mode & (m::Read | m::OpenRead)) != 0;
    const bool write = (mode & m::Write) != 0;
    const bool create = (mode & m::Create) != 0;

    FileOpenArguments args;
    args.access = read ? p::kGenericRead : p::kGenericWrite;
    if (write || create)
        args.access |= p::kGenericWrite;

    if (mode & m::Share) {
        args.share = p::kShareRead | p::kShareWrite | p::kShareDelete;
        if (mode & m::NoDeleteShare)
            args.share &= ~p::kShareDelete;
    }
    if (mode & m::DenyWrite)
        args.share = (args.share & p::kShareDelete) | p::kShareRead;

    if (create)
        args.disposition = p::kCreateAlways;
    else if (read)
        args.disposition = (args.access & p::kGenericWrite) ? p::kOpenAlways : p::kOpenExisting;
    else
        args.disposition = p::kTruncateExisting;

    args.flags = p::kAttributeNormal;
    if (mode & m::Temporary)
        args.flags |= p::kAttributeTemporary;
    if (mode & m::DeleteOnClose)
        args.flags |= p::kFlagDeleteOnClose;
    args.flags |= (mode & m::Sequential) ? p::kFlagSequentialScan : p::kFlagRandomAccess;
    return args;
}

// The system's bytes for a wide path, up to its first NUL.
std::string wideNativePath(const std::wstring& path) { return toNativePath(String(path.c_str())); }

// Opens without throwing; the failure stays the thread's last error.
platform::NativeFile openFileHandleQuietly(const std::wstring& path, int32_t mode) {
    const FileOpenArguments args = fileOpenArguments(mode);
    return platform::createFile(wideNativePath(path), args.access, args.share, args.disposition, args.flags);
}

[[noreturn]] void throwOpenFailure(const String& path, uint32_t code) {
    throw WinApiException(tr("Failed to open file '%0'").arg(path), code);
}

String streamSystemText(uint32_t code) { return winErrorText(code); }

// A single transfer reports its size as a signed 32-bit count.
uint32_t clampToInt32(uint32_t count) { return count > INT32_MAX ? static_cast<uint32_t>(INT32_MAX) : count; }

}  // namespace

platform::NativeFile openFileHandle(const std::wstring& path, int32_t mode) {
    const platform::NativeFile handle = openFileHandleQuietly(path, mode);
    if (handle == kInvalidFileHandle)
        throwOpenFailure(String(path), platform::lastError());
    return handle;
}

platform::NativeFile openFileHandle(const std::string& ansiPath, int32_t mode) {
    return openFileHandle(fromAnsi(ansiPath.c_str()), mode);
}

// ---------------------------------------------------------------------------
// FileHandle

FileHandle::~FileHandle() { close(); }

bool FileHandle::tryOpen(const std::wstring& path, int32_t mode) {
    close();
    const platform::NativeFile handle = openFileHandleQuietly(path, mode);
    if (handle == kInvalidFileHandle)
        return false;
    m_handle = handle;
    m_owns = true;
    m_mode = mode;
    m_widePath = path;
    m_narrowPath = wideNativePath(path);
    return true;
}

void FileHandle::close() {
    m_narrowPath.clear();
    m_widePath.clear();
    if (m_handle != kInvalidFileHandle) {
        if (m_owns)
            platform::closeFile(m_handle);
        m_handle = kInvalidFileHandle;
    }
    m_owns = false;
}

int32_t FileHandle::read(void* buffer, int32_t count) {
    if (count < 0) {
        platform::setLastError(87);
        return -1;
    }
    return static_cast<int32_t>(platform::fileRead(m_handle, buffer, static_cast<std::size_t>(count)));
}

int32_t FileHandle::write(const void* buffer, int32_t count) {
    if (count < 0) {
        platform::setLastError(87);
        return -1;
    }
    return static_cast<int32_t>(platform::fileWrite(m_handle, buffer, static_cast<std::size_t>(count)));
}

bool FileHandle::seek(int64_t offset, int32_t origin) { return platform::fileSeek(m_handle, offset, origin, nullptr); }

int64_t FileHandle::position() const {
    uint64_t position = 0;
    if (!platform::fileSeek(m_handle, 0, 1, &position))
        return -1;
    return static_cast<int64_t>(position);
}

bool FileHandle::flush() { return platform::fileFlush(m_handle); }

// ---------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::wstring& path, int32_t mode)
    : m_handle(openFileHandle(path, mode)), m_owns(true), m_mode(mode) {}

TFileStream::~TFileStream() {
    if (m_owns && m_handle != kInvalidFileHandle)
        platform::closeFile(m_handle);
}

void TFileStream::open(const std::wstring& path, int32_t mode) {
    close();
    m_handle = openFileHandle(path, mode);
    m_owns = true;
    m_mode = mode;
    m_path = String(path);
}

bool TFileStream::tryOpen(const std::wstring& path, int32_t mode) noexcept {
    try {
        open(path, mode);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFileStream::seek(int64_t offset, int origin) { return platform::fileSeek(m_handle, offset, origin, nullptr); }

void TFileStream::read(void* buffer, uint32_t count) {
    const int64_t got = platform::fileRead(m_handle, buffer, count);
    if (got < 0) {
        const uint32_t code = platform::lastError();
        throw EReadError(tr("Failed to read from stream: ") + streamSystemText(code), static_cast<int32_t>(code));
    }
    if (static_cast<uint64_t>(got) < count)
        throw EReadError(tr("Failed to read from stream: End of stream"), stream_error::ReadFault);
}

void TFileStream::write(const void* buffer, uint32_t count) {
    const int64_t put = platform::fileWrite(m_handle, buffer, count);
    if (put < 0) {
        const uint32_t code = platform::lastError();
        throw EWriteError(tr("Failed to write to stream: ") + streamSystemText(code), static_cast<int32_t>(code));
    }
    if (static_cast<uint64_t>(put) < count)
        throw EWriteError(tr("Failed to write to stream: Did not complete write."), stream_error::WriteFault);
}

uint64_t TFileStream::size() const {
    uint64_t size = 0;
    if (!platform::fileSize(m_handle, size)) {
        const uint32_t code = platform::lastError();
        throw EReadError(tr("Failed to get file size: ") + streamSystemText(code), static_cast<int32_t>(code));
    }
    return size;
}

uint64_t TFileStream::position() const {
    uint64_t position = 0;
    if (!platform::fileSeek(m_handle, 0, 1, &position))
        return 0;
    return position;
}

void TFileStream::flush() {
    if (m_handle != kInvalidFileHandle)
        platform::fileFlush(m_handle);
}

void TFileStream::close() {
    m_path.clear();
    if (m_handle != kInvalidFileHandle) {
        if (m_owns)
            platform::closeFile(m_handle);
        m_handle = kInvalidFileHandle;
    }
    m_owns = false;
}

std::unique_ptr<TStream> TFileStream::clone() const {
    // Opening again with Create would empty the file under this stream, so
    // such a clone opens the existing file for reading and writing instead.
    int32_t mode = m_mode;
    if (mode & StreamOpenMode::Create)
        mode = (mode & ~StreamOpenMode::Create) | StreamOpenMode::Read | StreamOpenMode::Write;

    if (!m_path.empty())
        return std::make_unique<TFileStream>(toStdWString(m_path), mode);

    // Opened by the constructor: find the file's name from its handle. A file
    // without bytes cannot be mapped to find it, so its clone stays closed.
    uint64_t bytes = 0;
    if (m_handle == kInvalidFileHandle || !platform::fileSize(m_handle, bytes) || bytes == 0)
        return std::make_unique<TFileStream>();
    const std::string name = platform::filePath(m_handle);
    return std::make_unique<TFileStream>(toStdWString(fromNativePath(name)), mode);
}

bool TFileStream::truncateAt(uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX))
        return false;
    if (!platform::fileSeek(m_handle, static_cast<int64_t>(offset), 0, nullptr))
        return false;
    if (!platform::fileTruncate(m_handle, offset))
        return false;
    platform::fileFlush(m_handle);
    return true;
}

int32_t TFileStream::rawRead(void* buffer, uint32_t count) {
    return static_cast<int32_t>(platform::fileRead(m_handle, buffer, clampToInt32(count)));
}

int32_t TFileStream::rawWrite(const void* buffer, uint32_t count) {
    return static_cast<int32_t>(platform::fileWrite(m_handle, buffer, clampToInt32(count)));
}

void TFileStream::attach(platform::NativeFile handle, int32_t mode) {
    close();
    m_handle = handle;
    m_owns = false;
    m_mode = mode;
}

void TFileStream::release() {
    m_handle = kInvalidFileHandle;
    close();
}

// ---------------------------------------------------------------------------
// ReplacingFileStream

ReplacingFileStream::ReplacingFileStream(const std::wstring& path, int32_t mode) : m_target(path) {
    if (!platform::beginFileReplacement(wideNativePath(path), fileOpenArguments(mode).share, m_replacement))
        throwOpenFailure(m_target, platform::lastError());
    attach(m_replacement.file, mode | StreamOpenMode::Read | StreamOpenMode::Write);
}

ReplacingFileStream::~ReplacingFileStream() {
    release();
    platform::abandonFileReplacement(m_replacement);
}

void ReplacingFileStream::commit() {
    release();
    if (!platform::commitFileReplacement(m_replacement)) {
        const uint32_t code = platform::lastError();
        throw EWriteError(tr("Failed to write to stream: ") + streamSystemText(code), static_cast<int32_t>(code));
    }
}

std::unique_ptr<TStream> ReplacingFileStream::clone() const {
    throw Exception(tr("Can't clone a file stream that replaces a file"));
}

// ---------------------------------------------------------------------------
// TempFileStream

TempFileStream::~TempFileStream() {
    const std::string path = toNativePath(m_tempPath);
    if (!path.empty() && platform::fileExists(path))
        platform::removeFile(path);
    close();
}

std::unique_ptr<TStream> TempFileStream::clone() const {
    throw Exception(tr("Can't clone a temporary file stream"));
}

bool TempFileStream::allocate(uint64_t size) { return isOpen() && platform::fileAllocate(handle(), size); }

std::unique_ptr<TempFileStream> createTempFileStream(const String& path) {
    std::unique_ptr<TempFileStream> stream(new TempFileStream);
    stream->open(toStdWString(path), StreamOpenMode::TemporaryFile);
    stream->m_tempPath = path;
    return stream;
}

}  // namespace vorn

#pragma once
// Streams on operating-system files, the file record the compound file keeps,
// and the translation of the framework's open-mode word into a file open.

#include "framework/core/String.h"
#include "framework/core/Stream.h"
#include "framework/platform/File.h"
#include "framework/platform/FileSystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

// Open-mode bits of a file stream; several combine.
namespace StreamOpenMode {
inline constexpr int32_t Read = 0x01;           // read access; without it the access is write
inline constexpr int32_t Write = 0x02;          // adds write access to Read
inline constexpr int32_t Share = 0x04;          // others may read, write and delete
inline constexpr int32_t Create = 0x08;         // create, truncating an existing file; implies write
inline constexpr int32_t OpenRead = 0x10;       // the same as Read
inline constexpr int32_t NoDeleteShare = 0x20;  // removes delete sharing from Share
inline constexpr int32_t Temporary = 0x40;      // temporary attribute
inline constexpr int32_t DeleteOnClose = 0x80;  // the file goes when its handle closes
inline constexpr int32_t DenyWrite = 0x100;     // others may read but not write
inline constexpr int32_t Sequential = 0x8000000;  // sequential-scan hint (else random access)
// The mode of temporary file streams.
inline constexpr int32_t TemporaryFile = Read | Share | Create | NoDeleteShare | Temporary | DeleteOnClose;
}  // namespace StreamOpenMode

// The value of a handle that holds no file.
inline constexpr platform::NativeFile kInvalidFileHandle{};

// Opens a file for the mode and returns its handle. Throws WinApiException
// "Failed to open file '%0'" with the system's error code when it cannot.
// The narrow form takes a path in the ANSI code page.
platform::NativeFile openFileHandle(const std::wstring& path, int32_t mode);
platform::NativeFile openFileHandle(const std::string& ansiPath, int32_t mode);

// The file record of the compound file: a handle with its mode and path.
// Failures are reported by return values; the system error stays the
// thread's last error (vorn::platform::lastError).
class FileHandle {
public:
    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    // Closes any open file and opens path; false when the open fails.
    bool tryOpen(const std::wstring& path, int32_t mode);
    void close();

    // Bytes moved, or -1 when the call fails; a read may return fewer bytes
    // than asked at the end of the file.
    int32_t read(void* buffer, int32_t count);
    int32_t write(const void* buffer, int32_t count);
    bool seek(int64_t offset, int32_t origin);
    // -1 when the query fails.
    int64_t position() const;
    bool flush();

    bool isOpen() const { return m_handle != kInvalidFileHandle; }
    platform::NativeFile handle() const { return m_handle; }
    int32_t openMode() const { return m_mode; }
    // The path opened, as the system's bytes and as given.
    const std::string& narrowPath() const { return m_narrowPath; }
    const std::wstring& widePath() const { return m_widePath; }

private:
    platform::NativeFile m_handle = kInvalidFileHandle;
    bool m_owns = false;
    int32_t m_mode = 0;
    std::string m_narrowPath;
    std::wstring m_widePath;
};

class TFileStream : public TStream {
public:
    TFileStream() = default;
    // Opens at once; throws WinApiException when the file cannot be opened.
    TFileStream(const std::wstring& path, int32_t mode);
    ~TFileStream() override;

    // Closes any open file, opens path and remembers it (for clone).
    void open(const std::wstring& path, int32_t mode);
    // As open, but false instead of any exception.
    bool tryOpen(const std::wstring& path, int32_t mode) noexcept;

    bool seek(int64_t offset, int origin) override;
    void read(void* buffer, uint32_t count) override;
    void write(const void* buffer, uint32_t count) override;
    uint64_t size() const override;
    uint64_t position() const override;
    void flush() override;
    bool isOpen() const override { return m_handle != kInvalidFileHandle; }
    void close() override;
    std::unique_ptr<TStream> clone() const override;

    // Cuts or extends the file at offset, leaves the file pointer there and
    // flushes; false when moving or cutting fails.
    bool truncateAt(uint64_t offset);
    // One read or write call without checks: bytes moved, or -1. At most
    // 0x7FFFFFFF bytes move in one call.
    int32_t rawRead(void* buffer, uint32_t count);
    int32_t rawWrite(const void* buffer, uint32_t count);

    platform::NativeFile handle() const { return m_handle; }
    int32_t openMode() const { return m_mode; }
    // The path given to open; empty when the constructor opened the file.
    const String& path() const { return m_path; }

protected:
    // Takes a handle opened elsewhere, which the stream does not close;
    // release gives it back (the stream is closed after).
    void attach(platform::NativeFile handle, int32_t mode);
    void release();

private:
    platform::NativeFile m_handle = kInvalidFileHandle;
    bool m_owns = false;
    int32_t m_mode = 0;
    String m_path;
};

// A file stream whose file disappears with the stream. Made by
// createTempFileStream; cannot be cloned.
class TempFileStream : public TFileStream {
public:
    ~TempFileStream() override;
    std::unique_ptr<TStream> clone() const override;
    const String& tempPath() const { return m_tempPath; }
    // Makes the file size bytes long with its space taken from the disk at
    // once, so that writes inside it cannot run out of space later; false
    // (with the system's error as the thread's last error) when the disk
    // cannot give it.
    bool allocate(uint64_t size);

private:
    friend std::unique_ptr<TempFileStream> createTempFileStream(const String& path);
    TempFileStream() = default;
    String m_tempPath;
};

// A file stream that writes a new version of a file without touching the old
// one until it is complete: the bytes go to a hidden file beside the target
// (platform::beginFileReplacement), and commit writes that through to the
// disk and renames it over the target. Destroyed without a commit, or when
// the commit fails, the stream removes the new file and the target stays as
// it was. The target is held while the stream lives, so a target that could
// not be opened for writing in this mode refuses the stream as well.
class ReplacingFileStream : public TFileStream {
public:
    // Throws WinApiException "Failed to open file '%0'" as TFileStream does.
    // The mode's sharing applies to the target; the new file is read and
    // written.
    ReplacingFileStream(const std::wstring& path, int32_t mode);
    ~ReplacingFileStream() override;

    // Puts the new content in place. Throws EWriteError with the system's
    // code when it cannot (the target is then unchanged); the stream is
    // closed either way.
    void commit();
    std::unique_ptr<TStream> clone() const override;

private:
    platform::FileReplacement m_replacement;
    String m_target;
};

// Creates the file at path (normally a fresh temporary name) with mode
// StreamOpenMode::TemporaryFile. Throws as TFileStream::open.
std::unique_ptr<TempFileStream> createTempFileStream(const String& path);

}  // namespace vorn

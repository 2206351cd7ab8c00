#pragma once
// Files as the framework sees them: a CreateFile-like open with Windows
// access, sharing and creation values, and single read, write, seek, size,
// truncate and flush calls on the handle.
//
// Error contract (the seam's one convention): every failure answers false,
// -1, null or kInvalidFile and leaves the Windows code nearest to errno as
// the calling thread's last error (ErrorText.h); success leaves it alone
// unless a function says otherwise. Handles are NativeFile values with one
// invalid value; a NativeFile does not own its descriptor: closeFile ends it.
//
// Sharing is kept between openers that come through here with flock(2):
// an open that shares nothing takes an exclusive lock, any other open a
// shared one, so an exclusive open fails (code 32) while the file is open
// elsewhere and the other way round. Delete sharing is not enforced: unlink
// works on open files here. Delete-on-close files are removed when the
// handle that opened them is closed.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::platform {

// An open file of this layer. A plain value: copying it copies the handle,
// not the file; it holds a descriptor or the one invalid value.
class NativeFile {
public:
    constexpr NativeFile() = default;
    // Adopts a descriptor opened elsewhere (a caller's, a pipe's); a negative
    // one is the invalid value.
    constexpr explicit NativeFile(int descriptor) : m_descriptor(descriptor < 0 ? -1 : descriptor) {}

    constexpr bool isValid() const { return m_descriptor >= 0; }
    // The system's descriptor, -1 for the invalid value.
    constexpr int descriptor() const { return m_descriptor; }
    friend constexpr bool operator==(NativeFile, NativeFile) = default;

private:
    int m_descriptor = -1;
};

inline constexpr NativeFile kInvalidFile{};

// Access.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
// Sharing.
inline constexpr uint32_t kShareRead = 0x1;
inline constexpr uint32_t kShareWrite = 0x2;
inline constexpr uint32_t kShareDelete = 0x4;
// Creation disposition.
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kOpenAlways = 4;
inline constexpr uint32_t kTruncateExisting = 5;
// Attributes and flags.
inline constexpr uint32_t kAttributeNormal = 0x80;
inline constexpr uint32_t kAttributeTemporary = 0x100;
inline constexpr uint32_t kFlagDeleteOnClose = 0x04000000;
inline constexpr uint32_t kFlagSequentialScan = 0x08000000;
inline constexpr uint32_t kFlagRandomAccess = 0x10000000;

// The Windows code of an open refused for sharing.
inline constexpr uint32_t kErrorSharingViolation = 32;

// Opens utf8Path; kInvalidFile on failure. Folders are refused (code 5).
NativeFile createFile(const std::string& utf8Path, uint32_t access, uint32_t share, uint32_t disposition,
               uint32_t flagsAndAttributes);
// Closes the handle; false for the invalid value (code 6).
bool closeFile(NativeFile file);

// Reads until count bytes arrived or the file ended: the bytes read (fewer
// than count only at the end), or -1 when the system call fails.
int64_t fileRead(NativeFile file, void* buffer, std::size_t count);
// As fileRead at offset, leaving the file pointer alone (pread): handles
// that share one open file each read where they ask.
int64_t fileReadAt(NativeFile file, uint64_t offset, void* buffer, std::size_t count);
// Writes all count bytes: the bytes written, or -1 when the system fails.
int64_t fileWrite(NativeFile file, const void* buffer, std::size_t count);
// origin 0 start, 1 current, 2 end; the new offset in *newPosition.
bool fileSeek(NativeFile file, int64_t offset, int origin, uint64_t* newPosition);
bool fileSize(NativeFile file, uint64_t& size);
// Cuts or extends the file to size (the file pointer is left alone).
bool fileTruncate(NativeFile file, uint64_t size);
// Makes the file at least size bytes long with its blocks allocated
// (posix_fallocate), so that later writes inside it do not run out of
// space; false with the error set when the file system cannot.
bool fileAllocate(NativeFile file, uint64_t size);
// Writes the file through to the disk (fsync).
bool fileFlush(NativeFile file);
// Asks the system to start writing the bytes from offset on (length of them)
// to the disk without waiting for them, so that a later fileFlush has less
// left to wait for. Only a hint: nothing about the bytes changes; false
// (error set) when the file cannot take it (a pipe, a bad range).
bool fileStartWriteBack(NativeFile file, uint64_t offset, uint64_t length);
// A second handle on the same open file (shares position and lock).
NativeFile fileDuplicate(NativeFile file);
// The device and inode of an open file (its identity for sameness tests).
bool fileIdentity(NativeFile file, uint64_t& device, uint64_t& inode);
// The current path of an open file; empty when it has none (deleted).
std::string filePath(NativeFile file);
bool fileExists(const std::string& utf8Path);
bool removeFile(const std::string& utf8Path);

// Memory-mapped views.
enum class MapAccess { Read, Write, CopyOnWrite };
// Offsets of views must be multiples of this.
std::size_t allocationGranularity();
// Maps length bytes of file at offset; null on failure.
void* mapView(NativeFile file, uint64_t offset, std::size_t length, MapAccess access);
// Writes a shared writable view back to its file.
bool flushView(void* address, std::size_t length);
bool unmapView(void* address, std::size_t length);

}  // namespace vorn::platform

#pragma once
// The byte sources and sinks a session reads and writes its documents
// through: files opened by path or by the caller's descriptor, and memory
// buffers. Reads are positioned (pread), so every duplicate of a source has
// a cursor of its own. Files are reached through the platform layer's
// File.h, which the library carries in its own build. Failures throw
// corvane::FileError with the Windows code nearest to the cause.

#include "store/Cipher.h"

#include "framework/platform/File.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// A source's bytes at one address while the view lives: the caller's memory
// itself, or a file's bytes read into memory of the view's own for the time
// of one read.
class SourceView {
public:
    explicit SourceView(const uint8_t* bytes) : m_bytes(bytes) {}
    explicit SourceView(std::unique_ptr<uint8_t[]> owned) : m_bytes(owned.get()), m_owned(std::move(owned)) {}
    SourceView(const SourceView&) = delete;
    SourceView& operator=(const SourceView&) = delete;
    const uint8_t* bytes() const { return m_bytes; }
    // The bytes are the view's own, not the caller's memory.
    bool owned() const { return m_owned != nullptr; }

private:
    const uint8_t* m_bytes;
    std::unique_ptr<uint8_t[]> m_owned; // null for memory that is the caller's
};

class Source {
public:
    virtual ~Source() = default;
    // The whole source at one address; null when it cannot be had so (an
    // empty source, a file too large for memory), and the caller reads with
    // readAt instead.
    virtual std::unique_ptr<SourceView> view() = 0;
    virtual uint64_t size() const = 0;
    // Reads exactly n bytes at offset; a short read throws (code 38).
    virtual void readAt(uint64_t offset, void* buffer, size_t n) = 0;
    // An independent reader of the same bytes; throws when it cannot be made.
    virtual std::unique_ptr<Source> duplicate() = 0;
    // Device and inode of a file source; false for memory.
    virtual bool identity(uint64_t* device, uint64_t* inode) const = 0;
    // A view copies the bytes (a file) rather than pointing at them (memory).
    virtual bool viewCopies() const = 0;
    // The whole source can be read with readAt into memory of the caller's,
    // as view() would read it (a whole file; not a region of one).
    virtual bool readsWhole() const { return false; }
};

// Opens a file for reading, shared for reading, writing and deletion.
std::unique_ptr<Source> openFileSource(const std::string& utf8Path);
// Reads through the caller's descriptor, which stays the caller's to close.
std::unique_ptr<Source> handleSource(vorn::platform::NativeFile file);
std::unique_ptr<Source> memorySource(const void* bytes, uint64_t length);

class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const void* bytes, size_t n) = 0;
    // Completes the output (flush, close); throws on failure.
    virtual void finish() = 0;
};

// Creates (or empties) a file for writing, shared for reading only; finish
// writes it through to the disk and closes it.
std::unique_ptr<Sink> createFileSink(const std::string& utf8Path);
// Writes a new version of the file beside it and, on finish, puts it in
// place; until then, and whenever the save fails, the old file stays whole.
// The target is held as createFileSink would open it (shared for reading).
std::unique_ptr<Sink> replaceFileSink(const std::string& utf8Path);
// Writes at the current position of the caller's descriptor.
std::unique_ptr<Sink> handleSink(vorn::platform::NativeFile file);
// Writes into a caller's buffer; a write past its capacity fails (code 1).
std::unique_ptr<Sink> memorySink(void* buffer, uint64_t capacity);

// Identity of the file at a path or of a descriptor; false when unknown.
bool pathIdentity(const std::string& utf8Path, uint64_t* device, uint64_t* inode);
bool handleIdentity(vorn::platform::NativeFile file, uint64_t* device, uint64_t* inode);

// A session's (or a read stream's) view of its source: the bytes and, for an
// enciphered file, the cipher every read passes through.
class FileContext {
public:
    FileContext(std::unique_ptr<Source> source, std::string utf8Path)
        : m_source(std::move(source)), m_path(std::move(utf8Path)) {}

    Source& source() { return *m_source; }
    uint64_t size() const { return m_source->size(); }
    const std::string& path() const { return m_path; }
    void setCipher(std::optional<Cipher> cipher) { m_cipher = cipher; }
    const std::optional<Cipher>& cipher() const { return m_cipher; }

    // Reads n bytes at offset, deciphered when the file is enciphered.
    void read(uint64_t offset, void* buffer, size_t n);
    // A copy with a duplicate of the source.
    std::unique_ptr<FileContext> duplicate();
    // From now on the source is the length bytes from offset on (a document
    // inside a larger file), read in place and never whole into memory;
    // throws (code 38) when they are not all in the source.
    void narrow(uint64_t offset, uint64_t length);

private:
    std::unique_ptr<Source> m_source;
    std::string m_path; // empty for handles and memory
    std::optional<Cipher> m_cipher;
};

// Maps a failure inside open or save to a result code: a missing file 9, a
// sharing violation 25, anything else 1.
int fileErrorCode(uint32_t winCode);

// A new random (version 4) identifier in its 36-character text form; empty
// when the system cannot supply random bytes.
std::string newUuidText();
bool randomBytes(void* buffer, size_t n);

} // namespace corvane

#include "store/FileAccess.h"

#include "store/Exception.h"
#include "store/Parallel.h"
#include "store/corvane5.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"
#include "framework/platform/FileSystem.h"
#include "framework/platform/SystemRandom.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace corvane {

namespace pf = vorn::platform;

namespace {

constexpr uint32_t kErrorGenFailure = 31;

class FileSource : public Source {
public:
    FileSource(pf::NativeFile file, bool owned) : m_file(file), m_owned(owned) {
        if (!pf::fileSize(file, m_size)) {
            const uint32_t code = pf::lastError();
            if (owned)
                pf::closeFile(file);
            throw FileError(code);
        }
    }
    ~FileSource() override {
        if (m_owned)
            pf::closeFile(m_file);
    }
    uint64_t size() const override { return m_size; }
    void readAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset > m_size || n > m_size - offset)
            throw FileError(kErrorHandleEof);
        const int64_t got = pf::fileReadAt(m_file, offset, buffer, n);
        if (got < 0)
            throw FileError(pf::lastError());
        if (uint64_t(got) != n)
            throw FileError(kErrorHandleEof);
    }
    std::unique_ptr<SourceView> view() override {
        if (m_size == 0 || m_size > SIZE_MAX)
            return nullptr;
        // One read into memory of our own rather than a mapping: another
        // program may cut the file short while we read it, which a read
        // reports as an error and a mapping answers with SIGBUS.
        std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(m_size)]);
        if (!bytes)
            return nullptr;
        // A large file in pieces on several threads: the copies out of the
        // page cache, and the first touches of the new memory, run side by
        // side. Positioned reads share no cursor.
        const size_t size = size_t(m_size);
        const size_t pieces = size >= splitOpenBytes() ? std::min<size_t>(2 * workerCount(), size / kViewPiece + 1) : 1;
        const size_t step = (size + pieces - 1) / pieces;
        runParallel(pieces, workerCount(), [&](size_t i) {
            const size_t at = i * step;
            if (at < size)
                readAt(at, bytes.get() + at, std::min(step, size - at));
        });
        return std::make_unique<SourceView>(std::move(bytes));
    }
    std::unique_ptr<Source> duplicate() override {
        const pf::NativeFile copy = pf::fileDuplicate(m_file);
        if (!copy.isValid())
            throw FileError(pf::lastError());
        return std::make_unique<FileSource>(copy, true);
    }
    bool identity(uint64_t* device, uint64_t* inode) const override {
        return pf::fileIdentity(m_file, *device, *inode);
    }
    bool viewCopies() const override { return true; }
    bool readsWhole() const override { return m_size > 0 && m_size <= SIZE_MAX; }

private:
    // The least a piece of a split read takes.
    static constexpr size_t kViewPiece = size_t(1) << 20;

    pf::NativeFile m_file;
    bool m_owned;
    uint64_t m_size = 0;
};

class MemorySource : public Source {
public:
    MemorySource(const void* bytes, uint64_t length)
        : m_bytes(static_cast<const uint8_t*>(bytes)), m_size(length) {}
    uint64_t size() const override { return m_size; }
    void readAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset > m_size || n > m_size - offset)
            throw FileError(kErrorHandleEof);
        if (n)
            std::memcpy(buffer, m_bytes + offset, n);
    }
    std::unique_ptr<SourceView> view() override {
        if (!m_bytes || m_size == 0)
            return nullptr;
        return std::make_unique<SourceView>(m_bytes);
    }
    std::unique_ptr<Source> duplicate() override {
        return std::make_unique<MemorySource>(m_bytes, m_size);
    }
    bool identity(uint64_t*, uint64_t*) const override { return false; }
    bool viewCopies() const override { return false; }

private:
    const uint8_t* m_bytes;
    uint64_t m_size;
};

// Buffers what it is given and writes it to a file in large pieces. A file
// that is to be written through once complete (writeBack) has the system
// start writing each few MiB to the disk as they are written: the final
// write-through then waits for the last few rather than for all of them.
class FileSink : public Sink {
public:
    explicit FileSink(pf::NativeFile file, bool writeBack = false) : m_file(file), m_writeBack(writeBack) {
        m_buffer.reserve(kBuffer);
    }
    void write(const void* bytes, size_t n) override {
        const auto* in = static_cast<const uint8_t*>(bytes);
        if (m_buffer.size() + n > kBuffer)
            flush();
        if (n >= kBuffer) {
            put(in, n);
            return;
        }
        m_buffer.insert(m_buffer.end(), in, in + n);
    }
    void finish() override { flush(); }

private:
    static constexpr size_t kBuffer = 1 << 16;
    void flush() {
        put(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
    void put(const uint8_t* bytes, size_t n) {
        if (n == 0)
            return;
        int64_t done = pf::fileWrite(m_file, bytes, n);
        if (done < 0)
            throw FileError(pf::lastError());
        if (uint64_t(done) != n)
            throw FileError(kErrorGenFailure);
        m_written += n;
        if (m_writeBack && m_written - m_writtenBack >= kWriteBackStep) {
            // Only a hint: a file that cannot take it is written through
            // at the end all the same.
            pf::fileStartWriteBack(m_file, m_writtenBack, m_written - m_writtenBack);
            m_writtenBack = m_written;
        }
    }

    static constexpr uint64_t kWriteBackStep = uint64_t(4) << 20;

    pf::NativeFile m_file;
    std::vector<uint8_t> m_buffer;
    bool m_writeBack;
    uint64_t m_written = 0;
    uint64_t m_writtenBack = 0;
};

// A file written as a whole new version beside the old one, which it
// replaces only once complete (written through to the disk and renamed):
// a save that fails at any point leaves the old file as it was.
class ReplacingFileSink : public Sink {
public:
    explicit ReplacingFileSink(const std::string& utf8Path) {
        if (!pf::beginFileReplacement(utf8Path, pf::kShareRead, m_replacement))
            throw FileError(pf::lastError());
        m_sink = std::make_unique<FileSink>(m_replacement.file, true);
    }
    ~ReplacingFileSink() override { pf::abandonFileReplacement(m_replacement); }
    void write(const void* bytes, size_t n) override { m_sink->write(bytes, n); }
    void finish() override {
        m_sink->finish();
        if (!pf::commitFileReplacement(m_replacement))
            throw FileError(pf::lastError());
    }

private:
    pf::FileReplacement m_replacement;
    std::unique_ptr<FileSink> m_sink;
};

// A new file of the session's own (a save over its source): created, written
// through to the disk and closed.
class NewFileSink : public Sink {
public:
    explicit NewFileSink(pf::NativeFile file) : m_file(file), m_sink(file, true) {}
    ~NewFileSink() override {
        if (m_file.isValid())
            pf::closeFile(m_file);
    }
    void write(const void* bytes, size_t n) override { m_sink.write(bytes, n); }
    void finish() override {
        m_sink.finish();
        const pf::NativeFile file = std::exchange(m_file, pf::kInvalidFile);
        if (!pf::fileFlush(file)) {
            const uint32_t code = pf::lastError();
            pf::closeFile(file);
            throw FileError(code);
        }
        if (!pf::closeFile(file))
            throw FileError(pf::lastError());
    }

private:
    pf::NativeFile m_file;
    FileSink m_sink;
};

class MemorySink : public Sink {
public:
    MemorySink(void* buffer, uint64_t capacity)
        : m_bytes(static_cast<uint8_t*>(buffer)), m_capacity(capacity) {}
    void write(const void* bytes, size_t n) override {
        if (n > m_capacity - m_used)
            throw FileError(kErrorGenFailure);
        if (n)
            std::memcpy(m_bytes + m_used, bytes, n);
        m_used += n;
    }
    void finish() override {}

private:
    uint8_t* m_bytes;
    uint64_t m_capacity;
    uint64_t m_used = 0;
};

// A stretch of another source, read where it lies.
class RegionSource : public Source {
public:
    RegionSource(std::unique_ptr<Source> whole, uint64_t offset, uint64_t length)
        : m_whole(std::move(whole)), m_offset(offset), m_size(length) {}
    uint64_t size() const override { return m_size; }
    void readAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset > m_size || n > m_size - offset)
            throw FileError(kErrorHandleEof);
        m_whole->readAt(m_offset + offset, buffer, n);
    }
    // Read in windows: a document inside a larger file is there to be read
    // where it lies, with its memory bounded.
    std::unique_ptr<SourceView> view() override { return nullptr; }
    std::unique_ptr<Source> duplicate() override {
        return std::make_unique<RegionSource>(m_whole->duplicate(), m_offset, m_size);
    }
    bool identity(uint64_t* device, uint64_t* inode) const override { return m_whole->identity(device, inode); }
    // It has no view; its reads copy, so a document kept in it is read in windows.
    bool viewCopies() const override { return true; }

private:
    std::unique_ptr<Source> m_whole;
    uint64_t m_offset;
    uint64_t m_size;
};

} // namespace

std::unique_ptr<Source> openFileSource(const std::string& utf8Path) {
    const pf::NativeFile file = pf::createFile(utf8Path, pf::kGenericRead,
                                               pf::kShareRead | pf::kShareWrite | pf::kShareDelete,
                                               pf::kOpenExisting, pf::kAttributeNormal);
    if (!file.isValid())
        throw FileError(pf::lastError());
    return std::make_unique<FileSource>(file, true);
}

std::unique_ptr<Source> handleSource(pf::NativeFile file) {
    return std::make_unique<FileSource>(file, false);
}

std::unique_ptr<Source> memorySource(const void* bytes, uint64_t length) {
    return std::make_unique<MemorySource>(bytes, length);
}

std::unique_ptr<Sink> createFileSink(const std::string& utf8Path) {
    const pf::NativeFile file = pf::createFile(utf8Path, pf::kGenericWrite, pf::kShareRead,
                                               pf::kCreateAlways, pf::kAttributeNormal);
    if (!file.isValid())
        throw FileError(pf::lastError());
    return std::make_unique<NewFileSink>(file);
}

std::unique_ptr<Sink> replaceFileSink(const std::string& utf8Path) {
    return std::make_unique<ReplacingFileSink>(utf8Path);
}

std::unique_ptr<Sink> handleSink(pf::NativeFile file) {
    return std::make_unique<FileSink>(file);
}

std::unique_ptr<Sink> memorySink(void* buffer, uint64_t capacity) {
    return std::make_unique<MemorySink>(buffer, capacity);
}

bool pathIdentity(const std::string& utf8Path, uint64_t* device, uint64_t* inode) {
    pf::FileStatus status;
    if (!pf::fileStatus(utf8Path, status))
        return false;
    *device = status.device;
    *inode = status.inode;
    return true;
}

bool handleIdentity(pf::NativeFile file, uint64_t* device, uint64_t* inode) {
    return pf::fileIdentity(file, *device, *inode);
}

void FileContext::read(uint64_t offset, void* buffer, size_t n) {
    m_source->readAt(offset, buffer, n);
    if (m_cipher)
        m_cipher->apply(offset, static_cast<uint8_t*>(buffer), n);
}

std::unique_ptr<FileContext> FileContext::duplicate() {
    auto copy = std::make_unique<FileContext>(m_source->duplicate(), m_path);
    copy->m_cipher = m_cipher;
    return copy;
}

void FileContext::narrow(uint64_t offset, uint64_t length) {
    const uint64_t size = m_source->size();
    if (offset > size || length > size - offset)
        throw FileError(kErrorHandleEof);
    m_source = std::make_unique<RegionSource>(std::move(m_source), offset, length);
}

int fileErrorCode(uint32_t winCode) {
    switch (winCode) {
    case 2: return QX5_FILE_NOT_FOUND;
    case 32: return QX5_FILE_IN_USE;
    default: return QX5_FILE_ERROR;
    }
}

bool randomBytes(void* buffer, size_t n) {
    return pf::systemRandomBytes(buffer, n);
}

std::string newUuidText() {
    uint8_t b[16];
    if (!randomBytes(b, sizeof b))
        return {};
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                  b[15]);
    return text;
}

} // namespace corvane

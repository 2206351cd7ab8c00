#include "store/FileAccess.h"

#include "store/corvane5.h"
#include "store/framework/Exception.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"
#include "framework/platform/SystemRandom.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvane {

namespace pf = vorn::platform;

namespace {

constexpr uint32_t kErrorHandleEof = 38;
constexpr uint32_t kErrorGenFailure = 31;

[[noreturn]] void failFromErrno() {
    throw vorn::FileError(pf::winErrorFromErrno(errno));
}

bool statIdentity(int fd, uint64_t* device, uint64_t* inode) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    *device = uint64_t(st.st_dev);
    *inode = uint64_t(st.st_ino);
    return true;
}

class FileSource : public Source {
public:
    FileSource(int fd, bool owned) : m_fd(fd), m_owned(owned) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            int err = errno;
            if (owned)
                pf::closeFile(fd);
            throw vorn::FileError(pf::winErrorFromErrno(err));
        }
        m_size = uint64_t(st.st_size);
    }
    ~FileSource() override {
        if (m_owned)
            pf::closeFile(m_fd);
    }
    uint64_t size() const override { return m_size; }
    void readAt(uint64_t offset, void* buffer, size_t n) override {
        auto* out = static_cast<uint8_t*>(buffer);
        if (offset > m_size || n > m_size - offset)
            throw vorn::FileError(kErrorHandleEof);
        while (n > 0) {
            ssize_t got = ::pread(m_fd, out, n, off_t(offset));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                failFromErrno();
            }
            if (got == 0)
                throw vorn::FileError(kErrorHandleEof);
            out += got;
            offset += uint64_t(got);
            n -= size_t(got);
        }
    }
    std::unique_ptr<Source> duplicate() override {
        int copy = pf::fileDuplicate(m_fd);
        if (copy < 0)
            throw vorn::FileError(pf::lastError());
        return std::make_unique<FileSource>(copy, true);
    }
    bool identity(uint64_t* device, uint64_t* inode) const override {
        return statIdentity(m_fd, device, inode);
    }

private:
    int m_fd;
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
            throw vorn::FileError(kErrorHandleEof);
        if (n)
            std::memcpy(buffer, m_bytes + offset, n);
    }
    std::unique_ptr<Source> duplicate() override {
        return std::make_unique<MemorySource>(m_bytes, m_size);
    }
    bool identity(uint64_t*, uint64_t*) const override { return false; }

private:
    const uint8_t* m_bytes;
    uint64_t m_size;
};

class FileSink : public Sink {
public:
    FileSink(int fd, bool owned) : m_fd(fd), m_owned(owned) { m_buffer.reserve(kBuffer); }
    ~FileSink() override {
        if (m_owned && m_fd >= 0)
            pf::closeFile(m_fd);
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
    void finish() override {
        flush();
        if (m_owned) {
            int fd = m_fd;
            m_fd = -1;
            if (!pf::closeFile(fd))
                throw vorn::FileError(pf::lastError());
        }
    }

private:
    static constexpr size_t kBuffer = 1 << 16;
    void flush() {
        put(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
    void put(const uint8_t* bytes, size_t n) {
        if (n == 0)
            return;
        int64_t done = pf::fileWrite(m_fd, bytes, n);
        if (done < 0)
            throw vorn::FileError(pf::lastError());
        if (uint64_t(done) != n)
            throw vorn::FileError(kErrorGenFailure);
    }

    int m_fd;
    bool m_owned;
    std::vector<uint8_t> m_buffer;
};

class MemorySink : public Sink {
public:
    MemorySink(void* buffer, uint64_t capacity)
        : m_bytes(static_cast<uint8_t*>(buffer)), m_capacity(capacity) {}
    void write(const void* bytes, size_t n) override {
        if (n > m_capacity - m_used)
            throw vorn::FileError(kErrorGenFailure);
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

} // namespace

std::unique_ptr<Source> openFileSource(const std::string& utf8Path) {
    int fd = pf::createFile(utf8Path, pf::kGenericRead,
                            pf::kShareRead | pf::kShareWrite | pf::kShareDelete, pf::kOpenExisting,
                            pf::kAttributeNormal);
    if (fd < 0)
        throw vorn::FileError(pf::lastError());
    return std::make_unique<FileSource>(fd, true);
}

std::unique_ptr<Source> handleSource(int fd) {
    return std::make_unique<FileSource>(fd, false);
}

std::unique_ptr<Source> memorySource(const void* bytes, uint64_t length) {
    return std::make_unique<MemorySource>(bytes, length);
}

std::unique_ptr<Sink> createFileSink(const std::string& utf8Path) {
    int fd = pf::createFile(utf8Path, pf::kGenericWrite, pf::kShareRead, pf::kCreateAlways,
                            pf::kAttributeNormal);
    if (fd < 0)
        throw vorn::FileError(pf::lastError());
    return std::make_unique<FileSink>(fd, true);
}

std::unique_ptr<Sink> handleSink(int fd) {
    return std::make_unique<FileSink>(fd, false);
}

std::unique_ptr<Sink> memorySink(void* buffer, uint64_t capacity) {
    return std::make_unique<MemorySink>(buffer, capacity);
}

bool pathIdentity(const std::string& utf8Path, uint64_t* device, uint64_t* inode) {
    struct stat st {};
    if (::stat(utf8Path.c_str(), &st) != 0)
        return false;
    *device = uint64_t(st.st_dev);
    *inode = uint64_t(st.st_ino);
    return true;
}

bool handleIdentity(int fd, uint64_t* device, uint64_t* inode) {
    return statIdentity(fd, device, inode);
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

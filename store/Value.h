#pragma once
// One stored value of an item, and the file region a data block may refer to
// until the document is saved.

#include "store/Ids.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace corvane {

// Bytes of a data block inserted from a file; copied into the store's file
// when the session is saved.
struct FileRegion {
    std::string narrowPath;
    std::u16string widePath; // used when not empty
    uint64_t start = 0;
    uint64_t length = 0;
};

class ValueHandle {
public:
    explicit ValueHandle(uint16_t vid) : m_vid(vid), m_buffer(nullptr) {}
    ~ValueHandle() { releaseBuffer(); }
    ValueHandle(const ValueHandle&) = delete;
    ValueHandle& operator=(const ValueHandle&) = delete;

    uint16_t vid() const { return m_vid; }
    VidKind kind() const { return vidKind(m_vid); }
    // Stored size, length prefix included.
    uint32_t size() const { return m_size; }

    // Memory-held bytes; meaningful only when inMemory().
    uint8_t* bytes() { return m_size <= kInline ? m_inline : m_buffer; }
    const uint8_t* bytes() const { return m_size <= kInline ? m_inline : m_buffer; }

    bool isStreamed() const { return m_fileOffset >= 0; }
    const FileRegion* region() const { return m_region.get(); }
    bool inMemory() const { return !isStreamed() && !m_region; }

    // Makes the value memory-held with size bytes; returns them. Kept bytes
    // are those of the old content up to the new size; new ones are zero.
    uint8_t* resize(uint32_t size);
    // Makes the value refer to a file region of the given stored size.
    void setRegion(std::unique_ptr<FileRegion> region, uint32_t size);
    // Makes the value streamed: size stored bytes at offset of the session's
    // file, none in memory.
    void setStreamed(int64_t offset, uint32_t size);
    // Points a streamed value at another offset of the session's file.
    void repoint(int64_t offset) { m_fileOffset = offset; }

    // Content size: the length prefix's value for text kinds, else the
    // stored size.
    uint32_t contentSize() const;
    // Offset of the content within the stored bytes.
    uint32_t contentOffset() const { return prefixSize(kind()); }

    uint64_t hash = 0;           // cached value hash, 0 = none
    int64_t fileOffset() const { return m_fileOffset; }
    uint64_t writtenOffset = UINT64_MAX;

private:
    static constexpr uint32_t kInline = 4;
    void releaseBuffer();

    std::unique_ptr<FileRegion> m_region;
    uint16_t m_vid;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0; // of m_buffer
    union {
        uint8_t m_inline[kInline];
        uint8_t* m_buffer;
    };
    int64_t m_fileOffset = -1; // where the stored bytes lie in the session's file
};

} // namespace corvane

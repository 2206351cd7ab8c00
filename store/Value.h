#pragma once
// One stored value of an item, and the file region a data block may refer to
// until the document is saved.

#include "store/Ids.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace corvane {

class Arena;

// Bytes of a data block inserted from a file; copied into the store's file
// when the session is saved.
struct FileRegion {
    std::string narrowPath;
    std::u16string widePath; // used when not empty
    uint64_t start = 0;
    uint64_t length = 0;
};

// 24 bytes: the cached hash, one word that is the bytes themselves (up to 8),
// the buffer, the file region or the position in the session's file,
// whichever the value has, and the id, size and state. Buffers come from the
// session's arena; the calls that may allocate or free take it.
class ValueHandle {
public:
    explicit ValueHandle(uint16_t vid) : m_vid(vid) { m_data.offset = 0; }
    ValueHandle(const ValueHandle&) = delete;
    ValueHandle& operator=(const ValueHandle&) = delete;

    uint16_t vid() const { return m_vid; }
    VidKind kind() const { return vidKind(m_vid); }
    // Stored size, length prefix included.
    uint32_t size() const { return m_size; }

    // Memory-held bytes; meaningful only when inMemory().
    uint8_t* bytes() { return state() == kBuffer ? m_data.buffer : m_data.inlined; }
    const uint8_t* bytes() const { return state() == kBuffer ? m_data.buffer : m_data.inlined; }

    bool isStreamed() const { return state() == kStreamed; }
    const FileRegion* region() const { return state() == kRegion ? m_data.region : nullptr; }
    bool inMemory() const { return state() <= kBuffer; }
    int64_t fileOffset() const { return isStreamed() ? m_data.offset : -1; }

    // Makes the value memory-held with size bytes; returns them. Kept bytes
    // are those of the old content up to the new size; new ones are zero.
    // keepContents false: the caller writes all size bytes at once, so the
    // old ones need not be kept nor the new ones cleared.
    uint8_t* resize(Arena& arena, uint32_t size, bool keepContents = true);
    // Makes the value refer to a file region of the given stored size.
    void setRegion(Arena& arena, std::unique_ptr<FileRegion> region, uint32_t size);
    // Points a streamed value at another offset of the session's file.
    void repoint(int64_t offset) { m_data.offset = offset; }
    // Gives back the buffer or region; the value is then empty.
    void release(Arena& arena);

    // A new record's content as the reader finds it: up to 8 bytes held in
    // the record, or a buffer of the arena of exactly size bytes.
    void holdInline(const uint8_t* stored, uint32_t size) {
        std::memcpy(m_data.inlined, stored, size);
        m_size = size;
    }
    // The same from a word holding the bytes and whatever follows them; the
    // bytes past size are cleared.
    void holdInlineWord(uint64_t word, uint32_t size) {
        const uint64_t mask = size >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * size)) - 1;
        word &= mask;
        std::memcpy(m_data.inlined, &word, sizeof word);
        m_size = size;
    }
    void holdBuffer(uint8_t* buffer, uint32_t size, size_t capacity);
    // A streamed value: size stored bytes at offset of the session's file.
    void holdStreamed(int64_t offset, uint32_t size) {
        m_data.offset = offset;
        m_size = size;
        m_state = kStreamed;
    }

    // Content size: the length prefix's value for text kinds, else the
    // stored size.
    uint32_t contentSize() const;
    // Offset of the content within the stored bytes.
    uint32_t contentOffset() const { return prefixSize(kind()); }

    // Marks a streamed value that a save wrote into its new file.
    bool written() const { return (m_state & kWritten) != 0; }
    void setWritten(bool on) { m_state = uint8_t(on ? m_state | kWritten : m_state & ~kWritten); }

    uint64_t hash = 0; // cached value hash, 0 = none

private:
    static constexpr uint32_t kInline = 8;
    enum : uint8_t { kInline8 = 0, kBuffer = 1, kRegion = 2, kStreamed = 3, kStateMask = 3, kWritten = 0x80 };
    uint8_t state() const { return m_state & kStateMask; }
    void setState(uint8_t s) { m_state = uint8_t((m_state & ~kStateMask) | s); }

    union {
        uint8_t inlined[kInline];
        uint8_t* buffer;
        FileRegion* region;
        int64_t offset; // of the stored bytes in the session's file
    } m_data;
    uint32_t m_size = 0;
    uint16_t m_vid;
    uint8_t m_state = kInline8;
    uint8_t m_capacityLog = 0; // a buffer holds at least 2^m_capacityLog bytes
};

} // namespace corvane

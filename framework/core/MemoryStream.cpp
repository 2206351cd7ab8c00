/*
 * Gives four memory streams their seek, read, write and clone on top of a few shared helpers. The
 * helpers check the whole range first, so a refused call changes neither the bytes nor the
 * position. Clones of the two reference streams look at the same caller memory, while clones of
 * the growing ones own a copy; each clone starts at the position of its source and then moves on
 * its own.
 */
#include "framework/core/MemoryStream.h"

#include "framework/core/Translator.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vorn {

namespace {

// The seek of every memory form: the target must lie within [0, size].
bool memorySeek(uint32_t& position, uint64_t size, int64_t offset, int origin) {
    int64_t base;
    switch (origin) {
    case TStream::FromStart: base = 0; break;
    case TStream::FromCurrent: base = position; break;
    case TStream::FromEnd: base = static_cast<int64_t>(size); break;
    // An unknown origin reports success and leaves the position where it was.
    default: return true;
    }
    // base is at most 0xFFFFFFFF, so only an extreme offset can overflow.
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset))
        return false;
    const int64_t target = base + offset;
    // The end itself is a valid target. With size 10, an offset of -4 from the end gives 6 and an
    // offset of 0 gives 10, but 1 gives 11 and is refused.
    if (target < 0 || target > 0xFFFFFFFFll || static_cast<uint64_t>(target) > size)
        return false;
    position = static_cast<uint32_t>(target);
    return true;
}

// True when count bytes from position stay within size (no 32-bit overflow).
bool memoryFits(uint32_t position, uint32_t count, uint64_t size) {
    // Added in 64 bits because 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and seem to fit.
    const uint64_t end = static_cast<uint64_t>(position) + count;
    return end <= 0xFFFFFFFFull && end <= size;
}

// Reads all of count or nothing: a range that runs past the end throws instead of returning the
// part that is there.
void memoryRead(const uint8_t* data, uint32_t& position, uint64_t size, void* buffer, uint32_t count) {
    if (!memoryFits(position, count, size))
        throw EReadError(tr("Failed to read from stream"), stream_error::HandleEof);
    // An empty stream may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count != 0)
        std::memcpy(buffer, data + position, count);
    position += count;
}

// The end a growing write reaches, or std::domain_error when it would pass
// the size limit.
uint32_t growingWriteEnd(uint32_t position, uint32_t count, uint64_t size) {
    const uint64_t end = static_cast<uint64_t>(position) + count;
    // The growth limit applies only when the write extends the stream. Overwriting inside a string
    // that swap() brought in above the limit still works, while 2 bytes at 0xFFFFFE, as the new
    // end, reach 0x1000000 and throw.
    if (end > 0xFFFFFFFFull || (end > size && end > kMaxGrowingStreamSize))
        throw std::domain_error("Resize of buffer exceeds size limit");
    return static_cast<uint32_t>(end);
}

}  // namespace

// ---------------------------------------------------------------------------
// TMemRefStream

bool TMemRefStream::seek(int64_t offset, int origin) { return memorySeek(m_position, m_size, offset, origin); }

void TMemRefStream::read(void* buffer, uint32_t count) { memoryRead(m_data, m_position, m_size, buffer, count); }

void TMemRefStream::write(const void* buffer, uint32_t count) {
    if (!memoryFits(m_position, count, m_size))
        throw EWriteError(tr("Failed to write to stream"), stream_error::HandleEof);
    if (count != 0)
        std::memcpy(m_data + m_position, buffer, count);
    m_position += count;
}

std::unique_ptr<TStream> TMemRefStream::clone() const {
    auto copy = std::make_unique<TMemRefStream>(m_data, m_size);
    copy->m_position = m_position;
    return copy;
}

// ---------------------------------------------------------------------------
// TConstMemRefStream

bool TConstMemRefStream::seek(int64_t offset, int origin) { return memorySeek(m_position, m_size, offset, origin); }

void TConstMemRefStream::read(void* buffer, uint32_t count) { memoryRead(m_data, m_position, m_size, buffer, count); }

// Throws even when count is zero.
void TConstMemRefStream::write(const void*, uint32_t) {
    throw EWriteError(tr("Failed to write to read-only stream"), stream_error::WriteProtected);
}

std::unique_ptr<TStream> TConstMemRefStream::clone() const {
    auto copy = std::make_unique<TConstMemRefStream>(m_data, m_size);
    copy->m_position = m_position;
    return copy;
}

// ---------------------------------------------------------------------------
// TDynamicMemStream

bool TDynamicMemStream::seek(int64_t offset, int origin) { return memorySeek(m_position, m_size, offset, origin); }

void TDynamicMemStream::read(void* buffer, uint32_t count) {
    memoryRead(m_buffer.get(), m_position, m_size, buffer, count);
}

void TDynamicMemStream::write(const void* buffer, uint32_t count) {
    const uint32_t end = growingWriteEnd(m_position, count, m_size);
    if (end > m_capacity) {
        // Doubling keeps many small appends from copying the buffer each time. From capacity 100,
        // an end of 101 gives 200 and an end of 500 gives 500. Growth only happens for an end
        // within the limit, so the doubled value fits in 32 bits.
        const uint64_t doubled = static_cast<uint64_t>(m_capacity) * 2;
        const uint32_t capacity = static_cast<uint32_t>(std::max<uint64_t>(end, doubled));
        auto grown = std::make_unique<uint8_t[]>(capacity);
        if (m_size != 0)
            std::memcpy(grown.get(), m_buffer.get(), m_size);
        // Frees the old block, so pointers taken earlier from data() are no longer valid.
        m_buffer = std::move(grown);
        m_capacity = capacity;
    }
    // Seeking keeps the position within the size, so the new bytes always join the old ones
    // without a gap.
    if (end > m_size)
        m_size = end;
    if (count != 0)
        std::memcpy(m_buffer.get() + m_position, buffer, count);
    m_position = end;
}

std::unique_ptr<TStream> TDynamicMemStream::clone() const {
    auto copy = std::make_unique<TDynamicMemStream>();
    if (m_size != 0) {
        copy->m_buffer = std::make_unique<uint8_t[]>(m_size);
        std::memcpy(copy->m_buffer.get(), m_buffer.get(), m_size);
    }
    copy->m_size = m_size;
    // The copy has no spare room, so its first write past the end allocates again.
    copy->m_capacity = m_size;
    copy->m_position = m_position;
    return copy;
}

// ---------------------------------------------------------------------------
// TStdStringStream

TStdStringStream::~TStdStringStream() = default;

bool TStdStringStream::seek(int64_t offset, int origin) {
    return memorySeek(m_position, m_string.size(), offset, origin);
}

void TStdStringStream::read(void* buffer, uint32_t count) {
    memoryRead(reinterpret_cast<const uint8_t*>(m_string.data()), m_position, m_string.size(), buffer, count);
}

void TStdStringStream::write(const void* buffer, uint32_t count) {
    const uint32_t end = growingWriteEnd(m_position, count, m_string.size());
    // Resizing may move the characters, so data() is fetched only afterwards.
    if (end > m_string.size())
        m_string.resize(end);
    if (count != 0)
        std::memcpy(m_string.data() + m_position, buffer, count);
    m_position = end;
}

std::unique_ptr<TStream> TStdStringStream::clone() const {
    auto copy = std::make_unique<TStdStringStream>();
    copy->m_string = m_string;
    copy->m_position = m_position;
    return copy;
}

void TStdStringStream::swap(std::string& text) {
    m_string.swap(text);
    // The old position could lie past the end of the new, shorter string.
    m_position = 0;
}

}  // namespace vorn

/*
 * Switches a value record between inline bytes, an arena buffer and a file region, and works out
 * how much of a text value is content. The calls that replace what a record holds go through
 * release first, which frees the old buffer or region; holdBuffer frees nothing and simply
 * overwrites the word.
 */
#include "store/Value.h"

#include "store/Arena.h"

#include <algorithm>

namespace corvane {

// A document holds millions of values: the record stays this small.
static_assert(sizeof(ValueHandle) == 24);

namespace {

// memcpy that accepts a null source when nothing is copied.
void copyBytes(uint8_t* to, const uint8_t* from, uint32_t n) {
    if (n)
        std::memcpy(to, from, n);
}

// n must not be zero, for which __builtin_clzll is undefined. 24 gives 63 - 59 = 4.
uint8_t floorLog2(size_t n) {
    return uint8_t(63 - __builtin_clzll(n));
}

} // namespace

void ValueHandle::release(Arena& arena) {
    switch (state()) {
    case kBuffer:
        arena.release(m_data.buffer, size_t(1) << m_capacityLog);
        break;
    case kRegion:
        delete m_data.region;
        break;
    default:
        break;
    }
    // The cached hash and the written mark survive a release; only the word, size, capacity and
    // state are reset.
    m_data.offset = 0;
    m_size = 0;
    m_capacityLog = 0;
    setState(kInline8);
}

void ValueHandle::holdBuffer(uint8_t* buffer, uint32_t size, size_t capacity) {
    m_data.buffer = buffer;
    m_size = size;
    m_capacityLog = floorLog2(capacity);
    setState(kBuffer);
}

uint8_t* ValueHandle::resize(Arena& arena, uint32_t size, bool keepContents) {
    // Streamed and region values keep nothing, as their bytes are not in memory.
    const uint32_t keep = inMemory() ? std::min(m_size, size) : 0;
    // Capacity is known only as a power of two: a 24-byte buffer counts as 16, so growing to 20
    // allocates afresh.
    if (state() == kBuffer && size > kInline && (size_t(1) << m_capacityLog) >= size) {
        // The buffer is reused; bytes past the kept ones start at zero.
        if (keepContents) std::memset(m_data.buffer + keep, 0, size - keep);
        m_size = size;
        return m_data.buffer;
    }
    uint8_t* fresh = nullptr;
    size_t capacity = 0;
    if (size > kInline) {
        fresh = static_cast<uint8_t*>(arena.allocate(size, &capacity));
        if (keepContents) {
            copyBytes(fresh, bytes(), keep);
            std::memset(fresh + keep, 0, size - keep);
        }
    }
    // Kept bytes are set aside because release zeroes the word or frees the buffer they lie in.
    uint8_t old[kInline] = {};
    if (size <= kInline)
        copyBytes(old, bytes(), keep);
    release(arena);
    if (fresh) {
        holdBuffer(fresh, size, capacity);
        return fresh;
    }
    std::memcpy(m_data.inlined, old, kInline);
    m_size = size;
    return m_data.inlined;
}

void ValueHandle::setRegion(Arena& arena, std::unique_ptr<FileRegion> region, uint32_t size) {
    release(arena);
    m_data.region = region.release();
    m_size = size;
    setState(kRegion);
}

// A prefix is never believed beyond the stored bytes: a ShortText of size 5 whose prefix says 9
// yields 4.
uint32_t ValueHandle::contentSize() const {
    switch (kind()) {
    case VidKind::ShortText:
        if (m_size < 1 || !inMemory())
            return m_size ? m_size - 1 : 0;
        return std::min<uint32_t>(bytes()[0], m_size - 1);
    case VidKind::LongText:
        if (m_size < 2 || !inMemory())
            return m_size >= 2 ? m_size - 2 : 0;
        return std::min<uint32_t>(uint32_t(bytes()[0]) | uint32_t(bytes()[1]) << 8, m_size - 2);
    default:
        return m_size;
    }
}

} // namespace corvane

#include "store/Value.h"

#include <algorithm>

namespace corvane {
namespace {

// memcpy that accepts a null source when nothing is copied.
void copyBytes(uint8_t* to, const uint8_t* from, uint32_t n) {
    if (n)
        std::memcpy(to, from, n);
}

} // namespace

void ValueHandle::releaseBuffer() {
    if (m_size > kInline && m_buffer)
        delete[] m_buffer;
}

uint8_t* ValueHandle::resize(uint32_t size) {
    uint8_t old[kInline] = {};
    uint32_t keep = inMemory() ? std::min(m_size, size) : 0;
    m_region.reset();
    m_fileOffset = -1;
    if (size <= kInline) {
        if (m_size > kInline) {
            copyBytes(old, m_buffer, keep);
            delete[] m_buffer;
        } else {
            copyBytes(old, m_inline, keep);
        }
        std::memset(m_inline, 0, kInline);
        copyBytes(m_inline, old, keep);
        m_size = size;
        m_capacity = 0;
        return m_inline;
    }
    if (m_size > kInline && m_capacity >= size) {
        // The buffer is reused; bytes past the kept ones start at zero.
        std::memset(m_buffer + keep, 0, size - keep);
        m_size = size;
        return m_buffer;
    }
    auto* buffer = new uint8_t[size]();
    if (m_size > kInline) {
        copyBytes(buffer, m_buffer, keep);
        delete[] m_buffer;
    } else {
        copyBytes(buffer, m_inline, keep);
    }
    m_buffer = buffer;
    m_capacity = size;
    m_size = size;
    return m_buffer;
}

void ValueHandle::setRegion(std::unique_ptr<FileRegion> region, uint32_t size) {
    releaseBuffer();
    std::memset(m_inline, 0, kInline);
    m_fileOffset = -1;
    m_size = size;
    m_capacity = 0;
    if (m_size > kInline)
        m_buffer = nullptr;
    m_region = std::move(region);
}

void ValueHandle::setStreamed(int64_t offset, uint32_t size) {
    releaseBuffer();
    m_region.reset();
    std::memset(m_inline, 0, kInline);
    m_size = size;
    m_capacity = 0;
    if (m_size > kInline)
        m_buffer = nullptr;
    m_fileOffset = offset;
}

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

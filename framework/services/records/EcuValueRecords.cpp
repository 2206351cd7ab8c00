#include "framework/services/records/EcuValueRecords.h"

#include <algorithm>
#include <cstring>

namespace vorncom {

bool EcuDataRef::overlaps(const EcuDataRef& other) const {
    if (extension != other.extension) return false;
    if (size == 0 || other.size == 0 || address == kNoEcuAddress || other.address == kNoEcuAddress) return false;
    const uint32_t end = address + size - 1;
    const uint32_t otherEnd = other.address + other.size - 1;
    if (end < other.address) return false;
    if (address > otherEnd) return false;
    return true;
}

EcuDataRef EcuDataRef::intersection(const EcuDataRef& a, const EcuDataRef& b) {
    const EcuDataRef nothing{kNoEcuAddress, 1, 0};
    if (a.extension != b.extension) return nothing;
    const uint64_t start = std::max(a.address, b.address);
    const uint64_t end = std::min(uint64_t(a.address) + a.size, uint64_t(b.address) + b.size);
    if (end <= start) return nothing;
    return EcuDataRef{uint32_t(start), uint32_t(end - start), a.extension};
}

SmallBuffer& SmallBuffer::operator=(const SmallBuffer& other) {
    if (this != &other) assign(other.data(), other.size());
    return *this;
}

void SmallBuffer::assign(const uint8_t* bytes, uint32_t size) {
    if (size > kInlineSize) {
        std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
        std::memcpy(block.get(), bytes, size);
        m_heap = std::move(block);
    } else {
        if (size) std::memmove(m_inline.data(), bytes, size);
        m_heap.reset();
    }
    m_size = size;
}

void SmallBuffer::resize(uint32_t n) {
    if (n == m_size) return;
    m_heap.reset();
    if (n > kInlineSize) m_heap.reset(new uint8_t[n]);
    m_size = n;
}

void SmallBuffer::truncate(uint32_t n) {
    if (n > m_size) throw std::logic_error("Cant truncate SmallBuffer to a larger size");
    if (m_heap && n <= kInlineSize) {
        std::memcpy(m_inline.data(), m_heap.get(), n);
        m_heap.reset();
    }
    m_size = n;
}

void SmallBuffer::clear() {
    m_heap.reset();
    m_size = 0;
}

CommsMessage::CommsMessage(const CommsMessage& other)
    : dataRef(other.dataRef),
      type(other.type),
      checksumMode(other.checksumMode),
      flags(other.flags),
      payload(other.payload ? other.payload->clone() : nullptr),
      data(other.data) {}

CommsMessage& CommsMessage::operator=(const CommsMessage& other) {
    if (this != &other) {
        CommsMessage copy(other);
        *this = std::move(copy);
    }
    return *this;
}

namespace comms {

uint32_t EcuHeader::blockSize(uint32_t defaultSize) const {
    if (!hasFeatureBits() || (features & 0x04) == 0) return defaultSize;
    switch (blockSizeCode) {
    case 0: return 256;
    case 1: return 128;
    case 2: return 64;
    case 3: return 512;
    default: return 0;
    }
}

}  // namespace comms

}  // namespace vorncom

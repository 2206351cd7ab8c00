/*
 * Sums a region's bytes up to its checksum without holding them. The caller loops: next gives a
 * range, the caller fetches its bytes and passes them to add, and value gives the result. Chunks
 * must be added whole and in order, since word sums depend on each byte's position.
 */
#include "ecu/session/RegionChecksumSequence.h"

#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"

#include <algorithm>

namespace vorncom {

namespace {

[[noreturn]] void fail(const wchar_t* what) {
    throw vorn::Exception(vorn::String(L"RegionChecksumSequence: ") + vorn::String(what));
}

}  // namespace

RegionChecksumSequence::RegionChecksumSequence(const Vyn& definition, int regionIndex) {
    const Region* region = definition.region(regionIndex);
    if (!region) fail(L"Invalid region index");
    if (!region->hasChecksum()) fail(L"Region does not have a checksum");
    m_kind = region->layout();
    m_checksum = region->checksumRef();
    m_width = int(m_checksum.size);
    if ((m_kind != kByteSum && m_kind != kWordSum) || m_width < 1 || m_width > 4)
        fail(L"Checksum type not handled");
    m_bigEndian = region->effectiveByteOrder() == kByteOrderBig;
    m_begin = region->start().address;
    m_extension = region->start().extension;
    // A checksum placed before its region's start covers nothing.
    m_end = std::max(m_begin, m_checksum.address);
    m_position = m_begin;
}

bool RegionChecksumSequence::next(EcuDataRef& chunk) {
    if (m_position >= m_end) return false;
    // From position 7936 the boundary is (1 + 1) * 4096 = 8192, a chunk of 256 bytes. It is taken
    // in 64 bits because the last block of the address space ends at 2^32.
    const uint64_t boundary = (uint64_t(m_position) / 4096 + 1) * 4096;
    const uint32_t end = uint32_t(std::min<uint64_t>(boundary, m_end));
    chunk = EcuDataRef{m_position, end - m_position, m_extension};
    m_position = end;
    return true;
}

void RegionChecksumSequence::add(const uint8_t* bytes, uint32_t count) {
    if (m_kind == kByteSum) {
        for (uint32_t i = 0; i < count; ++i) m_sum += bytes[i];
        m_added += count;
        return;
    }
    for (uint32_t i = 0; i < count; ++i, ++m_added) {
        // The half-done word outlives the call, so a chunk of odd length pairs its last byte with
        // the next chunk's first.
        if ((m_added & 1) == 0) {
            m_pending = bytes[i];
            continue;
        }
        const uint8_t first = m_pending, second = bytes[i];
        m_sum += m_bigEndian ? (uint32_t(first) << 8 | second) : (uint32_t(second) << 8 | first);
        m_pending = 0;
    }
}

uint32_t RegionChecksumSequence::value() const {
    uint64_t sum = m_sum;
    // Changes no state, so the sum may be read midway. With width 2 a sum of 0x12345 gives 0x2345.
    if (m_kind == kWordSum && (m_added & 1) != 0) sum += m_bigEndian ? uint32_t(m_pending) << 8 : m_pending;
    const uint64_t mask = m_width >= 4 ? 0xFFFFFFFFull : ((uint64_t(1) << (8 * m_width)) - 1);
    return uint32_t(sum & mask);
}

}  // namespace vorncom

#pragma once
// The checksum of one calibration region, computed chunk by chunk over the
// range [start, checksum) so that a caller can feed it from whatever holds
// the bytes (a data image, or the sparse memory of a simulated ECU). Chunks
// end at 4096-byte boundaries of the address, the blocks of
// CalibrationMemory.
//
// Kinds (the region's layout): 0 byte sum, 1 sum of 16-bit words in the
// region's byte order (a trailing odd byte is a word whose other half is 0),
// 2 and 3 no checksum. The sum is taken modulo 2^(8 * checksum size), sizes
// 1 to 4.

#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>

namespace vorncom {

class Vyn;

class RegionChecksumSequence {
public:
    static constexpr int kByteSum = 0;
    static constexpr int kWordSum = 1;

    // Throws vorn::Exception "RegionChecksumSequence: Invalid region index",
    // "RegionChecksumSequence: Region does not have a checksum" or
    // "RegionChecksumSequence: Checksum type not handled".
    RegionChecksumSequence(const Vyn& definition, int regionIndex);

    // The next chunk of the covered range; false when the range is done.
    bool next(EcuDataRef& chunk);
    // Adds the bytes of the chunk last given.
    void add(const uint8_t* bytes, uint32_t count);
    // The sum masked to the checksum's width.
    uint32_t value() const;

    int kind() const { return m_kind; }
    int width() const { return m_width; }
    const EcuDataRef& checksumRef() const { return m_checksum; }
    // The covered range.
    EcuDataRef range() const { return EcuDataRef{m_begin, m_end - m_begin, m_extension}; }

private:
    int m_kind = 0;
    int m_width = 1;
    bool m_bigEndian = false;
    uint32_t m_begin = 0;
    uint32_t m_end = 0;
    uint16_t m_extension = 0;
    uint32_t m_position = 0;
    EcuDataRef m_checksum{};
    uint64_t m_sum = 0;
    // Bytes added so far; its parity says whether a word is half done.
    uint64_t m_added = 0;
    uint8_t m_pending = 0;
};

}  // namespace vorncom

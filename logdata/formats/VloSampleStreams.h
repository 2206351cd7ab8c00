#pragma once
// The typed sample streams of PC logs: one body per pair of offset size and
// value width (30 behaviours), shared by the type codes of one width (72
// classes), with the widths fixed in each so that no virtual call runs per
// sample. Values move as raw bytes; signs and floating point are the
// channel information's business.

#include "logdata/formats/vlo/VloReader.h"

#include <cstdint>
#include <memory>

namespace yev {

template <uint32_t O>
struct OffsetTraits {
    static constexpr uint32_t size = O;
};

template <uint32_t Code>
struct ValueTraits {
    static constexpr uint32_t code = Code;
    static constexpr uint32_t width = Code & 0xF;
};

// The stream for offset size O (0, 1, 2, 3, 4 or 8) and the index's type
// code; null, the index left with the caller, for a type code of no stream.
template <uint32_t O>
std::unique_ptr<vorn::VloReaderStream> makeVloReaderStream(std::unique_ptr<vorn::VloChannelIndex>& index);

// The reader's maker: makeVloReaderStream for the offset size.
std::unique_ptr<vorn::VloReaderStream> makeVloReaderStreamFor(uint8_t offsetSize,
                                                              std::unique_ptr<vorn::VloChannelIndex>& index);

}  // namespace yev

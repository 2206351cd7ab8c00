#include "framework/core/Stream.h"

#include "framework/core/Translator.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn {

EStreamError::EStreamError(const String& message, int32_t code) : Exception(message), m_code(code) {}

EStreamError::~EStreamError() = default;

TStream::~TStream() = default;

std::unique_ptr<TStream> TStream::clone() const {
    throw Exception(tr("Stream clone not implemented"));
}

namespace {

template <typename T>
T streamReadLE(TStream& stream) {
    uint8_t bytes[sizeof(T)];
    stream.read(bytes, sizeof(T));
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        value = static_cast<T>((value << 8) | bytes[i]);
    return value;
}

template <typename T>
void streamWriteLE(TStream& stream, T value) {
    uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    stream.write(bytes, sizeof(T));
}

}  // namespace

uint8_t TStream::readU8() { return streamReadLE<uint8_t>(*this); }
uint16_t TStream::readU16() { return streamReadLE<uint16_t>(*this); }
uint32_t TStream::readU32() { return streamReadLE<uint32_t>(*this); }
uint64_t TStream::readU64() { return streamReadLE<uint64_t>(*this); }

void TStream::writeU8(uint8_t value) { streamWriteLE(*this, value); }
void TStream::writeU16(uint16_t value) { streamWriteLE(*this, value); }
void TStream::writeU32(uint32_t value) { streamWriteLE(*this, value); }
void TStream::writeU64(uint64_t value) { streamWriteLE(*this, value); }

void TStream::writeU16BigEndian(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    write(bytes, 2);
}

void TStream::readString(std::string& out, uint32_t count) {
    const uint64_t pos = position();
    const uint64_t total = size();
    if (pos > total || total - pos < count)
        throw EReadError(tr("Failed to read from stream: End of stream"), stream_error::HandleEof);
    out.resize(count);
    if (count != 0)
        read(out.data(), count);
}

void TStream::copyFrom(TStream& source, uint32_t count) {
    constexpr uint32_t kChunk = 8192;
    std::vector<uint8_t> buffer(kChunk);
    while (count != 0) {
        const uint32_t chunk = std::min(count, kChunk);
        source.read(buffer.data(), chunk);
        write(buffer.data(), chunk);
        count -= chunk;
    }
}

void writeCString(TStream& stream, const char* text) {
    if (!text) return;
    const std::size_t length = std::strlen(text);
    // One call per piece that fits the stream's 32-bit counts.
    for (std::size_t done = 0; done < length;) {
        const uint32_t piece = uint32_t(std::min<std::size_t>(length - done, UINT32_MAX));
        stream.write(text + done, piece);
        done += piece;
    }
}

}  // namespace vorn

#pragma once
// The framework's abstract byte stream. Every reader and writer of a binary
// format goes through it, so the same code works on a file, a block of
// memory, a string or a window onto another stream.
//
// Positions and sizes are 64-bit; a single read or write moves at most
// 0xFFFFFFFF bytes. `read` either fills the whole buffer or throws
// (EReadError), `write` either stores every byte or throws (EWriteError).

#include "framework/core/StreamErrors.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

class TStream {
public:
    // Seek origins.
    enum Origin : int { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream();

    // Moves the position; false (and the position unchanged) when the target
    // is not allowed. Never throws.
    virtual bool seek(int64_t offset, int origin) = 0;
    // Fills buffer with exactly count bytes or throws EReadError.
    virtual void read(void* buffer, uint32_t count) = 0;
    // Stores exactly count bytes or throws EWriteError (the growing memory
    // forms throw std::domain_error past their size limit).
    virtual void write(const void* buffer, uint32_t count) = 0;
    virtual uint64_t size() const = 0;
    virtual uint64_t position() const = 0;
    // Pushes buffered data to the medium; nothing by default.
    virtual void flush() {}
    // Streams without a handle are always open.
    virtual bool isOpen() const { return true; }
    virtual void close() {}
    // An independent stream on the same data, owned by the caller. The base
    // throws vorn::Exception "Stream clone not implemented".
    virtual std::unique_ptr<TStream> clone() const;

    // Little-endian helpers.
    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    uint64_t readU64();
    void writeU8(uint8_t value);
    void writeU16(uint16_t value);
    void writeU32(uint32_t value);
    void writeU64(uint64_t value);
    // The one big-endian helper: high byte first.
    void writeU16BigEndian(uint16_t value);

    // Reads count bytes into out (resized to count); throws EReadError
    // "Failed to read from stream: End of stream" (code 38) without reading
    // when fewer bytes are left.
    void readString(std::string& out, uint32_t count);
    // Copies count bytes from source's position to this stream's position
    // through one 8192-byte buffer.
    void copyFrom(TStream& source, uint32_t count);
};

// Writes the text's bytes without its NUL through the stream's write; the
// stream's own errors pass through. A null text writes nothing.
void writeCString(TStream& stream, const char* text);

}  // namespace vorn

#pragma once
// Decoding of source text for the parsers: byte-order-mark detection on a byte
// stream, code-point readers for UTF-8, UTF-16, UTF-32 and Latin-1, and the
// UTF-8 cursor decoder and encoder the parsers work with.
//
// Malformed input never fails: it reads as U+FFFD. An ill-formed UTF-8
// sequence (bad lead byte, missing continuation, overlong form, encoded
// surrogate, value above U+10FFFF) gives one U+FFFD and the byte that broke
// it is read again as the start of the next character, so no well-formed
// text after it is lost. The same holds for a UTF-16 high surrogate that is
// not followed by a low one.

#include "framework/core/Exception.h"

#include <cstdint>
#include <istream>
#include <vector>

namespace vorn::parsers {

// An encoding error; its text is "EncodingError: " followed by the message.
class EncodingException : public Exception {
public:
    explicit EncodingException(const String& message);
};

enum class SourceEncoding { Latin1, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// Source text read from a byte stream. The stream must be binary and
// seekable and outlive this object; it stands where the framework's own byte
// streams will be used.
class SourceDecoder {
public:
    // Detects the encoding from the first four bytes at the stream's current
    // position and leaves the stream after the byte-order mark (at the
    // starting position when there is none: Latin-1).
    explicit SourceDecoder(std::istream& stream);
    SourceDecoder(const SourceDecoder&) = delete;
    SourceDecoder& operator=(const SourceDecoder&) = delete;

    SourceEncoding encoding() const { return m_encoding; }

    // Reads the next code point; false at the end of the stream.
    bool read(uint32_t& codePoint);

    // Reads the rest of the stream and keeps it as UTF-8 in bytes(): UTF-8
    // input is copied unchanged, everything else re-encoded.
    const std::vector<char>& readAllUtf8();
    const std::vector<char>& bytes() const { return m_bytes; }

private:
    using Reader = bool (SourceDecoder::*)(uint32_t&);

    bool readLatin1(uint32_t& codePoint);
    bool readUtf8(uint32_t& codePoint);
    bool readUtf16(uint32_t& codePoint);
    bool readUtf32(uint32_t& codePoint);
    // The next 16-bit unit; -1 at the end, -2 for a lone trailing byte.
    int32_t takeUnit16();

    std::istream& m_stream;
    std::streambuf* m_buf;
    SourceEncoding m_encoding = SourceEncoding::Latin1;
    Reader m_reader = &SourceDecoder::readLatin1;
    bool m_bigEndian = false;
    int32_t m_pendingUnit = -1;  // a unit (or -2) read ahead after a high surrogate
    std::vector<char> m_bytes;
};

// The next code point of the UTF-8 text [current, end), advancing current
// past it; 0 at the end. A sequence cut short by the end gives U+FFFD and
// leaves current at the end.
uint32_t utf8Decode(const char*& current, const char* end);

// Appends the UTF-8 form of codePoint. Surrogates and values above 0x10FFFF
// throw EncodingException.
void utf8Encode(uint32_t codePoint, std::vector<char>& out);

}  // namespace vorn::parsers

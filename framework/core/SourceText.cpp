/*
 * Turns a byte stream into code points or UTF-8 bytes. The constructor settles the encoding from
 * the byte-order mark, picks one reader for it and places the stream after the mark; read() then
 * goes through that reader, and readAllUtf8() either takes whole blocks or loops over read(). The
 * readers share the stream buffer's position, so a readAllUtf8() after some read() calls yields
 * just the remaining text. The free functions at the end decode and encode UTF-8 in memory without
 * a stream.
 */
#include "framework/core/SourceText.h"

#include "framework/core/Translator.h"
#include "framework/platform/Utf8.h"

#include <cstring>

namespace vorn::parsers {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr std::size_t kBlockSize = 4096;

using platform::decodeUtf8Tail;

bool isScalarValue(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

}  // namespace

EncodingException::EncodingException(const String& message) : Exception(String("EncodingError: ") + message) {}

// Works on the stream buffer directly, so a short read here leaves the stream's eofbit and failbit
// alone. With no buffer, the default Latin-1 reader stays in place and reports the end at once.
SourceDecoder::SourceDecoder(std::istream& stream) : m_stream(stream), m_buf(stream.rdbuf()) {
    if (!m_buf) return;
    const std::streampos start = m_buf->pubseekoff(0, std::ios::cur, std::ios::in);
    unsigned char head[4] = {0, 0, 0, 0};
    std::streamsize got = m_buf->sgetn(reinterpret_cast<char*>(head), 4);
    auto starts = [&](std::initializer_list<unsigned char> mark) {
        // head is filled with zeros, so the length test matters: a two-byte stream FF FE would
        // otherwise match the UTF-32 mark FF FE 00 00.
        if (got < static_cast<std::streamsize>(mark.size())) return false;
        return std::memcmp(head, mark.begin(), mark.size()) == 0;
    };
    int offset = 0;
    // The four-byte marks are tested first because FF FE, the UTF-16 little-endian mark, is also
    // the beginning of the UTF-32 little-endian one.
    if (starts({0x00, 0x00, 0xFE, 0xFF})) {
        m_encoding = SourceEncoding::Utf32BE;
        offset = 4;
    } else if (starts({0xFF, 0xFE, 0x00, 0x00})) {
        m_encoding = SourceEncoding::Utf32LE;
        offset = 4;
    } else if (starts({0xFE, 0xFF})) {
        m_encoding = SourceEncoding::Utf16BE;
        offset = 2;
    } else if (starts({0xFF, 0xFE})) {
        m_encoding = SourceEncoding::Utf16LE;
        offset = 2;
    } else if (starts({0xEF, 0xBB, 0xBF})) {
        m_encoding = SourceEncoding::Utf8;
        offset = 3;
    }
    switch (m_encoding) {
    case SourceEncoding::Latin1: m_reader = &SourceDecoder::readLatin1; break;
    case SourceEncoding::Utf8: m_reader = &SourceDecoder::readUtf8; break;
    case SourceEncoding::Utf16LE:
    case SourceEncoding::Utf16BE: m_reader = &SourceDecoder::readUtf16; break;
    case SourceEncoding::Utf32LE:
    case SourceEncoding::Utf32BE: m_reader = &SourceDecoder::readUtf32; break;
    }
    m_bigEndian = m_encoding == SourceEncoding::Utf16BE || m_encoding == SourceEncoding::Utf32BE;
    if (start == std::streampos(-1) ||
        m_buf->pubseekpos(start + std::streamoff(offset), std::ios::in) == std::streampos(-1)) {
        // Without positioning nothing can be read correctly: read nothing.
        m_stream.setstate(std::ios::failbit);
        // The readers take a null buffer as the end of the text, so the failed decoder stays
        // usable and just yields nothing.
        m_buf = nullptr;
    }
}

bool SourceDecoder::read(uint32_t& codePoint) { return (this->*m_reader)(codePoint); }

bool SourceDecoder::readLatin1(uint32_t& codePoint) {
    if (!m_buf) return false;
    int b = m_buf->sbumpc();
    if (b == std::char_traits<char>::eof()) return false;
    codePoint = static_cast<unsigned char>(b);
    return true;
}

bool SourceDecoder::readUtf8(uint32_t& codePoint) {
    if (!m_buf) return false;
    int lead = m_buf->sbumpc();
    if (lead == std::char_traits<char>::eof()) return false;
    std::streambuf* buf = m_buf;
    codePoint = decodeUtf8Tail(
        static_cast<unsigned char>(lead),
        [buf] {
            // Peeks without consuming; the byte is taken by the second callback alone. That split
            // lets a byte that does not continue the sequence stay in the stream for the next
            // call.
            int c = buf->sgetc();
            return c == std::char_traits<char>::eof() ? -1 : static_cast<int>(static_cast<unsigned char>(c));
        },
        [buf] { buf->sbumpc(); });
    return true;
}

// A unit put back by readUtf16 comes out before the stream is touched. The value -1 marks the slot
// as empty, which is why an end of stream is never put back while the lone-byte mark -2 can be.
int32_t SourceDecoder::takeUnit16() {
    if (m_pendingUnit != -1) {
        int32_t unit = m_pendingUnit;
        m_pendingUnit = -1;
        return unit;
    }
    unsigned char b[2];
    std::streamsize got = m_buf ? m_buf->sgetn(reinterpret_cast<char*>(b), 2) : 0;
    if (got == 0) return -1;
    if (got == 1) return -2;
    return m_bigEndian ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0];
}

bool SourceDecoder::readUtf16(uint32_t& codePoint) {
    int32_t unit = takeUnit16();
    if (unit == -1) return false;
    // Set in advance for the paths that assign nothing below: a lone byte, a low surrogate with no
    // high one before it, and a high surrogate without its partner.
    codePoint = kReplacement;
    if (unit < 0) return true;  // a lone trailing byte
    if (unit < 0xD800 || unit > 0xDFFF) {
        codePoint = static_cast<uint32_t>(unit);
    } else if (unit <= 0xDBFF) {
        // A pair joins ten bits from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. For D83D 0041 this call gives U+FFFD and the next one gives 0x41.
        int32_t low = takeUnit16();
        if (low >= 0xDC00 && low <= 0xDFFF)
            codePoint = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
        else if (low != -1)
            m_pendingUnit = low;  // read again as the next character (or lone byte)
    }
    return true;
}

bool SourceDecoder::readUtf32(uint32_t& codePoint) {
    if (!m_buf) return false;
    unsigned char b[4];
    std::streamsize got = m_buf->sgetn(reinterpret_cast<char*>(b), 4);
    if (got <= 0) return false;
    codePoint = kReplacement;
    // One to three leftover bytes give a single U+FFFD; the following call then finds the end.
    if (got < 4) return true;
    uint32_t v = m_bigEndian ? (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]
                             : (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
    if (isScalarValue(v)) codePoint = v;
    return true;
}

// Returns the member buffer, so a later call empties what an earlier reference shows. Since the
// stream has been used up by then, that second call returns no bytes.
const std::vector<char>& SourceDecoder::readAllUtf8() {
    m_bytes.clear();
    if (m_encoding == SourceEncoding::Utf8 || m_encoding == SourceEncoding::Latin1) {
        if (!m_buf) return m_bytes;
        char block[kBlockSize];
        for (;;) {
            std::streamsize got = m_buf->sgetn(block, kBlockSize);
            if (got <= 0) break;
            if (m_encoding == SourceEncoding::Utf8) {
                // Malformed sequences are copied as they are; they turn into U+FFFD when
                // utf8Decode walks the bytes.
                m_bytes.insert(m_bytes.end(), block, block + got);
                continue;
            }
            for (std::streamsize i = 0; i < got; ++i) {
                unsigned char b = static_cast<unsigned char>(block[i]);
                if (b < 0x80) {
                    m_bytes.push_back(static_cast<char>(b));
                } else {
                    // Latin-1 values equal their code points, so two bytes are enough: E9 becomes
                    // C3 A9.
                    m_bytes.push_back(static_cast<char>(0xC0 | (b >> 6)));
                    m_bytes.push_back(static_cast<char>(0x80 | (b & 0x3F)));
                }
            }
        }
        return m_bytes;
    }
    // The UTF-16 and UTF-32 readers hand out scalar values or U+FFFD, so utf8Encode has no reason
    // to throw in this loop.
    uint32_t cp = 0;
    while (read(cp)) utf8Encode(cp, m_bytes);
    return m_bytes;
}

uint32_t utf8Decode(const char*& current, const char* end) {
    // A null cursor counts as the end too. U+0000 within the text also reads as 0, so compare
    // current with end to tell the two apart.
    if (!current || current >= end) return 0;
    unsigned lead = static_cast<unsigned char>(*current++);
    return decodeUtf8Tail(
        lead,
        [&current, end] { return current < end ? static_cast<int>(static_cast<unsigned char>(*current)) : -1; },
        [&current] { ++current; });
}

void utf8Encode(uint32_t cp, std::vector<char>& out) {
    // Both checks come before the first push_back, so out is unchanged when they throw.
    if (cp >= 0xD800 && cp <= 0xDFFF) throw EncodingException(tr("Can't UTF8 encode a UTF16 surrogate character"));
    if (cp > 0x10FFFF) throw EncodingException(tr("Can't UTF8 encode codepoints larger than 0x10FFFF"));
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace vorn::parsers

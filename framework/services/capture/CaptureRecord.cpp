/*
 * Builds the bytes of one record from a header and payload pieces, and reads such bytes back as
 * checked views. appendRecord and Record rely on the same field offsets, so a change to one needs
 * the same change in the other. nextRecord walks a run by parsing at its front and stepping over
 * the length that parse accepted. The text helpers turn parsed records, times and bytes into
 * printable strings, written into a string the caller can reuse.
 */
#include "framework/services/capture/CaptureRecord.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/core/TextConversion.h"

#include <cstring>
#include <limits>

namespace vorn::vcap {

namespace {

// Works byte by byte, so p needs no alignment and the result does not depend on the host's byte
// order. The casts come before the shifts, as a byte of 0x80 or more shifted by 24 would overflow
// an int.
uint32_t loadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeU32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint32_t appendRecord(std::vector<uint8_t>& out, const RecordHeader& header, const PayloadSpan* pieces,
                      std::size_t count) {
    // Summed in 64 bits, so that an oversized payload is caught by the limit below instead of
    // wrapping to a small length.
    uint64_t payloadLength = 0;
    for (std::size_t i = 0; i < count; ++i) payloadLength += pieces[i].length;
    const uint64_t headerLength = kRecordHeaderSize + (header.hasExtra ? 4u : 0u);
    // Three payload bytes give 20 + 3 = 23, rounded up to 24, plus the trailer: 28. With the extra
    // value it is 27, rounded to 28, plus 4: 32.
    const uint64_t total = ((headerLength + payloadLength + 3) & ~uint64_t(3)) + kRecordTrailerSize;
    // Thrown before out is touched, so the records already in it stay as they were.
    if (total > std::numeric_limits<uint32_t>::max())
        throw Exception(tr("vcap: record too large"));

    const std::size_t start = out.size();
    // The zero fill supplies the padding bytes, which nothing below writes. The resize may move
    // the buffer, so p is taken after it.
    out.resize(start + static_cast<std::size_t>(total), 0);
    uint8_t* p = out.data() + start;
    storeU32(p, static_cast<uint32_t>(total));
    p[4] = header.type;
    p[5] = header.hasExtra ? 1 : 0;
    p[6] = static_cast<uint8_t>(header.format);
    p[7] = static_cast<uint8_t>(header.format >> 8);
    for (int i = 0; i < 8; ++i) p[8 + i] = static_cast<uint8_t>(header.time >> (8 * i));
    storeU32(p + 16, static_cast<uint32_t>(payloadLength));
    uint8_t* q = p + kRecordHeaderSize;
    for (std::size_t i = 0; i < count; ++i) {
        // An empty piece may carry a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (pieces[i].length) std::memcpy(q, pieces[i].data, pieces[i].length);
        q += pieces[i].length;
    }
    // The extra value follows the payload directly, before the padding, so it may lie at an odd
    // offset.
    if (header.hasExtra) storeU32(q, header.extra);
    storeU32(p + total - kRecordTrailerSize, static_cast<uint32_t>(total));
    return static_cast<uint32_t>(total);
}

std::optional<Record> Record::parse(const uint8_t* data, std::size_t available) {
    if (data == nullptr || available < kRecordHeaderSize) return std::nullopt;
    const uint32_t length = loadU32(data);
    if (length == 0 || length > available || length < kMinRecordSize) return std::nullopt;
    const uint32_t payloadLength = loadU32(data + 16);
    // Added in 64 bits: a payload length of 0xFFFFFFF0 plus 24 would wrap to 8 in 32 bits and pass
    // the check. The trailer's copy of the length is not compared.
    const uint64_t needed =
        uint64_t(kRecordHeaderSize) + payloadLength + (data[5] == 1 ? 4u : 0u) + kRecordTrailerSize;
    if (needed > length) return std::nullopt;
    return Record(data, length, payloadLength);
}

uint16_t Record::format() const { return static_cast<uint16_t>(m_data[6] | m_data[7] << 8); }

uint64_t Record::time() const {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | m_data[8 + i];
    return value;
}

uint32_t Record::extra() const { return hasExtra() ? loadU32(payload() + m_payloadLength) : 0; }

std::optional<Record> nextRecord(RecordRange& range) {
    // parse accepts no length below 24 or above range.size, so a walk always advances and the
    // subtraction cannot wrap.
    std::optional<Record> record = Record::parse(range.data, range.size);
    if (record) {
        range.data += record->length();
        range.size -= record->length();
    }
    return record;
}

const char* kindName(uint8_t type) {
    switch (type) {
    case RecordTx: return "TX";
    case RecordRx: return "RX";
    case RecordWarning: return "WRN";
    case RecordError: return "ERR";
    case RecordTxError: return "ETX";
    case RecordRxError: return "ERX";
    default: return "";
    }
}

void timeText(uint64_t microseconds, std::string& out) {
    // Cuts off the microseconds without rounding: 3723004005 gives 3723004 ms, which prints as
    // 01:02:03:004.
    const uint64_t ms = microseconds / 1000;
    const unsigned hours = static_cast<unsigned>(ms / 3600000 % 24);
    const unsigned minutes = static_cast<unsigned>(ms / 60000 % 60);
    const unsigned seconds = static_cast<unsigned>(ms / 1000 % 60);
    const unsigned millis = static_cast<unsigned>(ms % 1000);
    char text[16];
    text[0] = char('0' + hours / 10);
    text[1] = char('0' + hours % 10);
    text[2] = ':';
    text[3] = char('0' + minutes / 10);
    text[4] = char('0' + minutes % 10);
    text[5] = ':';
    text[6] = char('0' + seconds / 10);
    text[7] = char('0' + seconds % 10);
    text[8] = ':';
    text[9] = char('0' + millis / 100);
    text[10] = char('0' + millis / 10 % 10);
    text[11] = char('0' + millis % 10);
    // The length is passed because text has no terminating zero.
    out.assign(text, 12);
}

std::string timeText(uint64_t microseconds) {
    std::string out;
    timeText(microseconds, out);
    return out;
}

void hexText(const uint8_t* bytes, std::size_t count, std::string& out) {
    static const char digits[] = "0123456789ABCDEF";
    out.resize(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0xF];
    }
}

void payloadText(const Record& record, std::string& out) {
    switch (record.format()) {
    case kFormatText:
        out.assign(reinterpret_cast<const char*>(record.payload()), record.payloadLength());
        break;
    case kFormatExpired: out = toUtf8(tr("<expired>")); break;
    case kFormatNone: out.clear(); break;
    default: hexText(record.payload(), record.payloadLength(), out); break;
    }
}

std::string payloadText(const Record& record) {
    std::string out;
    payloadText(record, out);
    return out;
}

}  // namespace vorn::vcap

#pragma once
// Records of comms capture files: how one is built, how a run of them is
// walked, and the texts a record prints as (kind name, time of day, payload).
//
// A record is little-endian and 4-byte aligned:
//   0  u32 total length, trailer included     4  u8 kind
//   5  u8  1 when an extra u32 follows         6  u16 payload format
//   8  u64 time stamp in microseconds          16 u32 payload length
//   20 payload, [extra u32], zero padding to a multiple of 4, u32 length again

#include "framework/services/capture/CaptureSink.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::vcap {

inline constexpr uint32_t kRecordHeaderSize = 20;
inline constexpr uint32_t kRecordTrailerSize = 4;
inline constexpr uint32_t kMinRecordSize = kRecordHeaderSize + kRecordTrailerSize;

// A record that is no longer in the file (windows of a ring that wrapped).
inline constexpr uint8_t kRecordPlaceholder = 0;

// Payload formats besides text (kFormatText); any other value is binary.
inline constexpr uint16_t kFormatExpired = 1;
inline constexpr uint16_t kFormatNone = 2;

// Appends one record to out and returns its total length. Throws
// vorn::Exception when the payload is too large for a record.
uint32_t appendRecord(std::vector<uint8_t>& out, const RecordHeader& header, const PayloadSpan* pieces,
                      std::size_t count);

// A checked view of one record in memory: its fields always lie inside it.
class Record {
public:
    // Null when the bytes do not hold a whole record whose payload (and
    // extra value) fits inside its stated length.
    static std::optional<Record> parse(const uint8_t* data, std::size_t available);

    const uint8_t* data() const { return m_data; }
    uint32_t length() const { return m_length; }
    uint8_t type() const { return m_data[4]; }
    bool hasExtra() const { return m_data[5] == 1; }
    uint16_t format() const;
    uint64_t time() const;
    uint32_t payloadLength() const { return m_payloadLength; }
    const uint8_t* payload() const { return m_data + kRecordHeaderSize; }
    // 0 when the record has none.
    uint32_t extra() const;

private:
    Record(const uint8_t* data, uint32_t length, uint32_t payloadLength)
        : m_data(data), m_length(length), m_payloadLength(payloadLength) {}

    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_payloadLength;
};

// A run of records in memory, consumed from the front.
struct RecordRange {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The record at the front of range, moving range past it. Nothing (and the
// range left alone) when the range is null, shorter than a header, or its
// first record is damaged: a zero length, a length past the range, or a
// payload that does not fit the record.
std::optional<Record> nextRecord(RecordRange& range);

// "TX", "RX", "WRN", "ERR", "ETX", "ERX"; empty for every other kind.
const char* kindName(uint8_t type);

// The time of day as HH:MM:SS:mmm (hours modulo 24).
std::string timeText(uint64_t microseconds);
void timeText(uint64_t microseconds, std::string& out);

// Two upper-case hexadecimal digits per byte, without separators.
void hexText(const uint8_t* bytes, std::size_t count, std::string& out);

// The payload as UTF-8: text as it is, "<expired>", nothing, or hexadecimal.
std::string payloadText(const Record& record);
void payloadText(const Record& record, std::string& out);

}  // namespace vorn::vcap

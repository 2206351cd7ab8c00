#pragma once
// Where ports send their traffic records: a capture file's logger, or a
// test's recorder. The capture file itself decides what it keeps.

#include <cstddef>
#include <cstdint>

namespace vorn::vcap {

// Record types a port writes.
enum RecordType : uint8_t {
    RecordTx = 1,
    RecordRx = 2,
    RecordInfo = 3,
    RecordWarning = 4,
    RecordError = 5,
    RecordDebug = 6,
    RecordTxError = 7,
    RecordRxError = 8,
};

// The payload format of text records.
inline constexpr uint16_t kFormatText = 3;

struct RecordHeader {
    uint64_t time = 0;  // microseconds, 0 for none
    uint8_t type = 0;
    uint16_t format = 0;
    bool hasExtra = false;
    uint32_t extra = 0;
};

// One piece of a record's payload; the pieces are concatenated.
struct PayloadSpan {
    const void* data = nullptr;
    std::size_t length = 0;
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual bool isActive() const = 0;
    virtual void write(const RecordHeader& header, const PayloadSpan* spans, std::size_t spanCount) = 0;
};

}  // namespace vorn::vcap

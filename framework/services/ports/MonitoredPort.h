#pragma once
// A port whose traffic can be recorded: while a capture sink is attached,
// every transfer and error becomes a record with a microsecond time stamp.
// Ports are reference-counted and held by reference-counted guarded pointers.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Mutex.h"
#include "framework/core/String.h"
#include "framework/services/capture/CaptureSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace vorn {

class MonitoredPort : public RefCountedGuardedObject {
public:
    enum Direction : uint32_t { Transmit = 0, Receive = 1 };

    MonitoredPort() = default;
    MonitoredPort(const MonitoredPort&) = delete;
    MonitoredPort& operator=(const MonitoredPort&) = delete;
    ~MonitoredPort() override = default;

    // Attaches a sink, or detaches with an empty pointer.
    void setSink(std::shared_ptr<vcap::Sink> sink);
    std::shared_ptr<vcap::Sink> sink() const;

    // The format code written into data records (serial adapters use 10).
    void setPayloadFormat(uint16_t format) { m_payloadFormat = format; }
    uint16_t payloadFormat() const { return m_payloadFormat; }

    // Stamps every record with this time instead of the clock's (replays).
    void setFixedTime(std::optional<uint64_t> micros);

    // A frame of a CAN port, recorded under tag: a data record, or with error
    // flags a transmit or receive error record ("ERROR", text format). Both
    // carry the identifier word (bits 0 to 28 the identifier, bit 31
    // extended, bit 30 remote) as their extra value.
    void recordFrame(uint16_t tag, uint32_t idWord, bool received, const void* data, std::size_t length,
                     uint32_t errorFlags);
    // The bytes of a byte port under tag: a data record, or with error flags
    // an error record ("ERROR", text format) that carries the flags.
    void recordBytes(uint16_t tag, bool received, const void* data, std::size_t length, uint32_t errorFlags);
    // A text line: an error record when flags is not 0, else information.
    void recordText(const String& text, uint32_t flags);

    // recordBytes under the payload format.
    void traceData(Direction direction, const void* data, std::size_t length, uint32_t errorFlags);
    // An error record carrying the flags.
    void traceEvent(uint32_t errorFlags);
    // A text line, as information or as an error.
    void traceText(const String& text, bool isError = false);

private:
    uint64_t stamp() const;
    void emit(const vcap::RecordHeader& header, const void* data, std::size_t length);

    mutable Mutex m_traceLock;
    std::shared_ptr<vcap::Sink> m_sink;
    std::optional<uint64_t> m_fixedTime;
    uint16_t m_payloadFormat = 0;
};

}  // namespace vorn

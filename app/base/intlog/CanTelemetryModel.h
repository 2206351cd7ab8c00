#pragma once
// What the CAN telemetry set-up needs of an ECU's telemetry: its channels,
// each with its settings objects and messages, each message with its
// identifier, byte count and byte layout, the set-up file and DBC exports
// and the rows of the channel information. The records are built from the
// definition and the session's calibration by a loader the definition model
// installs; the identifier texts and the information document's HTML are
// worked out here once for every implementation. GUI thread only.

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorncom {
class Ecu;
class MetaObject;
}  // namespace vorncom

// How the telemetry model reports an invalid CAN telemetry description.
class InvalidTelemetrySetup : public vorn::Exception {
public:
    InvalidTelemetrySetup(const InvalidTelemetrySetup&) = default;

protected:
    explicit InvalidTelemetrySetup(const vorn::String& message) : vorn::Exception(message) {}
};

class InvalidCTeleSetup : public InvalidTelemetrySetup {
public:
    explicit InvalidCTeleSetup(const vorn::String& message) : InvalidTelemetrySetup(message) {}
    InvalidCTeleSetup(const InvalidCTeleSetup&) = default;
};

// Base 16: "0x" and upper-case digits, 8 of them for an extended identifier
// and 3 otherwise; base 10: the decimal number.
vorn::String canTeleIdText(uint32_t value, bool extended, int base);
// The whole text, surrounding white space aside, as an unsigned number in
// the base (base 16 may start with "0x"); empty when it does not parse.
std::optional<uint32_t> parseCanTeleId(const vorn::String& text, int base);

// Name, Units, Gain, Scalar, Offset, Min, Max, Signed?, Bitmask, Scaling
// Equation.
inline constexpr std::size_t kTeleInfoCells = 10;

// One row of a message's byte table in the channel information.
struct TeleInfoRow {
    enum Kind { Byte, Word };
    Kind kind = Byte;
    int byteIndex = 0;
    // The byte is the most significant one of a 2-byte value.
    bool mostSignificant = false;
    // Name, Units, Gain, Scalar, Offset, Min, Max, Signed?, Bitmask and
    // Scaling Equation (the first column, Byte, is made from the kind).
    // Texts, shown as they are; the scaling equation alone is mark-up (the
    // enumeration's table follows the equation).
    std::vector<vorn::String> cells;
    std::vector<TeleInfoRow> subRows;
};

struct TeleInfoMessage {
    vorn::String text;
    std::vector<TeleInfoRow> rows;
};

// The gathered channel information, turned into HTML by renderTeleInfoHtml.
struct TeleInfo {
    vorn::String header;
    vorn::String notes;
    // One per message of the channel; a null message leaves its entry empty.
    std::vector<TeleInfoMessage> messages;
};

vorn::String renderTeleInfoHtml(const TeleInfo& info);

class CANTeleMsg {
public:
    virtual ~CANTeleMsg() = default;

    virtual int number() const = 0;
    // The OR of the identifier parts; whether the message has any.
    virtual uint32_t identifier() const = 0;
    virtual bool hasIdentifier() const = 0;
    // Stores the number in the extended identifier when the message is
    // extended and has one, else in the standard identifier; false when a
    // part refuses.
    virtual bool setIdentifier(uint32_t value) = 0;
    virtual bool isExtended() const = 0;
    virtual bool isEnabled() const = 0;

    // Settings objects; null when the message has none.
    virtual vorncom::MetaObject* extendedObject() const = 0;
    virtual vorncom::MetaObject* rateObject() const = 0;
    virtual vorncom::MetaObject* byteCountObject() const = 0;
    virtual vorncom::MetaObject* disableObject() const = 0;

    virtual int byteCount() const = 0;
    // Sets the byte count from the layout.
    virtual void updateAutoByteCount() = 0;

    // The layout: slot j's width (1 or 2), the channel placed there (or
    // none), and the raw value of the slot's comm code (0 when empty).
    virtual int slotCount() const = 0;
    virtual int slotWidth(int slot) const = 0;
    virtual vorncom::MetaObject* channelAt(int slot) const = 0;
    virtual uint64_t commCodeValue(int slot) const = 0;
};

class CanTeleChannel {
public:
    virtual ~CanTeleChannel() = default;

    virtual int number() const = 0;
    // In order; entries may be null.
    virtual const std::vector<std::shared_ptr<CANTeleMsg>>& messages() const = 0;
    virtual vorncom::MetaObject* speedObject() const = 0;
    virtual vorncom::MetaObject* bitRateObject() const = 0;
    virtual vorncom::MetaObject* rateObject() const = 0;
    virtual vorncom::MetaObject* enableObject() const = 0;

    // Writes the channel as a DBC file; false when it could not be written.
    virtual bool exportDbc(const vorn::String& path) = 0;
    // Reads a set-up file into the channel's ECU objects; the names of the
    // channels the file names and the ECU lacks are appended to missing.
    // Throws vorn::Exception on a file it cannot read.
    virtual void importSetup(const vorn::String& path, std::vector<vorn::String>& missing) = 0;
    // Throws vorn::Exception (InvalidCTeleSetup for values wider than 2
    // bytes) when the set-up cannot be written.
    virtual void exportSetup(const vorn::String& path) = 0;

    // The information rows: a channel placed at a byte, a fixed value and
    // a byte that carries nothing.
    virtual TeleInfoRow channelRow(const vorncom::MetaObject& channel, int width, int byteIndex) const = 0;
    virtual TeleInfoRow fixedValueRow(uint64_t raw, int width, int byteIndex) const = 0;
    virtual TeleInfoRow emptyRow(int byteIndex) const = 0;
};

using CanTeleChannels = std::vector<std::shared_ptr<CanTeleChannel>>;

// The CAN telemetry channels an ECU's definition describes, in order.
struct TelemetrySetup {
    CanTeleChannels channels;

    // Throws InvalidCTeleSetup when the description is invalid; no channels
    // without an ECU or while no loader is installed.
    static TelemetrySetup build(vorncom::Ecu* ecu);
};

using TelemetrySetupLoader = std::function<CanTeleChannels(vorncom::Ecu*)>;
// Installs the loader (empty: none); returns the previous one. Until one is
// installed the channels are read from the ECU's definition
// (buildCanTeleChannels).
TelemetrySetupLoader setTelemetrySetupLoader(TelemetrySetupLoader loader);

// Whether the ECU's definition describes at least one telemetry channel.
// An invalid description is logged as a warning and answers false.
bool HasCanTelemetry(vorncom::Ecu* ecu);
// The warning HasCanTelemetry logs for an invalid description.
void reportInvalidTelemetry(const vorn::Exception& error);

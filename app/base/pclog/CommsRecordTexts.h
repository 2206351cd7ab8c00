#pragma once
// The texts of one comms capture record as the comms monitor lists it and
// its tool tip shows it: time, direction, kind, protocol, identifier, data,
// the decoded command and its details. Messages of the 13-bit protocol
// ("VCP") and XCP command packets are decoded; every other protocol shows
// its bytes. Pure functions of the record.

#include "framework/core/String.h"
#include "framework/services/capture/CaptureRecord.h"

#include <cstdint>
#include <utility>

namespace vorn {

// A message of the 13-bit protocol; every test is false when it is empty.
class VcpPacket {
public:
    VcpPacket(const uint8_t* bytes, uint32_t size) : m_bytes(bytes), m_size(size) {}

    uint32_t size() const { return m_size; }
    const uint8_t* bytes() const { return m_bytes; }
    VcpPacket cut(uint32_t size) const { return VcpPacket(m_bytes, size < m_size ? size : m_size); }

    bool isLogTable() const { return m_size > 0 && (b(0) & 0xE0) == 0x60; }
    bool isBlockTransfer() const { return m_size > 0 && (b(0) & 0xE0) == 0x40; }
    bool isShort() const;
    bool isRead() const;
    bool isWrite() const;
    uint32_t address() const;
    // The data bytes the message carries; {nullptr, 0} when none.
    std::pair<const uint8_t*, uint32_t> dataSpan() const;
    uint32_t errorWord() const;
    // The fixed part read as sent and as received; 0: not a message.
    uint32_t requestLength() const;
    uint32_t replyLength() const;

private:
    uint8_t b(uint32_t i) const { return m_bytes[i]; }

    const uint8_t* m_bytes;
    uint32_t m_size;
};

// An XCP packet.
class XcpPacket {
public:
    XcpPacket(const uint8_t* bytes, uint32_t size) : m_bytes(bytes), m_size(size) {}
    // The PID, or 0xC000 | the second byte behind the level-1 prefix.
    // Throws InternalException "XcpPacket::cmd: empty packet".
    uint16_t cmd() const;
    uint32_t size() const { return m_size; }
    uint8_t byte(uint32_t i) const { return i < m_size ? m_bytes[i] : 0; }

private:
    const uint8_t* m_bytes;
    uint32_t m_size;
};

String commsTimeText(const vcap::Record& record);
String commsDirectionText(const vcap::Record& record);
String commsKindName(const vcap::Record& record);
String commsProtocolName(const vcap::Record& record);
String commsIdText(const vcap::Record& record);
String commsDataText(const vcap::Record& record);
// The error text of the comms error the port error word stands for; empty
// for 0.
String portErrorWordText(uint32_t word, uint8_t kind);
// The comms error value a port error word of a record kind stands for.
uint32_t portErrorValue(uint32_t word, uint8_t kind);
// Throws what XcpPacket::cmd throws for an empty transmitted XCP packet.
String commsCommandText(const vcap::Record& record);
String commsDetailsText(const vcap::Record& record);
String commsToolTipText(const vcap::Record& record);
// Appends the details of the message at the start of the packet; the bytes
// it took.
uint32_t vcpMessageDetails(const VcpPacket& packet, uint8_t kind, String& out);

}  // namespace vorn

/*
 * Builds the strings shown for one capture record by switching on its format number and its type.
 * VCP payloads are read through VcpPacket, which takes lengths, address and data from the leading
 * bytes, and XCP payloads through XcpPacket. Both are views that point into the record's payload,
 * so the record must outlive them. Command and details texts look at the start of the payload
 * only, while the tool tip steps through a VCP payload message by message, using the byte count
 * vcpMessageDetails returns. No state is kept between calls.
 */
#include "app/base/pclog/CommsRecordTexts.h"

#include "ecu/protocol/CommsFrameView.h"
#include "ecu/protocol/XcpCommands.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <cstdio>
#include <string>

namespace vorn {

namespace {

constexpr uint16_t kProtoExpired = 1;
constexpr uint16_t kProtoNone = 2;
constexpr uint16_t kProtoText = 3;
constexpr uint16_t kProtoEcuError = 4;
constexpr uint16_t kProtoPortError = 5;
constexpr uint16_t kProtoVcp = 10;

constexpr uint8_t kKindTx = 1;
constexpr uint8_t kKindRx = 2;

// The two XCP groups differ in the byte order xcpAddressField uses; a format in neither group is
// not decoded as XCP.
bool isXcpIntel(uint16_t p) { return p == 11 || p == 13 || p == 14 || p == 15; }
bool isXcpMotorola(uint16_t p) { return p == 16 || p == 17 || p == 18; }
bool isXcp(uint16_t p) { return isXcpIntel(p) || isXcpMotorola(p); }

const char kHexDigits[] = "0123456789ABCDEF";

// The digit count is a minimum width: 0x12345 with 4 digits still prints as "12345". Callers ask
// for at most 8 digits, which fits the buffer.
std::string hexNumber(uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

// Two digits per byte, nothing between.
String hexRun(const uint8_t* bytes, uint32_t count) {
    std::string out;
    out.reserve(std::size_t(count) * 2);
    for (uint32_t i = 0; i < count; ++i) {
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 0x0F];
    }
    return String(out.c_str());
}

// Two digits and a space per byte, a line break after every 16th.
void appendHexBytes(const uint8_t* bytes, uint32_t count, String& out) {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 0x0F];
        text += ' ';
        if ((i + 1) % 16 == 0) text += '\n';
    }
    out += String(text.c_str());
}

uint32_t littleEndian32(const uint8_t* b) {
    // Bytes 78 56 34 12 give 0x12345678. The caller must have checked that four bytes are there.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The text of a comms error value; nothing for success.
String errorMessage(uint32_t value) { return value == 0 ? String() : vorncom::ecuErrorText(value); }

VcpPacket vcpOf(const vcap::Record& record) { return VcpPacket(record.payload(), record.payloadLength()); }
XcpPacket xcpOf(const vcap::Record& record) { return XcpPacket(record.payload(), record.payloadLength()); }

uint32_t expectedLength(const VcpPacket& packet, uint8_t kind) {
    // Only type 2 is measured as a reply; every other type, the error types 7 and 8 included, is
    // measured as a request.
    return kind == kKindRx ? packet.replyLength() : packet.requestLength();
}

String vcpCommand(const VcpPacket& data, uint8_t kind) {
    if (data.size() == 0) return String();
    const uint32_t expected = expectedLength(data, kind);
    // "!" marks a message that is unknown or cut short. Bytes beyond the expected length are
    // dropped next, so the tests see the first message alone.
    if (expected == 0 || data.size() < expected) return String("!");
    const VcpPacket packet = data.cut(expected);
    // Reads and writes must be tested before the first-byte ranges: short messages with an address
    // have bit 0x80 set and would otherwise be taken for "LT".
    if (packet.isRead()) return String("R");
    if (packet.isWrite()) return String("W");
    const uint8_t b0 = packet.bytes()[0];
    if (b0 >= 0x60) return String("LT");
    if (b0 >= 0x40) return String("BX");
    return String("SPC");
}

String xcpPacketType(const XcpPacket& packet, uint8_t kind) {
    if (kind == kKindRx) {
        // An empty packet counts as first byte 0 and so falls through to "DAQ".
        switch (packet.size() > 0 ? packet.byte(0) : 0) {
        case 0xFF: return String("OK");
        case 0xFE: return String("ERR");
        case 0xFD: return String("EVT");
        case 0xFC: return String("SERV");
        default: return String("DAQ");
        }
    }
    // This calls cmd(), which throws on an empty packet. A two-byte code such as 0xC0FC is above
    // 0xBF as well and gives "CMD".
    if (kind == kKindTx) return String(packet.cmd() > 0xBF ? "CMD" : "STIM");
    return String("XCP");
}

String xcpCommandName(const XcpPacket& packet, uint8_t kind) {
    const vorncom::XcpCommand* command = vorncom::findXcpCommand(packet.cmd());
    // A code that is not in the command table falls back to the packet type; one that is listed
    // without a name gives an empty text.
    if (!command) return xcpPacketType(packet, kind);
    return command->name ? String(command->name) : String();
}

uint32_t xcpAddressField(const XcpPacket& packet, uint16_t protocol) {
    // Bytes 4 and 5 must both exist. With 34 12 in them the result is 0x1234 for the Intel formats
    // and 0x3412 for the others.
    if (packet.size() < 6) return 0;
    const uint32_t b4 = packet.byte(4), b5 = packet.byte(5);
    return isXcpIntel(protocol) ? (b4 | b5 << 8) : (b4 << 8 | b5);
}

String xcpDetails(const XcpPacket& packet, uint16_t protocol) {
    // A truncated command shows zeros for its absent fields, because byte() answers 0 past the
    // end; an empty packet throws in cmd().
    switch (packet.cmd()) {
    case 0xF4:
        return tr("Size: %0, Address: 0x%1, Ext: 0x%2")
            .arg(uint32_t(packet.byte(1)))
            .arg(hexNumber(xcpAddressField(packet, protocol), 4))
            .arg(hexNumber(packet.byte(3), 2));
    case 0xF5: return tr("Size: %0").arg(uint32_t(packet.byte(1)));
    case 0xF6:
        return tr("Address: 0x%0, Ext: 0x%1")
            .arg(hexNumber(xcpAddressField(packet, protocol), 4))
            .arg(hexNumber(packet.byte(3), 2));
    case 0xFA: {
        static const char* const kIdTypes[] = {"ASCII",    "A2L Base Name", "A2L Path", "A2L URL",
                                               "A2L File", "A2L EPK",       "A2L ECU",  "A2L POD ID"};
        const uint8_t type = packet.byte(1);
        // The bound keeps the index inside the eight names; higher types get no text.
        return type < 8 ? tr(kIdTypes[type]) : String();
    }
    default: return String();
    }
}

}  // namespace

// ---- VcpPacket ----

bool VcpPacket::isShort() const { return m_size > 0 && vorncom::isCommandByte(b(0)); }

bool VcpPacket::isRead() const {
    const vorncom::CommsFrameView view(m_bytes, m_size);
    return m_size > 0 && (view.isRead() || view.isGroup3());
}

bool VcpPacket::isWrite() const {
    const vorncom::CommsFrameView view(m_bytes, m_size);
    return m_size > 0 && (view.isWrite() || view.isGroup2());
}

uint32_t VcpPacket::address() const {
    if (m_size == 0) return 0;
    // First bytes 0x20 to 0x3F are followed by a 16-bit address, high byte first: 22 12 34 gives
    // 0x1234.
    if ((b(0) & 0xE0) == 0x20) return m_size < 3 ? 0 : uint32_t(b(1)) << 8 | b(2);
    // A short message keeps the upper five address bits in its first byte: 85 10 gives 0x0510.
    if (isShort() && (b(0) & 0x80)) return m_size < 2 ? 0 : uint32_t(b(0) & 0x1F) << 8 | b(1);
    return 0;
}

std::pair<const uint8_t*, uint32_t> VcpPacket::dataSpan() const {
    if (m_size == 0) return {nullptr, 0};
    if ((b(0) & 0xE0) == 0x20) {
        // The low four bits are the exponent of the data length: 0x22 means 4 data bytes behind a
        // 3-byte header, so at least 7 bytes are needed. With fewer, no data is reported rather
        // than a part of it.
        const uint32_t n = 1u << (b(0) & 0x0F);
        if (m_size >= n + 3) return {m_bytes + 3, n};
        return {nullptr, 0};
    }
    if (isShort() && (b(0) & 0x80) && m_size >= 4) {
        // With bits 0x80 and 0x20 both set, two data bytes follow the two header bytes: A5 10 12
        // 34 yields 12 34. Otherwise just the fourth byte is data.
        if ((b(0) & 0xA0) == 0xA0) return {m_bytes + 2, 2};
        return {m_bytes + 3, 1};
    }
    return {nullptr, 0};
}

uint32_t VcpPacket::errorWord() const {
    // Too short a message gives 0, which cannot match the all-ones test in vcpMessageDetails.
    if (m_size < 4) return 0;
    return (uint32_t(b(0)) << 8 | b(1)) << 16 | (uint32_t(b(2)) << 8 | b(3));
}

uint32_t VcpPacket::requestLength() const {
    return m_size == 0 ? 0 : vorncom::CommsFrameView(m_bytes, m_size).requestLength();
}

uint32_t VcpPacket::replyLength() const {
    return m_size == 0 ? 0 : vorncom::CommsFrameView(m_bytes, m_size).replyLength();
}

// ---- XcpPacket ----

uint16_t XcpPacket::cmd() const {
    if (m_size == 0) throw InternalException(String("XcpPacket::cmd: empty packet"));
    // A lone C0 has no second byte to join and is returned as plain 0xC0.
    if (m_size >= 2 && m_bytes[0] == 0xC0) return uint16_t(0xC000 | m_bytes[1]);
    return m_bytes[0];
}

// ---- the texts ----

String commsTimeText(const vcap::Record& record) {
    const uint64_t time = record.time();
    if (time == 0) return String();
    // The record time counts microseconds: 3723004005 gives m = 3723004 and s = 3723, printed as
    // "01:02:03:004005". The hours wrap at 24.
    const uint32_t m = uint32_t(time / 1000);
    const uint32_t s = m / 1000;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u:%03u%03u", (s / 3600) % 24, (s / 60) % 60, s % 60, m % 1000,
                  unsigned(time % 1000));
    return String(buffer);
}

String commsDirectionText(const vcap::Record& record) {
    switch (record.type()) {
    case 1: return String("TX");
    case 2: return String("RX");
    case 5: return String("ERR");
    case 7: return String("ETX");
    case 8: return String("ERX");
    default: return String();
    }
}

String commsKindName(const vcap::Record& record) {
    switch (record.type()) {
    case 1: return tr("TX : Transmit (PC -> ECU)");
    case 2: return tr("RX : Receive (ECU -> PC)");
    case 3: return tr("Information");
    case 4: return tr("Warning");
    case 5: return tr("Error");
    case 7: return tr("TX : Transmit Error (PC -> ECU)");
    case 8: return tr("RX : Receive Error (PC -> ECU)");
    default: return String();
    }
}

String commsProtocolName(const vcap::Record& record) {
    const uint16_t p = record.format();
    // Both error formats share one label; text, expired and unlisted formats have none.
    if (p == kProtoEcuError || p == kProtoPortError) return String("ERR");
    if (p == 6) return String("VETH");
    if (p == 7) return String("CAN");
    if (p == kProtoVcp) return String("VCP");
    if (isXcp(p)) return String("XCP");
    if (p == 12) return String("ETH");
    if (p == 19) return String("VCPB");
    return String();
}

String commsIdText(const vcap::Record& record) {
    if (!record.hasExtra()) return String();
    const uint32_t word = record.extra();
    // Bit 31 selects the wide form and is masked off with the two bits below it: 0x800007E0 shows
    // as "0x000007E0", 0x7E0 as "0x7E0".
    return String(("0x" + hexNumber(word & 0x1FFFFFFF, (word & 0x80000000u) ? 8 : 3)).c_str());
}

uint32_t portErrorValue(uint32_t w, uint8_t kind) {
    uint32_t v = 0;
    if (kind == 1 || kind == 7) v = 0x2000000;
    if (kind == 2 || kind == 8) v = 0x4000000;
    static constexpr struct {
        int bit;
        uint32_t value;
    } kBits[] = {{0, 0x1000},  {1, 0x1000},   {2, 0x100},   {3, 0x200},   {4, 0x400},         {8, 0x1000},
                 {10, 0x800},  {15, 0x8000},  {22, 0x10000}, {24, 0x2000}, {30, 0x10000000}, {31, 0x4000}};
    // Several word bits may lead to the same value bit, as 0, 1 and 8 do, so the values are ORed,
    // not added. For kind 1 with only bit 24 set the result is 0x2000000 | 0x2000 = 0x2002000.
    for (const auto& entry : kBits)
        if (w & (1u << entry.bit)) v |= entry.value;
    // Bit 25 discards the kind and table bits gathered so far. The steps from here on depend on
    // their order, since each works on what the one before left.
    if (w & (1u << 25)) v = 3;
    if (w & (1u << 26)) v = (v & 0xFC) | 3;
    if (w & (1u << 27)) v = (v & 0xFC) | 3;
    if (w & (1u << 28)) v = (v & 0xFD) | 2;
    if (w & (1u << 29)) v = (v & 0xFB) | 4;
    return v;
}

String portErrorWordText(uint32_t word, uint8_t kind) {
    // The word itself must be tested, not the mapped value: for kind 1 a zero word would map to
    // 0x2000000 and read as an error.
    if (word == 0) return String();
    return String("Error: ") + errorMessage(portErrorValue(word, kind));
}

String commsDataText(const vcap::Record& record) {
    const uint16_t p = record.format();
    const uint8_t* data = record.payload();
    const uint32_t size = record.payloadLength();
    switch (p) {
    case kProtoText: return size == 0 ? String() : String::FromUTF8(reinterpret_cast<const char*>(data), size);
    case kProtoExpired: return tr("<expired>");
    case kProtoNone: return String();
    case kProtoEcuError:
    case kProtoPortError:
        // littleEndian32 reads four bytes unchecked, so shorter error payloads stop here.
        if (size < 4) return String("-");
        if (p == kProtoEcuError) return errorMessage(littleEndian32(data));
        return portErrorWordText(littleEndian32(data), record.type());
    default: return hexRun(data, size);
    }
}

uint32_t vcpMessageDetails(const VcpPacket& packet, uint8_t kind, String& out) {
    if (packet.size() == 0) return 0;
    const uint32_t expected = expectedLength(packet, kind);
    // Log tables and block transfers are recognised before the length is checked and take all
    // remaining bytes, which ends the tool tip's walk.
    if (packet.isLogTable()) {
        out += tr("Log Table");
        return packet.size();
    }
    if (packet.isBlockTransfer()) {
        out += tr("Block Transfer");
        return packet.size();
    }
    if (packet.size() == 4 && packet.errorWord() == 0xFFFFFFFFu) {
        out += tr("ERROR");
        return packet.size();
    }
    // An incomplete message adds no text but still takes the rest, so the caller does not try to
    // decode from its middle.
    if (expected == 0 || packet.size() < expected) return packet.size();
    const VcpPacket message = packet.cut(expected);
    const bool read = message.isRead();
    if (read || message.isWrite()) {
        out += (read ? tr("Read @%0") : tr("Write @%0")).arg(hexNumber(message.address(), 8));
        const auto [bytes, count] = message.dataSpan();
        // Data is shown only in the direction that carries it: for a read in the received record,
        // for a write in the transmitted one.
        if (count > 0 && kind == (read ? kKindRx : kKindTx)) {
            out += String(": ");
            appendHexBytes(bytes, count, out);
        }
    }
    return expected;
}

String commsCommandText(const vcap::Record& record) {
    const uint16_t p = record.format();
    if (p == kProtoVcp) return vcpCommand(vcpOf(record), record.type());
    if (!isXcp(p)) return String();
    const XcpPacket packet = xcpOf(record);
    // Only a transmitted packet starts with a command code; a received one is named by its packet
    // type.
    return record.type() == kKindTx ? xcpCommandName(packet, kKindTx) : xcpPacketType(packet, record.type());
}

String commsDetailsText(const vcap::Record& record) {
    const uint16_t p = record.format();
    String out;
    if (p == kProtoVcp)
        vcpMessageDetails(vcpOf(record), record.type(), out);
    else if (isXcp(p) && record.type() == kKindTx)
        out = xcpDetails(xcpOf(record), p);
    return out;
}

String commsToolTipText(const vcap::Record& record) {
    String out;
    if (record.time() != 0) out += commsTimeText(record) + "\n";
    out += commsKindName(record) + "\n";
    out += commsProtocolName(record) + "\n";
    const uint16_t p = record.format();
    if (p == kProtoVcp) {
        const uint8_t* data = record.payload();
        const uint32_t size = record.payloadLength();
        uint32_t offset = 0;
        while (offset < size) {
            out += "\n";
            // The count returned is never more than the bytes passed in, so the offset cannot run
            // past the size. Only an empty packet returns 0, and the check after this keeps the
            // loop from standing still.
            const uint32_t used = vcpMessageDetails(VcpPacket(data + offset, size - offset), record.type(), out);
            if (used == 0) break;
            offset += used;
        }
    } else if (isXcp(p)) {
        const XcpPacket packet = xcpOf(record);
        out += xcpPacketType(packet, record.type()) + " ";
        if (record.type() == kKindTx) out += String(": ") + xcpCommandName(packet, kKindTx) + " ";
    }
    out += "\n";
    out += commsDetailsText(record);
    return out;
}

}  // namespace vorn

// The texts of comms capture records, from byte strings as the ports write
// them.
#include "app/base/pclog/CommsRecordTexts.h"

#include "ecu/session/base/EcuError.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/services/capture/CaptureRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

std::string u(const String& s) { return toUtf8(s); }

// One record in its own buffer, parsed back as the list reads it.
struct Rec {
    // Owned by the fixture, so a Rec built inside an expression keeps its buffer alive until that
    // full expression ends.
    std::vector<uint8_t> bytes;
    // The kind goes into the header's type and the protocol into its format. The identifier counts
    // only with hasId set, so an identifier of 0 can be told from none.
    Rec(uint8_t kind, uint16_t protocol, std::vector<uint8_t> data, uint64_t time = 0, bool hasId = false,
        uint32_t id = 0) {
        vcap::RecordHeader header;
        header.type = kind;
        header.format = protocol;
        header.time = time;
        header.hasExtra = hasId;
        header.extra = id;
        const vcap::PayloadSpan span{data.data(), data.size()};
        vcap::appendRecord(bytes, header, &span, 1);
    }
    // The parse result is used unchecked, which holds because the constructor has put one complete
    // record into the buffer.
    vcap::Record record() const { return *vcap::Record::parse(bytes.data(), bytes.size()); }
};

// Times are in microseconds: 3723004005 is 3723 s and 4005 us, so 01:02:03:004005. The hours wrap
// after a day, as 90000 s is 25 hours and shows as 01. A time of 0 means no time and gives an
// empty text.
TEST(CommsRecordTextsTest, TimeDirectionKindAndIdentifier) {
    struct Case {
        uint64_t time;
        const char* text;
    } times[] = {{0, ""}, {1, "00:00:00:000001"}, {3723004005ull, "01:02:03:004005"}, {90000000000ull, "01:00:00:000000"}};
    for (const Case& c : times)
        EXPECT_EQ(u(commsTimeText(Rec(1, 10, {}, c.time).record())), c.text) << c.time;

    struct Kind {
        uint8_t kind;
        const char* direction;
        const char* name;
    } kinds[] = {{1, "TX", "TX : Transmit (PC -> ECU)"},
                 {2, "RX", "RX : Receive (ECU -> PC)"},
                 {3, "", "Information"},
                 {4, "", "Warning"},
                 {5, "ERR", "Error"},
                 {6, "", ""},
                 {7, "ETX", "TX : Transmit Error (PC -> ECU)"},
                 {8, "ERX", "RX : Receive Error (PC -> ECU)"},
                 {9, "", ""}};
    // Kinds 3 and 4 have a name but no direction, and kinds 6 and 9 have neither, so callers must
    // cope with empty texts.
    for (const Kind& k : kinds) {
        const Rec r(k.kind, 7, {1});
        EXPECT_EQ(u(commsDirectionText(r.record())), k.direction) << int(k.kind);
        EXPECT_EQ(u(commsKindName(r.record())), k.name) << int(k.kind);
    }

    // Bit 31 is a flag and not part of the number: it is removed and selects eight digits. Without
    // it the same 0x123 is shown with three.
    EXPECT_EQ(u(commsIdText(Rec(2, 7, {1}, 5, true, 0x80000123u).record())), "0x00000123");
    EXPECT_EQ(u(commsIdText(Rec(2, 7, {1}, 5, true, 0x123u).record())), "0x123");
    EXPECT_EQ(u(commsIdText(Rec(2, 7, {1}, 5, true, 0x9FFFFFFFu).record())), "0x1FFFFFFF");
    EXPECT_EQ(u(commsIdText(Rec(2, 7, {1}).record())), "");
}

// Protocol 1 shows a fixed text whatever its bytes, 2 shows nothing and 3 is taken as UTF-8.
// Protocols 4 and 5 hold a four-byte error word: fewer bytes give a dash, a word of zero an empty
// text. The rest, even the unknown 99, are plain hex digits without spaces.
TEST(CommsRecordTextsTest, ProtocolNamesAndDataTexts) {
    struct Case {
        uint16_t protocol;
        std::vector<uint8_t> data;
        const char* name;
        const char* text;
    } cases[] = {
        {1, {1, 2}, "", "<expired>"},
        {2, {1, 2}, "", ""},
        {3, {'h', 0xC3, 0xA9}, "", "h\xC3\xA9"},
        {3, {}, "", ""},
        {4, {1, 2, 3}, "ERR", "-"},
        {5, {}, "ERR", "-"},
        {5, {0, 0, 0, 0}, "ERR", ""},
        {6, {0xAB, 0x01}, "VETH", "AB01"},
        {7, {0x00, 0xFF}, "CAN", "00FF"},
        {10, {0xC1, 0x23}, "VCP", "C123"},
        {11, {0xFF}, "XCP", "FF"},
        {15, {0xFF}, "XCP", "FF"},
        {16, {0xFF}, "XCP", "FF"},
        {18, {0xFF}, "XCP", "FF"},
        {12, {0x0A}, "ETH", "0A"},
        {19, {0x12, 0x34}, "VCPB", "1234"},
        {99, {0xBE, 0xEF}, "", "BEEF"},
    };
    for (const Case& c : cases) {
        const Rec r(2, c.protocol, c.data);
        EXPECT_EQ(u(commsProtocolName(r.record())), c.name) << c.protocol;
        EXPECT_EQ(u(commsDataText(r.record())), c.text) << c.protocol;
    }
    // The error words are little-endian and read through the error texts.
    const Rec ecu(5, 4, {0x15, 0, 0, 0});
    EXPECT_EQ(commsDataText(ecu.record()), vorncom::ecuErrorText(0x15));
    // Read from the low byte up, this is 0x02000001. Bit 25 turns it into the value 3, whose error
    // text follows the prefix.
    const Rec port(2, 5, {0x01, 0, 0, 0x02});  // bits 0 and 25
    EXPECT_EQ(commsDataText(port.record()), String("Error: ") + vorncom::ecuErrorText(3));
}

// Each known bit of the word adds its own bits to the result, and the kind adds the direction: bit
// 0 gives 0x1000, with 0x2000000 for kind 1 and 0x4000000 for kind 8. Kinds 0 and 3 add none. Some
// high bits instead replace the low byte with a small code, and the direction is then lost, as the
// masks beside the cases show.
TEST(CommsRecordTextsTest, PortErrorWordsMapToCommsErrors) {
    struct Case {
        uint32_t word;
        uint8_t kind;
        uint32_t value;
    } cases[] = {
        {0x00000001, 1, 0x2001000},
        {0x00000001, 8, 0x4001000},
        {0x00000004, 3, 0x100},
        {0x80000000, 2, 0x4004000},
        {0x40000400, 0, 0x10000800},
        {0x00410000, 0, 0x10000},  // bit 16 has no meaning
        {0x02000001, 1, 3},  // bit 25 wins whatever the direction
        {0x02000001, 2, 3},
        {0x02000001, 4, 3},
        {0x04000000, 1, 3},           // (0x2000000 & 0xFC) | 3
        {0x10000000 | 0x8, 1, 0x02},  // (0x2000200 & 0xFD) | 2
        {0x20000000, 0, 4},
        {0x20000003, 0, 4},  // (0x1000 & 0xFB) | 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(portErrorValue(c.word, c.kind), c.value) << std::hex << c.word << " kind " << int(c.kind);
    // A word without errors gives no text at all, not even the prefix.
    EXPECT_EQ(u(portErrorWordText(0, 1)), "");
}

// For the short accesses the low bits of the first byte are the top of the address: C1 23 reads
// 0x123 and 81 02 writes 0x102. Byte accesses carry their value in byte 3. Data is shown on the
// side that supplies it, the reply for a read and the request for a write. A message too short for
// its command, or an unknown command, gives "!" and no details, while an empty record gives two
// empty texts.
TEST(CommsRecordTextsTest, VcpCommandsAndDetails) {
    struct Case {
        uint8_t kind;
        std::vector<uint8_t> data;
        const char* command;
        const char* details;
    } cases[] = {
        // A read request carries no data; its reply does.
        {1, {0xC1, 0x23}, "R", "Read @00000123"},
        {2, {0xC1, 0x23, 0x00, 0x5A}, "R", "Read @00000123: 5A "},
        // 16-bit accesses carry two bytes from byte 2.
        {2, {0xE0, 0x10, 0xAB, 0xCD}, "R", "Read @00000010: AB CD "},
        {1, {0x81, 0x02, 0x00, 0x7F}, "W", "Write @00000102: 7F "},
        {2, {0x81, 0x02, 0x00, 0x7F}, "W", "Write @00000102"},
        // Shorter than its fixed part.
        {1, {0x81, 0x02}, "!", ""},
        {2, {0xC1, 0x23}, "!", ""},
        {1, {}, "", ""},
        // The error test comes before the read test in the details only.
        {2, {0xFF, 0xFF, 0xFF, 0xFF}, "R", "ERROR"},
        // Block reads and writes by address with 2^n data bytes.
        {2, {0x31, 0x12, 0x34, 0xAA, 0xBB, 0x00}, "R", "Read @00001234: AA BB "},
        {1, {0x21, 0x12, 0x34, 0xAA, 0xBB, 0x00}, "W", "Write @00001234: AA BB "},
        {1, {0x60}, "LT", "Log Table"},
        {1, {0x58, 0, 0, 0}, "BX", "Block Transfer"},
        {1, {0x12}, "!", ""},
    };
    for (const Case& c : cases) {
        const Rec r(c.kind, 10, c.data);
        EXPECT_EQ(u(commsCommandText(r.record())), c.command) << int(c.data.empty() ? 0 : c.data[0]);
        EXPECT_EQ(u(commsDetailsText(r.record())), c.details) << int(c.data.empty() ? 0 : c.data[0]);
    }

    // Sixteen bytes end their line.
    std::vector<uint8_t> block{0x34, 0x00, 0x10};
    for (int i = 0; i < 16; ++i) block.push_back(uint8_t(i));
    // One more byte closes the block, as in the block cases above, and is not shown.
    block.push_back(0);
    const std::string details = u(commsDetailsText(Rec(2, 10, block).record()));
    // The line break comes after the sixteenth byte even though no data follows it.
    EXPECT_EQ(details, "Read @00000010: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n");
}

// The same bytes 34 12 read as 0x1234 under protocol 11 and as 0x3412 under 16, so the protocol
// number decides the byte order. Fields missing from a short message read as 0: the five-byte
// SHORT_UPLOAD has address 0x0000, and GET_ID without its type byte gives "ASCII". For received
// records the first byte selects the answer class, and anything below 0xFC, or no byte at all,
// counts as DAQ.
TEST(CommsRecordTextsTest, XcpInBothByteOrders) {
    struct Case {
        uint8_t kind;
        uint16_t protocol;
        std::vector<uint8_t> data;
        const char* command;
        const char* details;
    } cases[] = {
        {1, 11, {0xFA, 0x04}, "GET_ID", "A2L File"},
        {1, 11, {0xFA, 0x09}, "GET_ID", ""},
        {1, 11, {0xFA}, "GET_ID", "ASCII"},
        {1, 11, {0xFF, 0x00}, "CONNECT", ""},
        {1, 13, {0xC0, 0x00}, "GET_VERSION", ""},
        {1, 13, {0xC0, 0x7E}, "CMD", ""},
        {1, 14, {0x05, 0x01}, "STIM", ""},
        {1, 15, {0xF5, 0x20}, "UPLOAD", "Size: 32"},
        {1, 11, {0xF6, 0, 0, 0x01, 0x34, 0x12}, "SET_MTA", "Address: 0x1234, Ext: 0x01"},
        {1, 16, {0xF6, 0, 0, 0x01, 0x34, 0x12}, "SET_MTA", "Address: 0x3412, Ext: 0x01"},
        {1, 18, {0xF4, 0x08, 0, 0xA0, 0xCD, 0xAB}, "SHORT_UPLOAD", "Size: 8, Address: 0xCDAB, Ext: 0xA0"},
        {1, 17, {0xF4, 0x08, 0, 0xA0, 0xCD}, "SHORT_UPLOAD", "Size: 8, Address: 0x0000, Ext: 0xA0"},
        {2, 11, {0xFF, 1}, "OK", ""},
        {2, 11, {0xFE}, "ERR", ""},
        {2, 16, {0xFD}, "EVT", ""},
        {2, 16, {0xFC}, "SERV", ""},
        {2, 16, {0x03}, "DAQ", ""},
        {2, 16, {}, "DAQ", ""},
        {4, 11, {0xFF}, "XCP", ""},
    };
    for (const Case& c : cases) {
        const Rec r(c.kind, c.protocol, c.data);
        EXPECT_EQ(u(commsCommandText(r.record())), c.command) << c.protocol;
        EXPECT_EQ(u(commsDetailsText(r.record())), c.details) << c.protocol;
    }
    // A transmitted record has to hold a command byte, so an empty one throws, unlike the empty
    // received record above.
    const Rec empty(1, 11, {});
    EXPECT_THROW(commsCommandText(empty.record()), InternalException);
}

// The head is time, kind and protocol, one per line, with the time line left out when it is 0. For
// protocol 10 the messages follow one by one, and the text ends with the details of the record as
// a whole, which cover its first message.
TEST(CommsRecordTextsTest, ToolTipsWalkEveryMessage) {
    // Three complete writes in one record give three lines.
    const Rec writes(1, 10, {0x81, 0x00, 0x00, 0x01, 0x81, 0x01, 0x00, 0x02, 0x81, 0x02, 0x00, 0x03}, 1);
    EXPECT_EQ(u(commsToolTipText(writes.record())),
              "00:00:00:000001\nTX : Transmit (PC -> ECU)\nVCP\n"
              "\nWrite @00000100: 01 \nWrite @00000101: 02 \nWrite @00000102: 03 "
              "\nWrite @00000100: 01 ");
    // A message that cannot be decoded takes the rest.
    const Rec partial(2, 10, {0xC1, 0x23, 0x00, 0x01, 0xC1});
    EXPECT_EQ(u(commsToolTipText(partial.record())),
              "RX : Receive (ECU -> PC)\nVCP\n\nRead @00000123: 01 \n\nRead @00000123: 01 ");
    const Rec xcp(1, 11, {0xFA, 0x04}, 0);
    EXPECT_EQ(u(commsToolTipText(xcp.record())), "TX : Transmit (PC -> ECU)\nXCP\nCMD : GET_ID \nA2L File");
    const Rec reply(2, 16, {0xFF});
    EXPECT_EQ(u(commsToolTipText(reply.record())), "RX : Receive (ECU -> PC)\nXCP\nOK \n");
    // Plain CAN data has no command or details, so only line breaks follow the head, and the
    // identifier 0x7E8 is not part of the tool tip.
    const Rec can(2, 7, {1, 2}, 0, true, 0x7E8);
    EXPECT_EQ(u(commsToolTipText(can.record())), "RX : Receive (ECU -> PC)\nCAN\n\n");
}

}  // namespace
}  // namespace vorn

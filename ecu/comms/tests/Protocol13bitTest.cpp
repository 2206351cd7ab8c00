#include "ecu/protocol/Protocol13bit.h"
#include "ecu/protocol/ProtocolExtended.h"
#include "ecu/protocol/ProtocolPlaceholders.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"
#include "framework/services/crypto/Crc16.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace vorncom;
using namespace vorncom::testing;

namespace {

const IProtocol& p13 = IProtocolVorn13bit::instance();
const ConnectionProtocol cp13 = ConnectionProtocol::fromCode(0);

}  // namespace

TEST(ConnectionProtocol, PredefinedValuesAndCodes) {
    struct Case {
        int code;
        const IProtocol* protocol;
        int32_t read, write;
    } cases[] = {
        {-1, &IProtocolInvalid::instance(), 0, 0},
        {0, &IProtocolVorn13bit::instance(), 2, 1},
        {1, &IProtocolVornExtended::instance(), 2, 1},
        {2, &IProtocolXcp::instance(), 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const ConnectionProtocol cp = ConnectionProtocol::fromCode(c.code);
        EXPECT_EQ(cp.protocol, c.protocol);
        EXPECT_EQ(cp.readLength, c.read);
        EXPECT_EQ(cp.writeLength, c.write);
        EXPECT_TRUE(cp.shortReads);
        EXPECT_EQ(cp.code(), c.code);
    }
    // A new definition entry differs from the code -1 value in its lengths.
    const ConnectionProtocol fresh;
    EXPECT_EQ(fresh.protocol, &IProtocolInvalid::instance());
    EXPECT_EQ(fresh.readLength, 2);
    EXPECT_EQ(fresh.writeLength, 2);
    EXPECT_TRUE(fresh.shortReads);

    for (int code : {-2, 3, 100}) {
        try {
            ConnectionProtocol::fromCode(code);
            ADD_FAILURE() << code;
        } catch (const InvalidProtocolException& e) {
            EXPECT_STREQ(e.what(), "Invalid VornComms Protocol");
        }
    }
    const ConnectionProtocol foreign(nullptr, 2, 1, true);
    EXPECT_EQ(foreign.code(), -1);
}

TEST(Protocol13bit, EncodesFramesWithTheirLengths) {
    const uint8_t block[] = {0x10, 0x20, 0x30};
    const uint16_t crc = vorn::crc16Ccitt(block, 3);
    const std::string crcHex = hex(bytes({crc >> 8, crc & 0xFF}));
    struct Case {
        CommsMessage msg;
        std::string frame;
        int requestLength;
        int replyLength;
    } cases[] = {
        {message(2, 0x1234, 2), "F2 34", 2, 4},
        {message(2, 5, 1), "C0 05", 2, 4},
        {message(3, 0x0100, 2, {0xAB, 0xCD}), "A1 00 AB CD", 4, 4},
        {message(3, 0x1FFF, 1, {0x7F}), "9F FF 00 7F", 4, 4},
        {message(3, 0x0100, 2, {0xCD}), "A1 00 00 CD", 4, 4},  // one data byte: high byte 0
        {message(3, 0x0100, 1, {}), "81 00 00 00", 4, 4},
        {message(3, 0x10, 1, {1}, 2, 0xFF), "80 10 00 01", 4, 0},  // no reply expected
        {message(4, 0x25, 6), "65", 1, 7},
        {message(5), "4C", 1, 4},
        {message(6, 0, 0x012345), "5C 01 23 45", 4, 4},
        {message(7, 0, 0xAB012345), "58 01 23 45", 4, 4},
        {message(8), "48", 1, 4},
        {message(9), "4E", 1, 4},
        {message(10), "4A", 1, 4},
        {message(11), "47", 1, 1},
        {message(12, 0, 3, {0x10, 0x20, 0x30}, 2, 1), "10 20 30", 3, 1},
        {message(12, 0, 3, {0x10, 0x20, 0x30}, 2, 2), "10 20 30 60", 4, 1},
        {message(12, 0, 3, {0x10, 0x20, 0x30}, 2, 3), "10 20 30 " + crcHex.substr(3), 4, 1},
        {message(12, 0, 3, {0x10, 0x20, 0x30}, 2, 4), "10 20 30 " + crcHex, 5, 1},
        {message(13, 0, 64, {}, 2, 4), "47", 1, 66},
        {message(14, 0, 64, {}, 2, 2), "66", 1, 65},
        {message(15), "5A", 1, 1},
        {message(16), "58", 1, 1},
        {message(17, 0, 1, {1, 2, 3, 4}), "53 01 02 03 04", 5, 0},
        {message(18, 0, 256, {}, 2, 3), "00", 0, 257},
        {message(19), "59", 1, 1},
        {message(20), "59", 1, 1},
        {message(40, 0, 1, {9, 8, 7}), "09 08 07", 3, 0},
        // The ECU-file starts: the file type is the first data byte.
        {message(28, 0, 1, {2}), "00 46 02", 3, 4},
        {message(29, 0, 1, {4}), "00 46 04", 3, 4},
        {message(31, 0, 1, {5}), "00 46 05", 3, 4},
        {message(35, 0, 1, {11}), "00 46 0B", 3, 4},
        {message(37, 0, 1, {3}), "00 45 03", 3, 4},
        {message(32, 0, 0x000102, {5}), "00 55 05 00 01 02", 6, 4},
        {message(36, 0, 0x012345, {8}), "00 55 08 01 23 45", 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.msg.type) + " " + c.frame);
        EXPECT_EQ(encoded(p13, cp13, c.msg), c.frame);
        EXPECT_EQ(p13.requestLength(cp13, c.msg, c.msg.data.size()), c.requestLength);
        EXPECT_EQ(p13.replyLength(cp13, c.msg), c.replyLength);
    }
}

TEST(Protocol13bit, TypesItCannotEncodeThrow) {
    struct Case {
        uint16_t type;
        const char* text;
    } cases[] = {
        {0, "Protocol command error"},
        {1, "Protocol command error"},
        {24, "Protocol command error"},
        {26, "Protocol command error"},
        {33, "Protocol command error"},
        {34, "Protocol command error"},
        {25, "Protocol command error"},
        {30, "Protocol command error"},
        {41, "Protocol command error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ByteVector out;
        try {
            p13.encode(cp13, out, message(c.type));
            ADD_FAILURE() << "no exception";
        } catch (const vorn::Exception& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(p13.replyLength(cp13, message(c.type)), 0);
        EXPECT_EQ(p13.requestLength(cp13, message(c.type), 0), 0);
    }
    // A blob frame needs its channel as an unsigned payload.
    ByteVector out;
    EXPECT_THROW(p13.encode(cp13, out, message(21, 0, 64)), std::bad_cast);
}

TEST(Protocol13bit, ReplyChecks) {
    const uint8_t data[] = {1, 2, 3, 4};
    const uint16_t crc = vorn::crc16Ccitt(data, 4);
    struct Case {
        CommsMessage msg;
        ByteVector request;
        ByteVector reply;
        bool accepted;
    } cases[] = {
        {message(2, 0x1234, 2), bytes({0xF2, 0x34}), bytes({0xF2, 0x34, 0x12, 0x34}), true},
        {message(2, 0x1234, 2), bytes({0xF2, 0x34}), bytes({0xF2, 0x35, 0x12, 0x34}), false},
        {message(2, 0x1234, 2), bytes({0xF2, 0x34}), bytes({0xF2}), false},
        {message(3, 0x100, 2), bytes({0xA1, 0, 0xAB, 0xCD}), bytes({0xA1, 0, 0xAB, 0xCD}), true},
        {message(3, 0x100, 2), bytes({0xA1, 0, 0xAB, 0xCD}), bytes({0xA1, 0, 0xAB, 0xCE}), false},
        {message(3, 0x100, 2), bytes({0xA1, 0, 0xAB, 0xCD}), bytes({0xA1, 0, 0xAB}), false},
        {message(4, 5, 2), bytes({0x65}), bytes({0x65, 1, 2}), true},
        {message(4, 5, 2), bytes({0x65}), bytes({0x64, 1, 2}), false},
        {message(4, 5, 2), bytes({0x65}), bytes({}), false},
        {message(5), bytes({0x4C}), bytes({0xFF, 0xFF, 0xFF, 0xFF}), false},
        {message(5), bytes({0x4C}), bytes({0xFF, 0xFF, 0xFF, 0xFE}), true},
        {message(9), bytes({0x4E}), bytes({0xFF, 0xFF, 0xFF, 0xFF, 0}), true},
        {message(10), bytes({0x4A}), bytes({0xFF, 0xFF, 0xFF, 0xFF}), false},
        {message(6, 0, 0x10), bytes({0x5C, 0, 0, 0x10}), bytes({0x5C, 0, 0, 0x10}), true},
        {message(7, 0, 0x10), bytes({0x58, 0, 0, 0x10}), bytes({0x58, 0, 0, 0x11}), false},
        {message(11), bytes({0x47}), bytes({0x47}), true},
        {message(15), bytes({0x5A}), bytes({0x00}), false},
        {message(16), bytes({0x58}), bytes({0x58}), true},
        {message(13, 0, 4, {}, 2, 2), bytes({0x47}), bytes({1, 2, 3, 4, 10}), true},
        {message(13, 0, 4, {}, 2, 2), bytes({0x47}), bytes({1, 2, 3, 4, 11}), false},
        {message(14, 0, 4, {}, 2, 3), bytes({0x66}), bytes({1, 2, 3, 4, crc & 0xFF}), true},
        {message(14, 0, 4, {}, 2, 3), bytes({0x66}), bytes({1, 2, 3, 5, crc & 0xFF}), false},
        {message(18, 0, 4, {}, 2, 4), bytes({0}), bytes({1, 2, 3, 4, crc >> 8, crc & 0xFF}), true},
        {message(18, 0, 4, {}, 2, 4), bytes({0}), bytes({1, 2, 3, 4, crc & 0xFF, crc >> 8}), false},
        {message(18, 0, 4, {}, 2, 4), bytes({0}), bytes({1}), false},
        {message(13, 0, 4, {}, 2, 2), bytes({0x47}), bytes({}), false},
        {message(35, 0, 1, {3}), bytes({0, 0x46, 3}), bytes({0, 0, 0, 2}), true},
        {message(35, 0, 1, {3}), bytes({0, 0x46, 3}), bytes({0xFF, 0xFF, 0xFF, 0xFF}), false},
        {message(36, 0, 2, {3}), bytes({0, 0x55, 3, 0, 0, 2}), bytes({0x55, 0, 0, 2}), true},
        {message(36, 0, 2, {3}), bytes({0, 0x55, 3, 0, 0, 2}), bytes({0x55, 0, 0, 3}), false},
        {message(36, 0, 2, {3}), bytes({0, 0x55, 3, 0, 0, 2}), bytes({0xFF, 0xFF, 0xFF, 0xFF}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.msg.type) + " reply " + hex(c.reply));
        const ReplyCheck check = p13.replyCheck(cp13, c.msg);
        ASSERT_TRUE(check);
        EXPECT_EQ(check(c.request, c.reply), c.accepted);
    }
    // Types whose replies are not checked.
    for (const CommsMessage& msg : {message(12), message(13, 0, 4, {}, 2, 1), message(17), message(19),
                                    message(40), message(21), message(22), message(23)}) {
        EXPECT_FALSE(p13.replyCheck(cp13, msg)) << msg.type;
    }
}

TEST(Protocol13bit, ParsesShortControlAndNineByteFrames) {
    struct Case {
        ByteVector frame;
        int length;
        uint16_t type;
        uint32_t address;
        uint32_t size;
        uint8_t flags;
        std::string data;  // "-" when the data stays as it was
    } cases[] = {
        {bytes({0xFF, 0xFF, 0xFF, 0xFF}), 4, 1, 0, 0, 0, ""},
        {bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x12}), 4, 1, 0, 0, 0, ""},
        {bytes({0xC5}), 1, 2, 0xFFFFFFFF, 1, 0, "-"},
        {bytes({0x85}), 1, 3, 0xFFFFFFFF, 1, 0, "-"},
        {bytes({0xF2, 0x34, 0x12, 0x34}), 4, 2, 0x1234, 2, 0, "12 34"},
        {bytes({0xC0, 0x05, 0x00, 0x7F}), 4, 2, 5, 1, 0, "7F"},
        {bytes({0x9F, 0xFF, 0x00, 0x7F}), 4, 3, 0x1FFF, 1, 0, "7F"},
        {bytes({0xA1, 0x00, 0xAB}), 4, 3, 0x100, 2, 0, "-"},
        {bytes({0xFF, 0xFF, 0xFF}), 4, 2, 0x1FFF, 2, 0, "-"},
        {bytes({0x4C, 1, 2, 3}), 4, 5, 0, 0, 0, "4C 01 02 03"},
        {bytes({0x5C}), 4, 6, 0, 0, 0, "5C"},
        {bytes({0x58}), 4, 7, 0, 0, 0, "58"},
        {bytes({0x48}), 4, 8, 0, 0, 0, "48"},
        {bytes({0x4E}), 4, 9, 0, 0, 0, "4E"},
        {bytes({0x4A}), 4, 10, 0, 0, 0, "4A"},
        {bytes({0x5A}), 4, 0, 0, 0, 0, "5A"},
        {bytes({0x65, 1, 2}), 3, 4, 0, 0, 0, "65 01 02"},
        {bytes({0x00, 1}), 0, 0, 0, 0, 0, "00 01"},
        {bytes({0x30, 1}), 0, 0, 0, 0, 0, "30 01"},
        {bytes({0x09, 0, 0, 0, 2, 0, 0, 0x12, 0x34, 0xAA, 0xBB}), 11, 33, 0x1234, 2, 1, "AA BB"},
        {bytes({0x09, 0, 0, 0, 2, 0, 0, 0x12, 0x34}), 11, 33, 0x1234, 2, 1, ""},
        {bytes({0x08, 0, 0, 1, 0, 0xDE, 0xAD, 0xBE, 0xEF, 0x55}), 265, 34, 0xDEADBEEF, 256, 1, "-"},
        {bytes({0x08, 0, 0, 1, 0, 0xDE, 0xAD, 0xBE}), 0, 0, 0, 0, 0, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.frame));
        CommsMessage header;
        SmallBuffer data;
        const uint8_t before[] = {0xEE};
        data.assign(before, 1);
        EXPECT_EQ(p13.parseFrame(cp13, c.frame, &header, &data), c.length);
        EXPECT_EQ(header.type, c.type);
        if (c.type != 0 && (c.type < 4 || c.type > 10)) {
            EXPECT_EQ(header.dataRef.address, c.address);
            EXPECT_EQ(header.dataRef.size, c.size);
            EXPECT_EQ(header.flags, c.flags);
        }
        EXPECT_EQ(hex(data), c.data == "-" ? "EE" : c.data);
        // Header and data are optional.
        EXPECT_EQ(p13.parseFrame(cp13, c.frame, nullptr, nullptr), c.length);
    }
    CommsMessage header;
    EXPECT_EQ(p13.parseFrame(cp13, ByteVector{}, &header, nullptr), 0);
    EXPECT_EQ(header.type, 0);
}

TEST(Protocol13bit, ApplyReplyReplacesTheReplyDataOnly) {
    Operation op;
    op.message = message(2, 0x1234, 2);
    const uint8_t old[] = {9, 9, 9};
    op.reply.assign(old, 3);
    EXPECT_EQ(p13.applyReply(cp13, op, bytes({0xF2, 0x34, 0xBE, 0xEF})), 4);
    EXPECT_EQ(hex(op.reply), "BE EF");
    EXPECT_EQ(op.message.type, 2);
    EXPECT_EQ(op.message.dataRef.address, 0x1234u);

    EXPECT_EQ(p13.applyReply(cp13, op, bytes({0xC5})), 1);
    EXPECT_TRUE(op.reply.empty()) << "a frame without data leaves no data";
    EXPECT_EQ(p13.applyReply(cp13, op, bytes({0xFF, 0xFF, 0xFF, 0xFF})), 4);
    EXPECT_TRUE(op.reply.empty());
}

TEST(Protocol13bit, IncompleteRequestsAndReplies) {
    struct Case {
        CommsMessage msg;
        std::size_t have;
        bool replyMissing;
        int replyCount;
        bool requestMissing;
        int requestCount;
    } cases[] = {
        {message(2, 5, 1), 0, true, 4, true, 2},
        {message(2, 5, 1), 3, true, 1, false, 0},
        {message(2, 5, 1), 4, false, 0, false, 0},
        {message(3, 5, 1), 2, true, 2, true, 2},
        {message(3, 5, 1, {}, 2, 0xFF), 0, false, 0, true, 4},
        {message(6, 0, 5), 1, true, 3, false, 0},  // a receiver takes one byte of a control command
        {message(12, 0, 64, {}, 2, 4), 60, false, 0, true, 6},
        {message(17), 2, false, 0, true, 3},
        {message(18, 0, 16, {}, 2, 2), 0, true, 17, false, 0},
        {message(22, 0, 8), 0, false, 0, true, 15},
        {message(21, 0, 8), 6, false, 0, false, 0},
        {message(23), 3, false, 0, true, 4},
        {message(40, 0, 1, {1, 2, 3}), 1, false, 0, true, 2},
        {message(99), 0, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.msg.type) + " have " + std::to_string(c.have));
        const ByteVector got(c.have, 0x00);
        int missing = -7;
        EXPECT_EQ(p13.replyIncomplete(cp13, c.msg, got, missing), c.replyMissing);
        EXPECT_EQ(missing, c.replyCount);
        missing = -7;
        EXPECT_EQ(p13.requestIncomplete(cp13, c.msg, got, missing), c.requestMissing);
        EXPECT_EQ(missing, c.requestCount);
    }
}

TEST(Protocol13bit, FitSizeAndTheRest) {
    ConnectionProtocol narrow = cp13;
    ConnectionProtocol wide = cp13;
    wide.writeLength = 2;
    struct Case {
        CommsMessage msg;
        const ConnectionProtocol* cp;
        uint32_t size;
    } cases[] = {
        {message(3, 0, 4), &narrow, 1}, {message(3, 0, 4), &wide, 2}, {message(2, 0, 4), &narrow, 2},
        {message(2, 0, 1), &narrow, 1}, {message(2, 0, 0), &narrow, 0}, {message(6, 0, 0x100), &narrow, 0x100},
    };
    for (const Case& c : cases) {
        CommsMessage msg = c.msg;
        p13.fitSize(*c.cp, msg);
        EXPECT_EQ(msg.dataRef.size, c.size) << msg.type;
    }
    for (uint16_t type = 0; type < 42; ++type)
        EXPECT_EQ(p13.isControl(cp13, message(type)), type >= 4 && type <= 10) << type;
    EXPECT_FALSE(p13.isLongForm(cp13, message(3, 0, 4, {}, CommsMessage::kLongForm)));
    EXPECT_EQ(p13.maxAddress(), 0x1FFFu);
}

TEST(ProtocolPlaceholders, DoNothingAndNeverFail) {
    for (int code : {-1, 2}) {
        SCOPED_TRACE(code);
        const ConnectionProtocol cp = ConnectionProtocol::fromCode(code);
        const IProtocol& p = *cp.protocol;
        ByteVector out{1, 2};
        p.encode(cp, out, message(34));
        EXPECT_EQ(out, bytes({1, 2}));
        Operation op;
        const uint8_t old[] = {7};
        op.reply.assign(old, 1);
        EXPECT_EQ(p.applyReply(cp, op, bytes({0xF2, 0x34, 1, 2})), 0);
        EXPECT_EQ(hex(op.reply), "07");
        EXPECT_EQ(p.parseFrame(cp, bytes({0xF2, 0x34, 1, 2}), nullptr, nullptr), 0);
        int missing = 5;
        EXPECT_FALSE(p.replyIncomplete(cp, message(2), ByteVector{}, missing));
        EXPECT_FALSE(p.requestIncomplete(cp, message(2), ByteVector{}, missing));
        EXPECT_EQ(missing, 5);
        EXPECT_EQ(p.replyLength(cp, message(2)), 0);
        EXPECT_EQ(p.requestLength(cp, message(3), 4), 0);
        EXPECT_FALSE(p.replyCheck(cp, message(2)));
        CommsMessage msg = message(2, 0, 100);
        p.fitSize(cp, msg);
        EXPECT_EQ(msg.dataRef.size, 100u);
        EXPECT_FALSE(p.isControl(cp, message(5)));
        EXPECT_FALSE(p.isLongForm(cp, message(3)));
        EXPECT_EQ(p.maxAddress(), code == 2 ? 0xFFFFFFFFu : 0u);
    }
}

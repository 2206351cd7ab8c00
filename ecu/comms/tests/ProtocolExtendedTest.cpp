#include "ecu/protocol/ProtocolExtended.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"

#include <gtest/gtest.h>

using namespace vorncom;
using namespace vorncom::testing;

namespace {

const IProtocol& px = IProtocolVornExtended::instance();
const ConnectionProtocol cpx = ConnectionProtocol::fromCode(1);

ConnectionProtocol withShortReads(bool on) {
    ConnectionProtocol cp = cpx;
    cp.shortReads = on;
    return cp;
}

CommsMessage blob(uint16_t type, uint32_t channel, uint32_t offset, uint32_t size, std::initializer_list<int> data = {}) {
    CommsMessage msg = message(type, offset, size, data);
    msg.payload = std::make_unique<comms::UnsignedPayload>(channel);
    return msg;
}

uint8_t xorOf(const ByteVector& v) {
    uint8_t x = 0;
    for (uint8_t b : v) x ^= b;
    return x;
}

}  // namespace

TEST(ProtocolExtended, ReadsAndWritesTakeTheShortOrTheLongForm) {
    const ConnectionProtocol on = withShortReads(true), off = withShortReads(false);
    struct Case {
        const ConnectionProtocol* cp;
        CommsMessage msg;
        std::string frame;
        bool longForm;
        int requestLength;
        int replyLength;
    } cases[] = {
        {&on, message(2, 0x1FFE, 2), "FF FE", false, 2, 4},
        {&on, message(2, 0x1FFF, 2), "31 1F FF", true, 3, 6},
        {&on, message(2, 0x1FFF, 1), "DF FF", false, 2, 4},
        {&on, message(2, 0x2000, 1), "30 20 00", true, 3, 5},
        {&off, message(2, 5, 1), "30 00 05", true, 3, 5},
        {&on, message(2, 0x1234, 64), "36 12 34", true, 3, 68},
        {&on, message(2, 5, 1, {}, CommsMessage::kLongForm), "30 00 05", true, 3, 5},
        {&on, message(2, 0x8000, 2, {}, CommsMessage::kShortForm), "E0 00", false, 2, 4},
        {&off, message(2, 5, 2, {}, CommsMessage::kShortForm), "E0 05", false, 2, 4},
        {&on, message(3, 0x1234, 4, {1, 2, 3, 4}), "22 12 34 01 02 03 04 00", true, 8, 4},
        {&on, message(3, 0x10, 1, {0x55}), "20 00 10 55 65", true, 5, 4},
        {&on, message(3, 0x10, 1, {0x55}, CommsMessage::kShortForm), "80 10 00 55", false, 4, 4},
        {&on, message(3, 0x10, 1, {0x55}, 2, 0xFF), "20 00 10 55 65", true, 5, 0},
        // A buffer longer than the size never runs past the frame.
        {&on, message(3, 0x10, 2, {1, 2, 3, 4}), "21 00 10 01 02 32", true, 8, 4},
        // A short buffer is padded with zeros.
        {&on, message(3, 0x10, 4, {7}), "22 00 10 07 00 00 00 35", true, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(encoded(px, *c.cp, c.msg), c.frame);
        EXPECT_EQ(px.isLongForm(*c.cp, c.msg), c.longForm);
        EXPECT_EQ(px.requestLength(*c.cp, c.msg, c.msg.data.size()), c.requestLength);
        EXPECT_EQ(px.replyLength(*c.cp, c.msg), c.replyLength);
    }
    // A read at the address of nothing counts as short.
    EXPECT_FALSE(px.isLongForm(on, message(2, kNoEcuAddress, 2)));
    EXPECT_TRUE(px.isLongForm(off, message(2, kNoEcuAddress, 2)));
    EXPECT_FALSE(px.isLongForm(on, message(5)));
    EXPECT_TRUE(px.isLongForm(on, message(5, 0, 1, {}, CommsMessage::kLongForm)));
    EXPECT_EQ(px.maxAddress(), 0xFFFFu);
}

TEST(ProtocolExtended, BlobFrames) {
    struct Case {
        CommsMessage msg;
        std::string frame;
        int requestLength;
        int replyLength;
    } cases[] = {
        {blob(21, 3, 0x100, 64), "03 36 00 00 01 00", 6, 71},
        {blob(23, 1, 0x10, 0), "02 1F 00 00 00 10 0D", 7, 7},
        {blob(22, 2, 0x01020304, 2, {0xAA, 0xBB}), "02 21 01 02 03 04 AA BB 36", 9, 7},
        {blob(22, 2, 0x01020304, 4, {0xAA}), "02 22 01 02 03 04 AA 00 00 00 8E", 11, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(encoded(px, cpx, c.msg), c.frame);
        EXPECT_EQ(px.requestLength(cpx, c.msg, c.msg.data.size()), c.requestLength);
        EXPECT_EQ(px.replyLength(cpx, c.msg), c.replyLength);
        CommsMessage fitted = c.msg;
        px.fitSize(cpx, fitted);
        EXPECT_EQ(fitted.dataRef.size, c.msg.dataRef.size) << "blob sizes stay";
    }
    ByteVector out;
    EXPECT_THROW(px.encode(cpx, out, message(22, 0, 4)), std::bad_cast);
}

TEST(ProtocolExtended, ReplyChecksOfLongAndBlobFrames) {
    const ByteVector longRead = bytes({0x31, 0x1F, 0xFF});
    ByteVector goodRead = bytes({0x31, 0x1F, 0xFF, 0xAB, 0xCD});
    goodRead.push_back(xorOf(goodRead));
    ByteVector badXor = goodRead;
    badXor.back() ^= 1;
    ByteVector longer = bytes({0x31, 0x1F, 0xFF, 0xAB, 0xCD, 0xEF});
    longer.push_back(xorOf(longer));
    const ByteVector longWrite = bytes({0x20, 0x00, 0x10, 0x55, 0x65});
    const ByteVector blobRead = bytes({0x03, 0x31, 0, 0, 1, 0});
    ByteVector goodBlob = bytes({0x03, 0x31, 0, 0, 1, 0, 0x11, 0x22});
    goodBlob.push_back(xorOf(goodBlob));
    ByteVector otherOffset = bytes({0x03, 0x31, 0, 0, 2, 0, 0x11, 0x22});
    otherOffset.push_back(xorOf(otherOffset));
    const ByteVector blobEnd = bytes({0x02, 0x1F, 0, 0, 0, 0x10, 0x0D});

    struct Case {
        CommsMessage msg;
        ByteVector request;
        ByteVector reply;
        bool accepted;
    } cases[] = {
        {message(2, 0x1FFF, 2), longRead, goodRead, true},
        {message(2, 0x1FFF, 2), longRead, badXor, false},
        {message(2, 0x1FFF, 2), longRead, longer, false},
        {message(2, 0x1FFF, 2), longRead, bytes({0xFF, 0xFF, 0xFF, 0xFF}), false},
        {message(2, 0x1FFF, 2), longRead, bytes({0x31, 0x1F, 0xFF, 0x31}), false},
        {message(2, 0x1FFF, 2), longRead, bytes({}), false},
        {message(3, 0x10, 1), longWrite, bytes({0x20, 0x00, 0x10, 0x65}), true},
        {message(3, 0x10, 1), longWrite, bytes({0x20, 0x00, 0x11, 0x65}), false},
        {message(3, 0x10, 1), longWrite, bytes({0x20, 0x00, 0x10, 0x66}), false},
        {message(3, 0x10, 1), longWrite, bytes({0x20, 0x00, 0x10}), false},
        {message(2, 0x10, 1), bytes({0xC0, 0x10}), bytes({0xC0, 0x10, 0, 7}), true},  // short form
        {blob(21, 3, 0x100, 2), blobRead, goodBlob, true},
        {blob(21, 3, 0x100, 2), blobRead, otherOffset, false},
        {blob(21, 3, 0x100, 2), blobRead, bytes({0x03, 0x31, 0, 0, 1, 0}), false},
        {blob(23, 1, 0x10, 0), blobEnd, blobEnd, true},
        {blob(23, 1, 0x10, 0), blobEnd, bytes({0x02, 0x1F, 0, 0, 0, 0x10, 0x0E}), false},
        {blob(22, 1, 0x10, 0), blobEnd, bytes({0x02, 0x1F, 0, 0, 0, 0x10}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.msg.type) + " reply " + hex(c.reply));
        const ReplyCheck check = px.replyCheck(cpx, c.msg);
        ASSERT_TRUE(check);
        EXPECT_EQ(check(c.request, c.reply), c.accepted);
    }
}

TEST(ProtocolExtended, ParsesLongBlobAndInheritedFrames) {
    struct Case {
        ByteVector frame;
        int length;
        uint16_t type;
        uint32_t address;
        uint32_t size;
        uint8_t flags;
        int payload;       // -1: none
        std::string data;  // "-": untouched
    } cases[] = {
        {bytes({0x02, 0x1F, 0, 0, 0, 0x10, 0x0D}), 21, 23, 0x10, 15, 1, 1, "0D"},
        {bytes({0x03, 0x36, 0, 0, 1, 0}), 70, 21, 0x100, 64, 1, 3, ""},
        {bytes({0x03, 0x31, 0, 0, 1, 0, 0x11, 0x22, 0x33, 0x44}), 8, 21, 0x100, 2, 1, 3, "11 22"},
        {bytes({0x02, 0x21, 1, 2}), 8, 22, 0xFFFFFFFF, 2, 1, 2, ""},
        {bytes({0x03}), 6, 21, 0xFFFFFFFF, 0, 1, -1, ""},
        {bytes({0x31, 0x1F, 0xFF, 0xAB, 0xCD, 0x99}), 6, 2, 0x1FFF, 2, 3, -1, "AB CD"},
        {bytes({0x31, 0x1F, 0xFF}), 6, 2, 0x1FFF, 2, 3, -1, ""},
        {bytes({0x31, 0x1F}), 6, 2, 0xFFFFFFFF, 2, 3, -1, "-"},
        {bytes({0x2F, 0x12, 0x34, 1}), 4, 3, 0x1234, 32768, 3, -1, "01"},
        {bytes({0x20, 0x00, 0x10, 0x55, 0x65}), 4, 3, 0x10, 1, 3, -1, "55"},
        {bytes({0xF2, 0x34, 0x12, 0x34}), 4, 2, 0x1234, 2, 0, -1, "12 34"},
        {bytes({0xFF, 0xFF, 0xFF, 0xFF}), 4, 1, 0, 0, 0, -1, ""},
        {bytes({0x09, 0, 0, 0, 1, 0, 0, 0, 5, 0x77}), 10, 33, 5, 1, 1, -1, "77"},
        {bytes({0x4E, 0, 0, 0}), 4, 9, 0, 0, 0, -1, "4E 00 00 00"},
        {bytes({0x10}), 0, 0, 0, 0, 0, -1, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.frame));
        CommsMessage header;
        SmallBuffer data;
        const uint8_t before[] = {0xEE};
        data.assign(before, 1);
        EXPECT_EQ(px.parseFrame(cpx, c.frame, &header, &data), c.length);
        EXPECT_EQ(header.type, c.type);
        if (c.type < 4 || c.type > 10) {
            EXPECT_EQ(header.dataRef.address, c.type ? c.address : header.dataRef.address);
            EXPECT_EQ(header.dataRef.size, c.type ? c.size : header.dataRef.size);
            EXPECT_EQ(header.flags, c.type ? c.flags : header.flags);
        }
        const auto* payload = dynamic_cast<const comms::UnsignedPayload*>(header.payload.get());
        EXPECT_EQ(payload ? int(payload->value()) : -1, c.payload);
        EXPECT_EQ(hex(data), c.data == "-" ? "EE" : c.data);
    }
}

TEST(ProtocolExtended, IncompleteRepliesAndRequests) {
    const ConnectionProtocol on = withShortReads(true);
    int missing = -1;
    // The error reply ends the wait for more bytes and fails the long check.
    const CommsMessage read = message(2, 0x1FFF, 2);
    EXPECT_FALSE(px.replyIncomplete(on, read, bytes({0xFF, 0xFF, 0xFF, 0xFF}), missing));
    EXPECT_EQ(missing, 0);
    EXPECT_FALSE(px.replyCheck(on, read)(bytes({0x31, 0x1F, 0xFF}), bytes({0xFF, 0xFF, 0xFF, 0xFF})));
    EXPECT_TRUE(px.replyIncomplete(on, read, bytes({0x31, 0x1F, 0xFF, 0xFF}), missing));
    EXPECT_EQ(missing, 2);

    struct Case {
        CommsMessage msg;
        ByteVector got;
        bool incomplete;
        int missing;
    } cases[] = {
        {message(2, 5, 1), bytes({}), true, 2},                 // short by isLongForm
        {message(2, 0x4000, 1), bytes({}), true, 3},            // long by isLongForm
        {message(2, 5, 1), bytes({0x30}), true, 2},             // long by the first byte
        {message(2, 5, 1), bytes({0xC0}), true, 1},             // short by the first byte
        {message(3, 5, 8), bytes({0x23, 0, 5}), true, 9},       // long write of 8 bytes
        {message(3, 5, 8), bytes({0x83, 0, 5}), true, 1},       // a short write frame
        {blob(22, 0, 0, 16), bytes({0x02}), true, 22},
        {blob(21, 0, 0, 16), bytes({0x03, 0x34, 0, 0, 0, 0}), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.msg.type) + " got " + hex(c.got));
        missing = -1;
        EXPECT_EQ(px.requestIncomplete(on, c.msg, c.got, missing), c.incomplete);
        EXPECT_EQ(missing, c.missing);
    }
}

TEST(ProtocolExtended, FitSize) {
    ConnectionProtocol cp = withShortReads(true);
    struct Case {
        CommsMessage msg;
        int32_t readLength, writeLength;
        uint32_t size;
    } cases[] = {
        {message(2, 0x100, 100), 64, 1, 64},
        {message(2, 0x100, 100), 128, 1, 64},
        {message(2, 0x100, 0), 128, 1, 1},
        {message(2, 0x100, 70000), 100000, 1, 32768},
        {message(2, 0x100, 100), -5, 1, 1},
        {message(3, 0x100, 100), 64, 16, 16},
        {message(3, 0x100, 100), 64, 1, 1},
        {message(2, 0x100, 2), 64, 1, 2},  // short read: the 13-bit rule
        {message(2, 0x100, 4, {}, CommsMessage::kShortForm), 64, 1, 2},
        {message(3, 0x100, 4, {}, CommsMessage::kShortForm), 64, 1, 1},
    };
    for (const Case& c : cases) {
        CommsMessage msg = c.msg;
        cp.readLength = c.readLength;
        cp.writeLength = c.writeLength;
        px.fitSize(cp, msg);
        EXPECT_EQ(msg.dataRef.size, c.size) << msg.type << " " << c.msg.dataRef.size;
    }
}

TEST(ProtocolExtended, TheSimulatorSplitsAndParsesWhatTheCommsSideEncodes) {
    // Frames as the comms side sends them back to back, and how the
    // simulator reads them: parse what arrived, ask how much is missing,
    // take it, until the request is whole.
    struct Sent {
        int code;
        CommsMessage msg;
        uint16_t type;
        uint32_t address;
        uint32_t size;
        std::string data;
    };
    std::vector<Sent> sent;
    sent.push_back({0, message(2, 0x1234, 2), 2, 0x1234, 2, ""});
    sent.push_back({0, message(3, 0x0100, 2, {0xAB, 0xCD}), 3, 0x100, 2, "AB CD"});
    sent.push_back({0, message(3, 0x1FFF, 1, {0x7F}), 3, 0x1FFF, 1, "7F"});
    sent.push_back({0, message(4, 5, 3), 4, 0, 0, ""});
    sent.push_back({0, message(5), 5, 0, 0, ""});
    sent.push_back({1, message(2, 0x1FFF, 2), 2, 0x1FFF, 2, ""});
    sent.push_back({1, message(2, 5, 1), 2, 5, 1, ""});
    sent.push_back({1, message(3, 0x1234, 4, {1, 2, 3, 4}), 3, 0x1234, 4, "01 02 03 04"});
    sent.push_back({1, blob(21, 3, 0x100, 64), 21, 0x100, 64, ""});
    sent.push_back({1, blob(22, 2, 0x01020304, 2, {0xAA, 0xBB}), 22, 0x01020304, 2, "AA BB"});
    sent.push_back({1, blob(23, 1, 0x10, 0), 23, 0x10, 15, "0D"});  // the check byte

    for (int code : {0, 1}) {
        SCOPED_TRACE(code);
        const ConnectionProtocol cp = ConnectionProtocol::fromCode(code);
        const IProtocol& p = *cp.protocol;
        ByteVector wire;
        std::vector<const Sent*> expected;
        for (const Sent& s : sent) {
            if (s.code > code) continue;
            ByteVector frame;
            p.encode(cp, frame, s.msg);
            wire.insert(wire.end(), frame.begin(), frame.end());
            expected.push_back(&s);
        }
        std::size_t pos = 0;
        for (const Sent* s : expected) {
            SCOPED_TRACE("type " + std::to_string(s->msg.type));
            std::size_t have = 1;
            CommsMessage header;
            SmallBuffer data;
            int missing = 0;
            for (;;) {
                ASSERT_LE(pos + have, wire.size());
                const ByteSpan got(wire.data() + pos, have);
                data.clear();
                p.parseFrame(cp, got, &header, &data);
                if (!p.requestIncomplete(cp, header, got, missing)) break;
                have += std::size_t(missing);
            }
            EXPECT_EQ(header.type, s->type);
            if (s->type == 2 || s->type == 3 || s->type >= 21) {
                EXPECT_EQ(header.dataRef.address, s->address);
                EXPECT_EQ(header.dataRef.size, s->size);
                EXPECT_EQ(hex(data), s->data);
            }
            ByteVector frame;
            p.encode(cp, frame, s->msg);
            EXPECT_EQ(have, frame.size()) << "exactly the request frame is taken";
            pos += have;
        }
        EXPECT_EQ(pos, wire.size());
    }
}

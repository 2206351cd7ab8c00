/*
 * Checks the text and packed forms of Uuid, its ordering and the identifiers it creates. Known
 * values pin down the byte layout, and generated ones are collected in sets or compared pair by
 * pair. One test also draws identifiers in a second thread and in a forked child.
 */
#include "framework/services/system/Uuid.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

TEST(UuidTest, TextFormsKeepTheGuidByteLayout) {
    Uuid id;
    ASSERT_TRUE(id.fromString("00112233-4455-6677-8899-AABBCCDDEEFF"));
    // The packed form lists the bytes as they lie in memory. The first three fields are
    // little-endian, so 00112233 turns into 33221100 and 4455 into 5544, while the last eight
    // bytes keep their order.
    EXPECT_EQ(id.toPacked(), "33221100554477668899AABBCCDDEEFF");
    EXPECT_EQ(id.toStdString(), "00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(id.toStringBraced(), String("{00112233-4455-6677-8899-aabbccddeeff}"));
    Uuid back;
    back.fromPacked("33221100554477668899aabbccddeeff");
    EXPECT_EQ(back, id);
    EXPECT_EQ(Uuid("00112233-4455-6677-8899-aabbccddeeff"), id);
}

TEST(UuidTest, RejectsMalformedText) {
    Uuid id;
    // In turn: braces, one digit short, an underscore for a dash, a letter that is no hex digit,
    // and nothing at all.
    for (const char* text : {"{00112233-4455-6677-8899-aabbccddeeff}", "00112233-4455-6677-8899-aabbccddeef",
                             "00112233-4455-6677-8899_aabbccddeeff", "0011223g-4455-6677-8899-aabbccddeeff", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(id.fromString(text));
        EXPECT_THROW(Uuid{text}, Exception);
    }
    EXPECT_FALSE(id.fromString(nullptr));
    EXPECT_THROW(id.fromPacked(std::string(31, '0')), Exception);
    // The length is right, so this is accepted, and the G counts as zero: the first byte becomes
    // 0x00.
    id.fromPacked("G0000000000000000000000000000001");
    EXPECT_EQ(id.bytes()[0], 0x00);
    EXPECT_EQ(id.bytes()[15], 0x01);
}

// Signed bytes would put 80 before 7f. In the second pair, 00000100 lies in memory as 00 01 00 00
// and 00000001 as 01 00 00 00, so the larger number sorts first.
TEST(UuidTest, OrdersByUnsignedBytesInMemory) {
    EXPECT_LT(Uuid("00000000-0000-0000-0000-00000000007f"), Uuid("00000000-0000-0000-0000-000000000080"));
    // The first field is little-endian in memory.
    EXPECT_LT(Uuid("00000100-0000-0000-0000-000000000000"), Uuid("00000001-0000-0000-0000-000000000000"));
    EXPECT_FALSE(Uuid("00000001-0000-0000-0000-000000000000") < Uuid("00000001-0000-0000-0000-000000000000"));
}

TEST(UuidTest, NewIdentifiersAreRandomVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        Uuid id(Uuid::Create);
        ASSERT_FALSE(id.isNull());
        const std::string text = id.toStdString();
        // Index 14 is the first digit of the third group, the version. Index 19 starts the fourth
        // group, whose top bits 10 allow 8, 9, a or b.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::strchr("89ab", text[19]), nullptr);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
    Uuid id(Uuid::Create);
    id.clear();
    EXPECT_TRUE(id.isNull());
    EXPECT_TRUE(Uuid().isNull());
    char buffer[33];
    // Filled with a visible character first, so a length of 32 shows that createPacked wrote the
    // terminator itself.
    std::memset(buffer, 'x', sizeof buffer);
    Uuid::createPacked(buffer);
    EXPECT_EQ(std::strlen(buffer), 32u);
}

// Identifiers come out of a pool of random bytes; they must never repeat,
// across the pool's refills, between threads, or in a forked child, which
// would otherwise hand out the very bytes its parent hands out next.
TEST(UuidTest, NewIdentifiersNeverRepeatAcrossRefillsThreadsAndForks) {
    // One set serves the whole test, so an identifier from the thread or the child is also
    // compared with those drawn before.
    std::set<std::string> seen;
    const auto add = [&](const Uuid& id) {
        EXPECT_FALSE(id.isNull());
        const std::string text = id.toString().utf8_string();
        EXPECT_EQ(text[14], '4') << text;                        // version 4
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;  // RFC 4122 variant
        EXPECT_TRUE(seen.insert(text).second) << text;
    };
    for (int i = 0; i < 1000; ++i) add(Uuid(Uuid::Create));

    std::string fromThread;
    std::thread([&] { fromThread = Uuid(Uuid::Create).toString().utf8_string(); }).join();
    EXPECT_TRUE(seen.insert(fromThread).second);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Uuid id(Uuid::Create);
        const ssize_t n = write(pipeEnds[1], &id, sizeof id);
        // _exit leaves at once, so the child runs none of the test program's exit handlers. Its
        // status tells the parent whether the whole identifier was written.
        _exit(n == ssize_t(sizeof id) ? 0 : 1);
    }
    // With the parent's writing end closed, a child that dies early makes the read return 0
    // instead of blocking for good.
    close(pipeEnds[1]);
    Uuid inChild;
    ASSERT_EQ(read(pipeEnds[0], &inChild, sizeof inChild), ssize_t(sizeof inChild));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Drawn after the fork, so it is the parent's next identifier and would equal the child's if
    // both used the same leftover bytes.
    const Uuid inParent(Uuid::Create);
    EXPECT_FALSE(inChild == inParent) << "the child handed out its parent's next identifier";
    add(inChild);
    add(inParent);
}

// The order is the bytes' in memory order, unsigned, whichever byte differs
// first (the halves' words on either side of each byte's high bit).
TEST(UuidTest, OrderIsTheBytesInMemoryOrder) {
    std::vector<Uuid> ids(1, Uuid());
    for (int i = 0; i < 200; ++i) ids.emplace_back(Uuid::Create);
    // These are the first and last bytes of each 8-byte half. The values lie on both sides of the
    // high bit, where signed and unsigned comparison differ.
    for (int at : {0, 7, 8, 15}) {
        for (uint8_t value : {uint8_t(0x01), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
            std::string packed(32, '0');
            const char* hex = "0123456789ABCDEF";
            // Each byte takes two digits: value 0x80 at byte 7 puts 8 at position 14 and 0 at
            // position 15.
            packed[std::size_t(2 * at)] = hex[value >> 4];
            packed[std::size_t(2 * at + 1)] = hex[value & 15];
            Uuid id;
            id.fromPacked(packed);
            ids.push_back(id);
        }
    }
    // Each of the 217 identifiers (1 null, 200 random, 16 built) meets all of them, itself
    // included, so equality and both directions of the order are covered.
    for (const Uuid& a : ids)
        for (const Uuid& b : ids) {
            const int bytes = std::memcmp(a.bytes(), b.bytes(), 16);
            ASSERT_EQ(a < b, bytes < 0) << a.toPacked() << " " << b.toPacked();
            ASSERT_EQ(a == b, bytes == 0);
        }
}

}  // namespace
}  // namespace vorn

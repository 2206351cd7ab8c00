#include "store/corvane5.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes compress(const Bytes& in) {
    Bytes out(in.size() + 6);
    out.resize(QX5_compress(in.data(), out.data(), uint32_t(in.size())));
    return out;
}

Bytes decompress(const Bytes& block, uint32_t capacity) {
    Bytes out(capacity);
    out.resize(QX5_decompress(block.data(), out.data(), uint32_t(block.size()), capacity));
    return out;
}

bool isCorrupt(const Bytes& block, uint32_t capacity) {
    Bytes out(capacity + 16, 0xEE);
    try {
        QX5_decompress(block.data(), out.data(), uint32_t(block.size()), capacity);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Corrupted file in Decompress().");
        for (size_t i = capacity; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xEE) << "written past the destination at " << i;
        return true;
    }
    return false;
}

TEST(Lzrw1Test, SmallInputsAreStored) {
    EXPECT_EQ(compress({}), Bytes({0x80}));
    EXPECT_EQ(compress({7}), Bytes({0x80, 7}));
    EXPECT_EQ(compress({7, 8}), Bytes({0x80, 7, 8}));
    Bytes noise = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Bytes stored = compress(noise);
    EXPECT_EQ(stored.size(), noise.size() + 1);
    EXPECT_EQ(stored[0], 0x80);
}

TEST(Lzrw1Test, ItemsAreLaidOutAsTheFormatSays) {
    // A run of 20: one run item.
    EXPECT_EQ(compress(Bytes(20, 'r')), Bytes({0x40, 0x80, 0x00, 0x00, 0x00, 0x04, 'r'}));
    // Four literals, then a copy of 8 from distance 4, then two literals:
    // control bits 0000 1 00 padded.
    Bytes in = {'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 'x', 'y'};
    Bytes expected = {0x40, 0x08, 0x00, 'a', 'b', 'c', 'd', 0x00, 0x45, 'x', 'y'};
    EXPECT_EQ(compress(in), expected);
    EXPECT_EQ(decompress(expected, 14), in);
}

TEST(Lzrw1Test, RoundTripsRandomAndStructuredInput) {
    std::mt19937 random(1234);
    for (uint32_t size : {0u, 1u, 2u, 3u, 17u, 4095u, 4096u, 40000u, 70000u, 200000u}) {
        for (int alphabet : {2, 16, 256}) {
            SCOPED_TRACE(testing::Message() << size << " bytes over " << alphabet);
            Bytes in(size);
            for (uint32_t i = 0; i < size; ++i)
                in[i] = (i / 50) % 3 == 0 ? uint8_t(i / 50) : uint8_t(random() % unsigned(alphabet));
            Bytes block = compress(in);
            EXPECT_LE(block.size(), size + 1);
            EXPECT_EQ(decompress(block, size), in);
        }
    }
}

TEST(Lzrw1Test, PositionsFrom32768OnAreNeverMatched) {
    // The same 100 random bytes twice, 2000 bytes apart, in a sea of zeros:
    // found as a copy low in the block, written as literals from 32768 on.
    std::mt19937 random(9);
    Bytes phrase(100);
    for (auto& b : phrase)
        b = uint8_t(random() | 1);
    auto document = [&](size_t first) {
        Bytes in(50000, 0);
        std::copy(phrase.begin(), phrase.end(), in.begin() + long(first));
        std::copy(phrase.begin(), phrase.end(), in.begin() + long(first + 2000));
        return in;
    };
    Bytes low = document(20000), high = document(40000);
    Bytes lowBlock = compress(low), highBlock = compress(high);
    EXPECT_GE(highBlock.size(), lowBlock.size() + 80);
    EXPECT_EQ(decompress(lowBlock, 50000), low);
    EXPECT_EQ(decompress(highBlock, 50000), high);
}

TEST(Lzrw1Test, CorruptBlocksThrowAndNeverWritePastTheDestination) {
    struct Case {
        const char* name;
        Bytes block;
        uint32_t capacity;
    } cases[] = {
        {"empty block", {}, 10},
        {"copy before the start", {0x40, 0x80, 0x00, 0x00, 0x15}, 100},
        {"control word cut", {0x40, 0x80}, 10},
        {"copy item cut", {0x40, 0x40, 0x00, 'a', 0x00}, 10},
        {"run item cut", {0x40, 0x80, 0x00, 0x00, 0x00, 0x04}, 100},
        {"run longer than the destination", {0x40, 0x80, 0x00, 0x00, 0x0F, 0xFF, 'x'}, 100},
        {"copy longer than the destination", {0x40, 0x20, 0x00, 'a', 'b', 0x00, 0x2F}, 10},
        {"literals past the destination", {0x40, 0x00, 0x00, 'a', 'b', 'c'}, 2},
        {"stored block too long", {0x80, 1, 2, 3}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isCorrupt(c.block, c.capacity));
    }
}

TEST(Lzrw1Test, HostileInputNeverOverruns) {
    std::mt19937 random(77);
    for (int round = 0; round < 2000; ++round) {
        Bytes block(1 + random() % 64);
        for (auto& b : block)
            b = uint8_t(random());
        block[0] = round % 2 ? 0x40 : block[0];
        uint32_t capacity = random() % 80;
        Bytes out(capacity + 16, 0xEE);
        try {
            uint32_t n = QX5_decompress(block.data(), out.data(), uint32_t(block.size()), capacity);
            EXPECT_LE(n, capacity);
        } catch (const std::runtime_error&) {
        }
        for (size_t i = capacity; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE) << "round " << round;
    }
}

} // namespace

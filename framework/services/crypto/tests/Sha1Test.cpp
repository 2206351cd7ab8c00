/*
 * Checks SHA-1 against known digests, both through the one-call function and through the streaming
 * object. The streaming tests split a message into pieces, copy a half-fed state and reuse a
 * finished one, which together exercise the running hash and the bytes still waiting for a full
 * block. Results are compared as hex text.
 */
#include "framework/services/crypto/Sha1.h"

#include "framework/testsupport/ByteText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The pointer must lead to kDigestSize bytes; the array size is not checked here.
std::string hex(const uint8_t* digest) { return vorn::testing_support::digestHex(digest, vorn::Sha1::kDigestSize); }

std::string digestOf(const std::string& message) {
    uint8_t digest[vorn::Sha1::kDigestSize];
    vorn::sha1(message.data(), message.size(), digest);
    return hex(digest);
}

struct Vector {
    std::string message;
    const char* digest;
};

// The FIPS 180 examples and the NIST byte-oriented vectors, plus messages
// whose padding ends just inside, just outside or exactly on a block.
const Vector kVectors[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "a49b2446a02c645bf419f995b67091253a04a259"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
    {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
    {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
};

TEST(Sha1Test, MatchesKnownDigests) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.message.size());
        EXPECT_EQ(digestOf(v.message), v.digest);
    }
}

TEST(Sha1Test, PiecewiseUpdatesGiveTheSameDigest) {
    // The message has 112 bytes, one 64-byte block and 48 more. Pieces of 63, 64 and 65 end just
    // before, on and just after the block boundary, and the smaller ones fill it over many calls.
    const std::string& message = kVectors[3].message;
    for (std::size_t piece : {1u, 3u, 7u, 63u, 64u, 65u}) {
        SCOPED_TRACE(piece);
        // A new object is ready for update at once; init is needed only to start over.
        vorn::Sha1 state;
        for (std::size_t at = 0; at < message.size(); at += piece)
            state.update(message.data() + at, std::min(piece, message.size() - at));
        uint8_t digest[vorn::Sha1::kDigestSize];
        state.final(digest);
        EXPECT_EQ(hex(digest), kVectors[3].digest);
    }
}

TEST(Sha1Test, CopiedStateContinuesIndependently) {
    // A state that has taken a prefix can be copied and finished with
    // different suffixes.
    vorn::Sha1 prefix;
    // Two bytes do not fill a block, so they wait in the object's buffer. A copy has to take that
    // buffer along, and not share it, or the suffixes would mix.
    prefix.update("ab", 2);
    vorn::Sha1 first = prefix, second = prefix;
    first.update("c", 1);
    // An update of length zero must leave the digest as that of "ab".
    second.update("", 0);
    uint8_t a[vorn::Sha1::kDigestSize], b[vorn::Sha1::kDigestSize];
    first.final(a);
    second.final(b);
    EXPECT_EQ(hex(a), kVectors[1].digest);
    EXPECT_EQ(hex(b), digestOf("ab"));
}

TEST(Sha1Test, InitStartsOver) {
    vorn::Sha1 state;
    state.update("junk", 4);
    uint8_t digest[vorn::Sha1::kDigestSize];
    state.final(digest);
    // The object has already been finished here, so init has to clear both the earlier input and
    // the effects of final.
    state.init();
    state.update("abc", 3);
    state.final(digest);
    EXPECT_EQ(hex(digest), kVectors[1].digest);
}

} // namespace

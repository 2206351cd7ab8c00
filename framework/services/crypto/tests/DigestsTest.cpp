/*
 * Checks SHA-256, HMAC-SHA-256, a keyed SHA-256 variant and GOST R 34.11-94 against fixed digests
 * written in hex. Small helpers run a whole message through one algorithm and return hex text, so
 * that a test compares strings and a failure prints both digests. Further tests feed the same
 * message in pieces of different sizes, since buffering between updates is where a streaming hash
 * easily goes wrong. The contexts follow a fixed order: initialise, update as often as needed,
 * then finish once.
 */
#include "framework/services/crypto/Digests.h"

#include "framework/core/String.h"

#include "framework/testsupport/ByteText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using vorn::testing_support::digestHex;

std::string sha256Hex(const std::string& message) {
    uint8_t digest[vorn::kSha256Size];
    vorn::sha256(message.data(), message.size(), digest);
    return digestHex(digest, sizeof digest);
}

// Each call uses a fresh object, so no state carries over from one message to the next.
std::string gostHex(const std::string& message) {
    vorn::Gost3411 gost;
    gost.update(message.data(), message.size());
    uint8_t digest[vorn::Gost3411::kDigestSize];
    gost.final(digest);
    return digestHex(digest, sizeof digest);
}

// The message is a std::string because its length goes into the hash; the digest is lower-case
// hex, compared by content with the helpers' std::string results.
struct Vector {
    std::string message;
    const char* digest;
};

// FIPS 180-4 examples, plus lengths whose padding lands just inside, just
// outside or exactly on a block boundary.
const Vector kSha256Vectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
    {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
};

// GOST R 34.11-94 with the test parameter set (RFC 5831 and the published
// examples for that set).
const Vector kGostVectors[] = {
    {"", "ce85b99cc46752fffee35cab9a7b0278abb4c2d2055cff685af4912c49490f8d"},
    {"a", "d42c539e367c66e9c88a801f6649349c21871b4344c6a573f849fdce62f314dd"},
    {"abc", "f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d"},
    {"message digest", "ad4434ecb18f2c99b60cbe59ec3d2469582b65273f48de72db2fde16a4889a4d"},
    {"This is message, length=32 bytes", "b1c466d37519b82e8319819ff32595e047a28cb6f83eff1c6916a815a637fffa"},
    {"Suppose the original message has length = 50 bytes",
     "471aba57a60a770d3a76130635c1fbea4ef14de51f78b4ae57dd893b62f55208"},
    {std::string(128, 'U'), "53a3a3ed25180cef0c1d85a074273e551c25660a87062a52d926a9e8fe5733a4"},
    {"The quick brown fox jumps over the lazy dog",
     "77b7fa410c9ac58a25f49bca7d0468c9296529315eaca76bd1a10f376d1f4294"},
    {std::string(1000000, 'a'), "5c00ccc2734cdd3332d3d4749576e3c1a7dbaf0e7ea74e9fa602413c90a129fa"},
};

TEST(Sha256Test, MatchesPublishedDigests) {
    for (const Vector& v : kSha256Vectors) {
        // The size identifies the case. Tracing the message itself would print a million
        // characters when the longest one fails.
        SCOPED_TRACE(v.message.size());
        EXPECT_EQ(sha256Hex(v.message), v.digest);
    }
}

TEST(Sha256Test, PiecewiseUpdatesGiveTheSameDigest) {
    // The message is 56 + 200 = 256 bytes, exactly four 64-byte blocks, so the padding needs a
    // block of its own.
    const std::string message = kSha256Vectors[2].message + std::string(200, 'x');
    const std::string whole = sha256Hex(message);
    // Pieces of 1 and 31 bytes fill a block over several calls, 64 matches it exactly, and 65
    // completes a block and leaves a byte over. The last piece is shortened to what remains.
    for (std::size_t piece : {1u, 31u, 64u, 65u}) {
        SCOPED_TRACE(piece);
        vorn::Sha256Context context;
        vorn::sha256Init(context);
        for (std::size_t at = 0; at < message.size(); at += piece)
            vorn::sha256Update(context, message.data() + at, std::min(piece, message.size() - at));
        uint8_t digest[vorn::kSha256Size];
        vorn::sha256Final(context, digest);
        EXPECT_EQ(digestHex(digest, sizeof digest), whole);
    }
}

// The processor's instructions and the portable code agree on every state
// and run of blocks of a seeded random corpus.
TEST(Sha256Test, HardwareBlocksMatchThePortableCompression) {
    std::vector<uint8_t> probe(64, 0);
    uint32_t state[8] = {};
    // This call only asks whether the processor has the instructions: the function returns false
    // where it cannot run. Such machines skip the test instead of failing it.
    if (!vorn::detail::sha256BlocksHardware(state, probe.data(), 1)) GTEST_SKIP() << "no SHA instructions";
    // The fixed seed produces the same corpus on each run, so a failing round can be repeated.
    std::mt19937 random(20261219);
    for (int round = 0; round < 2000; ++round) {
        // Between 1 and 40 blocks, that is 64 to 2560 bytes, so loops over several blocks are
        // compared as well as single ones.
        const std::size_t blocks = 1 + random() % 40;
        std::vector<uint8_t> message(64 * blocks);
        for (auto& b : message) b = uint8_t(random());
        uint32_t portable[8], hardware[8];
        // Both sides start from the same random state, not from the standard initial one, so a
        // fault that shows only for certain state words has a chance to appear.
        for (int i = 0; i < 8; ++i) portable[i] = hardware[i] = uint32_t(random());
        vorn::detail::sha256BlocksPortable(portable, message.data(), blocks);
        // If the call declined here, the state would not have been worked on and the comparison
        // below would mean nothing.
        ASSERT_TRUE(vorn::detail::sha256BlocksHardware(hardware, message.data(), blocks));
        SCOPED_TRACE(round);
        ASSERT_TRUE(std::equal(std::begin(portable), std::end(portable), std::begin(hardware)));
    }
}

struct KeyedVector {
    std::string key;
    std::string message;
    const char* hmac;  // RFC 2104 / RFC 4231
};

// The last key has 131 bytes, more than the 64-byte block, so HMAC must replace it by its own
// SHA-256 first. The others fit and are padded with zeros.
const KeyedVector kHmacVectors[] = {
    {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {std::string(20, '\xaa'), std::string(50, '\xdd'),
     "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
};

TEST(HmacSha256Test, MatchesRfc4231Vectors) {
    for (const KeyedVector& v : kHmacVectors) {
        SCOPED_TRACE(v.key.size());
        uint8_t digest[vorn::kSha256Size];
        vorn::hmacSha256(v.key.data(), v.key.size(), v.message.data(), v.message.size(), digest);
        EXPECT_EQ(digestHex(digest, sizeof digest), v.hmac);
    }
}

// The init call fills the saved bytes and finish needs them again, so the same array must go to
// both. The piece size must not be zero, or the loop would never advance; an empty message skips
// the loop.
std::string keyedHex(const std::string& key, const std::string& message, std::size_t piece) {
    vorn::Sha256Context context;
    uint8_t saved[vorn::keyedSha256::kSavedSize];
    vorn::keyedSha256::init(context, key.data(), key.size(), saved);
    for (std::size_t at = 0; at < message.size(); at += piece)
        vorn::sha256Update(context, message.data() + at, std::min(piece, message.size() - at));
    uint8_t digest[vorn::kSha256Size];
    vorn::keyedSha256::finish(context, saved, digest);
    return digestHex(digest, sizeof digest);
}

TEST(KeyedSha256Test, IsShaOfTheOuterBlockTwice) {
    // An empty key: SHA-256 over 64 bytes of 0x5C followed by SHA-256 of the
    // same block and the message.
    const std::string message = "abc";
    const std::string outer(64, '\x5c');
    uint8_t inner[vorn::kSha256Size];
    const std::string first = outer + message;
    vorn::sha256(first.data(), first.size(), inner);
    // The inner digest is appended as raw bytes, not as hex text, so the second message is 64 + 32
    // = 96 bytes long.
    const std::string second = outer + std::string(reinterpret_cast<const char*>(inner), sizeof inner);
    EXPECT_EQ(keyedHex("", message, 64), sha256Hex(second));
    // The comparison above uses the same SHA-256 on both sides and would miss an error common to
    // them. This literal pins the value independently.
    EXPECT_EQ(keyedHex("", message, 64), "eae0bb64e8d660cd3d3dd124c6baa0d1f8a7754345c2187798263b5c9a2e8d98");
}

TEST(KeyedSha256Test, DiffersFromRfcHmacForTheSameKey) {
    const KeyedVector& v = kHmacVectors[1];
    // The RFC construction uses 0x36 for the inner pad and 0x5C for the outer one. Using 0x5C
    // twice gives another digest for the same key and message, so the two forms cannot replace
    // each other.
    const std::string keyed = keyedHex(v.key, v.message, 5);
    EXPECT_EQ(keyed, "0b04211ded0f87be821bbb165189184e05406f35e8ce7126973770827271796c");
    EXPECT_NE(keyed, v.hmac);
    // Pieces of 1 byte must give what pieces of 5 gave; only the content counts.
    EXPECT_EQ(keyedHex(v.key, v.message, 1), keyed);
}

TEST(KeyedSha256Test, RefusesKeysLongerThanABlock) {
    vorn::Sha256Context context;
    uint8_t saved[vorn::keyedSha256::kSavedSize];
    const std::string key(65, 'k');
    // A key of 65 bytes throws here, although hmacSha256 takes one of 131. The limit itself, 64,
    // is still accepted by the next call.
    EXPECT_THROW(vorn::keyedSha256::init(context, key.data(), key.size(), saved), std::length_error);
    EXPECT_NO_THROW(vorn::keyedSha256::init(context, key.data(), 64, saved));
}

TEST(Gost3411Test, MatchesTestParameterSetVectors) {
    for (const Vector& v : kGostVectors) {
        // Short messages name themselves in a failure; those over 60 characters are named by their
        // size.
        SCOPED_TRACE(v.message.size() > 60 ? std::to_string(v.message.size()) : v.message);
        EXPECT_EQ(gostHex(v.message), v.digest);
    }
}

TEST(Gost3411Test, PiecewiseUpdatesAndResetGiveTheSameDigest) {
    // This is the 50-byte message: one full 32-byte block and 18 bytes more. Pieces of 31 straddle
    // the block boundary, 32 meets it, and 64 delivers the whole message in one call.
    const Vector& v = kGostVectors[5];
    for (std::size_t piece : {1u, 31u, 32u, 64u}) {
        SCOPED_TRACE(piece);
        vorn::Gost3411 gost;
        // If reset left anything of these four bytes behind, the digest would be that of "junk"
        // followed by the message.
        gost.update("junk", 4);
        gost.reset();
        for (std::size_t at = 0; at < v.message.size(); at += piece)
            gost.update(v.message.data() + at, std::min(piece, v.message.size() - at));
        uint8_t digest[vorn::Gost3411::kDigestSize];
        gost.final(digest);
        EXPECT_EQ(digestHex(digest, sizeof digest), v.digest);
    }
}

TEST(Gost3411Test, TextWritesWordsWithoutLeadingZeros) {
    // A zero word still needs one digit, and only leading zeros go: 0x00A00000 becomes A00000 and
    // 0x10 stays 10. The words appear in array order, in upper case, with single spaces between
    // them.
    const uint32_t words[8] = {0xABCD, 0, 0x1, 0xFFFFFFFF, 0x00A00000, 7, 0x10, 0xDEADBEEF};
    EXPECT_EQ(vorn::Gost3411::text(words), vorn::String(L"ABCD 0 1 FFFFFFFF A00000 7 10 DEADBEEF"));
}

}  // namespace

/*
 * Checks the Blowfish cipher in three layers: single blocks against known answers, whole buffers
 * with their length and key limits, and the salted form that carries data of arbitrary length. The
 * tests take their cipher from keyed(), or key it themselves with setKey, and write binary data as
 * hex text that fromHex turns into bytes. A key must be set before the cipher is used, so the
 * helper does both steps at once. The salted tests rely on the round trip instead of fixed output,
 * because the salt changes from call to call.
 */
#include "framework/services/crypto/Blowfish.h"

#include "framework/core/String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reads two digits per byte, so "4EF9" becomes {0x4E, 0xF9}. The loop tests both characters of a
// pair before reading them; an odd last digit is dropped and an empty text gives an empty vector.
std::vector<uint8_t> fromHex(const char* text) {
    std::vector<uint8_t> out;
    for (const char* p = text; p[0] && p[1]; p += 2) {
        unsigned value = 0;
        std::sscanf(p, "%2x", &value);
        out.push_back(static_cast<uint8_t>(value));
    }
    return out;
}

const uint8_t kZeroVector[8] = {};

// The key length is the size of the vector, so tests vary it by passing shorter or longer vectors.
vorn::Blowfish keyed(const std::vector<uint8_t>& key) {
    vorn::Blowfish cipher;
    cipher.setKey(key.data(), key.size(), kZeroVector);
    return cipher;
}

struct EcbVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Schneier's published ECB test vectors (Eric Young's set).
const EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
};

TEST(BlowfishTest, MatchesPublishedEcbVectors) {
    for (const EcbVector& v : kEcbVectors) {
        SCOPED_TRACE(v.key);
        const vorn::Blowfish cipher = keyed(fromHex(v.key));
        std::vector<uint8_t> block = fromHex(v.plain);
        cipher.encryptBlock(block.data());
        EXPECT_EQ(block, fromHex(v.cipher));
        // Decryption starts from the ciphertext left in the block by the call above, so this
        // second check also depends on the encryption having been right.
        cipher.decryptBlock(block.data());
        EXPECT_EQ(block, fromHex(v.plain));
    }
}

TEST(BlowfishTest, MatchesPublishedVariableKeyLengthVectors) {
    // Prefixes of one 24-byte key enciphering FEDCBA9876543210.
    const std::vector<uint8_t> key = fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    // Length 1 uses only the byte F0, length 8 uses F0E1D2C3B4A59687, and 24 is the whole key.
    const struct {
        std::size_t length;
        const char* cipher;
    } cases[] = {{1, "F9AD597C49DB005E"}, {8, "E87A244E2CC85E82"}, {16, "93142887EE3BE15C"}, {24, "05044B62FA52D080"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // The braces build a temporary vector from the iterator range, which holds the first
        // c.length bytes of the key.
        const vorn::Blowfish cipher = keyed({key.begin(), key.begin() + c.length});
        std::vector<uint8_t> block = fromHex("FEDCBA9876543210");
        cipher.encryptBlock(block.data());
        EXPECT_EQ(block, fromHex(c.cipher));
    }
}

TEST(BlowfishTest, KeysBeyondFiftySixBytesCountWithTheirFirstFiftySix) {
    std::vector<uint8_t> longKey(60);
    // The bytes run 1, 8, 15 and so on modulo 256. As 7 is odd, no two of the 60 are equal, so a
    // key byte taken from the wrong place cannot go unnoticed by holding the same value.
    for (std::size_t i = 0; i < longKey.size(); ++i) longKey[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::vector<uint8_t> plain = fromHex("0123456789ABCDEF0011223344556677");
    std::vector<uint8_t> a(plain.size()), b(plain.size()), c(plain.size());
    keyed(longKey).encrypt(plain.data(), a.data(), plain.size());
    keyed({longKey.begin(), longKey.begin() + 57}).encrypt(plain.data(), b.data(), plain.size());
    keyed({longKey.begin(), longKey.begin() + 56}).encrypt(plain.data(), c.data(), plain.size());
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, c);
    std::vector<uint8_t> d(plain.size());
    keyed({longKey.begin(), longKey.begin() + 55}).encrypt(plain.data(), d.data(), plain.size());
    // The 56th byte still has to matter. Without this check, a cipher that cut keys at 55 bytes or
    // fewer would pass the two comparisons above.
    EXPECT_NE(d, c);
}

TEST(BlowfishTest, RejectsEmptyKeysAndPartialBlocks) {
    vorn::Blowfish cipher;
    EXPECT_THROW(cipher.setKey("", 0, kZeroVector), std::length_error);
    // A valid key is set first so that the exceptions expected below come from the lengths and not
    // from a cipher without a key.
    cipher.setKey("key", 3, kZeroVector);
    std::vector<uint8_t> buffer(16);
    // Zero is refused along with the lengths that are not multiples of 8; an empty buffer is no
    // valid input for these calls.
    for (std::size_t length : {0u, 7u, 9u, 15u}) {
        SCOPED_TRACE(length);
        EXPECT_THROW(cipher.encrypt(buffer.data(), buffer.data(), length), std::length_error);
        EXPECT_THROW(cipher.decryptInPlace(buffer.data(), length), std::length_error);
    }
    // Buffers of whole blocks are enciphered in place block by block.
    std::vector<uint8_t> copy = buffer;
    cipher.encryptInPlace(buffer.data(), buffer.size());
    // The buffer holds 16 zero bytes, that is two equal blocks. Their ciphertexts must be equal
    // too, which shows that one block does not influence the next.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 8), std::vector<uint8_t>(buffer.begin() + 8, buffer.end()));
    cipher.decryptInPlace(buffer.data(), buffer.size());
    EXPECT_EQ(buffer, copy);
}

TEST(BlowfishTest, SaltedFormHidesLengthAndRoundTrips) {
    const vorn::Blowfish cipher = keyed(fromHex("0123456789ABCDEF"));
    // The expected size is the length rounded up to a multiple of 8, plus 32. Lengths 1, 7 and 8
    // therefore all give 8 + 32 = 40, while 9 gives 16 + 32 = 48 and 100 gives 104 + 32 = 136.
    const struct {
        std::size_t length;
        std::size_t enciphered;
    } cases[] = {{0, 32}, {1, 40}, {7, 40}, {8, 40}, {9, 48}, {100, 136}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> data(c.length);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
        const std::vector<uint8_t> sealed = cipher.encryptSalted(data);
        EXPECT_EQ(sealed.size(), c.enciphered);
        EXPECT_EQ(cipher.decryptSalted(sealed), data);
    }
    // The salt differs each time, so equal secrets do not encipher alike.
    const std::vector<uint8_t> secret = {1, 2, 3};
    EXPECT_NE(cipher.encryptSalted(secret), cipher.encryptSalted(secret));
}

TEST(BlowfishTest, SaltedDecryptionOfForeignDataGivesNothing) {
    const vorn::Blowfish cipher = keyed(fromHex("0123456789ABCDEF"));
    EXPECT_TRUE(cipher.decryptSalted(std::vector<uint8_t>{}).empty());
    // Empty input is answered with an empty result, but 12 bytes are not whole blocks and throw.
    EXPECT_THROW(cipher.decryptSalted(std::vector<uint8_t>(12)), std::length_error);
    // A trailer that claims more bytes than there are gives an empty result.
    std::vector<uint8_t> plain(8, 0);
    plain.back() = 7;
    std::vector<uint8_t> sealed(8);
    // Enciphering with the same key makes decryptSalted see exactly these eight plain bytes, so
    // the empty result comes from their content and not from a bad length.
    cipher.encrypt(plain.data(), sealed.data(), 8);
    EXPECT_TRUE(cipher.decryptSalted(sealed).empty());
}

TEST(BlowfishTest, SaltedTextRoundTripsThroughUtf8) {
    const vorn::Blowfish cipher = keyed(fromHex("FEDCBA9876543210"));
    // The cases cover the empty text, plain ASCII and characters of two and three UTF-8 bytes. The
    // last text has 7 characters but 11 bytes, so mixing up the two counts would cut it short.
    for (const wchar_t* text : {L"", L"password", L"Gr\u00fc\u00dfe \u20ac"}) {
        SCOPED_TRACE(vorn::String(text).ToUTF8().data());
        std::vector<uint8_t> sealed;
        cipher.encryptSalted(vorn::String(text), sealed);
        // The target starts with other text so that the empty case proves it is overwritten and
        // not merely left alone.
        vorn::String back(L"unchanged");
        cipher.decryptSalted(sealed, back);
        EXPECT_EQ(back, vorn::String(text));
    }
}

}  // namespace

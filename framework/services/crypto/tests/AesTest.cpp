#include "framework/services/crypto/Aes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> fromHex(const std::string& text) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned value = 0;
        std::sscanf(text.c_str() + i, "%2x", &value);
        out.push_back(static_cast<uint8_t>(value));
    }
    return out;
}

vorn::Aes::Context context(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv) {
    vorn::Aes::Context c;
    std::memset(&c, 0, sizeof c);
    EXPECT_EQ(vorn::Aes::setKey(c, key.data(), iv.data(), key.size() == 16 ? 0 : 1), 0);
    return c;
}

struct CbcVector {
    const char* name;
    const char* key;
    const char* iv;
    const char* plain;
    const char* cipher;
};

const CbcVector kVectors[] = {
    // FIPS 197 appendix C: one block, zero chaining value.
    {"FIPS197-128", "000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000",
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"FIPS197-256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00000000000000000000000000000000", "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    // NIST SP 800-38A F.2.1 and F.2.5: four blocks of CBC.
    {"SP800-38A-CBC-128", "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"SP800-38A-CBC-256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(AesTest, MatchesPublishedVectorsInOneCall) {
    for (const CbcVector& v : kVectors) {
        SCOPED_TRACE(v.name);
        const std::vector<uint8_t> key = fromHex(v.key), iv = fromHex(v.iv), plain = fromHex(v.plain);
        vorn::Aes::Context enc = context(key, iv);
        std::vector<uint8_t> out(plain.size());
        vorn::Aes::encryptCbc(enc, plain.data(), out.data(), plain.size());
        EXPECT_EQ(out, fromHex(v.cipher));

        vorn::Aes::Context dec = context(key, iv);
        vorn::Aes::prepareDecrypt(dec);
        std::vector<uint8_t> back(out.size());
        vorn::Aes::decryptCbc(dec, out.data(), back.data(), out.size());
        EXPECT_EQ(back, plain);
    }
}

TEST(AesTest, ChainContinuesAcrossCallsAndWorksInPlace) {
    for (const CbcVector& v : kVectors) {
        SCOPED_TRACE(v.name);
        const std::vector<uint8_t> key = fromHex(v.key), iv = fromHex(v.iv), plain = fromHex(v.plain);
        std::vector<uint8_t> buffer = plain;
        vorn::Aes::Context enc = context(key, iv);
        for (std::size_t at = 0; at < buffer.size(); at += 16)
            vorn::Aes::encryptCbc(enc, buffer.data() + at, buffer.data() + at, 16);
        EXPECT_EQ(buffer, fromHex(v.cipher));

        vorn::Aes::Context dec = context(key, iv);
        vorn::Aes::prepareDecrypt(dec);
        for (std::size_t at = 0; at < buffer.size(); at += 16)
            vorn::Aes::decryptCbc(dec, buffer.data() + at, buffer.data() + at, 16);
        EXPECT_EQ(buffer, plain);
    }
}

TEST(AesTest, PartialLengthProcessesWholeBlocks) {
    const CbcVector& v = kVectors[2];
    const std::vector<uint8_t> key = fromHex(v.key), iv = fromHex(v.iv);
    std::vector<uint8_t> input = fromHex(v.plain);
    std::vector<uint8_t> out(input.size(), 0xEE);
    vorn::Aes::Context enc = context(key, iv);
    vorn::Aes::encryptCbc(enc, input.data(), out.data(), 17);
    const std::vector<uint8_t> expected = fromHex(v.cipher);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 32, expected.begin()));
    EXPECT_EQ(out[32], 0xEE);
}

TEST(AesTest, UnsupportedSizeCodeLeavesContextUntouched) {
    vorn::Aes::Context c;
    std::memset(&c, 0x5A, sizeof c);
    const std::vector<uint8_t> key(32, 1), iv(16, 2);
    EXPECT_EQ(vorn::Aes::setKey(c, key.data(), iv.data(), 2), 1);
    EXPECT_NE(vorn::Aes::setKey(c, key.data(), iv.data(), -1), 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
    for (std::size_t i = 0; i < sizeof c; ++i) ASSERT_EQ(bytes[i], 0x5A) << i;
    EXPECT_EQ(sizeof c, 500u);
}

TEST(RandomBytesTest, FillsEveryByte) {
    // 4096 random bytes that are all zero, or two equal fills, do not happen.
    std::vector<uint8_t> a(4096), b(4096);
    vorn::randomBytes(a);
    vorn::randomBytes(b);
    EXPECT_NE(a, std::vector<uint8_t>(4096, 0));
    EXPECT_NE(a, b);
    std::vector<uint8_t> none;
    vorn::randomBytes(none);
    EXPECT_TRUE(none.empty());
}

}  // namespace

#include "framework/services/text/Base64.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        std::string text;
        base64Encode(plain.data(), unsigned(plain.size()), text);
        EXPECT_EQ(text, encoded);
        std::string back;
        base64Decode(encoded.data(), unsigned(encoded.size()), back);
        EXPECT_EQ(back, plain);
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) bytes.push_back(uint8_t(b ^ round));
    for (std::size_t n : {bytes.size(), bytes.size() - 1, bytes.size() - 2}) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(n));
        const std::string text = base64Encode(part);
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(base64Decode(text), part);
        std::vector<uint8_t> asBytes;
        base64Encode(part.data(), unsigned(part.size()), asBytes);
        EXPECT_EQ(std::string(asBytes.begin(), asBytes.end()), text);
    }
}

TEST(Base64, ReadsWholeGroupsOnlyAndNeverPastTheInput) {
    EXPECT_EQ(base64Decode("Zm9vYg"), std::vector<uint8_t>({'f', 'o', 'o'}));
    EXPECT_EQ(base64Decode("Zm9"), std::vector<uint8_t>());
    // A padded group in the middle ends that group only.
    EXPECT_EQ(base64Decode("Zg==Zm8="), std::vector<uint8_t>({'f', 'f', 'o'}));
    // Only the first length characters count.
    std::string out;
    base64Decode("Zm9vYmFy", 4, out);
    EXPECT_EQ(out, "foo");
}

TEST(Base64, ForeignCharactersAreRefused) {
    for (const char* text : {"Zm9v Zg==", "Zm9\nvZg==", "Z=9v", "=m9v", "Zm=v", "Zm9-", "Zm9\xC3"}) {
        try {
            base64Decode(text);
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), String("bad Base64 sequence")) << text;
        }
    }
}

}  // namespace
}  // namespace vorn

/*
 * Assembles version resource blocks byte by byte and checks what FileVersionInfo reads from them.
 * BlockWriter nests blocks from the inside out, versionBlock joins a fixed part, a string table
 * and optional translations into one root, and the tests load that root whole, cut short or with a
 * false length. The last test goes through FileVersionInfoHolder and real files instead of built
 * bytes.
 */
#include "framework/services/system/FileVersionInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorn {
namespace {

// Builds version blocks as resource compilers lay them out.
class BlockWriter {
public:
    // A block with a binary value (type 0) or a text value (type 1).
    static std::vector<uint8_t> block(const std::u16string& key, const std::vector<uint8_t>& value, bool text,
                                      const std::vector<std::vector<uint8_t>>& children) {
        // The first six bytes are three 16-bit fields: length, value length and type. They stay
        // zero until the end, because the length is known only once the children are in.
        std::vector<uint8_t> out(6, 0);
        for (char16_t c : key) put16(out, c);
        put16(out, 0);
        pad(out);
        out.insert(out.end(), value.begin(), value.end());
        pad(out);
        for (const auto& child : children) {
            out.insert(out.end(), child.begin(), child.end());
            // Children start on 4-byte boundaries, so padding counted from a child's own start
            // stays right once it sits inside its parent. The padding after the last child counts
            // towards the length.
            pad(out);
        }
        set16(out, 0, out.size());
        // A text value is measured in 16-bit units with its terminator, a binary one in bytes.
        // "Calvix" takes 14 bytes and is stored as 7; the 13 fixed words are stored as 52.
        set16(out, 2, text ? value.size() / 2 : value.size());
        set16(out, 4, text ? 1 : 0);
        return out;
    }
    static std::vector<uint8_t> text(const std::u16string& s) {
        std::vector<uint8_t> out;
        for (char16_t c : s) put16(out, c);
        put16(out, 0);
        return out;
    }
    // Each value goes out low half first, so 0x04B00409 becomes 09 04 B0 04: the language 0409,
    // then the code page 04B0.
    static std::vector<uint8_t> words(std::initializer_list<uint32_t> values) {
        std::vector<uint8_t> out;
        for (uint32_t v : values) {
            put16(out, v & 0xFFFF);
            put16(out, v >> 16);
        }
        return out;
    }

private:
    static void put16(std::vector<uint8_t>& out, uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void set16(std::vector<uint8_t>& out, std::size_t at, std::size_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    static void pad(std::vector<uint8_t>& out) {
        while (out.size() % 4) out.push_back(0);
    }
};

// The signature and the translation list are parameters so that a test can spoil either one and
// leave the rest of the block intact. The table's key 040904B0 is the first translation's language
// and code page in hex.
std::vector<uint8_t> versionBlock(uint32_t signature, bool withTranslations) {
    using W = BlockWriter;
    // File version 1.2, low part 4 (high word) and 3 (low word).
    const auto fixed = W::words({signature, 0x10000, 0x00010002, 0x00040003, 0, 0, 0x3F, 0, 4, 1, 0, 0, 0});
    const auto strings = W::block(u"StringFileInfo", {}, true,
                                  {W::block(u"040904B0", {}, true,
                                            {W::block(u"BuildDateTime", W::text(u"2024-01-05 09:07"), true, {}),
                                             W::block(u"ProductName", W::text(u"Calvix"), true, {})})});
    std::vector<std::vector<uint8_t>> children{strings};
    if (withTranslations)
        children.push_back(W::block(u"VarFileInfo", {}, true,
                                    {W::block(u"Translation", W::words({0x04B00409, 0x04E40407}), false, {})}));
    return W::block(u"VS_VERSION_INFO", fixed, false, children);
}

TEST(FileVersionTest, ReadsNumbersTranslationsAndStrings) {
    FileVersionInfo info;
    ASSERT_TRUE(info.loadBlock(versionBlock(0xFEEF04BD, true)));
    const auto v = info.version();
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.minor, 2);
    // The patch number comes from the low word of 0x00040003 and the build number from the high
    // word.
    EXPECT_EQ(v.patch, 3);
    EXPECT_EQ(v.build, 4);
    EXPECT_EQ(info.translationCount(), 2);
    EXPECT_EQ(info.language(), 0x0409);
    EXPECT_EQ(info.codePage(), 0x04B0);
    EXPECT_EQ(info.language(1), 0x0407);
    EXPECT_EQ(info.language(2), 0);  // index equal to the count
    EXPECT_EQ(info.codePage(-1), 0);
    EXPECT_EQ(info.buildDateTime(), String("2024-01-05 09:07"));
    // The name is stored as ProductName, so the lookup must ignore case.
    EXPECT_EQ(info.stringValue(String("productname")), String("Calvix"));
    EXPECT_EQ(info.stringValue(String("Missing")), String());
    info.setCurrentTranslation(1);  // 0407/04E4 has no string table
    EXPECT_EQ(info.stringValue(String("ProductName")), String());
}

TEST(FileVersionTest, IncompleteBlocksLeaveAnInvalidObject) {
    FileVersionInfo info;
    EXPECT_FALSE(info.loadBlock(versionBlock(0x12345678, true)));
    // The string table is present here, yet without the translation list the load fails as a
    // whole.
    EXPECT_FALSE(info.loadBlock(versionBlock(0xFEEF04BD, false)));
    EXPECT_FALSE(info.valid());
    EXPECT_EQ(info.version().major, 0);
    EXPECT_EQ(info.stringValue(String("ProductName")), String());
    const auto good = versionBlock(0xFEEF04BD, true);
    // The cuts leave nothing, less than the six-byte header, the header and key without the fixed
    // part (6 + 32 bytes, padded to 40), half the block, and all but the last byte.
    for (std::size_t cut : {std::size_t(0), std::size_t(5), std::size_t(40), good.size() / 2, good.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(info.loadBlock(std::vector<uint8_t>(good.begin(), good.begin() + cut)));
    }
    std::vector<uint8_t> lying = good;
    lying[0] = 0xFF;  // a length beyond the data
    lying[1] = 0xFF;
    EXPECT_FALSE(info.loadBlock(lying));
}

// A system program has no block; every program of this build (this test
// program too) carries one.
TEST(FileVersionTest, FilesWithoutAVersionBlockAreInvalid) {
    EXPECT_FALSE(FileVersionInfoHolder(String("/nonexistent/file")).info().valid());
    EXPECT_FALSE(FileVersionInfoHolder(String("/usr/bin/env")).info().valid());
    // The arrow reaches the same info object, which answers zeros when no block was found.
    EXPECT_EQ(FileVersionInfoHolder(String("/usr/bin/env"))->version().major, 0);
    EXPECT_TRUE(FileVersionInfoHolder().info().valid());
}

}  // namespace
}  // namespace vorn

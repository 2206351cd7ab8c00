#include "framework/core/SourceText.h"

#include <gtest/gtest.h>

#include "framework/testsupport/ByteText.h"
#include "framework/testsupport/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using vorn::parsers::EncodingException;
using vorn::parsers::SourceEncoding;
using vorn::parsers::SourceDecoder;

namespace {

using vorn::testing_support::bytes;
using vorn::testing_support::hex;

std::string str(const std::vector<char>& v) { return std::string(v.begin(), v.end()); }

std::vector<uint32_t> readAll(SourceDecoder& source) {
    std::vector<uint32_t> out;
    uint32_t cp = 0;
    while (source.read(cp)) {
        out.push_back(cp);
        if (out.size() > 1000) break;  // a reader that never ends fails the test, not the run
    }
    return out;
}

const char* name(SourceEncoding e) {
    switch (e) {
    case SourceEncoding::Latin1: return "Latin1";
    case SourceEncoding::Utf8: return "Utf8";
    case SourceEncoding::Utf16LE: return "Utf16LE";
    case SourceEncoding::Utf16BE: return "Utf16BE";
    case SourceEncoding::Utf32LE: return "Utf32LE";
    case SourceEncoding::Utf32BE: return "Utf32BE";
    }
    return "?";
}

struct DetectCase {
    std::string input;
    SourceEncoding encoding;
    int position;
};

TEST(SourceTextTest, DetectsByteOrderMarkAndSkipsIt) {
    const std::vector<DetectCase> cases = {
        {bytes({0x00, 0x00, 0xFE, 0xFF, 0, 0, 0, 0x41}), SourceEncoding::Utf32BE, 4},
        {bytes({0xFF, 0xFE, 0x00, 0x00, 0x41, 0, 0, 0}), SourceEncoding::Utf32LE, 4},
        {bytes({0xFE, 0xFF, 0x00, 0x41}), SourceEncoding::Utf16BE, 2},
        {bytes({0xFF, 0xFE, 0x41, 0x00}), SourceEncoding::Utf16LE, 2},
        {bytes({0xFF, 0xFE}), SourceEncoding::Utf16LE, 2},
        {bytes({0xFF, 0xFE, 0x00}), SourceEncoding::Utf16LE, 2},
        {bytes({0xEF, 0xBB, 0xBF, 0x41}), SourceEncoding::Utf8, 3},
        {bytes({0xEF, 0xBB, 0xBF}), SourceEncoding::Utf8, 3},
        {bytes({0xEF, 0xBB, 0x41}), SourceEncoding::Latin1, 0},
        {bytes({0x00, 0x00, 0xFE}), SourceEncoding::Latin1, 0},
        {"<?xml", SourceEncoding::Latin1, 0},
        {"", SourceEncoding::Latin1, 0},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(hex(c.input));
        std::istringstream in(c.input, std::ios::binary);
        SourceDecoder source(in);
        EXPECT_STREQ(name(source.encoding()), name(c.encoding));
        EXPECT_EQ(static_cast<int>(in.tellg()), c.position);
    }
}

struct ReadCase {
    std::string input;  // mark included
    std::vector<uint32_t> codePoints;
};

TEST(SourceTextTest, ReadersDecodeCodePoints) {
    const uint32_t R = 0xFFFD;
    const std::string u8 = bytes({0xEF, 0xBB, 0xBF});
    const std::string le16 = bytes({0xFF, 0xFE});
    const std::string be16 = bytes({0xFE, 0xFF});
    const std::vector<ReadCase> cases = {
        {bytes({0x41, 0xE9, 0xFF}), {0x41, 0xE9, 0xFF}},  // Latin-1: bytes are code points
        {u8 + bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}), {0x41, 0xE9, 0x20AC, 0x1F600}},
        {u8 + bytes({0xC3, 0x41}), {R, 0x41}},              // broken sequence keeps the next character
        {u8 + bytes({0xE2, 0x82}), {R}},                    // cut short by the end
        {u8 + bytes({0x80, 0xFF, 0x42}), {R, R, 0x42}},
        {u8 + bytes({0xC0, 0xAF}), {R, R}},                 // overlong '/'
        {u8 + bytes({0xED, 0xA0, 0x80}), {R, R, R}},        // encoded surrogate
        {u8 + bytes({0xF4, 0x90, 0x80, 0x80}), {R, R, R, R}},
        {le16 + bytes({0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), {0x41, 0x1F600}},
        {be16 + bytes({0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}), {0x41, 0x1F600}},
        {le16 + bytes({0x3D, 0xD8, 0x41, 0x00}), {R, 0x41}},  // high surrogate without low
        {le16 + bytes({0x00, 0xDC, 0x41, 0x00}), {R, 0x41}},  // lone low surrogate
        {le16 + bytes({0x3D, 0xD8}), {R}},
        {le16 + bytes({0x41, 0x00, 0x42}), {0x41, R}},        // odd trailing byte
        {le16 + bytes({0x3D, 0xD8, 0x42}), {R, R}},
        {bytes({0xFF, 0xFE, 0, 0, 0x00, 0xF6, 0x01, 0x00}), {0x1F600}},
        {bytes({0, 0, 0xFE, 0xFF, 0, 0x01, 0xF6, 0x00, 0, 0x11, 0, 0, 0, 0, 0xD8, 0}), {0x1F600, R, R}},
        {bytes({0, 0, 0xFE, 0xFF, 0, 0, 0}), {R}},            // partial unit
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(hex(c.input));
        std::istringstream in(c.input, std::ios::binary);
        SourceDecoder source(in);
        EXPECT_EQ(readAll(source), c.codePoints);
    }
}

TEST(SourceTextTest, ReadsWholeStreamAsUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // UTF-8 is copied unchanged, even where it is malformed.
        {bytes({0xEF, 0xBB, 0xBF, 0x41, 0xC3, 0xA9, 0xFF}), bytes({0x41, 0xC3, 0xA9, 0xFF})},
        // Without a mark the text is Latin-1: UTF-8 bytes above 0x7F are expanded.
        {bytes({0x41, 0xC3, 0xA9}), bytes({0x41, 0xC3, 0x83, 0xC2, 0xA9})},
        {bytes({0xFF, 0xFE, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}), bytes({0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80})},
        {bytes({0xFE, 0xFF, 0xDC, 0x00, 0x00}), bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD})},
        {bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 0x7A}), "z"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(hex(input));
        std::istringstream in(input, std::ios::binary);
        SourceDecoder source(in);
        EXPECT_EQ(hex(str(source.readAllUtf8())), hex(expected));
        EXPECT_EQ(hex(str(source.bytes())), hex(expected));
    }
}

TEST(SourceTextTest, LongLatin1StreamIsConvertedAcrossBlocks) {
    std::string input, expected;
    for (int i = 0; i < 10001; ++i) {
        input += static_cast<char>(i % 2 ? 0xE9 : 'a');
        expected += i % 2 ? "\xC3\xA9" : "a";
    }
    std::istringstream in(input, std::ios::binary);
    SourceDecoder source(in);
    EXPECT_TRUE(str(source.readAllUtf8()) == expected);
}

TEST(SourceTextTest, DetectsEncodingOfRealFile) {
    const vorn::testing_support::TempFolder folder("calvix-source");
    const std::filesystem::path path = folder.path() / "source.txt";
    // FF FE 00 00 is UTF-32 little-endian, not UTF-16 followed by a NUL.
    std::ofstream(path, std::ios::binary) << bytes({0xFF, 0xFE, 0x00, 0x00, 0xAC, 0x20, 0x00, 0x00});
    {
        std::ifstream in(path, std::ios::binary);
        SourceDecoder source(in);
        EXPECT_EQ(source.encoding(), SourceEncoding::Utf32LE);
        EXPECT_EQ(in.tellg(), std::streampos(4));
        EXPECT_EQ(hex(str(source.readAllUtf8())), "E2 82 AC");
    }
}

TEST(SourceTextTest, DetectionStartsAtCurrentPosition) {
    std::istringstream in(bytes({'x', 'y', 0xEF, 0xBB, 0xBF, 0x41}), std::ios::binary);
    in.seekg(2);
    SourceDecoder source(in);
    EXPECT_EQ(source.encoding(), SourceEncoding::Utf8);
    EXPECT_EQ(str(source.readAllUtf8()), "A");
}

struct CursorCase {
    std::string input;
    std::vector<uint32_t> codePoints;
};

TEST(SourceTextTest, CursorDecoderNeverReadsPastEnd) {
    const uint32_t R = 0xFFFD;
    const std::vector<CursorCase> cases = {
        {bytes({0xE2, 0x82, 0xAC}), {0x20AC}},
        {bytes({0xC3}), {R}},
        {bytes({0x41, 0xF0, 0x9F, 0x98}), {0x41, R}},
        {bytes({0xC3, 0x28}), {R, 0x28}},
        {bytes({0xE0, 0x9F, 0x80}), {R, R, R}},
        {bytes({0xF0, 0x9F, 0x98, 0x80, 0x7F}), {0x1F600, 0x7F}},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(hex(c.input));
        // A copy on the heap lets AddressSanitizer catch any read past the end.
        std::vector<char> heap(c.input.begin(), c.input.end());
        const char* cur = heap.data();
        const char* end = heap.data() + heap.size();
        std::vector<uint32_t> got;
        while (cur != end && got.size() <= c.input.size()) got.push_back(vorn::parsers::utf8Decode(cur, end));
        EXPECT_EQ(got, c.codePoints);
        EXPECT_EQ(vorn::parsers::utf8Decode(cur, end), 0u);
        EXPECT_EQ(cur, end);
    }
}

TEST(SourceTextTest, EncoderWritesUtf8AndRejectsNonCharacters) {
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {0x00, bytes({0x00})},
        {0x7F, bytes({0x7F})},
        {0x80, bytes({0xC2, 0x80})},
        {0x7FF, bytes({0xDF, 0xBF})},
        {0x800, bytes({0xE0, 0xA0, 0x80})},
        {0xFFFF, bytes({0xEF, 0xBF, 0xBF})},
        {0x10000, bytes({0xF0, 0x90, 0x80, 0x80})},
        {0x10FFFF, bytes({0xF4, 0x8F, 0xBF, 0xBF})},
    };
    for (const auto& [cp, expected] : cases) {
        SCOPED_TRACE(cp);
        std::vector<char> out = {'x'};
        vorn::parsers::utf8Encode(cp, out);
        EXPECT_EQ(hex(str(out)), hex("x" + expected));
        const char* cur = out.data() + 1;
        EXPECT_EQ(vorn::parsers::utf8Decode(cur, out.data() + out.size()), cp);
    }

    const std::vector<std::pair<uint32_t, std::string>> errors = {
        {0xD800, "EncodingError: Can't UTF8 encode a UTF16 surrogate character"},
        {0xDFFF, "EncodingError: Can't UTF8 encode a UTF16 surrogate character"},
        {0x110000, "EncodingError: Can't UTF8 encode codepoints larger than 0x10FFFF"},
        {0xFFFFFFFF, "EncodingError: Can't UTF8 encode codepoints larger than 0x10FFFF"},
    };
    for (const auto& [cp, text] : errors) {
        SCOPED_TRACE(cp);
        std::vector<char> out = {'x'};
        try {
            vorn::parsers::utf8Encode(cp, out);
            ADD_FAILURE() << "no exception";
        } catch (const EncodingException& e) {
            EXPECT_EQ(std::string(e.what()), text);
        }
        EXPECT_EQ(str(out), "x");
    }
}

}  // namespace

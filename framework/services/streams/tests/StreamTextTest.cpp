/*
 * Covers the corners of readStreamText: zero characters, a half unit at the end, invalid UTF-8 and
 * an unknown code page.
 */
#include "framework/core/Archive.h"
#include "framework/core/MemoryStream.h"
#include "framework/services/streams/StreamText.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

TEST(StreamTextTest, ReadsTheRestByTheArchivesRules) {
    // Explicit lengths keep the embedded NULs. In the first case seven bytes follow "xx": three
    // 16-bit units and a lone 'C', which is dropped.
    const struct {
        uint32_t codePage;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {1200, std::string("xxA\0\0\0B\0C", 9), std::wstring(L"A\0B", 3)},  // NUL units kept, odd byte dropped
        {28591, std::string("xxa\0\x80", 5), std::wstring(L"a\0\u20AC", 3)},
        {65001, std::string("xx\0\xE9", 4), std::wstring(L"\0\u00E9", 2)},  // empty as UTF-8: read as Windows-1252
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        TStdStringStream stream;
        stream.write(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        stream.seek(2, 0);
        EXPECT_EQ(readStreamText(stream, c.codePage).ToStdWstring(), c.text);
    }
}

TEST(StreamTextTest, UnknownCodePageReadsNothing) {
    TStdStringStream stream;
    stream.write("abcdef", 6);
    stream.seek(1, 0);
    EXPECT_THROW(readStreamText(stream, 12000), ArchiveException);
    // Still at 1: the code page is rejected before any byte is read.
    EXPECT_EQ(stream.position(), 1u);
}

}  // namespace
}  // namespace vorn

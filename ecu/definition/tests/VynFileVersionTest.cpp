/*
 * Checks how the text at the start of a VYN file maps to a version index and back, which indexes
 * can be read or written, and what the error messages show. The first test feeds padded headers to
 * the detection and runs the index texts back through it; the second covers the cleaned header
 * text used in the exceptions.
 */
#include "ecu/definition/VynFileVersion.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorncom;

namespace {

// Pads the text with blanks, or cuts it, to kVynHeaderSize, so that the cases differ in their text
// and not in length.
int detect(std::string header) {
    header.resize(kVynHeaderSize, ' ');
    return detectVynVersion(reinterpret_cast<const uint8_t*>(header.data()), header.size());
}

vorn::String shown(const std::string& header) {
    return vynHeaderDisplayText(reinterpret_cast<const uint8_t*>(header.data()), header.size());
}

}  // namespace

TEST(VynFileVersion, HeadersAndIndexes) {
    // In the V3 headers the index is the minor number plus one, so V3.21 gives 22. V3.2 gets a
    // blank where V3.21 has its last digit and matches nothing.
    struct Case {
        const char* header;
        int index;
    } cases[] = {
        {"VORN INI File V2.00", 0},  {"VORN INI File V3.00", 1},  {"VORN INI File V3.01", 2},
        {"VORN INI File V3.13", 14}, {"VORN INI File V3.14", -1}, {"VORN INI File V3.15", 16},
        {"VORN INI File V3.21", 22}, {"VORN INI File V3.34", 35}, {"VORN INI File V3.35", -1},
        {"VORN INI File V4.00", -1}, {"CORVANE v1.00 file", -2},  {"junk", -1},
        {"VORN INI File V3.2", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(detect(c.header), c.index) << c.header;
    EXPECT_EQ(detect("VORN INI File V3.21 and anything after"), 22) << "19 characters are compared";
    EXPECT_EQ(detectVynVersion(nullptr, 0), -1);
    const uint8_t shortHeader[] = {'V', 'O', 'R', 'N'};
    EXPECT_EQ(detectVynVersion(shortHeader, sizeof shortHeader), -1);

    for (int index = 0; index <= kVynVersionNewest; ++index) {
        if (index == kVynVersionNoText) continue;
        EXPECT_EQ(detect(vynVersionText(index).ToStdString()), index) << "text and detection agree for " << index;
    }
    EXPECT_TRUE(vynVersionText(15).isEmpty());
    EXPECT_EQ(vynVersionText(65536), vorn::String(L"VORN INI File V4.00"));
    EXPECT_FALSE(isVynVersionReadable(15));
    EXPECT_FALSE(isVynVersionReadable(65536));
    EXPECT_TRUE(isVynVersionReadable(0));
    EXPECT_FALSE(isVynVersionWritable(8));
    EXPECT_TRUE(isVynVersionWritable(7));
    EXPECT_TRUE(isVynVersionWritable(14));
    EXPECT_TRUE(isVynVersionWritable(35));
}

TEST(VynFileVersion, UnsupportedMessageShowsTheFilesOwnHeader) {
    EXPECT_EQ(shown(std::string("junk\x01\x02") + std::string(58, ' ')), vorn::String(L"junk"));
    // The NUL is appended as a string of its own because a literal converted to a string would end
    // there.
    EXPECT_EQ(shown(std::string("  VORN INI File V3.14") + std::string(1, '\0') + "hidden"),
              vorn::String(L"VORN INI File V3.14"));
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(shown(std::string("a\tb\x7f" "c")), vorn::String(L"a b c"));
    const VynArchiveVersionNotSupportedException e(shown("junk\x01\x02"));
    EXPECT_EQ(e.message(), vorn::String(L"VYN file version not supported (junk)"));
    EXPECT_EQ(VynArchiveSignatureException().message(), vorn::String(L"VYN verification failed"));
    EXPECT_TRUE(VynArchiveCorvaneNotSupportedException().message().StartsWith(L"Corvane based *.VORN"));
}

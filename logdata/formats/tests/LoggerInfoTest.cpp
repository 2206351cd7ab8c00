// Logger info texts and the records they fill, well formed and damaged.

#include "logdata/formats/LoggerInfo.h"

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>

namespace yev {
namespace {

// Passes the length along, so text behind an embedded NUL still reaches the parser.
vorn::String ansi(const std::string& s) { return vorn::String(s.data(), s.size()); }

// Runs one body through three line ends. Its keys vary in case, in spaces around the colon and in
// number base, so 0x1000 has to arrive as 4096 and 0x10 as 16. The unknown key and the line
// without a colon must not disturb their neighbours.
TEST(LoggerInfo, KeysFillTheirFieldsWhateverTheLineEnds) {
    const char* const body =
        "Serial Number: 00451\n"
        "Version: 2.10 \n"
        "boot VERSION:1.4\n"
        "Identity :  bench logger\n"
        "Life Timer: 123456\n"
        "PageSize: 0x1000\n"
        "ECCSIZE: 64\n"
        "rectab max: 0x10\n"
        "record max: 4294967295\n"
        "Odometer km: 1234.5\n"
        "vlr: yes\n"
        "unknown key: 5\n"
        "no colon here\n";
    for (const char* ending : {"\n", "\r\n", "\r"}) {
        std::string text = std::string("DL Logger 3") + ending;
        for (const char* p = body; *p; ++p) {
            if (*p == '\n')
                text += ending;
            else
                text += *p;
        }
        LoggerInfo info;
        parseLoggerInfo(info, ansi(text));
        // For a one-character line end the second number printed is the string's closing 0, so
        // "\r\n" shows as 13 10 and "\r" as 13 0.
        SCOPED_TRACE(testing::Message() << "line end " << int(ending[0]) << " " << int(ending[1]));
        EXPECT_EQ(info.title, "DL Logger 3");
        EXPECT_EQ(info.serialNumber, "00451");
        EXPECT_EQ(info.version, "2.10");
        EXPECT_EQ(info.bootVersion, "1.4");
        EXPECT_EQ(info.identity, "bench logger");
        EXPECT_EQ(info.lifeTimer, 123456);
        EXPECT_EQ(info.pageSize, 4096);
        EXPECT_EQ(info.eccSize, 64);
        EXPECT_EQ(info.recordTableMaximum, 16);
        // The low 32 bits of what was read.
        EXPECT_EQ(info.recordMaximum, -1);
        EXPECT_DOUBLE_EQ(info.odometerKm, 1234.5);
        EXPECT_TRUE(info.vlr);
    }
}

TEST(LoggerInfo, EachParseStartsFromTheDefaultPageLayoutAndKeepsTheRest) {
    LoggerInfo info;
    info.pageSize = 512;
    info.eccSize = 16;
    info.serialNumber = "old";
    info.title = "old title";
    parseLoggerInfo(info, "Only a title");
    EXPECT_EQ(info.title, "Only a title");
    // No page size key was in the text, so 512 gives way to the default of 2048, and the check
    // byte size to 0. Fields without such a default keep what an earlier parse left.
    EXPECT_EQ(info.pageSize, 2048);
    EXPECT_EQ(info.eccSize, 0);
    EXPECT_EQ(info.serialNumber, "old");
    // An empty first line keeps the title; a key with nothing after its
    // colon is ignored.
    parseLoggerInfo(info, "\nserial number:\nversion:   \n");
    EXPECT_EQ(info.title, "Only a title");
    EXPECT_EQ(info.serialNumber, "old");
    EXPECT_EQ(info.version, "");
}

TEST(LoggerInfo, VlrReadsWordsThenNumbers) {
    const struct {
        const char* value;
        bool vlr;
    } cases[] = {{"Yes", true}, {"no", false}, {"True", true}, {"false", false}, {"2", true},
                 {"0", false},  {"abc", false}, {"0x10", true}, {"0x0", false}, {"-1", true}};
    for (const auto& c : cases) {
        LoggerInfo info;
        // Starting from the opposite value makes a parse that leaves the field alone fail, also
        // for "abc", which has to turn true into false.
        info.vlr = !c.vlr;
        parseLoggerInfo(info, vorn::String("t\nvlr: ") + c.value);
        EXPECT_EQ(info.vlr, c.vlr) << c.value;
    }
}

TEST(LoggerInfo, DamagedTextsNeverCrashAndEmptyOnesChangeNothing) {
    LoggerInfo info;
    info.pageSize = 512;
    try {
        parseLoggerInfo(info, vorn::String());
        // FAIL returns from the test, so a parse that throws nothing cannot slip past the catch
        // block.
        FAIL() << "an empty text was accepted";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(vorn::toUtf8(e.message()), "Could not read logger info.");
    }
    // The exception comes before the page layout is reset; otherwise this would read 2048.
    EXPECT_EQ(info.pageSize, 512);

    // NUL bytes end keys and values; numbers out of range and unreadable
    // ones give their low bits or 0; a huge key is simply unknown.
    static const char withNuls[] = "t\npagesize\0junk: 4096\nserial number: 12\0hidden\n";
    // Taking sizeof less one keeps the NULs inside the literal and drops just its own terminator.
    const std::string nul = std::string(withNuls, sizeof withNuls - 1) +
                            "eccsize: 99999999999999999999999\nlife timer: zz\nodometer km: 1e999999\n" +
                            std::string(1 << 20, 'k') + ": 1\n" + "version: " + std::string(1 << 20, '9');
    parseLoggerInfo(info, ansi(nul));
    EXPECT_EQ(info.pageSize, 4096);
    EXPECT_EQ(info.serialNumber, "12");
    // All 32 low bits are set, which is what a number held at the 64-bit limit leaves. The low
    // bits of the written number itself would not give -1.
    EXPECT_EQ(info.eccSize, -1);
    EXPECT_EQ(info.lifeTimer, 0);
    // An exponent beyond the range of double gives 0, not infinity.
    EXPECT_EQ(info.odometerKm, 0.0);
    EXPECT_EQ(info.version.size(), std::size_t(1) << 20);
}

}  // namespace
}  // namespace yev

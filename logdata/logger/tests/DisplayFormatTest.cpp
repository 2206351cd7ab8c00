/*
 * Checks display format texts from both sides: what a parsed format makes of a value, and which
 * message a faulty text leaves behind. Rendering goes through UserFormatter, as it does for a
 * channel, while the fault checks look at DisplayFormat directly. The last test goes through the
 * maker that all channel informations share, and so has to take it out again.
 */
#include "logdata/logger/DisplayFormat.h"
#include "logdata/logger/UserFormatter.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace yev {
namespace {

std::string shown(const char* format, const vorncom::Var& value) {
    const UserFormatter formatter{vorn::String(format)};
    return vorn::toUtf8(formatter.format(value));
}

// Time-and-date payloads: minutes, hours, hundredths, seconds, day, month,
// year, thousandths, lowest byte first.
vorncom::Var clock(uint8_t minutes, uint8_t hours, uint8_t hundredths, uint8_t seconds, uint8_t day = 0,
                   uint8_t month = 0, uint8_t year = 0, uint8_t thousandths = 0) {
    const uint8_t bytes[8] = {minutes, hours, hundredths, seconds, day, month, year, thousandths};
    uint64_t payload = 0;
    // Starts at the last byte so that the first argument ends up lowest: clock(7, 12, 0, 3) gives
    // 0x03000C07.
    for (int i = 7; i >= 0; --i) payload = (payload << 8) | bytes[i];
    return vorncom::Var::fromPayload(vorncom::kTypeUInt64, payload);
}

TEST(DisplayFormatTest, RendersValuesByTheirFormat) {
    const struct {
        // A leading 9 fills its place with a zero where a # leaves it out, so 5 is 05 under "9#"
        // but 5 under "#9". A closing 0 or 5 rounds the last place to tens or fives: 1235 becomes
        // 1240 under "##0", and 1.23 becomes 1.25 under "#.#5".
        const char* format;
        // The type counts as well as the number: under "b" a uint8_t takes 8 digits and a float,
        // cut to an integer, 32. Under "X" an int8_t of -1 is first extended with its sign to 64
        // bits.
        vorncom::Var value;
        const char* text;
    } cases[] = {
        {"#.##", vorncom::Var(3.14159), "3.14"},
        {"#.##", vorncom::Var(-2.5), "-2.50"},
        {"-#.#", vorncom::Var(2.25), "+2.3"},
        {"-#.#", vorncom::Var(0.0), "0.0"},  // zero takes no sign
        {"99.9", vorncom::Var(3.5), "03.5"},
        {"#9", vorncom::Var(int32_t(5)), "5"},
        {"9#", vorncom::Var(int32_t(5)), "05"},
        {"9#", vorncom::Var(int16_t(-5)), "-05"},
        {"##0", vorncom::Var(int32_t(1234)), "1230"},
        {"##0", vorncom::Var(int32_t(1235)), "1240"},
        {"##0", vorncom::Var(1234.9), "1230"},  // a floating value cut to an integer first
        {"##5", vorncom::Var(int32_t(1232)), "1230"},
        {"##5", vorncom::Var(int32_t(1233)), "1235"},
        {"#.#5", vorncom::Var(1.23), "1.25"},
        {"#.#5", vorncom::Var(1.22), "1.20"},
        {"###", vorncom::Var(3.2), "3.0"},
        {"", vorncom::Var(int32_t(42)), "42"},
        {"", vorncom::Var(7.0f), "7.0"},
        {"", vorncom::Var(uint64_t(UINT64_MAX)), "18446744073709551615"},
        {"#.#", vorncom::Var(1e12), "1e+12"},            // too large for fixed point
        {"x", vorncom::Var(uint16_t(255)), "0xff"},
        {"x#", vorncom::Var(uint16_t(255)), "0xff"},
        {"X", vorncom::Var(int8_t(-1)), "0xffffffffffffffff"},
        {"b", vorncom::Var(uint8_t(5)), "00000101"},
        {"b", vorncom::Var(2.9f), "00000000000000000000000000000010"},
        {"HMS", clock(7, 12, 0, 3), "12: 7: 3"},
        {"HMSFF", clock(7, 12, 45, 3), "12: 7: 3.45"},
        {"hMSFFF", clock(7, 13, 45, 3, 0, 0, 0, 6), " 2: 7: 3.456"},
        {"Y", clock(0, 0, 0, 0, 5, 6, 24), "05-06-24"},
        {"HZ", clock(7, 12, 0, 0, 5, 6, 24), "12: 7 05 Jun 24"},
        {"Z", clock(0, 0, 0, 0, 5, 13, 24), "05 ??? 24"},
        {"vN", vorncom::Var(int32_t(1)), "Network 255.255.255.255"},
        {"v9s", vorncom::Var(int32_t(1)), "Serial number 25xxx"},  // digits may stand before the letter
        {"vq", vorncom::Var(2.5), "2.5"},                           // no format: a plain number
        // Scales past what the rendering's integers hold.
        {"#.############", vorncom::Var(0.0), "0.000000000000"},
        {"#.############", vorncom::Var(0.5), "0.5"},
        {"0#########################", vorncom::Var(int32_t(-1234)), "0"},
        {"0#########################", vorncom::Var(1e300), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.format, c.value), c.text) << "'" << c.format << "'";
}

// Columns count from 1 and name the character that clashes, not the earlier one it clashes with:
// in "#.#.#" that is the second point, at column 4.
TEST(DisplayFormatTest, FaultsNameTheirColumn) {
    const struct {
        const char* format;
        const char* error;
    } cases[] = {
        {"vq", "Error at column 2: Unexpected character 'q'."},
        {"#-", "Error at column 2: '-' may only be placed at the start of the format text."},
        {"#.#.#", "Error at column 4: '.': floating point already specified earlier in the format text."},
        {"05", "Error at column 2: Rounding mode already specified before '5'."},
        {"#.0", "Error at column 3: '0': floating point already specified earlier in the format text."},
        {"# #", "Error at column 2: Unexpected character ' '."},
        {"L", "Error at column 1: Unexpected character 'L'."},
    };
    for (const auto& c : cases) {
        const DisplayFormat format{std::string(c.format)};
        EXPECT_FALSE(format.valid) << c.format;
        EXPECT_EQ(vorn::toUtf8(format.error), c.error);
    }
    const DisplayFormat label{std::string("vN")};
    EXPECT_TRUE(label.valid);
    EXPECT_EQ(label.label, 5);
    // The braces matter: with parentheses this line would declare a function instead of an object.
    const DisplayFormat empty{std::string()};
    EXPECT_TRUE(empty.valid);
    EXPECT_TRUE(empty.error.empty());
}

TEST(DisplayFormatTest, ChannelInformationsMakeTheirFormatterOnceInstalled) {
    installUserFormatter();
    LogChannelInfo info;
    info.setFormatString(vorn::String("#.#"));
    ASSERT_TRUE(info.formatter());
    // 2.25 is exact in binary, so 2.3 shows that a tie is rounded up and not to the even digit.
    EXPECT_EQ(vorn::toUtf8(info.formatter()->format(vorncom::Var(2.25))), "2.3");
    info.setFormatString(vorn::String());
    EXPECT_FALSE(info.formatter()) << "an empty text makes no formatter";
    // The maker is static, so one left in place would also serve the channel informations of tests
    // that run later in this process.
    LogChannelInfo::setUserFormatterMaker({});
}

}  // namespace
}  // namespace yev

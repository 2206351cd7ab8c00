/*
 * Pins down how text becomes numbers and flags, and when a numeric cast refuses a value. Two
 * readings run side by side: the prefix reading takes the number at the front and ignores what
 * follows, while the whole-text reading accepts nothing but white space around it. Both report
 * failure through a bool pointer, or by throwing BadStringConversion when that pointer is null.
 * Integer tables go through checkCase, which drives both readings and both ways of reporting;
 * plain decimals are also compared with a standard stream. The logging test installs a shared
 * logger for its own duration, and nested NumberTextSource scopes decide which document a note
 * names.
 */
#include "framework/core/FromString.h"

#include "framework/core/Logger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

using vorn::BadStringConversion;
using vorn::String;
using vorn::fromString;
using vorn::fromWholeString;
using vorn::narrow_cast;
using vorn::narrow_cast_error;
using vorn::toBool;
using vorn::toBoolWhole;

namespace {

// ok and value: the reading by prefix. whole: whether the whole-text
// reading gives the same (it refuses the text otherwise).
struct IntCase {
    // Borrowed, not copied: a std::string whose c_str() is put here must outlive the table.
    const char* text;
    int base;
    bool ok;
    // Held as int64_t for every target type and cast to T on comparison, so values above the
    // int64_t maximum cannot be listed and need checks of their own.
    int64_t value;
    bool whole = true;
};

// Runs one case through the flag form and the throwing form of both readings.
template <class T>
void checkCase(const IntCase& c) {
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "' base " << c.base);
    // The flag starts as the opposite of the expected result, so a reading that forgets to set it
    // fails the check.
    bool ok = !c.ok;
    const T value = fromString<T>(String(c.text), &ok, c.base);
    EXPECT_EQ(ok, c.ok);
    // A failed reading must return zero as well as clear the flag, not a partly read or clamped
    // value.
    EXPECT_EQ(value, c.ok ? static_cast<T>(c.value) : T(0));
    if (c.ok)
        EXPECT_EQ(fromString<T>(String(c.text), nullptr, c.base), static_cast<T>(c.value));
    else
        EXPECT_THROW(fromString<T>(String(c.text), nullptr, c.base), BadStringConversion);

    // The whole-text reading can succeed only where the prefix reading does. "12abc" in base 10
    // gives 12 by prefix, but must give 0 and a cleared flag here.
    const bool wholeOk = c.ok && c.whole;
    ok = !wholeOk;
    const T whole = fromWholeString<T>(String(c.text), &ok, c.base);
    EXPECT_EQ(ok, wholeOk) << "whole";
    EXPECT_EQ(whole, wholeOk ? static_cast<T>(c.value) : T(0)) << "whole";
    if (!wholeOk) {
        EXPECT_THROW(fromWholeString<T>(String(c.text), nullptr, c.base), BadStringConversion);
    }
}

// The diagnostic log's lines, kept in memory.
class KeptLines : public vorn::logging::LoggerPolicy {
public:
    // The vector stays the caller's and must live as long as the logger that holds this policy.
    explicit KeptLines(std::vector<std::string>* lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines->push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>* m_lines;
};

// Installs a logger that keeps its lines in memory, and takes it out again at the end of the
// scope. The logger is shared by the whole process, so two of these scopes must not overlap.
class LogScope {
public:
    LogScope() {
        vorn::logging::Logger::install(
            std::make_unique<vorn::logging::Logger>(std::make_unique<KeptLines>(&m_lines)));
    }
    // A destructor's body runs before the members are destroyed, so m_lines still exists while the
    // logger that points to it is being removed.
    ~LogScope() { vorn::logging::Logger::install(nullptr); }
    std::vector<std::string> lines() {
        // Flushing comes first so that lines the logger may still hold reach m_lines before the
        // copy is taken.
        vorn::logging::flush();
        return m_lines;
    }

private:
    std::vector<std::string> m_lines;
};

}  // namespace

// Base -1 asks for the base to be worked out from the text: "$1F", "0x1F" and "1Fh" all give 1 ·
// 16 + 15 = 31, and "b101" gives 5. A leading zero does not mean octal, so "017" is 17. A sign
// hides the prefix: "-0x10" is read as decimal and stops at the x with 0. Leading white space is
// refused here, though trailing white space is not.
TEST(FromString, DetectsBaseFromPrefixesAndSuffix) {
    const IntCase cases[] = {
        {"0x1F", -1, true, 31},          {"0X1f", -1, true, 31},          {"$1F", -1, true, 31},
        {"1Fh", -1, true, 31},           {"b101", -1, true, 5},           {"B101", -1, true, 5},
        {"0b101", -1, true, 5},          {"0B11", -1, true, 3},           {"-12", -1, true, -12},
        {"42", -1, true, 42},            {"017", -1, true, 17},
        // Only a lower-case h marks hexadecimal: "1FH" is decimal 1.
        {"1FH", -1, true, 1, false},     {"b2", -1, false, 0},            {"0x", -1, false, 0},
        {"$", -1, false, 0},             {"h", -1, false, 0},             {"abc", -1, false, 0},
        {" 12", -1, false, 0},           {"12 ", -1, true, 12},           {"0x1F ", -1, true, 31},
        {"12abc", -1, true, 12, false},  {"1,5", -1, true, 1, false},     {"0x1Fg", -1, true, 31, false},
        {"$1F 2", -1, true, 31, false},  {"b101x", -1, false, 0},         {"-0x10", -1, true, 0, false},
        {"7x", -1, true, 7, false},
    };
    for (const IntCase& c : cases) checkCase<int>(c);
}

// With the base given, leading white space and a plus sign are accepted, unlike in detection.
// Reading stops at the first character that is no digit of the base: "18" in octal gives 1, and
// "12xyz" in base 16 gives 0x12. Overflow is a failure even when other text follows, so
// "2147483648x" is refused, not cut short or clamped.
TEST(FromString, ReadsEachBaseUpToTheNumbersEnd) {
    const IntCase cases[] = {
        {"12abc", 10, true, 12, false}, {"  7", 10, true, 7},           {"+9", 10, true, 9},
        {" 7\t\n", 10, true, 7},        {"1,5", 10, true, 1, false},    {"1.5", 10, true, 1, false},
        {"10h", 10, true, 10, false},   {"7 x", 10, true, 7, false},    {"ffz", 16, true, 255, false},
        {"12xyz", 16, true, 0x12, false}, {"12ab ", 16, true, 0x12ab},
        {"-2147483648", 10, true, std::numeric_limits<int>::min()},
        {"2147483647", 10, true, std::numeric_limits<int>::max()},
        {"ff", 16, true, 255},          {"0xff", 16, true, 255},        {"17", 8, true, 15},
        {"18", 8, true, 1, false},      {"abc", 10, false, 0},          {"-", 10, false, 0},
        {"9", 8, false, 0},             {"g", 16, false, 0},            {"2147483648", 10, false, 0},
        {"-2147483649", 10, false, 0},  {"2147483648x", 10, false, 0},
    };
    for (const IntCase& c : cases) checkCase<int>(c);
}

TEST(FromString, RejectsValuesOutsideUnsignedAnd64BitRanges) {
    // A negative text is refused for an unsigned type instead of wrapping round, so "-1" does not
    // become 4294967295. "-0" passes because its value is in range.
    const IntCase unsignedCases[] = {
        {"4294967295", 10, true, 4294967295LL}, {"FFFFFFFF", 16, true, 0xFFFFFFFFLL},
        {"4294967296", 10, false, 0},           {"-1", 10, false, 0},
        {"-5", 16, false, 0},                   {"-0", 10, true, 0},
    };
    for (const IntCase& c : unsignedCases) checkCase<unsigned int>(c);

    // The last case is 2^32, which needs more than 32 bits, and so shows that base detection keeps
    // the full width of the target type.
    const IntCase int64Cases[] = {
        {"-9223372036854775808", 10, true, std::numeric_limits<int64_t>::min()},
        {"7FFFFFFFFFFFFFFF", 16, true, std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", 10, false, 0},
        {"$100000000", -1, true, 0x100000000LL},
    };
    for (const IntCase& c : int64Cases) checkCase<int64_t>(c);

    // 18446744073709551615 does not fit the int64_t value of an IntCase, so the top of the
    // uint64_t range is checked by hand, together with the first value beyond it.
    bool ok = false;
    EXPECT_EQ(fromString<uint64_t>(String("18446744073709551615"), &ok), std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(ok);
    EXPECT_EQ(fromString<uint64_t>(String("18446744073709551616"), &ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(fromString<uint64_t>(String("-1"), &ok), 0u);
    EXPECT_FALSE(ok);
}

TEST(FromString, BinaryReaderStopsAtSpaceAndRejectsOtherDigits) {
    // These strings are named variables because the tables below keep only their c_str() pointers;
    // temporaries would be gone before the loops run.
    const std::string zeros32(32, '0');
    const std::string ones31(31, '1');
    // Thirty-two ones make 2^32 - 1, which fits an unsigned int but not an int.
    const std::string ones32 = "1" + ones31;
    const std::string zeros32Then11 = zeros32 + "11";
    // A one followed by 33 zeros is 2^33, too wide for 32 bits. Digits count from the first one,
    // which is why zeros32Then11, just as long, still reads as 3.
    const std::string tooLong = "10" + zeros32;
    // Base 2 is stricter than the other bases: a character that is neither a binary digit nor
    // white space fails the reading, so "1x" is refused where "12abc" in base 10 gives 12. After
    // white space the rest is ignored, so "101 x" gives 5. A lone space counts as success with
    // value 0 by prefix, but not as a whole text.
    const IntCase intCases[] = {
        {"101", 2, true, 5},
        {"101 ", 2, true, 5},  // trailing space must not shift the bits
        {"11 01", 2, true, 3, false},
        {"101 x", 2, true, 5, false},
        {" ", 2, true, 0, false},
        {"102", 2, false, 0},
        {"1x", 2, false, 0},
        {ones31.c_str(), 2, true, std::numeric_limits<int>::max()},
        {ones32.c_str(), 2, false, 0},        // 32 significant bits do not fit an int
        {zeros32Then11.c_str(), 2, true, 3},  // leading zeros are free
    };
    for (const IntCase& c : intCases) checkCase<int>(c);

    const IntCase unsignedCases[] = {
        {ones32.c_str(), 2, true, 0xFFFFFFFFLL},
        {tooLong.c_str(), 2, false, 0},
    };
    for (const IntCase& c : unsignedCases) checkCase<unsigned int>(c);

    // White space ends the digits, so a text that starts with it reads none;
    // the whole reading takes white space around the digits.
    bool ok = false;
    EXPECT_EQ(fromString<int>(String(" 101"), &ok, 2), 0);
    EXPECT_TRUE(ok);
    // Same text as above: here the leading space is skipped and the digits give 4 + 1 = 5.
    EXPECT_EQ(fromWholeString<int>(String(" 101"), &ok, 2), 5);
    EXPECT_TRUE(ok);

    // The text stands for 2^63: the top bit of a uint64_t, and one more than the int64_t maximum,
    // so the signed reading must fail instead of turning negative.
    const std::string bits64 = "1" + std::string(63, '0');
    EXPECT_EQ(fromString<uint64_t>(String(bits64.c_str()), &ok, 2), uint64_t(1) << 63);
    EXPECT_TRUE(ok);
    EXPECT_EQ(fromString<int64_t>(String(bits64.c_str()), &ok, 2), 0);
    EXPECT_FALSE(ok);
}

// For these integer types an empty text is neither success nor failure: the result is 0, nothing
// is thrown and the flag is not written. A caller must therefore set the flag before the call.
// This comes before the base is looked at, since even the unknown base 7 goes through.
TEST(FromString, EmptyTextGivesZeroAndLeavesFlagUntouched) {
    for (int base : {-1, 2, 8, 10, 16, 7}) {
        SCOPED_TRACE(base);
        // Both starting values are needed: with one alone, a reading that wrote that same value
        // would go unnoticed.
        for (bool initial : {true, false}) {
            bool ok = initial;
            EXPECT_EQ(fromString<int>(String(), &ok, base), 0);
            EXPECT_EQ(fromString<uint64_t>(String(), &ok, base), 0u);
            EXPECT_EQ(ok, initial);
        }
        EXPECT_NO_THROW(fromString<int>(String(), nullptr, base));
    }
}

TEST(FromString, FailureMessagesNameTextAndType) {
    struct MessageCase {
        // Each call passes a null flag or leaves it out, which selects the throwing form.
        std::function<void()> convert;
        const char* message;
    };
    // The messages are compared in full, so their wording is fixed, including "__int64" for the
    // 64-bit types. When base detection finds no base, the message gives base 0 and an empty text
    // instead of the text passed in. toBool reports its failure as a conversion to int.
    const MessageCase cases[] = {
        {[] { fromString<int>(String("abc"), nullptr, 10); }, "Converting: \"abc\" to type: int"},
        {[] { fromString<unsigned int>(String("x"), nullptr); }, "Converting: \"x\" to type: unsigned int"},
        {[] { fromString<int64_t>(String("x"), nullptr); }, "Converting: \"x\" to type: __int64"},
        {[] { fromString<uint64_t>(String("x"), nullptr); }, "Converting: \"x\" to type: unsigned __int64"},
        {[] { fromString<bool>(String("true")); }, "Converting: \"true\" to type: bool"},
        {[] { fromString<float>(String("x")); }, "Converting: \"x\" to type: float"},
        {[] { fromString<double>(String("x")); }, "Converting: \"x\" to type: double"},
        {[] { fromString<int>(String("102"), nullptr, 2); }, "Converting: \"102\" to type: int"},
        {[] { fromString<int>(String("12"), nullptr, 7); }, "Unknown base (7) for conversion of \"12\""},
        {[] { fromString<int>(String("abc"), nullptr, -1); }, "Unknown base (0) for conversion of \"\""},
        {[] { toBool(String("maybe")); }, "Converting: \"maybe\" to type: int"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.convert();
            // Records the failure without leaving the loop, so the remaining messages are still
            // checked. An exception of another type is not caught here and ends the test.
            ADD_FAILURE() << "no exception";
        } catch (const BadStringConversion& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.message(), String(c.message));
        }
    }
}

// With a flag, an unknown base gives 0 and a cleared flag where the null form throws. "abc" with
// detection fails in the same way, as no base is found for it.
TEST(FromString, UnknownBaseWithFlagReportsFailureQuietly) {
    bool ok = true;
    EXPECT_EQ(fromString<int>(String("12"), &ok, 7), 0);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(fromString<int>(String("abc"), &ok, -1), 0);
    EXPECT_FALSE(ok);
}

// Only the numbers 0 and 1 are taken: "2", "-1" and the word "true" fail, though toBool accepts
// all but a few such texts. An empty text clears the flag here, unlike in the integer readings.
TEST(FromString, BoolReadsOnlyZeroAndOne) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    const Case cases[] = {{"1", true, true},     {"0", true, false},  {" 1", true, true},
                          {"true", false, false}, {"2", false, false}, {"", false, false},
                          {"-1", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = !c.ok;
        EXPECT_EQ(fromString<bool>(String(c.text), &ok), c.value);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(FromString, RealsUseDotRejectOverflowAndStopWhereTheNumberEnds) {
    // whole: whether the whole-text reading gives the same; it refuses the
    // text otherwise.
    struct Case {
        const char* text;
        bool ok;
        double value;
        bool whole;
    };
    // The decimal point is a dot, so "3,5" ends at the comma with 3. Hexadecimal is not read:
    // "0x10" gives the 0 before the x. An empty text is a failure for reals, and "1e999" fails
    // instead of giving infinity.
    const Case cases[] = {
        {"1.5", true, 1.5, true},        {" -2.25e3", true, -2250.0, true}, {"3,5", true, 3.0, false},
        {".5x", true, 0.5, false},       {"abc", false, 0.0, false},        {"1e999", false, 0.0, false},
        {"", false, 0.0, false},         {" 1.5 ", true, 1.5, true},        {"\t-2e3\n", true, -2000.0, true},
        {"12abc", true, 12.0, false},    {"100abc", true, 100.0, false},    {"1.5.2", true, 1.5, false},
        {"1e3x", true, 1000.0, false},   {"2 3", true, 2.0, false},         {"0x10", true, 0.0, false},
        {"10h", true, 10.0, false},      {"+4", true, 4.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = !c.ok;
        EXPECT_EQ(fromString<double>(String(c.text), &ok), c.value);
        EXPECT_EQ(ok, c.ok);
        ok = !c.ok;
        // The same table serves float: its values are exact in both types or zero, so plain
        // equality is enough.
        EXPECT_EQ(fromString<float>(String(c.text), &ok), static_cast<float>(c.value));
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_THROW(fromString<double>(String(c.text)), BadStringConversion);
        }

        const bool wholeOk = c.ok && c.whole;
        ok = !wholeOk;
        EXPECT_EQ(fromWholeString<double>(String(c.text), &ok), wholeOk ? c.value : 0.0);
        EXPECT_EQ(ok, wholeOk);
        ok = !wholeOk;
        EXPECT_EQ(fromWholeString<float>(String(c.text), &ok), wholeOk ? static_cast<float>(c.value) : 0.0f);
        EXPECT_EQ(ok, wholeOk);
        if (!wholeOk) {
            EXPECT_THROW(fromWholeString<double>(String(c.text)), BadStringConversion);
        }
    }
    // 1e39 fits a double but lies beyond the float maximum of about 3.4e38, so this overflow needs
    // a check for float alone.
    bool ok = true;
    EXPECT_EQ(fromString<float>(String("1e39"), &ok), 0.0f);
    EXPECT_FALSE(ok);
}

// What a classic-locale stream reads from the text: the value, or nothing;
// with whole, nothing also when it leaves more than trailing white space.
template <class T>
std::optional<T> streamReading(const char* text, bool whole) {
    // The classic locale is set on the stream itself, so a changed global locale cannot alter the
    // decimal point or digit grouping.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    if constexpr (std::is_same_v<T, bool>) in >> std::dec >> std::noboolalpha;
    T value{};
    in >> value;
    // Checked before the value is used, because a failed extraction may still store something,
    // such as the type's largest value on overflow.
    if (in.fail()) return std::nullopt;
    // "12" has already reached the end while its digits were read. "12 " stops at the space, and
    // skipping white space then reaches the end. "12abc" stops at the a, is still not at the end,
    // and so counts as no whole reading.
    if (whole && !in.eof()) in >> std::ws;
    if (whole && !in.eof()) return std::nullopt;
    return value;
}

// Declared ahead because the helper below calls it before its definition, and its plain arguments
// would not let the compiler find it later, when the template is instantiated.
template <class T>
void expectReadAsTheStreamDoes(const char* text, bool whole);

template <class T>
void expectReadBothWaysAsTheStreamDoes(const char* text) {
    expectReadAsTheStreamDoes<T>(text, false);
    expectReadAsTheStreamDoes<T>(text, true);
}

template <class T>
void expectReadAsTheStreamDoes(const char* text, bool whole) {
    SCOPED_TRACE(testing::Message() << "text '" << text << "' as " << typeid(T).name() << (whole ? " whole" : ""));
    const std::optional<T> expected = streamReading<T>(text, whole);
    // Starts opposite to the stream's outcome, so a flag left unwritten shows as a mismatch.
    bool ok = !expected;
    T value{};
    // Integers are given base 10, matching the stream's default: "0x1F" then reads as 0 in both
    // instead of 31. bool is an integral type too, but is read without a base and so takes the
    // other branch.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
        value = whole ? fromWholeString<T>(String(text), &ok, 10) : fromString<T>(String(text), &ok, 10);
    else
        value = whole ? fromWholeString<T>(String(text), &ok) : fromString<T>(String(text), &ok);
    // Ends this helper on a mismatch; past it, ok and expected agree, and a value exists unless
    // both refused the text.
    ASSERT_EQ(ok, expected.has_value());
    if (!expected) return;
    if constexpr (std::is_floating_point_v<T>) {
        // Bit for bit: the sign of a zero and the last digit count.
        EXPECT_EQ(std::memcmp(&value, &*expected, sizeof value), 0) << value << " against " << *expected;
    } else {
        EXPECT_EQ(value, *expected);
    }
}

TEST(FromString, PlainDecimalsReadExactlyAsTheStreamReadsThem) {
    // Texts the direct reading takes, texts at its edges that go the
    // stream's way (overflow, subnormals, signs, spaces, trailing text),
    // and texts neither reads.
    const char* const reals[] = {"0",        "-0",       "1",         "-1.5",      "3.14159265358979323846",
                                 "0.1",      "123456789012345678901234567890", "1e308",     "1.7976931348623157e308",
                                 "1e309",    "-1e309",   "2.2250738585072014e-308",    "4.9e-324",  "1e-400",
                                 "1.e5",     "1.5E+3",   "7e-2",      "+2",        " 2",        "2 ",
                                 "1.5x",     "1e",       "1e+",       "-",         ".5",        "5.",
                                 "0x1p3",    "inf",      "nan",       "00012.50",  "1e39",      "3.4028235e38",
                                 "1.17549435e-38",       "1e-45"};
    // Running each text in both types moves the edges: 1e39 overflows only in float, and 1e-45 is
    // an ordinary double but a subnormal float.
    for (const char* text : reals) {
        expectReadBothWaysAsTheStreamDoes<double>(text);
        expectReadBothWaysAsTheStreamDoes<float>(text);
    }
    // The values sit on both sides of the limits of the four integer types, so a text may be read
    // in one type and refused in another. "\xA0" and "5" are separate literals because a
    // hexadecimal escape would otherwise take in the 5 as a further digit.
    const char* const integers[] = {"0",           "-0",          "7",          "-7",         "007",
                                    "2147483647",  "2147483648",  "-2147483648", "-2147483649", "4294967295",
                                    "4294967296",  "9223372036854775807",      "9223372036854775808",
                                    "-9223372036854775808",       "18446744073709551615", "18446744073709551616",
                                    "12abc",       "+3",          " 3",          "1.5",        "-",
                                    // Texts that cannot start a number, and the white space the
                                    // stream skips before one.
                                    "undefined",   "x1",          "0x1F",        " \t\r\n\v\f4", "\v4",  
                                    "   ",         "+",           "+-1",         "\xA0" "5",   "_9",
                                    ".5"};
    for (const char* text : integers) {
        expectReadBothWaysAsTheStreamDoes<int>(text);
        expectReadBothWaysAsTheStreamDoes<int64_t>(text);
        // The stream turns "-7" into a large unsigned value, which the
        // reading refuses (see above): only texts without a sign here.
        if (text[0] != '-') {
            expectReadBothWaysAsTheStreamDoes<unsigned int>(text);
            expectReadBothWaysAsTheStreamDoes<uint64_t>(text);
        }
    }
    // Signs can stay in this list, as both sides refuse "-1" for bool. "01" is read as the number
    // 1, and "0,5" stops at the comma with false.
    for (const char* text : {"0", "1", "2", "01", "-1", "10", " 1", "1 ", "1x", "0,5"})
        expectReadBothWaysAsTheStreamDoes<bool>(text);
}

TEST(ToBool, ReadsWordsThenNumbers) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    // Words match in any case and with white space around them, but only as complete words: "Ye"
    // and "yess" fail. Other texts are read as a number by prefix, where any value but zero is
    // true, so "-3" and "1abc" give true and "0x" gives false. An empty text is a successful false
    // that sets the flag, unlike the integer reading, which leaves it alone.
    const Case cases[] = {
        {"true", true, true},   {" Yes ", true, true}, {"T", true, true},      {"y", true, true},
        {"FALSE", true, false}, {"N", true, false},    {"\tno\n", true, false}, {"f", true, false},
        {"1", true, true},      {"0", true, false},    {"2", true, true},       {"-3", true, true},
        {"maybe", false, false}, {"yess", false, false}, {"on", false, false},
        {"  TRUE\t", true, true}, {"Ye", false, false},   {"", true, false},       {"undefined", false, false},
        {"1abc", true, true},   {"0x", true, false},   {"1 ", true, true},      {"2 b", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = !c.ok;
        EXPECT_EQ(toBool(String(c.text), &ok), c.value);
        EXPECT_EQ(ok, c.ok);
        if (c.ok)
            EXPECT_EQ(toBool(String(c.text)), c.value);
        else
            EXPECT_THROW(toBool(String(c.text)), BadStringConversion);
    }
}

TEST(ToBool, TheWholeTextReadingTakesWordsAndWholeNumbersOnly) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    // The words are the same, but a number must now fill the text: "1abc" and "0x", which toBool
    // takes, are refused. White space around a number still passes, as "1 " shows.
    const Case cases[] = {
        {" Yes ", true, true}, {"N", true, false},   {"2", true, true},     {"1 ", true, true},
        {"0", true, false},    {"1abc", false, false}, {"0x", false, false}, {"2 b", false, false},
        {"1,5", false, false}, {"maybe", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = !c.ok;
        EXPECT_EQ(toBoolWhole(String(c.text), &ok), c.value);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_THROW(toBoolWhole(String(c.text)), BadStringConversion);
        }
    }
}

// A NUL inside a text ends it for the C library and the stream: the whole
// reading refuses such a text in every type and base, where the prefix
// reading takes the number before it.
TEST(FromString, TheWholeTextReadingRefusesATextWithANul) {
    // The text is built with its length given, since a constructor taking only a pointer could not
    // know that characters follow the NUL. With an empty second part the NUL itself is the last
    // character, so "5" becomes a text of length two.
    const auto withNul = [](const wchar_t* before, const wchar_t* after) {
        std::wstring text(before);
        text.push_back(L'\0');
        text += after;
        return String(text.data(), text.size());
    };
    struct Case {
        String text;
        int base;
        // The number in front of the NUL, which the prefix reading must still return.
        int64_t prefix;
    };
    const Case cases[] = {
        {withNul(L"5", L"junk"), 10, 5},  {withNul(L"5", L""), 10, 5},     {withNul(L" 12", L"3"), 10, 12},
        {withNul(L"0x1F", L"0"), -1, 31}, {withNul(L"-7", L"x"), 10, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.utf8_string());
        bool ok = true;
        EXPECT_EQ(fromWholeString<int>(c.text, &ok, c.base), 0);
        EXPECT_FALSE(ok);
        ok = true;
        fromWholeString<int64_t>(c.text, &ok, c.base);
        EXPECT_FALSE(ok);
        // "-7" is left out for the unsigned type: it would be refused for its sign, which says
        // nothing about the NUL.
        if (c.prefix >= 0) {
            ok = true;
            fromWholeString<uint64_t>(c.text, &ok, c.base);
            EXPECT_FALSE(ok);
        }
        EXPECT_THROW(fromWholeString<int>(c.text, nullptr, c.base), BadStringConversion);
        ok = false;
        EXPECT_EQ(fromString<int64_t>(c.text, &ok, c.base), c.prefix) << "the prefix reading";
        EXPECT_TRUE(ok);
    }
    // The cases that bear on the NUL are those readable without it: "2.5" and "1" as reals, and
    // "1" as a bool. A pairing such as "true" as a double would be refused in any case.
    for (const String& text : {withNul(L"2.5", L"junk"), withNul(L"1", L""), withNul(L"true", L"")}) {
        SCOPED_TRACE(text.utf8_string());
        bool ok = true;
        fromWholeString<double>(text, &ok);
        EXPECT_FALSE(ok);
        ok = true;
        fromWholeString<float>(text, &ok);
        EXPECT_FALSE(ok);
        ok = true;
        fromWholeString<bool>(text, &ok);
        EXPECT_FALSE(ok);
        ok = true;
        toBoolWhole(text, &ok);
        EXPECT_FALSE(ok);
    }
}

// A number read by prefix from a named document notes, once for the
// document, the text whose end was ignored and the document's name; texts
// wholly numbers, failures and whole-text readings note nothing.
TEST(FromString, IgnoredCharactersAreNotedOncePerDocument) {
    // Installed before the first reading, so that even a note written too early would be caught.
    LogScope log;
    // The flag belongs to the caller and outlives each NumberTextSource scope; this is how a
    // second scope for the same document knows that the note was already written.
    bool definitionNoted = false;
    const String definition(L"/defs/engine.vyn");
    {
        vorn::NumberTextSource source(definition, definitionNoted);
        EXPECT_EQ(fromString<int>(String(L"16"), nullptr, 10), 16);
        EXPECT_EQ(fromWholeString<int>(String(L"16 "), nullptr, 10), 16);
        bool ok = true;
        fromWholeString<int>(String(L"16mm"), &ok, 10);
        EXPECT_FALSE(ok);
        fromString<int>(String(L"abc"), &ok, 10);
        EXPECT_FALSE(ok);
        // So far the texts were wholly numbers, read as whole texts, or not readable at all; none
        // of these may use up the document's single note.
        EXPECT_TRUE(log.lines().empty());
        // Reading "1.0" as an int stops at the dot and writes the note. The two readings after it
        // also leave text over, but stay silent because the flag is now set.
        EXPECT_EQ(fromString<int>(String(L"1.0"), nullptr, 10), 1);
        EXPECT_EQ(fromString<double>(String(L"2.5 V"), nullptr), 2.5);
        EXPECT_TRUE(toBool(String(L"1 (on)")));
    }
    {
        // The same document read again in another scope is not noted again.
        vorn::NumberTextSource source(definition, definitionNoted);
        EXPECT_EQ(fromString<int>(String(L"7x"), nullptr, -1), 7);
    }
    bool layoutNoted = false;
    {
        const String layout(L"/layouts/main.xml");
        vorn::NumberTextSource source(layout, layoutNoted);
        // Must still be false at the end, as the unnamed scope passes the note outwards and the
        // outer scope's flag is the one that gets set.
        bool memoryNoted = false;
        const String unnamed;
        // A scope without a name leaves the note to the named one around it.
        vorn::NumberTextSource inner(unnamed, memoryNoted);
        EXPECT_EQ(fromString<int>(String(L"101 x"), nullptr, 2), 5);
        EXPECT_FALSE(memoryNoted);
    }
    // Outside any scope nothing is noted.
    EXPECT_EQ(fromString<int>(String(L"12abc"), nullptr, 10), 12);

    const std::vector<std::string> lines = log.lines();
    // Six prefix readings above left characters over, yet two lines are expected: one for each
    // named document. Stopping here on a wrong count keeps the indexing below within bounds.
    ASSERT_EQ(lines.size(), 2u);
    // Searched for as parts of the line, so whatever else the logger puts on it does not matter.
    EXPECT_NE(lines[0].find("<Warning>"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Reading \"/defs/engine.vyn\": characters after the number in \"1.0\" were ignored"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("Reading \"/layouts/main.xml\": characters after the number in \"101 x\" were ignored"),
              std::string::npos)
        << lines[1];
    EXPECT_TRUE(definitionNoted);
    EXPECT_TRUE(layoutNoted);
}

// Limits are checked from both sides: the last value that fits must pass unchanged, and the next
// one must throw. With a plain cast, 256 would become 0 as an unsigned char, and -1 would become
// 4294967295 as an unsigned int.
TEST(NarrowCast, AcceptsValuesInRangeAndRefusesOthers) {
    EXPECT_EQ(narrow_cast<unsigned int>(int64_t(4294967295LL)), 4294967295u);
    EXPECT_EQ(narrow_cast<unsigned int>(int64_t(0)), 0u);
    EXPECT_THROW(narrow_cast<unsigned int>(int64_t(4294967296LL)), narrow_cast_error);
    EXPECT_THROW(narrow_cast<unsigned int>(int64_t(-1)), narrow_cast_error);
    EXPECT_EQ(narrow_cast<unsigned char>(static_cast<unsigned short>(255)), 255);
    EXPECT_THROW(narrow_cast<unsigned char>(static_cast<unsigned short>(256)), narrow_cast_error);
    EXPECT_EQ(narrow_cast<int>(uint64_t(2147483647)), 2147483647);
    EXPECT_THROW(narrow_cast<int>(uint64_t(2147483648u)), narrow_cast_error);
    // The two 64-bit types have the same size, so comparing sizes would not reveal this loss: a
    // plain cast gives -1 here, and the largest uint64_t in the next line.
    EXPECT_THROW(narrow_cast<int64_t>(std::numeric_limits<uint64_t>::max()), narrow_cast_error);
    EXPECT_THROW(narrow_cast<uint64_t>(int64_t(-1)), narrow_cast_error);

    EXPECT_EQ(narrow_cast<int>(-2147483648.0), std::numeric_limits<int>::min());
    EXPECT_EQ(narrow_cast<int>(2147483647.0), std::numeric_limits<int>::max());
    // A fraction within the range is cut towards zero, not rounded: -7.9 gives -7, not -8.
    EXPECT_EQ(narrow_cast<int>(-7.9), -7);
    EXPECT_THROW(narrow_cast<int>(2147483648.0), narrow_cast_error);
    // The range is tested before the fraction is dropped. Cutting first would give 2147483647,
    // which fits, yet the value is refused. -0.5 to unsigned, further down, is refused in the same
    // way although it would cut to 0.
    EXPECT_THROW(narrow_cast<int>(2147483647.5), narrow_cast_error);
    EXPECT_THROW(narrow_cast<int>(-2147483649.0), narrow_cast_error);
    // NaN compares false with everything, so a check that only looks for values too small or too
    // large would let it through.
    EXPECT_THROW(narrow_cast<int>(std::nan("")), narrow_cast_error);
    // This is 2^63, one above the int64_t maximum. That maximum has no exact double and rounds up
    // to 2^63, so a comparison with the converted maximum would not catch it. The lower limit,
    // -2^63, is exact and must pass.
    EXPECT_THROW(narrow_cast<int64_t>(9223372036854775808.0), narrow_cast_error);
    EXPECT_EQ(narrow_cast<int64_t>(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
    EXPECT_THROW(narrow_cast<unsigned int>(-0.5), narrow_cast_error);

    EXPECT_TRUE(narrow_cast<bool>(1.0));
    EXPECT_FALSE(narrow_cast<bool>(0.0));
    // bool has the range 0 to 1 here, so 2.0 is refused and not taken as true, as a plain
    // conversion would do.
    EXPECT_THROW(narrow_cast<bool>(2.0), narrow_cast_error);
    EXPECT_THROW(narrow_cast<bool>(-1.0), narrow_cast_error);

    EXPECT_EQ(narrow_cast<float>(1.5), 1.5f);
    // 1e300 is finite as a double but far beyond the float maximum of about 3.4e38.
    EXPECT_THROW(narrow_cast<float>(1e300), narrow_cast_error);
}

TEST(NarrowCast, ErrorNamesBothTypes) {
    try {
        narrow_cast<unsigned int>(int64_t(-1));
        // Reached only when the cast did not throw; it records the failure and leaves the test.
        FAIL() << "no exception";
    } catch (const narrow_cast_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("narrow_cast"), std::string::npos) << what;
        EXPECT_NE(what.find("unsigned int"), std::string::npos) << what;
        // "long int" is how GCC spells int64_t on 64-bit Linux, so this check depends on compiler
        // and platform, unlike the fixed "__int64" in the string conversion messages.
        EXPECT_NE(what.find("long int"), std::string::npos) << what;
        EXPECT_TRUE(what.ends_with("] failed")) << what;
    }
}

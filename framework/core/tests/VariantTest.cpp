/*
 * Pins down what Variant does, through hand-written tables of cases: conversion to text, numbers
 * and bytes, comparison, ownership of maps and arrays, map keys, and JSON written and read. The
 * tests share no state, just the small builders for maps, arrays and icons. Several JSON tests
 * read a text twice, the second time with a line comment appended, which sends it to the
 * character-driven reader, and expect the same outcome from both. Success flags are mostly preset
 * to the opposite of the expected result, so that a call which never sets its flag is noticed.
 */
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

// The GUI layer's icon value: a name and a shared source. The variant holds
// icons without knowing their type; this stand-in, boxed as the Icon kind as
// the GUI layer's icon is, lets the tests put one in.
namespace {
// A default-constructed icon has an empty name, which is also what the tests expect when an icon
// is asked of a variant that holds none.
class StandInIcon {
public:
    StandInIcon() = default;
    explicit StandInIcon(const char* name) : m_name(name) {}
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};
}  // namespace

// Has to come before icon() below, where the first icon is boxed: a specialisation declared after
// the template has been used for that type is ill-formed.
template <>
struct vorn::VariantObjectKind<StandInIcon> {
    static constexpr vorn::Variant::Type type = vorn::Variant::Icon;
};

using namespace vorn;

namespace {

// Entries pass through an initialiser list, so they are copied into the map, and of two equal keys
// the first is kept.
Variant map(std::initializer_list<std::pair<const String, Variant>> entries) { return Variant(VariantMap(entries)); }
Variant array(std::initializer_list<Variant> elements) { return Variant(VariantArray(elements)); }
Variant icon() { return Variant(StandInIcon("save")); }


}  // namespace

// Neither kind has text: toString gives an empty string and clears the flag without throwing. Null
// equals Null and sorts below the number 0.
TEST(Variant, DefaultIsNullAndEmptyHasNoText) {
    Variant v;
    EXPECT_EQ(v.type(), Variant::Null);
    EXPECT_EQ(Variant::empty().type(), Variant::Empty);
    for (const Variant& x : {Variant(), Variant::empty()}) {
        bool ok = true;
        EXPECT_TRUE(x.toString(&ok).isEmpty());
        EXPECT_FALSE(ok);
    }
    EXPECT_TRUE(Variant() == Variant());
    EXPECT_TRUE(Variant() < Variant(int32_t(0)));
    EXPECT_EQ(Variant::compare(Variant(int32_t(0)), Variant()), 1);
    EXPECT_EQ(Variant::dateTimePlaceholder().toString(), String(L"%datetime%"));
}

// Text carries six significant digits, so 1234567.5 becomes 1.23457e+06 and the sign of -0.0 is
// lost. It is no way to store a double; JSON keeps the digits needed to read the same value back.
// hex16 writes bare digits, while a CanId has the 0x prefix.
TEST(Variant, TextOfNumbers) {
    struct Case {
        Variant value;
        const wchar_t* text;
    } cases[] = {
        {Variant(2.0), L"2"},
        {Variant(2.5), L"2.5"},
        {Variant(1234567.5), L"1.23457e+06"},
        {Variant(-0.0), L"0"},
        {Variant(1.0 / 3.0), L"0.333333"},
        {Variant(0.0000001), L"1e-07"},
        {Variant(0.1f), L"0.1"},
        {Variant(true), L"1"},
        {Variant(int32_t(-42)), L"-42"},
        {Variant(uint32_t(4000000000u)), L"4000000000"},
        {Variant(int64_t(INT64_MIN)), L"-9223372036854775808"},
        {Variant(uint64_t(UINT64_MAX)), L"18446744073709551615"},
        {Variant::hex15(0), L"0"},
        {Variant::hex16(0xBEEF), L"BEEF"},
        {Variant(CanId(0x20001B59)), L"0x20001B59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        EXPECT_EQ(c.value.toString(&ok), String(c.text));
        EXPECT_TRUE(ok);
    }
}

// The fourth member leads in the text and in the number: {0x11, 0x22, 0x33, 0x44} gives #44112233
// and 0x44112233.
TEST(Variant, ColourTextAndParsing) {
    const ColourRgba colour{0x11, 0x22, 0x33, 0x44};
    const Variant v(colour);
    EXPECT_EQ(v.toString(), String(L"#44112233"));
    EXPECT_EQ(v.toUInt(), 0x44112233u);
    EXPECT_EQ(Variant(String(L"#44112233")).toColour(), colour);
    // Text after the eight digits is ignored, but the # is required: without it, or with no digits
    // after it, the result is the default colour.
    EXPECT_EQ(Variant(std::string("#44112233zz")).toColour(), colour);
    EXPECT_EQ(Variant(String(L"112233")).toColour(), ColourRgba{});
    EXPECT_EQ(Variant(String(L"#")).toColour(), ColourRgba{});
    EXPECT_EQ(Variant(uint32_t(0x44112233)).toColour(), colour);
    bool ok = true;
    // A colour converts to an unsigned number but not to a bool, which gives false and clears the
    // flag.
    EXPECT_FALSE(v.toBool(&ok));
    EXPECT_FALSE(ok);
}

TEST(Variant, CanIdTextReadsBack) {
    const Variant v(CanId(0x20001B59));
    EXPECT_EQ(Variant(v.toString()).toCanId(), CanId(0x20001B59));
    EXPECT_EQ(Variant(uint32_t(0x7FF)).toCanId(), CanId(0x7FF));
    // The fraction is dropped, not rounded.
    EXPECT_EQ(Variant(123.9).toCanId(), CanId(123));
    // Text that is no number gives identifier 0 here without an exception, unlike toInt, which
    // throws for such text when no flag is passed.
    EXPECT_EQ(Variant(String(L"junk")).toCanId(), CanId(0));
    EXPECT_EQ(Variant().toCanId(), CanId(0));
}

// The flag decides how a bad text is reported. With one, the result is 0 and the flag is cleared;
// without one, BadStringConversion is thrown.
TEST(Variant, TextToNumberReportsOrThrows) {
    bool ok = false;
    EXPECT_EQ(Variant(String(L"12")).toInt(&ok), 12);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Variant(String(L"0x1F")).toUInt(&ok), 31u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Variant(String(L"x")).toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_THROW(Variant(String(L"x")).toInt(), BadStringConversion);
    EXPECT_THROW(Variant(String(L"x")).toInt64(), BadStringConversion);
    EXPECT_EQ(Variant(std::string("-7")).toInt64(), -7);
    EXPECT_DOUBLE_EQ(Variant(String(L"2.5")).toDouble(&ok), 2.5);
    // Spaces around the word and its capital letter do not matter.
    EXPECT_TRUE(Variant(String(L" Yes ")).toBool(&ok));
    EXPECT_TRUE(ok);
    // Bytes hold ANSI text up to their first NUL.
    EXPECT_EQ(Variant(std::vector<uint8_t>{'4', '2', 0, '9'}).toInt(&ok), 42);
    // Bytes without a NUL are read to their end, so no terminator is needed.
    EXPECT_EQ(Variant(std::vector<uint8_t>{'5'}).toInt(&ok), 5);
}

// Two groups of kinds give 0 without throwing, but report it differently. Icon, Empty and hex15
// clear the flag, maps and arrays do not.
TEST(Variant, KindsWithoutNumbers) {
    for (const Variant& v : {map({{L"a", Variant(int32_t(1))}}), array({Variant(true)})}) {
        // Stays true through the three number conversions, so a caller cannot tell from the flag
        // that the 0 came from a map or an array. Only toBool clears it.
        bool ok = true;
        EXPECT_EQ(v.toInt(&ok), 0);
        EXPECT_EQ(v.toUInt(&ok), 0u);
        EXPECT_EQ(v.toDouble(&ok), 0.0);
        EXPECT_TRUE(ok) << "maps and arrays leave the flag alone";
        EXPECT_FALSE(v.toBool(&ok));
        EXPECT_FALSE(ok);
        EXPECT_EQ(v.toFloat(), 0.0f);
    }
    for (const Variant& v : {icon(), Variant::empty(), Variant::hex15(5)}) {
        bool ok = true;
        EXPECT_EQ(v.toInt(&ok), 0);
        EXPECT_FALSE(ok);
        ok = true;
        EXPECT_EQ(v.toDouble(&ok), 0.0);
        EXPECT_FALSE(ok);
        // No flag is passed here, and still nothing is thrown: the exception belongs to text that
        // is no number.
        EXPECT_EQ(v.toInt64(), 0);
        EXPECT_EQ(v.toUInt64(), 0u);
    }
}

// A double outside the target's range gives the type's smallest value for the signed types, as the
// x86 conversion instructions do. NaN does the same.
TEST(Variant, FloatingConversionsTruncateLikeTheProcessor) {
    // 3e9 is above INT32_MAX, 2147483647, but within a uint32_t, so the next line gives it
    // exactly.
    EXPECT_EQ(Variant(3e9).toInt(), INT32_MIN);
    EXPECT_EQ(Variant(3e9).toUInt(), 3000000000u);
    // Negative numbers wrap: -1 modulo 2^32 is 0xFFFFFFFF.
    EXPECT_EQ(Variant(-1.0).toUInt(), 0xFFFFFFFFu);
    EXPECT_EQ(Variant(-2.9).toInt(), -2);
    EXPECT_EQ(Variant(std::nan("")).toInt(), INT32_MIN);
    EXPECT_EQ(Variant(1e30).toInt64(), INT64_MIN);
    EXPECT_EQ(Variant(1.8e19).toUInt64(), 18000000000000000000u);
    EXPECT_EQ(Variant(int32_t(-1)).toUInt64(), UINT64_MAX);
    // Between integers the low 32 bits are kept: 0x100000005 becomes 5.
    EXPECT_EQ(Variant(int64_t(0x100000005)).toInt(), 5);
    EXPECT_TRUE(Variant(std::nan("")).toBool());
    EXPECT_FLOAT_EQ(Variant(0.1).toFloat(), 0.1f);
}

// compare orders integers by their mathematical value across signedness, so -1 is below an
// unsigned 1. Equality follows a different rule for mixed signs, shown further down.
TEST(Variant, ComparesNumbersBySignedness) {
    EXPECT_EQ(Variant::compare(Variant(int32_t(-1)), Variant(uint32_t(1))), -1);
    EXPECT_EQ(Variant::compare(Variant(uint64_t(UINT64_MAX)), Variant(int64_t(INT64_MAX))), 1);
    EXPECT_EQ(Variant::compare(Variant(true), Variant(int32_t(1))), 0);
    EXPECT_EQ(Variant::compare(Variant(2.5), Variant(int32_t(2))), 1);
    // NaN compares as greater than a number, yet equals nothing, itself included. Code that sorts
    // or searches doubles has to expect this.
    EXPECT_EQ(Variant::compare(Variant(std::nan("")), Variant(1.0)), 1);
    EXPECT_FALSE(Variant(std::nan("")) == Variant(std::nan("")));
    // Equality compares the 64-bit patterns: -1 and UINT64_MAX both have all bits set.
    EXPECT_TRUE(Variant(int64_t(-1)) == Variant(uint64_t(UINT64_MAX)));
    // Widened to 64 bits, the signed -1 becomes 0xFFFFFFFFFFFFFFFF while the unsigned value stays
    // 0x00000000FFFFFFFF, so these two differ.
    EXPECT_FALSE(Variant(int32_t(-1)) == Variant(uint32_t(0xFFFFFFFF)));
    EXPECT_TRUE(Variant(1.0f) == Variant(int32_t(1)));
}

// When one side is text, the other is turned into text as well. The order is then that of
// characters, not of numbers.
TEST(Variant, ComparesTextsAndMixedKindsByText) {
    EXPECT_TRUE(Variant(String(L"5")) == Variant(int32_t(5)));
    // The texts are "10" and "9", and 1 comes before 9, so 10 sorts first.
    EXPECT_EQ(Variant::compare(Variant(String(L"10")), Variant(int32_t(9))), -1);
    EXPECT_EQ(Variant::compare(Variant(String(L"ab")), Variant(std::string("abc"))), -1);
    // Narrow text is taken as UTF-8: the two bytes C3 A9 are the one character U+00E9.
    EXPECT_TRUE(Variant(String(L"\u00E9")) == Variant(std::string("\xC3\xA9")));
    // Ordinal UTF-16 order puts supplementary characters below U+E000..U+FFFF.
    EXPECT_EQ(Variant::compare(Variant(String(L"\U0001F600")), Variant(String(L"\uFF01"))), -1);
    EXPECT_TRUE(Variant(CanId(0x10)) == Variant(String(L"0x10")));
    // Two Empty values cannot be compared and throw, although two Null values compare as equal.
    EXPECT_THROW(Variant::compare(Variant::empty(), Variant::empty()), ComparisonException);
}

// A result of 0 from compare does not mean equal for colours: compare skips the fourth member,
// while == takes it into account.
TEST(Variant, ComparesColoursIgnoringAlpha) {
    const Variant red(ColourRgba{0xFF, 0, 0, 0xFF});
    const Variant blue(ColourRgba{0, 0, 0x01, 0});
    // The third member outweighs the first, as if the colours were the numbers 0x0000FF and
    // 0x010000.
    EXPECT_EQ(Variant::compare(red, blue), -1);
    EXPECT_EQ(Variant::compare(Variant(ColourRgba{1, 2, 3, 4}), Variant(ColourRgba{1, 2, 3, 9})), 0);
    EXPECT_FALSE(Variant(ColourRgba{1, 2, 3, 4}) == Variant(ColourRgba{1, 2, 3, 9}));
}

// Elements are compared in turn and the first difference decides. When one container is the
// beginning of the other, the shorter one is lower.
TEST(Variant, ComparesContainersElementwise) {
    const Variant a1 = map({{L"a", Variant(int32_t(1))}});
    const Variant a1b2 = map({{L"a", Variant(int32_t(1))}, {L"b", Variant(int32_t(2))}});
    EXPECT_EQ(Variant::compare(a1, a1b2), -1);
    EXPECT_EQ(Variant::compare(a1b2, a1), 1);
    EXPECT_EQ(Variant::compare(a1b2, a1b2), 0);
    EXPECT_EQ(Variant::compare(array({Variant(int32_t(1)), Variant(int32_t(2))}), array({Variant(int32_t(1))})), 1);
    EXPECT_EQ(Variant::compare(array({Variant(int32_t(1))}), array({Variant(int32_t(2))})), -1);
    EXPECT_TRUE(a1b2 == Variant(a1b2));
    EXPECT_FALSE(a1 == a1b2);
}

// Bytes are ordered as unsigned values and compare only with bytes. As text they are UTF-8 up to
// the first NUL.
TEST(Variant, BytesCompareAndConvert) {
    const Variant ab(std::vector<uint8_t>{'a', 'b'});
    const Variant abc(std::vector<uint8_t>{'a', 'b', 'c'});
    const Variant high(std::vector<uint8_t>{0x80});
    EXPECT_EQ(Variant::compare(ab, abc), -1);
    // As a signed char 0x80 would be -128 and sort below the letters.
    EXPECT_EQ(Variant::compare(high, abc), 1);
    // The same pair throws in compare but is merely unequal for ==, so equality can be asked
    // across these kinds and order cannot.
    EXPECT_THROW(Variant::compare(ab, Variant(String(L"ab"))), ComparisonException);
    EXPECT_FALSE(ab == Variant(String(L"ab")));
    EXPECT_EQ(Variant(std::vector<uint8_t>{'h', 0xC3, 0xA9, 0, 'x'}).toString(), String(L"h\u00E9"));
    EXPECT_TRUE(Variant(std::vector<uint8_t>{}).toString().isEmpty());

    struct Case {
        Variant value;
        // The expected strings give their length because the closing NUL belongs to the result;
        // built from the literal alone, a string would stop before it. "-3" takes three bytes.
        std::string bytes;
    } cases[] = {
        {Variant(true), std::string("1\0", 2)},
        {Variant(int32_t(-3)), std::string("-3\0", 3)},
        {Variant(1234567.0), std::string("1.23457e+06\0", 12)},
        {Variant::hex16(0xAB), std::string("AB\0", 3)},
        {Variant(String(L"\u00E9")), std::string("\xC3\xA9\0", 3)},
        {Variant(ColourRgba{1, 2, 3, 4}), std::string("#04010203\0", 10)},
        {array({Variant(int32_t(1))}), std::string("[1]\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        bool ok = false;
        const std::vector<uint8_t> bytes = c.value.toBytes(&ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
    }
    bool ok = true;
    // A null value gives no bytes at all, not even the closing NUL, and clears the flag.
    EXPECT_TRUE(Variant().toBytes(&ok).empty());
    EXPECT_FALSE(ok);
}

// An icon can be stored, copied and taken out again, but the variant has no means of comparing its
// content.
TEST(Variant, ToolkitObjectsNeverCompareOrEqual) {
    const Variant a = icon();
    const Variant copy(a);
    EXPECT_EQ(copy.type(), Variant::Icon);
    EXPECT_EQ(copy.toIcon<StandInIcon>().name(), "save");
    StandInIcon out;
    EXPECT_TRUE(copy.getIcon(out));
    EXPECT_EQ(out.name(), "save");
    // Asking a number for an icon is refused through the return value, not with an exception.
    EXPECT_FALSE(Variant(int32_t(1)).getIcon(out));
    EXPECT_TRUE(Variant().toIcon<StandInIcon>().name().empty());
    // Not even equal to itself, so a search with == never finds an icon.
    EXPECT_FALSE(a == a);
    EXPECT_THROW(Variant::compare(a, copy), ComparisonException);
    EXPECT_THROW(Variant::compare(a, Variant(int32_t(1))), ComparisonException);
    EXPECT_FALSE(a == Variant());
    // Null is ordered before the other side's kind matters, so this gives -1, whereas an icon
    // against a number throws.
    EXPECT_EQ(Variant::compare(Variant(), a), -1);
}

// asMap and asArray convert nothing: another kind throws VariantTypeException.
TEST(Variant, TypedAccessOfTheWrongKindThrows) {
    Variant v(int32_t(3));
    EXPECT_THROW(v.asMap(), VariantTypeException);
    EXPECT_THROW(v.asArray(), VariantTypeException);
    Variant m = map({{L"k", Variant(true)}});
    // asMap gives a reference to the stored map, so a key added through it becomes part of the
    // variant, as the size of 2 shows.
    m.asMap()[L"j"] = Variant(2.0);
    EXPECT_EQ(m.asMap().size(), 2u);
}

TEST(Variant, CopiesAreDeepAndSettersReplaceTheKind) {
    Variant a = array({Variant(String(L"x"))});
    Variant b = a;
    // Changing the copy's element must leave the original's element as it was; shared storage
    // would fail on the next line.
    b.asArray()[0] = Variant(int32_t(1));
    EXPECT_EQ(a.asArray()[0].toString(), String(L"x"));
    a = a;  // self-assignment keeps the value
    EXPECT_EQ(a.asArray().size(), 1u);
    a.set(2.5);
    EXPECT_EQ(a.type(), Variant::Double);
    a.setEmpty();
    EXPECT_EQ(a.type(), Variant::Empty);
    Variant moved = std::move(b);
    EXPECT_EQ(moved.type(), Variant::Array);
    // A moved-from variant is Null, not merely in some unspecified state, so it may be read and
    // set again.
    EXPECT_EQ(b.type(), Variant::Null);
}

// Text is parsed as JSON and has to be an array. Valid JSON of another kind, such as {}, is
// refused with an empty result, and so is a value that is not text.
TEST(Variant, ToArrayReadsJsonText) {
    bool ok = false;
    VariantArray a = Variant(String(L"[1, \"x\"]")).toArray(&ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1].toString(), String(L"x"));
    EXPECT_TRUE(Variant(int32_t(1)).toArray(&ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Variant(String(L"{}")).toArray(&ok).empty());
    EXPECT_FALSE(ok);
}

TEST(VariantJson, WritesCompactTextPerKind) {
    struct Case {
        Variant value;
        const char* json;
    } cases[] = {
        {Variant(), "null"},
        {Variant::empty(), "null"},
        {Variant(false), "false"},
        {Variant(int32_t(-5)), "-5"},
        {Variant(uint32_t(7)), "7"},
        {Variant(int64_t(5)), "\"5\""},
        {Variant(uint64_t(UINT64_MAX)), "\"18446744073709551615\""},
        {Variant(CanId(0x20001B59)), "0x20001B59"},
        {Variant(ColourRgba{1, 2, 3, 4}), "\"#04010203\""},
        {Variant(0.1), "0.1"},
        {Variant(1.0 / 3.0), "0.3333333333333333"},
        {Variant(2.0), "2"},
        {Variant(1e-7), "1.0e-07"},
        {Variant(String(L"\u00E9")), "\"\\u00E9\""},
        {Variant(String(L"a\tb\"c\\\x7F\x01")), "\"a\\tb\\\"c\\\\\x7F\\u0001\""},
        {Variant(String(L"\U0001F600")), "\"\\uD83D\\uDE00\""},
        {Variant(std::string("\xC3\xA9")), "\"\\u00E9\""},
        {map({{L"b", Variant(int32_t(1))}, {L"a", Variant(String(L"x"))}}), "{\"a\":\"x\",\"b\":1}"},
        {array({Variant(true), map({}), array({})}), "[true,{},[]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        bool ok = false;
        EXPECT_EQ(c.value.toJson(&ok), String(c.json));
        EXPECT_TRUE(ok);
    }
}

// One value without a JSON form makes the whole write fail, however deep it lies: the icon sits in
// a map inside an array, and the number before it is dropped as well. A caller never gets part of
// a text.
TEST(VariantJson, UnwritableValueEmptiesTheWholeText) {
    bool ok = true;
    EXPECT_TRUE(array({Variant(int32_t(1)), map({{L"i", icon()}})}).toJson(&ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Variant::hex15(1).toJson(&ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(VariantJson, EveryKindRoundTrips) {
    // Each kind written and read back: the reader's kind, and the value
    // recovered from it.
    using Check = std::function<bool(const Variant& original, const Variant& back)>;
    // For doubles 0.0 equals -0.0, so this check cannot see a lost sign; the negative zero has a
    // check of its own that looks at the sign bit.
    const Check same = [](const Variant& a, const Variant& b) { return a == b; };
    // Bytes come back as a String, and the two kinds are never equal, so their texts are compared
    // instead.
    const Check sameText = [](const Variant& a, const Variant& b) { return a.toString() == b.toString(); };
    struct Case {
        const char* name;
        Variant value;
        // Often not the kind that was written. JSON records no width, so a UInt32 returns as
        // UInt64, and 64-bit integers, written in quotes, return as String.
        Variant::Type readAs;
        Check check;
    } cases[] = {
        {"Null", Variant(), Variant::Null, same},
        {"Empty", Variant::empty(), Variant::Null, nullptr},
        {"Bool", Variant(true), Variant::Bool, same},
        {"Int32", Variant(int32_t(INT32_MIN)), Variant::Int32, same},
        {"UInt32", Variant(uint32_t(UINT32_MAX)), Variant::UInt64, same},
        {"Int64", Variant(int64_t(INT64_MIN)), Variant::String, [](auto& a, auto& b) { return b.toInt64() == a.toInt64(); }},
        {"UInt64", Variant(uint64_t(UINT64_MAX)), Variant::String, [](auto& a, auto& b) { return b.toUInt64() == a.toUInt64(); }},
        {"Double", Variant(0.1), Variant::Double, same},
        {"Double third", Variant(1.0 / 3.0), Variant::Double, same},
        {"Double tiny", Variant(5e-324), Variant::Double, same},
        {"Double max", Variant(DBL_MAX), Variant::Double, same},
        {"Double large whole", Variant(1152921504606846976.0), Variant::Double, same},
        {"Double negative zero", Variant(-0.0), Variant::Double, [](auto&, auto& b) { return std::signbit(b.toDouble()); }},
        {"Float", Variant(0.1f), Variant::Double, [](auto& a, auto& b) { return b.toFloat() == a.toFloat(); }},
        {"Colour", Variant(ColourRgba{9, 8, 7, 6}), Variant::String, [](auto& a, auto& b) { return b.toColour() == a.toColour(); }},
        {"CanId", Variant(CanId(0x20001B59)), Variant::UInt64, [](auto& a, auto& b) { return b.toCanId() == a.toCanId(); }},
        {"String", Variant(String(L"tab\t \u00E9 \U0001F600 \"q\" \\ \n")), Variant::String, same},
        {"Utf8", Variant(std::string("\xE2\x82\xAC")), Variant::String, same},
        {"Bytes", Variant(std::vector<uint8_t>{'h', 'i', 0}), Variant::String, sameText},
        {"Map", map({{L"k", array({Variant(int32_t(-1)), Variant(String(L"v"))})}}), Variant::Map, same},
        {"Array", array({Variant(), Variant(false), map({{L"x", Variant(2.5)}})}), Variant::Array, same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool written = false, read = false;
        const String json = c.value.toJson(&written);
        // Stops here if writing fails, since an empty text would make the checks below
        // meaningless.
        ASSERT_TRUE(written);
        const Variant back = Variant::parseJson(json, &read);
        EXPECT_TRUE(read) << json;
        EXPECT_EQ(back.type(), c.readAs) << json;
        // Empty has no check: it is written as null and comes back as Null, which the kind above
        // already covers.
        if (c.check) {
            EXPECT_TRUE(c.check(c.value, back)) << json;
        }
    }
}

// Bytes of a program's output to text: runs of ASCII of any length, with a
// character of several bytes, an ill-formed byte, a sequence cut short or a
// zero byte anywhere in or after them.
TEST(Variant, Utf8BytesDecodeAlikeWhereverTheyStandInARunOfAscii) {
    // The runs of 15, 16, 17, 20 and 31 letters place the special bytes just before, at and just
    // after multiples of 16. A sequence cut short gives a single U+FFFD for all its bytes: E2 82
    // before a z is one replacement, and the z is kept.
    struct Case {
        std::string bytes;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {"", L""},
        {std::string(20, 'a') + "\xE2\x82\xAC" + std::string(20, 'b'), std::wstring(20, L'a') + L"\u20AC" + std::wstring(20, L'b')},
        {std::string(16, 'x') + "\xFF" + "yyy", std::wstring(16, L'x') + L"\uFFFD" + L"yyy"},
        {std::string(15, 'x') + "\xC3", std::wstring(15, L'x') + L"\uFFFD"},
        {std::string("a\0b", 3) + std::string(16, 'c'), std::wstring(L"a\0b", 3) + std::wstring(16, L'c')},
        {std::string(31, 'q') + "\xF0\x9F\x98\x80", std::wstring(31, L'q') + std::wstring(1, wchar_t(0x1F600))},
        {std::string("\xE2\x82") + std::string(16, 'z'), L"\uFFFD" + std::wstring(16, L'z')},
        {std::string(17, 'k') + "\xC3\xA9" + std::string(14, 'm') + "\x80", std::wstring(17, L'k') + L"\u00E9" + std::wstring(14, L'm') + L"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The size is passed along, so a NUL is decoded like any other byte and does not end the
        // text.
        const String text = detail::decodeUtf8(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(text.length(), c.text.size());
        // Compared as whole wide strings, so that what follows a NUL counts too. U+1F600 is
        // expected as one wchar_t, which takes a 32-bit wchar_t.
        EXPECT_TRUE(text.ToStdWstring() == c.text);
    }
}

TEST(Variant, TakesOverAMovedMapOrArrayWithoutCopyingIt) {
    VariantArray elements{Variant(int32_t(1)), Variant(String(L"two"))};
    // The address has to be noted before the move. Finding it again inside the variant proves that
    // the elements were handed over and not copied.
    const Variant* arrayStorage = elements.data();
    const Variant fromArray(std::move(elements));
    ASSERT_EQ(fromArray.asArray().size(), 2u);
    EXPECT_EQ(fromArray.asArray().data(), arrayStorage);
    EXPECT_EQ(fromArray.asArray()[1].toString(), String(L"two"));

    VariantMap entries{{String(L"b"), Variant(true)}, {String(L"a"), Variant(int32_t(7))}};
    // The address of the first entry in key order, "a" here, which must survive the move as well.
    const auto* mapStorage = &*entries.begin();
    Variant fromMap;
    // The same promise for set() as for the constructor above.
    fromMap.set(std::move(entries));
    ASSERT_EQ(fromMap.asMap().size(), 2u);
    EXPECT_EQ(&*fromMap.asMap().begin(), mapStorage);
    EXPECT_EQ(fromMap.asMap().at(String(L"a")).toInt(), 7);

    // A copied container stays with its owner.
    VariantArray kept{Variant(int32_t(3))};
    const Variant copied(kept);
    EXPECT_NE(copied.asArray().data(), kept.data());
    EXPECT_EQ(kept.size(), 1u);
}

TEST(Variant, MapEntriesAreInKeyOrderAndAListKeepsTheFirstOfEqualKeys) {
    // The order is that of the character codes: Z (5A), _ (5F), a (61), é (E9), with the empty key
    // before them all. The second table has "b" twice, and the value 1 that came first remains.
    struct Case {
        std::vector<std::pair<const wchar_t*, int32_t>> inserted;
        std::vector<std::pair<const wchar_t*, int32_t>> expected;
    } cases[] = {
        {{{L"name", 1}, {L"id", 2}, {L"unit", 3}, {L"enabled", 4}},
         {{L"enabled", 4}, {L"id", 2}, {L"name", 1}, {L"unit", 3}}},
        {{{L"b", 1}, {L"a", 2}, {L"b", 3}}, {{L"a", 2}, {L"b", 1}}},
        {{{L"Z", 1}, {L"a", 2}, {L"_", 3}, {L"\u00e9", 4}, {L"", 5}},
         {{L"", 5}, {L"Z", 1}, {L"_", 3}, {L"a", 2}, {L"\u00e9", 4}}},
    };
    for (const Case& c : cases) {
        // One at a time through emplace, and all at once through a list.
        VariantMap one;
        // emplace leaves an existing entry alone; assigning through operator[] would keep the
        // later value instead.
        for (const auto& [key, value] : c.inserted) one.emplace(String(key), Variant(value));
        std::vector<std::pair<const String, Variant>> list;
        for (const auto& [key, value] : c.inserted) list.emplace_back(String(key), Variant(value));
        const VariantMap all(list.begin(), list.end());
        // The cast gives both pointers one type, which a braced list in a range-for needs, since
        // one map is const and the other is not.
        for (const VariantMap* m : {static_cast<const VariantMap*>(&one), &all}) {
            ASSERT_EQ(m->size(), c.expected.size());
            std::size_t i = 0;
            for (const auto& [key, value] : *m) {
                EXPECT_EQ(key, String(c.expected[i].first));
                EXPECT_EQ(value.toInt(), c.expected[i].second);
                ++i;
            }
        }
    }
    // The list builder follows the same rule as emplace. Objects read from JSON do the opposite
    // and keep the later value.
    const Variant listed = map({{L"k", Variant(int32_t(1))}, {L"k", Variant(int32_t(2))}});
    ASSERT_EQ(listed.asMap().size(), 1u);
    EXPECT_EQ(listed.asMap().at(String(L"k")).toInt(), 1);
}

// Keys held in the key itself and keys held in a block alike: each reads
// back as the String it was made from, copies and moves keep it, and any two
// order and compare as their Strings do.
TEST(Variant, MapKeysKeepTheirTextAndOrderAsStrings) {
    // Besides lengths on both sides of what fits in a key, this holds pairs that differ late: two
    // differ only after a NUL, and "ab" stands beside "ab" followed by a NUL and by U+0001. A
    // comparison that stopped at the NUL or ignored the length would merge some of them.
    const std::vector<std::wstring> texts = {
        L"",
        L"a",
        L"rpm",
        L"name",
        L"enabled",
        L"abcdefghijklmnopqrstuvwxyz0123",   // as long as a key holds in itself
        L"abcdefghijklmnopqrstuvwxyz01234",  // one more
        L"abcdefghijklmnopqrstuvwxyz012",
        std::wstring(L"nul\0inside", 10),
        std::wstring(L"nul\0insidf", 10),
        std::wstring(L"ab\0", 3),
        L"ab",
        L"ab\u0001",
        L"caf\u00e9",
        L"caf\u00ff",
        L"caf\u0100",
        L"\u00ff\u00ff",
        L"\U0001F600 face",
        L"\uFFFF",
        std::wstring(200, L'k'),
        std::wstring(200, L'k') + L"\u00e9",
    };
    for (const std::wstring& text : texts) {
        const String asString(text);
        const VariantKey key(asString);
        EXPECT_EQ(String(key).ToStdWstring(), text);
        EXPECT_EQ(key.size(), text.size());
        EXPECT_TRUE(key == asString);
        EXPECT_FALSE(key != asString);
        VariantKey copy(key);
        EXPECT_EQ(copy, key);
        VariantKey moved(std::move(copy));
        EXPECT_EQ(moved, key);
        // A moved-from key is empty by promise, so reading it here is intended.
        EXPECT_TRUE(copy.isEmpty());
        // Starts out long so that the assignments below replace a block, first with each text in
        // turn, then with a short key, then by a move.
        VariantKey assigned(L"something else entirely, and long enough for a block");
        assigned = key;
        EXPECT_EQ(assigned, key);
        assigned = VariantKey(L"x");
        EXPECT_EQ(assigned, VariantKey(L"x"));
        assigned = std::move(moved);
        EXPECT_EQ(assigned, key);
    }
    // All 21 texts against all 21, each one against itself included, so equality and both
    // directions of order are covered.
    for (const std::wstring& x : texts) {
        for (const std::wstring& y : texts) {
            const String sx(x), sy(y);
            const VariantKey kx(sx), ky(sy);
            EXPECT_EQ(kx < ky, sx < sy) << String(kx).utf8_string() << " / " << String(ky).utf8_string();
            EXPECT_EQ(kx == ky, sx == sy);
            EXPECT_EQ(kx == sy, sx == sy);
            // The String comparison promises only a sign, while the key's result must be exactly
            // -1, 0 or 1, so the sign is reduced to that before the two are compared.
            EXPECT_EQ(VariantKey::compare(kx, ky), sx.compare(sy) < 0 ? -1 : sx.compare(sy) > 0 ? 1 : 0);
        }
    }
    // Narrow text in the ANSI code page, as String reads it.
    EXPECT_EQ(VariantKey("\x80uro"), String(L"\u20ACuro"));
    // A key can be compared with wide and narrow literals directly, without the caller building a
    // String first.
    EXPECT_TRUE(VariantKey(L"unit") == L"unit");
    EXPECT_TRUE(VariantKey(L"unit") == "unit");
    EXPECT_FALSE(VariantKey(L"unit") == "units");
}

// A map of keys of both kinds finds each by its String and lists them in
// String order, through JSON text too.
TEST(Variant, MapOfShortAndLongKeysFindsEachAndReadsBackFromJson) {
    // The two long keys differ in their last letter only, so a lookup has to compare the text to
    // its end.
    const std::vector<std::wstring> keys = {L"z", L"\u0100", L"long key of more than thirty characters",
                                            L"long key of more than thirty characterz", L"caf\u00e9", L"", L"a"};
    VariantMap m;
    int32_t n = 0;
    for (const std::wstring& key : keys) m[String(key)] = Variant(n++);
    // std::map sorts by the String order, which makes it the independent statement of the order
    // VariantMap has to keep.
    std::map<String, int32_t> expected;
    n = 0;
    for (const std::wstring& key : keys) expected[String(key)] = n++;
    {
        // The numbers come back from JSON as another integer kind than they went in, which is why
        // toInt is compared below and not the variants themselves.
        const Variant back = Variant::parseJson(Variant(m).toJson());
        for (const VariantMap* read : {static_cast<const VariantMap*>(&m), &back.asMap()}) {
            ASSERT_EQ(read->size(), expected.size());
            auto want = expected.begin();
            for (const auto& [key, value] : *read) {
                EXPECT_EQ(key, want->first);
                EXPECT_EQ(value.toInt(), want->second);
                ++want;
            }
            for (const auto& [key, value] : expected) {
                const auto found = read->find(key);
                ASSERT_NE(found, read->end()) << key.utf8_string();
                EXPECT_EQ(found->second.toInt(), value);
            }
            // Looks for one long and one short key that are absent. "ab" must not be found through
            // "a", which is present.
            EXPECT_EQ(read->count(String(L"absent key, long enough to be held in a block")), 0u);
            EXPECT_EQ(read->count(String(L"ab")), 0u);
        }
    }
}

// A repeated key replaces the earlier value entirely. In the third case the first k with its
// members z, y and k is gone, not merged with the second, and nested objects are sorted by the
// same rule.
TEST(VariantJson, ObjectMembersReadInKeyOrderWithTheLaterOfARepeatedKey) {
    struct Case {
        const char* text;
        const char* expectedJson;
    } cases[] = {
        {R"({"name": "a", "id": 1, "unit": "rpm", "enabled": true})", R"({"enabled":true,"id":"1","name":"a","unit":"rpm"})"},
        {R"({"b": 1, "a": 2, "b": 3})", R"({"a":"2","b":"3"})"},
        {R"({"k": {"z": 1, "y": [{"q": 1, "p": 2}], "k": 0}, "k": {"x": null, "w": {}}})", R"({"k":{"w":{},"x":null}})"},
        {R"({"r": [{"b": 1, "a": 2}, {"d": 3, "c": 4}], "a": {"z": "\u00e9", "y": "x"}})",
         R"({"a":{"y":"x","z":"\u00E9"},"r":[{"a":"2","b":"1"},{"c":"4","d":"3"}]})"},
    };
    // (Integers read as 64-bit values, which are written as strings.)
    for (const Case& c : cases) {
        bool ok = false;
        const Variant v = Variant::parseJson(std::string(c.text), &ok);
        ASSERT_TRUE(ok) << c.text;
        // Compared as JSON because the writer lists members in the map's order, so one text checks
        // the order, the values and the nesting together.
        EXPECT_EQ(v.toJson(), String(c.expectedJson)) << c.text;
        // The character-driven reader, which a trailing comment sends the
        // text to, reads the same.
        bool viaEvents = false;
        const Variant w = Variant::parseJson(std::string(c.text) + "\n//", &viaEvents);
        ASSERT_TRUE(viaEvents) << c.text;
        EXPECT_EQ(w, v) << c.text;
    }
}

TEST(Variant, TextKeepsEveryCharacterThroughCopiesComparisonsAndJson) {
    struct Case {
        std::wstring text;
        const char* json;
        // False where the writer had to put U+FFFD in place of a code unit that is no character;
        // the text read back then differs from the original.
        bool readsBack = true;
    } cases[] = {
        {L"", R"("")"},
        {L"x", R"("x")"},
        {L"rpm", R"("rpm")"},
        {L"unit", R"("unit")"},
        {std::wstring(L"a\0b", 3), R"("a\u0000b")"},
        {std::wstring(L"\0", 1), R"("\u0000")"},
        {L"\U0010FFFF\U0001F600\u00e9", R"("\uDBFF\uDFFF\uD83D\uDE00\u00E9")"},
        {L"channel_12 \u00e9 \U0001F600", R"("channel_12 \u00E9 \uD83D\uDE00")"},
        // Code units that are no character stay as they are in the value.
        {std::wstring(2, static_cast<wchar_t>(0x200000)), R"("\uFFFD\uFFFD")", false},
        {std::wstring(1, static_cast<wchar_t>(-1)), R"("\uFFFD")", false},
        {std::wstring(300, L'w'), nullptr},
    };
    for (const Case& c : cases) {
        const String text(c.text);
        const Variant v(text);
        ASSERT_EQ(v.type(), Variant::String);
        EXPECT_EQ(v.toString().ToStdWstring(), c.text);
        // Names the base class so that the length in stored characters is compared, NULs included.
        EXPECT_EQ(v.toString().wxString::length(), c.text.size());
        const Variant copy = v;
        EXPECT_EQ(copy.toString().ToStdWstring(), c.text);
        EXPECT_TRUE(copy == v);
        EXPECT_EQ(Variant::compare(copy, v), 0);
        Variant set;
        // setText gets pointer and length, so a NUL inside the text is kept and no terminator is
        // relied on.
        set.setText(c.text.data(), c.text.size());
        EXPECT_TRUE(set == v);
        String moving = text;
        const Variant taken(std::move(moving));
        EXPECT_TRUE(taken == v);
        // The moved-from String is left empty, which shows that its text was taken over.
        EXPECT_TRUE(moving.isEmpty());
        // A null json marks the long run of w, whose expected text is built here from the length.
        const std::string json = c.json ? std::string(c.json) : "\"" + std::string(c.text.size(), 'w') + "\"";
        EXPECT_EQ(v.toJson().ToStdString(), json);
        bool ok = false;
        // The flag is checked on the next line because every one of these texts must parse, even
        // where the value that comes back is not the original.
        EXPECT_EQ(Variant::parseJson(json, &ok) == v, c.readsBack);
        EXPECT_TRUE(ok);
    }
    // Texts that differ only after a NUL, or in length, are neither equal nor the same in order.
    const Variant a(String(std::wstring(L"a\0b", 3))), b(String(std::wstring(L"a\0c", 3))), shortA(String(L"a"));
    EXPECT_FALSE(a == b);
    EXPECT_EQ(Variant::compare(a, b), -1);
    EXPECT_EQ(Variant::compare(b, a), 1);
    EXPECT_FALSE(a == shortA);
    // "a" is the beginning of "a\0b", so it sorts first. A comparison of C strings would call the
    // two equal.
    EXPECT_EQ(Variant::compare(shortA, a), -1);
    EXPECT_EQ(Variant::compare(Variant(String(L"")), shortA), -1);
    // The third character decides before the length does: d is above c, so the shorter text is the
    // greater one.
    EXPECT_EQ(Variant::compare(Variant(String(L"abd")), Variant(String(L"abcd"))), 1);
    EXPECT_EQ(Variant::compare(Variant(String(L"abc")), Variant(String(L"abcd"))), -1);
    EXPECT_FALSE(Variant(String(L"abc")) == Variant(String(L"abcd")));
    EXPECT_TRUE(Variant(String(L"")) == Variant(std::string()));
    // A text replaced by another kind, and another kind by a text.
    Variant changing(String(L"first text"));
    changing.set(int32_t(4));
    EXPECT_EQ(changing.toInt(), 4);
    changing.set(String(L"second"));
    EXPECT_EQ(changing.toString(), String(L"second"));
}

TEST(VariantJson, EscapedTextsReadAlikeOnBothPaths) {
    // The expected side is a wstring, so the case with a NUL has to give its length. In the text
    // that ends in C3 the closing quote follows the cut-short character and must still end the
    // string, leaving one U+FFFD.
    struct Case {
        const char* text;
        std::wstring expected;
    } cases[] = {
        {R"("a\nb")", L"a\nb"},
        {R"("line\nbreak \"quoted\"")", L"line\nbreak \"quoted\""},
        {R"("channel_7 \u00e9")", L"channel_7 \u00e9"},
        {R"("\ud83d\ude00!")", L"\U0001F600!"},
        {R"("\u0000x")", std::wstring(L"\0x", 2)},
        {R"("\/\\\b\f\r\t")", L"/\\\b\f\r\t"},
        // Bytes beyond ASCII after an escape, before one, and cut short.
        {"\"x\\t\xC3\xA9y\"", L"x\t\u00e9y"},
        {"\"\xC3\xA9\\n\"", L"\u00e9\n"},
        {"\"\\n\xC3\"", L"\n\uFFFD"},
        {"\"\\u00e9\xE2\x82\xAC\\u20ac\"", L"\u00e9\u20ac\u20ac"},
    };
    for (const Case& c : cases) {
        // The plain text goes to the one-pass reader and the form with the comment to the
        // character-driven one.
        for (const std::string& text : {std::string(c.text), std::string(c.text) + "\n//"}) {
            bool ok = false;
            const Variant v = Variant::parseJson(text, &ok);
            ASSERT_TRUE(ok) << text;
            ASSERT_EQ(v.type(), Variant::String) << text;
            EXPECT_EQ(v.toString().ToStdWstring(), c.expected) << text;
        }
    }
    // Broken escapes fail alike on both paths.
    for (const char* broken : {R"("a\q")", R"("\u12")", R"("\ud83d")", R"("\ude00")", R"("\ud83d\u0041")", "\"a\\"}) {
        // Both flags start true, so each reader has to clear its own. The cases are an unknown
        // escape, too few digits, unpaired surrogate halves, a high half followed by an ordinary
        // character, and a text that ends right after a backslash.
        bool ok = true, viaEvents = true;
        Variant::parseJson(std::string(broken), &ok);
        Variant::parseJson(std::string(broken) + "\n//", &viaEvents);
        EXPECT_FALSE(ok) << broken;
        EXPECT_FALSE(viaEvents) << broken;
    }
}

TEST(VariantJson, EveryNumberFormReadsAsTheNumberItIsOnBothPaths) {
    // The kind follows from sign and size. Integers without a minus are UInt64, even a small one
    // such as 25. Those with a minus are Int32 down to -2147483648, Int64 down to
    // -9223372036854775808, and Double beyond. An exponent makes the number a Double, even where
    // its value is whole, as in 1e5.
    struct Case {
        const char* text;
        Variant::Type type;
        double value;  // as a double; the integers below are exact in one
    } cases[] = {
        // An exponent without a fraction, as other languages write reals.
        {"1e5", Variant::Double, 1e5},
        {"1E5", Variant::Double, 1e5},
        {"1e-05", Variant::Double, 1e-05},
        {"1e+16", Variant::Double, 1e16},
        {"-3E+2", Variant::Double, -300},
        {"0e0", Variant::Double, 0},
        {"-0E-3", Variant::Double, 0},
        {"2.5e-05", Variant::Double, 2.5e-05},
        {"25", Variant::UInt64, 25},
        {"-25", Variant::Int32, -25},
        {"-2147483649", Variant::Int64, -2147483649.0},
        {"18446744073709551615", Variant::UInt64, 18446744073709551615.0},
        {"-9223372036854775808", Variant::Int64, -9223372036854775808.0},
        // Beyond 64 bits an integer is the real it stands for, not the
        // nearest 64-bit value.
        {"18446744073709551616", Variant::Double, 18446744073709551616.0},
        {"99999999999999999999", Variant::Double, 1e20},
        {"-9223372036854775809", Variant::Double, -9223372036854775809.0},
        {"-99999999999999999999", Variant::Double, -1e20},
        // A long literal is read whole: its exponent, and its digits beyond
        // the first 63, count.
        {"1.2345678901234567890123456789012345678901234567890123456789012345678901e5", Variant::Double,
         123456.78901234567},
        {"1000000000000000000000000000000000000000000000000000000000000000000000", Variant::Double, 1e69},
        // A hexadecimal integer keeps its minus; beyond 64 bits it is the
        // real it stands for, as a decimal one is, not the nearest 64-bit
        // value.
        {"0x1F", Variant::UInt64, 31},
        {"-0x5", Variant::Int32, -5},
        {"-0x80000000", Variant::Int32, -2147483648.0},
        {"-0x80000001", Variant::Int64, -2147483649.0},
        {"-0x8000000000000000", Variant::Int64, -9223372036854775808.0},
        {"-0x10000000000000000", Variant::Double, -18446744073709551616.0},
        {"0x10000000000000000", Variant::Double, 18446744073709551616.0},
        {"0xFFFFFFFFFFFFFFFF", Variant::UInt64, 18446744073709551615.0},
        {"0x0000000000000000000000001", Variant::UInt64, 1},
    };
    for (const Case& c : cases) {
        // Alone, in a list (the one-pass reader) and before a comment (the
        // character-driven one).
        for (const std::string& text : {std::string(c.text), "[" + std::string(c.text) + "]",
                                        "[" + std::string(c.text) + "]\n//"}) {
            bool ok = false;
            const Variant read = Variant::parseJson(text, &ok);
            ASSERT_TRUE(ok) << text;
            // Two of the three forms wrap the number in a list, so it is unwrapped before the
            // checks.
            const Variant v = read.type() == Variant::Array ? read.asArray().at(0) : read;
            // The kind tells apart what the value cannot: 18446744073709551615 and
            // 18446744073709551616 give the same double, 2^64, but the first must be UInt64 and
            // the second Double.
            EXPECT_EQ(v.type(), c.type) << text;
            EXPECT_DOUBLE_EQ(v.toDouble(), c.value) << text;
        }
    }
    // What is no number stays refused on both paths.
    for (const char* broken : {"[1e]", "[1ee5]", "[e5]", "[1e5.5]", "[.5]", "[+1]", "[01]"}) {
        // Preset to true, so each path has to report the refusal itself.
        bool ok = true, viaEvents = true;
        Variant::parseJson(std::string(broken), &ok);
        Variant::parseJson(std::string(broken) + "\n//", &viaEvents);
        EXPECT_FALSE(ok) << broken;
        EXPECT_FALSE(viaEvents) << broken;
    }
}

// A number whose exponent sign or "0x" has no digit after it is cut short:
// the document is refused by every reader (narrow in one pass, narrow and
// wide through the events), wherever the number stands, as the end of the
// text or before a separator. Its whole neighbours still read.
TEST(VariantJson, NumbersCutShortAfterTheirSignOrPrefixAreRefusedOnEveryPath) {
    // Seven literals in five places and two forms make 70 texts, each given to three readers.
    for (const char* number : {"1e+", "1e-", "1E+", "-2.5e-", "0e+", "0x", "-0x"}) {
        for (const std::string& text :
             {std::string(number), "[" + std::string(number) + "]", "[" + std::string(number) + ",1]",
              "{\"a\":" + std::string(number) + "}", "{\"a\":" + std::string(number) + " }"}) {
            for (const std::string& form : {text, text + "\n//"}) {
                bool narrow = true, wide = true, doubles = true;
                Variant::parseJson(form, &narrow);
                // Building from a C string is enough here, as the texts are plain ASCII without a
                // NUL.
                Variant::parseJson(String::FromUTF8(form.c_str()), &wide);
                Variant::parseJsonDoubles(form, &doubles);
                EXPECT_FALSE(narrow) << form;
                EXPECT_FALSE(wide) << form;
                EXPECT_FALSE(doubles) << form;
            }
        }
    }
    // The counterpart: with one digit after the sign or the prefix the same forms are whole
    // numbers and must be read, so a reader that refused them all would fail here.
    struct Whole {
        const char* text;
        double value;
    } wholes[] = {{"1e+0", 1}, {"1e-1", 0.1}, {"2E+3", 2000}, {"0x0", 0}, {"0xA", 10}};
    for (const Whole& w : wholes)
        for (const std::string& text : {std::string(w.text), "[" + std::string(w.text) + "]\n//"}) {
            bool ok = false;
            const Variant read = Variant::parseJson(text, &ok);
            ASSERT_TRUE(ok) << text;
            const Variant v = read.type() == Variant::Array ? read.asArray().at(0) : read;
            EXPECT_DOUBLE_EQ(v.toDouble(), w.value) << text;
        }
}

TEST(VariantJson, LargeObjectsKeepTheLaterOfARepeatedKeyOnBothPaths) {
    // Objects of many members, keys drawn from a few so that they repeat;
    // what each key ends with is worked out here on its own.
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run builds the same objects. The
    // unsigned arithmetic wraps by definition, and the upper half is used because the low bits of
    // such a generator repeat after short periods.
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int round = 0; round < 40; ++round) {
        // Gives 17 to 136 members.
        const uint32_t members = 17 + next(120);
        std::string text = "{";
        std::map<std::wstring, int32_t> expected;
        for (uint32_t i = 0; i < members; ++i) {
            // There are fewer possible keys than members, so at least one key repeats in every
            // object: 17 members draw from 9 keys.
            const uint32_t k = next(members / 2 + 1);
            // The remainder picks the prefix, so one k always gives the same key: 3 is key_3, 4 is
            // k4 and 5 is long_key_name_5.
            const std::string key = (k % 3 == 0 ? "key_" : k % 3 == 1 ? "k" : "long_key_name_") + std::to_string(k);
            // Zero or negative, so the values below zero are read as Int32 and 0 as UInt64; toInt
            // gives the same number for both.
            const int32_t value = -static_cast<int32_t>(next(1000));
            text += (i ? ", \"" : "\"") + key + "\": " + std::to_string(value);
            // Plain assignment overwrites, which is the rule under test: the last value written
            // for a key is the one expected. Widening byte by byte is right because the keys are
            // ASCII.
            expected[std::wstring(key.begin(), key.end())] = value;
        }
        text += "}";
        for (const std::string& form : {text, text + "\n//"}) {
            bool ok = false;
            const Variant v = Variant::parseJson(form, &ok);
            ASSERT_TRUE(ok);
            const VariantMap& map = v.asMap();
            ASSERT_EQ(map.size(), expected.size());
            // Both maps are walked side by side, so a key out of order fails as surely as a wrong
            // value.
            auto want = expected.begin();
            for (const auto& [key, value] : map) {
                EXPECT_EQ(String(key).ToStdWstring(), want->first);
                EXPECT_EQ(value.toInt(), want->second) << want->first.c_str();
                ++want;
            }
        }
    }
}

// A client's integer is taken exactly as it was given, or not at all: a
// text read whole, a number only when it is that integer of the type.
TEST(Variant, AnExactIntegerIsTheWholeNumberGivenWithinItsType) {
    struct Case {
        Variant given;
        // One flag for each target type, as acceptance depends on its range: 2147483648 is one too
        // large for an int32_t but fits the other three.
        bool i32, u32, i64, u64;
        // The row for 2^63 has 0 here because only uint64_t takes that number and an int64_t could
        // not hold it.
        int64_t value;  // where any type takes it
    } cases[] = {
        {Variant(String(L"12")), true, true, true, true, 12},
        {Variant(String(L" 8 ")), true, true, true, true, 8},
        {Variant(String(L"0x10")), true, true, true, true, 16},
        {Variant(String(L"-1")), true, false, true, false, -1},
        {Variant(String(L"1e3")), false, false, false, false, 0},
        {Variant(String(L"1.5")), false, false, false, false, 0},
        {Variant(String(L"2.5e9")), false, false, false, false, 0},
        {Variant(String(L"12abc")), false, false, false, false, 0},
        // A NUL ends no number: what follows it counts, and it is no space.
        {Variant(String(L"5\0junk", 6)), false, false, false, false, 0},
        {Variant(String(L"-3\0", 3)), false, false, false, false, 0},
        {Variant(String(L"\0 7", 3)), false, false, false, false, 0},
        {Variant(String(L"")), false, false, false, false, 0},
        {Variant(String(L"4294967296")), false, false, true, true, 4294967296},
        {Variant(int32_t(-1)), true, false, true, false, -1},
        {Variant(int64_t(4294967296)), false, false, true, true, 4294967296},
        {Variant(uint32_t(4294967295u)), false, true, true, true, 4294967295},
        {Variant(2147483648.0), false, true, true, true, 2147483648},
        {Variant(-2147483648.0), true, false, true, false, -2147483648},
        {Variant(1.5), false, false, false, false, 0},
        {Variant(9223372036854775808.0), false, false, false, true, 0},
        {Variant(18446744073709551616.0), false, false, false, false, 0},
        {Variant(std::nan("")), false, false, false, false, 0},
        {Variant(true), true, true, true, true, 1},
        {Variant(), false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toString().utf8_string());
        // No row expects 7, so finding it afterwards proves that a refused conversion did not
        // touch its argument.
        int32_t i32 = 7;
        uint32_t u32 = 7;
        int64_t i64 = 7;
        uint64_t u64 = 7;
        // Stricter than toInt, which drops fractions and wraps or clamps what does not fit. Here
        // 1.5, "12abc" and "1e3" are refused outright, while a whole double such as 2147483648.0
        // is accepted where the type can hold it.
        EXPECT_EQ(c.given.toExactInteger(i32), c.i32);
        EXPECT_EQ(c.given.toExactInteger(u32), c.u32);
        EXPECT_EQ(c.given.toExactInteger(i64), c.i64);
        EXPECT_EQ(c.given.toExactInteger(u64), c.u64);
        EXPECT_EQ(i32, c.i32 ? c.value : 7) << "a refusal leaves the value";
        // Widened to the signed 64-bit type of the expected value, which holds every uint32_t, so
        // that no signed and unsigned numbers are compared.
        EXPECT_EQ(int64_t(u32), c.u32 ? c.value : 7);
        EXPECT_EQ(i64, c.i64 ? c.value : 7);
    }
}

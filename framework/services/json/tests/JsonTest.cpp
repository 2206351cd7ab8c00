/*
 * Checks the tree of JsonValue and JsonObject with its two text forms, the reader that turns text
 * into a Variant, and the token-by-token JsonTokenReader. The tree tests build values by hand,
 * write them, and in one case parse the result again to compare it bit for bit. The Variant tests
 * read short texts and check type, value and success flag; the failing texts also go straight
 * through JsonParser for line, column and reason. The tests share no state, and most loops set a
 * SCOPED_TRACE so that a failure names its case.
 */
#include "framework/core/JsonParser.h"
#include "framework/services/json/JsonValue.h"
#include "framework/services/json/JsonxParser.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace vorn;

// ---- JSON values and their writer -----------------------------------------

TEST(JsonValueWriter, WritesNumbersStringsAndContainers) {
    struct Case {
        JsonValue value;
        const char* json;
    } cases[] = {
        {JsonValue(3.0), "3"},
        {JsonValue(3.25), "3.25"},
        {JsonValue(1e-7), "1.0e-07"},
        {JsonValue(1e20), "1.0e+20"},
        {JsonValue(int64_t(-5)), "-5"},
        {JsonValue(uint64_t(18446744073709551615u)), "18446744073709551615"},
        {JsonValue(true), "true"},
        {JsonValue(JsonValue::Null), "null"},
        {JsonValue(std::string("a\"b\\c\t\x01\x7F/\xC3\xA9\b\f\n\r\x0B")),
         "\"a\\\"b\\\\c\\t\\u0001\\u007f/\xC3\xA9\\b\\f\\n\\r\\u000b\""},
        {JsonValue(JsonValue::Array), "[]"},
        {JsonValue(JsonValue::Object), "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string out;
        JsonValueWriter().write(c.value, out);
        EXPECT_EQ(out, c.json);
    }
}

TEST(JsonValueWriter, PrettyPrintsObjectsLineByLineAndArraysOnOneLine) {
    JsonObject root;
    // The reference returned by append is used up before the next append to root, so the test does
    // not depend on members staying in place when the object grows.
    JsonValue& a = root.append("a", JsonValue(JsonValue::Array));
    a.asArray().push_back(JsonValue(uint64_t(1)));
    a.asArray().push_back(JsonValue(uint64_t(2)));
    root.append("b", JsonValue(JsonValue::Object));
    // An empty nested object still gets a line for its members, holding only their indent: four
    // spaces inside "b", two for the empty root below. An empty object in the compact form is just
    // {}.
    EXPECT_EQ(toJsonStringPretty(root), "{\n  \"a\": [1, 2],\n  \"b\": {\n    \n  }\n}");
    EXPECT_EQ(toJsonString(root), "{\"a\":[1,2],\"b\":{}}");
    EXPECT_EQ(toJsonStringPretty(JsonObject()), "{\n  \n}");
}

TEST(JsonValueWriter, KindNoneCannotBeWritten) {
    std::string out;
    // A default-constructed value has kind None, which differs from Null: Null is written as null,
    // None has no JSON form and throws.
    EXPECT_THROW(JsonValueWriter().write(JsonValue(), out), JsonUnhandledType);
    JsonValue array(JsonValue::Array);
    array.asArray().emplace_back();
    // The check also reaches values inside a container, so one None element makes the whole array
    // unwritable.
    EXPECT_THROW(JsonValueWriter().write(array, out), JsonUnhandledType);
    EXPECT_THROW(JsonValue(static_cast<JsonValue::Kind>(9)), JsonUnhandledType);
}

TEST(JsonValue, DoublesReadBackExactly) {
    // The list mixes extremes and rounding traps. 5e-324 is the smallest subnormal, and
    // 1152921504606846976 is 2^60, whole but above 2^53. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, so the literal rounds to 9007199254740992 and is the one entry that
    // takes the integer branch below.
    const double values[] = {0.1, 1.0 / 3.0, 1e-7, 1e20, 2.5e-308, 5e-324, DBL_MAX, -DBL_MAX,
                             1152921504606846976.0, 9007199254740993.0, 123456.789, -0.0};
    for (double d : values) {
        SCOPED_TRACE(d);
        JsonObject object;
        object.append("v", JsonValue(d));
        JsonValue back;
        ASSERT_EQ(JsonValue::parse(toJsonString(object), back).code, 0);
        const JsonValue& v = back.asObject().front().value;
        ASSERT_EQ(v.kind(), JsonValue::Number);
        // Whole, non-negative numbers up to 2^53 come back as unsigned integers. The signbit test
        // keeps -0.0 out of this branch, since an integer zero has no sign to preserve.
        if (std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0 && !std::signbit(d)) {
            EXPECT_EQ(v.asUInt64(), static_cast<uint64_t>(d));
        } else {
            EXPECT_EQ(v.numberKind(), JsonValue::DoubleNumber);
            const double r = v.asDouble();
            // Comparing bytes instead of using == catches a lost sign, because -0.0 == 0.0 is true
            // for doubles.
            EXPECT_EQ(std::memcmp(&r, &d, sizeof d), 0);
        }
    }
}

TEST(JsonValue, ShortTextKeepsTheDisplayForm) {
    // toString is not the JSON form: fractions get six fixed decimals, so 1e-7 shows as 0.000000
    // where the writer gives 1.0e-07, and whole numbers print in full even at 1e20. It must not be
    // used where the value has to be read back.
    EXPECT_EQ(JsonValue(3.25).toString(), "3.250000");
    EXPECT_EQ(JsonValue(1e-7).toString(), "0.000000");
    EXPECT_EQ(JsonValue(2.0).toString(), "2");
    EXPECT_EQ(JsonValue(1e20).toString(), "100000000000000000000");
    EXPECT_EQ(JsonValue().toString(), "");
    EXPECT_EQ(JsonValue(JsonValue::Object).toString(), "object");
    EXPECT_EQ(JsonValue(JsonValue::Array).toString(), "array");
    EXPECT_EQ(JsonValue(std::string("s")).toString(), "s");
}

TEST(JsonValue, EqualityIsByKindSubKindAndBits) {
    EXPECT_TRUE(JsonValue(0.0) == JsonValue(0.0));
    // Plain double comparison would call these equal; the value compares the bits, and the sign
    // bit differs.
    EXPECT_FALSE(JsonValue(0.0) == JsonValue(-0.0));
    // The number is the same, but signed and unsigned integers are different sub-kinds.
    EXPECT_FALSE(JsonValue(int64_t(1)) == JsonValue(uint64_t(1)));
    EXPECT_TRUE(JsonValue() == JsonValue());
    JsonObject a, b;
    a.append("k", JsonValue(true));
    b.append("k", JsonValue(true));
    EXPECT_TRUE(JsonValue(a) == JsonValue(b));
    // append adds a second "k" rather than replacing the first, so b now has two members against
    // one in a.
    b.append("k", JsonValue(false));
    EXPECT_FALSE(JsonValue(a) == JsonValue(b));
}

TEST(JsonValue, ObjectLookupsFindTheFirstMember) {
    JsonObject o;
    o.append("k", JsonValue(std::string("first")));
    o.append("k", JsonValue(std::string("second")));
    o.append("o", JsonValue(JsonValue::Object));
    EXPECT_EQ(o.find("k")->value.asString(), "first");
    EXPECT_EQ(o.find("missing"), o.end());
    ASSERT_NE(o.findString("k"), nullptr);
    EXPECT_EQ(*o.findString("k"), "first");
    EXPECT_EQ(o.findArray("k"), nullptr);
    EXPECT_NE(o.findObject("o"), nullptr);
    // Unlike find, member creates what it does not find, as a Null value. That makes the size
    // below 4: three appended members, the duplicate "k" included, plus "new".
    EXPECT_EQ(o.member("new").kind(), JsonValue::Null);
    EXPECT_EQ(o.size(), 4u);

    JsonValue v(JsonValue::Array);
    EXPECT_THROW(v.asObject(), JsonInvalidType);
    // objectMembers turns the array into an object, whereas asObject just above refuses the wrong
    // kind and throws.
    v.objectMembers().append("x", JsonValue(true));
    EXPECT_EQ(v.kind(), JsonValue::Object);
}

TEST(JsonValue, CopiesAreDeepAndMovesEmptyTheSource) {
    JsonValue v(JsonValue::Array);
    v.asArray().push_back(JsonValue(std::string("x")));
    v.offset = 12;
    JsonValue copy = v;
    // A copy starts with offset 0 and does not inherit the 12; a move does carry the offset, as
    // the growth test further down checks.
    EXPECT_EQ(copy.offset, 0u);
    copy.asArray()[0].setString("y");
    EXPECT_EQ(v.asArray()[0].asString(), "x");
    JsonValue moved = std::move(v);
    EXPECT_EQ(v.kind(), JsonValue::None);
    // Assigning a value's own element to it.
    moved = JsonValue(moved.asArray()[0]);
    EXPECT_EQ(moved.asString(), "x");
    // Assigning a value to itself by move must leave it intact, although a move normally empties
    // its source.
    moved = std::move(moved);
    EXPECT_EQ(moved.asString(), "x");
}

TEST(JsonValue, PayloadsSurviveTheMovesOfGrowingContainers) {
    // At 100 characters the text exceeds the small-string buffer of the usual standard libraries,
    // so the cases cover strings held on the heap as well as short ones held in place.
    const std::string longText(100, 'q');
    JsonObject inner;
    inner.append("text", JsonValue(longText));
    inner.append("short", JsonValue(std::string("s")));
    JsonValue list(JsonValue::Array);
    list.asArray().push_back(JsonValue(longText));
    list.asArray().push_back(JsonValue(inner));
    const std::vector<JsonValue> kinds = {JsonValue(longText), JsonValue(std::string("short")), JsonValue(inner), list,
                                          JsonValue(int64_t{-7}), JsonValue(true), JsonValue(JsonValue::Null)};
    for (const JsonValue& original : kinds) {
        SCOPED_TRACE(original.toString());
        // Growth moves every element many times over.
        JsonArray grown;
        for (std::size_t i = 0; i < 200; ++i) {
            JsonValue v = original;
            // Set after the copy, because copying resets the offset. The number then tags each
            // element, so that a swapped or lost one shows up after the container has grown.
            v.offset = i;
            grown.push_back(std::move(v));
            EXPECT_EQ(v.kind(), JsonValue::None);
        }
        for (std::size_t i = 0; i < grown.size(); ++i) {
            // The elements carry offsets 0 to 199 while the original has 0, so this also shows
            // that equality ignores the offset.
            EXPECT_EQ(grown[i], original);
            EXPECT_EQ(grown[i].offset, i);
        }
        // A value takes over one of its own elements.
        JsonValue holder(JsonValue::Array);
        holder.asArray().push_back(original);
        holder.asArray().push_back(JsonValue(longText));
        // The source lives inside the array that the assignment replaces. The element has to be
        // detached before the old contents are destroyed, or it would be read after its storage is
        // gone.
        holder = std::move(holder.asArray()[0]);
        EXPECT_EQ(holder, original);
        JsonValue owner(JsonValue::Object);
        owner.asObject().append("k", original);
        owner = std::move(owner.asObject()[0].value);
        EXPECT_EQ(owner, original);
    }
}

// ---- the character-driven reader ------------------------------------------

TEST(JsonReader, ReadsTheLenientDialect) {
    bool ok = false;
    // The line comment ends at the newline, so the comma after it still separates "b" from c.
    const Variant v = Variant::parseJson(std::string("{a: 1, \"b\": [true, null] // note\n, c: 0x1F}"), &ok);
    ASSERT_TRUE(ok);
    const VariantMap& m = v.asMap();
    EXPECT_EQ(m.at(L"a").type(), Variant::UInt64);
    EXPECT_EQ(m.at(L"a").toUInt64(), 1u);
    ASSERT_EQ(m.at(L"b").asArray().size(), 2u);
    EXPECT_EQ(m.at(L"b").asArray()[0].type(), Variant::Bool);
    EXPECT_EQ(m.at(L"b").asArray()[1].type(), Variant::Null);
    EXPECT_EQ(m.at(L"c").toUInt64(), 31u);
}

TEST(JsonReader, TypesNumbersByTheirLiteral) {
    // The type follows from the literal: a non-negative integer is UInt64, a negative one takes
    // Int32 if it fits and else Int64 (-3000000000 is below -2147483648). A ".", "e" or "E" makes
    // it Double, even when the "E" is a hexadecimal digit.
    struct Case {
        const char* text;
        Variant::Type type;
        double value;
    } cases[] = {
        {"-5", Variant::Int32, -5},
        {"-3000000000", Variant::Int64, -3000000000.0},
        {"5", Variant::UInt64, 5},
        {"1.5e3", Variant::Double, 1500},
        {"0x1E", Variant::Double, 30},  // the literal holds an "E"
        {"0x1e", Variant::Double, 30},  // so does this one: "e" counts too
        {"0x1F", Variant::UInt64, 31},
        {"1.", Variant::Double, 1},
        {"0", Variant::UInt64, 0},
        {"-0.5E-1", Variant::Double, -0.05},
        {"1e3", Variant::Double, 1000},  // an exponent needs no fraction
        {"-2E-2", Variant::Double, -0.02},
        // Beyond 64 bits an integer is the real it stands for.
        {"99999999999999999999", Variant::Double, 1e20},
        {"18446744073709551615", Variant::UInt64, 18446744073709551615.0},
        // So is a hexadecimal one, rather than the nearest 64-bit value.
        {"0xFFFFFFFFFFFFFFFF", Variant::UInt64, 18446744073709551615.0},
        {"0x000000000000000000001F", Variant::UInt64, 31},
        {"0x10000000000000000", Variant::Double, 18446744073709551616.0},
        {"0x1FFFFFFFFFFFFFFFF", Variant::Double, 36893488147419103231.0},
        {"-0x8000000000000000", Variant::Int64, -9223372036854775808.0},
        {"-0x8000000000000001", Variant::Double, -9223372036854775809.0},
        {"-0x10000000000000000", Variant::Double, -18446744073709551616.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        const Variant v = Variant::parseJson(std::string(c.text), &ok);
        EXPECT_TRUE(ok);
        // The type check carries the weight at the 64-bit limits: as doubles, 18446744073709551615
        // and 0x10000000000000000 both round to 2^64, so the value check alone could not tell them
        // apart.
        EXPECT_EQ(v.type(), c.type);
        EXPECT_DOUBLE_EQ(v.toDouble(), c.value);
    }
    bool ok = false;
    // This entry point turns integers of each form into Double, where parseJson would give UInt64
    // or Int32.
    EXPECT_EQ(Variant::parseJsonDoubles("[5, -1, 0x10]", &ok), Variant(VariantArray{Variant(5.0), Variant(-1.0), Variant(16.0)}));
    EXPECT_EQ(Variant::parseJsonDoubles("[5]").asArray()[0].type(), Variant::Double);
}

TEST(JsonReader, ReadsStrings) {
    // A null value means that only success is checked in the loop. The text with an embedded NUL
    // needs this, since a wchar_t pointer would end at the NUL; its length is checked afterwards.
    // The surrogate pair D83D DE00 combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    struct Case {
        const char* text;
        const wchar_t* value;
    } cases[] = {
        {"\"\\u00E9\"", L"\u00E9"},
        {"\"\\uD83D\\uDE00\"", L"\U0001F600"},
        {"\"a\nb\"", L"a\nb"},
        {"\"1/2\"", L"1/2"},
        {"\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"", L"/\b\f\n\r\t\"\\"},
        {"\"\xC3\xA9\"", L"\u00E9"},
        {"\"a\\u0000b\"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        const Variant v = Variant::parseJson(std::string(c.text), &ok);
        EXPECT_TRUE(ok);
        if (c.value) {
            EXPECT_EQ(v.toString(), String(c.value));
        }
    }
    // The qualified call takes the base class's length, whatever String itself declares under that
    // name. The three characters are a, NUL and b.
    EXPECT_EQ(Variant::parseJson(std::string("\"a\\u0000b\"")).toString().wxString::length(), 3u);
    // Trailing NULs are characters too: writing and reading keeps them.
    const Variant nuls = Variant::parseJson(std::string("\"ab\\u0000\\u0000\""));
    EXPECT_EQ(nuls.toString().wxString::length(), 4u);
    EXPECT_EQ(nuls.toJson(), String(L"\"ab\\u0000\\u0000\""));
    // Wide text: non-ASCII characters need no escaping.
    bool ok = false;
    EXPECT_EQ(Variant::parseJson(String(L"[\"\u00E9\U0001F600\"]"), &ok).asArray()[0].toString(), String(L"\u00E9\U0001F600"));
    EXPECT_TRUE(ok);
}

TEST(JsonReader, AcceptsWhatTheGrammarAllows) {
    // Sixty-four levels is the deepest nesting accepted; the rejection test uses 65.
    std::string deep64(64, '[');
    deep64 += std::string(64, ']');
    // A trailing comma is allowed in an object but not in an array, where "[1, 2,]" is rejected
    // below. A comment left open after a complete root is not an error either.
    const std::string accepted[] = {
        "{\"a\": 1,}", "[]", "{}", "[1 /* c */, 2]", "123", "true", "  null  ", "{\"a\":{}}",
        "[1, 2] // trailing comment", "[1]/* open comment", "{_k9: \"v\"}", deep64,
    };
    for (const std::string& text : accepted) {
        SCOPED_TRACE(text);
        bool ok = false;
        Variant::parseJson(text, &ok);
        EXPECT_TRUE(ok);
    }
    bool ok = false;
    const Variant nested = Variant::parseJson(std::string("{\"a\":{}}"), &ok);
    EXPECT_EQ(nested.asMap().at(L"a").type(), Variant::Map);
    EXPECT_TRUE(nested.asMap().at(L"a").asMap().empty());
}

TEST(JsonReader, RejectsWithPositionAndReason) {
    std::string deep65(65, '[');
    deep65 += std::string(65, ']');
    using E = JsonParser::Error;
    // Lines count from 1 and columns from 0. The column is that of the character that proved the
    // text wrong, or the text's length when it ended too soon. Thus in "1/2" the error is at the
    // 2, as the slash could still have begun a comment, and in deep65 at the 65th bracket, column
    // 64.
    struct Case {
        std::string text;
        int line, column;
        E reason;
    } cases[] = {
        {"[1, 2,]", 1, 6, E::UnexpectedCharacter},
        {deep65, 1, 64, E::TooDeep},
        {"0123", 1, 1, E::UnexpectedCharacter},
        {"1/2", 1, 2, E::UnexpectedCharacter},
        {"", 1, 0, E::UnexpectedEnd},
        {"   ", 1, 3, E::UnexpectedEnd},
        {"[1] 2", 1, 4, E::UnexpectedCharacter},
        {"\"abc", 1, 4, E::UnterminatedString},
        {"{\"k\": \"v", 1, 8, E::UnterminatedString},
        {"\"\\uD800\"", 1, 7, E::UnpairedSurrogate},
        {"\"\\uD800\\u0041\"", 1, 12, E::UnpairedSurrogate},
        {"\"\\uDC00\"", 1, 6, E::UnpairedSurrogate},
        {"\"\\q\"", 1, 2, E::UnknownEscape},
        {"{\"a\": 1\n  x}", 2, 2, E::UnexpectedCharacter},
        {"[1, 2", 1, 5, E::UnexpectedEnd},
        {"{\"a\" 1}", 1, 5, E::UnexpectedCharacter},
        {"[1.5e]", 1, 5, E::UnexpectedCharacter},
        {"[tru]", 1, 4, E::UnexpectedCharacter},
        {"{]", 1, 1, E::UnexpectedCharacter},
        {"[}", 1, 1, E::UnexpectedCharacter},
        {"[1],{\"a\":1}", 1, 4, E::UnexpectedCharacter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonParser parser;
        const JsonParseResult result = runJsonParser(parser, c.text.data(), c.text.data() + c.text.size());
        EXPECT_TRUE(result.error);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.column, c.column);
        EXPECT_EQ(static_cast<int>(result.reason), static_cast<int>(c.reason));
        EXPECT_FALSE(result.message().isEmpty());
        // ok starts as the opposite of the expected result, so the check also proves that the
        // reader sets it.
        bool ok = true;
        Variant::parseJson(c.text, &ok);
        EXPECT_FALSE(ok);
    }
    // The bare grammar lets a key follow a closed root; the variant reader
    // stops there.
    bool ok = true;
    Variant::parseJson(std::string("[1],\"a\":1"), &ok);
    EXPECT_FALSE(ok);
    JsonParseResult tooDeep;
    tooDeep.reason = E::TooDeep;
    EXPECT_EQ(tooDeep.message(), String(L"JSON nesting deeper than 64 levels"));
}

TEST(JsonReader, ObjectReaderReportsFailureButKeepsWhatItRead) {
    bool ok = true;
    // The bare x breaks the text inside "b", yet the member "a" read before it is returned.
    // Callers therefore have to look at ok and not at whether the map is empty.
    const VariantMap m = Variant::parseJsonObject(std::string("{\"a\": 1, \"b\": [2, x]}"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m.at(L"a").toInt(), 1);
    ok = true;
    // The text is valid JSON, but a root of the wrong kind counts as a failure and gives an empty
    // result.
    EXPECT_TRUE(Variant::parseJsonObject(String(L"[1]"), &ok).empty());
    EXPECT_FALSE(ok);
    const VariantArray a = Variant::parseJsonArray(String(L"[1, \"s\", {\"k\": null}]"), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2].asMap().at(L"k").type(), Variant::Null);
    EXPECT_TRUE(Variant::parseJsonArray(String(L"{}"), &ok).empty());
    EXPECT_FALSE(ok);
}

TEST(JsonReader, LastDuplicateKeyWins) {
    // The Variant map holds one entry per key and the later value replaces the earlier one, unlike
    // JsonObject, which keeps both members and finds the first.
    const Variant v = Variant::parseJson(std::string("{\"k\": 1, \"k\": [2]}"));
    ASSERT_EQ(v.asMap().size(), 1u);
    EXPECT_EQ(v.asMap().at(L"k").type(), Variant::Array);
}

TEST(JsonReader, FindsTheEndOfAnEmbeddedContainer) {
    const std::string text = "x = {\"a\": [1, \"}\"], b: {}} tail";
    // Skips "x = ", so the scan starts exactly on the opening brace. The result points one past
    // the matching brace: the "}" inside the string does not count, and the text after the
    // container is not examined.
    const char* begin = text.data() + 4;
    const char* end = findJsonContainerEnd(begin, text.data() + text.size());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::string(begin, end), "{\"a\": [1, \"}\"], b: {}}");
    const std::string open = "[1, [2]";
    // A null result covers each failure: a container left open, a text that starts with no
    // container, and one with a syntax error.
    EXPECT_EQ(findJsonContainerEnd(open.data(), open.data() + open.size()), nullptr);
    const std::string scalar = "12 ";
    EXPECT_EQ(findJsonContainerEnd(scalar.data(), scalar.data() + scalar.size()), nullptr);
    const std::string bad = "{x}";
    EXPECT_EQ(findJsonContainerEnd(bad.data(), bad.data() + bad.size()), nullptr);
}

// ---- the pull reader --------------------------------------------------------

TEST(JsonTokenReader, SkipValueConsumesAWholeArray) {
    const std::string text = "[1, 2, 3]";
    JsonTokenReader reader(text);
    // The reader has no current token until the first next.
    reader.next();
    EXPECT_EQ(reader.kind(), JsonParser::StartArray);
    EXPECT_TRUE(reader.skipValue());
    EXPECT_EQ(reader.kind(), JsonTokenReader::End);
}

TEST(JsonTokenReader, SkipsAKeyWithItsValue) {
    const std::string text = "{\"range\": [1,2], \"x\": {\"y\": [3]}, \"z\": \"last\"}";
    JsonTokenReader reader(text);
    reader.next();
    // A successful expect also moves on, so the key is already current on the following line
    // without another next.
    ASSERT_TRUE(reader.expect(JsonParser::StartObject));
    ASSERT_EQ(reader.kind(), JsonParser::Key);
    EXPECT_EQ(reader.text(), "range");
    reader.next();
    ASSERT_TRUE(reader.skipValue());
    // accept steps past the key, so its text has to be taken from lastKey; while the key is still
    // current, as with "range", text gives it.
    ASSERT_TRUE(reader.accept(JsonParser::Key));
    EXPECT_EQ(reader.lastKey(), "x");
    ASSERT_TRUE(reader.skipValue());
    ASSERT_EQ(reader.kind(), JsonParser::Key);
    EXPECT_EQ(reader.text(), "z");
    reader.next();
    EXPECT_EQ(reader.kind(), JsonParser::Value);
    EXPECT_EQ(reader.valueKind(), JsonParser::StringValue);
    EXPECT_EQ(reader.text(), "last");
    reader.next();
    EXPECT_TRUE(reader.expect(JsonParser::EndObject));
}

TEST(JsonTokenReader, ExpectThrowsWithThePosition) {
    const std::string text = "{\"a\" 1}";
    JsonTokenReader reader(text);
    reader.next();
    ASSERT_TRUE(reader.expect(JsonParser::StartObject));
    // The missing colon does not make this accept fail; the error appears when the value is asked
    // for.
    ASSERT_TRUE(reader.accept(JsonParser::Key));
    try {
        reader.expect(JsonParser::Value);
        FAIL() << "expect did not throw";
    } catch (const JsonParserException& e) {
        EXPECT_STREQ(e.what(), "expect: unexpected symbol");
        EXPECT_EQ(e.code(), 1);
        EXPECT_EQ(e.line(), 0);
        EXPECT_EQ(e.column(), 6);
    }
}

TEST(JsonTokenReader, NonThrowingExpectKeepsTheFirstError) {
    const std::string text = "[1, x]";
    JsonTokenReader reader(text);
    reader.setThrowing(false);
    reader.next();
    // A mismatch alone records the message but leaves lastResult at 0, because the text itself has
    // parsed so far. Only when skipValue runs into the bare x does lastResult become 1, and from
    // then on next returns false.
    EXPECT_FALSE(reader.expect(JsonParser::StartObject));
    EXPECT_EQ(reader.errorText(), "expect: unexpected symbol");
    EXPECT_EQ(reader.lastResult(), 0);
    EXPECT_FALSE(reader.skipValue());
    EXPECT_EQ(reader.lastResult(), 1);
    EXPECT_FALSE(reader.next());
}

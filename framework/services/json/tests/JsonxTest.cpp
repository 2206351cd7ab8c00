/*
 * Checks hand-written texts in the lenient JSON dialect, first through the tree reader and then
 * through the pull parser beneath it. The tree tests go through load(), which returns the report
 * and the value together, and compare contents, byte offsets and error positions. The parser tests
 * step through a text by hand: start() comes first, accept calls test for an item and expect calls
 * demand one. An error is thrown when no reporter is given and handed to the reporter otherwise,
 * and in both cases the parser stays stopped afterwards. The last test writes a tree as text and
 * reads it back.
 */
#include "framework/services/json/JsonxParser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::parsers;
namespace jx = vorn::parsers::lang_jsonx;

namespace {

// A report code of 0 means the text was read; after an error the value is left as None.
struct Loaded {
    ErrorRecord report;
    JsonValue value;
};

// Many callers pass a temporary string that is gone before they look at the result, so the tree
// has to hold its own keys and strings and not point into the text.
Loaded load(const std::string& text) {
    Loaded l;
    l.report = JsonValue::parse(text, l.value);
    return l;
}

// Keeps a copy of each record in order of arrival, so a test can count them. The parser gets a
// pointer to it, so it is declared before the parser and outlives it.
class RecordingReporter : public Reporter {
public:
    void report(const ErrorRecord& r) override { reports.push_back(r); }
    std::vector<ErrorRecord> reports;
};

}  // namespace

TEST(Jsonx, LoadsAHandWrittenFile) {
    const std::string text =
        "{\n"
        "  name: 'engine',\n"
        "  list: [1 2 3,],  /* no commas needed */\n"
        "  x: `first line\n"
        "second line`\n"
        "}\n";
    const Loaded l = load(text);
    ASSERT_EQ(l.report.code, 0) << l.report.message;
    const JsonObject& o = l.value.asObject();
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(*o.findString("name"), "engine");
    const JsonArray& list = *o.findArray("list");
    // The comma after the 3 adds no fourth element.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].asUInt64(), 3u);
    // Backticks keep the line break as part of the string.
    EXPECT_EQ(*o.findString("x"), "first line\nsecond line");
    // An offset is a byte index into the whole text and points at the value itself, here the digit
    // 1, not at the bracket before it.
    EXPECT_EQ(list[0].offset, text.find("1 2 3"));
}

TEST(Jsonx, LoadsCommentedArrayAndMembersWithoutCommas) {
    // The root may be an array as well as an object; only JsonDocument insists on an object.
    Loaded l = load("# settings\n[true, null]");
    ASSERT_EQ(l.report.code, 0);
    ASSERT_EQ(l.value.asArray().size(), 2u);
    EXPECT_EQ(l.value.asArray()[0].kind(), JsonValue::Bool);
    EXPECT_EQ(l.value.asArray()[1].kind(), JsonValue::Null);

    l = load("{a: 1 b: 2}");
    ASSERT_EQ(l.report.code, 0);
    EXPECT_EQ(l.value.asObject().size(), 2u);

    l = load("// a\n{\"k\": {\"n\": [[], {}]}, \"k\": 'dup' }");
    ASSERT_EQ(l.report.code, 0);
    EXPECT_EQ(l.value.asObject().size(), 2u) << "duplicate keys are kept";
    // The lookup still yields the object although a string with the same key follows it.
    EXPECT_EQ(l.value.asObject().findObject("k")->findArray("n")->size(), 2u);
}

TEST(Jsonx, ReadsNumbersAndScalars) {
    // Negative integers are expected as signed values, the others as unsigned. "0b101" is no
    // binary form here: it converts as far as the 0, without an error. A backslash before a line
    // break removes both, with CR LF counting as one break, while a CR LF inside backticks becomes
    // a single LF. A surrogate pair joins into one four-byte UTF-8 character.
    struct Case {
        const char* text;
        JsonValue expected;
    } cases[] = {
        {"-12", JsonValue(int64_t(-12))},
        {"12", JsonValue(uint64_t(12))},
        {"+7", JsonValue(uint64_t(7))},
        {"1.5e3", JsonValue(1500.0)},
        {"0x1F", JsonValue(uint64_t(31))},
        {"-0x10", JsonValue(int64_t(-16))},
        {"0b101", JsonValue(uint64_t(0))},
        {"true", JsonValue(true)},
        {"null", JsonValue(JsonValue::Null)},
        {"word", JsonValue(std::string("word"))},
        {"\"\\u00e9\"", JsonValue(std::string("\xC3\xA9"))},
        {"'\\uD83D\\uDE00'", JsonValue(std::string("\xF0\x9F\x98\x80"))},
        {"\"a\\\nb\"", JsonValue(std::string("ab"))},
        {"\"a\\\r\nb\"", JsonValue(std::string("ab"))},
        {"'\\\"\\/\\\\\\`\\b\\f\\n\\r\\t'", JsonValue(std::string("\"/\\`\b\f\n\r\t"))},
        {"`a\r\nb`", JsonValue(std::string("a\nb"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Loaded l = load(c.text);
        ASSERT_EQ(l.report.code, 0) << l.report.message;
        // The parsed value carries offsets and the expected one was never parsed, so equality has
        // to rest on content alone.
        EXPECT_TRUE(l.value == c.expected) << l.value.toString();
    }
}

TEST(Jsonx, ReportsErrorsWithPositionAndMessage) {
    // One bracket more than the limit of 512, so the report points at column 513, the bracket that
    // goes over.
    const std::string deep(513, '[');
    struct Case {
        std::string text;
        int code, line, column;
        std::string message;
    } cases[] = {
        {"{a:}", 1001, 1, 4, "Unexpected symbol: EndObject \"}\"."},
        {"{a: 1", 1000, 1, 6, "Unexpected end of input, expected }"},
        {"[1,\n 2", 1000, 2, 3, "Unexpected end of input, expected ]"},
        {"['\\u12']", 1000, 1, 3, "Escape sequence \\u expected 4 hexadecimal digits."},
        {"['\\q']", 1000, 1, 3, "Unknown escape sequence \\q."},
        {"[\"a\nb\"]", 1000, 1, 4, "Newline character encountered in non-backtick delimited string."},
        {"['a\rb']", 1000, 1, 4, "Carriage return character encountered in non-backtick delimited string."},
        {"{} {}", 1001, 1, 4, "Unexpected symbol: BeginObject \"{\"."},
        {"1 2", 1001, 1, 1, "Unexpected symbol: IntegerLiteral \"1\"."},
        {"[1, @]", 1000, 1, 5, "Unexpected character @."},
        {"['open", 1000, 1, 2, "Unterminated string literal."},
        {"['\\uDC00']", 1000, 1, 3, "Can't UTF8 encode a UTF16 surrogate character"},
        {"[,]", 1001, 1, 2, "Unexpected symbol: Comma \",\"."},
        {"{1: 2}", 1001, 1, 2, "Unexpected symbol: IntegerLiteral \"1\"."},
        {"[\n  1.2.3e]", 1000, 0, 0, ""},
        {"[-]", 1000, 1, 2, "Failed to parse integer value -"},
        {"[-.e]", 1000, 1, 2, "Failed to parse double value -.e"},
        {deep, 1000, 1, 513, "Maximum nesting depth of 512 exceeded."},
    };
    for (const Case& c : cases) {
        // Cut to 20 characters so that the row of 513 brackets does not flood the trace.
        SCOPED_TRACE(c.text.substr(0, 20));
        Loaded l = load(c.text);
        if (c.line == 0) {
            // 1.2.3e converts as far as it reads: no error.
            EXPECT_EQ(l.report.code, 0);
            continue;
        }
        EXPECT_EQ(l.report.code, c.code);
        EXPECT_EQ(l.report.location.line, static_cast<uint32_t>(c.line));
        EXPECT_EQ(l.report.location.column, static_cast<uint32_t>(c.column));
        EXPECT_EQ(l.report.message, c.message);
        EXPECT_EQ(l.value.kind(), JsonValue::None) << "nothing is taken after an error";
    }
}

TEST(Jsonx, DeepButBoundedNestingLoads) {
    // Exactly at the limit; the table above holds the text with one container more, which fails.
    std::string text(512, '[');
    text += std::string(512, ']');
    const Loaded l = load(text);
    EXPECT_EQ(l.report.code, 0);
}

// Sibling objects and arrays of changing sizes, at shallow depths and deep
// ones: every container holds all its members and elements in their order,
// at their offsets, in a block of exactly its size.
TEST(Jsonx, SiblingContainersOfChangingSizesReadWhole) {
    // The sizes repeat, grow, shrink and drop to zero between neighbours, so a container read with
    // what was learned from the one before it would show a wrong size or order.
    const std::vector<std::vector<int>> shapes = {
        {3, 3, 3}, {3, 5, 2, 2, 0, 4}, {0, 0, 1, 1}, {1, 8, 1, 8}, {2, 1, 0, 2, 2}, {16, 16, 15, 17}};
    for (const int depth : {0, 40}) {
        for (const std::vector<int>& sizes : shapes) {
            // Each object has members m0.. holding their index, and one more,
            // "list", an array of as many elements as the object has members.
            std::string text(static_cast<std::size_t>(depth), '[');
            text += '[';
            std::vector<std::vector<std::size_t>> offsets;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                if (i) text += ", ";
                text += '{';
                offsets.emplace_back();
                for (int m = 0; m < sizes[i]; ++m) {
                    text += "m" + std::to_string(m) + ": ";
                    // Taken after the key and colon and before the digits, so it is where the
                    // value starts.
                    offsets.back().push_back(text.size());
                    // Even members are followed by a space and odd ones by a comma, which mixes
                    // both separators: "m0: 0 m1: 1, list: [".
                    text += std::to_string(m) + (m % 2 ? ", " : " ");
                }
                text += "list: [";
                // Each element brings its own comma, so a list ends in a trailing one, as in
                // "[0,10,]"; size 0 gives "[]".
                for (int e = 0; e < sizes[i]; ++e) text += std::to_string(e * 10) + ",";
                text += "]}";
            }
            text += ']';
            text += std::string(static_cast<std::size_t>(depth), ']');
            SCOPED_TRACE(text.substr(static_cast<std::size_t>(depth), 60));

            const Loaded l = load(text);
            ASSERT_EQ(l.report.code, 0);
            const JsonValue* at = &l.value;
            // Steps through the wrapping arrays, each of which holds exactly one element. The size
            // is asserted because the next line indexes into it. The pointer refers into l, which
            // lives to the end of the round.
            for (int d = 0; d < depth; ++d) {
                ASSERT_EQ(at->asArray().size(), 1u);
                at = &at->asArray()[0];
            }
            const JsonArray& objects = at->asArray();
            ASSERT_EQ(objects.size(), sizes.size());
            EXPECT_EQ(objects.capacity(), objects.size());
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                const JsonObject& object = objects[i].asObject();
                const auto n = static_cast<std::size_t>(sizes[i]);
                // The extra member is the list that closes each object.
                ASSERT_EQ(object.size(), n + 1);
                EXPECT_EQ(object.capacity(), object.size());
                for (std::size_t m = 0; m < n; ++m) {
                    EXPECT_EQ(object[m].key, "m" + std::to_string(m));
                    EXPECT_EQ(object[m].value.asInt64(), static_cast<int64_t>(m));
                    EXPECT_EQ(object[m].value.offset, offsets[i][m]);
                }
                EXPECT_EQ(object[n].key, "list");
                const JsonArray& list = object[n].value.asArray();
                ASSERT_EQ(list.size(), n);
                EXPECT_EQ(list.capacity(), list.size());
                for (std::size_t e = 0; e < n; ++e) EXPECT_EQ(list[e].asInt64(), static_cast<int64_t>(e * 10));
            }
        }
    }
}

// An error in a container read after a sibling of the same shape is
// reported as in any other.
TEST(Jsonx, ErrorAfterASiblingOfTheSameShape) {
    // The first container is well-formed and the second starts alike, then goes wrong. In the
    // first row the closing brace without a value is character 19. In the last row b is reported
    // itself, at 13, because no colon follows to make it a key.
    struct Case {
        std::string text;
        int column;
        std::string message;
    } cases[] = {
        {"[{a:1,b:2},{a:1,b:}]", 19, "Unexpected symbol: EndObject \"}\"."},
        {"[[1,2],[1,,2]]", 11, "Unexpected symbol: Comma \",\"."},
        {"[{a:1},{a:1 b}]", 13, "Unexpected symbol: Identifier \"b\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Loaded l = load(c.text);
        EXPECT_EQ(l.report.code, 1001);
        EXPECT_EQ(l.report.location.column, static_cast<uint32_t>(c.column));
        EXPECT_EQ(l.report.message, c.message);
        EXPECT_EQ(l.value.kind(), JsonValue::None);
    }
}

TEST(Jsonx, DocumentNeedsAnObjectAtTheRoot) {
    JsonDocument doc;
    // The text is well-formed, so this is not one of the syntax codes 1000 or 1001 but a code of
    // its own for the wrong kind of root.
    ErrorRecord r = doc.parse("[1]");
    EXPECT_EQ(r.code, 3010);
    EXPECT_EQ(r.message, "JSON does not specify an object at the document root.");
    EXPECT_TRUE(doc.members.empty());
    r = doc.parse("{}");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(doc.members.empty());
    r = doc.parse("{version: 3, files: []}");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(doc.members.size(), 2u);
    // The same object held two members from the parse before, so this also checks that a failed
    // parse does not leave old members behind.
    r = doc.parse("{version: }");
    EXPECT_EQ(r.code, 1001);
    EXPECT_TRUE(doc.members.empty());
}

TEST(JsonxParser, PullOperationsWalkKeyByKey) {
    const std::string text = "{id: 7, name: \"n\", extra: {deep: [1, {x: 2}]}, list: [1.5 2]}";
    JsonxParser p(text.data(), text.data() + text.size());
    // Using the parser before start() is a mistake of the caller, not of the text, hence
    // logic_error and not SyntaxError.
    EXPECT_THROW(p.acceptValue(), std::logic_error);
    p.start();
    ASSERT_TRUE(p.expectBeginObject());
    ASSERT_TRUE(p.acceptKey("id"));
    EXPECT_EQ(p.item().symbol, jx::Key);
    // After a successful accept or expect, item() describes what was just taken.
    EXPECT_EQ(p.item().text, "id");
    ASSERT_TRUE(p.expectNumber());
    EXPECT_EQ(p.item().text, "7");
    // A refused accept takes nothing and raises no error: the key "name" is still there for the
    // expectKey() that follows.
    EXPECT_FALSE(p.acceptKey("other"));
    ASSERT_TRUE(p.expectKey());
    ASSERT_TRUE(p.acceptValue(jx::StringLiteral));
    EXPECT_EQ(p.item().text, "n");
    ASSERT_TRUE(p.acceptKey("extra"));
    // Passes over the whole value, nested containers included, so the next item is the key "list".
    ASSERT_TRUE(p.skipValue());
    ASSERT_TRUE(p.acceptKey("list"));
    ASSERT_TRUE(p.expectBeginArray());
    ASSERT_TRUE(p.acceptNumber());
    EXPECT_EQ(p.item().symbol, jx::DoubleLiteral);
    ASSERT_TRUE(p.acceptNumber());
    // The array is at its end, so this is false without being an error, and expectEndArray() still
    // succeeds.
    EXPECT_FALSE(p.acceptNull());
    ASSERT_TRUE(p.expectEndArray());
    ASSERT_TRUE(p.expectEndObject());
    EXPECT_EQ(p.depth(), 0);
    EXPECT_TRUE(p.ok());
}

TEST(JsonxParser, ThrowsTypedErrorsWithoutAReporter) {
    // An array where an object is demanded. The exception carries both the symbol found and the
    // one expected, beside the usual record.
    const std::string text = "[1]";
    JsonxParser p(text.data(), text.data() + text.size());
    p.start();
    try {
        p.expectBeginObject();
        FAIL() << "no throw";
    } catch (const ExpectedSymbolError<jx::Symbol>& e) {
        EXPECT_EQ(e.symbol(), jx::BeginArray);
        EXPECT_EQ(e.expected(), jx::BeginObject);
        EXPECT_EQ(e.record().code, 1001);
        EXPECT_EQ(e.record().message, "Unexpected symbol: BeginArray \"[\". Expected BeginObject");
        // The location has no name here, so the text starts with the space that would follow it.
        EXPECT_EQ(e.message(), String(L" (1,1): SyntaxError: Unexpected symbol: BeginArray \"[\". Expected BeginObject"));
    }
    EXPECT_FALSE(p.ok());
    EXPECT_FALSE(p.next()) << "the first error stops the parser";

    const std::string end = "[";
    JsonxParser q(end.data(), end.data() + end.size());
    q.start();
    ASSERT_TRUE(q.beginArray());
    // The input ends inside the array, so there is no symbol to name and the message tells only
    // what was expected.
    EXPECT_THROW(q.expectEndArray(), SyntaxError);
    EXPECT_EQ(q.lastReport().message, "Expected EndArray");

    const std::string bad = "['\\x']";
    JsonxParser r(bad.data(), bad.data() + bad.size());
    // The bad escape is in the second token, yet start() already throws, so the parser reads ahead
    // of the opening bracket.
    EXPECT_THROW(r.start(), SyntaxError);
}

TEST(JsonxParser, ReporterReceivesTheFirstErrorOnly) {
    const std::string text = "{a: 1,\n b:}";
    RecordingReporter reporter;
    JsonxParser p(text.data(), text.data() + text.size(), &reporter, L"conf.jsonx");
    // With a reporter set, the error ends the loop through a false result and nothing is thrown.
    while (p.next()) {
    }
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].code, 1001);
    // The name was passed as a wide string and comes back narrow in the record.
    EXPECT_EQ(reporter.reports[0].location.name, "conf.jsonx");
    EXPECT_EQ(reporter.reports[0].location.line, 2u);
    // In the second line, " b:}", the brace is the fourth character.
    EXPECT_EQ(reporter.reports[0].location.column, 4u);
    // Calls after the first error fail quietly; the count below shows that no second report is
    // sent.
    EXPECT_FALSE(p.expectValue());
    EXPECT_EQ(reporter.reports.size(), 1u);
}

TEST(JsonxParser, ClosingOutsideItsScopeIsAnError) {
    const std::string text = "[]";
    RecordingReporter reporter;
    JsonxParser p(text.data(), text.data() + text.size(), &reporter);
    p.start();
    // The open scope is an array, so closing an object fails with a report of its own, whatever
    // the text holds next.
    EXPECT_FALSE(p.endObject());
    EXPECT_EQ(p.lastReport().message, "endObject called when not within object scope");
}

TEST(JsonxParser, IdentifierTest) {
    // Letters, '_' and '$' may start an identifier; digits, '-' and '.' may only follow. The empty
    // text, spaces and bytes outside ASCII are refused, also after a valid start.
    struct Case {
        const char* text;
        bool identifier;
    } cases[] = {{"a", true}, {"_x.y-z$9", true}, {"$", true}, {"", false}, {"9a", false},
                 {"a b", false}, {"-a", false}, {"\xC3\xA9", false}, {"a\xC3\xA9", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string s = c.text;
        EXPECT_EQ(isIdentifier(s.data(), s.data() + s.size()), c.identifier);
    }
}

TEST(JsonxParser, SymbolNames) {
    // A name is spelled like its enumerator, as in the error messages above that say EndObject or
    // Comma.
    EXPECT_EQ(jx::symbolName(jx::Undefined), "Undefined");
    EXPECT_EQ(jx::symbolName(jx::StringLiteralOrNumber), "StringLiteralOrNumber");
    EXPECT_EQ(jx::symbolName(jx::LAST), "LAST");
}

TEST(JsonxWriter, WritesMembersOnLinesWithBareWordsAndReadsBack) {
    JsonObject inner;
    inner.append("x", JsonValue(std::string("1.5em")));
    JsonObject object;
    // A string that would read back as the same word is written bare. The others are quoted:
    // "true" would turn into a Bool, "1.5em" starts with a digit, and "two words" and a"b hold
    // characters no identifier has.
    object.append("name", JsonValue(std::string("engine-2.map")));
    object.append("flag", JsonValue(std::string("true")));
    object.append("two words", JsonValue(std::string("a\"b")));
    object.append("inner", JsonValue(inner));
    object.append("count", JsonValue(uint64_t(3)));
    std::string text;
    // The 4 is the indent of each level. Line breaks separate the members, so no commas are
    // written.
    JsonValueWriter::jsonx(4).write(object, text);
    EXPECT_EQ(text,
              "{\n    name: engine-2.map\n    flag: \"true\"\n    \"two words\": \"a\\\"b\"\n"
              "    inner: {\n        x: \"1.5em\"\n    }\n    count: 3\n}");
    JsonValue back;
    ASSERT_EQ(JsonValue::parse(text, back).code, 0);
    // Reading back fills in offsets that the built object lacks, and the two still have to be
    // equal.
    EXPECT_EQ(back, JsonValue(object)) << "the keyword stays a string";
}

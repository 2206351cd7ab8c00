// The streaming JSON writer: its exact pretty form, its escapes, which a
// strict RFC 8259 recogniser must accept, its grammar errors and its stream
// sink.
#include "framework/core/MemoryStream.h"
#include "framework/core/String.h"
#include "framework/services/json/JsonValue.h"
#include "framework/services/json/JsonWriter.h"
#include "framework/services/parsers/ErrorRecord.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>

using namespace vorn;

namespace {

// A strict recogniser of RFC 8259 JSON text: no comments, no bare words, no
// trailing commas, only the standard escapes. True when the whole text is
// one value with optional white space around it.
class StrictJson {
public:
    // Needs the final position check because value stops after one complete value: "1 2" would
    // pass value and is refused only since m_at has not reached the end.
    static bool accepts(const std::string& text) {
        StrictJson p(text);
        p.space();
        if (!p.value()) return false;
        p.space();
        return p.m_at == text.size();
    }

private:
    explicit StrictJson(const std::string& text) : m_text(text) {}
    // Gives NUL past the end, so the callers can compare without a bounds check: NUL matches no
    // bracket, quote or digit, and a text that breaks off is refused.
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    void space() {
        while (m_at < m_text.size() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++m_at;
    }
    // Called only after value has seen the word's first letter, so m_at lies inside the text, as
    // compare requires. If fewer characters remain than the word has, they compare unequal.
    bool literal(const char* word) {
        const std::string w(word);
        if (m_text.compare(m_at, w.size(), w) != 0) return false;
        m_at += w.size();
        return true;
    }
    bool string() {
        if (peek() != '"') return false;
        ++m_at;
        while (m_at < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"') return true;
            // Raw control characters are forbidden inside strings; the writer has to escape them.
            // The unsigned type matters, as UTF-8 bytes could otherwise be negative and fall below
            // 0x20.
            if (c < 0x20) return false;
            if (c != '\\') continue;
            // If the text ends right after the backslash, this is NUL, which is not among the
            // allowed escapes, so the string is refused.
            const char e = peek();
            ++m_at;
            if (e == 'u') {
                for (int i = 0; i < 4; ++i, ++m_at)
                    if (!std::isxdigit(static_cast<unsigned char>(peek()))) return false;
            } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                return false;
            }
        }
        return false;
    }
    bool number() {
        const std::size_t start = m_at;
        if (peek() == '-') ++m_at;
        if (!std::isdigit(static_cast<unsigned char>(peek()))) return false;
        // A leading zero stands alone. For "012" only the 0 is consumed, and the caller then fails
        // on the 1, where it wants a comma, a closing bracket or the end.
        if (peek() == '0') ++m_at;
        else
            while (std::isdigit(static_cast<unsigned char>(peek()))) ++m_at;
        return m_at > start;
    }
    bool value() {
        switch (peek()) {
        case '{': return container('}', true);
        case '[': return container(']', false);
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        // Anything else must be a number, so bare words and an empty text are refused there.
        default: return number();
        }
    }
    // Expects m_at on the opening bracket. With object set, each element must be preceded by a
    // string and a colon.
    bool container(char close, bool object) {
        ++m_at;
        space();
        // The only place where a closing bracket may come without a value before it. After a comma
        // the loop demands another value, so "[1,]" fails on the "]".
        if (peek() == close) return ++m_at, true;
        for (;;) {
            space();
            if (object) {
                if (!string()) return false;
                space();
                if (peek() != ':') return false;
                ++m_at;
                space();
            }
            if (!value()) return false;
            space();
            if (peek() == close) return ++m_at, true;
            if (peek() != ',') return false;
            ++m_at;
        }
    }

    // A reference, not a copy: the text must outlive the object, which exists only during accepts.
    const std::string& m_text;
    std::size_t m_at = 0;
};

}  // namespace

TEST(JsonWriter, PrettyFormIndentsEachMemberAndElementAndEndsWithANewline) {
    std::string out;
    JsonWriter w(out);
    w.beginObject();
    w.put("name", "gauge");
    w.putKey("list");
    w.beginArray();
    w.putInt(1);
    w.beginObject();
    w.put("x", -3);
    w.endObject();
    w.beginArray();
    // An array closed without elements stays on one line as [].
    w.endArray();
    w.endArray();
    w.put("on", true);
    w.putKey("none");
    w.putNull();
    // An empty text drops the whole member, key and comma included, so "none" remains the last
    // member in the expected output.
    w.putNonEmpty("skipped", String());
    w.endObject();
    EXPECT_EQ(w.depth(), 0);
    EXPECT_EQ(out,
              "{\n"
              "    \"name\": \"gauge\",\n"
              "    \"list\": [\n"
              "        1,\n"
              "        {\n"
              "            \"x\": -3\n"
              "        },\n"
              "        []\n"
              "    ],\n"
              "    \"on\": true,\n"
              "    \"none\": null\n"
              "}\n");
    EXPECT_TRUE(StrictJson::accepts(out));
}

TEST(JsonWriter, TextsAreEscapedSoThatStrictReadersAcceptThem) {
    struct Case {
        std::string text;
        const char* json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\t\n\r", "\"\\t\\n\\r\""},
        {std::string("\x01", 1), "\"\\u0001\""},
        {std::string("\x00", 1), "\"\\u0000\""},
        {"\x08\x0C\x1F", "\"\\u0008\\u000C\\u001F\""},
        // UTF-8 and DEL pass unchanged.
        {"\xC3\xA9\x7F", "\"\xC3\xA9\x7F\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string out;
        JsonWriter w(out);
        w.beginArray();
        // The view carries the length, so the NUL case reaches the writer as one character and not
        // as an empty text.
        w.putString(std::string_view(c.text));
        w.endArray();
        EXPECT_EQ(out, std::string("[\n    ") + c.json + "\n]\n");
        EXPECT_TRUE(StrictJson::accepts(out));
        // The project's own reader gives the same bytes back.
        JsonValue read;
        ASSERT_EQ(JsonValue::parse(out, read).code, 0);
        EXPECT_EQ(read.asArray().at(0).asString(), c.text);
    }
    // The recogniser itself refuses the non-standard escape.
    EXPECT_FALSE(StrictJson::accepts("[\"\\x0001\"]"));
}

TEST(JsonWriter, TextsOfTheProgramAreWrittenAsUtf8) {
    std::string out;
    // With 0 as the second argument everything goes on one line, and the final newline of the
    // pretty form is left out as well.
    JsonWriter w(out, 0);
    w.beginObject();
    w.putKey(String(L"Gr\u00FC\u00DFe"));
    w.putString(String(L"\u00B0C"));
    w.endObject();
    // The literals are split after \x9F and \xB0 because a hex escape takes in each hex digit that
    // follows: "\x9Fe" would be read as a single, too large character.
    EXPECT_EQ(out, "{\"Gr\xC3\xBC\xC3\x9F" "e\":\"\xC2\xB0" "C\"}");
}

TEST(JsonWriter, GrammarErrorsAreLogicErrors) {
    std::string out;
    {
        JsonWriter w(out);
        try {
            // A key needs an open object, and at depth 0 there is none. The message names the
            // method and the broken condition, and the test fixes its exact text.
            w.putKey("a");
            FAIL() << "no exception";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "JsonWriter::putKey depth == 0");
        }
    }
    // Each lambda gets a fresh writer and leads it into the state in which its last call breaks
    // the grammar. They capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*misuse)(JsonWriter&);
    } cases[] = {
        {"key in an array", [](JsonWriter& w) { w.beginArray(); w.putKey("a"); }},
        {"value without key", [](JsonWriter& w) { w.beginObject(); w.putInt(1); }},
        {"two keys", [](JsonWriter& w) { w.beginObject(); w.putKey("a"); w.putKey("b"); }},
        {"wrong close", [](JsonWriter& w) { w.beginObject(); w.endArray(); }},
        {"dangling key", [](JsonWriter& w) { w.beginObject(); w.putKey("a"); w.endObject(); }},
        {"second root", [](JsonWriter& w) { w.beginObject(); w.endObject(); w.putInt(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        JsonWriter w(text);
        EXPECT_THROW(c.misuse(w), std::logic_error);
    }
}

TEST(JsonWriter, StreamSinkGetsTheSameBytesAsTheStringSink) {
    // One routine drives both writers, so a difference in the output can only come from the sink.
    auto write = [](JsonWriter& w) {
        w.beginObject();
        w.putKey("rows");
        w.beginArray();
        // Enough to pass the writer's block size more than once.
        for (int i = 0; i < 20000; ++i) w.putString("row \x01 text");
        w.endArray();
        w.endObject();
    };
    std::string direct;
    {
        JsonWriter w(direct);
        write(w);
    }
    TStdStringStream stream;
    {
        JsonWriter w(stream);
        write(w);
        // Pushes out what the writer still holds in its buffer, so that the stream is complete
        // before it is compared.
        w.flush();
    }
    EXPECT_GT(direct.size(), 128u * 1024u);
    EXPECT_EQ(stream.str(), direct);
    EXPECT_TRUE(StrictJson::accepts(direct));
}

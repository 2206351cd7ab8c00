// The JSONX tree reader against a digest recorded from the implementation it
// replaced: a seeded corpus of documents in the lenient dialect, well-formed
// and broken (three string delimiters, escapes and surrogates, comments,
// optional commas, Unicode spaces, numbers of every shape, nesting around
// the limit, truncations, bad bytes), read into JsonValue and JsonDocument
// and walked with the pull parser. Each result (the tree with every value's
// offset, or the report with its position and message) is dumped
// canonically and hashed. The expected digests are the point of the test:
// they were recorded once from the reader built on the pull parser.
// Set CALVIX_DIFF_DUMP to a file name to get the dumps for comparison.

#include "framework/core/TextConversion.h"
#include "framework/services/json/JsonValue.h"
#include "framework/services/json/JsonxParser.h"
#include "framework/testsupport/DifferentialCorpus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace vorn {
namespace {

using testing::CorpusDigest;
using testing::CorpusRandom;

// ---- documents -------------------------------------------------------------

class JsonxCorpus {
public:
    // The same seed and the same sequence of calls give the same documents, which is what lets the
    // digests below be constants.
    explicit JsonxCorpus(uint64_t seed) : r(seed) {}

    // The percentages in root pick the shape: 0 to 2 gives deep nesting, 3 to 59 an object, 60 to
    // 84 an array, 85 to 95 a scalar. From 96 to 99 no value is written, so the document is only
    // what space() adds, possibly nothing at all.
    std::string document(bool large) {
        std::string out;
        space(out);
        // Drawn for large documents too, although the result is not used there. Moving the draw
        // into a branch would shift every draw after a large document.
        const uint32_t root = r.below(100);
        if (large) {
            bigObject(out);
        } else if (root < 3) {
            deep(out);
        } else if (root < 60) {
            object(out, 0);
        } else if (root < 85) {
            array(out, 0);
        } else if (root < 96) {
            scalar(out);
        }
        space(out);
        // The text up to here is already allowed to hold errors from the odd tables; the edits
        // break further documents at places the grammar functions would not.
        if (r.percent(30)) mutate(out);
        return out;
    }

private:
    void space(std::string& out) {
        // Repeated entries take more than one slot of the table, so the empty string fills two of
        // the eight.
        static const char* const usual[] = {"", "", " ", " ", "\n  ", "\t", "\r\n", "\n"};
        // Besides unusual spaces this holds complete comments, comments that are never closed, a
        // lone slash and a cut UTF-8 sequence, so a call to space() can also make the document
        // ill-formed.
        static const char* const odd[] = {
            "\v", "\f", "\xC2\xA0", "\xEF\xBB\xBF", "\xE2\x80\x83", "\xE2\x80\x8B", "\xC2\x85", "\xE3\x80\x80",
            "# note\n", "// line\n", "/* block */", "/**/", "#", "/* open", "/", "/x", "\xC2", "\0",
        };
        out += r.pick(usual);
        if (r.percent(4)) {
            const char* text = r.pick(odd);
            // strlen stops at once on the entry that is a single NUL, so the added 1 appends that
            // byte: 0 + 1 = 1. Every other entry gets its plain length.
            out.append(text, std::strlen(text) + (text[0] == '\0' ? 1 : 0));
        }
    }

    void separator(std::string& out) {
        static const char* const forms[] = {",", ",", ", ", " ", "\n", ",\n", " , "};
        // A doubled comma is an error between elements; the other forms, the bare space and line
        // break included, are enough to separate them.
        out += r.percent(2) ? ",," : r.pick(forms);
    }

    // About 2% of calls take a broken form; of the rest half take an entry of edges, and the
    // others are composed digit by digit below.
    void number(std::string& out) {
        static const char* const edges[] = {
            "0", "-0", "+5", "-5", "7", "0x1F", "0X1f", "-0x10", "+0x10", "0b101", "0o17", "1e5", "1E5", "1.5",
            "-1.5e-3", "1.5abc", "1.", "-", "+", "1-2", "1e+5", "1e+", "12abc", "0xFFFFFFFFFFFFFFFFFF",
            "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
            "1e999", "-1e999", "1e-999", "4.9e-324", "0x", "00012", "1.2.3", "-Infinity", "2.5E+10",
            "9007199254740993", "0.1", "0.30000000000000004", "1.7976931348623157e308", "-0.0", "1_000",
            "0xg", "--1", "+-1", "1e", "3.14159265358979323846264338327950288419716939937510",
        };
        static const char* const broken[] = {"-", "+", "-Infinity", "--1", "+-1", "-x"};
        if (r.percent(2)) {
            out += r.pick(broken);
            return;
        }
        if (r.percent(50)) {
            out += r.pick(edges);
            return;
        }
        if (r.percent(30)) out += '-';
        // The inner percent() is drawn first. It gives 1 to 10 digits, or 1 to 30 in a tenth of
        // the cases, which goes past the 20 digits of the largest unsigned 64-bit value.
        const uint32_t digits = 1 + r.below(r.percent(10) ? 30 : 10);
        // The first digit is 1 to 9, so composed numbers have no leading zero; those come from
        // edges, as in 00012.
        out += static_cast<char>('1' + r.below(9));
        for (uint32_t i = 1; i < digits; ++i) out += static_cast<char>('0' + r.below(10));
        if (r.percent(40)) {
            out += '.';
            // Zero fraction digits are possible and leave a bare point at the end, such as "12.".
            const uint32_t fraction = r.below(12);
            for (uint32_t i = 0; i < fraction; ++i) out += static_cast<char>('0' + r.below(10));
        }
        if (r.percent(15)) {
            out += 'e';
            if (r.percent(50)) out += r.percent(50) ? '-' : '+';
            out += static_cast<char>('0' + r.below(10));
            if (r.percent(50)) out += static_cast<char>('0' + r.below(10));
        }
    }

    // Writes a delimiter, up to five pieces and the same delimiter again. Of the pieces 60% are
    // plain runs, 20% escapes, 17% raw bytes or line breaks, and 3% a foreign delimiter or a NUL.
    // With no pieces the string is empty.
    void string(std::string& out) {
        static const char delimiters[] = {'"', '"', '"', '\'', '`'};
        const char quote = r.pick(delimiters);
        static const char* const escapes[] = {
            "\\\"", "\\/", "\\\\", "\\`", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u0041", "\\u00e9",
            "\\u20AC", "\\u0000", "\\uD83D\\uDE00", "\\uDBFF\\uDFFF", "\\\n", "\\\r\n", "\\uFFFF", "\\u007f",
        };
        static const char* const brokenEscapes[] = {
            "\\'", "\\uD800", "\\uDC00", "\\uD800\\u0041", "\\u12", "\\u12G4", "\\x", "\\\r",
        };
        static const char* const raw[] = {
            "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xC0\x80", "\xED\xA0\x80", "\xFF",
            "\xE2\x82", "\x01", "\x7F", "\t", "#", "//", "/*", "\xC2\xA0",
        };
        // Line breaks end a string unless backticks delimit it.
        static const char* const breaks[] = {"\n", "\r", "\r\n"};
        out += quote;
        const uint32_t pieces = r.below(6);
        for (uint32_t i = 0; i < pieces; ++i) {
            const uint32_t kind = r.below(100);
            if (kind < 60) {
                const uint32_t n = 1 + r.below(14);
                for (uint32_t k = 0; k < n; ++k) {
                    // Covers 0x20 to 0x7E, the printable ASCII range. The string's own delimiter
                    // and the backslash become 'q', since the first would close the string early
                    // and the second would start an escape with whatever follows.
                    char c = static_cast<char>(0x20 + r.below(0x5F));
                    if (c == quote || c == '\\') c = 'q';
                    out += c;
                }
            } else if (kind < 80) {
                out += r.percent(4) ? r.pick(brokenEscapes) : r.pick(escapes);
            } else if (kind < 97) {
                // Inside backticks a break is content and comes often. Elsewhere it fails the
                // whole document, so 3% leaves most quoted strings readable.
                out += r.percent(quote == '`' ? 40 : 3) ? r.pick(breaks) : r.pick(raw);
            } else {
                static const char others[] = {'"', '\'', '`', '\0'};
                const char c = r.pick(others);
                // A foreign delimiter is ordinary content. When the draw hits the string's own,
                // nothing is added, as it would end the string there.
                if (c != quote) out += c;
            }
        }
        out += quote;
    }

    void word(std::string& out) {
        // Keywords stand beside words that nearly match them, such as truex, nul and TRUE, which
        // tests that a keyword is matched whole and by case.
        static const char* const words[] = {"true", "false", "null", "abc", "inf", "NaN", "Infinity", "$ref",
                                            "_x", "a-b.c", "truex", "nul", "TRUE", "x1"};
        out += r.pick(words);
    }

    void scalar(std::string& out) {
        const uint32_t kind = r.below(100);
        if (kind < 40)
            number(out);
        else if (kind < 80)
            string(out);
        else
            word(out);
    }

    // Containers are opened only below depth 5 and pass depth + 1 on, which ends the recursion:
    // from a root at depth 0 at most six containers nest, at depths 0 to 5. At depth 5 kind is
    // still drawn, but only a scalar can follow.
    void value(std::string& out, int depth) {
        const uint32_t kind = r.below(100);
        if (depth < 5 && kind < 15)
            object(out, depth + 1);
        else if (depth < 5 && kind < 28)
            array(out, depth + 1);
        else
            scalar(out);
    }

    void key(std::string& out) {
        // The name a is listed twice and the table is small, so objects with duplicate keys turn
        // up; the reader has to keep every one of them in order.
        static const char* const identifiers[] = {"a", "_x", "$k", "a-b.c", "k1", "name", "list", "x", "a"};
        const uint32_t kind = r.below(100);
        if (kind < 45) {
            out += r.pick(identifiers);
        } else if (kind < 98) {
            string(out);
        } else {
            // These cannot all serve as keys: "1a" starts with a digit, and the brackets open a
            // container where a key belongs.
            static const char* const odd[] = {"1a", "true", "null", "-k", "[", "{"};
            out += r.pick(odd);
        }
    }

    void object(std::string& out, int depth) {
        out += '{';
        // Usually 0 to 4 members, in a tenth of the cases 0 to 9.
        const uint32_t n = r.below(r.percent(10) ? 10 : 5);
        for (uint32_t i = 0; i < n; ++i) {
            if (i) separator(out);
            space(out);
            key(out);
            space(out);
            // About three members in a hundred lose their colon, an error at a place where the key
            // itself is fine.
            if (!r.percent(3)) out += ':';
            space(out);
            value(out, depth);
        }
        // A trailing comma follows only if there is a member, so "{,}" does not come from here.
        if (n && r.percent(15)) out += ',';
        space(out);
        out += '}';
    }

    // Built like object(), without keys. Elements get the array's own depth; value() adds the next
    // level.
    void array(std::string& out, int depth) {
        out += '[';
        const uint32_t n = r.below(r.percent(10) ? 12 : 5);
        for (uint32_t i = 0; i < n; ++i) {
            if (i) separator(out);
            space(out);
            value(out, depth);
        }
        if (n && r.percent(15)) out += ',';
        space(out);
        out += ']';
    }

    // Nesting around the limit of 512 containers.
    void deep(std::string& out) {
        // Gives 505 to 516. Up to 512 containers are accepted and 513 to 516 exceed the limit, so
        // both sides of it are drawn.
        const int depth = 505 + static_cast<int>(r.below(12));
        // Holds the closers in the order of the openers and is appended backwards, so the
        // innermost container closes first: "[{k:" collects "]}" and ends with "}]".
        std::string closing;
        for (int i = 0; i < depth; ++i) {
            if (r.percent(50)) {
                out += "{k:";
                closing += '}';
            } else {
                out += '[';
                closing += ']';
            }
        }
        out += '1';
        out.append(closing.rbegin(), closing.rend());
    }

    void bigObject(std::string& out) {
        out += "{records: [";
        // 300 to 1499 records, numbered by id.
        const uint32_t n = 300 + r.below(1200);
        for (uint32_t i = 0; i < n; ++i) {
            if (i) out += ", ";
            out += "{\"id\": " + std::to_string(i) + ", \"name\": ";
            string(out);
            out += ", \"v\": ";
            // Starting at depth 4 allows one more container level inside a record, whose own
            // values are then scalars.
            value(out, 4);
            out += '}';
        }
        out += "], version: 3}";
    }

    // Applies one or two edits, the second to the result of the first. The cases are a cut, a
    // replaced byte, an inserted byte, a removed byte, an appended tail and an opener put in front
    // that nothing closes.
    void mutate(std::string& doc) {
        static const char interesting[] = {'{', '}', '[', ']', ',', ':', '"', '\'', '`', '\\', '/', '*', '#',
                                           ' ', '0', '-', '+', '.', 'e', 'x', 'a', '\n', '\0', '\x80', '\xFF'};
        const uint32_t edits = 1 + r.below(2);
        for (uint32_t e = 0; e < edits; ++e) {
            // Less than the size, so it is a valid index for the replacing and removing cases. An
            // earlier cut can leave the document empty; then it is 0 and those two cases do
            // nothing, while inserting still works.
            const std::size_t at = doc.empty() ? 0 : r.below(static_cast<uint32_t>(doc.size()));
            switch (r.below(6)) {
            case 0: doc.resize(at); break;
            case 1: if (!doc.empty()) doc[at] = r.pick(interesting); break;
            case 2: doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(at), r.pick(interesting)); break;
            case 3: if (!doc.empty()) doc.erase(at, 1); break;
            case 4: {
                static const char* const tails[] = {", 1", "]", "}", " x", "//c", "/*", ",", "1", "\"s\"", ": 2"};
                doc += r.pick(tails);
                break;
            }
            default: doc.insert(0, r.percent(50) ? "[" : "{a:"); break;
            }
        }
    }

    // One stream feeds all documents, so each depends on the draws made before it. An added draw,
    // a reordered call or a changed table can alter all later documents and with them the recorded
    // digests.
    CorpusRandom r;
};

// ---- canonical dumps -------------------------------------------------------

void dumpBytes(const std::string& text, std::string& out) {
    // The length counts the bytes of the text, not of its escaped form, and marks where the text
    // ends even if it holds the dump's own punctuation: "a;b" becomes "3:a;b".
    out += std::to_string(text.size());
    out += ':';
    for (unsigned char c : text) {
        // The backslash is escaped as well, as \5C, so that a literal "\C3" in a text cannot look
        // like the byte C3.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%02X", c);
            out += buf;
        }
    }
}

// Writes the offset, a letter for the kind and then the content, and calls itself for children in
// their stored order, so moved, lost or reordered members change the dump. An unsigned 7 at offset
// 1 prints as "@1u7".
void dumpValue(const JsonValue& v, std::string& out) {
    out += '@' + std::to_string(v.offset);
    switch (v.kind()) {
    case JsonValue::None: out += 'X'; return;
    case JsonValue::Null: out += 'N'; return;
    case JsonValue::Bool: out += v.asBool() ? 'T' : 'F'; return;
    case JsonValue::Number: {
        char buf[40];
        // The prefixes i, u and d keep the number kinds apart, so a 5 that changes from unsigned
        // to signed is a difference although its value is equal.
        switch (v.numberKind()) {
        case JsonValue::SignedNumber: std::snprintf(buf, sizeof buf, "i%lld", static_cast<long long>(v.asInt64())); break;
        case JsonValue::UnsignedNumber:
            std::snprintf(buf, sizeof buf, "u%llu", static_cast<unsigned long long>(v.asUInt64()));
            break;
        default: {
            const double d = v.asDouble();
            uint64_t bits;
            // Printing the bits avoids decimal rounding and tells -0.0 from 0.0: 1.5 gives
            // "d3ff8000000000000" and -0.0 gives "d8000000000000000".
            std::memcpy(&bits, &d, sizeof bits);
            std::snprintf(buf, sizeof buf, "d%016llx", static_cast<unsigned long long>(bits));
        }
        }
        out += buf;
        return;
    }
    case JsonValue::String: out += 's'; dumpBytes(v.asString(), out); return;
    case JsonValue::Array:
        out += '[';
        for (const JsonValue& element : v.asArray()) {
            dumpValue(element, out);
            out += ',';
        }
        out += ']';
        return;
    case JsonValue::Object:
        out += '{';
        for (const JsonMember& member : v.asObject()) {
            dumpBytes(member.key, out);
            out += '=';
            dumpValue(member.value, out);
            out += ';';
        }
        out += '}';
        return;
    }
}

void dumpReport(const parsers::ErrorRecord& report, std::string& out) {
    const parsers::SourceLocation& p = report.location;
    out += "code " + std::to_string(report.code) + " at " + std::to_string(p.line) + ":" + std::to_string(p.column) +
           " offset " + std::to_string(p.offset) + "+" + std::to_string(p.length) + " name " + p.name + " ";
    // Messages can quote bytes of the document, so they are escaped and measured like any other
    // text.
    dumpBytes(report.message, out);
}

// ---- the test --------------------------------------------------------------

using Group = testing::DigestGroup;
using testing::DumpFile;
using testing::record;

TEST(JsonxDifferential, ReadsAsTheRecordedImplementation) {
    // Recorded from the tree reader built on the pull parser.
    Group groups[] = {
        {"value", "9d9f2651c3e2608d", {}},
        {"document", "dfa639c514103724", {}},
        {"pull", "b37e7d4de0709d0b", {}},
    };
    // Indexes into groups; the order of both has to stay the same, or dumps are hashed under
    // another group's name.
    enum { Value, Document, Pull };
    DumpFile file;

    JsonxCorpus corpus(0x5EED0201);
    constexpr int kDocuments = 20000;
    for (int i = 0; i < kDocuments; ++i) {
        // Every 400th document is a large one, the first at i = 399, which makes 50 in the run.
        const std::string doc = corpus.document(i % 400 == 399);

        std::string line;
        JsonValue value;
        const parsers::ErrorRecord report = JsonValue::parse(doc, value);
        dumpReport(report, line);
        line += ' ';
        // Dumped after an error too, so the digest also covers what a failed parse leaves in the
        // value.
        dumpValue(value, line);
        record(groups[Value], file, line);

        line.clear();
        JsonDocument document;
        dumpReport(document.parse(doc), line);
        line += ' ';
        // A document keeps only its members, so they are wrapped in a value to pass through the
        // same dump.
        dumpValue(JsonValue(document.members), line);
        record(groups[Document], file, line);

        line.clear();
        parsers::JsonxParser pull(doc.data(), doc.data() + doc.size());
        // With no reporter set an error would throw. Here it has to end the loop by next()
        // returning false and stay readable in lastReport().
        pull.setThrowing(false);
        // The bound ends the loop even if next() kept returning true without getting further.
        for (int k = 0; k < 100000 && pull.next(); ++k) {
            const parsers::JsonxParser::Item& item = pull.item();
            // The symbol goes in as its number, so renumbering the symbols changes the pull digest
            // even if parsing stays the same.
            line += std::to_string(item.symbol) + "@" + std::to_string(pull.offsetOf(item.begin)) + "-" +
                    std::to_string(pull.offsetOf(item.end)) + "d" + std::to_string(pull.depth());
            dumpBytes(item.text, line);
            line += ' ';
        }
        line += pull.ok() ? "ok " : "failed ";
        dumpReport(pull.lastReport(), line);
        record(groups[Pull], file, line);
    }

    // A failed expectation does not stop the loop, so one run shows all the digests that differ.
    for (const Group& g : groups) EXPECT_EQ(g.digest.hex(), std::string(g.expected)) << g.name;
}

// Well-formed text is read in one pass; a trailing NUL, which the pull
// parser reads as the end of the text, makes the reader take the pull path
// for the same text. Both must give the same tree, offsets included.
TEST(JsonxDifferential, OnePassAndPullPathsAgree) {
    // The seed and the rhythm of large documents are those of the test above, so both tests read
    // the same texts.
    JsonxCorpus corpus(0x5EED0201);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string doc = corpus.document(i % 400 == 399);
        if (!doc.empty() && doc.back() == '\0') continue;  // a second NUL would not end the text
        JsonValue plain;
        // A rejected document has no tree to compare.
        if (JsonValue::parse(doc, plain).code != 0) continue;
        JsonValue throughPull;
        // The NUL is added as a string of length one; adding the literal "\0" would append
        // nothing, because it reads as an empty C string.
        const parsers::ErrorRecord report = JsonValue::parse(doc + std::string(1, '\0'), throughPull);
        std::string a, b;
        dumpValue(plain, a);
        dumpValue(throughPull, b);
        ++compared;
        ASSERT_EQ(report.code, 0) << "document " << i;
        ASSERT_EQ(a, b) << "document " << i;
    }
    // Guards against a test that passes because the two skips above left next to nothing to
    // compare.
    EXPECT_GT(compared, 8000);
}

}  // namespace
}  // namespace vorn

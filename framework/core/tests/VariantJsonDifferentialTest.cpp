// The variant JSON readers and writer against a digest recorded from the
// implementation they replaced: a seeded corpus of documents in the reader's
// dialect, well-formed and broken (nesting, escapes, surrogates, numbers at
// the edges, truncations, bad bytes), and of values of every kind to write.
// Every result is dumped canonically (a partly read value, the error
// position and reason) and hashed. The expected digests are the point of
// the test: they were recorded from the character-driven reader, and again
// where its number rules changed (exponents without a fraction, integers
// beyond 64 bits as reals, long literals read whole, an exponent sign or
// "0x" with no digit after it refused, a minus before a hexadecimal number
// kept rather than read as 0, a hexadecimal integer beyond 64 bits as the
// real it stands for), each change checked against the dumps.
// Set CALVIX_DIFF_DUMP to a file name to get the dumps for comparison.

#include "framework/core/JsonParser.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"
#include "framework/testsupport/DifferentialCorpus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::CorpusDigest;
using testing::CorpusRandom;

// ---- documents -------------------------------------------------------------

class JsonCorpus {
public:
    // Every choice is drawn from r in the order the methods ask for it, so one seed gives one
    // fixed sequence of documents. Adding, dropping or moving a single draw changes the documents
    // after it, and with them the digests recorded in the test below.
    explicit JsonCorpus(uint64_t seed) : r(seed) {}

    // Builds white space, a body and white space again, then edits the result in 30 of 100 cases.
    // When large is false, 4 in 100 bodies are deep nests; of the rest, 70 in 100 are containers
    // and the others single values.
    std::string document(bool large) {
        std::string out;
        space(out);
        if (large) {
            bigArray(out);
        } else if (r.percent(4)) {
            deep(out);
        } else if (r.percent(70)) {
            container(out, 0);
        } else {
            // At depth 5 value() can open no container, so the document is a bare number, string
            // or word.
            value(out, 5);
        }
        space(out);
        // Because the edits come last, they can also hit the outer brackets and the white space
        // around the body.
        if (r.percent(30)) mutate(out);
        return out;
    }

private:
    // Repeated entries act as weights: three of the ten picks add nothing. Two calls in a hundred
    // add an odd piece as well, such as a comment, a NUL, a vertical tab or a lone slash.
    void space(std::string& out) {
        static const char* const spaces[] = {"", "", "", " ", " ", "\n  ", "\t", "\r\n", "  ", "\n"};
        static const char* const odd[] = {"/* c */", "// line\n", "/**/", "//\r", "/* a * b **/", "\0", "\x0B", "/"};
        out += r.pick(spaces);
        if (r.percent(2)) {
            const char* text = r.pick(odd);
            // strlen gives 0 for the entry that is a single NUL, so 1 is added to append that
            // byte. The other entries start with another character and keep their plain length.
            out.append(text, std::strlen(text) + (text[0] == '\0' ? 1 : 0));
        }
    }

    // Draws in three steps: 3 in 100 come from the broken list, 55 in 100 of the rest from the
    // edges, and what remains is built digit by digit.
    void number(std::string& out) {
        // A place in this list does not mean that the readers accept the literal: "0x" and "1.5e+"
        // stand here and are refused for want of a digit.
        static const char* const edges[] = {
            "0", "-0", "1", "42", "-1", "7", "2147483647", "2147483648", "-2147483648", "-2147483649",
            "4294967295", "4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
            "-9223372036854775809", "18446744073709551615", "18446744073709551616",
            "123456789012345678901234567890", "-98765432109876543210987654321098765432109876543210",
            "0.5", "1.", "-1.5", "3.14159", "0.1", "1.5e10", "1.5E-10", "2.5e+3", "1.0e308", "1.8e308",
            "1.0e999", "-1.0e999", "1.0e-999", "4.9e-324", "2.4e-324", "2.2250738585072014e-308",
            "2.2250738585072011e-308", "0.30000000000000004", "9007199254740993.0", "1.7976931348623157e308",
            "0.000000000000000000000000000000000000000000000000000000000000000123456789",
            "1.2345678901234567890123456789012345678901234567890123456789012345678901e5",
            "-0.0", "0.0e0", "1.e5", "0.e-2", "123.456e-7", "1.5e+",
            // Literals longer than 63 characters, read whole: their digits,
            // point and exponent all count.
            "55555555555555555555555555555555555555555555555555555555555555555.5",
            "-5555555555555555555555555555555555555555555555555555555555555555.25e3",
            "555555555555555555555555555555555555555555555555555555555555.5e3",
            "0.5555555555555555555555555555555555555555555555555555555555555555555e-3",
            "0x0", "0x1F", "0xE5", "0xff", "0x", "0xFFFFFFFFFFFFFFFF", "0x10000000000000000", "-0x1F",
            "0xDEADbeef", "0xe",
        };
        // Mostly no number; "1e5" is one, an exponent without a fraction.
        static const char* const broken[] = {
            "01", "1e5", "-", "-a", "+1", ".5", "1.2.3", "0x1.8", "1.5e5e", "00", "-01", "1.5x", "12a",
            "1.5e5.", "0x1g", "0xa.5", "1.5e", "0.5E",
        };
        if (r.percent(3)) {
            out += r.pick(broken);
            return;
        }
        if (r.percent(55)) {
            out += r.pick(edges);
            return;
        }
        if (r.percent(30)) out += '-';
        // The inner draw sets the bound first: 1 to 40 digits in one case of ten, otherwise 1 to
        // 12. Twenty digits or more can pass the 64-bit range, where an integer is read as a real.
        const uint32_t digits = 1 + r.below(r.percent(10) ? 40 : 12);
        // The first digit is 1 to 9, since a leading zero would turn the literal into a broken one
        // such as "01".
        out += static_cast<char>('1' + r.below(9));
        for (uint32_t i = 1; i < digits; ++i) out += static_cast<char>('0' + r.below(10));
        if (r.percent(50)) {
            out += '.';
            // The fraction may have no digits, so forms such as "12." and "12.e5" come up here as
            // well as in the edges.
            const uint32_t fraction = r.below(r.percent(10) ? 50 : 10);
            for (uint32_t i = 0; i < fraction; ++i) out += static_cast<char>('0' + r.below(10));
            // A built number gets an exponent only after a point. The form without one comes from
            // "1e5" in the broken list.
            if (r.percent(30)) {
                out += r.percent(50) ? 'e' : 'E';
                if (r.percent(50)) out += r.percent(50) ? '-' : '+';
                const uint32_t exponent = 1 + r.below(3);
                // Up to three digits, leading zeros included, so an exponent can reach 999 and
                // take the number past the largest double or below the smallest.
                for (uint32_t i = 0; i < exponent; ++i) out += static_cast<char>('0' + r.below(10));
            }
        }
    }

    // Writes 0 to maxPieces pieces and no quotes; the callers add those. Of 100 pieces about 60
    // are runs of printable ASCII, 22 escapes, 17 raw bytes and 1 a NUL.
    void stringBody(std::string& out, uint32_t maxPieces) {
        static const char* const escapes[] = {
            "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u0041", "\\u00e9", "\\u20AC",
            "\\u0000", "\\uD83D\\uDE00", "\\uDBFF\\uDFFF", "\\ud800\\udc00", "\\u007F", "\\u0080", "\\uFFFF",
            "\\uFFFE", "\\u12G4", "\\uABCD", "\\u00C3\\u00A9",
        };
        // Mostly surrogate halves without their partner: a high half alone, a low half alone, or a
        // high half followed by something other than a low one. The rest are unknown escapes and
        // one with too few digits.
        static const char* const brokenEscapes[] = {
            "\\uD800", "\\uDC00", "\\uD800\\u0041", "\\uD800x", "\\x", "\\'", "\\u12", "\\uD83D\\n",
        };
        // Starts with well-formed sequences, up to F4 8F BF BF for U+10FFFF. Then come ill-formed
        // ones: lone continuation bytes, the overlong C0 80, sequences cut short, the encoded
        // surrogate ED A0 80 and lead bytes beyond the Unicode range. Bare control characters end
        // the list.
        static const char* const raw[] = {
            "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", "\xC2\x80", "\xF4\x8F\xBF\xBF",
            "\x80", "\xC0\x80", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xFF", "\xBF\xBF",
            "\xF0\x9F\x98", "\xC3\xC3\xA9", "\n", "\t", "\x01", "\x7F", "\r",
        };
        const uint32_t pieces = r.below(maxPieces + 1);
        for (uint32_t i = 0; i < pieces; ++i) {
            const uint32_t kind = r.below(100);
            if (kind < 60) {
                const uint32_t n = 1 + r.below(12);
                for (uint32_t k = 0; k < n; ++k) {
                    char c = static_cast<char>(0x20 + r.below(0x5F));
                    // A quote would end the string early and a backslash would start an escape, so
                    // both become q; those two cases belong to the other branches.
                    if (c == '"' || c == '\\') c = 'q';
                    out += c;
                }
            } else if (kind < 82) {
                out += r.percent(4) ? r.pick(brokenEscapes) : r.pick(escapes);
            } else if (kind < 99) {
                out += r.pick(raw);
            } else {
                // A std::string holds the NUL like any other byte. The readers see what follows it
                // because they get the length along with the text.
                out += '\0';
            }
        }
    }

    void string(std::string& out) {
        out += '"';
        stringBody(out, 6);
        out += '"';
    }

    // A quarter of the keys are bare words, which the reader's dialect allows; 3 in 100 of those
    // are broken. The others are quoted.
    void key(std::string& out) {
        static const char* const bare[] = {"a", "_x", "name", "Key_2", "z9", "b", "a", "t"};
        static const char* const brokenBare[] = {"x-y", "1a", "a.b"};
        if (r.percent(25)) {
            out += r.percent(3) ? r.pick(brokenBare) : r.pick(bare);
            if (r.percent(30)) out += ' ';
            return;
        }
        static const char* const usual[] = {"a", "b", "id", "name", "value", "a", "\\u0061", "\xC3\xA9", ""};
        out += '"';
        if (r.percent(60))
            out += r.pick(usual);
        else
            stringBody(out, 3);
        out += '"';
    }

    // Out of 100 draws 25 are containers, 25 numbers, 30 strings and 20 words. At depth 5 the
    // container share falls through to the next branch, so half of the values are numbers.
    void value(std::string& out, int depth) {
        const uint32_t kind = r.below(100);
        if (depth < 5 && kind < 25) {
            container(out, depth + 1);
        } else if (kind < 50) {
            number(out);
        } else if (kind < 80) {
            string(out);
        } else {
            static const char* const words[] = {"true", "false", "null"};
            static const char* const brokenWords[] = {"nul", "tru", "nulll", "True", "fals"};
            out += r.percent(3) ? r.pick(brokenWords) : r.pick(words);
        }
    }

    // Elements get this container's depth and value() adds one for a container inside it. Starting
    // from 0, the levels run from 0 to 5, so at most six containers are nested.
    void container(std::string& out, int depth) {
        const bool object = r.percent(50);
        out += object ? '{' : '[';
        // Usually 0 to 4 elements, and in one case of ten 0 to 11. Empty containers are thus
        // common.
        const uint32_t count = r.below(r.percent(10) ? 12 : 5);
        for (uint32_t i = 0; i < count; ++i) {
            if (i) out += ',';
            space(out);
            if (object) {
                key(out);
                space(out);
                out += ':';
                space(out);
            }
            value(out, depth);
            space(out);
        }
        // Objects may end with a comma; arrays may not.
        if (count && r.percent(object ? 15 : 2)) out += ',';
        space(out);
        out += object ? '}' : ']';
    }

    // Nesting around the limit of 64 containers.
    void deep(std::string& out) {
        // Gives 58 to 69 levels, which covers both sides of the limit.
        const int depth = 58 + static_cast<int>(r.below(12));
        std::string closing;
        for (int i = 0; i < depth; ++i) {
            if (r.percent(50)) {
                out += "{\"k\":";
                // Closers go in at the front because the last container opened must be closed
                // first: an object and then an array inside it need "]}".
                closing.insert(closing.begin(), '}');
            } else {
                out += '[';
                closing.insert(closing.begin(), ']');
            }
        }
        out += "1";
        out += closing;
    }

    // Many elements, for containers that grow far.
    void bigArray(std::string& out) {
        // Holds 500 to 1999 elements. About half are objects with the same three members, the
        // others whatever value() gives.
        out += '[';
        const uint32_t count = 500 + r.below(1500);
        for (uint32_t i = 0; i < count; ++i) {
            if (i) out += ',';
            if (r.percent(50)) {
                out += "{\"id\":" + std::to_string(i) + ",\"name\":";
                string(out);
                out += ",\"v\":";
                number(out);
                out += '}';
            } else {
                // At depth 4 an element may still be a container, but one whose own elements are
                // all scalars.
                value(out, 4);
            }
        }
        out += ']';
    }

    // Makes one or two edits, the second on the result of the first. An edit may leave the
    // document well-formed, for instance when it changes a letter inside a string.
    void mutate(std::string& doc) {
        static const char interesting[] = {'{', '}', '[', ']', ',', ':', '"', '\\', '/', '*', ' ', '0',
                                           '9', '-', '.', 'e', 'x', 'a', '\n', '\0', '\x80', '\xFF', 't'};
        const uint32_t edits = 1 + r.below(2);
        for (uint32_t e = 0; e < edits; ++e) {
            // An empty document can come from the previous edit, and there is no position to draw
            // in it. Position 0 then serves, and the cases that need a byte to change or erase
            // check for emptiness themselves.
            const std::size_t at = doc.empty() ? 0 : r.below(static_cast<uint32_t>(doc.size()));
            switch (r.below(6)) {
            // Keeps the first at bytes, so position 0 leaves an empty document.
            case 0: doc.resize(at); break;
            case 1: if (!doc.empty()) doc[at] = r.pick(interesting); break;
            case 2: doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(at), r.pick(interesting)); break;
            case 3: if (!doc.empty()) doc.erase(at, 1); break;
            case 4: {
                static const char* const tails[] = {", 1", "]", "}", " x", "  ", "//c", "/*", "/", ",", "1", "\"s\""};
                doc += r.pick(tails);
                break;
            }
            // Opens a container that nothing closes, which moves the error to the end of an
            // otherwise good document.
            default: doc.insert(0, r.percent(50) ? "[" : "{\"a\":"); break;
            }
        }
    }

    CorpusRandom r;
};

// ---- canonical dumps -------------------------------------------------------

void dumpText(const String& text, std::string& out) {
    const wchar_t* p = text.wc_str();
    // The length counts NULs inside the text, so the loop below goes past them to the end.
    const std::size_t n = text.wxString::length();
    // With the length in front, a text that contains dump punctuation such as ; or = cannot be
    // mistaken for structure.
    out += std::to_string(n);
    out += ':';
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t c = static_cast<uint32_t>(p[i]);
        // The backslash is escaped too, since it introduces the escapes here. The semicolon ends a
        // number of varying width: U+00E9 followed by 1 gives \E9;1, which differs from \E91; for
        // U+0E91.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\%X;", c);
            out += buf;
        }
    }
}

std::string bitsOf(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
    return buf;
}

// The leading letter records the kind, so an Int32 5 (i5) and a UInt64 5 (U5) hash differently
// although they are the same number. Maps and arrays recurse.
void dumpVariant(const Variant& v, std::string& out) {
    switch (v.type()) {
    case Variant::Null: out += 'N'; return;
    case Variant::Bool: out += v.toBool() ? "T" : "F"; return;
    case Variant::Int32: out += "i" + std::to_string(v.toInt()); return;
    case Variant::UInt32: out += "u" + std::to_string(v.toUInt()); return;
    case Variant::Int64: out += "I" + std::to_string(v.toInt64()); return;
    case Variant::UInt64: out += "U" + std::to_string(v.toUInt64()); return;
    case Variant::Double: out += "d" + bitsOf(v.toDouble()); return;
    case Variant::String: out += 's'; dumpText(v.toString(), out); return;
    case Variant::Map:
        out += '{';
        for (const auto& [key, value] : v.asMap()) {
            dumpText(key, out);
            out += '=';
            dumpVariant(value, out);
            out += ';';
        }
        out += '}';
        return;
    case Variant::Array:
        out += '[';
        for (const Variant& element : v.asArray()) {
            dumpVariant(element, out);
            out += ',';
        }
        out += ']';
        return;
    default:
        // Kinds without a letter are dumped by their enumerator's number, so renumbering the
        // enumeration would change their dumps.
        out += "?" + std::to_string(v.type()) + ":";
        dumpText(v.toString(), out);
        return;
    }
}

// The reason goes in as a number and the message as text, so reordering the reasons or rewording a
// message changes the digest just as a different position does.
void dumpResult(const JsonParseResult& result, std::string& out) {
    out += result.error ? "error " : "ok ";
    out += std::to_string(static_cast<int>(result.reason)) + "@" + std::to_string(result.line) + ":" +
           std::to_string(result.column) + " ";
    dumpText(result.message(), out);
}

// The wide form of a document: its UTF-8 decoded, and now and then a code
// unit that no UTF-8 could give (surrogates, values above U+10FFFF).
String wideForm(const std::string& doc, CorpusRandom& r) {
    std::wstring wide = widen(65001, doc.data(), static_cast<int>(doc.size()));
    // The percentage is drawn only for a non-empty text, and further draws follow only when it
    // hits. The state of the generator thus depends on the documents seen so far, and both tests
    // must call this once per document in the same order.
    if (!wide.empty() && r.percent(5)) {
        static const wchar_t odd[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                                      static_cast<wchar_t>(0x110000), static_cast<wchar_t>(0x10FFFF)};
        wide.insert(wide.begin() + static_cast<std::ptrdiff_t>(r.below(static_cast<uint32_t>(wide.size()))),
                    r.pick(odd));
    }
    return String(wide);
}

// ---- values to write -------------------------------------------------------

class ValueCorpus {
public:
    explicit ValueCorpus(uint64_t seed) : r(seed) {}

    Variant value(int depth) {
        // Cases 15 and 16 make maps and the default an array. From depth 4 on only 0 to 14 can be
        // drawn, which ends the recursion after at most four nested containers.
        switch (r.below(depth < 4 ? 18 : 15)) {
        case 0: return Variant();
        case 1: return Variant::empty();
        case 2: return Variant(r.percent(50));
        case 3: return Variant(static_cast<int32_t>(r.percent(30) ? edge32() : r.next()));
        case 4: return Variant(static_cast<uint32_t>(r.percent(30) ? edge32() : r.next()));
        case 5: return Variant(static_cast<int64_t>(r.percent(30) ? edge64() : r.next()));
        case 6: return Variant(static_cast<uint64_t>(r.percent(30) ? edge64() : r.next()));
        case 7: return Variant(doubleValue());
        case 8: {
            // Drawn before the choice below, so both branches use it up and it is the copied one
            // that gives NaNs, infinities and subnormal floats.
            uint32_t bits = static_cast<uint32_t>(r.next());
            float f;
            if (r.percent(50)) {
                f = static_cast<float>(doubleValue());
            } else {
                std::memcpy(&f, &bits, sizeof f);
            }
            return Variant(f);
        }
        // Braces evaluate their initialisers from left to right, so the four draws reach the
        // members in a fixed order. Function arguments carry no such promise.
        case 9: return Variant(ColourRgba{uint8_t(r.next()), uint8_t(r.next()), uint8_t(r.next()), uint8_t(r.next())});
        case 10: return Variant(CanId(static_cast<uint32_t>(r.next())));
        case 11: return Variant(text());
        case 12: return Variant(bytes<std::string>());
        case 13: return Variant(bytes<std::vector<uint8_t>>());
        // hex15 has no JSON form, so such values bring failed writes into the digest, also from
        // deep inside a container.
        case 14: return r.percent(50) ? Variant::hex15(7) : Variant::hex16(9);
        case 15: case 16: {
            VariantMap map;
            const uint32_t n = r.below(6);
            // In an assignment the right side is evaluated first, so the value is drawn before its
            // key. Splitting this into two statements in the other order would change the corpus.
            // A repeated key keeps the later value.
            for (uint32_t i = 0; i < n; ++i) map[text()] = value(depth + 1);
            return Variant(map);
        }
        default: {
            VariantArray array;
            const uint32_t n = r.below(6);
            for (uint32_t i = 0; i < n; ++i) array.push_back(value(depth + 1));
            return Variant(array);
        }
        }
    }

private:
    // Returned as 64 bits and narrowed by the caller: 0xFFFFFFFF becomes -1 as an int32_t and
    // stays 4294967295 as a uint32_t.
    uint64_t edge32() {
        static const uint64_t edges[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 10, 9};
        return r.pick(edges);
    }
    uint64_t edge64() {
        // The last entry is 2^53 + 1, the first whole number a double cannot hold.
        static const uint64_t edges[] = {0, 1, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, ~0ull,
                                         0xFFFFFFFFull, 0x100000000ull, 9007199254740993ull};
        return r.pick(edges);
    }
    // Out of 100 draws about 40 are edges, 18 whole numbers and 42 arbitrary bit patterns, the
    // last including NaNs and subnormals.
    double doubleValue() {
        static const double edges[] = {0.0, -0.0, 1.0, 0.1, 1e300, 1e-300, 5e-324, 2.2250738585072014e-308,
                                       1.7976931348623157e308, 9007199254740992.0, 9007199254740994.0,
                                       -9223372036854775808.0, 1e21, 123456789012345680000.0, 1.0 / 3.0,
                                       HUGE_VAL, -HUGE_VAL, std::nan(""), 1e-7, 2.5, -1e15, 1e16, 1e17};
        if (r.percent(40)) return r.pick(edges);
        // The shift by 0 to 59 spreads the sizes: none leaves a full 64-bit number, 59 leaves -16
        // to 15.
        if (r.percent(30)) return static_cast<double>(static_cast<int64_t>(r.next()) >> r.below(60));
        const uint64_t bits = r.next();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    String text() {
        std::wstring s;
        const uint32_t n = r.below(r.percent(10) ? 40 : 8);
        // Holds the values on either side of each change in UTF-8 length and of the surrogate
        // range, and two above U+10FFFF that are no characters at all.
        static const uint32_t odd[] = {0, 1, 9, 10, 13, 0x1F, 0x22, 0x5C, 0x7F, 0x80, 0xE9, 0xFF, 0x100,
                                       0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000,
                                       0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x110000, 0x7FFFFFFF};
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t c = r.percent(70) ? 0x20 + r.below(0x5F) : r.pick(odd);
            s += static_cast<wchar_t>(c);
        }
        return String(s);
    }
    // One generator for both byte containers. Four bytes in ten are arbitrary, so the content is
    // often ill-formed UTF-8 and may hold a NUL.
    template <class Bytes>
    Bytes bytes() {
        Bytes b;
        const uint32_t n = r.below(10);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t c = r.percent(60) ? 0x20 + r.below(0x5F) : r.below(256);
            b.push_back(static_cast<typename Bytes::value_type>(c));
        }
        return b;
    }

    CorpusRandom r;
};

// ---- the test --------------------------------------------------------------

using Group = testing::DigestGroup;
using testing::DumpFile;
using testing::record;

// Each document adds one line to each of the first eight groups, and each value of the second loop
// one line to the last. Comparing group by group shows which entry point changed.
TEST(VariantJsonDifferential, ReadsAndWritesAsTheRecordedImplementation) {
    // Recorded from the character-driven reader and the writer it replaced,
    // with the number rules of today.
    Group groups[] = {
        {"parse", "b8f752965203614b", {}},
        {"doubles", "08ebf8a8400f0c4c", {}},
        {"object", "f166c0966358bf1b", {}},
        {"array", "6aecbc778c33650f", {}},
        {"wide", "e731d3d052f53e3a", {}},
        {"runner", "115f8fd5b5fa3421", {}},
        {"container", "3c9875da3b28860d", {}},
        {"written", "08928613874d45e5", {}},
        {"values", "6e10f1395add2678", {}},
    };
    // These index groups[], so the two lists must keep the same order.
    enum { Parse, Doubles, Object, Array, Wide, Runner, Container, Written, Values };
    DumpFile file;

    JsonCorpus corpus(0x5EED0001);
    // The wide forms have a generator of their own, so their draws leave the sequence of documents
    // alone.
    CorpusRandom wideRandom(0x5EED0002);
    constexpr int kDocuments = 20000;
    for (int i = 0; i < kDocuments; ++i) {
        // One document in 400 is a large array, 50 in all.
        const std::string doc = corpus.document(i % 400 == 399);
        std::string line;
        bool ok = false;

        const Variant parsed = Variant::parseJson(doc, &ok);
        line = ok ? "ok " : "failed ";
        dumpVariant(parsed, line);
        record(groups[Parse], file, line);

        const Variant doubles = Variant::parseJsonDoubles(doc, &ok);
        line = ok ? "ok " : "failed ";
        dumpVariant(doubles, line);
        record(groups[Doubles], file, line);

        const VariantMap object = Variant::parseJsonObject(doc, &ok);
        line = ok ? "ok " : "failed ";
        dumpVariant(Variant(object), line);
        record(groups[Object], file, line);

        const VariantArray array = Variant::parseJsonArray(doc, &ok);
        line = ok ? "ok " : "failed ";
        dumpVariant(Variant(array), line);
        record(groups[Array], file, line);

        const String wide = wideForm(doc, wideRandom);
        const Variant fromWide = Variant::parseJson(wide, &ok);
        line = ok ? "ok " : "failed ";
        dumpVariant(fromWide, line);
        line += ' ';
        // Records just whether the object has a member and whether the read succeeded, not the
        // members themselves.
        line += Variant::parseJsonObject(wide, &ok).size() ? "o" : "-";
        line += ok ? "1" : "0";
        record(groups[Wide], file, line);

        line = "";
        JsonParser narrowParser;
        dumpResult(runJsonParser(narrowParser, doc.data(), doc.data() + doc.size()), line);
        line += " | ";
        // The reference keeps the text alive while the parser works on pointers into it, whether
        // the call returns a reference or a temporary.
        const std::wstring& w = wide.ToStdWstring();
        JsonParser wideParser;
        dumpResult(runJsonParser(wideParser, w.data(), w.data() + w.size()), line);
        record(groups[Runner], file, line);

        const char* end = findJsonContainerEnd(doc.data(), doc.data() + doc.size());
        // An offset is the same in every run; the pointer itself would not be.
        record(groups[Container], file, end ? std::to_string(end - doc.data()) : "none");

        // Partly read values are written too.
        bool written = false;
        const String json = parsed.toJson(&written);
        line = written ? "ok " : "failed ";
        dumpText(json, line);
        record(groups[Written], file, line);
    }

    ValueCorpus values(0x5EED0003);
    for (int i = 0; i < 20000; ++i) {
        const Variant v = values.value(0);
        bool written = false;
        const String json = v.toJson(&written);
        std::string line = written ? "ok " : "failed ";
        dumpText(json, line);
        record(groups[Values], file, line);
    }

    // EXPECT rather than ASSERT, so that one changed group does not hide the state of the others.
    for (const Group& g : groups) EXPECT_EQ(g.digest.hex(), std::string(g.expected)) << g.name;
}

// Well-formed text is read in one pass; a trailing line comment makes the
// readers take the character-driven path for the same text. Both must give
// the same value, and both must report success.
TEST(VariantJsonDifferential, OnePassAndEventPathsAgree) {
    // The same seeds, count and order of calls as in the test above, so both tests work on the
    // same documents and wide forms.
    JsonCorpus corpus(0x5EED0001);
    CorpusRandom wideRandom(0x5EED0002);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string doc = corpus.document(i % 400 == 399);
        const String wide = wideForm(doc, wideRandom);
        struct Reading {
            const char* name;
            std::function<Variant(bool*)> plain, throughEvents;
        } readings[] = {
            {"parse", [&](bool* ok) { return Variant::parseJson(doc, ok); },
             [&](bool* ok) { return Variant::parseJson(doc + "\n//", ok); }},
            {"doubles", [&](bool* ok) { return Variant::parseJsonDoubles(doc, ok); },
             [&](bool* ok) { return Variant::parseJsonDoubles(doc + "\n//", ok); }},
            {"wide", [&](bool* ok) { return Variant::parseJson(wide, ok); },
             [&](bool* ok) { return Variant::parseJson(wide + L"\n//", ok); }},
        };
        for (const Reading& r : readings) {
            bool ok = false, other = false;
            std::string a, b;
            dumpVariant(r.plain(&ok), a);
            // A document the plain reader refuses is left out, so the comparison covers accepted
            // documents only.
            if (!ok) continue;
            dumpVariant(r.throughEvents(&other), b);
            ++compared;
            // Stops at the first disagreement; the name and index are enough to generate the
            // document again.
            ASSERT_TRUE(other) << r.name << " document " << i;
            ASSERT_EQ(a, b) << r.name << " document " << i;
        }
    }
    // Without this the test would pass even if every document were refused. Three readings of
    // 20000 documents allow at most 60000 comparisons.
    EXPECT_GT(compared, 20000);
}

}  // namespace
}  // namespace vorn

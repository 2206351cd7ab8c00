// The reader's whole outcome over a large generated corpus of A2L texts
// (well-formed and broken) against the outcome recorded before its scanner
// was last changed: data/a2l_corpus.txt holds, per text, a hash of the
// result code, the messages, the blocks with their tokens, the IF_DATA
// extents and the identity fields.

#include "ecu/definition/a2l/A2lFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace {

// Builds pseudo-random A2L-like texts in which most blocks are balanced and some texts carry a
// fault. Every draw comes from the one random sequence, so adding, dropping or reordering a pick()
// changes all later texts and the recorded outcomes stop matching.
class Generator {
public:
    // The standard fixes the sequence std::mt19937 gives for a seed, so the draws themselves do
    // not depend on the library in use.
    explicit Generator(uint32_t seed) : m_random(seed) {}

    std::string text() {
        std::string out;
        if (pick(10) == 0) out += "\xEF\xBB\xBF";
        if (pick(3)) out += "ASAP2_VERSION " + std::to_string(pick(3)) + " " + std::to_string(pick(80)) + "\n";
        const unsigned top = 1 + pick(3);
        for (unsigned i = 0; i < top; ++i) block(out, 0);
        // Now and then a fault: a byte, a cut, or an unbalanced end.
        switch (pick(12)) {
        // The position may equal the size, which appends. The literal holds nine characters, so
        // pick(9) reaches each of them but not its terminator.
        case 0: out.insert(pick(static_cast<unsigned>(out.size()) + 1), 1, "\"{}/*\\@#\n"[pick(9)]); break;
        // A cut at the full size leaves the text whole, and a cut at 0 leaves it empty.
        case 1: out.resize(pick(static_cast<unsigned>(out.size()) + 1)); break;
        case 2: out += "/end MODULE\n"; break;
        default: break;
        }
        return out;
    }

private:
    // The modulo is used directly because the result of a standard distribution varies between
    // libraries. n must not be 0, which is why callers that draw a position pass the size plus
    // one.
    unsigned pick(unsigned n) { return static_cast<unsigned>(m_random() % n); }

    void space(std::string& out) {
        static const char* const kSpaces[] = {" ", " ", "  ", "\n", "\r\n", "\t", "\n    ", "\f", "\v"};
        out += kSpaces[pick(9)];
        // A line comment brings its own newline; without it the comment would swallow the token
        // that follows.
        if (pick(12) == 0) out += pick(2) ? "/* a\n comment */ " : "// line comment\n";
    }

    void word(std::string& out) {
        static const char* const kWords[] = {"0x80000", "255", "-1", "1.5e3", "UWORD", "ECU", "EPK", "VERSION",
                                             "PROJECT_NO", "ADDR_EPK", "SUPPLIER", "CUSTOMER", "CUSTOMER_NO",
                                             "Map_1", "a.b[2]", "+3", "\xC3\xA9t\xC3\xA9", "FLASH", "X"};
        out += kWords[pick(sizeof kWords / sizeof *kWords)];
    }

    void string(std::string& out) {
        // Escaped quotes, a line break inside a string, and comment or block markers that must
        // stay plain text there.
        static const char* const kStrings[] = {"\"\"", "\"text\"", "\"with \\\"quote\\\"\"", "\"two\nlines\"",
                                               "\"1.0\"", "\"back\\\\\"", "\"/begin inside\"", "\"/* no */\""};
        out += kStrings[pick(sizeof kStrings / sizeof *kStrings)];
    }

    // Recursion ends by depth: only blocks at depth 0 to 4 open inner ones, so at most six levels
    // nest. At depth 5 a draw of 8 or 9 adds nothing but the space before it.
    void block(std::string& out, int depth) {
        static const char* const kKeywords[] = {"PROJECT", "HEADER", "MODULE", "MOD_PAR", "MOD_COMMON",
                                                "MEMORY_SEGMENT", "CHARACTERISTIC", "MEASUREMENT", "COMPU_METHOD",
                                                "RECORD_LAYOUT", "IF_DATA", "AXIS_DESCR", "FUNCTION", "A2ML"};
        const char* keyword = kKeywords[pick(sizeof kKeywords / sizeof *kKeywords)];
        out += "/begin";
        space(out);
        out += keyword;
        const unsigned items = pick(depth > 3 ? 6 : 10);
        for (unsigned i = 0; i < items; ++i) {
            space(out);
            const unsigned what = pick(10);
            if (what < 5) {
                word(out);
            } else if (what < 8) {
                string(out);
            } else if (depth < 5) {
                block(out, depth + 1);
            }
        }
        // Many tokens in one block, past what a block keeps.
        if (pick(40) == 0)
            for (int i = 0; i < 70; ++i) out += " T" + std::to_string(i);
        space(out);
        out += "/end";
        space(out);
        // About one block in sixty is closed under another name, which gives a mismatch at any
        // depth.
        out += pick(60) ? keyword : "OTHER";
    }

    std::mt19937 m_random;
};

// FNV-1a over the bytes of one field. The closing 0xFF keeps field borders in the hash: without it
// "ab" then "c" would hash like "a" then "bc".
uint64_t fnv(uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return (hash ^ 0xFF) * 1099511628211ull;  // ends each field
}
// Hashes the decimal digits, so the width and byte order of the number's type do not matter.
uint64_t fnv(uint64_t hash, long long number) { return fnv(hash, std::to_string(number)); }

// Folds the parse into one number. The order of the fields is part of the recorded format, and the
// innermost call is hashed first.
uint64_t outcome(const A2L::File& file, int code) {
    uint64_t h = fnv(14695981039346656037ull, code);
    for (const A2L::Message& m : file.messages()) {
        h = fnv(fnv(fnv(fnv(fnv(h, m.file), m.line), m.column), m.code), m.text);
    }
    for (const A2L::Block& b : file.blocks()) {
        h = fnv(fnv(fnv(fnv(fnv(fnv(h, b.keyword), b.parent), b.file), b.line), b.column), b.tokenCount);
        for (std::string_view token : file.tokens(b)) h = fnv(h, token);
    }
    for (const A2L::IfData& d : file.ifData())
        h = fnv(fnv(fnv(fnv(fnv(h, d.name), d.parent), d.file), static_cast<long long>(d.offset)),
                static_cast<long long>(d.length));
    for (const auto& [key, value] : file.identity()) h = fnv(fnv(h, key), value);
    return h;
}

// A change to the seed calls for a newly recorded data file; a higher count needs more recorded
// lines.
constexpr int kTexts = 3000;
constexpr uint32_t kSeed = 612;

}  // namespace

TEST(A2lCorpus, OutcomesMatchTheRecordedOnes) {
    std::ifstream recorded("data/a2l_corpus.txt");
    ASSERT_TRUE(recorded) << "data/a2l_corpus.txt";
    Generator generator(kSeed);
    int differing = 0, succeeded = 0;
    for (int n = 0; n < kTexts; ++n) {
        const std::string text = generator.text();
        A2L::File file;
        const int code = file.parseText(text, "corpus/file.a2l");
        if (code == A2L::Success || code >= 4000) ++succeeded;
        char actual[32];
        // Sixteen lower-case hex digits with leading zeros, the exact form of a recorded line.
        std::snprintf(actual, sizeof actual, "%016llx", static_cast<unsigned long long>(outcome(file, code)));
        std::string expected;
        // One line is read for every text, matching or not, so that line n stays with text n.
        ASSERT_TRUE(std::getline(recorded, expected)) << "fewer recorded outcomes than texts";
        // Counts every difference but prints only the first ten texts.
        if (expected != actual && ++differing <= 10) ADD_FAILURE() << "text " << n << ":\n" << text;
    }
    EXPECT_EQ(differing, 0);
    // Texts that read and texts that fail are both well represented.
    EXPECT_GT(succeeded, kTexts / 5);
    // With 3000 texts the two bounds ask for 601 to 2399 that read.
    EXPECT_LT(succeeded, kTexts * 4 / 5);
}

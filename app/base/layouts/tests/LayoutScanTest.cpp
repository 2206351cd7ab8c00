#include "app/base/layouts/LayoutScan.h"

#include "app/base/layouts/LayoutFileInfo.h"
#include "app/base/layouts/tests/LayoutHome.h"
#include "framework/core/Exception.h"
#include "framework/core/XmlReader.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

namespace {

using namespace layout_test;
using vorn::layouts::LayoutContentItem;
using vorn::layouts::LayoutScan;
using vorn::layouts::LayoutSummary;

// The summary as one text, so that two summaries compare in one assertion
// and a difference shows where it is.
void describe(const vorn::layouts::LayoutContentItems& items, int depth, std::ostringstream& out) {
    for (const LayoutContentItem& item : items) {
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << '[' << u(item.text()) << "] " << u(item.icon())
            << (item.current() ? " current" : "") << (item.isTab() ? " tab" : "") << (item.isWizard() ? " wizard" : "")
            << (item.isSidebar() ? " sidebar" : "") << '\n';
        describe(item.children(), depth + 1, out);
    }
}

std::string describe(const LayoutSummary& s) {
    std::ostringstream out;
    out << "notes [" << u(s.notes) << "] time " << s.timestamp << " writer [" << u(s.writerVersion) << "] identity "
        << s.identity.toJson() << '\n';
    describe(s.contents.items(), 0, out);
    return out.str();
}

// The framework's tokenizer alone over the bytes (a byte-order mark taken
// off first): whether it reads them and where it stops.
vorn::XmlParseResult tokenize(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    vorn::XmlHandlerBase<char> ignored;
    vorn::XmlTokenizer<char, vorn::XmlHandlerBase<char>> tokenizer(ignored);
    return tokenizer.run(bytes.data(), bytes.data() + bytes.size());
}

struct Outcome {
    bool quick = false;
    vorn::XmlParseResult careful;
    std::string quickSummary, carefulSummary;
};

Outcome scanBoth(std::string_view bytes) {
    Outcome outcome;
    LayoutSummary quick, careful;
    outcome.quick = LayoutScan(quick).quick(bytes);
    outcome.careful = LayoutScan(careful).careful(bytes);
    outcome.quickSummary = describe(quick);
    outcome.carefulSummary = describe(careful);
    return outcome;
}

const std::string kBody =
    "<notes>Line one &amp; two\nsecond</notes>"
    "<identity><![CDATA[{\"Name\":\"ECU1\",\"Version\":\"01B23\"}]]></identity>"
    "<tabs><tab name=\"Fuel &lt;main&gt;\" current_tab=\"0\"><page><components>"
    "<component class=\"DockedWindow\"><info title=\"Map\"><window/></info></component>"
    "</components></page></tab>"
    "<tab name='Ign'><sidebar-left><component><info title=\"Side\"/></component></sidebar-left></tab>"
    "<wizard title=\"Setup\"><step><tab name=\"inner\"/></step></wizard></tabs>"
    "<info title=\"not a window\"/>";

std::string layout(const std::string& body, const std::string& root = " qvversion=\"3.2.1.7\" timestamp=\"42\"") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template" + root + ">" + body + "</template>\n";
}

TEST(LayoutScanTest, QuickScanReadsWhatTheTokenizerReadsToTheSameSummary) {
    struct Case {
        const char* what;
        std::string text;
        bool quick;  // whether the quick scan decides it
    };
    const Case cases[] = {
        {"a whole layout", layout(kBody), true},
        {"byte-order mark", "\xEF\xBB\xBF" + layout(kBody), true},
        {"no declaration", "<template timestamp=\"7\">" + kBody + "</template>", true},
        {"comments holding markup",
         layout("<!-- <tab name=\"no\"> ' \" -->" + kBody + "<notes>a <!-- </notes> --> b</notes>"), true},
        {"CDATA holding markup", layout("<notes><![CDATA[ <tab name=\"x\"> ]] ]>]]>tail</notes>" + kBody), true},
        {"values holding markup and the other quote", layout("<tab name='a \"<b>\" c' title=\"it's > that\"/>"), true},
        {"blanks around '=' and before '>'", layout("<tab  name = \"spaced\"\n\tcurrent_tab='1' ></tab >"), true},
        {"values back to back", layout("<tab name=\"a\"current_tab=\"\"/>"), true},
        {"document type in the prolog", "<!DOCTYPE template SYSTEM \"t.dtd\">\n<!-- c --><template>" + kBody + "</template>", true},
        {"a declaration holding a lone quote before a value holding an instruction",
         "<!DOCTYPE t \"><template><tab name=\"x</a><?p q?>y\"/></template>", true},
        {"end tag not matching its start", layout("<tabs><tab name=\"x\"></wizard></tabs>"), true},
        {"text and a second element after the root", layout(kBody) + "trailing<extra/>", true},
        {"blank notes beside a section", layout("<notes>  \n <![CDATA[ kept ]]>  </notes>"), true},
        {"UTF-8 values", layout("<tab name=\"Z\xC3\xBCndung\"/><notes>caf\xC3\xA9</notes>"), true},
        {"empty root", "<template/>", true},
        {"identity not directly in the root", layout("<tabs><identity>{\"Name\":\"X\"}</identity></tabs>"), true},
        {"empty file of blanks", " \n ", true},
        // Read by the tokenizer, left to it.
        {"processing instruction inside", layout("<?pi ignored?>" + kBody), false},
        {"attribute without a value", layout("<tab name=\"a\" current_tab />"), false},
        {"declaration after a blank", " " + layout(kBody), false},
        {"declaration ended by a '>' after its '?'", "<?xml version=\"1.0\"?x><template><tab name=\"t\"/></template>?>",
         false},
    };
    for (const Case& c : cases) {
        const Outcome o = scanBoth(c.text);
        EXPECT_TRUE(o.careful.ok) << c.what;
        EXPECT_EQ(o.quick, c.quick) << c.what;
        if (o.quick) {
            EXPECT_EQ(o.quickSummary, o.carefulSummary) << c.what;
        }
    }
    // The summary itself, from the quick scan.
    LayoutSummary s;
    ASSERT_TRUE(LayoutScan(s).quick(layout(kBody)));
    EXPECT_EQ(describe(s),
              "notes [Line one & two\nsecond] time 42 writer [3.2.1.7] identity {\"Name\":\"ECU1\",\"Version\":\"01B23\"}\n"
              "[Fuel <main>] tab.png current tab\n"
              "  [Map] windows.png\n"
              "[Ign] tab.png tab\n"
              "  [] view-sidebar.png sidebar\n"
              "    [Side] windows.png\n"
              "[Setup] wizard.png wizard\n"
              "  [inner] tab.png tab\n");
}

// A long layout as the program writes them, tags and values of every length
// across the wide scan's blocks.
std::string longLayout(int windows) {
    std::string body = "<notes>Generated &amp; long</notes><identity>{\"Name\":\"ECU1\",\"Version\":\"01B23\"}</identity><tabs>";
    for (int w = 0; w < windows; ++w) {
        const std::string n = std::to_string(w);
        if (w % 8 == 0) body += "<tab name=\"Tab " + n + "\"" + (w == 8 ? " current_tab=\"1\"" : "") + "><page><components>";
        body += "<component class=\"DockedWindow\" title=\"W" + n + "\"><info title=\"Map " + n +
                "\"><window kind=\"grid\"\n zoom = \"1.25\"><objects>";
        for (int o = 0; o < w % 7; ++o) body += "<entry name=\"Fuel &amp; timing " + std::string(std::size_t(o * 5), 'x') + "\"/>";
        body += "</objects><state columns=\"16\" rows=\"16\">view state " + n + "</state></window></info></component>";
        if (w % 8 == 7) body += "</components></page></tab>";
    }
    if (windows % 8 != 0) body += "</components></page></tab>";
    body += "<sidebar-left><component><info title=\"Side\"/></component></sidebar-left>"
            "<wizard title=\"Setup\"><step name=\"1\"/></wizard></tabs>";
    return layout(body);
}

TEST(LayoutScanTest, TheWideScanDecidesCommonLayoutsToTheSameSummary) {
    if (!LayoutScan::hasWide()) GTEST_SKIP() << "no wide scan on this processor";
    for (const std::string& text : {longLayout(1), longLayout(40), longLayout(9), "\xEF\xBB\xBF" + longLayout(123)}) {
        LayoutSummary wide, careful;
        EXPECT_TRUE(LayoutScan(wide).wide(text)) << text.substr(0, 200);
        EXPECT_TRUE(LayoutScan(careful).careful(text).ok);
        EXPECT_EQ(describe(wide), describe(careful));
    }
}

// The wide scan sorts bytes into classes by a table where the processor has
// byte permutes and by comparisons elsewhere: both give the same classes,
// so it decides alike on either kind of processor.
TEST(LayoutScanTest, TheWideScansClassesAreTheSameByTableAndByComparisons) {
    EXPECT_TRUE(LayoutScan::wideClassesAgree());
}

class LayoutScanFileTest : public LayoutHome {};

std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    return text;
}

// Broken files are left to the tokenizer, so the message gives its line and
// column.
TEST_F(LayoutScanFileTest, BrokenFilesReportTheTokenizersLineAndColumn) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"unclosed elements", "<template>\n<tabs><tab name=\"a\">"},
        {"end of file inside a start tag", "<template>\n<tab name=\"a\""},
        {"unquoted value", "<template>\n  <tab name=a/></template>"},
        {"value never closed", "<template>\n<tab name=\"a></tab></template>\n"},
        {"quotes that differ", "<template><tab name=\"a'/></template>"},
        {"no blank before an attribute", "<template><tab\"a\"/></template>"},
        {"stray end tag after the root", "<template>\n</template>\n</tabs>"},
        {"stray end tag before an element", "<template/>\n</tabs><tabs>"},
        {"truncated in the middle", layout(kBody).substr(0, 200)},
        {"truncated inside a comment", "<template><!-- a <b> c"},
        {"truncated inside CDATA", "<template><notes><![CDATA[ <x> ]]"},
        {"'--' inside a comment", "<template><!-- a -- b --></template>"},
        {"'-->' with a dash before it", "<template><!-- a ---></template>"},
        {"CDATA keyword misspelt", "<template><![cdata[x]]></template>"},
        {"byte-order mark before text", "\xEF\xBB\xBFx<template/>"},
        {"text before the root", "\r\n\r\n  abc<template/>"},
        {"non-ASCII element name", "<template><t\xC3\xABst/></template>"},
        {"'<' inside a tag", "<template>\r\n<tabs>\r\n  <<</tabs></template>"},
        {"'/' not followed by '>'", "<template><tab/ ></template>"},
        {"nested too deep", nested(1001)},
    };
    const std::string folder = m_home.file("broken");
    int n = 0;
    for (const Case& c : cases) {
        const vorn::XmlParseResult expected = tokenize(c.text);
        ASSERT_FALSE(expected.ok) << c.what << ": the tokenizer reads it";
        LayoutSummary summary;
        EXPECT_FALSE(LayoutScan(summary).quick(c.text)) << c.what;

        const std::string path = write(folder + "/File" + std::to_string(n++) + ".ZolLayout", c.text);
        vorn::layouts::LayoutFileInfo info{S(path)};
        try {
            info.read();
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(u(e.message()), "Failed to parse file: " + path + " (" + std::to_string(expected.line) + ":" +
                                          std::to_string(expected.column) + ")")
                << c.what;
        }
        EXPECT_TRUE(info.contents.empty()) << c.what;
        EXPECT_TRUE(info.notes.empty()) << c.what;
    }
}

// Where the message puts an error, worked out by hand: lines from 1, the
// characters before the error on its line, carriage returns, a byte-order
// mark and nothing else left out; at the end of the data, every character
// of the last line.
TEST_F(LayoutScanFileTest, MalformedFilesGiveTheLineAndColumnOfTheirError) {
    struct Case {
        const char* what;
        std::string text;
        int line, column;
    };
    const Case cases[] = {
        {"unquoted value on the second line", "<template>\n<tab name=a/></template>", 2, 10},
        {"'<' inside a tag after CRLF lines", "<template>\r\n<tabs>\r\n  <<</tabs></template>", 3, 3},
        {"elements open at the end", "<template>\n<tabs>\n", 3, 0},
        {"value never closed", "<template>\n<tab name=\"a></tab></template>", 2, 30},
        {"carriage returns alone end no line", "<template>\r\r<tab\r name=x/>", 1, 20},
        {"byte-order mark before the error", "\xEF\xBB\xBF<template><tab name=x/></template>", 1, 20},
        {"after an instruction over two lines", "<template>\n<?pi one\ntwo?>\n<tab name=x/></template>", 4, 10},
        {"cut inside a comment", "<template>\n<!-- open", 2, 9},
        {"text before the root", "\n\n  abc<template/>", 3, 2},
        {"error far into a long line", "<template>" + std::string(5000, ' ') + "<tab name=x/></template>", 1, 5020},
    };
    const std::string folder = m_home.file("malformed");
    int n = 0;
    for (const Case& c : cases) {
        LayoutSummary summary;
        EXPECT_FALSE(LayoutScan(summary).quick(c.text)) << c.what;
        const std::string path = write(folder + "/Case" + std::to_string(n++) + ".ZolLayout", c.text);
        vorn::layouts::LayoutFileInfo info{S(path)};
        try {
            info.read();
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(u(e.message()), "Failed to parse file: " + path + " (" + std::to_string(c.line) + ":" +
                                          std::to_string(c.column) + ")")
                << c.what;
        }
    }
}

// Random damage to a layout: whatever the quick scan decides, the tokenizer
// reads to the same summary, and nothing the tokenizer refuses gets past it.
TEST(LayoutScanTest, DamagedLayoutsNeverPassTheQuickScanWrongly) {
    const std::string base = "\xEF\xBB\xBF" + layout(kBody + "<!-- x --><notes><![CDATA[n]]> t </notes>");
    const std::string alphabet = "<>/!?-[]\"'= \n&;aZ\xC3";
    std::mt19937 random(20261219);
    int quickReads = 0, refused = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 4) {
            case 0: text.erase(at, 1); break;
            case 1: text.insert(at, 1, c); break;
            case 2: text[at] = c; break;
            default: text.resize(at); break;
            }
        }
        const Outcome o = scanBoth(text);
        if (!o.careful.ok) {
            ++refused;
            EXPECT_FALSE(o.quick) << "refused by the tokenizer, read by the quick scan:\n" << text;
        } else if (o.quick) {
            ++quickReads;
            EXPECT_EQ(o.quickSummary, o.carefulSummary) << text;
        }
    }
    // Both sides of the rule were exercised.
    EXPECT_GT(quickReads, 200);
    EXPECT_GT(refused, 200);
}

// The same over a long layout, shifted by 0 to 63 bytes so that every tag
// meets the wide scan's block bounds at every place, with runs of it moved
// and tags the summary follows put anywhere: whatever the wide scan
// decides, the tokenizer reads to the same summary.
TEST(LayoutScanTest, DamagedLongLayoutsNeverPassTheWideScanWrongly) {
    if (!LayoutScan::hasWide()) GTEST_SKIP() << "no wide scan on this processor";
    const std::string base = longLayout(12);
    const std::string alphabet = "<>/!?-[]\"'= \n\t&;aZ:_.9\xC3\x80";
    std::mt19937 random(20270102);
    int wideReads = 0, refused = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = base;
        const std::size_t shift = random() % 64;
        text.insert(text.find("<template") + 9, " pad=\"" + std::string(shift, 'p') + "\"");
        const int edits = round % 10 == 0 ? 0 : 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            // Tags the summary follows, put anywhere.
            static const char* const tags[] = {"<component>", "<info title=\"q\">", "</x>", "<notes>t</notes>",
                                               "<notes/>", "<identity> </identity>", "<tab name=\"n\"/>", "<wizard>",
                                               "<sidebar-top>", "</info>", "</component>", "<template timestamp=\"9\">",
                                               "<info title=\"e\"/>", "<components>", "<notes>a<b/>c</notes>"};
            if (random() % 3 == 0) {
                text.insert(at, tags[random() % std::size(tags)]);
                continue;
            }
            switch (random() % 6) {
            case 0: text.erase(at, 1); break;
            case 1: text.insert(at, 1, c); break;
            case 2: text[at] = c; break;
            case 3: text.resize(at); break;
            default: {
                // A run of the text moved or copied elsewhere: tags out of place.
                const std::size_t from = random() % text.size(), length = 1 + random() % 60;
                const std::string run = text.substr(from, length);
                if (random() % 2) text.erase(from, run.size());
                text.insert(std::min(at, text.size()), run);
                break;
            }
            }
        }
        LayoutSummary wide, careful;
        const bool wideRead = LayoutScan(wide).wide(text);
        const vorn::XmlParseResult result = LayoutScan(careful).careful(text);
        if (!result.ok) {
            ++refused;
            EXPECT_FALSE(wideRead) << "refused by the tokenizer, read by the wide scan:\n" << text;
        } else if (wideRead) {
            ++wideReads;
            EXPECT_EQ(describe(wide), describe(careful)) << text;
        }
    }
    EXPECT_GT(wideReads, 600);
    EXPECT_GT(refused, 600);
}

}  // namespace

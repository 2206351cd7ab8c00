// The XML reader against a digest recorded from the implementation it
// replaced: a seeded corpus of documents, well-formed and broken (byte-order
// marks and declarations, names beyond ASCII, references of every form,
// whitespace runs, CDATA and comments, nesting around the limit,
// truncations, bad bytes), read into a Dom and walked by the tokenizer with
// a handler that records every callback. Each result (the tree, the
// callbacks with the tokenizer's flags, the position of a failure) is
// dumped canonically and hashed. The expected digests are the point of the
// test: they were recorded once from the character-at-a-time reader.
// Set CALVIX_DIFF_DUMP to a file name to get the dumps for comparison.

#include "framework/core/Archive.h"
#include "framework/core/Dom.h"
#include "framework/core/TextConversion.h"
#include "framework/core/XmlReader.h"
#include "framework/testsupport/DifferentialCorpus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace vorn {
namespace {

using testing::CorpusDigest;
using testing::CorpusRandom;

// ---- documents -------------------------------------------------------------

class XmlCorpus {
public:
    // The corpus depends on the seed alone: the same seed gives the same documents in the same
    // order. Every draw moves the generator on, so adding, removing or reordering a draw, or
    // editing a list it picks from, changes the documents that follow and with them the recorded
    // digests.
    explicit XmlCorpus(uint64_t seed) : r(seed) {}

    // The bytes of a document, and the code page the reader starts with.
    std::string document(bool large, int32_t& codePage) {
        codePage = r.percent(3) ? 1252 : 65001;
        std::string out;
        // These documents declare ISO-8859-1 but are filled from the same byte lists as the
        // others, so a two-byte UTF-8 letter is to be read as two characters.
        const bool latin1 = r.percent(4);
        if (latin1)
            out += r.percent(50) ? "<?xml version='1.0' encoding='ISO-8859-1'?>\n" : "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>";
        else if (r.percent(30))
            declaration(out);
        misc(out);
        if (large) {
            bigElement(out);
        } else if (r.percent(3)) {
            deep(out);
        } else {
            element(out, 0);
        }
        misc(out);
        // Edits come before the encoding, so they hit the UTF-8 bytes and may cut a character in
        // two; a document re-encoded later carries the damage along in whole units.
        if (r.percent(30)) mutate(out);
        // Skipped for latin1, because a byte-order mark or wider units would contradict the
        // declaration these documents are meant to be read by.
        if (!latin1) out = encode(out);
        return out;
    }

private:
    void declaration(std::string& out) {
        // Besides valid forms there are an unquoted version, a missing end, an empty encoding and
        // a "<" inside a value. The windows-1252 form names a code page that differs from the
        // usual starting one, which is one reason the dumps include the final code page.
        static const char* const forms[] = {
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
            "<?xml version='1.0' encoding='utf-8' standalone='yes'?>",
            "<?xml version=\"1.0\"?>\r\n",
            "<?xml version=\"1.1\" encoding=\"windows-1252\" standalone=\"no\" ?>\n",
            "<?xml  version = '1.0'  encoding = 'UTF-8' ?>",
            "<?xml version=1.0?>",
            "<?xml ?>",
            "<?xml version='1.0'",
            "<?xml version=\"1.0\" encoding=\"\"?>",
            "<?xml version=\"<\"?>",
        };
        out += r.pick(forms);
    }

    void misc(std::string& out) {
        // The empty string is listed three times to raise the share of documents with nothing
        // around the root element.
        static const char* const items[] = {
            "", "", "", "\n", "  ", "<!-- top -->", "<?pi?>", "<?xml-stylesheet href='s.xsl'?>\n",
            "<!DOCTYPE a SYSTEM \"x.dtd\">\n", "\r\n<!---->", "<!x>",
        };
        // A processing instruction holds pseudo-attributes only.
        static const char* const broken[] = {"<!DOCTYPE a [<!ENTITY x \"y\">]>", "<? bad?>", "<!-- a -- b -->", "x",
                                             "<?pi data?>"};
        // This runs before and after the root element, so about 6 percent of the documents get a
        // broken item: 1 - 0.97 * 0.97.
        out += r.percent(3) ? r.pick(broken) : r.pick(items);
    }

    void name(std::string& out) {
        // Literals are split where a letter that is also a hex digit follows an escape; "\xB7b"
        // would be read as one escape. The list also holds a character beyond 16 bits, a stray FF
        // byte and a sequence cut after its first byte.
        static const char* const names[] = {
            "a", "b", "map", "axis", "x:y", "_n", "\xC3\xA9", "\xE4\xB8\xAD", "a\xC2\xB7" "b", "a-b.c",
            "\xE2\x80\x8Ename", "a1", "A", "values", "description", "a\xE2\x80\xBF", "\xF0\x90\x80\x80", "a\xFF",
            "\xC3",
        };
        // A digit, a hyphen or the middle dot may stand inside an XML name but not begin one.
        static const char* const broken[] = {"1a", "-a", "\xC2\xB7" "a", "a\x01"};
        // One percent is per name, and documents hold many: with twenty names, about 18 percent
        // contain a broken one. A much higher share would leave few documents that are read to
        // their end.
        out += r.percent(1) ? r.pick(broken) : r.pick(names);
    }

    void reference(std::string& out) {
        // The numbers sit on both sides of the limits: 1114111 is 10FFFF, the last code point, and
        // 110000 is one past it, while the long decimal exceeds 32 bits. D83D with DE00 spells
        // 1F600 as two halves. &thetasymx; is one letter longer than a known name, and &amp;lt;
        // tells decoding once from decoding twice.
        static const char* const refs[] = {
            "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#65;", "&#x1F600;", "&#xD83D;&#xDE00;", "&#0;",
            "&#x110000;", "&#1114111;", "&unknown;", "&;", "& ", "&#;", "&#x;", "&nbsp;", "&eacute;", "&cr;",
            "&lf;", "&tab;", "&thetasym;", "&thetasymx;", "&#xD800;", "&#xDC00;x", "&amp;lt;", "&#99999999999;",
            "&euro;", "&dollar;", "&AMP;", "&#X41;", "&#x41", "&",
        };
        out += r.pick(refs);
    }

    // Text or an attribute value; quote is the delimiter to avoid, 0 in text.
    void chars(std::string& out, char quote, uint32_t maxPieces) {
        static const char* const spaces[] = {" ", "  ", "\t", "\n", "\r\n", " \t ", "\r"};
        // The malformed UTF-8 here covers a lone continuation byte, an overlong zero, an encoded
        // surrogate and a truncated sequence. "]]>" is included because XML forbids it in plain
        // text.
        static const char* const raw[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xC0\x80",
                                          "\xED\xA0\x80", "\xFF", "\xE2\x82", "\x01", "\x7F", "]]>", ">", "]"};
        const uint32_t pieces = r.below(maxPieces + 1);
        for (uint32_t i = 0; i < pieces; ++i) {
            // Out of 100 pieces about 50 are words, 20 whitespace, 15 references and 14 raw bytes;
            // the remaining one is a delimiter that may break the markup.
            const uint32_t kind = r.below(100);
            if (kind < 50) {
                const uint32_t n = 1 + r.below(10);
                for (uint32_t k = 0; k < n; ++k) {
                    // The range is 21 to 7E, printable ASCII without the space.
                    char c = static_cast<char>(0x21 + r.below(0x5E));
                    // Characters that could start markup or end a value become w, so a word by
                    // itself cannot break the document. In text quote is 0, which matches no
                    // character drawn here.
                    if (c == '<' || c == '&' || c == quote || c == '"' || c == '\'') c = 'w';
                    out += c;
                }
            } else if (kind < 70) {
                out += r.pick(spaces);
            } else if (kind < 85) {
                reference(out);
            } else if (kind < 99) {
                out += r.pick(raw);
            } else {
                // Inside a value this is the other quote, which is allowed there; in text it is a
                // bare "<", which starts a tag.
                out += quote ? (quote == '"' ? "'" : "\"") : "<";
            }
        }
    }

    void attributes(std::string& out) {
        // The inner draw picks the bound first: usually 0 to 3 attributes, and in a tenth of the
        // cases 0 to 6.
        const uint32_t n = r.below(r.percent(10) ? 7 : 4);
        for (uint32_t i = 0; i < n; ++i) {
            // In about 5 percent of the cases nothing separates the attribute from what precedes
            // it, so its name runs into the element name or the closing quote.
            out += r.percent(90) ? " " : (r.percent(50) ? "\n\t" : "");
            if (r.percent(10))
                out += "x";  // a name given more than once
            else
                name(out);
            if (r.percent(6)) continue;  // a name without a value
            if (r.percent(10)) out += ' ';
            out += '=';
            if (r.percent(10)) out += ' ';
            // An unquoted value, which XML does not allow. No quote is written, so the loop moves
            // straight on.
            if (r.percent(2)) {
                out += "bare";
                continue;
            }
            const char quote = r.percent(70) ? '"' : '\'';
            out += quote;
            chars(out, quote, 5);
            out += quote;
        }
        if (r.percent(10)) out += ' ';
    }

    void content(std::string& out, int depth) {
        const uint32_t n = r.below(6);
        for (uint32_t i = 0; i < n; ++i) {
            // The branches are tested in order, so a missed condition falls through to a later
            // one. At depth 6 a value from 35 to 64 opens no element but meets the test for 75 and
            // gives a CDATA section instead; this is what ends the recursion.
            const uint32_t kind = r.below(100);
            if (kind < 35) {
                chars(out, 0, 5);
            } else if (kind < 65 && depth < 6) {
                element(out, depth + 1);
            } else if (kind < 75) {
                out += "<![CDATA[";
                // Several entries end in brackets, which puts extra ones right before the
                // terminator: "]]" gives "]]]]>", where the section must end at the last two. The
                // entry with a terminator of its own makes two sections in a row.
                static const char* const inner[] = {"", "x", "]]", "]>", "]]]", "a]b", "<&>", "]]]]><![CDATA[>y", "\n"};
                out += r.pick(inner);
                chars(out, 0, 2);
                out += "]]>";
            } else if (kind < 85) {
                out += "<!--";
                static const char* const inner[] = {"", " c ", "-", "a-b", "<x>", "- ", "\xC3\xA9", "--"};
                // The last entry, "--", is forbidden inside a comment. It can be drawn in just 5
                // percent of the cases, since otherwise the bound stops one short of it.
                out += inner[r.below(r.percent(5) ? 8 : 7)];
                out += "-->";
            } else if (kind < 86 && r.percent(30)) {
                // An instruction returns to the top level, where text is an error.
                out += "<?pi x='1'?>";
            } else {
                static const char* const spaces[] = {"\n  ", " ", "\r\n\t", "\n"};
                out += r.pick(spaces);
            }
        }
    }

    void element(std::string& out, int depth) {
        out += '<';
        // The name is kept apart so that the end tag can repeat it byte for byte, malformed bytes
        // included.
        std::string n;
        name(n);
        out += n;
        attributes(out);
        if (r.percent(25)) {
            out += "/>";
            return;
        }
        out += '>';
        // element and content call each other, with the depth going up by one for each nested
        // element.
        content(out, depth);
        out += "</";
        if (r.percent(5))
            name(out);  // an end tag may name another element
        else
            out += n;
        if (r.percent(10)) out += r.percent(50) ? " " : "\n";
        out += '>';
    }

    // Nesting around the limit of 1000 elements.
    void deep(std::string& out) {
        // Gives 995 to 1004 levels, so documents fall on both sides of the limit; a result that
        // passed it is marked "deep" in the dump.
        const int depth = 995 + static_cast<int>(r.below(10));
        for (int i = 0; i < depth; ++i) out += "<e>";
        out += "x";
        for (int i = 0; i < depth; ++i) out += "</e>";
    }

    void bigElement(std::string& out) {
        out += "<calibration version=\"3\">\n";
        // 100 to 399 maps, which makes a document far longer than the ordinary ones.
        const uint32_t n = 100 + r.below(300);
        for (uint32_t i = 0; i < n; ++i) {
            out += "  <map name=\"MAP_" + std::to_string(i) + "\" unit=\"km/h &amp; \xC2\xB0" "C\">";
            chars(out, 0, 3);
            out += "<axis id='x'>0 500 1000</axis>";
            // Starting at depth 4 leaves room for two more levels, so the random part of each map
            // stays small.
            element(out, 4);
            out += "<values><![CDATA[1.5 2.5]]></values></map>\n";
        }
        out += "</calibration>\n";
    }

    void mutate(std::string& doc) {
        // The zero byte means that a document may contain one, so it has to be passed on with its
        // size and not as a C string.
        static const char interesting[] = {'<', '>', '/', '&', ';', '#', '=', '"', '\'', ' ', '\n', '\r', '!',
                                           '?', '-', '[', ']', 'a', '\0', '\x80', '\xFF', '\xC3'};
        const uint32_t edits = 1 + r.below(2);
        for (uint32_t e = 0; e < edits; ++e) {
            // The position is always inside the document, or 0 when it is empty. Replacing and
            // erasing need an existing byte and check for it; cutting and inserting also work at
            // position 0 of an empty one.
            const std::size_t at = doc.empty() ? 0 : r.below(static_cast<uint32_t>(doc.size()));
            switch (r.below(5)) {
            case 0: doc.resize(at); break;
            case 1: if (!doc.empty()) doc[at] = r.pick(interesting); break;
            case 2: doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(at), r.pick(interesting)); break;
            case 3: if (!doc.empty()) doc.erase(at, 1); break;
            default: doc += r.percent(50) ? "</a>" : "<b>"; break;
            }
        }
    }

    // Mostly UTF-8 as written; now and then with a byte-order mark, or
    // re-encoded as UTF-16 or UTF-32 behind one.
    std::string encode(const std::string& utf8) {
        // Out of 100, 80 stay as they are, 8 get a UTF-8 mark, 8 become UTF-16 and 4 become
        // UTF-32, the last two split evenly between the byte orders.
        const uint32_t kind = r.below(100);
        if (kind < 80) return utf8;
        if (kind < 88) return "\xEF\xBB\xBF" + utf8;
        const std::wstring wide = widen(65001, utf8.data(), static_cast<int>(utf8.size()));
        std::string out;
        auto unit16 = [&](uint32_t u, bool big) {
            out += static_cast<char>(big ? u >> 8 : u & 0xFF);
            out += static_cast<char>(big ? u & 0xFF : u >> 8);
        };
        if (kind < 96) {
            const bool big = kind >= 92;
            out = big ? "\xFE\xFF" : "\xFF\xFE";
            for (wchar_t c : wide) {
                const uint32_t cp = static_cast<uint32_t>(c);
                if (cp >= 0x10000) {
                    // Splits a code point above FFFF into a surrogate pair. For 1F600 the rest is
                    // F600: its upper ten bits, 3D, give D83D, and its lower ten, 200, give DE00.
                    unit16(0xD800 + ((cp - 0x10000) >> 10), big);
                    unit16(0xDC00 + ((cp - 0x10000) & 0x3FF), big);
                } else {
                    unit16(cp, big);
                }
            }
            if (r.percent(10)) out += 'x';  // a lone trailing byte
            return out;
        }
        const bool big = kind >= 98;
        // The length is given because the marks contain zero bytes. The little-endian mark starts
        // with the two bytes of the UTF-16 one, so a reader has to test for the longer mark first.
        out = big ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
        for (wchar_t c : wide) {
            const uint32_t cp = static_cast<uint32_t>(c);
            // Writes four bytes per character: the shifts run 24, 16, 8, 0 for big-endian and 0,
            // 8, 16, 24 for little-endian.
            for (int i = 0; i < 4; ++i) out += static_cast<char>(cp >> (big ? 24 - 8 * i : 8 * i));
        }
        return out;
    }

    // Shared by all the methods above, so the order in which they are called is part of what
    // defines a document.
    CorpusRandom r;
};

// ---- canonical dumps -------------------------------------------------------

template <class CharT>
void dumpChars(const CharT* begin, const CharT* end, std::string& out) {
    // The length in units comes first, so neighbouring strings cannot run together: "ab" becomes
    // "2:ab". Anything outside printable ASCII is written as a backslash, its hex value and a
    // semicolon, and so is the backslash itself, which keeps the form unambiguous.
    out += std::to_string(end - begin);
    out += ':';
    for (const CharT* p = begin; p < end; ++p) {
        uint32_t c;
        // Goes through unsigned char so that a byte such as C3 is dumped as C3 and not
        // sign-extended to FFFFFFC3 where char is signed.
        if constexpr (sizeof(CharT) == 1)
            c = static_cast<unsigned char>(*p);
        else
            c = static_cast<uint32_t>(*p);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\%X;", c);
            out += buf;
        }
    }
}

void dumpText(const String& text, std::string& out) {
    // Binding to a const reference keeps the string alive for the dump even if the call returns a
    // temporary.
    const std::wstring& w = text.ToStdWstring();
    dumpChars(w.data(), w.data() + w.size(), out);
}

void dumpNode(const DomNode& node, std::string& out) {
    // Writes the tree depth first. With both text flags clear, <a b="c">x</a> gives E(1:a)
    // @1:b=1:c[T00(1:x),]. Text, CDATA and comments return at once, while elements go on to their
    // children below.
    if (const DomElement* e = node.asElement()) {
        out += "E(";
        dumpText(e->name(), out);
        out += ")";
        for (const auto& a : e->attributes()) {
            out += " @";
            dumpText(a.first, out);
            out += '=';
            dumpText(a.second, out);
        }
    } else if (const DomText* t = node.asText()) {
        // The two digits after T are the raw flag and the preserveSpaces flag, so a text that is
        // equal but flagged differently changes the digest.
        out += t->raw ? "T1" : "T0";
        out += t->preserveSpaces ? "1(" : "0(";
        dumpText(t->text(), out);
        out += ')';
        return;
    } else if (const DomCDATA* c = node.asCDATA()) {
        out += "C(";
        dumpText(c->text(), out);
        out += ')';
        return;
    } else if (const DomComment* c = node.asComment()) {
        out += "M(";
        dumpText(c->text(), out);
        out += ')';
        return;
    } else {
        // Any other node, such as the container a dump starts from, gets R and then its children.
        out += "R";
    }
    if (const DomComposite* composite = node.asComposite()) {
        out += '[';
        for (const DomNode* child = composite->firstChild(); child; child = child->nextSibling()) {
            dumpNode(*child, out);
            out += ',';
        }
        out += ']';
    }
}

void dumpResult(const XmlParseResult& result, std::string& out) {
    // The position is written for successful results too, so where a good document ends is also
    // compared.
    out += result.ok ? "ok@" : "failed@";
    out += std::to_string(result.line) + ":" + std::to_string(result.column) + (result.tooDeep ? " deep" : "");
}

// Records every callback with the tokenizer's flags at that moment.
template <class CharT>
class Recorder : public XmlHandlerBase<CharT> {
public:
    using Tokenizer = XmlTokenizer<CharT, Recorder>;

    Recorder(std::string& out, int stopAfter) : m_out(out), m_stopAfter(stopAfter) {}
    // Recorder and tokenizer refer to each other, and the tokenizer takes its handler on
    // construction. This must therefore be called after both exist and before run, because event
    // reads the pointer without a check.
    void setTokenizer(Tokenizer* tokenizer) { m_tokenizer = tokenizer; }

    void startElement(const CharT* b, const CharT* e) { event("S", b, e); }
    void attributeName(const CharT* b, const CharT* e) { event("AN", b, e); }
    void attributeValue(const CharT* b, const CharT* e) { event("AV", b, e); }
    // There is no name to pass, and the null pointer makes event leave the text out. An empty text
    // is still dumped as "0:", so the two differ.
    void endElement() { event("E", nullptr, nullptr); }
    void text(const CharT* b, const CharT* e) { event("T", b, e); }
    void cdata(const CharT* b, const CharT* e) { event("C", b, e); }
    void comment(const CharT* b, const CharT* e) { event("M", b, e); }
    void declarationName(const CharT* b, const CharT* e) { event("DN", b, e); }
    void declarationValue(const CharT* b, const CharT* e) { event("DV", b, e); }

private:
    void event(const char* kind, const CharT* b, const CharT* e) {
        m_out += kind;
        // Flags and depth are read during the callback, since the tokenizer changes them as it
        // goes on. At depth 1 with no flag set, the start of element a is recorded as "S...11:a".
        m_out += m_tokenizer->hasReference() ? '&' : '.';
        m_out += m_tokenizer->hasSpaceRun() ? 's' : '.';
        m_out += m_tokenizer->lastWasSpace() ? 'l' : '.';
        m_out += std::to_string(m_tokenizer->depth());
        if (b) dumpChars(b, e, m_out);
        m_out += ' ';
        // Counts down to the event that stops the run: 1 stops after the first callback. The value
        // -1 moves away from zero and so means no stop.
        if (--m_stopAfter == 0) m_tokenizer->keepGoing = false;
    }

    std::string& m_out;
    int m_stopAfter;
    Tokenizer* m_tokenizer = nullptr;
};

template <class CharT>
std::string tokenize(const CharT* begin, const CharT* end, int line, int column, int stopAfter) {
    std::string out;
    Recorder<CharT> recorder(out, stopAfter);
    typename Recorder<CharT>::Tokenizer tokenizer(recorder);
    recorder.setTokenizer(&tokenizer);
    // The recorder appends to the same string during the run, so the result comes after the
    // callbacks. The starting line and column are passed in, which checks that positions count on
    // from them.
    const XmlParseResult result = tokenizer.run(begin, end, line, column);
    dumpResult(result, out);
    return out;
}

// ---- the test --------------------------------------------------------------

using Group = testing::DigestGroup;
using testing::DumpFile;
using testing::record;

// Makes a new tree and format for each call, so nothing carries over between documents or
// settings.
std::string readDocument(const std::string& bytes, int32_t codePage, bool escapeEntities, bool throwOnError) {
    std::istringstream in(bytes);
    RCPtr<Dom> dom(new Dom);
    XmlFormat format;
    format.codePage = codePage;
    format.escapeEntities = escapeEntities;
    format.throwOnError = throwOnError;
    std::string out;
    try {
        dumpResult(format.read(*dom, in), out);
    } catch (const Exception& e) {
        out += "thrown ";
        // A thrown error contributes its message in place of the result. The tree is still dumped
        // afterwards, so what had been built before the failure is compared as well.
        dumpText(e.message(), out);
    }
    // The code page is read back from the format, because reading may have changed it from the one
    // passed in.
    out += " cp" + std::to_string(format.codePage) + " ";
    dumpNode(dom->container(), out);
    return out;
}

TEST(XmlReaderDifferential, ReadsAsTheRecordedImplementation) {
    // Recorded from the character-at-a-time reader it replaced.
    Group groups[] = {
        {"read", "daa26ed9a5b299aa", {}},
        {"thrown", "170ae5f87554d2a7", {}},
        {"unescaped", "a8fe54de072372fb", {}},
        {"parse-text", "2e691ca0efbfa0f2", {}},
        {"wide-tokens", "3bfd377918363e08", {}},
        {"byte-tokens", "ae4183109e07be09", {}},
    };
    // These index the groups above and must stay in the same order.
    enum { Read, Thrown, Unescaped, Parse, WideTokens, ByteTokens };
    DumpFile file;

    XmlCorpus corpus(0x5EED0101);
    // A second generator for the tokenizer settings leaves the corpus draws untouched, so the scan
    // test below gets the same documents from the same seed.
    CorpusRandom choices(0x5EED0102);
    constexpr int kDocuments = 12000;
    for (int i = 0; i < kDocuments; ++i) {
        int32_t codePage = 65001;
        // Every 500th document is a large one, 24 of the 12000.
        const std::string bytes = corpus.document(i % 500 == 499, codePage);

        // The same bytes are read three ways: with errors returned, with errors thrown, and with
        // escapeEntities off.
        record(groups[Read], file, readDocument(bytes, codePage, true, false));
        record(groups[Thrown], file, readDocument(bytes, codePage, true, true));
        record(groups[Unescaped], file, readDocument(bytes, codePage, false, false));

        // Always decoded as UTF-8, whatever code page or mark the document has. Documents
        // re-encoded as UTF-16 or UTF-32 therefore reach parse and the wide tokenizer as text full
        // of zero characters, which is part of the recorded input.
        const std::wstring wide = widen(65001, bytes.data(), static_cast<int>(bytes.size()));
        {
            RCPtr<Dom> dom(new Dom);
            XmlFormat format;
            std::string out;
            dumpResult(format.parse(*dom, String(wide)), out);
            out += ' ';
            dumpNode(dom->container(), out);
            record(groups[Parse], file, out);
        }

        const int line = 1 + static_cast<int>(choices.below(3));
        const int column = static_cast<int>(choices.below(5));
        const int stopAfter = choices.percent(10) ? 1 + static_cast<int>(choices.below(20)) : -1;
        record(groups[WideTokens], file, tokenize(wide.data(), wide.data() + wide.size(), line, column, stopAfter));
        record(groups[ByteTokens], file, tokenize(bytes.data(), bytes.data() + bytes.size(), line, column, stopAfter));
    }

    // Checked after the whole corpus, so a mismatch names the kind of reading that changed but not
    // the document.
    for (const Group& g : groups) EXPECT_EQ(g.digest.hex(), std::string(g.expected)) << g.name;
}

// scan() is read() with any handler: over the corpus it ends where read()
// ends, and its callbacks build the same elements.
TEST(XmlReaderDifferential, ScanReadsAsReadDoes) {
    // Collects start tags alone; the other callbacks are those of the base class.
    struct Names : XmlHandlerBase<wchar_t> {
        std::wstring names;
        void startElement(const wchar_t* b, const wchar_t* e) { names.append(b, e) += L'|'; }
    };
    // A lambda cannot name itself, so it is passed in as self. The return type has to be spelled
    // out because self is called before one could be deduced. Parents come before children, which
    // is the order of the start tags.
    auto elementNames = [](const DomNode& node, std::wstring& out, auto& self) -> void {
        if (const DomElement* e = node.asElement()) out += e->name().ToStdWstring() + L'|';
        if (const DomComposite* c = node.asComposite())
            for (const DomNode* child = c->firstChild(); child; child = child->nextSibling()) self(*child, out, self);
    };
    // The seed of the recorded test, so these are its first 3000 documents.
    XmlCorpus corpus(0x5EED0101);
    for (int i = 0; i < 3000; ++i) {
        int32_t codePage = 65001;
        const std::string bytes = corpus.document(i % 500 == 499, codePage);
        std::string read, scanned;
        std::wstring built;
        Names names;
        try {
            std::istringstream in(bytes);
            RCPtr<Dom> dom(new Dom);
            XmlFormat format;
            format.codePage = codePage;
            format.throwOnError = false;
            dumpResult(format.read(*dom, in), read);
            elementNames(dom->container(), built, elementNames);
        } catch (const Exception&) {
            // Some inputs may throw even with throwOnError off. Both sides are then reduced to the
            // same word, so the test asks that they throw for the same documents but does not
            // compare the messages.
            read = "thrown";
        }
        try {
            std::istringstream in(bytes);
            XmlFormat format;
            format.codePage = codePage;
            format.throwOnError = false;
            dumpResult(format.scan(in, names), scanned);
        } catch (const Exception&) {
            scanned = "thrown";
        }
        // Stops at the first difference, since later documents would add little; the number is
        // enough to generate that document again.
        ASSERT_EQ(read, scanned) << "document " << i;
        // After a throw in read the names of the tree were never collected, while scan may already
        // have reported some. Documents that merely failed are compared, up to the point of
        // failure.
        if (read != "thrown") {
            ASSERT_EQ(built, names.names) << "document " << i;
        }
    }
}

}  // namespace
}  // namespace vorn

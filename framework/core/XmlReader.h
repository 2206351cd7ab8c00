#pragma once
// Reading XML: the per-character tokenizer (a template over the character type
// and a handler), the handler that builds a Dom, and XmlFormat, the settings
// object that reads and writes documents (its writing half is XmlWriter.cpp).
//
// The dialect is XML 1.0 syntax with HTML-like text handling: whitespace in
// text and attribute values is normalised and the HTML 4.01 named character
// references are understood. Document type declarations are skipped, never
// interpreted, so no entity is ever defined or fetched by a document.

#include "framework/core/Dom.h"
#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <vector>

namespace vorn {

class XmlOutput;

// Elements nest at most this deep; deeper input is rejected with its own error
// so that nothing recursive over the tree can exhaust the stack.
inline constexpr int kXmlMaxDepth = 1000;

struct XmlParseResult {
    bool ok = false;
    int line = 1;     // from 1
    int column = 0;   // 0-based index within the line, carriage returns not counted
    bool tooDeep = false;
};

// The text of a parse failure with throwOnError set.
class DomXmlException : public Exception {
public:
    explicit DomXmlException(const XmlParseResult& result);
    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    int m_line;
    int m_column;
};

namespace xml {
// Inline: the tokenizer asks them of nearly every character.
inline bool isWhitespace(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Beyond ASCII, out of line: the tokenizer's loops over names stay small.
[[gnu::noinline]] inline bool isNameStartBeyondAscii(uint32_t c) {
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200F) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

[[gnu::noinline]] inline bool isNameCharBeyondAscii(uint32_t c) {
    return isNameStartBeyondAscii(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

inline bool isNameStart(uint32_t c) {
    if (c < 0x80) return c == ':' || c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return isNameStartBeyondAscii(c);
}

inline bool isNameChar(uint32_t c) {
    if (c < 0x80)
        return c == ':' || c == '_' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
               ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return isNameCharBeyondAscii(c);
}
}  // namespace xml

// Handler callbacks get ranges of the source text; a handler implements what
// it needs.
template <class CharT>
struct XmlHandlerBase {
    // Whether the handler reads the tokenizer's text flags (hasReference,
    // hasSpaceRun, lastWasSpace) in its callbacks; for one that does not,
    // run() finds the end of text and values without keeping them.
    static constexpr bool readsTextFlags = true;

    void startElement(const CharT*, const CharT*) {}
    void attributeName(const CharT*, const CharT*) {}
    void attributeValue(const CharT*, const CharT*) {}
    void endElement() {}
    void text(const CharT*, const CharT*) {}
    void cdata(const CharT*, const CharT*) {}
    void comment(const CharT*, const CharT*) {}
    void declarationName(const CharT*, const CharT*) {}
    void declarationValue(const CharT*, const CharT*) {}
};

// One pass, one step per character, no backtracking. Token texts are ranges of
// the caller's buffer, which must outlive the scan. run() takes the runs of
// characters that only move the scan on (names, text, values, comments,
// whitespace between tokens) in tight loops rather than a step each, and
// counts lines and columns only where it stops.
template <class CharT, class Handler>
class XmlTokenizer {
public:
    explicit XmlTokenizer(Handler& handler) : m_handler(handler) {}

    // Feeds one character; 0 to go on, 1 on a syntax error.
    int step(const CharT* p);

    // Scans [begin, end); lines and columns continue from the given start.
    XmlParseResult run(const CharT* begin, const CharT* end, int line = 1, int column = 0);

    int depth() const { return m_depth; }
    // While a text run or attribute value is scanned.
    bool hasReference() const { return m_hasReference; }
    bool hasSpaceRun() const { return m_spaceRun; }
    bool lastWasSpace() const { return m_lastSpace; }
    bool tooDeep() const { return m_tooDeep; }

    // A handler may clear it to stop the scan early.
    bool keepGoing = true;

private:
    enum State {
        Start, TagOpen, PiStart, PiTarget, PiBody, PseudoName, AfterPseudoName, BeforePseudoValue,
        PseudoValueStart, PseudoValue, PiEnd, Bang, Declaration, StartTagName, InTag, AttrName,
        AfterAttrName, BeforeValue, ValueStart, Value, EmptyClose, EndTagStart, EndTagName,
        AfterEndTag, ContentStart, TextRun, CDataKeyword, CDataStart, CData, CommentDash,
        CommentStart, Comment, CommentDash1, CommentDash2
    };

    static uint32_t code(CharT c) {
        if constexpr (sizeof(CharT) == 1)
            return static_cast<unsigned char>(c);
        else
            return static_cast<uint32_t>(c);
    }
    // Past the characters from p on that step() would take without a
    // callback or a change of state, with the same effect on the flags.
    const CharT* skipRun(const CharT* p, const CharT* end);
    const CharT* skipTracked(const CharT* p, const CharT* end, uint32_t stop);
    const CharT* skipUntracked(const CharT* p, const CharT* end, uint32_t stop);
    static const CharT* find(const CharT* p, const CharT* end, uint32_t c);
    static void advancePosition(const CharT* from, const CharT* to, int& line, int& column);
    static std::size_t countOf(const CharT* from, const CharT* to, CharT c);
    void resetFlags() { m_hasReference = m_spaceRun = m_lastSpace = false; }
    void track(uint32_t c, bool first) {
        const bool space = xml::isWhitespace(c);
        if (c == '&') m_hasReference = true;
        if (space && (first || m_lastSpace)) m_spaceRun = true;
        if (!space) m_allSpace = false;
        m_lastSpace = space;
    }
    bool openElement() {
        if (m_depth >= kXmlMaxDepth) {
            m_tooDeep = true;
            return false;
        }
        return true;
    }

    Handler& m_handler;
    State m_state = Start;
    State m_return = Start;
    const CharT* m_mark = nullptr;
    const CharT* m_endMark = nullptr;
    char m_buffer[8] = {};
    int m_bufferLength = 0;
    int m_depth = 0;
    uint32_t m_quote = '"';
    bool m_hasReference = false;
    bool m_spaceRun = false;
    bool m_lastSpace = false;
    bool m_allSpace = true;
    bool m_tooDeep = false;
};

// Reads the pseudo-attributes of an XML declaration: version, the encoding
// ("UTF-8" gives code page 65001, "ISO-8859-1" 28591, other names leave the
// code page) and standalone. Names and values compare without case.
class XmlDeclarationReader : public XmlHandlerBase<char> {
public:
    explicit XmlDeclarationReader(int32_t initialCodePage) : codePage(initialCodePage) {}

    void declarationName(const char* begin, const char* end) { m_name.assign(begin, end); }
    void declarationValue(const char* begin, const char* end);

    int32_t codePage;
    bool standalone = true;
    std::string version;

private:
    std::string m_name;
};

// Builds a Dom; with a decoder, text and attribute values pass through its
// decodeText. The attributes of a start tag are gathered and given to their
// element together at the next callback (or finish()), so that its list is
// sized once.
class DomBuilder : public XmlHandlerBase<wchar_t> {
public:
    static constexpr bool readsTextFlags = false;

    DomBuilder() = default;
    DomBuilder(Dom& document, const class XmlFormat* decoder);

    void startElement(const wchar_t* begin, const wchar_t* end);
    void attributeName(const wchar_t* begin, const wchar_t* end);
    void attributeValue(const wchar_t* begin, const wchar_t* end);
    void endElement() {
        flushAttributes();
        m_cursor.leave();
    }
    void text(const wchar_t* begin, const wchar_t* end);
    void cdata(const wchar_t* begin, const wchar_t* end);
    void comment(const wchar_t* begin, const wchar_t* end);
    // Hands over attributes still gathered; the end of a scan.
    void finish() { flushAttributes(); }

    // The same for whole texts (archives building a document).
    void startElement(const String& name);
    void text(const String& text) { const auto& s = text.ToStdWstring(); this->text(s.data(), s.data() + s.size()); }
    void cdata(const String& text) { const auto& s = text.ToStdWstring(); cdata(s.data(), s.data() + s.size()); }
    void comment(const String& text) { const auto& s = text.ToStdWstring(); comment(s.data(), s.data() + s.size()); }

    DomCursor& cursor() { return m_cursor; }
    const DomCursor& cursor() const { return m_cursor; }
    void setDecoder(const class XmlFormat* decoder) { m_decoder = decoder; }

    bool rawText = false;
    bool decodeText = true;

private:
    struct PendingAttribute {
        std::wstring name;
        std::wstring value;
    };
    void flushAttributes() {
        if (m_pendingCount) giveAttributes();
    }
    void giveAttributes();

    const class XmlFormat* m_decoder = nullptr;
    // Slots are reused from tag to tag, keeping their capacity.
    std::vector<PendingAttribute> m_pending;
    std::size_t m_pendingCount = 0;
    DomCursor m_cursor;
    std::wstring m_scratch;
};

// Settings for reading and writing XML, and the two operations.
class XmlFormat {
public:
    int32_t codePage = 65001;
    bool throwOnError = true;
    bool prettyPrint = false;
    bool writeDeclaration = true;
    bool escapeEntities = true;
    int32_t indentWidth = 4;
    bool useTabs = true;

    void setCodePage(int32_t cp) { codePage = cp; }
    void setPrettyPrint(bool on) { prettyPrint = on; }
    void setEscapeEntities(bool on) { escapeEntities = on; }
    void setIndentWidth(int32_t width) { indentWidth = width; }
    void setUseTabs(bool on) { useTabs = on; }

    // ---- reading ----
    // Resets the document, learns the encoding from a byte-order mark or the
    // XML declaration, decodes the rest of the stream and parses it. Throws
    // DomXmlException on a syntax error when throwOnError is set, and
    // ArchiveException "Unhandled codepage" for an encoding it cannot decode.
    XmlParseResult read(Dom& document, std::istream& in);
    // The same reading with any tokenizer handler in place of the Dom: the
    // callbacks alone. Throws as read does.
    template <class Handler>
    XmlParseResult scan(std::istream& in, Handler& handler);
    // The first half of both: the stream read whole, the encoding learnt
    // (codePage is updated) and the text after any declaration decoded into
    // chars; line and column tell where that text starts in the file.
    void decode(std::istream& in, std::wstring& chars, int& line, int& column);
    // decode's two halves over bytes held whole. textStart learns the
    // encoding from [bytes, bytes + size) as decode does (codePage is
    // updated) and returns where the text after any byte-order mark and
    // declaration begins, line and column telling where that is in the file;
    // decodeRest decodes the text from there into chars.
    std::size_t textStart(const char* bytes, std::size_t size, int& line, int& column);
    void decodeRest(const char* bytes, std::size_t size, std::size_t start, std::wstring& chars) const;
    // Resets the document and parses text; never throws a parse failure.
    XmlParseResult parse(Dom& document, const String& text) const;
    // Parses [begin, end) into the document as it is (no reset).
    XmlParseResult parseInto(Dom& document, const wchar_t* begin, const wchar_t* end, int line = 1,
                             int column = 0) const;
    // Whitespace to single spaces, then character references decoded once.
    String decodeText(const String& text) const;
    void decodeText(const wchar_t* begin, const wchar_t* end, std::wstring& out) const;

    // ---- writing (XmlWriter.cpp) ----
    void write(const Dom& document, std::ostream& out);
    void write(const Dom& document, std::wostream& out);
    // Appends the document's XML to out.
    void toString(const Dom& document, String& out);
    // Appends one node with its subtree, without declaration.
    void toString(const DomNode& node, String& out);
    void writeNode(const DomNode& node, std::ostream& out);
    void writeNode(const DomNode& node, std::wostream& out);

    void escape(const String& text, String& result, bool inAttribute, bool preserveSpaces) const;
    void escapeAttribute(const String& text, String& result) const { escape(text, result, true, true); }
    void escapeText(const String& text, String& result) const { escape(text, result, false, false); }
    void escapeSpacedText(const String& text, String& result) const { escape(text, result, false, true); }
    String escape(const String& text) const;
    static String wrapCDATA(const String& text);

private:
    void writeDocument(const Dom& document, XmlOutput& out);
    void writeNode(const DomNode& node, XmlOutput& out, int level);
    void writeIndent(XmlOutput& out);
    void writeLineBreak(XmlOutput& out);
    void writeTextNode(const DomText& text, XmlOutput& out);

    int32_t m_depth = 0;
    std::wstring m_indent;
    String m_scratch;
};

template <class Handler>
XmlParseResult XmlFormat::scan(std::istream& in, Handler& handler) {
    std::wstring chars;
    int line = 1, column = 0;
    decode(in, chars, line, column);
    XmlTokenizer<wchar_t, Handler> tokenizer(handler);
    const XmlParseResult result = tokenizer.run(chars.data(), chars.data() + chars.size(), line, column);
    if (!result.ok && throwOnError) throw DomXmlException(result);
    return result;
}

// ---- XmlTokenizer ---------------------------------------------------------

template <class CharT, class Handler>
int XmlTokenizer<CharT, Handler>::step(const CharT* p) {
    const uint32_t c = code(*p);
    for (;;) {
        switch (m_state) {
        case Start:
            if (c == '<') {
                m_return = Start;
                m_state = TagOpen;
            } else if (!xml::isWhitespace(c)) {
                return 1;
            }
            return 0;
        case TagOpen:
            if (c == '/') {
                m_state = EndTagStart;
            } else if (xml::isNameStart(c)) {
                m_mark = p;
                m_state = StartTagName;
            } else if (c == '?') {
                m_state = PiStart;
            } else if (c == '!') {
                m_state = Bang;
            } else {
                return 1;
            }
            return 0;
        case PiStart:
            if (!xml::isNameStart(c)) return 1;
            m_state = PiTarget;
            return 0;
        case PiTarget:
            if (xml::isNameChar(c)) return 0;
            if (c == '?') {
                m_state = PiEnd;
                return 0;
            }
            if (!xml::isWhitespace(c)) return 1;
            m_state = PiBody;
            return 0;
        case PiBody:
            if (xml::isNameChar(c)) {
                m_mark = p;
                m_state = PseudoName;
            } else if (c == '?') {
                m_state = PiEnd;
            } else if (!xml::isWhitespace(c)) {
                return 1;
            }
            return 0;
        case PseudoName:
            if (xml::isNameChar(c)) return 0;
            if (xml::isWhitespace(c)) {
                m_handler.declarationName(m_mark, p);
                m_state = AfterPseudoName;
            } else if (c == '=') {
                m_handler.declarationName(m_mark, p);
                m_state = BeforePseudoValue;
            } else {
                return 1;
            }
            return 0;
        case AfterPseudoName:
            if (c == '=')
                m_state = BeforePseudoValue;
            else if (!xml::isWhitespace(c))
                return 1;
            return 0;
        case BeforePseudoValue:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = PseudoValueStart;
            } else if (!xml::isWhitespace(c)) {
                return 1;
            }
            return 0;
        case PseudoValueStart:
            if (c == m_quote) {
                m_handler.declarationValue(p, p);
                m_state = PiBody;
            } else if (c == '<') {
                return 1;
            } else {
                m_mark = p;
                m_state = PseudoValue;
            }
            return 0;
        case PseudoValue:
            if (c == m_quote) {
                m_handler.declarationValue(m_mark, p);
                m_state = PiBody;
            } else if (c == '<') {
                return 1;
            }
            return 0;
        case PiEnd:
            if (c == '>') m_state = Start;
            return 0;
        case Bang:
            if (c == '-') {
                m_state = CommentDash;
            } else if (c == '[') {
                m_bufferLength = 0;
                m_state = CDataKeyword;
            } else if (xml::isNameStart(c)) {
                m_mark = p;
                m_state = Declaration;
            } else {
                return 1;
            }
            return 0;
        case Declaration:
            if (c == '>') m_state = m_return;
            return 0;
        case StartTagName:
            if (xml::isNameChar(c)) return 0;
            if (xml::isWhitespace(c) || c == '/' || c == '>') {
                if (!openElement()) return 1;
                m_handler.startElement(m_mark, p);
                if (c == '/') {
                    m_state = EmptyClose;
                } else if (c == '>') {
                    ++m_depth;
                    m_state = ContentStart;
                } else {
                    m_state = InTag;
                }
                return 0;
            }
            return 1;
        case InTag:
            if (xml::isNameChar(c)) {
                m_mark = p;
                resetFlags();
                m_state = AttrName;
            } else if (c == '/') {
                m_state = EmptyClose;
            } else if (c == '>') {
                ++m_depth;
                m_state = ContentStart;
            } else if (!xml::isWhitespace(c)) {
                return 1;
            }
            return 0;
        case AttrName:
            if (xml::isNameChar(c)) return 0;
            if (xml::isWhitespace(c)) {
                m_handler.attributeName(m_mark, p);
                m_state = AfterAttrName;
            } else if (c == '=') {
                m_handler.attributeName(m_mark, p);
                m_state = BeforeValue;
            } else {
                return 1;
            }
            return 0;
        case AfterAttrName:
            if (xml::isWhitespace(c)) return 0;
            if (c == '=') {
                m_state = BeforeValue;
                return 0;
            }
            // An attribute without a value; the character belongs to the tag.
            m_handler.attributeValue(p, p);
            m_state = InTag;
            continue;
        case BeforeValue:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = ValueStart;
                return 0;
            }
            if (xml::isWhitespace(c)) return 0;
            return 1;  // unquoted values are not accepted
        case ValueStart:
            resetFlags();
            m_allSpace = true;
            if (c == m_quote) {
                m_handler.attributeValue(p, p);
                m_state = InTag;
            } else {
                m_mark = p;
                track(c, true);
                m_state = Value;
            }
            return 0;
        case Value:
            if (c == m_quote) {
                m_handler.attributeValue(m_mark, p);
                m_state = InTag;
            } else {
                track(c, false);
            }
            return 0;
        case EmptyClose:
            if (c != '>') return 1;
            m_handler.endElement();
            m_state = ContentStart;
            return 0;
        case EndTagStart:
            if (!xml::isNameStart(c)) return 1;
            m_mark = p;
            m_state = EndTagName;
            return 0;
        case EndTagName:
            if (xml::isNameChar(c)) return 0;
            if (c == '>' || xml::isWhitespace(c)) {
                // A stray end tag is an error where it stands.
                if (m_depth == 0) return 1;
                m_handler.endElement();
                --m_depth;
                m_state = c == '>' ? ContentStart : AfterEndTag;
                return 0;
            }
            return 1;
        case AfterEndTag:
            if (c == '>')
                m_state = ContentStart;
            else if (!xml::isWhitespace(c))
                return 1;
            return 0;
        case ContentStart:
            if (c == '<') {
                m_return = ContentStart;
                m_state = TagOpen;
            } else {
                m_mark = p;
                resetFlags();
                m_allSpace = true;
                track(c, true);
                m_state = TextRun;
            }
            return 0;
        case TextRun:
            if (c == '<') {
                if (!m_allSpace) m_handler.text(m_mark, p);
                m_return = ContentStart;
                m_state = TagOpen;
            } else {
                track(c, false);
            }
            return 0;
        case CDataKeyword: {
            static const char keyword[] = "CDATA[";
            if (c != static_cast<unsigned char>(keyword[m_bufferLength])) return 1;
            m_buffer[m_bufferLength++] = static_cast<char>(c);
            if (m_bufferLength == 6) {
                m_bufferLength = 0;
                m_state = CDataStart;
            }
            return 0;
        }
        case CDataStart:
            m_mark = m_endMark = p;
            m_bufferLength = 0;
            m_state = CData;
            continue;
        case CData:
            if (c != ']' && c != '>') {
                m_bufferLength = 0;
                return 0;
            }
            if (m_bufferLength == 0) m_endMark = p;
            m_buffer[m_bufferLength++] = static_cast<char>(c);
            if (m_bufferLength > 3) {
                m_buffer[0] = m_buffer[1];
                m_buffer[1] = m_buffer[2];
                m_buffer[2] = m_buffer[3];
                m_bufferLength = 3;
                ++m_endMark;
            }
            if (m_bufferLength == 3 && m_buffer[0] == ']' && m_buffer[1] == ']' && m_buffer[2] == '>') {
                m_handler.cdata(m_mark, m_endMark);
                m_bufferLength = 0;
                m_state = m_return;
            }
            return 0;
        case CommentDash:
            if (c != '-') return 1;
            m_state = CommentStart;
            return 0;
        case CommentStart:
            m_mark = p;
            if (c == '-') {
                m_endMark = p;
                m_state = CommentDash1;
            } else {
                m_state = Comment;
            }
            return 0;
        case Comment:
            if (c == '-') {
                m_endMark = p;
                m_state = CommentDash1;
            }
            return 0;
        case CommentDash1:
            m_state = c == '-' ? CommentDash2 : Comment;
            return 0;
        case CommentDash2:
            if (c != '>') return 1;  // "--" may not occur inside a comment
            m_handler.comment(m_mark, m_endMark);
            m_state = m_return;
            return 0;
        }
        return 1;
    }
}

template <class CharT, class Handler>
const CharT* XmlTokenizer<CharT, Handler>::skipTracked(const CharT* p, const CharT* end, uint32_t stop) {
    // track() of every character but the first, on locals.
    bool reference = m_hasReference, spaceRun = m_spaceRun, lastSpace = m_lastSpace, allSpace = m_allSpace;
    for (; p < end; ++p) {
        const uint32_t c = code(*p);
        if (c == stop) break;
        const bool space = xml::isWhitespace(c);
        reference |= c == '&';
        spaceRun |= space && lastSpace;
        allSpace &= space;
        lastSpace = space;
    }
    m_hasReference = reference;
    m_spaceRun = spaceRun;
    m_lastSpace = lastSpace;
    m_allSpace = allSpace;
    return p;
}

template <class CharT, class Handler>
const CharT* XmlTokenizer<CharT, Handler>::find(const CharT* p, const CharT* end, uint32_t c) {
    if constexpr (std::is_same_v<CharT, wchar_t>) {
        const wchar_t* q = std::wmemchr(p, static_cast<wchar_t>(c), static_cast<std::size_t>(end - p));
        return q ? q : end;
    } else if constexpr (sizeof(CharT) == 1) {
        const void* q = std::memchr(p, static_cast<int>(c), static_cast<std::size_t>(end - p));
        return q ? static_cast<const CharT*>(q) : end;
    } else {
        while (p < end && code(*p) != c) ++p;
        return p;
    }
}

template <class CharT, class Handler>
const CharT* XmlTokenizer<CharT, Handler>::skipUntracked(const CharT* p, const CharT* end, uint32_t stop) {
    // Only the flag the tokenizer itself needs: whether a text run so far is
    // all whitespace.
    const CharT* q = find(p, end, stop);
    for (const CharT* r = p; m_allSpace && r < q; ++r) m_allSpace = xml::isWhitespace(code(*r));
    return q;
}

template <class CharT, class Handler>
const CharT* XmlTokenizer<CharT, Handler>::skipRun(const CharT* p, const CharT* end) {
    switch (m_state) {
    case TextRun:
        if constexpr (Handler::readsTextFlags)
            return skipTracked(p, end, '<');
        else
            return skipUntracked(p, end, '<');
    case Value:
        if constexpr (Handler::readsTextFlags)
            return skipTracked(p, end, m_quote);
        else
            return skipUntracked(p, end, m_quote);
    case StartTagName:
    case AttrName:
    case EndTagName:
    case PiTarget:
    case PseudoName:
        while (p < end && xml::isNameChar(code(*p))) ++p;
        return p;
    case Start:
    case InTag:
    case AfterAttrName:
    case BeforeValue:
    case AfterEndTag:
    case PiBody:
    case AfterPseudoName:
    case BeforePseudoValue:
        while (p < end && xml::isWhitespace(code(*p))) ++p;
        return p;
    case PseudoValue:
        while (p < end && code(*p) != m_quote && *p != CharT('<')) ++p;
        return p;
    case Comment:
        while (p < end && *p != CharT('-')) ++p;
        return p;
    case Declaration:
        while (p < end && *p != CharT('>')) ++p;
        return p;
    case CData: {
        const CharT* q = p;
        while (q < end && *q != CharT(']') && *q != CharT('>')) ++q;
        if (q != p) m_bufferLength = 0;
        return q;
    }
    default: return p;
    }
}

template <class CharT, class Handler>
void XmlTokenizer<CharT, Handler>::advancePosition(const CharT* from, const CharT* to, int& line, int& column) {
    // Lines from 1, columns from 0; carriage returns take no column.
    const CharT* lineStart = from;
    for (const CharT* q = to; q > from;) {
        if (*--q == CharT('\n')) {
            lineStart = q + 1;
            break;
        }
    }
    if (lineStart != from) {
        line += static_cast<int>(countOf(from, lineStart, CharT('\n')));
        column = 0;
    }
    column += static_cast<int>(static_cast<std::size_t>(to - lineStart) - countOf(lineStart, to, CharT('\r')));
}

template <class CharT, class Handler>
std::size_t XmlTokenizer<CharT, Handler>::countOf(const CharT* q, const CharT* to, CharT c) {
    // In blocks of a fixed length, which the compiler turns into vector code.
    std::size_t n = 0;
    while (to - q >= 16) {
        unsigned block = 0;
        for (int i = 0; i < 16; ++i) block += q[i] == c;
        n += block;
        q += 16;
    }
    for (; q < to; ++q) n += *q == c;
    return n;
}

template <class CharT, class Handler>
XmlParseResult XmlTokenizer<CharT, Handler>::run(const CharT* begin, const CharT* end, int line, int column) {
    XmlParseResult result;
    const CharT* p = begin;
    while (p < end && keepGoing) {
        p = skipRun(p, end);
        if (p == end) break;
        if (step(p)) {
            advancePosition(begin, p, line, column);
            result.ok = false;
            result.line = line;
            result.column = column;
            result.tooDeep = m_tooDeep;
            return result;
        }
        ++p;
    }
    advancePosition(begin, p, line, column);
    result.line = line;
    result.column = column;
    // Input that stops inside markup is truncated, not complete.
    const bool betweenNodes = m_state == Start || m_state == ContentStart || m_state == TextRun;
    result.ok = !keepGoing || (m_depth == 0 && betweenNodes);
    return result;
}

}  // namespace vorn

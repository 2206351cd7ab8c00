#include "framework/core/XmlReader.h"

#include "framework/core/Archive.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlEntities.h"

#include <algorithm>
#include <cstring>
#include <istream>

namespace vorn {

namespace xml {

bool isWhitespace(uint32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(uint32_t c) {
    if (c < 0x80)
        return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200F) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(uint32_t c) {
    if (c < 0x80)
        return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
    return isNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace xml

namespace {

String parseFailureText(const XmlParseResult& result) {
    if (result.tooDeep)
        return tr("Parse failed at line: %1, column: %2: elements are nested more than %3 levels deep")
            .arg(result.line)
            .arg(result.column)
            .arg(kXmlMaxDepth);
    return tr("Parse failed at line: %1, column: %2").arg(result.line).arg(result.column);
}

bool equalsNoCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string readAll(std::istream& in) {
    std::string bytes;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// The code page a byte-order mark names, and its length; 0 without one.
int32_t byteOrderMark(const std::string& bytes, std::size_t& length) {
    struct Mark {
        const char* bytes;
        std::size_t length;
        int32_t codePage;
    };
    // Longest first, so that FF FE 00 00 beats FF FE.
    static const Mark marks[] = {{"\xFF\xFE\x00\x00", 4, 12000}, {"\x00\x00\xFE\xFF", 4, 12001},
                                 {"\xEF\xBB\xBF", 3, 65001},     {"\xFF\xFE", 2, 1200},
                                 {"\xFE\xFF", 2, 1201}};
    for (const Mark& m : marks) {
        if (bytes.size() >= m.length && std::memcmp(bytes.data(), m.bytes, m.length) == 0) {
            length = m.length;
            return m.codePage;
        }
    }
    length = 0;
    return 0;
}

String decodeBytes(int32_t codePage, const char* bytes, std::size_t length) {
    uint32_t cp;
    switch (codePage) {
    case 1200:
    case 1201:
    case 12000:
    case 12001:
    case 65001:
        cp = static_cast<uint32_t>(codePage);
        break;
    case 28591:
        cp = 1252;  // files declared Latin-1 are read as Windows-1252
        break;
    default:
        throw ArchiveException(tr("Unhandled codepage"));
    }
    String text;
    codePageToString(cp, text, bytes, length);
    if (text.empty() && length > 0) codePageToString(1252, text, bytes, length);
    return text;
}

}  // namespace

DomXmlException::DomXmlException(const XmlParseResult& result)
    : Exception(parseFailureText(result)), m_line(result.line), m_column(result.column) {}

// ---- XmlDeclarationReader ---------------------------------------------------

void XmlDeclarationReader::declarationValue(const char* begin, const char* end) {
    const std::string value(begin, end);
    if (equalsNoCase(m_name, "version")) {
        version = value;
    } else if (equalsNoCase(m_name, "encoding")) {
        if (equalsNoCase(value, "UTF-8"))
            codePage = 65001;
        else if (equalsNoCase(value, "ISO-8859-1"))
            codePage = 28591;
    } else if (equalsNoCase(m_name, "standalone")) {
        standalone = equalsNoCase(value, "yes");
    }
}

// ---- DomBuilder -------------------------------------------------------------

DomBuilder::DomBuilder(Dom& document, const XmlFormat* decoder) : m_decoder(decoder) {
    m_cursor.reset(document);
}

void DomBuilder::startElement(const wchar_t* begin, const wchar_t* end) {
    m_cursor.appendChild(new DomElement(String(begin, static_cast<std::size_t>(end - begin))));
}

void DomBuilder::startElement(const String& name) {
    m_cursor.appendChild(new DomElement(name));
}

void DomBuilder::attributeName(const wchar_t* begin, const wchar_t* end) {
    m_pendingName = String(begin, static_cast<std::size_t>(end - begin));
}

void DomBuilder::attributeValue(const wchar_t* begin, const wchar_t* end) {
    DomNode* node = m_cursor.currentNode();
    DomElement* element = node ? node->asElement() : nullptr;
    if (!element) return;
    if (m_decoder) {
        m_scratch.clear();
        m_decoder->decodeText(begin, end, m_scratch);
        element->setAttribute(m_pendingName, String(m_scratch));
    } else {
        element->setAttribute(m_pendingName, String(begin, static_cast<std::size_t>(end - begin)));
    }
}

void DomBuilder::text(const wchar_t* begin, const wchar_t* end) {
    auto* node = new DomText;
    if (!rawText && !decodeText) {
        node->text() = String(begin, static_cast<std::size_t>(end - begin));
        node->preserveSpaces = false;
    } else if (m_decoder) {
        m_scratch.clear();
        m_decoder->decodeText(begin, end, m_scratch);
        node->text() = String(m_scratch);
    } else {
        node->text() = String(begin, static_cast<std::size_t>(end - begin));
        node->raw = rawText;
    }
    if (m_cursor.appendChild(node)) m_cursor.leave();
}

void DomBuilder::cdata(const wchar_t* begin, const wchar_t* end) {
    DomNode* current = m_cursor.currentNode();
    DomComposite* composite = current ? current->asComposite() : nullptr;
    // Adjacent sections merge, which undoes the writer's splitting of "]]>".
    if (composite && composite->lastChild()) {
        if (DomCDATA* last = composite->lastChild()->asCDATA()) {
            last->text().append(begin, static_cast<std::size_t>(end - begin));
            return;
        }
    }
    if (m_cursor.appendChild(new DomCDATA(String(begin, static_cast<std::size_t>(end - begin)))))
        m_cursor.leave();
}

void DomBuilder::comment(const wchar_t* begin, const wchar_t* end) {
    if (m_cursor.appendChild(new DomComment(String(begin, static_cast<std::size_t>(end - begin)))))
        m_cursor.leave();
}

// ---- XmlFormat: reading -----------------------------------------------------

XmlParseResult XmlFormat::read(Dom& document, std::istream& in) {
    document.reset();
    const std::string bytes = readAll(in);
    std::size_t start = 0;
    int line = 1, column = 0;
    if (const int32_t marked = byteOrderMark(bytes, start)) {
        codePage = marked;
    } else if (bytes.compare(0, 5, "<?xml") == 0) {
        const std::size_t close = bytes.find("?>", 5);
        // Without its end there is no declaration; the parse then reports the
        // unterminated instruction.
        if (close != std::string::npos) {
            start = close + 2;
            XmlDeclarationReader declaration(codePage);
            XmlTokenizer<char, XmlDeclarationReader> tokenizer(declaration);
            tokenizer.run(bytes.data(), bytes.data() + start);
            codePage = declaration.codePage;
            for (std::size_t i = 0; i < start; ++i) {
                if (bytes[i] == '\n') {
                    ++line;
                    column = 0;
                } else if (bytes[i] != '\r') {
                    ++column;
                }
            }
        }
    }
    XmlParseResult result;
    if (start == bytes.size()) {
        result.ok = true;
        result.line = line;
        result.column = column;
        return result;
    }
    const String text = decodeBytes(codePage, bytes.data() + start, bytes.size() - start);
    const std::wstring& chars = text.ToStdWstring();
    result = parseInto(document, chars.data(), chars.data() + chars.size(), line, column);
    if (!result.ok && throwOnError) throw DomXmlException(result);
    return result;
}

XmlParseResult XmlFormat::parse(Dom& document, const String& text) const {
    document.reset();
    const std::wstring& chars = text.ToStdWstring();
    if (chars.empty()) {
        XmlParseResult result;
        result.ok = false;
        return result;
    }
    return parseInto(document, chars.data(), chars.data() + chars.size());
}

XmlParseResult XmlFormat::parseInto(Dom& document, const wchar_t* begin, const wchar_t* end, int line,
                                    int column) const {
    DomBuilder builder(document, escapeEntities ? this : nullptr);
    XmlTokenizer<wchar_t, DomBuilder> tokenizer(builder);
    return tokenizer.run(begin, end, line, column);
}

void XmlFormat::decodeText(const wchar_t* begin, const wchar_t* end, std::wstring& out) const {
    bool plain = true;
    bool hasAmpersand = false;
    for (const wchar_t* p = begin; p < end; ++p) {
        const wchar_t c = *p;
        if (c == L'&') hasAmpersand = true;
        if (c == L'\t' || c == L'\n' || c == L'\r' || (c == L' ' && p + 1 < end && p[1] == L' ')) plain = false;
    }
    if (plain && !hasAmpersand) {
        out.append(begin, end);
        return;
    }
    // Literal whitespace is normalised first, so that whitespace written as
    // references survives; the references are then decoded in a single pass.
    std::wstring normalised;
    normalised.reserve(static_cast<std::size_t>(end - begin));
    for (const wchar_t* p = begin; p < end; ++p) {
        wchar_t c = *p;
        if (c == L'\t' || c == L'\n' || c == L'\r') c = L' ';
        if (c == L' ' && !normalised.empty() && normalised.back() == L' ') continue;
        normalised += c;
    }
    if (!hasAmpersand) {
        out += normalised;
        return;
    }
    decodeEntities(normalised.data(), normalised.data() + normalised.size(), true, out);
}

String XmlFormat::decodeText(const String& text) const {
    const std::wstring& in = text.ToStdWstring();
    std::wstring out;
    out.reserve(in.size());
    decodeText(in.data(), in.data() + in.size(), out);
    return String(out);
}

}  // namespace vorn

#include "framework/core/XmlReader.h"

#include "framework/core/Archive.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlEntities.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <string_view>

namespace vorn {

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

constexpr std::size_t kChunk = 65536;

// What is left of the stream, when it can tell; 0 when it cannot.
std::size_t bytesLeft(std::istream& in) {
    std::streambuf* buf = in.rdbuf();
    if (!buf) return 0;
    const std::streampos here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1)) return 0;
    const std::streampos last = buf->pubseekoff(0, std::ios::end, std::ios::in);
    buf->pubseekpos(here, std::ios::in);
    return last != std::streampos(-1) && last > here ? static_cast<std::size_t>(last - here) : 0;
}

// Appends the stream's next bytes, up to a chunk; false when there were none.
bool readChunk(std::istream& in, std::string& bytes) {
    if (!in) return false;
    char buffer[kChunk];
    in.read(buffer, sizeof buffer);
    const std::streamsize got = in.gcount();
    if (got <= 0) return false;
    bytes.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// The code page a byte-order mark names, and its length; 0 without one.
int32_t byteOrderMark(std::string_view bytes, std::size_t& length) {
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

void decodeBytes(int32_t codePage, const char* bytes, std::size_t length, std::wstring& chars) {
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
    codePageToWide(cp, bytes, length, chars);
    if (chars.empty() && length > 0) codePageToWide(1252, bytes, length, chars);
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
    flushAttributes();
    m_cursor.appendChild(new DomElement(begin, static_cast<std::size_t>(end - begin)));
}

void DomBuilder::startElement(const String& name) {
    flushAttributes();
    m_cursor.appendChild(new DomElement(name));
}

void DomBuilder::attributeName(const wchar_t* begin, const wchar_t* end) {
    if (m_pendingCount == m_pending.size()) m_pending.emplace_back();
    m_pending[m_pendingCount].name.assign(begin, end);
}

void DomBuilder::attributeValue(const wchar_t* begin, const wchar_t* end) {
    if (m_pendingCount == m_pending.size()) m_pending.emplace_back();  // a value without a name
    std::wstring& value = m_pending[m_pendingCount].value;
    value.clear();
    if (m_decoder)
        m_decoder->decodeText(begin, end, value);
    else
        value.assign(begin, end);
    ++m_pendingCount;
}

void DomBuilder::giveAttributes() {
    // The element just started is still the current node; when it could not
    // be placed its attributes go with it.
    DomNode* node = m_cursor.currentNode();
    if (DomElement* element = node ? node->asElement() : nullptr) {
        element->reserveAttributes(element->attributes().size() + m_pendingCount);
        for (std::size_t i = 0; i < m_pendingCount; ++i) {
            const PendingAttribute& a = m_pending[i];
            element->setAttribute(a.name.data(), a.name.size(), a.value.data(), a.value.size());
        }
    }
    m_pendingCount = 0;
}

void DomBuilder::text(const wchar_t* begin, const wchar_t* end) {
    flushAttributes();
    auto* node = new DomText;
    const std::size_t length = static_cast<std::size_t>(end - begin);
    if (!rawText && !decodeText) {
        node->text().assign(begin, length);
        node->preserveSpaces = false;
    } else if (m_decoder) {
        m_scratch.clear();
        m_decoder->decodeText(begin, end, m_scratch);
        node->text().assign(m_scratch.data(), m_scratch.size());
    } else {
        node->text().assign(begin, length);
        node->raw = rawText;
    }
    if (m_cursor.appendChild(node)) m_cursor.leave();
}

void DomBuilder::cdata(const wchar_t* begin, const wchar_t* end) {
    flushAttributes();
    DomNode* current = m_cursor.currentNode();
    DomComposite* composite = current ? current->asComposite() : nullptr;
    // Adjacent sections merge, which undoes the writer's splitting of "]]>".
    if (composite && composite->lastChild()) {
        if (DomCDATA* last = composite->lastChild()->asCDATA()) {
            last->text().append(begin, static_cast<std::size_t>(end - begin));
            return;
        }
    }
    auto* node = new DomCDATA;
    node->text().assign(begin, static_cast<std::size_t>(end - begin));
    if (m_cursor.appendChild(node)) m_cursor.leave();
}

void DomBuilder::comment(const wchar_t* begin, const wchar_t* end) {
    flushAttributes();
    auto* node = new DomComment;
    node->text().assign(begin, static_cast<std::size_t>(end - begin));
    if (m_cursor.appendChild(node)) m_cursor.leave();
}

// ---- XmlFormat: reading -----------------------------------------------------

std::size_t XmlFormat::textStart(const char* bytes, std::size_t size, int& line, int& column) {
    line = 1;
    column = 0;
    const std::string_view text(bytes, size);
    std::size_t start = 0;
    if (const int32_t marked = byteOrderMark(text, start)) {
        codePage = marked;
        return start;
    }
    if (text.compare(0, 5, "<?xml") != 0) return 0;
    const std::size_t close = text.find("?>", 5);
    // Without its end there is no declaration; the parse then reports the
    // unterminated instruction.
    if (close == std::string_view::npos) return 0;
    start = close + 2;
    XmlDeclarationReader declaration(codePage);
    XmlTokenizer<char, XmlDeclarationReader> tokenizer(declaration);
    tokenizer.run(bytes, bytes + start);
    codePage = declaration.codePage;
    for (std::size_t i = 0; i < start; ++i) {
        if (bytes[i] == '\n') {
            ++line;
            column = 0;
        } else if (bytes[i] != '\r') {
            ++column;
        }
    }
    return start;
}

void XmlFormat::decodeRest(const char* bytes, std::size_t size, std::size_t start, std::wstring& chars) const {
    chars.clear();
    // Nothing after the declaration: nothing to decode, whatever the code page.
    if (start >= size) return;
    if (codePage != 65001) {
        decodeBytes(codePage, bytes + start, size - start, chars);
        return;
    }
    chars.reserve(size - start);  // never more characters than bytes
    appendUtf8ToWide(bytes + start, size - start, chars);
}

void XmlFormat::decode(std::istream& in, std::wstring& chars, int& line, int& column) {
    chars.clear();
    line = 1;
    column = 0;
    // The byte-order mark and the declaration are read from the first chunk
    // (or as many as they take); UTF-8 after them is decoded a chunk at a
    // time, so that the file's bytes are never held whole beside its
    // characters.
    const std::size_t expected = bytesLeft(in);
    std::string bytes;
    bool atEnd = !readChunk(in, bytes);
    const auto readRest = [&] {
        while (!atEnd) atEnd = !readChunk(in, bytes);
    };
    if (bytes.size() < 5 && !atEnd) readRest();  // a stream that hands out a few bytes at a time
    std::size_t markLength = 0;
    if (!atEnd && !byteOrderMark(bytes, markLength) && bytes.compare(0, 5, "<?xml") == 0 &&
        bytes.find("?>", 5) == std::string::npos)
        readRest();  // the declaration's end may come later
    const std::size_t start = textStart(bytes.data(), bytes.size(), line, column);
    if (codePage != 65001) {
        readRest();
        decodeRest(bytes.data(), bytes.size(), start, chars);
        return;
    }
    if (expected > start) chars.reserve(expected - start);
    bytes.erase(0, start);
    for (;;) {
        // A chunk ends after its last ASCII byte, where a character always
        // begins (no sequence takes an ASCII byte): the bytes after it wait
        // for the next chunk, so characters and ill-formed sequences decode
        // as they do in one piece.
        std::size_t cut = bytes.size();
        if (!atEnd)
            while (cut > 0 && static_cast<unsigned char>(bytes[cut - 1]) >= 0x80) --cut;
        appendUtf8ToWide(bytes.data(), cut, chars);
        bytes.erase(0, cut);
        if (atEnd) break;
        atEnd = !readChunk(in, bytes);
    }
}

XmlParseResult XmlFormat::read(Dom& document, std::istream& in) {
    document.reset();
    std::wstring chars;
    int line = 1, column = 0;
    decode(in, chars, line, column);
    const XmlParseResult result = parseInto(document, chars.data(), chars.data() + chars.size(), line, column);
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
    const XmlParseResult result = tokenizer.run(begin, end, line, column);
    builder.finish();
    return result;
}

void XmlFormat::decodeText(const wchar_t* begin, const wchar_t* end, std::wstring& out) const {
    bool plain = true;
    bool hasAmpersand = false;
    for (const wchar_t* p = begin; p < end; ++p) {
        const wchar_t c = *p;
        if (c > L' ') {
            hasAmpersand |= c == L'&';
            continue;
        }
        if (c == L'\t' || c == L'\n' || c == L'\r' || (c == L' ' && p + 1 < end && p[1] == L' ')) plain = false;
    }
    // Literal whitespace is normalised first, so that whitespace written as
    // references survives; the references are then decoded in a single pass,
    // in place, since no reference is shorter than its character.
    const std::size_t start = out.size();
    if (plain) {
        out.append(begin, end);
    } else {
        out.reserve(start + static_cast<std::size_t>(end - begin));
        for (const wchar_t* p = begin; p < end; ++p) {
            wchar_t c = *p;
            if (c == L'\t' || c == L'\n' || c == L'\r') c = L' ';
            if (c == L' ' && out.size() > start && out.back() == L' ') continue;
            out += c;
        }
    }
    if (!hasAmpersand) return;
    out.resize(start + decodeEntitiesInPlace(out.data() + start, out.size() - start, true));
}

String XmlFormat::decodeText(const String& text) const {
    const std::wstring& in = text.ToStdWstring();
    std::wstring out;
    out.reserve(in.size());
    decodeText(in.data(), in.data() + in.size(), out);
    return String(out);
}

}  // namespace vorn

/*
 * Turns a Dom, or one node with its subtree, into XML text. The public overloads wrap their target
 * in an output object; writeDocument puts the optional declaration first, and the private
 * writeNode walks the tree recursively, sending markup and escaped text to that output. The byte
 * output gathers wide characters and encodes them in chunks, so it needs a flush at the end. The
 * walk keeps its indentation and escaping buffers in the XmlFormat, so one object can serve only
 * one write at a time.
 */
#include "framework/core/XmlWriter.h"

#include "framework/core/Translator.h"
#include "framework/core/XmlEntities.h"

#include <cwchar>
#include <ostream>

namespace vorn {

namespace {

// Compared with the number of pending wide characters, not with the encoded size.
constexpr std::size_t kByteChunk = 1 << 16;

// A code page not listed gives an empty name; the declaration is then still written, with
// encoding="".
const wchar_t* encodingName(int32_t codePage) {
    switch (codePage) {
    case 1200:
    case 1201:
        return L"UTF-16";
    case 12000:
    case 12001:
        return L"UCS-4";
    case 28591:
        return L"ISO-8859-1";
    case 65001:
        return L"UTF-8";
    default:
        return L"";
    }
}

}  // namespace

// ---- outputs ----------------------------------------------------------------

void XmlOutput::put(const wchar_t* text) {
    put(text, std::wcslen(text));
}

void XmlWideOutput::put(const wchar_t* text, std::size_t count) {
    m_stream.write(text, static_cast<std::streamsize>(count));
}

void XmlWideOutput::flush() {
    m_stream.flush();
}

XmlByteOutput::~XmlByteOutput() {
    // Output left over is written by flush, which the writer calls; nothing
    // may be lost silently here either.
    try {
        flush();
    } catch (...) {  // destructor: the writer's own flush reports failures
    }
}

void XmlByteOutput::put(const wchar_t* text, std::size_t count) {
    m_pending.append(text, count);
    if (m_pending.size() >= kByteChunk) flush();
}

// The pending text is cleared before the stream write, so if that write throws, the destructor's
// flush does not send the same text again.
void XmlByteOutput::flush() {
    if (!m_pending.empty()) {
        m_bytes.clear();
        stringToCodePage(m_pending.data(), m_pending.size(), m_bytes, m_codePage);
        m_pending.clear();
        m_stream.write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
    }
    m_stream.flush();
}

// ---- XmlFormat: writing -----------------------------------------------------

void XmlFormat::write(const Dom& document, std::ostream& out) {
    XmlByteOutput output(out, static_cast<uint32_t>(codePage));
    writeDocument(document, output);
    // Flushed here rather than left to the destructor, which swallows exceptions: a failure has to
    // reach the caller.
    output.flush();
}

void XmlFormat::write(const Dom& document, std::wostream& out) {
    XmlWideOutput output(out);
    writeDocument(document, output);
    output.flush();
}

void XmlFormat::toString(const Dom& document, String& out) {
    XmlStringOutput output(out);
    writeDocument(document, output);
}

void XmlFormat::toString(const DomNode& node, String& out) {
    XmlStringOutput output(out);
    writeNode(node, output, 0);
}

void XmlFormat::writeNode(const DomNode& node, std::ostream& out) {
    XmlByteOutput output(out, static_cast<uint32_t>(codePage));
    writeNode(node, output, 0);
    output.flush();
}

void XmlFormat::writeNode(const DomNode& node, std::wostream& out) {
    XmlWideOutput output(out);
    writeNode(node, output, 0);
    output.flush();
}

void XmlFormat::writeDocument(const Dom& document, XmlOutput& out) {
    // The declaration names codePage for wide and string outputs too, although no conversion to it
    // takes place there.
    if (writeDeclaration) {
        out.put(L"<?xml version=\"1.0\" encoding=\"");
        out.put(encodingName(codePage));
        out.put(L"\" standalone=\"yes\" ?>");
        writeLineBreak(out);
    }
    writeNode(document.documentNode(), out, 0);
}

void XmlFormat::writeLineBreak(XmlOutput& out) {
    if (prettyPrint) out.put(L'\n');
}

// m_depth counts columns, not levels: at 8 with indentWidth 4 this gives two tabs, or eight spaces
// without useTabs. It is raised only when pretty printing, so otherwise nothing is put. m_indent
// is rebuilt only when its length or fill character changes.
void XmlFormat::writeIndent(XmlOutput& out) {
    if (m_depth <= 0) return;
    const bool tabs = useTabs && indentWidth > 0;
    const std::size_t wanted = static_cast<std::size_t>(tabs ? m_depth / indentWidth : m_depth);
    const wchar_t fill = tabs ? L'\t' : L' ';
    if (m_indent.size() != wanted || (!m_indent.empty() && m_indent[0] != fill)) m_indent.assign(wanted, fill);
    out.put(m_indent);
}

void XmlFormat::writeTextNode(const DomText& node, XmlOutput& out) {
    if (node.raw || !escapeEntities) {
        out.put(node.text());
        return;
    }
    escape(node.text(), m_scratch, false, node.preserveSpaces);
    out.put(m_scratch);
}

void XmlFormat::writeNode(const DomNode& node, XmlOutput& out, int level) {
    if (level > kXmlMaxDepth)
        throw Exception(tr("Cannot write XML: elements are nested more than %0 levels deep").arg(kXmlMaxDepth));

    const DomElement* element = node.asElement();
    if (!element) {
        if (const DomComposite* composite = node.asComposite()) {
            // A composite that is no element adds no markup, so its children keep the same level
            // and indentation.
            for (const DomNode* child = composite->firstChild(); child; child = child->nextSibling())
                writeNode(*child, out, level);
        } else if (const DomText* text = node.asText()) {
            writeIndent(out);
            writeTextNode(*text, out);
            writeLineBreak(out);
        } else if (const DomCDATA* cdata = node.asCDATA()) {
            out.put(wrapCDATA(cdata->text()));
            writeLineBreak(out);
        }
        // Comments are not written.
        return;
    }

    writeIndent(out);
    out.put(L'<');
    out.put(element->name());
    for (const DomElement::Attribute& a : element->attributes()) {
        out.put(L' ');
        out.put(a.first);
        out.put(L"=\"");
        // m_scratch is shared with writeTextNode and refilled for each attribute, so it must be
        // put out before the next escape.
        escape(a.second, m_scratch, true, true);
        out.put(m_scratch);
        out.put(L'"');
    }
    const DomNode* first = element->firstChild();
    if (!first) {
        out.put(L"/>");
    } else if (!first->nextSibling() && first->asText()) {
        out.put(L'>');
        const DomText& text = *first->asText();
        writeTextNode(text, out);
        // Only a line feed that is written literally ends the line; an escaped
        // one is part of the value, and indentation after it would be too.
        const bool literal = text.raw || !escapeEntities || !text.preserveSpaces;
        if (prettyPrint && literal && !text.text().empty() && text.text().Last() == L'\n') writeIndent(out);
        out.put(L"</");
        out.put(element->name());
        out.put(L'>');
    } else {
        out.put(L'>');
        if (prettyPrint) {
            writeLineBreak(out);
            // Must be taken back by the same amount after the children, so that the end tag lines
            // up with its start tag.
            m_depth += indentWidth;
        }
        for (const DomNode* child = first; child; child = child->nextSibling()) writeNode(*child, out, level + 1);
        if (prettyPrint) {
            m_depth -= indentWidth;
            writeIndent(out);
        }
        out.put(L"</");
        out.put(element->name());
        out.put(L'>');
    }
    writeLineBreak(out);
}

// text and result must be different objects, as result is cleared before text is read.
void XmlFormat::escape(const String& text, String& result, bool inAttribute, bool preserveSpaces) const {
    result.clear();
    const std::wstring& in = text.ToStdWstring();
    if (in.empty()) return;

    // Characters to be kept literal. Double quotes are left out of the list for attributes,
    // because writeNode delimits values with them.
    std::wstring leaveAlone = L"'";
    if (!inAttribute) leaveAlone += L"\r\n\"";
    if (!preserveSpaces) leaveAlone += L'\t';
    std::wstring encoded;
    encoded.reserve(in.size() + 16);
    // Where spaces are preserved, tab and line breaks are written as
    // references: the reader turns literal ones into spaces.
    encodeEntities(in.data(), in.data() + in.size(), leaveAlone, preserveSpaces, encoded);
    if (!preserveSpaces) {
        result = String(encoded);
        return;
    }

    std::wstring spaced;
    spaced.reserve(encoded.size() + 16);
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // Breaks up runs of spaces, which the reader would collapse into one: "a", three spaces,
        // "b" becomes "a &nbsp; b". The second space of a pair is consumed with the first, so no
        // two literal spaces remain adjacent.
        if (encoded[i] == L' ' && i + 1 < encoded.size() && encoded[i + 1] == L' ') {
            spaced += L" &nbsp;";
            ++i;
        } else {
            spaced += encoded[i];
        }
    }
    // A space at either end becomes a reference as well. A text of one space thus comes out as
    // "&nbsp;"; left literal, the tokenizer would drop it as an all-whitespace run.
    if (!spaced.empty() && spaced.front() == L' ') spaced.replace(0, 1, L"&nbsp;");
    if (spaced.size() > 1 && spaced.back() == L' ') spaced.replace(spaced.size() - 1, 1, L"&nbsp;");
    result = String(spaced);
}

// Uses the rules for element text with spaces preserved; double quotes stay literal, so the result
// does not suit a quoted attribute value.
String XmlFormat::escape(const String& text) const {
    String result;
    escape(text, result, false, true);
    return result;
}

String XmlFormat::wrapCDATA(const String& text) {
    String body = text;
    // A section cannot contain its own terminator, so it is split inside it: "a]]>b" becomes
    // <![CDATA[a]]]]><![CDATA[>b]]>, which reads back as two sections, "a]]" and ">b".
    body.Replace(L"]]>", L"]]]]><![CDATA[>");
    return String(L"<![CDATA[") + body + String(L"]]>");
}

}  // namespace vorn

/*
 * Maps the archive interface onto an XML tree held as UTF-8 text: opening and closing children
 * moves a cursor, and a value goes to the open attribute, the open CDATA section or a new text
 * node. Typed reads all fetch their text through readCurrent and typed writes all end in
 * writeText, with the number conversions in the helpers at the top. Copies share one tree, while
 * the cursor, the open attribute and the skip depth belong to the single archive. When loading
 * meets an absent child, the skip depth grows and the cursor stays put, so callers must close what
 * they tried to open. A saving archive with a name writes its file when it is destroyed.
 */
#include "framework/core/ArchiveXmlDoc.h"

#include "framework/core/ConversionMessage.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/core/FileStream.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/CodePage.h"

#include <charconv>
#include <cwchar>
#include <cstdio>
#include <limits>

namespace vorn {
namespace {

std::string utf8Name(const wchar_t* name) { return toUtf8(name); }

// The UTF-8 form of a name into a buffer kept from call to call.
void utf8NameInto(const wchar_t* name, std::string& out) {
    // A null name or a failed conversion must empty the buffer; otherwise the name of the previous
    // call would be looked up or stored again.
    if (!name || !platform::wideToMultiByte(platform::kCpUtf8, name, std::wcslen(name), out)) out.clear();
}

// "%.Nf" without trailing zeros (and without a trailing '.'), never cut.
std::string trimmedFixed(double value, int precision) {
    // Enough for ordinary magnitudes without a heap allocation; fixed notation of a large double
    // overruns it and takes the second path.
    char small[128];
    auto result = std::to_chars(small, small + sizeof small, value, std::chars_format::fixed, precision);
    std::string text;
    if (result.ec == std::errc()) {
        text.assign(small, result.ptr);
    } else {
        // The largest double has 309 digits before the point, so 400 plus the precision also
        // leaves room for the sign and the point.
        std::vector<char> large(400 + precision);
        result = std::to_chars(large.data(), large.data() + large.size(), value, std::chars_format::fixed, precision);
        text.assign(large.data(), result.ptr);
    }
    // Zeros are stripped only behind a point, as "100" would otherwise shrink to "1". With
    // precision 9, 2.5 goes from "2.500000000" to "2.5", and 3 from "3.000000000" over "3." to
    // "3".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

template <class T>
std::string integerText(T value) {
    // A 64-bit decimal takes at most 20 characters, so the conversion cannot run out of room and
    // its error code needs no check.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The first 63 bytes of a value text, as the C library's conversions read them.
std::string_view parseWindow(const std::string& text) {
    // The result points into text, which must outlive it.
    return std::string_view(text).substr(0, 63);
}

// Three outcomes, because readInteger treats them differently: text that is no number keeps the
// caller's value, a number out of range throws.
enum class IntegerText { NotANumber, OutOfRange, Read };

// An integer text in T: decimal or "0x" hexadecimal, with a sign. A number
// that T cannot hold (a negative one for an unsigned T, one past its bounds)
// is out of range; text that is no number at all is told apart.
template <class T>
IntegerText parseInteger(const std::string& text, T& out) {
    // Leading blanks and the control characters 9 to 13 (tab to carriage return) are skipped. Text
    // behind the digits is ignored, since the conversion stops there: "12px" reads as 12.
    std::string_view view = parseWindow(text);
    while (!view.empty() && (view.front() == ' ' || (view.front() >= 9 && view.front() <= 13))) view.remove_prefix(1);
    int base = 10;
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no '+' and, for an unsigned result,
    // no '-'. It comes before the base prefix, so "-0x10" gives -16.
    if (!view.empty() && (view.front() == '-' || view.front() == '+')) {
        negative = view.front() == '-';
        view.remove_prefix(1);
    }
    // At least one character must follow the prefix. A bare "0x" therefore stays decimal and reads
    // as 0, while "0xz" loses its prefix, finds no digit and is no number.
    if (view.size() > 2 && view[0] == '0' && (view[1] == 'x' || view[1] == 'X')) {
        base = 16;
        view.remove_prefix(2);
    }
    // Whatever T is, the digits are read as an unsigned 64-bit magnitude, and T's own bounds are
    // checked afterwards.
    uint64_t magnitude = 0;
    const auto result = std::from_chars(view.data(), view.data() + view.size(), magnitude, base);
    // No digit was consumed. On overflow from_chars moves the pointer past the digits, so too long
    // a number gets to the next test and is told apart from plain text.
    if (result.ptr == view.data()) return IntegerText::NotANumber;
    if (result.ec == std::errc::result_out_of_range) return IntegerText::OutOfRange;
    if (result.ec != std::errc()) return IntegerText::NotANumber;
    using Unsigned = std::make_unsigned_t<T>;
    if (negative) {
        // "-0" is a valid zero for unsigned types too, so it is settled before negatives are
        // refused for them.
        if (magnitude == 0) {
            out = 0;
            return IntegerText::Read;
        }
        if constexpr (std::is_unsigned_v<T>) {
            return IntegerText::OutOfRange;
        } else {
            // The negative side reaches one further than the positive. For a signed char the limit
            // is 127 + 1 = 128, so "-128" is read and "-129" is out of range.
            if (magnitude > uint64_t(Unsigned(std::numeric_limits<T>::max())) + 1) return IntegerText::OutOfRange;
            // Negating in the unsigned type avoids signed overflow at the minimum: for int32_t, 0
            // - 2147483648 wraps to 2147483648, which converts to -2147483648.
            out = static_cast<T>(Unsigned(0) - Unsigned(magnitude));
            return IntegerText::Read;
        }
    }
    if (magnitude > uint64_t(std::numeric_limits<T>::max())) return IntegerText::OutOfRange;
    out = static_cast<T>(magnitude);
    return IntegerText::Read;
}

}  // namespace

// The cursor is built from m_document, so that member must stay declared before m_navigator.
ArchiveXmlDoc::ArchiveXmlDoc(uint32_t flags)
    : ArchiveMemento(flags | Text | Typed), m_document(std::make_shared<XmlDoc>()), m_navigator(m_document) {}

// The name is set before loading because throwIfFailed puts it into its message. The delegated
// constructor has completed by then, so the destructor runs even when loading throws; it returns
// at once for a loading archive.
ArchiveXmlDoc::ArchiveXmlDoc(const String& path, uint32_t flags) : ArchiveXmlDoc(flags) {
    setName(path);
    if (isLoading()) throwIfFailed(m_document->loadFile(path));
}

// Joins an existing tree with a fresh cursor of its own, independent of where other archives on
// that tree stand.
ArchiveXmlDoc::ArchiveXmlDoc(std::shared_ptr<XmlDoc> document, const String& name, uint32_t flags)
    : ArchiveMemento(flags | Text | Typed), m_document(std::move(document)), m_navigator(m_document) {
    setName(name);
}

// Takes over the position exactly as it stands, including an open attribute or CDATA section and
// the skip depth. A copy made inside an absent element thus reads nothing until it has closed as
// many levels. A new position member has to be added here by hand.
ArchiveXmlDoc::ArchiveXmlDoc(const ArchiveXmlDoc& other)
    : ArchiveMemento(other),
      m_document(other.m_document),
      m_navigator(other.m_navigator),
      m_name(other.m_name),
      m_value(other.m_value),
      m_openAttribute(other.m_openAttribute),
      m_openCData(other.m_openCData),
      m_skipDepth(other.m_skipDepth),
      m_prettyPrint(other.m_prettyPrint),
      m_indentChar(other.m_indentChar),
      m_indentCount(other.m_indentCount) {}

// Loading archives and those without a name have no file to write.
ArchiveXmlDoc::~ArchiveXmlDoc() {
    if (isLoading() || name().isEmpty()) return;
    try {
        // The old file stays whole until the new one is complete.
        ReplacingFileStream stream(toStdWString(name()), StreamOpenMode::Create);
        // An exception in here skips the commit.
        saveTo(stream);
        stream.commit();
    } catch (const std::exception& e) {
        // A destructor cannot throw: the failure is logged (framework
        // exceptions log themselves) and reported to the warning listeners.
        if (!dynamic_cast<const Exception*>(&e))
            logging::error(String(tr("Failed to save XML archive %0: %1")).arg(name()).arg(String(e.what())));
        reportWarning(String(tr("Failed to save XML archive %0: %1")).arg(name()).arg(String(e.what())));
    }
}

// Does nothing on success; otherwise turns the parser's message and its line and column into one
// exception text naming the archive.
void ArchiveXmlDoc::throwIfFailed(const XmlDocResult& result) const {
    if (result.ok) return;
    String message = String(tr("Corrupted XML Archive:\n\n\"%0\"\n\n")).arg(name());
    message += result.message;
    message += String(tr("\n\nline: %0, col: %1")).arg(result.line).arg(result.column);
    throw ArchiveCorruptedException(message);
}

// Writes the whole document wherever the cursor stands, so it can be called from any copy.
void ArchiveXmlDoc::saveTo(TStream& stream) const {
    XmlDocWriter writer(*m_document, stream);
    writer.setDeclaration(true);
    writer.setBufferSize(32768);
    writer.setPrettyPrint(m_prettyPrint);
    writer.setIndentation(m_indentChar, m_prettyPrint ? m_indentCount : 0);
    writer.write();
}

void ArchiveXmlDoc::fromUtf8(const std::string& text) { fromUtf8(text.data(), text.data() + text.size()); }

void ArchiveXmlDoc::fromUtf8(const char* begin, const char* end) {
    // The position is dropped before the parse, since its node numbers belong to the content being
    // replaced. A failed parse throws after that, so the old position is gone in either case.
    // Other archives on the same document keep their own positions; none of them is reset here.
    m_navigator = XmlDocCursor(m_document);
    m_openAttribute = m_openCData = 0;
    m_skipDepth = 0;
    throwIfFailed(m_document->loadBytes(begin, end));
}

void ArchiveXmlDoc::toUtf8(std::string& out) const {
    TStdStringStream stream;
    saveTo(stream);
    stream.swap(out);
}

void ArchiveXmlDoc::toString(String& out) const {
    std::string utf8;
    toUtf8(utf8);
    // 65001 is the code page number of UTF-8, the encoding of all text in the document.
    out = DecodeString(utf8.data(), utf8.size(), 65001);
}

String ArchiveXmlDoc::toString() const {
    String out;
    toString(out);
    return out;
}

RCPtr<ArchiveMemento> ArchiveXmlDoc::readerAtStart() const {
    // The Load flag makes the result a reader and also keeps its destructor from writing a file,
    // although it carries the same name.
    return RCPtr<ArchiveMemento>(new ArchiveXmlDoc(m_document, name(), Load));
}

RCPtr<ArchiveMemento> ArchiveXmlDoc::createMemento() { return RCPtr<ArchiveMemento>(new ArchiveXmlDoc(*this)); }

RCPtr<ArchiveMemento> ArchiveXmlDoc::clone() const { return RCPtr<ArchiveMemento>(new ArchiveXmlDoc(*this)); }

// ---- text ----

bool ArchiveXmlDoc::readCurrent(std::string& out) {
    // The cursor still stands on the last element that exists, so without this test a read inside
    // an absent element would return that element's text.
    if (m_skipDepth != 0) return false;
    XmlDoc& doc = *m_document;
    // An open attribute takes precedence over the node under the cursor, as it does in writeText.
    if (m_openAttribute) {
        const XmlDoc::Range value = doc.valueRange(m_openAttribute);
        doc.readText(m_openAttribute, out, 0, value.offset, value.length);
        return true;
    }
    const uint32_t node = m_navigator.currentNode();
    switch (doc.kind(node)) {
    case XmlDoc::Text: {
        const XmlDoc::Range text = doc.textRange(node);
        doc.readText(node, out, 0, text.offset, text.length);
        return true;
    }
    case XmlDoc::CData: {
        // Adjacent sections read as one text (a stored "]]>" splits them).
        const XmlDoc::Range text = doc.textRange(node);
        doc.readText(node, out, 0, text.offset, text.length);
        std::string more;
        // The cursor moves along to the last adjacent section, so a second read here would return
        // that section alone. endCData still works from there, because siblings share the parent
        // it leaves to.
        while (doc.nextSibling(m_navigator.currentNode()) &&
               doc.kind(doc.nextSibling(m_navigator.currentNode())) == XmlDoc::CData) {
            m_navigator.nextSibling();
            const uint32_t next = m_navigator.currentNode();
            doc.readText(next, more, 0, doc.textRange(next).offset, doc.textRange(next).length);
            out += more;
        }
        return true;
    }
    case XmlDoc::Element: {
        // Only the first child counts. An empty element is a successful read of empty text, and an
        // element child yields its name: for <Mode><Fast/></Mode>, reading at Mode gives "Fast".
        const uint32_t child = doc.firstChild(node);
        out.clear();
        if (!child) return true;
        const uint8_t kind = doc.kind(child);
        if (kind == XmlDoc::Text || kind == XmlDoc::CData || kind == XmlDoc::Comment) {
            const XmlDoc::Range text = doc.textRange(child);
            doc.readText(child, out, 0, text.offset, text.length);
        } else if (kind == XmlDoc::Element) {
            const XmlDoc::Range name = doc.nameRange(child);
            doc.readText(child, out, 0, name.offset, name.length);
        }
        return true;
    }
    default:
        // Other places, such as the document node, count as read with empty text.
        out.clear();
        return true;
    }
}

void ArchiveXmlDoc::readUtf8(std::string& value) {
    // Reading goes through the member buffer, so the caller's value changes only when there was
    // something to read, and the buffer's memory is reused from call to call.
    if (readCurrent(m_value)) value = m_value;
}

void ArchiveXmlDoc::readString(String& value) {
    if (readCurrent(m_value)) value = DecodeString(m_value.data(), m_value.size(), 65001);
}

void ArchiveXmlDoc::readWString(std::wstring& value) {
    if (readCurrent(m_value)) value = toStdWString(DecodeString(m_value.data(), m_value.size(), 65001));
}

// The destination is chosen in the order open attribute, open CDATA section, new text node. For
// the first two a further write sets the text anew instead of appending to it.
void ArchiveXmlDoc::writeText(const std::string& utf8) {
    XmlDoc& doc = *m_document;
    if (m_openAttribute) {
        const XmlDoc::Range value = doc.storeText(m_openAttribute, utf8);
        doc.setAttributeValue(m_openAttribute, value.offset, value.length);
        return;
    }
    if (m_openCData) {
        const XmlDoc::Range text = doc.storeText(m_openCData, utf8);
        doc.setText(m_openCData, text.offset, text.length);
        return;
    }
    // The node is added through the document and not through the cursor, so the cursor stays on
    // the element and what is written next lands beside this text.
    const uint32_t node = doc.addChild(m_navigator.currentNode(), XmlDoc::Text);
    const XmlDoc::Range text = doc.storeText(node, utf8);
    doc.setText(node, text.offset, text.length);
}

void ArchiveXmlDoc::writeUtf8(const std::string& value) { writeText(value); }
void ArchiveXmlDoc::writeString(const String& value) { writeText(vorn::toUtf8(value)); }
void ArchiveXmlDoc::writeWString(const std::wstring& value) { writeText(vorn::toUtf8(value.c_str())); }

void ArchiveXmlDoc::writeComment(const String& text) {
    // XML forbids "--" inside a comment and '-' at its end; a leading '-' is refused as well. The
    // check comes before any node is added, so a refused comment leaves the document unchanged.
    // "a-b" passes, "a--b" and "-a" throw.
    if (text.Find(L"--") != wxNOT_FOUND || (!text.empty() && (text[0] == L'-' || text.Last() == L'-')))
        throw ArchiveException(String(tr("Invalid comment: \"%0\"")).arg(text));
    // Comment bytes are written as they are: nothing in them is escaped.
    const std::string utf8 = vorn::toUtf8(text);
    XmlDoc& doc = *m_document;
    const uint32_t node = doc.addChild(m_navigator.currentNode(), XmlDoc::Comment);
    const XmlDoc::Range range = doc.storeRaw(utf8.data(), utf8.size());
    doc.setText(node, range.offset, range.length);
}

// ---- typed values ----

void ArchiveXmlDoc::writeBool(bool value) { writeText(value ? "1" : "0"); }
// The byte itself becomes the text, unlike in the two methods below, which write a number: 'A'
// gives "A" here and "65" there.
void ArchiveXmlDoc::writeChar(char value) { writeText(std::string(1, value)); }
void ArchiveXmlDoc::writeSignedChar(signed char value) { writeText(integerText(int(value))); }
void ArchiveXmlDoc::writeUnsignedChar(unsigned char value) { writeText(integerText(unsigned(value))); }
void ArchiveXmlDoc::writeShort(int16_t value) { writeText(integerText(int(value))); }
void ArchiveXmlDoc::writeUnsignedShort(uint16_t value) { writeText(integerText(unsigned(value))); }
void ArchiveXmlDoc::writeInt(int32_t value) { writeText(integerText(value)); }
void ArchiveXmlDoc::writeUnsignedInt(uint32_t value) { writeText(integerText(value)); }
void ArchiveXmlDoc::writeInt64(int64_t value) { writeText(integerText(value)); }
void ArchiveXmlDoc::writeUInt64(uint64_t value) { writeText(integerText(value)); }
void ArchiveXmlDoc::writeLong(int32_t value) { writeText(integerText(value)); }
void ArchiveXmlDoc::writeUnsignedLong(uint32_t value) { writeText(integerText(value)); }
// The precision counts places behind the point, not significant digits: 0.1f is written as
// "0.100000001", and a float below half of the ninth place becomes "0".
void ArchiveXmlDoc::writeFloat(float value) { writeText(trimmedFixed(static_cast<double>(value), 9)); }
void ArchiveXmlDoc::writeDouble(double value) { writeText(trimmedFixed(value, 16)); }
void ArchiveXmlDoc::writeLongDouble(double value) { writeText(trimmedFixed(value, 16)); }

void ArchiveXmlDoc::readBool(bool* value) {
    if (!readCurrent(m_value)) return;
    // The comparison is exact, without trimming or case folding. Any other text throws, including
    // the empty text of an empty element, whereas the number readers keep the caller's value
    // there.
    if (m_value == "1" || m_value == "true")
        *value = true;
    else if (m_value == "0" || m_value == "false")
        *value = false;
    else
        throw ArchiveException(tr("Invalid boolean value"));
}

void ArchiveXmlDoc::readChar(char* value) {
    if (!readCurrent(m_value)) return;
    // An empty element gives empty text, which has no first byte to return.
    if (m_value.empty()) throw ArchiveException(tr("Invalid char value"));
    *value = m_value[0];
}

// A number the type cannot hold is refused rather than cut to its bits.
template <class T>
void ArchiveXmlDoc::readInteger(T* value) {
    if (!readCurrent(m_value)) return;
    // Parsed into a local, so the caller's value is untouched unless the whole conversion
    // succeeds.
    T parsed = 0;
    switch (parseInteger(m_value, parsed)) {
    case IntegerText::Read: *value = parsed; break;
    // Empty elements end here too, which lets a caller preset a default.
    case IntegerText::NotANumber: break;
    case IntegerText::OutOfRange:
        throw ArchiveException(conversionFailureMessage(String::FromUTF8(m_value.c_str()), conversionTypeName<T>()));
    }
}

template <class T>
void ArchiveXmlDoc::readFloating(T* value) {
    if (!readCurrent(m_value)) return;
    // The whole text: large magnitudes are written whole and must read back.
    std::string_view view = m_value;
    while (!view.empty() && (view.front() == ' ' || (view.front() >= 9 && view.front() <= 13))) view.remove_prefix(1);
    // from_chars reads a leading '-' itself but does not accept '+'.
    if (!view.empty() && view.front() == '+') view.remove_prefix(1);
    double parsed = 0;
    const auto result = std::from_chars(view.data(), view.data() + view.size(), parsed);
    // Text without a number and magnitudes beyond double leave the value as it was; unlike in
    // readInteger, nothing is thrown.
    if (result.ptr != view.data() && result.ec == std::errc()) *value = static_cast<T>(parsed);
}

void ArchiveXmlDoc::readSignedChar(signed char* value) { readInteger(value); }
void ArchiveXmlDoc::readUnsignedChar(unsigned char* value) { readInteger(value); }
void ArchiveXmlDoc::readShort(int16_t* value) { readInteger(value); }
void ArchiveXmlDoc::readUnsignedShort(uint16_t* value) { readInteger(value); }
void ArchiveXmlDoc::readInt(int32_t* value) { readInteger(value); }
void ArchiveXmlDoc::readUnsignedInt(uint32_t* value) { readInteger(value); }
void ArchiveXmlDoc::readInt64(int64_t* value) { readInteger(value); }
void ArchiveXmlDoc::readUInt64(uint64_t* value) { readInteger(value); }
void ArchiveXmlDoc::readLong(int32_t* value) { readInteger(value); }
void ArchiveXmlDoc::readUnsignedLong(uint32_t* value) { readInteger(value); }
void ArchiveXmlDoc::readFloat(float* value) { readFloating(value); }
void ArchiveXmlDoc::readDouble(double* value) { readFloating(value); }
void ArchiveXmlDoc::readLongDouble(double* value) { readFloating(value); }

// ---- structure ----

bool ArchiveXmlDoc::openChild(const wchar_t* name) {
    utf8NameInto(name, m_name);
    if (isLoading()) {
        if (m_skipDepth != 0) {
            ++m_skipDepth;
            return false;
        }
        if (m_navigator.enter(m_name)) return true;
        m_skipDepth = 1;
        return false;
    }
    const uint32_t element = m_navigator.addChild(XmlDoc::Element);
    const XmlDoc::Range range = m_document->storeRaw(m_name.data(), m_name.size());
    // For an element node setText sets the name, the range that nameRange returns.
    m_document->setText(element, range.offset, range.length);
    return true;
}

void ArchiveXmlDoc::closeChild() {
    // Levels that were skipped are counted down first; the cursor leaves an element only when none
    // remain, which mirrors openChild.
    if (m_skipDepth == 0)
        m_navigator.leave();
    else
        --m_skipDepth;
}

bool ArchiveXmlDoc::hasChild(const wchar_t* name) {
    // Nothing exists inside an absent element; the cursor would answer for the element outside it.
    if (m_skipDepth != 0) return false;
    m_name = utf8Name(name);
    const XmlDoc& doc = *m_document;
    // Looks at direct children only and leaves the cursor where it is.
    for (uint32_t child = doc.firstChild(m_navigator.currentNode()); child; child = doc.nextSibling(child))
        if (doc.kind(child) == XmlDoc::Element && doc.nameEquals(child, m_name)) return true;
    return false;
}

bool ArchiveXmlDoc::beginCData() {
    if (isLoading()) {
        // On false m_openCData stays 0 and the cursor does not move, so a following endCData has
        // no effect.
        if (m_skipDepth != 0 || !m_navigator.enterCData()) return false;
        m_openCData = m_navigator.currentNode();
        return true;
    }
    m_openCData = m_navigator.addChild(XmlDoc::CData);
    return true;
}

void ArchiveXmlDoc::endCData() {
    // Only a section that was really opened is left; otherwise the cursor would climb out of the
    // enclosing element.
    if (!m_openCData) return;
    m_navigator.leave();
    m_openCData = 0;
}

// When loading, the result must be checked before reading: for an absent attribute m_openAttribute
// is 0, and a read would then take the text of the current node instead.
bool ArchiveXmlDoc::openAttribute(const wchar_t* name) {
    utf8NameInto(name, m_name);
    if (isLoading()) {
        if (m_skipDepth != 0) return false;
        m_openAttribute = m_navigator.findAttribute(m_name);
        return m_openAttribute != 0;
    }
    m_openAttribute = m_document->addAttribute(m_navigator.currentNode());
    const XmlDoc::Range range = m_document->storeRaw(m_name.data(), m_name.size());
    // Sets the attribute's name; its value follows with the next writeText, until closeAttribute
    // sends writes back to the element.
    m_document->setText(m_openAttribute, range.offset, range.length);
    return true;
}

bool ArchiveXmlDoc::hasAttribute(const wchar_t* name) {
    if (m_skipDepth != 0) return false;
    return m_navigator.hasAttribute(utf8Name(name));
}

// Like openChild, a failure counts as a level, so closeChild is due after either result.
bool ArchiveXmlDoc::enterFirstChild() {
    if (m_skipDepth != 0) {
        ++m_skipDepth;
        return false;
    }
    if (m_navigator.enterFirstChild()) return true;
    m_skipDepth = 1;
    return false;
}

// Moves sideways without changing the depth, so a walk over all children takes one
// enterFirstChild, any number of these calls and a single closeChild.
bool ArchiveXmlDoc::enterNextChild() {
    if (m_skipDepth != 0) return false;
    return m_navigator.next();
}

String ArchiveXmlDoc::currentElementName() const {
    const uint32_t node = m_navigator.currentNode();
    if (m_skipDepth != 0 || m_document->kind(node) != XmlDoc::Element) return sharedEmptyString();
    const XmlDoc::Range name = m_document->nameRange(node);
    return DecodeString(m_document->poolData() + name.offset, name.length, 65001);
}

void ArchiveXmlDoc::setEncodeWhitespace(bool on) {
    Archive::setEncodeWhitespace(on);
    // The setting lands on the shared document, with the meaning inverted, and so applies to every
    // archive on it.
    m_document->setPreserveWhitespace(!on);
}

// ---- replay ----

void ArchiveXmlDoc::replayInto(Archive& target) {
    const XmlDoc& doc = *m_document;
    const uint32_t node = m_navigator.currentNode();
    if (auto* other = dynamic_cast<ArchiveXmlDoc*>(&target)) {
        XmlDoc& into = *other->m_document;
        const uint32_t parent = other->m_navigator.currentNode();
        std::vector<uint32_t> attributes;
        // The list is completed before anything is added, because source and target may be the
        // same node, whose chain would grow during the walk. The attributes are then added from
        // the end of the chain to its start.
        for (uint32_t a = doc.firstAttribute(node); a; a = doc.nextSibling(a)) attributes.push_back(a);
        for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
            // Name and value are copied out first: with a shared document, storeRaw adds to the
            // very pool these bytes lie in.
            const std::string name(doc.poolData() + doc.nameRange(*it).offset, doc.nameRange(*it).length);
            const std::string value(doc.poolData() + doc.valueRange(*it).offset, doc.valueRange(*it).length);
            const uint32_t made = into.addAttribute(parent);
            const XmlDoc::Range n = into.storeRaw(name.data(), name.size());
            into.setText(made, n.offset, n.length);
            const XmlDoc::Range v = into.storeRaw(value.data(), value.size());
            into.setAttributeValue(made, v.offset, v.length);
            // The value was copied in its stored form, without decoding, so the flags that go with
            // it have to come along.
            into.setFlags(made, doc.flags(*it));
        }
        if (m_document.get() == &into) {
            // Copying within one document: go through a snapshot.
            const XmlDoc snapshot = doc;
            // The snapshot is a copy of the same document, so node still names the same element in
            // it, and nodes added during the copy do not show up in the walk.
            into.copySubtree(snapshot, node, parent);
        } else {
            into.copySubtree(doc, node, parent);
        }
        return;
    }
    replayContent(node, target);
}

// Replays through the target's public calls, recursing with replayNode, so the call depth follows
// the nesting of the document. Attributes go before children, while the target still stands
// directly on the element.
void ArchiveXmlDoc::replayContent(uint32_t node, Archive& target) {
    const XmlDoc& doc = *m_document;
    std::vector<uint32_t> attributes;
    for (uint32_t a = doc.firstAttribute(node); a; a = doc.nextSibling(a)) attributes.push_back(a);
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        const XmlDoc::Range name = doc.nameRange(*it);
        const XmlDoc::Range value = doc.valueRange(*it);
        std::string text;
        // Values are decoded here and handed over as plain text, leaving the target to encode them
        // in its own way.
        m_document->readText(*it, text, 0, value.offset, value.length);
        const String attributeName = DecodeString(doc.poolData() + name.offset, name.length, 65001);
        if (target.openAttribute(toStdWString(attributeName).c_str())) target.writeString(DecodeString(text.data(), text.size(), 65001));
        target.closeAttribute();
    }
    for (uint32_t child = doc.firstChild(node); child; child = doc.nextSibling(child)) replayNode(child, target);
}

void ArchiveXmlDoc::replayNode(uint32_t node, Archive& target) {
    XmlDoc& doc = *m_document;
    std::string text;
    switch (doc.kind(node)) {
    case XmlDoc::Element: {
        const XmlDoc::Range name = doc.nameRange(node);
        const std::wstring wideName = toStdWString(DecodeString(doc.poolData() + name.offset, name.length, 65001));
        if (!target.openChild(wideName.c_str())) {
            // A refused child still has to be closed, as archives like this one count it as a
            // skipped level. Its whole subtree is left out.
            target.closeChild();
            return;
        }
        replayContent(node, target);
        target.closeChild();
        return;
    }
    case XmlDoc::Text:
        doc.readText(node, text, 0, doc.textRange(node).offset, doc.textRange(node).length);
        target.writeString(DecodeString(text.data(), text.size(), 65001));
        return;
    case XmlDoc::CData:
        doc.readText(node, text, 0, doc.textRange(node).offset, doc.textRange(node).length);
        // When the target does not open a section, its text is dropped and not written as ordinary
        // text.
        if (target.beginCData()) {
            target.writeString(DecodeString(text.data(), text.size(), 65001));
            target.endCData();
        }
        return;
    case XmlDoc::Comment:
        doc.readText(node, text, 0, doc.textRange(node).offset, doc.textRange(node).length);
        target.writeComment(DecodeString(text.data(), text.size(), 65001));
        return;
    default:
        return;
    }
}

}  // namespace vorn

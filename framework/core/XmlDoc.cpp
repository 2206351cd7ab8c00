/*
 * Keeps an XML document as a flat vector of nodes linked by index, with all names and text held as
 * UTF-8 bytes in one shared pool. Index 0 is the document node, so a 0 in a link or a result means
 * "none". Loading copies the input into the pool and scans it byte by byte, and the nodes it
 * builds point into those bytes in place. Text added later is escaped and appended to the pool,
 * and the range handed back must then be attached to its node. Reading undoes the escaping, while
 * the writer copies the pool bytes out as they stand. The cursor walks the tree with a stack of
 * frames that remember which child was entered last, so repeated calls move forward.
 */
#include "framework/core/XmlDoc.h"

#include "framework/core/Archive.h"
#include "framework/core/FromString.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"
#include "framework/core/FileStream.h"
#include "framework/core/TextConversion.h"
#include "framework/core/SourceText.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vorn {
namespace {

// Space plus codes 9 to 13, which is wider than XML's own white space: vertical tab and form feed
// count too.
bool isXmlSpace(uint32_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// Strict UTF-8: false on any malformed, overlong or out-of-range sequence.
bool decodeUtf8(const char* begin, const char* end, std::vector<uint32_t>& out) {
    // Unsigned bytes are needed for the range tests below; with a signed char, bytes from 0x80 up
    // would compare as negative.
    const auto* p = reinterpret_cast<const unsigned char*>(begin);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    while (p < e) {
        const unsigned char b = *p++;
        if (b < 0x80) {
            out.push_back(b);
            continue;
        }
        int extra;
        uint32_t c;
        // 0xC0 and 0xC1 are left out because they could only spell values below 0x80, which have a
        // one-byte form. Lead bytes above 0xF4 would exceed 0x10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input fails here, before its missing bytes are
        // read.
        if (e - p < extra) return false;
        for (int i = 0; i < extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits. For E2 82 AC, c goes from 0x02 to 0x82 and
            // then to 0x20AC.
            c = (c << 6) | (p[i] & 0x3F);
        }
        p += extra;
        // The lead byte alone cannot rule out long spellings such as E0 80 80, values past
        // 0x10FFFF such as F4 90 80 80, or the surrogates D800 to DFFF, so the finished value is
        // tested.
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out.push_back(c);
    }
    return true;
}

void appendUtf8(uint32_t c, std::vector<char>& out) { parsers::utf8Encode(c, out); }

// Whether escaping would store the bytes unchanged: printable ASCII with no
// markup character (and no quote in an attribute) and, unless whitespace is
// kept, no space at either end or beside another.
bool plainText(const char* begin, const char* end, bool attribute, bool keepSpace) {
    for (const char* p = begin; p != end; ++p) {
        const char c = *p;
        // Bytes from 0x80 up fail whether char is signed or not: they are either negative, and so
        // below 0x20, or above 0x7E.
        if (c < 0x20 || c > 0x7E || c == '&' || c == '<' || c == '>') return false;
        if (attribute && (c == '"' || c == '\'')) return false;
        // The test for p == begin comes first, so p[-1] is never read before the range. "a b"
        // passes, while " a", "a " and "a  b" do not.
        if (c == ' ' && !keepSpace && (p == begin || p + 1 == end || p[-1] == ' ')) return false;
    }
    return true;
}

// The value of a character reference name, or false for an unknown name.
bool referenceValue(const char* name, std::size_t length, uint32_t& value) {
    // Reads name[0] unchecked, so the name must not be empty; readText rejects "&;" before
    // calling.
    if (name[0] == '#') {
        int base = 10;
        std::size_t at = 1;
        if (length > 1 && (name[1] == 'x' || name[1] == 'X')) {
            base = 16;
            at = 2;
        }
        // readText passes at most 8 bytes, so the largest results are 9999999 from seven decimal
        // digits and 0xFFFFFF from six hex digits, and the narrowing below loses nothing. "#x41"
        // gives 4, then 4 * 16 + 1 = 65.
        uint64_t number = 0;
        for (; at < length; ++at) {
            const char ch = name[at];
            int digit;
            if (ch >= '0' && ch <= '9')
                digit = ch - '0';
            else if (base == 16 && ch >= 'a' && ch <= 'f')
                digit = ch - 'a' + 10;
            else if (base == 16 && ch >= 'A' && ch <= 'F')
                digit = ch - 'A' + 10;
            else
                break;
            number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        }
        value = narrow_cast<uint32_t>(number);
        return true;
    }
    // Input letters are lowered before comparing, so "AMP" matches "amp". "nbsp" gives a plain
    // space here, which is what lets storeEscaped use it to protect spaces from being collapsed.
    static const struct {
        const char* name;
        uint32_t value;
    } known[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'},
                 {"nbsp", ' '}, {"cr", '\r'}, {"lf", '\n'}, {"tab", '\t'}};
    for (const auto& k : known) {
        // Equal lengths are required first, so the loop below stays inside both names.
        if (std::strlen(k.name) != length) continue;
        bool same = true;
        for (std::size_t i = 0; i < length && same; ++i) {
            char ch = name[i];
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            same = ch == k.name[i];
        }
        if (same) {
            value = k.value;
            return true;
        }
    }
    return false;
}

// Ends one CDATA section and opens the next. storeEscaped inserts it and readText removes it, so
// both must use the same bytes. The array's size includes the terminating zero, hence the "- 1"
// where it is used.
constexpr char kCDataSplit[] = "]]><![CDATA[";

}  // namespace

// The message also becomes the exception's own text; the copy in m_result keeps the position, line
// and column for callers that report them.
XmlDocException::XmlDocException(const XmlDocResult& result) : Exception(result.message), m_result(result) {}

// ---- document ----

XmlDoc::XmlDoc() { clear(); }

// Drops the nodes and the pool together, since nodes hold offsets into it, then puts back the
// document node. Any node index or range obtained earlier is meaningless afterwards.
void XmlDoc::clear() {
    m_nodes.clear();
    m_pool.clear();
    m_nodes.push_back(Node{});
}

// The push may move the vector, so a Node reference held across this call is no longer valid.
// Callers index m_nodes again instead.
uint32_t XmlDoc::appendNode(Kind kind) {
    if (m_nodes.size() >= 0xFFFFFFFFu) throw Exception(tr("Too many XML nodes"));
    Node node{};
    node.kind = kind;
    m_nodes.push_back(node);
    return static_cast<uint32_t>(m_nodes.size() - 1);
}

// Finds the end of the child list by walking it, so adding n children to one parent this way takes
// time in the order of n squared. A caller that knows the last child can use addSiblingAfter. A
// bad parent index or kind throws before a node is created.
uint32_t XmlDoc::addChild(uint32_t parent, Kind kind) {
    const uint8_t parentKind = m_nodes.at(parent).kind;
    if (parentKind != Document && parentKind != Element)
        throw Exception(tr("Cannot add child to non element / document nodes"));
    const uint32_t last = lastChild(parent);
    const uint32_t index = appendNode(kind);
    if (m_preserveWhitespace) m_nodes[index].flags |= PreserveSpace;
    if (last)
        m_nodes[last].next = index;
    else
        m_nodes[parent].child = index;
    return index;
}

uint32_t XmlDoc::addSiblingAfter(uint32_t node, Kind kind) {
    // Called for its range check alone: a bad index throws here, before a node has been appended.
    m_nodes.at(node);
    const uint32_t index = appendNode(kind);
    // The new node must take over the old link before it is overwritten, or the rest of the
    // sibling list would be lost.
    m_nodes[index].next = m_nodes[node].next;
    m_nodes[node].next = index;
    return index;
}

// Puts the new attribute at the head of the list, which needs no walk but leaves the list newest
// first: adding a, b, c gives c, b, a. The writer and copySubtree reverse it to get creation
// order.
uint32_t XmlDoc::addAttribute(uint32_t owner) {
    const uint8_t ownerKind = m_nodes.at(owner).kind;
    if (ownerKind != Document && ownerKind != ProcessingInstruction && ownerKind != Element)
        throw Exception(tr("Cannot add child to non element / document / processing instruction nodes"));
    const uint32_t index = appendNode(Attribute);
    m_nodes[index].next = m_nodes[owner].attribute;
    m_nodes[owner].attribute = index;
    return index;
}

void XmlDoc::checkRange(uint32_t offset, uint32_t length) const {
    // The sum is made in 64 bits because two 32-bit values could wrap round and pass: 0xFFFFFFFF +
    // 2 would become 1.
    if (uint64_t(offset) + length > m_pool.size()) throw Exception(tr("XML text range outside the document"));
}

void XmlDoc::setText(uint32_t node, uint32_t offset, uint32_t length) {
    Node& n = m_nodes.at(node);
    n.textOffset = offset;
    n.nameLength = static_cast<uint16_t>(length);
    // Text kinds have no children, so child holds their full length, and textRange reads it from
    // there. nameLength has just 16 bits: for 70000 bytes it would keep 4464.
    if (n.kind == Text || n.kind == CData || n.kind == Comment) n.child = length;
}

// An attribute has neither children nor attributes of its own, so those two fields hold its
// value's offset and length. Clearing NoValue makes the writer put out the equals sign and the
// quoted value.
void XmlDoc::setAttributeValue(uint32_t attribute, uint32_t offset, uint32_t length) {
    Node& n = m_nodes.at(attribute);
    if (n.kind != Attribute) throw Exception(tr("Cannot set attribute value on non-attribute node"));
    n.child = offset;
    n.attribute = length;
    n.flags &= static_cast<uint8_t>(~NoValue);
}

// Appending may move the pool, so the bytes must not lie inside it and pointers into it do not
// survive the call; offsets do. The size limit keeps each offset and length within 32 bits.
XmlDoc::Range XmlDoc::storeRaw(const char* bytes, std::size_t length) {
    if (m_pool.size() + length > 0xFFFFFFFFu) throw Exception(tr("XML document too large"));
    Range range{static_cast<uint32_t>(m_pool.size()), static_cast<uint32_t>(length)};
    m_pool.insert(m_pool.end(), bytes, bytes + length);
    return range;
}

// Takes the node's kind and flags to choose the escaping, and may set NeedsDecoding on it, but
// does not attach the result. The caller passes the range on to setText or setAttributeValue. The
// kind and PreserveSpace must therefore be settled before text is stored.
XmlDoc::Range XmlDoc::storeEscaped(uint32_t node, const std::vector<uint32_t>& text) {
    Node& n = m_nodes.at(node);
    std::vector<char> out;
    out.reserve(text.size() + 8);
    bool replaced = false;
    if (n.kind == CData) {
        // A ">" after "]]" splits the section, so the stored bytes can be
        // written verbatim.
        for (std::size_t i = 0; i < text.size(); ++i) {
            // "a]]>b" is stored as "a]]]]><![CDATA[>b", so no stored section contains "]]>" as
            // content.
            if (text[i] == '>' && i >= 2 && text[i - 1] == ']' && text[i - 2] == ']') {
                out.insert(out.end(), kCDataSplit, kCDataSplit + sizeof kCDataSplit - 1);
                replaced = true;
            }
            appendUtf8(text[i], out);
        }
    } else {
        const bool attribute = n.kind == Attribute;
        const bool keepSpace = (n.flags & PreserveSpace) != 0;
        auto put = [&out](const char* s) { out.insert(out.end(), s, s + std::strlen(s)); };
        // Only odd positions in a run become references. Three spaces are stored as space,
        // "&nbsp;", space, and reading gives three back, since each plain space stands alone and
        // is not merged with another.
        std::size_t spaces = 0;  // spaces of the current run
        for (uint32_t c : text) {
            // Stays null for a character that can be stored as itself. Tabs and line breaks need a
            // reference unless space is kept, because reading would otherwise fold them into a
            // single space.
            const char* reference = nullptr;
            if (c == '&')
                reference = "&amp;";
            else if (c == '<')
                reference = "&lt;";
            else if (c == '>')
                reference = "&gt;";
            else if (attribute && c == '"')
                reference = "&quot;";
            else if (attribute && c == '\'')
                reference = "&apos;";
            else if (!keepSpace && c == '\t')
                reference = "&#x9;";
            else if (!keepSpace && c == '\n')
                reference = "&#xA;";
            else if (!keepSpace && c == '\r')
                reference = "&#xD;";
            if (reference) {
                put(reference);  // leaves the space alternation where it was
                replaced = true;
            } else if (!keepSpace && c == ' ') {
                if (spaces % 2 == 1) {
                    put("&nbsp;");
                    replaced = true;
                } else {
                    out.push_back(' ');
                }
                ++spaces;
            } else {
                appendUtf8(c, out);
                spaces = 0;
            }
        }
        // Reading drops whitespace stored as itself at either end, so a space
        // there is stored as a reference and survives.
        if (!keepSpace && !out.empty()) {
            // A text of one space becomes "&nbsp;" here, whose first byte is "&", so the front
            // test below does not replace it again. Two spaces arrive as " &nbsp;" and leave as
            // "&nbsp;&nbsp;".
            if (out.back() == ' ') {
                out.pop_back();
                put("&nbsp;");
                replaced = true;
            }
            if (out.front() == ' ') {
                static const char nbsp[] = "&nbsp;";
                out.erase(out.begin());
                out.insert(out.begin(), nbsp, nbsp + 6);
                replaced = true;
            }
        }
    }
    // Tells readText and readRange that the pool bytes of this node differ from the text they
    // stand for.
    if (replaced) n.flags |= NeedsDecoding;
    return storeRaw(out.data(), out.size());
}

XmlDoc::Range XmlDoc::storeText(uint32_t node, const String& text) {
    std::vector<uint32_t> codePoints;
    codePoints.reserve(text.size());
    for (wxUniChar c : text) codePoints.push_back(static_cast<uint32_t>(c.GetValue()));
    return storeEscaped(node, codePoints);
}

XmlDoc::Range XmlDoc::storeText(uint32_t node, const std::string& utf8) {
    return storeText(node, utf8.data(), utf8.data() + utf8.size());
}

// Text that is not plain takes the long way through code points. Invalid UTF-8 throws before
// anything is added to the pool.
XmlDoc::Range XmlDoc::storeText(uint32_t node, const char* begin, const char* end) {
    // Most values are printable ASCII with nothing to escape: stored as they
    // are, without the code-point copy and the escaped copy.
    if (node < m_nodes.size()) {
        const Node& n = m_nodes[node];
        if (n.kind != CData && plainText(begin, end, n.kind == Attribute, (n.flags & PreserveSpace) != 0))
            return storeRaw(begin, std::size_t(end - begin));
    }
    std::vector<uint32_t> codePoints;
    if (!decodeUtf8(begin, end, codePoints)) throw Exception(tr("Failed to escape string"));
    return storeEscaped(node, codePoints);
}

// Works in one of three ways: a flagged CDATA node has its splits removed, names, comments and
// unflagged text are copied as they stand, and attribute values and flagged text are decoded with
// references resolved and white space folded.
void XmlDoc::readText(uint32_t node, std::string& out, int flags, uint32_t offset, uint32_t length) {
    out.clear();
    if (length == 0) return;
    checkRange(offset, length);
    const Node& n = m_nodes.at(node);
    const char* begin = m_pool.data() + offset;
    const char* end = begin + length;
    // The same call reads an attribute's name or its value, and they are told apart by whether the
    // range is the one stored as the value.
    const bool isValue = n.kind == Attribute && offset == n.child && length == n.attribute;
    if (n.kind == CData && (n.flags & NeedsDecoding)) {
        // Remove the splits that storing inserted.
        std::string_view view(begin, length);
        const std::string_view split(kCDataSplit, sizeof kCDataSplit - 1);
        // "a]]]]><![CDATA[>b" is joined from "a]]" and ">b", giving back "a]]>b".
        for (std::size_t at = 0;;) {
            const std::size_t hit = view.find(split, at);
            out.append(view.substr(at, hit == std::string_view::npos ? std::string_view::npos : hit - at));
            if (hit == std::string_view::npos) break;
            at = hit + split.size();
        }
        return;
    }
    // For attribute values the flag is not consulted: they are decoded each time.
    if (!((n.flags & NeedsDecoding) && n.kind == Text) && !isValue) {
        out.assign(begin, end);
        return;
    }

    std::vector<uint32_t> text;
    if (!decodeUtf8(begin, end, text)) throw Exception(tr("Failed to read token (invalid UTF-8)"));
    // Either the call's flag or the document's setting turns folding off. With folding on, "  a \n
    // b " reads as "a b".
    const bool normalise = !(flags & KeepWhitespace) && !m_preserveWhitespace;
    const bool references = !(flags & KeepReferences);
    std::vector<char> result;
    // A run of white space is only noted, and is written when another character follows. That
    // drops it at the end, and started drops it at the front.
    bool started = false, pendingSpace = false;
    auto emit = [&](uint32_t c) {
        if (pendingSpace) {
            result.push_back(' ');
            pendingSpace = false;
        }
        appendUtf8(c, result);
        started = true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = text[i];
        if (normalise && isXmlSpace(c)) {
            if (started) pendingSpace = true;
            continue;
        }
        if (!references || c != '&') {
            // Characters produced by references also go through emit and skip the white space test
            // above, which is why "&nbsp;" and "&#xA;" survive folding.
            emit(c);
            continue;
        }
        // The reference name: at most 8 bytes, non-ASCII collected as 255.
        char name[8];
        std::size_t nameLength = 0;
        std::size_t j = i + 1;
        for (; j < text.size() && text[j] != ';'; ++j) {
            if (nameLength == sizeof name) throw std::logic_error("Cant push_back SmallBuffer if allocation required");
            name[nameLength++] = text[j] < 0x80 ? static_cast<char>(text[j]) : static_cast<char>(0xFF);
        }
        if (j == text.size()) {  // no terminating ';': the ampersand is text
            // Only the ampersand is used up. The loop goes on with the character after it, so "a &
            // b" reads as it is written.
            emit(c);
            continue;
        }
        // An empty name, as in "&;", must stop here because referenceValue reads the first byte
        // without a check.
        if (nameLength == 0) throw Exception(tr("Failed to unescape token"));
        uint32_t value = 0;
        if (!referenceValue(name, nameLength, value)) {
            // An unknown name stays as it was written.
            for (std::size_t k = i; k <= j; ++k) emit(text[k]);
        } else {
            emit(value);
        }
        // Leaves i on the semicolon; the loop's own increment then steps past it.
        i = j;
    }
    out.assign(result.begin(), result.end());
}

// Goes through m_scratch, a buffer kept by the document to save allocations, so two threads must
// not use this overload on one XmlDoc at the same time.
String XmlDoc::readText(uint32_t node, int flags, uint32_t offset, uint32_t length) {
    readText(node, m_scratch, flags, offset, length);
    return DecodeString(m_scratch.data(), m_scratch.size(), 65001);
}

// Gives direct access to the pool when the stored bytes are already the text. A null pair means
// there is nothing to point at or the text needs decoding, so readText has to be used; attribute
// values always take that route. The pointers last until the pool next changes.
std::pair<const char*, const char*> XmlDoc::readRange(uint32_t node, uint32_t offset, uint32_t length) const {
    checkRange(offset, length);
    const Node& n = m_nodes.at(node);
    const bool isValue = n.kind == Attribute && offset == n.child && length == n.attribute;
    if (length == 0 || isValue || ((n.flags & NeedsDecoding) && (n.kind == Text || n.kind == CData))) return {nullptr, nullptr};
    return {m_pool.data() + offset, m_pool.data() + offset + length};
}

XmlDoc::Range XmlDoc::nameRange(uint32_t index) const {
    const Node& n = m_nodes.at(index);
    return {n.textOffset, n.nameLength};
}

// Meaningful for text, CDATA and comment nodes. On an element, child is a node index and not a
// length.
XmlDoc::Range XmlDoc::textRange(uint32_t index) const {
    const Node& n = m_nodes.at(index);
    return {n.textOffset, n.child};
}

// Other kinds use these two fields as links, so they get an empty range instead of a misread one.
XmlDoc::Range XmlDoc::valueRange(uint32_t index) const {
    const Node& n = m_nodes.at(index);
    if (n.kind != Attribute) return {};
    return {n.child, n.attribute};
}

// The kind is tested because child holds a text length or a value offset in other kinds, and
// following it as a link would lead to an unrelated node.
uint32_t XmlDoc::firstChild(uint32_t index) const {
    const Node& n = m_nodes.at(index);
    return (n.kind == Document || n.kind == Element) ? n.child : 0;
}

uint32_t XmlDoc::firstAttribute(uint32_t index) const {
    const Node& n = m_nodes.at(index);
    return (n.kind == Document || n.kind == ProcessingInstruction || n.kind == Element) ? n.attribute : 0;
}

// Walks the whole list, so the cost grows with the number of children. Returns 0 when there are
// none.
uint32_t XmlDoc::lastChild(uint32_t index) const {
    uint32_t child = firstChild(index);
    while (child && m_nodes[child].next) child = m_nodes[child].next;
    return child;
}

bool XmlDoc::nameEquals(uint32_t index, const char* bytes, std::size_t length) const {
    const Range name = nameRange(index);
    // A name range outside the pool counts as unequal here, whereas rangesEqual throws for it.
    // Zero length is settled before memcmp, since an empty pool may have a null data pointer.
    return name.length == length && uint64_t(name.offset) + length <= m_pool.size() &&
           (length == 0 || std::memcmp(m_pool.data() + name.offset, bytes, length) == 0);
}

bool XmlDoc::rangesEqual(Range a, Range b) const {
    if (a.length != b.length) return false;
    checkRange(a.offset, a.length);
    checkRange(b.offset, b.length);
    return a.length == 0 || std::memcmp(m_pool.data() + a.offset, m_pool.data() + b.offset, a.length) == 0;
}

// The list runs newest first, so with duplicate names the attribute added last is the one found.
uint32_t XmlDoc::findAttribute(uint32_t index, const std::string& name) const {
    for (uint32_t a = firstAttribute(index); a; a = m_nodes[a].next)
        if (nameEquals(a, name)) return a;
    return 0;
}

// Copies what is below sourceNode, not that node itself or its attributes. Pool bytes are copied
// in their stored form, without decoding and escaping them again.
void XmlDoc::copySubtree(const XmlDoc& source, uint32_t sourceNode, uint32_t targetParent) {
    auto copyRange = [&](Range range) {
        source.checkRange(range.offset, range.length);
        // The source may be this document, whose pool moves as it grows.
        const std::string bytes(source.m_pool.data() + range.offset, range.length);
        return storeRaw(bytes.data(), bytes.size());
    };
    // Explicit stack: (source node, target parent), children in order.
    std::vector<std::pair<uint32_t, uint32_t>> pending;
    std::vector<std::pair<uint32_t, uint32_t>> children;
    pending.emplace_back(sourceNode, targetParent);
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        children.clear();
        for (uint32_t child = source.firstChild(from); child; child = source.m_nodes[child].next) {
            // Taken by value because the source may be this document, and addChild can move the
            // node vector.
            const Node original = source.m_nodes[child];
            const bool saved = m_preserveWhitespace;
            m_preserveWhitespace = false;
            const uint32_t copy = addChild(to, static_cast<Kind>(original.kind));
            m_preserveWhitespace = saved;
            // The stored bytes are copied still escaped, so NeedsDecoding and the quote style have
            // to travel with them.
            m_nodes[copy].flags = original.flags;
            if (original.kind == Element || original.kind == Document) {
                const Range name = copyRange({original.textOffset, original.nameLength});
                m_nodes[copy].textOffset = name.offset;
                m_nodes[copy].nameLength = original.nameLength;
                // Attributes in creation order, so the copied list keeps its order.
                std::vector<uint32_t> attributes;
                for (uint32_t a = source.firstAttribute(child); a; a = source.m_nodes[a].next) attributes.push_back(a);
                for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
                    const Node attr = source.m_nodes[*it];
                    const uint32_t made = addAttribute(copy);
                    const Range attrName = copyRange({attr.textOffset, attr.nameLength});
                    const Range value = copyRange({attr.child, attr.attribute});
                    m_nodes[made].textOffset = attrName.offset;
                    m_nodes[made].nameLength = attr.nameLength;
                    m_nodes[made].child = value.offset;
                    m_nodes[made].attribute = value.length;
                    m_nodes[made].flags = attr.flags;
                }
                children.emplace_back(child, copy);
            } else {
                const Range text = copyRange({original.textOffset, original.child});
                m_nodes[copy].textOffset = text.offset;
                m_nodes[copy].nameLength = original.nameLength;
                m_nodes[copy].child = text.length;
            }
        }
        // Pushed in reverse so that the first child comes off the stack next and the copy proceeds
        // in document order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
}

// ---- loading ----

namespace {

// Builds nodes from the tokenizer's callbacks over the pool.
class XmlDocBuilder : public XmlHandlerBase<char> {
public:
    // The document node sits at the bottom of the open stack, so top-level nodes have a parent
    // like any other. The base pointer must be the start of the pool, as offsets are measured from
    // it.
    XmlDocBuilder(XmlDoc& document, const char* base) : m_doc(document), m_base(base) { m_open.push_back(0); }

    // The tokenizer takes the builder in its constructor, so the link back can only be set
    // afterwards. It must be set before the first step, because text and attribute values query
    // it.
    void setTokenizer(const XmlTokenizer<char, XmlDocBuilder>* tokenizer) { m_tokenizer = tokenizer; }
    // Where the scan stands, and where the markup it is in began.
    const char* current = nullptr;
    const char* tagStart = nullptr;
    // Lines count from 1 and columns from 0. The scan loop updates these before each step, so fail
    // can report the position from any callback.
    uint32_t line = 1, column = 0;

    void startElement(const char* begin, const char* end) {
        const uint32_t element = add(XmlDoc::Element);
        setName(element, begin, end);
        static const char pre[] = "pre";
        if (end - begin == 3 && std::memcmp(begin, pre, 3) == 0)
            m_doc.setFlags(element, m_doc.flags(element) | XmlDoc::PreserveSpace);
        m_open.push_back(element);
        // Grows in step with m_open; 0 says the new element has no child yet.
        m_lastChild.push_back(0);
    }
    void attributeName(const char* begin, const char* end) {
        m_attribute = m_doc.addAttribute(m_open.back());
        setName(m_attribute, begin, end);
    }
    void attributeValue(const char* begin, const char* end) {
        if (!m_attribute) return;
        if (begin == end && begin == current && *current != '"' && *current != '\'') {
            // A name without "=": the tokenizer hands over the character after it.
            m_doc.setFlags(m_attribute, m_doc.flags(m_attribute) | XmlDoc::NoValue);
        } else {
            m_doc.setAttributeValue(m_attribute, offset(begin), static_cast<uint32_t>(end - begin));
            uint8_t flags = m_doc.flags(m_attribute);
            // These queries concern the token just finished, so they have to be made inside the
            // callback.
            if (m_tokenizer->hasReference() || m_tokenizer->hasSpaceRun()) flags |= XmlDoc::NeedsDecoding;
            // At this point current stands on the closing quote. The style is recorded because a
            // value in apostrophes may hold a raw double quote, which would end it early if it
            // were written between double quotes.
            if (*current == '\'') flags |= XmlDoc::Apostrophes;
            m_doc.setFlags(m_attribute, flags);
        }
        m_attribute = 0;
    }
    void endElement() {
        // The last "<" seen tells the two endings apart. For "<a/>" the byte after it is "a" and
        // there is no name to compare; for "</a>" it is "/", and the name runs from two bytes
        // further on up to current.
        const bool emptyClose = tagStart && tagStart[1] != '/';
        if (!emptyClose) {
            const char* name = tagStart + 2;
            if (!m_doc.nameEquals(m_open.back(), name, static_cast<std::size_t>(current - name)))
                fail(tr("End tag does not match start tag (%0)"), name, current);
        }
        m_open.pop_back();
        m_lastChild.pop_back();
    }
    // Flags the node when the tokenizer saw a reference or a run of spaces; otherwise readText can
    // return the bytes without decoding them.
    void text(const char* begin, const char* end) {
        const uint32_t node = add(XmlDoc::Text);
        m_doc.setText(node, offset(begin), static_cast<uint32_t>(end - begin));
        if (m_tokenizer->hasReference() || m_tokenizer->hasSpaceRun())
            m_doc.setFlags(node, m_doc.flags(node) | XmlDoc::NeedsDecoding);
    }
    // Left without NeedsDecoding, so the content reads back exactly as it stood in the input,
    // ampersands included.
    void cdata(const char* begin, const char* end) { addText(XmlDoc::CData, begin, end); }
    void comment(const char* begin, const char* end) { addText(XmlDoc::Comment, begin, end); }

    [[noreturn]] void fail(const String& pattern, const char* nameBegin, const char* nameEnd) {
        XmlDocResult result;
        result.ok = false;
        result.message = pattern.arg(DecodeString(nameBegin, static_cast<std::size_t>(nameEnd - nameBegin), 65001));
        result.position = offset(current);
        result.line = line;
        result.column = column;
        throw XmlDocException(result);
    }

private:
    uint32_t offset(const char* p) const { return static_cast<uint32_t>(p - m_base); }
    void setName(uint32_t node, const char* begin, const char* end) {
        // The limit comes from the 16-bit name length in a node. The message quotes just the first
        // 32 bytes.
        if (end - begin > 0xFFFF) fail(tr("Name too long (%0)"), begin, begin + 32);
        m_doc.setText(node, offset(begin), static_cast<uint32_t>(end - begin));
    }
    // Appends after the last child added at this depth, without a walk.
    uint32_t add(XmlDoc::Kind kind) {
        if (m_lastChild.size() < m_open.size()) m_lastChild.push_back(0);
        uint32_t& last = m_lastChild[m_open.size() - 1];
        // A 0 means nothing has been added at this depth, so the node becomes the parent's first
        // child. Otherwise it is linked straight after the last one, which keeps loading linear in
        // the number of siblings.
        const uint32_t node = last ? m_doc.addSiblingAfter(last, kind) : m_doc.addChild(m_open.back(), kind);
        last = node;
        return node;
    }
    void addText(XmlDoc::Kind kind, const char* begin, const char* end) {
        const uint32_t node = add(kind);
        m_doc.setText(node, offset(begin), static_cast<uint32_t>(end - begin));
    }

    XmlDoc& m_doc;
    const char* m_base;
    const XmlTokenizer<char, XmlDocBuilder>* m_tokenizer = nullptr;
    // Indices of the open elements, outermost first, above the document's 0.
    std::vector<uint32_t> m_open;
    // Entry i is the last child added to m_open[i], or 0.
    std::vector<uint32_t> m_lastChild{0};
    // The attribute still waiting for its value, or 0.
    uint32_t m_attribute = 0;
};

}  // namespace

// Expects the input in the pool and a freshly cleared node list. Failures come out in two ways:
// those found by the builder are thrown as XmlDocException, while a byte refused by the tokenizer
// or an element left open is returned as a result. loadStream turns both into a result, but
// loadBytes and loadString let the exception through.
XmlDocResult XmlDoc::parse() {
    // Nodes point into the pool by offset; the pool does not change while parsing.
    const char* begin = m_pool.data();
    const char* end = begin + m_pool.size();
    XmlDocBuilder builder(*this, begin);
    XmlTokenizer<char, XmlDocBuilder> tokenizer(builder);
    builder.setTokenizer(&tokenizer);
    XmlDocResult result;
    uint32_t line = 1, column = 0;
    for (const char* p = begin; p < end; ++p) {
        builder.current = p;
        builder.line = line;
        builder.column = column;
        // Has to be set before the step, since the callbacks run inside it and look back to this
        // position.
        if (*p == '<') builder.tagStart = p;
        if (tokenizer.step(p)) {
            // A stray end tag gets its own message.
            const char* tag = builder.tagStart;
            if (tag && tag + 1 < end && tag[1] == '/' && tokenizer.depth() == 0 && p > tag + 2)
                builder.fail(tr("Too many end tags (%0)"), tag + 2, p);
            result.ok = false;
            result.message = tr("Parse Failure");
            result.position = static_cast<uint32_t>(p - begin);
            result.line = line;
            result.column = column;
            return result;
        }
        // Carriage returns do not count, so both line ending styles report the same columns.
        // Columns count bytes, so a two-byte character moves on by two.
        if (*p == '\n') {
            ++line;
            column = 0;
        } else if (*p != '\r') {
            ++column;
        }
    }
    // The input ended with elements still open, so the position reported is the end of the pool.
    if (tokenizer.depth() != 0) {
        result.ok = false;
        result.message = tr("Parse Failure");
        result.position = static_cast<uint32_t>(m_pool.size());
        result.line = line;
        result.column = column;
    }
    return result;
}

// The bytes must not belong to this document, because its pool is emptied before they are copied.
XmlDocResult XmlDoc::loadBytes(const char* begin, const char* end) {
    clear();
    storeRaw(begin, static_cast<std::size_t>(end - begin));
    return parse();
}

XmlDocResult XmlDoc::loadString(const String& text) {
    // This copy need only last for the call, as the nodes refer to the pool's own bytes.
    const std::string utf8 = toUtf8(text);
    return loadBytes(utf8.data(), utf8.data() + utf8.size());
}

// Reads from the stream's present position to its end, straight into the pool. Failures of type
// Exception, parse errors among them, come back as a result and are not thrown.
XmlDocResult XmlDoc::loadStream(TStream& stream) {
    try {
        clear();
        // A position past the end gives 0 and not a huge unsigned number: with size 10 and
        // position 12 this is 10 - 10.
        const uint64_t remaining = stream.size() - std::min(stream.size(), stream.position());
        if (remaining > 0xFFFFFFFFu) throw Exception(tr("XML document too large"));
        m_pool.resize(static_cast<std::size_t>(remaining));
        constexpr uint32_t kPage = 1048576;
        for (uint64_t done = 0; done < remaining;) {
            const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(kPage, remaining - done));
            stream.read(m_pool.data() + done, chunk);
            done += chunk;
        }
        return parse();
    } catch (const XmlDocException& e) {
        return e.result();
    } catch (const Exception& e) {
        XmlDocResult result;
        result.ok = false;
        result.message = e.message();
        return result;
    }
}

XmlDocResult XmlDoc::loadFile(const String& path) {
    // Problems up to the encoding check are thrown to the caller; from loadStream on they are
    // returned in the result.
    TFileStream stream(toStdWString(path), StreamOpenMode::Read | StreamOpenMode::DenyWrite);
    const int32_t codePage = readByteOrderMark(stream);
    if (codePage != 65001 && codePage != 28591)
        throw Exception(tr("Unsupported character encoding in file %0").arg(String(L"\"") + path + L"\""));
    return loadStream(stream);
}

// ---- cursor ----

XmlDocCursor::XmlDocCursor(std::shared_ptr<XmlDoc> document) : m_document(std::move(document)) {
    // The bottom frame is never removed, as leave stops at 0, so m_frames[m_current] exists from
    // here on.
    m_frames.emplace_back();
}

// Records the child in its parent's frame for later searches: lastChild serves next, and byName
// serves enter. byName holds one element per name, the latest entered, with the most recently used
// name first.
void XmlDocCursor::noteEntered(Frame& parent, uint32_t child) {
    parent.lastChild = child;
    if (m_document->kind(child) != XmlDoc::Element) return;
    auto& list = parent.byName;
    const XmlDoc::Range name = m_document->nameRange(child);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (m_document->rangesEqual(m_document->nameRange(*it), name)) {
            // Erasing invalidates the iterator, so the loop has to end here.
            list.erase(it);
            break;
        }
    }
    list.insert(list.begin(), child);
}

void XmlDocCursor::enterNode(uint32_t node) {
    noteEntered(m_frames[m_current], node);
    // leave only lowers m_current, so frames from an earlier descent may still lie above it. They
    // describe another branch and must go before the new one is pushed.
    m_frames.resize(m_current + 1);
    Frame frame;
    frame.node = node;
    m_frames.push_back(std::move(frame));
    ++m_current;
}

// The parent's frame keeps its record of children entered, which is how next and enter carry on
// from there.
bool XmlDocCursor::leave() {
    if (m_current == 0) return false;
    --m_current;
    return true;
}

bool XmlDocCursor::enterFirstChild() {
    const uint32_t child = m_document->firstChild(currentNode());
    if (!child) return false;
    enterNode(child);
    return true;
}

// Moves into the child after the one last entered from here, whatever its kind. With children a
// and b, calling next and leave in turn enters a, then b, and then next returns false.
bool XmlDocCursor::next() {
    const Frame& frame = m_frames[m_current];
    const uint32_t child =
        frame.lastChild ? m_document->nextSibling(frame.lastChild) : m_document->firstChild(frame.node);
    if (!child) return false;
    enterNode(child);
    return true;
}

bool XmlDocCursor::nextSibling() {
    if (m_current == 0) return false;
    const uint32_t sibling = m_document->nextSibling(currentNode());
    if (!sibling) return false;
    // Steps up first so that the parent's frame records the sibling and the new frame replaces the
    // current one. The checks above come before this, so a failed call leaves the cursor where it
    // was.
    --m_current;
    enterNode(sibling);
    return true;
}

// Searches on from the last child entered under this name, without wrapping round. With children
// x, y, x, entering "x" and leaving finds the first, then the third, then nothing. A name not
// entered before is searched from the first child.
bool XmlDocCursor::enter(const std::string& name) {
    Frame& frame = m_frames[m_current];
    uint32_t from = m_document->firstChild(frame.node);
    for (auto it = frame.byName.begin(); it != frame.byName.end(); ++it) {
        if (m_document->nameEquals(*it, name)) {
            // The index is copied out because the erase below invalidates the iterator. Moving the
            // entry to the front makes repeated lookups of one name quick.
            const uint32_t last = *it;
            frame.byName.erase(it);
            frame.byName.insert(frame.byName.begin(), last);
            from = m_document->nextSibling(last);
            break;
        }
    }
    for (uint32_t child = from; child; child = m_document->nextSibling(child)) {
        if (m_document->kind(child) == XmlDoc::Element && m_document->nameEquals(child, name)) {
            enterNode(child);
            return true;
        }
    }
    return false;
}

// Starts from the first child on each call, so calling it again after leave enters the same
// section.
bool XmlDocCursor::enterCData() {
    for (uint32_t child = m_document->firstChild(currentNode()); child; child = m_document->nextSibling(child)) {
        if (m_document->kind(child) == XmlDoc::CData) {
            enterNode(child);
            return true;
        }
    }
    return false;
}

uint32_t XmlDocCursor::findAttribute(const std::string& name) const {
    return m_document->findAttribute(currentNode(), name);
}

// The cursor ends up inside the new node, so adding a sibling next calls for leave first.
uint32_t XmlDocCursor::addChild(XmlDoc::Kind kind) {
    const uint32_t child = m_document->addChild(currentNode(), kind);
    enterNode(child);
    return child;
}

// ---- writer ----

XmlDocWriter::XmlDocWriter(const XmlDoc& document, TStream& target) : m_document(document), m_target(target) {}

// With a buffer size of 0 each piece goes straight to the stream. Otherwise pieces collect until
// the limit is reached, so the buffer can exceed it by part of the last piece.
void XmlDocWriter::put(const char* bytes, std::size_t length) {
    if (m_bufferSize == 0) {
        if (length) m_target.write(bytes, static_cast<uint32_t>(length));
        return;
    }
    m_buffer.append(bytes, length);
    if (m_buffer.size() >= m_bufferSize) flush();
}

void XmlDocWriter::put(const char* text) { put(text, std::strlen(text)); }

// Pool bytes are already escaped, so escaping them here would double it: "&amp;" would turn into
// "&amp;amp;".
void XmlDocWriter::putRange(XmlDoc::Range range) {
    if (range.length) put(m_document.poolData() + range.offset, range.length);
}

void XmlDocWriter::flush() {
    for (std::size_t done = 0; done < m_buffer.size();) {
        // The stream takes a 32-bit count, so a larger buffer goes out in pieces of at most
        // 0x40000000 bytes.
        const auto chunk = static_cast<uint32_t>(std::min<std::size_t>(m_buffer.size() - done, 0x40000000));
        m_target.write(m_buffer.data() + done, chunk);
        done += chunk;
    }
    m_buffer.clear();
}

void XmlDocWriter::write() {
    m_indent.clear();
    if (m_declaration) {
        put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");
        if (m_prettyPrint) put("\n");
    }
    for (uint32_t child = m_document.firstChild(0); child; child = m_document.nextSibling(child)) writeNode(child);
    // Sends whatever is still below the buffer limit; without it the end of the document would be
    // missing.
    flush();
}

void XmlDocWriter::writeAttributes(uint32_t attribute) {
    // The list runs newest first; creation order is its reverse.
    std::vector<uint32_t> attributes;
    for (; attribute; attribute = m_document.nextSibling(attribute)) attributes.push_back(attribute);
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        put(" ");
        putRange(m_document.nameRange(*it));
        if (m_document.flags(*it) & XmlDoc::NoValue) {
            // The reader takes a bare name only before white space.
            if (std::next(it) == attributes.rend()) put(" ");
            continue;
        }
        // The value goes out unchanged, so it needs the quote it was read with.
        const char* quote = (m_document.flags(*it) & XmlDoc::Apostrophes) ? "'" : "\"";
        put("=");
        put(quote);
        putRange(m_document.valueRange(*it));
        put(quote);
    }
}

bool XmlDocWriter::hasTextChild(uint32_t child) const {
    for (; child; child = m_document.nextSibling(child))
        if (m_document.kind(child) == XmlDoc::Text) return true;
    return false;
}

void XmlDocWriter::writeNode(uint32_t node) {
    const auto& n = m_document.node(node);
    switch (n.kind) {
    case XmlDoc::Element: {
        put(m_indent.data(), m_indent.size());
        put("<");
        putRange(m_document.nameRange(node));
        writeAttributes(n.attribute);
        const uint32_t first = n.child;
        // An element without children is written in short form, so "<a></a>" comes out as "<a/>".
        if (!first) {
            put("/>");
        } else if (m_document.kind(first) == XmlDoc::Text && !m_document.nextSibling(first)) {
            put(">");
            const XmlDoc::Range text = m_document.textRange(first);
            putRange(text);
            if (m_prettyPrint && m_indentCount != 0 && text.length && m_document.poolData()[text.offset + text.length - 1] == '\n')
                put(m_indent.data(), m_indent.size());
            put("</");
            putRange(m_document.nameRange(node));
            put(">");
        } else if (m_prettyPrint && hasTextChild(first)) {
            // Text beside elements is content: line breaks and indents put
            // around it would be read back as part of it, one more each save.
            put(">");
            std::string indent;
            // Nested nodes write m_indent unconditionally, so it has to be empty as well as line
            // breaks being off. Both are restored afterwards so that the element's later siblings
            // are formatted again.
            std::swap(indent, m_indent);
            m_prettyPrint = false;
            for (uint32_t child = first; child; child = m_document.nextSibling(child)) writeNode(child);
            m_prettyPrint = true;
            std::swap(indent, m_indent);
            put("</");
            putRange(m_document.nameRange(node));
            put(">");
        } else {
            put(">");
            if (m_prettyPrint) {
                put("\n");
                // A negative count is taken as 0. With a count of 2, children are indented by 2
                // and grandchildren by 4, and each level removes its own step before its end tag.
                m_indent.append(static_cast<std::size_t>(std::max(m_indentCount, 0)), m_indentChar);
            }
            for (uint32_t child = first; child; child = m_document.nextSibling(child)) writeNode(child);
            if (m_prettyPrint) {
                // Cut back, never grow: a resize here reads to GCC as a fill of
                // any length (-Wstringop-overflow).
                const std::size_t step = static_cast<std::size_t>(std::max(m_indentCount, 0));
                m_indent.erase(m_indent.size() >= step ? m_indent.size() - step : 0);
                put(m_indent.data(), m_indent.size());
            }
            put("</");
            putRange(m_document.nameRange(node));
            put(">");
        }
        if (m_prettyPrint) put("\n");
        break;
    }
    case XmlDoc::Text:
        // Gets no indent or line break, since either would become part of the text when read back.
        putRange(m_document.textRange(node));
        break;
    case XmlDoc::CData:
        put(m_indent.data(), m_indent.size());
        put("<![CDATA[");
        putRange(m_document.textRange(node));
        put("]]>");
        if (m_prettyPrint) put("\n");
        break;
    case XmlDoc::Comment:
        put(m_indent.data(), m_indent.size());
        put("<!--");
        putRange(m_document.textRange(node));
        put("-->");
        if (m_prettyPrint) put("\n");
        break;
    default:
        break;
    }
}

}  // namespace vorn

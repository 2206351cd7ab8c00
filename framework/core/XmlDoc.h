#pragma once
// The compact XML document: a table of fixed 20-byte node records addressed
// by index and a pool of UTF-8 bytes holding names, texts and attribute
// values. A loaded file is copied into the pool unchanged and the nodes point
// into it, so reading a large file costs one copy plus 20 bytes per node.
// Texts are stored escaped (references for markup characters, and for
// whitespace that must survive the reader's normalisation) and decoded when
// read; every stored space and flag survives reading, copying and writing.
//
// Index 0 is the document node; since it is nobody's child or sibling, 0
// also means "none" in every link.

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class TStream;

struct XmlDocResult {
    bool ok = true;
    String message;
    uint32_t position = 0;  // pool offset of the failing byte
    uint32_t line = 0;
    uint32_t column = 0;
};

class XmlDocException : public Exception {
public:
    explicit XmlDocException(const XmlDocResult& result);
    const XmlDocResult& result() const { return m_result; }

private:
    XmlDocResult m_result;
};

class XmlDoc {
public:
    enum Kind : uint8_t {
        Document = 0,
        ProcessingInstruction = 1,
        Element = 2,
        Text = 3,
        CData = 4,
        Comment = 5,
        Attribute = 6,
    };
    // Node flags.
    enum : uint8_t {
        NeedsDecoding = 0x01,   // references or whitespace to decode on reading
        PreserveSpace = 0x02,   // whitespace kept as it is
        Apostrophes = 0x04,     // attribute value written in apostrophes
        NoValue = 0x08,         // attribute without "="
    };
    // Flags of readText.
    enum : int {
        KeepReferences = 0x01,
        KeepWhitespace = 0x02,
    };

    struct Node {
        uint8_t kind;
        uint8_t flags;
        uint16_t nameLength;  // name length, or the low 16 bits of a text length
        uint32_t textOffset;  // pool offset of the name or the text
        uint32_t next;        // next sibling or attribute
        uint32_t child;       // first child; text length; attribute value offset
        uint32_t attribute;   // first attribute; attribute value length
    };
    static_assert(sizeof(Node) == 20);

    struct Range {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    XmlDoc();

    // Empties pool and table and appends the document node.
    void clear();

    uint32_t addChild(uint32_t parent, Kind kind);
    uint32_t addSiblingAfter(uint32_t node, Kind kind);
    // A new attribute, first in the owner's list.
    uint32_t addAttribute(uint32_t owner);
    void setText(uint32_t node, uint32_t offset, uint32_t length);
    void setAttributeValue(uint32_t attribute, uint32_t offset, uint32_t length);

    // Appends the stored (escaped) form of the text for the node's kind and
    // returns its range; sets NeedsDecoding when anything was replaced.
    Range storeText(uint32_t node, const String& text);
    Range storeText(uint32_t node, const std::string& utf8);
    Range storeText(uint32_t node, const char* begin, const char* end);
    // Appends the bytes unchanged.
    Range storeRaw(const char* bytes, std::size_t length);

    // The bytes of a pool range, decoded when the node needs it.
    void readText(uint32_t node, std::string& out, int flags, uint32_t offset, uint32_t length);
    String readText(uint32_t node, int flags, uint32_t offset, uint32_t length);
    // A pointer range straight into the pool; empty when decoding is needed.
    std::pair<const char*, const char*> readRange(uint32_t node, uint32_t offset, uint32_t length) const;

    const Node& node(uint32_t index) const { return m_nodes.at(index); }
    uint32_t nodeCount() const { return static_cast<uint32_t>(m_nodes.size()); }
    uint8_t kind(uint32_t index) const { return m_nodes.at(index).kind; }
    uint8_t flags(uint32_t index) const { return m_nodes.at(index).flags; }
    void setFlags(uint32_t index, uint8_t flags) { m_nodes.at(index).flags = flags; }

    // The name (element, attribute, document), the text (text, CDATA,
    // comment) and the value (attribute) of a node as pool ranges.
    Range nameRange(uint32_t index) const;
    Range textRange(uint32_t index) const;
    Range valueRange(uint32_t index) const;

    uint32_t firstChild(uint32_t index) const;
    uint32_t nextSibling(uint32_t index) const { return m_nodes.at(index).next; }
    uint32_t firstAttribute(uint32_t index) const;
    uint32_t lastChild(uint32_t index) const;

    bool nameEquals(uint32_t index, const char* bytes, std::size_t length) const;
    bool nameEquals(uint32_t index, const std::string& name) const { return nameEquals(index, name.data(), name.size()); }
    bool rangesEqual(Range a, Range b) const;
    // The first attribute in list order whose name equals; 0 if none.
    uint32_t findAttribute(uint32_t index, const std::string& name) const;

    // Appends copies of the source node's children (with their attributes,
    // texts and flags) under the target parent.
    void copySubtree(const XmlDoc& source, uint32_t sourceNode, uint32_t targetParent);

    // Opens the file with shared read, accepts no byte-order mark or UTF-8
    // only (others throw Exception), then loadStream.
    XmlDocResult loadFile(const String& path);
    // Parses the bytes from the stream's position to its end; never throws
    // a vorn::Exception (it becomes a failed result).
    XmlDocResult loadStream(TStream& stream);
    XmlDocResult loadBytes(const char* begin, const char* end);
    XmlDocResult loadString(const String& text);
    XmlDocResult parse();

    bool preserveWhitespace() const { return m_preserveWhitespace; }
    void setPreserveWhitespace(bool on) { m_preserveWhitespace = on; }

    const char* poolData() const { return m_pool.data(); }
    uint32_t poolSize() const { return static_cast<uint32_t>(m_pool.size()); }

private:
    uint32_t appendNode(Kind kind);
    void checkRange(uint32_t offset, uint32_t length) const;
    Range storeEscaped(uint32_t node, const std::vector<uint32_t>& codePoints);

    // The table and the pool grow by doubling; the pool stays contiguous so
    // that the tokenizer runs over a loaded file in place.
    std::vector<Node> m_nodes;
    std::vector<char> m_pool;
    std::string m_scratch;
    bool m_preserveWhitespace = false;
};

// A position in a document: a stack of frames, each remembering the child
// entered last and, per element name, the element of that name entered last,
// so that entering children by name walks forward through repeated elements.
class XmlDocCursor {
public:
    explicit XmlDocCursor(std::shared_ptr<XmlDoc> document);

    const std::shared_ptr<XmlDoc>& document() const { return m_document; }
    uint32_t currentNode() const { return m_frames[m_current].node; }
    bool atDocument() const { return m_current == 0; }

    // Enters a node below the current frame.
    void enterNode(uint32_t node);
    bool leave();
    bool enterFirstChild();
    // The child after the one entered last (the first when none was).
    bool next();
    // Replaces the current frame by one on its node's next sibling.
    bool nextSibling();
    // The next element child of that name after the one of that name
    // entered last from this node.
    bool enter(const std::string& name);
    bool enterCData();
    uint32_t findAttribute(const std::string& name) const;
    bool hasAttribute(const std::string& name) const { return findAttribute(name) != 0; }
    uint32_t addChild(XmlDoc::Kind kind);

private:
    struct Frame {
        uint32_t node = 0;
        uint32_t lastChild = 0;
        // (element of a name, most recent first)
        std::vector<uint32_t> byName;
    };
    void noteEntered(Frame& parent, uint32_t child);

    std::shared_ptr<XmlDoc> m_document;
    std::vector<Frame> m_frames;
    std::size_t m_current = 0;
};

// Writes a document as XML bytes to a stream through a buffer.
class XmlDocWriter {
public:
    XmlDocWriter(const XmlDoc& document, TStream& target);

    void setDeclaration(bool on) { m_declaration = on; }
    void setPrettyPrint(bool on) { m_prettyPrint = on; }
    void setIndentation(char character, int32_t count) {
        m_indentChar = character;
        m_indentCount = count;
    }
    // 0 writes through.
    void setBufferSize(std::size_t size) { m_bufferSize = size; }

    void write();

private:
    void writeNode(uint32_t node);
    // Whether this node or one of its later siblings is text.
    bool hasTextChild(uint32_t child) const;
    void writeAttributes(uint32_t attribute);
    void put(const char* bytes, std::size_t length);
    void put(const char* text);
    void putRange(XmlDoc::Range range);
    void flush();

    const XmlDoc& m_document;
    TStream& m_target;
    bool m_declaration = true;
    bool m_prettyPrint = true;
    char m_indentChar = '\t';
    int32_t m_indentCount = 1;
    std::string m_indent;
    std::size_t m_bufferSize = 32768;
    std::string m_buffer;
};

}  // namespace vorn

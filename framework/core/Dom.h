#pragma once
// The in-memory XML tree: a reference-counted document owning typed nodes
// (elements with attributes, text, CDATA sections, comments), cursors that walk
// and build it, and path lookups. The reader (XmlReader.h) fills it and the
// writer (XmlWriter.h) writes it back; a tree can also replay itself into any
// archive.

#include "framework/core/FromString.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace vorn {

class Archive;
class DomComposite;
class DomElement;
class DomText;
class DomCDATA;
class DomComment;

// The process-wide empty String that lookups return when they find nothing.
const String& sharedEmptyString();

class DomNode {
public:
    DomNode() = default;
    DomNode(const DomNode&) = delete;
    DomNode& operator=(const DomNode&) = delete;
    virtual ~DomNode() = default;

    // A deep copy without parent.
    virtual DomNode* clone() const = 0;
    virtual void clear() {}
    virtual DomComposite* asComposite() { return nullptr; }
    virtual DomElement* asElement() { return nullptr; }
    virtual DomText* asText() { return nullptr; }
    virtual DomCDATA* asCDATA() { return nullptr; }
    virtual DomComment* asComment() { return nullptr; }
    const DomComposite* asComposite() const { return const_cast<DomNode*>(this)->asComposite(); }
    const DomElement* asElement() const { return const_cast<DomNode*>(this)->asElement(); }
    const DomText* asText() const { return const_cast<DomNode*>(this)->asText(); }
    const DomCDATA* asCDATA() const { return const_cast<DomNode*>(this)->asCDATA(); }
    const DomComment* asComment() const { return const_cast<DomNode*>(this)->asComment(); }
    // The value of an attribute; the shared empty String with *found false
    // when there is none (found may be null).
    virtual const String& attribute(const String& name, bool* found = nullptr) const;
    virtual bool hasChildren() const { return false; }
    // Passes the node into an archive as elements, attributes and values.
    virtual void accept(Archive& archive) const { acceptChildren(archive); }
    virtual void acceptChildren(Archive& archive) const {}

    // The children written as XML with the default format (no declaration,
    // no line breaks); nothing for a node without children.
    void childrenToXml(String& out) const;

    DomComposite* parent() const { return m_parent; }
    DomNode* nextSibling() const { return m_next; }
    DomNode* previousSibling() const { return m_prev; }

private:
    friend class DomComposite;
    DomComposite* m_parent = nullptr;
    DomNode* m_prev = nullptr;
    DomNode* m_next = nullptr;
};

class DomComposite : public DomNode {
public:
    DomComposite() = default;
    // Deletes the subtree without recursion, so that any depth is safe.
    ~DomComposite() override;

    void clear() override;
    DomComposite* asComposite() override { return this; }
    bool hasChildren() const override { return m_first != nullptr; }
    void acceptChildren(Archive& archive) const override;

    // Takes ownership and links node as the last child; returns it.
    DomNode* append(DomNode* node);
    // Unlinks a child and hands its ownership to the caller.
    DomNode* take(DomNode* child);
    // Exchanges both child lists and re-parents every child.
    void swapChildren(DomComposite& other);
    DomElement* firstChildElement(const String& name) const;

    DomNode* firstChild() const { return m_first; }
    DomNode* lastChild() const { return m_last; }
    std::size_t childCount() const { return m_count; }

protected:
    void cloneChildrenInto(DomComposite& copy) const;

private:
    DomNode* m_first = nullptr;
    DomNode* m_last = nullptr;
    std::size_t m_count = 0;
};

// A composite without a name: the document node and the document's container.
class DomRoot : public DomComposite {
public:
    DomNode* clone() const override;
};

class DomElement : public DomComposite {
public:
    using Attribute = std::pair<String, String>;

    explicit DomElement(const String& name) : m_name(name) {}
    // The name built in place from characters, as readers have it.
    DomElement(const wchar_t* name, std::size_t length) : m_name(name, length) {}

    DomNode* clone() const override;
    DomElement* asElement() override { return this; }
    const String& attribute(const String& name, bool* found = nullptr) const override;
    void accept(Archive& archive) const override;
    void acceptChildren(Archive& archive) const override;

    const String& name() const { return m_name; }
    void setName(const String& name) { m_name = name; }
    const std::vector<Attribute>& attributes() const { return m_attributes; }
    // Replaces the value in place, or appends the pair.
    void setAttribute(const String& name, const String& value);
    // The same for characters not yet in Strings: each String is built once,
    // in place.
    void setAttribute(const wchar_t* name, std::size_t nameLength, const wchar_t* value, std::size_t valueLength);
    // Room for count attributes in all, so that adding them moves none.
    void reserveAttributes(std::size_t count) { m_attributes.reserve(count); }
    bool hasAttribute(const String& name) const;

    // The element with its subtree, written with the default format.
    void toXml(String& out) const;

private:
    String m_name;
    std::vector<Attribute> m_attributes;
};

class DomText : public DomNode {
public:
    DomText() = default;
    explicit DomText(const String& text) : m_text(text) {}

    DomNode* clone() const override;
    void clear() override { m_text.clear(); }
    DomText* asText() override { return this; }
    void accept(Archive& archive) const override;

    String& text() { return m_text; }
    const String& text() const { return m_text; }
    // The characters exactly as in the source, references undecoded.
    bool raw = false;
    // How the writer escapes spaces.
    bool preserveSpaces = true;

private:
    String m_text;
};

class DomCDATA : public DomNode {
public:
    DomCDATA() = default;
    explicit DomCDATA(const String& text) : m_text(text) {}

    DomNode* clone() const override { return new DomCDATA(m_text); }
    void clear() override { m_text.clear(); }
    DomCDATA* asCDATA() override { return this; }
    void accept(Archive& archive) const override;

    String& text() { return m_text; }
    const String& text() const { return m_text; }

private:
    String m_text;
};

class DomComment : public DomNode {
public:
    DomComment() = default;
    explicit DomComment(const String& text) : m_text(text) {}

    DomNode* clone() const override { return new DomComment(m_text); }
    void clear() override { m_text.clear(); }
    DomComment* asComment() override { return this; }
    void accept(Archive& archive) const override;

    String& text() { return m_text; }
    const String& text() const { return m_text; }

private:
    String m_text;
};

class DomCursor;
struct XmlParseResult;

// A document: the container holds exactly one child, the document node, whose
// children are the top-level nodes.
class Dom : public RCObject {
public:
    Dom();

    // Deletes everything and installs a fresh empty document node.
    void reset();
    DomCursor cursor();

    DomRoot& container() { return m_container; }
    DomRoot& documentNode() { return *static_cast<DomRoot*>(m_container.firstChild()); }
    const DomRoot& documentNode() const { return *static_cast<const DomRoot*>(m_container.firstChild()); }
    // The first element among the top-level nodes, or null.
    DomElement* documentElement();

    // Parses text with the default format.
    static XmlParseResult parse(Dom& document, const String& text);

private:
    DomRoot m_container;
};

// Path lookups below start (normally the document node); parts are separated
// by '/', empty parts skipped.
DomElement* findElement(DomNode* start, const String& path);
DomElement* findOrCreateElement(DomNode* start, const String& path);

// A position in a document: a stack of levels, each walking the children of
// one composite and remembering per element name where it last found one.
class DomCursor {
public:
    struct Level {
        DomComposite* composite = nullptr;
        DomNode* position = nullptr;  // null: at the end
        std::vector<std::pair<String, DomNode*>> names;
    };

    DomCursor() = default;

    void reset(Dom& document);
    DomNode* currentNode() const;
    DomNode* parentNode() const;
    bool isValid() const;
    bool operator==(const DomCursor& other) const { return currentNode() == other.currentNode(); }
    bool operator!=(const DomCursor& other) const { return !(*this == other); }

    void leave();
    void descendFirst();
    void descendLast();
    void next();
    bool findNext(const String& name);
    bool enter(const String& name);
    bool enterFirst(const String& name);
    bool enterOrCreate(const String& name);
    bool appendElement(const String& name);
    // Takes ownership of node in every case; false (node deleted) when the
    // current node is not a composite.
    bool appendChild(DomNode* node);
    bool hasChildElement(const String& name) const;
    bool hasAttribute(const String& name) const;
    template <class T>
    bool readAttribute(const String& name, T& value) const;
    bool writeAttribute(const String& name, const char* text);

    int depth() const { return m_current; }

private:
    void dropDeeperLevels();
    void push(DomComposite* composite, DomNode* position);
    DomNode* findFrom(DomNode* first, const String& name) const;

    std::vector<Level> m_levels;
    int m_current = -1;
};

template <class T>
bool DomCursor::readAttribute(const String& name, T& value) const {
    DomNode* node = currentNode();
    DomElement* element = node ? node->asElement() : nullptr;
    if (!element) return false;
    bool found = false;
    const String& text = element->attribute(name, &found);
    if (!found) return false;
    bool ok = true;
    T converted = fromString<T>(text, &ok);
    if (!ok) return false;
    value = converted;
    return true;
}

}  // namespace vorn

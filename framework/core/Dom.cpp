#include "framework/core/Dom.h"

#include "framework/core/Archive.h"
#include "framework/core/XmlReader.h"
#include "framework/core/XmlWriter.h"

#include <cwchar>
#include <tuple>

namespace vorn {

const String& sharedEmptyString() {
    static const String empty;
    return empty;
}

// ---- DomNode ----------------------------------------------------------------

const String& DomNode::attribute(const String&, bool* found) const {
    if (found) *found = false;
    return sharedEmptyString();
}

void DomNode::childrenToXml(String& out) const {
    const DomComposite* composite = asComposite();
    if (!composite) return;
    XmlFormat format;
    for (const DomNode* child = composite->firstChild(); child; child = child->nextSibling())
        format.toString(*child, out);
}

// ---- DomComposite -----------------------------------------------------------

DomComposite::~DomComposite() {
    clear();
}

void DomComposite::clear() {
    // The subtree is deleted without recursion: the children themselves form
    // the work list, linked through their next pointers, and a composite's
    // children are spliced in front of the rest before it is deleted (its
    // destructor then finds none). Nothing else is written to a node that is
    // about to go.
    DomNode* work = m_first;
    m_first = m_last = nullptr;
    m_count = 0;
    while (work) {
        DomNode* node = work;
        work = node->m_next;
        if (DomComposite* composite = node->asComposite(); composite && composite->m_first) {
            composite->m_last->m_next = work;
            work = composite->m_first;
            composite->m_first = composite->m_last = nullptr;
            composite->m_count = 0;
        }
        delete node;
    }
}

void DomComposite::acceptChildren(Archive& archive) const {
    for (const DomNode* child = m_first; child; child = child->m_next) child->accept(archive);
}

DomNode* DomComposite::append(DomNode* node) {
    node->m_parent = this;
    node->m_prev = m_last;
    node->m_next = nullptr;
    if (m_last)
        m_last->m_next = node;
    else
        m_first = node;
    m_last = node;
    ++m_count;
    return node;
}

DomNode* DomComposite::take(DomNode* child) {
    if (!child || child->m_parent != this) return nullptr;
    if (child->m_prev)
        child->m_prev->m_next = child->m_next;
    else
        m_first = child->m_next;
    if (child->m_next)
        child->m_next->m_prev = child->m_prev;
    else
        m_last = child->m_prev;
    child->m_parent = nullptr;
    child->m_prev = child->m_next = nullptr;
    --m_count;
    return child;
}

void DomComposite::swapChildren(DomComposite& other) {
    std::swap(m_first, other.m_first);
    std::swap(m_last, other.m_last);
    std::swap(m_count, other.m_count);
    for (DomNode* child = m_first; child; child = child->m_next) child->m_parent = this;
    for (DomNode* child = other.m_first; child; child = child->m_next) child->m_parent = &other;
}

DomElement* DomComposite::firstChildElement(const String& name) const {
    for (DomNode* child = m_first; child; child = child->m_next) {
        DomElement* element = child->asElement();
        if (element && element->name() == name) return element;
    }
    return nullptr;
}

void DomComposite::cloneChildrenInto(DomComposite& copy) const {
    for (const DomNode* child = m_first; child; child = child->m_next) copy.append(child->clone());
}

DomNode* DomRoot::clone() const {
    auto* copy = new DomRoot;
    cloneChildrenInto(*copy);
    return copy;
}

// ---- DomElement -------------------------------------------------------------

DomNode* DomElement::clone() const {
    auto* copy = new DomElement(m_name);
    copy->m_attributes = m_attributes;
    cloneChildrenInto(*copy);
    return copy;
}

const String& DomElement::attribute(const String& name, bool* found) const {
    for (const Attribute& a : m_attributes) {
        if (a.first == name) {
            if (found) *found = true;
            return a.second;
        }
    }
    return DomNode::attribute(name, found);
}

void DomElement::setAttribute(const String& name, const String& value) {
    for (Attribute& a : m_attributes) {
        if (a.first == name) {
            a.second = value;
            return;
        }
    }
    m_attributes.emplace_back(name, value);
}

void DomElement::setAttribute(const wchar_t* name, std::size_t nameLength, const wchar_t* value,
                              std::size_t valueLength) {
    for (Attribute& a : m_attributes) {
        if (a.first.wxString::length() == nameLength && std::wmemcmp(a.first.wc_str(), name, nameLength) == 0) {
            a.second.assign(value, valueLength);
            return;
        }
    }
    m_attributes.emplace_back(std::piecewise_construct, std::forward_as_tuple(name, nameLength),
                              std::forward_as_tuple(value, valueLength));
}

bool DomElement::hasAttribute(const String& name) const {
    for (const Attribute& a : m_attributes)
        if (a.first == name) return true;
    return false;
}

void DomElement::accept(Archive& archive) const {
    ArchiveElement scope(archive, m_name);
    acceptChildren(archive);
}

void DomElement::acceptChildren(Archive& archive) const {
    for (const Attribute& a : m_attributes) {
        archive.openAttribute(a.first.wc_str());
        archive.writeString(a.second);
        archive.closeAttribute();
    }
    DomComposite::acceptChildren(archive);
}

void DomElement::toXml(String& out) const {
    XmlFormat format;
    format.toString(*this, out);
}

// ---- leaves -----------------------------------------------------------------

DomNode* DomText::clone() const {
    auto* copy = new DomText(m_text);
    copy->raw = raw;
    copy->preserveSpaces = preserveSpaces;
    return copy;
}

void DomText::accept(Archive& archive) const {
    archive.writeString(m_text);
}

void DomCDATA::accept(Archive& archive) const {
    archive.beginCData();
    archive.writeString(m_text);
    archive.endCData();
}

void DomComment::accept(Archive& archive) const {
    archive.writeComment(m_text);
}

// ---- Dom --------------------------------------------------------------------

Dom::Dom() {
    m_container.append(new DomRoot);
}

void Dom::reset() {
    m_container.clear();
    m_container.append(new DomRoot);
}

DomCursor Dom::cursor() {
    DomCursor c;
    c.reset(*this);
    return c;
}

DomElement* Dom::documentElement() {
    for (DomNode* child = documentNode().firstChild(); child; child = child->nextSibling())
        if (DomElement* element = child->asElement()) return element;
    return nullptr;
}

XmlParseResult Dom::parse(Dom& document, const String& text) {
    XmlFormat format;
    return format.parse(document, text);
}

// ---- paths ------------------------------------------------------------------

namespace {

template <bool Create>
DomElement* followPath(DomNode* start, const String& path) {
    if (!start) return nullptr;
    StringList parts;
    String::split(parts, path, L'/', false);
    DomNode* node = start;
    for (const String& part : parts) {
        DomComposite* composite = node->asComposite();
        if (!composite) return nullptr;
        DomElement* next = composite->firstChildElement(part);
        if (!next) {
            if constexpr (!Create) return nullptr;
            next = static_cast<DomElement*>(composite->append(new DomElement(part)));
        }
        node = next;
    }
    return node->asElement();
}

}  // namespace

DomElement* findElement(DomNode* start, const String& path) {
    return followPath<false>(start, path);
}

DomElement* findOrCreateElement(DomNode* start, const String& path) {
    return followPath<true>(start, path);
}

// ---- DomCursor --------------------------------------------------------------

void DomCursor::reset(Dom& document) {
    m_levels.clear();
    m_levels.push_back(Level{&document.container(), document.container().firstChild(), {}});
    m_current = 0;
}

DomNode* DomCursor::currentNode() const {
    return m_current < 0 ? nullptr : m_levels[static_cast<std::size_t>(m_current)].position;
}

DomNode* DomCursor::parentNode() const {
    return m_current <= 0 ? nullptr : m_levels[static_cast<std::size_t>(m_current - 1)].position;
}

bool DomCursor::isValid() const {
    if (m_current < 0) return false;
    if (m_current == 0) return true;
    return m_levels[static_cast<std::size_t>(m_current)].position != nullptr;
}

void DomCursor::dropDeeperLevels() {
    if (m_current >= 0) m_levels.resize(static_cast<std::size_t>(m_current) + 1);
}

void DomCursor::push(DomComposite* composite, DomNode* position) {
    dropDeeperLevels();
    m_levels.push_back(Level{composite, position, {}});
    ++m_current;
}

void DomCursor::leave() {
    if (m_current <= 0) return;
    dropDeeperLevels();
    --m_current;
}

void DomCursor::descendFirst() {
    DomNode* node = currentNode();
    if (!node) return;
    // A leaf gets an empty level, so that the cursor stands at an end rather
    // than staying on the leaf.
    DomComposite* composite = node->asComposite();
    push(composite, composite ? composite->firstChild() : nullptr);
}

void DomCursor::descendLast() {
    DomNode* node = currentNode();
    DomComposite* composite = node ? node->asComposite() : nullptr;
    if (!composite || !composite->hasChildren()) return;
    push(composite, composite->lastChild());
}

void DomCursor::next() {
    if (m_current >= 0 && m_levels.size() > static_cast<std::size_t>(m_current) + 1) {
        ++m_current;
        Level& level = m_levels[static_cast<std::size_t>(m_current)];
        if (level.position) level.position = level.position->nextSibling();
        return;
    }
    descendFirst();
}

DomNode* DomCursor::findFrom(DomNode* first, const String& name) const {
    for (DomNode* node = first; node; node = node->nextSibling()) {
        const DomElement* element = node->asElement();
        if (element && element->name() == name) return node;
    }
    return nullptr;
}

bool DomCursor::findNext(const String& name) {
    if (m_current < 0) return false;
    Level& level = m_levels[static_cast<std::size_t>(m_current)];
    for (auto& entry : level.names) {
        if (entry.first == name) {
            DomNode* found = entry.second ? findFrom(entry.second->nextSibling(), name) : nullptr;
            entry.second = found;
            level.position = found;
            return found != nullptr;
        }
    }
    DomNode* found = level.composite ? findFrom(level.composite->firstChild(), name) : nullptr;
    if (found) level.names.emplace_back(name, found);
    level.position = found;
    return found != nullptr;
}

bool DomCursor::enter(const String& name) {
    if (m_current < 0) return false;
    if (m_levels.size() > static_cast<std::size_t>(m_current) + 1) {
        ++m_current;
    } else {
        if (!currentNode()) return false;
        descendFirst();
    }
    return findNext(name);
}

bool DomCursor::enterFirst(const String& name) {
    if (!currentNode()) return false;
    descendFirst();
    return findNext(name);
}

bool DomCursor::enterOrCreate(const String& name) {
    if (!currentNode()) return false;
    descendFirst();
    return findNext(name) || appendElement(name);
}

bool DomCursor::appendElement(const String& name) {
    if (m_current < 0) return false;
    Level& level = m_levels[static_cast<std::size_t>(m_current)];
    if (!level.composite) return false;
    DomNode* node = level.composite->append(new DomElement(name));
    level.position = node;
    for (auto& entry : level.names) {
        if (entry.first == name) {
            entry.second = node;
            return true;
        }
    }
    level.names.emplace_back(name, node);
    return true;
}

bool DomCursor::appendChild(DomNode* node) {
    DomNode* current = currentNode();
    DomComposite* composite = current ? current->asComposite() : nullptr;
    if (!composite) {
        delete node;
        return false;
    }
    composite->append(node);
    push(composite, node);
    return true;
}

bool DomCursor::hasChildElement(const String& name) const {
    DomNode* node = currentNode();
    DomComposite* composite = node ? node->asComposite() : nullptr;
    return composite && composite->firstChildElement(name) != nullptr;
}

bool DomCursor::hasAttribute(const String& name) const {
    DomNode* node = currentNode();
    DomElement* element = node ? node->asElement() : nullptr;
    return element && element->hasAttribute(name);
}

bool DomCursor::writeAttribute(const String& name, const char* text) {
    DomNode* node = currentNode();
    DomElement* element = node ? node->asElement() : nullptr;
    if (!element) return false;
    element->setAttribute(name, String(text));
    return true;
}

}  // namespace vorn

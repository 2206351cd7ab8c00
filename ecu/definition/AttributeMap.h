#pragma once
// The free-form attributes of a definition object: key and value texts in
// the order of their keys, one value per key. Nearly every object has none
// or one, and a definition repeats a handful of keys over thousands of
// objects: the one pair lies in the object itself (an array holds more),
// and a key's text is shared by the objects that name it, so that reading
// an object makes no pair and no key of its own, and writing one finds the
// key's characters in the cache.

#include "framework/core/String.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorncom {

// An attribute key: an immutable text that copies share.
class AttributeKey {
public:
    AttributeKey() = default;
    explicit AttributeKey(const vorn::String& text) : m_text(std::make_shared<const vorn::String>(text)) {}
    // The key of that text, shared with the key the calling thread made
    // last when that has the same text.
    static AttributeKey shared(const vorn::String& text);

    const vorn::String& text() const;
    operator const vorn::String&() const { return text(); }
    const wchar_t* wc_str() const { return text().wc_str(); }

    friend bool operator==(const AttributeKey& a, const AttributeKey& b) {
        return a.m_text == b.m_text || a.text() == b.text();
    }

private:
    std::shared_ptr<const vorn::String> m_text;
};

class AttributeMap {
public:
    using value_type = std::pair<AttributeKey, vorn::String>;
    using const_iterator = const value_type*;
    using iterator = const_iterator;
    using size_type = std::size_t;

    bool empty() const { return !m_one && m_many.empty(); }
    std::size_t size() const { return m_one ? 1 : m_many.size(); }
    const_iterator begin() const { return m_one ? &*m_one : m_many.data(); }
    const_iterator end() const { return begin() + size(); }

    // The pair of the key; end() when there is none.
    const_iterator find(const vorn::String& key) const;
    std::size_t count(const vorn::String& key) const { return find(key) == end() ? 0 : 1; }
    // The key's value becomes value; a new key is added in its place.
    void set(const AttributeKey& key, const vorn::String& value);
    void clear() {
        m_one.reset();
        m_many.clear();
    }

    friend bool operator==(const AttributeMap& a, const AttributeMap& b) {
        if (a.size() != b.size()) return false;
        for (const_iterator i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (!(i->first == j->first) || i->second != j->second) return false;
        return true;
    }

private:
    // The single pair, or (when it is empty) every pair in key order.
    std::optional<value_type> m_one;
    std::vector<value_type> m_many;
};

}  // namespace vorncom

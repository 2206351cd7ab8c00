#include "ecu/definition/AttributeMap.h"

#include "framework/core/Archive.h"

#include <algorithm>

namespace vorncom {

AttributeKey AttributeKey::shared(const vorn::String& text) {
    thread_local AttributeKey last;
    if (!last.m_text || *last.m_text != text) last = AttributeKey(text);
    return last;
}

const vorn::String& AttributeKey::text() const { return m_text ? *m_text : vorn::sharedEmptyString(); }

AttributeMap::const_iterator AttributeMap::find(const vorn::String& key) const {
    const const_iterator first = begin(), last = end();
    const const_iterator at = std::lower_bound(
        first, last, key, [](const value_type& pair, const vorn::String& k) { return pair.first.text() < k; });
    return at != last && !(key < at->first.text()) ? at : last;
}

void AttributeMap::set(const AttributeKey& key, const vorn::String& value) {
    if (empty()) {
        m_one.emplace(key, value);
        return;
    }
    if (m_one) {
        if (m_one->first.text() == key.text()) {
            m_one->second = value;
            return;
        }
        m_many.reserve(2);
        m_many.push_back(std::move(*m_one));
        m_one.reset();
    }
    const auto at = std::lower_bound(m_many.begin(), m_many.end(), key.text(), [](const value_type& pair, const vorn::String& k) {
        return pair.first.text() < k;
    });
    if (at != m_many.end() && !(key.text() < at->first.text()))
        at->second = value;
    else
        m_many.emplace(at, key, value);
}

}  // namespace vorncom

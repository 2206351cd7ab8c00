/*
 * Stores attribute values as eight raw bytes plus a text, and keeps an object's attributes in a
 * list that starts in a fixed array and moves to a vector when it outgrows it. Setting a value
 * searches by definition pointer and appends on a miss, while reading goes by name. Once moved, a
 * list stays in the vector, and every access first checks which of the two holds the entries.
 */
#include "app/base/intlog/CanDatabaseRecords.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace qvcore {

// Copies the bytes without converting them, so the caller must check kind first: a stored double
// read here gives its bit pattern.
int64_t CanDbAttributeValue::integer() const {
    int64_t v;
    std::memcpy(&v, number, sizeof v);
    return v;
}

double CanDbAttributeValue::real() const {
    double v;
    std::memcpy(&v, number, sizeof v);
    return v;
}

// Leaves kind alone; whoever fills a value in place sets kind as well.
void CanDbAttributeValue::setInteger(int64_t value) { std::memcpy(number, &value, sizeof value); }

void CanDbAttributeValue::setReal(double value) { std::memcpy(number, &value, sizeof value); }

// Compares addresses, so two definitions with equal names get separate entries.
CanDbAttributeList::Entry* CanDbAttributeList::findEntry(const CanDbAttributeDefinition* definition) {
    Entry* const first = m_spilled ? m_more.data() : m_inline.data();
    Entry* const last = first + (m_spilled ? m_more.size() : m_count);
    for (Entry* entry = first; entry != last; ++entry)
        if (entry->definition == definition) return entry;
    return nullptr;
}

void CanDbAttributeList::spill(std::size_t count) {
    // Room for at least the present entries means the loop below never reallocates.
    m_more.reserve(std::max(count, m_count));
    for (std::size_t i = 0; i < m_count; ++i) {
        m_more.push_back(std::move(m_inline[i]));
        // Clears the moved-from place, so no old definition pointer stays behind.
        m_inline[i] = Entry();
    }
    m_count = 0;
    m_spilled = true;
}

CanDbAttributeList::Entry& CanDbAttributeList::append(const CanDbAttributeDefinition* definition) {
    // The sixth entry triggers the move, with room for ten. No duplicate check is made here;
    // callers search first.
    if (!m_spilled && m_count == kInline) spill(2 * kInline);
    Entry& entry = m_spilled ? m_more.emplace_back() : m_inline[m_count++];
    entry.definition = definition;
    return entry;
}

void CanDbAttributeList::reserve(std::size_t count) {
    if (m_spilled)
        m_more.reserve(count);
    else if (count > kInline)
        spill(count);
}

// The reference holds only until the next append or reserve, either of which can move the entries.
CanDbAttributeValue& CanDbAttributeList::valueFor(const CanDbAttributeDefinition* definition) {
    if (Entry* entry = findEntry(definition)) return entry->value;
    return append(definition).value;
}

void CanDbAttributeList::set(const CanDbAttributeDefinition* definition, const CanDbAttributeValue& value) {
    if (Entry* entry = findEntry(definition)) {
        entry->value = value;
        return;
    }
    append(definition).value = value;
}

void CanDbAttributeList::set(const CanDbAttributeDefinition* definition, CanDbAttributeValue&& value) {
    if (Entry* entry = findEntry(definition)) {
        entry->value = std::move(value);
        return;
    }
    append(definition).value = std::move(value);
}

std::optional<CanDbAttributeValue> CanDbAttributeList::find(const std::string& name) const {
    for (const Entry& entry : entries())
        if (entry.definition != nullptr && entry.definition->name == name) return entry.value;
    return std::nullopt;
}

}  // namespace qvcore

namespace qvcore {

bool CanDbAttributeList::flag(const std::string& name) const {
    const std::optional<CanDbAttributeValue> value = find(name);
    if (!value) return false;
    switch (value->kind) {
    case CanDbAttributeValue::Integer:
        return value->integer() != 0;
    case CanDbAttributeValue::Float:
        return value->real() != 0.0;
    // Text must match as a whole: "TRUE" counts, but "2" does not, though the integer 2 does.
    default: {
        std::string text = value->text;
        // The unsigned char parameter matters: tolower is undefined for negative values other than
        // EOF.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text == "1" || text == "true";
    }
    }
}

}  // namespace qvcore

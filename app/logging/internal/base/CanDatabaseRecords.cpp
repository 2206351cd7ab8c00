/*
 * Holds attribute values and the lists that carry them. A number sits as raw bytes shared by the
 * integer and real accessors, so the value's kind decides which one to call. Lists are written by
 * definition pointer but read by definition name, and flag() builds on find().
 */
#include "app/logging/internal/base/CanDatabaseRecords.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace qvcore {

// Copies the bits without converting them: a value stored by setReal() does not come back here as
// the same number.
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

void CanDbAttributeValue::setInteger(int64_t value) { std::memcpy(number, &value, sizeof value); }

void CanDbAttributeValue::setReal(double value) { std::memcpy(number, &value, sizeof value); }

// Replacing in place keeps one entry per definition and leaves the list in order of first setting.
void CanDbAttributeList::set(const CanDbAttributeDefinition* definition, const CanDbAttributeValue& value) {
    for (Entry& entry : m_entries) {
        if (entry.definition == definition) {
            entry.value = value;
            return;
        }
    }
    m_entries.push_back({definition, value});
}

void CanDbAttributeList::set(const CanDbAttributeDefinition* definition, CanDbAttributeValue&& value) {
    for (Entry& entry : m_entries) {
        if (entry.definition == definition) {
            entry.value = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(definition, std::move(value));
}

std::optional<CanDbAttributeValue> CanDbAttributeList::find(const std::string& name) const {
    for (const Entry& entry : m_entries)
        if (entry.definition != nullptr && entry.definition->name == name) return entry.value;
    return std::nullopt;
}

}  // namespace qvcore

namespace qvcore {

// A missing attribute counts as false. Text is compared whole after lowering its case, so "TRUE"
// is true but "yes" is not.
bool CanDbAttributeList::flag(const std::string& name) const {
    const std::optional<CanDbAttributeValue> value = find(name);
    if (!value) return false;
    switch (value->kind) {
    case CanDbAttributeValue::Integer:
        return value->integer() != 0;
    case CanDbAttributeValue::Float:
        return value->real() != 0.0;
    default: {
        std::string text = value->text;
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text == "1" || text == "true";
    }
    }
}

}  // namespace qvcore

#include "app/logging/internal/base/CanDatabaseRecords.h"

#include <cstring>

namespace qvcore {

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

void CanDbAttributeList::set(const CanDbAttributeDefinition* definition, const CanDbAttributeValue& value) {
    for (Entry& entry : m_entries) {
        if (entry.definition == definition) {
            entry.value = value;
            return;
        }
    }
    m_entries.push_back({definition, value});
}

std::optional<CanDbAttributeValue> CanDbAttributeList::find(const std::string& name) const {
    for (const Entry& entry : m_entries)
        if (entry.definition != nullptr && entry.definition->name == name) return entry.value;
    return std::nullopt;
}

}  // namespace qvcore

#pragma once
// A property value chosen from a fixed list of (text, value) pairs, offered
// in the list's own order (EnumPolicy sorts by text).

#include "framework/core/FromString.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorn {

// A value chosen from a fixed list of (text, value) entries, offered in
// the list's order; a value the list lacks shows as its number.
template <class I>
struct StringMapPolicy : PropertyPolicy {
    std::vector<std::pair<String, I>> entries;
    I defaultValue{};

    StringMapPolicy() = default;
    StringMapPolicy(std::vector<std::pair<String, I>> entries, I defaultValue, int saveMode = SaveIfChanged)
        : PropertyPolicy(saveMode), entries(std::move(entries)), defaultValue(defaultValue) {}

    String toText(I value) const {
        for (const auto& entry : entries)
            if (entry.second == value) return entry.first;
        return Variant(static_cast<int64_t>(value)).toString();
    }
    bool parseText(const String& text, I& out) const {
        for (const auto& entry : entries)
            if (entry.first == text) {
                out = entry.second;
                return true;
            }
        bool ok = false;
        const I parsed = fromString<I>(text, &ok);
        if (ok) out = parsed;
        return ok;
    }
    Variant toVariant(I value) const { return Variant(static_cast<int64_t>(value)); }
    bool fromVariant(const Variant& value, I& out) const {
        if (value.type() == Variant::Null || value.type() == Variant::Empty) return false;
        out = static_cast<I>(value.toInt64());
        return true;
    }
    bool isDefaultValue(I value) const { return value == defaultValue; }
    void describeEditor(PropertyEditorRequest& request) const {
        request.kind = PropertyEditorKind::EnumCombo;
        for (const auto& entry : entries) request.choices.emplace_back(entry.first, static_cast<int64_t>(entry.second));
    }
};

}  // namespace vorn

#pragma once
// Enumerations as property values: the (value, text) table of an
// enumeration, the process-wide registry of tables, and the policies that
// show a value by its text in a combo box.

#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace vorn {

// The (value, text) table of one enumeration and its default value.
template <class E>
class EnumTable {
public:
    void add(E value, const String& text) { m_entries.emplace_back(value, text); }
    void setDefault(E value) { m_default = value; }
    E defaultValue() const { return m_default; }
    const std::vector<std::pair<E, String>>& entries() const { return m_entries; }

    // The empty text when unregistered.
    String text(E value) const {
        for (const auto& entry : m_entries)
            if (entry.first == value) return entry.second;
        return String();
    }
    // The default value for an unknown text.
    E parse(const String& text) const {
        for (const auto& entry : m_entries)
            if (entry.second == text) return entry.first;
        return m_default;
    }
    // The same, a name in another case matching too (the exact name first).
    E parseIgnoringCase(const String& text) const {
        for (const auto& entry : m_entries)
            if (entry.second == text) return entry.first;
        const String lowered = toLower(text);
        for (const auto& entry : m_entries)
            if (toLower(entry.second) == lowered) return entry.first;
        return m_default;
    }
    // Translated texts with their values, in the order of the untranslated texts.
    std::vector<std::pair<String, int64_t>> choices() const;

private:
    std::vector<std::pair<E, String>> m_entries;
    E m_default{};
};

String translatePropertyText(const String& text);

template <class E>
std::vector<std::pair<String, int64_t>> EnumTable<E>::choices() const {
    std::vector<std::pair<E, String>> sorted = m_entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::pair<String, int64_t>> out;
    for (const auto& entry : sorted) out.emplace_back(translatePropertyText(entry.second), static_cast<int64_t>(entry.first));
    return out;
}

// One process-wide table per enumeration, created on first use. An
// enumeration registers its texts by specialising instance().
template <class E>
class EnumRegistry {
public:
    static EnumTable<E>& instance() {
        static EnumTable<E> table;
        return table;
    }
};

enum YesNoDefault : int { YesNoDefaultNo = 0, YesNoDefaultYes = 1, YesNoDefaultDefault = 2 };

template <>
EnumTable<YesNoDefault>& EnumRegistry<YesNoDefault>::instance();

enum ModelSortMode : int;
template <>
EnumTable<ModelSortMode>& EnumRegistry<ModelSortMode>::instance();

template <class E, class Table>
struct EnumPolicyBase : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(E value) const { return table().text(value); }
    bool parseText(const String& text, E& out) const {
        out = table().parse(text);
        return true;
    }
    Variant toVariant(E value) const { return Variant(static_cast<int64_t>(value)); }
    bool fromVariant(const Variant& value, E& out) const {
        if (value.type() == Variant::Null || value.type() == Variant::Empty) return false;
        out = static_cast<E>(value.toInt64());
        return true;
    }
    void describeEditor(PropertyEditorRequest& request) const {
        request.kind = PropertyEditorKind::EnumCombo;
        request.choices = table().choices();
    }

private:
    const EnumTable<E>& table() const { return static_cast<const Table&>(*this).enumTable(); }
};

template <class E>
struct EnumPolicy : EnumPolicyBase<E, EnumPolicy<E>> {
    using EnumPolicyBase<E, EnumPolicy<E>>::EnumPolicyBase;
    const EnumTable<E>& enumTable() const { return EnumRegistry<E>::instance(); }
};

template <class E>
struct EnumLocalPolicy : EnumPolicyBase<E, EnumLocalPolicy<E>> {
    EnumTable<E> localTable;

    EnumLocalPolicy() = default;
    explicit EnumLocalPolicy(EnumTable<E> table, int saveMode = PropertyPolicy::SaveIfChanged)
        : localTable(std::move(table)) {
        this->saveMode = saveMode;
    }
    const EnumTable<E>& enumTable() const { return localTable; }
};

}  // namespace vorn

#pragma once
// Texts for numbers through an ordered list of points or half-open ranges,
// each with its text, and an error text for values that match nothing.
// Enumerations build one from their entries; log channel descriptions keep
// one to show values as text. Shared by reference count.

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <vector>

namespace Corvane5 {
class Item;
}

namespace vorn {
class Archive;
}

namespace vorncom {

class FunctionString : public vorn::RCObject {
public:
    struct Entry {
        Var a;
        // Undefined for a single point.
        Var b;
        vorn::String text;
    };

    FunctionString() = default;
    FunctionString(const FunctionString& other)
        : vorn::RCObject(), m_entries(other.m_entries), m_rangeMode(other.m_rangeMode), m_errorText(other.m_errorText) {}

    // In range mode the first matching point or range; otherwise the nearest
    // point (ties to the lower one; nothing beyond the last point).
    vorn::String textFor(const Var& x) const;
    // Takes the entries over and sorts them by a.
    void setEntries(std::vector<Entry> entries);
    void sortEntries();
    const std::vector<Entry>& entries() const { return m_entries; }
    bool rangeMode() const { return m_rangeMode; }
    void setRangeMode(bool on) { m_rangeMode = on; }
    const vorn::String& errorText() const { return m_errorText; }
    void setErrorText(const vorn::String& text) { m_errorText = text; }

    // The archive form: element "error_text", then one element "map" per
    // entry holding the typed pairs "a" and "b" and the element "text".
    // Loading replaces the entries by those read, in file order.
    void serialize(vorn::Archive& archive);

    // The tree-store form: the error text as value 1027 (deleted when
    // empty) and one child of type 108 per entry, replacing those there.
    void writeStore(Corvane5::Item& item) const;
    // Replaces the entries by the children of type 108, then sorts them.
    void readStore(const Corvane5::Item& item);

private:
    static void transferEntry(vorn::Archive& archive, Entry& entry);

    std::vector<Entry> m_entries;
    bool m_rangeMode = false;
    vorn::String m_errorText;
};

}  // namespace vorncom

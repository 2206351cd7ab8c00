#pragma once
// The definition item that names the values of ECU objects: entries, each a
// text with a single value or a half-open value range [value, rangeEnd),
// tried in definition order. Enumerated objects refer to one by index and
// ask it for texts, values, limits and steps.

#include "ecu/definition/FunctionString.h"
#include "ecu/definition/LogValueTable.h"
#include "ecu/definition/VynItem.h"

#include <vector>

namespace vorncom {

class Enumeration : public VynItem {
public:
    struct Entry {
        vorn::String text;
        Var value;
        // Undefined for a single-value entry; else the exclusive range end.
        Var rangeEnd;
    };

    explicit Enumeration(Vyn* definition = nullptr);
    Enumeration(const Enumeration& other) = default;

    using MetaObject::getRaw;
    using MetaObject::setRaw;

    // ---- own operations ----
    void addEntry(const vorn::String& text, const Var& value);
    void addRange(const vorn::String& text, const Var& value, const Var& rangeEnd);
    const std::vector<Entry>& entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }
    bool isInvalidIndex(int i) const { return i < 0 || i >= count(); }
    // The entry's text; the invalid text for an invalid index.
    const vorn::String& textAt(int i) const;
    // The entry's value; for an invalid index the first entry's value, or an
    // undefined Var when there are no entries.
    Var valueAt(int i) const;
    // The first entry that matches; -1 for none.
    int indexOf(const Var& value) const;
    // The first entry whose text equals the text exactly; -1 for none.
    int indexOfText(const vorn::String& text) const;
    void texts(std::vector<vorn::String>& out) const;
    // The longest entry text when one is longer than text; otherwise "-".
    void longestText(vorn::String& text) const;
    // The equivalent function string: one entry per entry in order; a
    // non-empty invalid text becomes its error text.
    vorn::RCPtr<FunctionString> toFunctionString() const;
    const vorn::String& invalidText() const { return m_invalidText; }
    void setInvalidText(const vorn::String& text) { m_invalidText = text; }

    // ---- MetaObject / VynItem operations ----
    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new Enumeration(*this); }
    Enumeration* asEnumeration() override { return this; }
    // Steps through the entries, clamped to the first and last; a value not
    // in the list gives the first entry's value.
    Var stepRaw(const Var& raw, int n, const SiteIndex& site, ICalibration* cal) const override;
    Var realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const override { return raw; }
    Var rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const override { return real; }
    void rawToText(vorn::String& out, const Var& raw, const SiteIndex& site, int mode,
                   ICalibration* cal) const override;
    Var textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const override;
    void rawLimits(Var* lower, Var* upper, const SiteIndex& site, ICalibration* cal) const override;
    void realLimits(Var* lower, Var* upper, const SiteIndex& site, int mode, ICalibration* cal) const override;
    // The first entry's type; int32 without entries.
    DataType dataType(ICalibration* cal = nullptr) const override;
    // The smallest entry value; undefined without entries.
    Var minimum(ICalibration* cal = nullptr) const override;
    // The greatest entry's range end when it has one, else its value.
    Var maximum(ICalibration* cal = nullptr) const override;
    // An unnamed enumeration in a definition is named "Enumeration n" (its
    // index + 1) on first use, and keeps that name.
    vorn::String name(ICalibration* cal = nullptr) const override;
    int objectId() const override { return kObjEnumeration; }

    // The entries as the value table of a log channel: sorted by the value's
    // payload read as unsigned 64 bits, greatest first; floating values
    // give their value truncated toward zero. Range ends are left out.
    LogValueTable valueTable() const;

private:
    static constexpr int kObjEnumeration = 14;
    std::vector<Entry> m_entries;
    vorn::String m_invalidText = vorn::String(L"-");
};

}  // namespace vorncom

#include "ecu/definition/Enumeration.h"

#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"

#include <algorithm>
#include <cmath>

namespace vorncom {

namespace {
const TypeDisplayNameRegistrar<Enumeration> enumerationDisplayName("Enumeration");
}

Enumeration::Enumeration(Vyn* definition) : VynItem(definition) {}

int Enumeration::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<Enumeration>*>(&visitor)) return target->visit(*this);
    return VynItem::accept(visitor);
}

void Enumeration::addEntry(const vorn::String& text, const Var& value) { m_entries.push_back({text, value, Var()}); }

void Enumeration::addRange(const vorn::String& text, const Var& value, const Var& rangeEnd) {
    m_entries.push_back({text, value, rangeEnd});
}

const vorn::String& Enumeration::textAt(int i) const {
    return isInvalidIndex(i) ? m_invalidText : m_entries[std::size_t(i)].text;
}

Var Enumeration::valueAt(int i) const {
    if (m_entries.empty()) return Var();
    return isInvalidIndex(i) ? m_entries.front().value : m_entries[std::size_t(i)].value;
}

int Enumeration::indexOf(const Var& value) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.rangeEnd.isUndefined() ? value == e.value : (value >= e.value && value < e.rangeEnd))
            return static_cast<int>(i);
    }
    return -1;
}

int Enumeration::indexOfText(const vorn::String& text) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].text == text) return static_cast<int>(i);
    return -1;
}

void Enumeration::texts(std::vector<vorn::String>& out) const {
    out.clear();
    for (const Entry& e : m_entries) out.push_back(e.text);
}

void Enumeration::longestText(vorn::String& text) const {
    const Entry* longest = nullptr;
    for (const Entry& e : m_entries)
        if (e.text.length() > text.length() && (!longest || e.text.length() > longest->text.length())) longest = &e;
    text = longest ? longest->text : vorn::String(L"-");
}

vorn::RCPtr<FunctionString> Enumeration::toFunctionString() const {
    vorn::RCPtr<FunctionString> result(new FunctionString);
    std::vector<FunctionString::Entry> rows;
    for (const Entry& e : m_entries) rows.push_back({e.value, e.rangeEnd, e.text});
    result->setEntries(std::move(rows));
    if (!m_invalidText.isEmpty()) result->setErrorText(m_invalidText);
    return result;
}

Var Enumeration::stepRaw(const Var& raw, int n, const SiteIndex&, ICalibration*) const {
    const int i = indexOf(raw);
    if (i < 0) return valueAt(0);
    const long long target = std::clamp<long long>(static_cast<long long>(i) + n, 0, count() - 1);
    return valueAt(static_cast<int>(target));
}

void Enumeration::rawToText(vorn::String& out, const Var& raw, const SiteIndex&, int, ICalibration*) const {
    out = textAt(indexOf(raw));
}

Var Enumeration::textToRaw(const vorn::String& text, const SiteIndex&, bool* ok, ICalibration*) const {
    int i = indexOfText(text);
    if (ok) *ok = i >= 0;
    if (i < 0) i = 0;
    return valueAt(i);
}

void Enumeration::rawLimits(Var* lower, Var* upper, const SiteIndex& site, ICalibration* cal) const {
    if (lower) *lower = rawFromReal(minimum(cal), site, cal);
    if (upper) *upper = rawFromReal(maximum(cal), site, cal);
}

void Enumeration::realLimits(Var* lower, Var* upper, const SiteIndex&, int, ICalibration* cal) const {
    if (lower) *lower = minimum(cal);
    if (upper) *upper = maximum(cal);
}

DataType Enumeration::dataType(ICalibration*) const {
    return m_entries.empty() ? kTypeInt32 : m_entries.front().value.type();
}

Var Enumeration::minimum(ICalibration*) const {
    const Entry* best = nullptr;
    for (const Entry& e : m_entries)
        if (!best || e.value < best->value) best = &e;
    return best ? best->value : Var();
}

Var Enumeration::maximum(ICalibration*) const {
    const Entry* best = nullptr;
    for (const Entry& e : m_entries)
        if (!best || e.value > best->value) best = &e;
    if (!best) return Var();
    return best->rangeEnd.isDefined() ? best->rangeEnd : best->value;
}

vorn::String Enumeration::name(ICalibration*) const {
    if (!plainName().isEmpty() || vynIndex() < 0) return plainName();
    // The generated name is kept, so later calls see a stored name.
    const vorn::String generated = vorn::String(L"Enumeration %1").arg(vynIndex() + 1);
    const_cast<Enumeration*>(this)->setName(generated);
    return plainName();
}

LogValueTable Enumeration::valueTable() const {
    std::vector<const Entry*> sorted;
    for (const Entry& e : m_entries) sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry* a, const Entry* b) { return a->value.payload() > b->value.payload(); });
    LogValueTable table;
    table.flag = true;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const Var& v = sorted[i]->value;
        uint64_t value = v.payload();
        if (v.type() == kTypeDouble || v.type() == kTypeFloat) {
            const double d = std::trunc(v.toDouble());
            // Out of range (negative, too large, NaN) stays within uint64_t.
            value = d >= 0 && d < 18446744073709551616.0 ? uint64_t(d) : 0;
        }
        table.rows.push_back({uint16_t(i), value, sorted[i]->text});
    }
    return table;
}

}  // namespace vorncom

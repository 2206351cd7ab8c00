#include "ecu/definition/FunctionString.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/Archive.h"

#include <algorithm>
#include <cmath>

namespace vorncom {

vorn::String FunctionString::textFor(const Var& x) const {
    if (m_entries.empty()) return m_errorText;
    if (m_rangeMode) {
        for (const Entry& e : m_entries) {
            // An entry without an end is a point, like one whose end equals it.
            if (e.b.isUndefined() || e.a == e.b) {
                if (std::llround(roundHalfAwayFromZero(x.toDouble())) ==
                    std::llround(roundHalfAwayFromZero(e.a.toDouble())))
                    return e.text;
            } else if (e.a <= x && x < e.b) {
                return e.text;
            }
        }
        return m_errorText;
    }
    if (m_entries.front().a == x) return m_entries.front().text;
    const double v = x.toDouble();
    const bool belowFirst = m_entries.front().a > x;
    for (std::size_t i = 1; i < m_entries.size(); ++i) {
        const double g = m_entries[i - 1].a.toDouble();
        const double l = m_entries[i].a.toDouble();
        if (v <= l || (belowFirst && v >= l))
            return (v - g) / (l - g) <= 0.5 ? m_entries[i - 1].text : m_entries[i].text;
    }
    return m_errorText;
}

void FunctionString::setEntries(std::vector<Entry> entries) {
    m_entries = std::move(entries);
    sortEntries();
}

void FunctionString::sortEntries() {
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& l, const Entry& r) { return l.a < r.a; });
}

namespace {

constexpr uint16_t kTidFunctionStringEntry = 108;
constexpr int kVidEntryKey16 = 1025;
constexpr int kVidEntryKey = 1026;
constexpr int kVidText = 1027;
constexpr int kVidEntryEnd = 1031;

}  // namespace

void FunctionString::writeStore(Corvane5::Item& item) const {
    item.setUtf16OrDelete(kVidText, m_errorText);
    item.deleteChildren(kTidFunctionStringEntry);
    for (const Entry& e : m_entries) {
        Corvane5::Item child = item.appendChild(kTidFunctionStringEntry);
        child.setValue<uint16_t>(kVidEntryKey16, static_cast<uint16_t>(e.a.convertedTo(kTypeUInt16).payload()));
        child.setValue<double>(kVidEntryKey, e.a.toDouble());
        if (e.b.isDefined())
            child.setValue<double>(kVidEntryEnd, e.b.toDouble());
        else
            child.deleteValue(kVidEntryEnd);
        child.setUtf16(kVidText, e.text);
    }
}

void FunctionString::serialize(vorn::Archive& archive) {
    {
        vorn::ArchiveElement element(archive, L"error_text");
        if (element.entered()) vorn::Archive::transferValue(archive, m_errorText);
    }
    if (archive.isLoading()) {
        std::vector<Entry> read;
        vorn::ArchiveElementIterator it(archive, vorn::String(L"map"));
        while (it.next()) {
            Entry entry{Var(0.0), Var(), vorn::String()};
            transferEntry(archive, entry);
            read.push_back(std::move(entry));
        }
        m_entries = std::move(read);
        return;
    }
    for (Entry& entry : m_entries) {
        vorn::ArchiveElement element(archive, L"map");
        transferEntry(archive, entry);
    }
}

void FunctionString::transferEntry(vorn::Archive& archive, Entry& entry) {
    Var::serializeTypedPair(archive, L"a", entry.a, kTypeDouble);
    Var::serializeTypedPair(archive, L"b", entry.b, kTypeDouble);
    vorn::ArchiveElement text(archive, L"text");
    if (text.entered()) vorn::Archive::transferValue(archive, entry.text);
}

void FunctionString::readStore(const Corvane5::Item& item) {
    bool found = false;
    const vorn::String error = item.getUtf16(kVidText, &found);
    m_errorText = found ? error : vorn::String();
    m_entries.clear();
    const uint16_t n = item.childCount(kTidFunctionStringEntry);
    for (uint16_t i = 0; i < n; ++i) {
        const Corvane5::Item child = item.child(kTidFunctionStringEntry, i);
        Entry e;
        double key = 0.0;
        uint16_t key16 = 0;
        if (child.getValue<double>(kVidEntryKey, &key))
            e.a = Var(key);
        else if (child.getValue<uint16_t>(kVidEntryKey16, &key16))
            e.a = Var(key16);
        else
            e.a = Var(0.0);
        double end = 0.0;
        if (child.getValue<double>(kVidEntryEnd, &end)) e.b = Var(end);
        e.text = child.getUtf16(kVidText);
        m_entries.push_back(std::move(e));
    }
    sortEntries();
}

}  // namespace vorncom

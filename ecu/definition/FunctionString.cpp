#include "ecu/definition/FunctionString.h"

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

}  // namespace vorncom

#include "framework/services/text/StatusTextList.h"

#include "framework/core/Exception.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vorn {

void StatusTextList::setEntries(std::vector<Entry> list) {
    m_entries = std::move(list);
    sortEntries();
}

void StatusTextList::addEntry(const Entry& entry) {
    m_entries.push_back(entry);
    sortEntries();
}

void StatusTextList::sortEntries() {
    m_sorted = m_entries;
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const Entry& a, const Entry& b) { return a.code < b.code; });
}

}  // namespace vorn

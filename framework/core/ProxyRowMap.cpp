#include "framework/core/ProxyRowMap.h"

#include <algorithm>
#include <cstddef>

namespace vorn {

void ProxyRowMap::clear() {
    m_rows.clear();
    m_position.clear();
}

void ProxyRowMap::rebuild(int sourceCount) {
    const int n = std::max(0, sourceCount);
    m_position.assign(static_cast<std::size_t>(n), -1);
    const int shown = count();
    for (int i = 0; i < shown; ++i) {
        const int row = m_rows[static_cast<std::size_t>(i)];
        if (row >= 0 && row < n) m_position[static_cast<std::size_t>(row)] = i;
    }
}

void ProxyRowMap::insertSourceRows(int first, int count) {
    if (count < 1 || first < 0 || first > sourceCount()) return;
    for (int& row : m_rows)
        if (row >= first) row += count;
    // Proxy rows do not move, so the inverse only gains unshown entries.
    m_position.insert(m_position.begin() + first, static_cast<std::size_t>(count), -1);
}

void ProxyRowMap::removeSourceRows(int first, int count) {
    if (count < 1) return;
    const int n = sourceCount();
    const int end = std::min(n, first + count);
    first = std::max(0, first);
    if (first >= end) return;
    const int removed = end - first;
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [first, end](int row) { return row >= first && row < end; }),
                 m_rows.end());
    for (int& row : m_rows)
        if (row >= end) row -= removed;
    rebuild(n - removed);
}

bool ProxyRowMap::insertRow(int proxyRow, int sourceRow) {
    if (proxyRow < 0 || proxyRow > count() || sourceRow < 0 || sourceRow >= sourceCount()) return false;
    if (m_position[static_cast<std::size_t>(sourceRow)] >= 0) return false;
    m_rows.insert(m_rows.begin() + proxyRow, sourceRow);
    const int shown = count();
    for (int i = proxyRow; i < shown; ++i) {
        const int row = m_rows[static_cast<std::size_t>(i)];
        if (row >= 0 && row < sourceCount()) m_position[static_cast<std::size_t>(row)] = i;
    }
    return true;
}

bool ProxyRowMap::removeRow(int proxyRow) {
    if (proxyRow < 0 || proxyRow >= count()) return false;
    const int row = m_rows[static_cast<std::size_t>(proxyRow)];
    if (row >= 0 && row < sourceCount()) m_position[static_cast<std::size_t>(row)] = -1;
    m_rows.erase(m_rows.begin() + proxyRow);
    const int shown = count();
    for (int i = proxyRow; i < shown; ++i) {
        const int moved = m_rows[static_cast<std::size_t>(i)];
        if (moved >= 0 && moved < sourceCount()) m_position[static_cast<std::size_t>(moved)] = i;
    }
    return true;
}

}  // namespace vorn

/*
 * Keeps a proxy's row order and its inverse in step while rows are shown, hidden, added or
 * removed. For a shown source row r at proxy row i, m_rows[i] is r and m_position[r] is i; unshown
 * source rows hold -1. Edits patch the stretch of the inverse they disturb, while rebuild
 * recomputes it whole after a caller has filled the order directly. The inverse's size is also the
 * source row count, so rebuild or insertSourceRows must grow it before insertRow can accept
 * anything.
 */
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
    // Everything starts as unshown. Should the order name a source row twice, the later proxy row
    // wins.
    m_position.assign(static_cast<std::size_t>(n), -1);
    const int shown = count();
    for (int i = 0; i < shown; ++i) {
        const int row = m_rows[static_cast<std::size_t>(i)];
        if (row >= 0 && row < n) m_position[static_cast<std::size_t>(row)] = i;
    }
}

// With order {2, 0, 1} and inverse {1, 2, 0}, one row inserted at 1 gives order {3, 0, 2} and
// inverse {1, -1, 2, 0}.
void ProxyRowMap::insertSourceRows(int first, int count) {
    if (count < 1 || first < 0 || first > sourceCount()) return;
    // Without a branch, so that the pass over a large order vectorises.
    for (int& row : m_rows) row += row >= first ? count : 0;
    // Proxy rows do not move, so the inverse only gains unshown entries.
    m_position.insert(m_position.begin() + first, static_cast<std::size_t>(count), -1);
}

void ProxyRowMap::removeSourceRows(int first, int count) {
    if (count < 1) return;
    const int n = sourceCount();
    // The end is worked out before first is clamped, so a negative first shortens the range: first
    // -1 with count 3 removes rows 0 and 1.
    const int end = std::min(n, first + count);
    first = std::max(0, first);
    if (first >= end) return;
    const int removed = end - first;
    // One pass drops the removed rows and renumbers those after them; proxy
    // rows before the first dropped one keep their places.
    const int shown = this->count();
    int kept = 0;
    int firstMoved = shown;
    for (int i = 0; i < shown; ++i) {
        int row = m_rows[static_cast<std::size_t>(i)];
        if (row >= first && row < end) {
            if (firstMoved == shown) firstMoved = i;
            continue;
        }
        if (row >= end) row -= removed;
        // Writing in place is possible because kept never passes i.
        m_rows[static_cast<std::size_t>(kept++)] = row;
    }
    m_rows.resize(static_cast<std::size_t>(kept));
    m_position.erase(m_position.begin() + first, m_position.begin() + end);
    // Removing source row 1 from order {3, 1, 0, 2} leaves {2, 0, 1}, and positions are rewritten
    // from proxy row 1 on. When no shown row was dropped, firstMoved lies past the end and nothing
    // is rewritten.
    rowsReordered(firstMoved, kept - 1);
}

// Positions are written but never reset to -1, so the range must still hold the same source rows
// as before. Bringing in a different source row needs rebuild.
void ProxyRowMap::rowsReordered(int first, int last) {
    const int sources = sourceCount();
    for (int i = std::max(0, first); i <= last && i < count(); ++i) {
        const int row = m_rows[static_cast<std::size_t>(i)];
        if (row >= 0 && row < sources) m_position[static_cast<std::size_t>(row)] = i;
    }
}

bool ProxyRowMap::insertRow(int proxyRow, int sourceRow) {
    if (proxyRow < 0 || proxyRow > count() || sourceRow < 0 || sourceRow >= sourceCount()) return false;
    // A second entry for a shown row would leave the inverse able to name just one of them.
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
    // The position is cleared before the erase, while the entry still tells which source row it
    // belongs to.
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

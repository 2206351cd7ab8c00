#pragma once
// The row mapping of a proxy that shows some or all of the top-level rows
// of a flat source in an order of its own: the source row shown at each
// proxy row, and the inverse (source row -> proxy row, -1 for a row not
// shown), so that mapping either way costs no search. The hide and sort
// proxies fill it; what they show and in which order is theirs to decide.

#include <cstddef>
#include <vector>

namespace vorn {

class ProxyRowMap {
public:
    // The source row at the proxy row; -1 out of range.
    int toSource(int proxyRow) const {
        return proxyRow >= 0 && proxyRow < count() ? m_rows[static_cast<std::size_t>(proxyRow)] : -1;
    }
    // The proxy row of the source row; -1 when it is not shown or out of range.
    int fromSource(int sourceRow) const {
        return sourceRow >= 0 && sourceRow < sourceCount() ? m_position[static_cast<std::size_t>(sourceRow)] : -1;
    }

    // Proxy rows.
    int count() const { return static_cast<int>(m_rows.size()); }
    // Rows of the source the inverse was built for.
    int sourceCount() const { return static_cast<int>(m_position.size()); }
    // The source row shown at each proxy row.
    const std::vector<int>& rows() const { return m_rows; }
    // For a caller that fills or reorders the shown rows in place; it calls
    // rebuild afterwards.
    std::vector<int>& rows() { return m_rows; }

    void clear();
    // Recomputes the inverse for a source of sourceCount rows. Entries
    // outside [0, sourceCount) stay in rows() but map back from nothing.
    void rebuild(int sourceCount);

    // The source gained count rows at first: shown rows at or after it are
    // renumbered, and the new rows are not shown until inserted. Nothing
    // happens for a first outside [0, sourceCount()] or a count below 1.
    void insertSourceRows(int first, int count);
    // The source lost rows [first, first + count) (cut to the source's
    // rows): they leave the proxy and the shown rows after them are
    // renumbered.
    void removeSourceRows(int first, int count);
    // For a caller that rearranged the entries of rows() from first to last
    // among themselves: brings the inverse of those proxy rows up to date.
    void rowsReordered(int first, int last);
    // Shows the source row at the proxy row (proxyRow == count() appends);
    // the rows from there on move down one. False, and nothing changed, for
    // a place or row out of range or a row already shown.
    bool insertRow(int proxyRow, int sourceRow);
    // Stops showing what the proxy row shows; the rows after it move up one.
    // False for a row out of range.
    bool removeRow(int proxyRow);

private:
    std::vector<int> m_rows;
    std::vector<int> m_position;
};

}  // namespace vorn

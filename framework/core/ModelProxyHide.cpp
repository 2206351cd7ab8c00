/*
 * Rows are chosen here without copying item data: the hiding proxy keeps a row map in both
 * directions, and the index list keeps the indexes themselves with a sorted lookup beside them.
 * The proxy runs its filter over the whole source again when rows or data change. The index list
 * raises no change when refilled, so build fills it first and then notifies. Build takes its
 * candidates from a fully expanded tree over the source, so nested items count too, and chooseBest
 * ranks the rows of the model it is handed.
 */
#include "framework/core/ModelProxyHide.h"

#include "framework/core/ModelProxyTree.h"

#include <algorithm>
#include <climits>

namespace vorn {

// ---- ModelProxyHide --------------------------------------------------------

void ModelProxyHide::setHidingEnabled(bool enabled) {
    // The explicit notification is needed because rebuild returns early when hiding is off and
    // would announce nothing.
    m_hidingEnabled = enabled;
    rebuild();
    notifyAllChanged();
}

// With five source rows and a filter that rejects 1 and 3, the visible rows are 0, 2, 4: proxy row
// 1 maps to source row 2, and source row 3 maps to -1.
void ModelProxyHide::rebuild() {
    Model* source = sourceModel();
    if (!source) {
        m_rows.clear();
        return;
    }
    if (!isHiding()) return;
    std::vector<int>& visible = m_rows.rows();
    // The swap keeps the old list for the comparison below and hands its predecessor's storage to
    // the new one, so repeated rebuilds seldom allocate.
    m_previousRows.swap(visible);
    visible.clear();
    const int n = std::max(0, source->rowCount(rootIndex()));
    for (int row = 0; row < n; ++row)
        if (!hideFilter(source, row)) visible.push_back(row);
    // The map is completed before the notification, since a listener may map rows at once.
    m_rows.rebuild(n);
    if (m_rows.rows() != m_previousRows) notifyAllChanged();
}

// Works for proxy indexes as well as source ones, because index hands out the source's own indexes
// below the top level. Without a source nothing is top-level.
bool ModelProxyHide::isTopLevel(const ModelIndex& index) const {
    Model* source = sourceModel();
    return source && source->parent(index) == rootIndex();
}

int ModelProxyHide::rowCount(const ModelIndex& parent) const {
    if (!isHiding()) return ModelProxy::rowCount(parent);
    if (!sourceModel()) return 0;
    return m_rows.count();
}

ModelIndex ModelProxyHide::index(int row, int column, const ModelIndex& parent) const {
    Model* source = sourceModel();
    if (!isHiding()) return source ? source->index(row, column, parent) : ModelIndex(row, column);
    // Top-level indexes carry the proxy's own row numbers, which mapToSource translates; deeper
    // ones need no translation.
    if (parent == rootIndex() || !source) return ModelIndex(row, column);
    return source->index(row, column, parent);
}

ModelIndex ModelProxyHide::mapToSource(const ModelIndex& index) const {
    if (!isHiding() || index.isInvalid()) return index;
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    if (!isTopLevel(index)) return index;
    return source->index(m_rows.toSource(index.row()), index.column(), rootIndex());
}

ModelIndex ModelProxyHide::mapFromSource(const ModelIndex& index) const {
    if (!isHiding() || index.isInvalid()) return index;
    if (!isTopLevel(index)) return index;
    const int position = m_rows.fromSource(index.row());
    // A hidden row is not presented: the invalid index, never a header cell.
    return position < 0 ? invalidIndex() : ModelIndex(position, index.column());
}

// The source first brings the index down from the root to its own numbering, and only then can the
// row map be applied.
ModelIndex ModelProxyHide::mapFromRoot(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    return mapFromSource(source->mapFromRoot(index));
}

ModelSelection ModelProxyHide::mapSelectionFromRoot(const ModelSelection& selection) const {
    return mapSelectionFromRootThroughSource(selection, isHiding());
}

// Rows are translated to the source here, and the source takes them on to the root. With the
// visible rows 0, 2, 4, a selected row 1 becomes source row 2, and row 3 is dropped as out of
// range. Negative rows have no entry in the map and are passed on unchanged.
ModelSelection ModelProxyHide::mapSelectionToRoot(const ModelSelection& selection) const {
    Model* source = sourceModel();
    if (!source) return selection;
    if (!isHiding()) return source->mapSelectionToRoot(selection);
    const int count = m_rows.count();
    ModelSelection toSource;
    for (const ModelIndex& index : selection) {
        const int row = index.row();
        if (row >= count) continue;
        if (row < 0)
            toSource.add(index);
        else
            toSource.add(ModelIndex(m_rows.toSource(row), index.column()));
    }
    return source->mapSelectionToRoot(toSource);
}

void ModelProxyHide::notifySourceModelChanged(Model* source) {
    rebuild();
    ModelProxy::notifySourceModelChanged(source);
}

// A source range cannot be forwarded while hiding, because some or all of its rows may be hidden
// and the visible ones have other numbers. The rebuild is therefore presented as a layout change.
void ModelProxyHide::onRowsChanged(const ModelIndex& parent, int first, int last, bool inserted) {
    if (!m_hidingEnabled || !sourceModel()) {
        if (inserted)
            rowsInserted(parent, first, last);
        else
            rowsRemoved(parent, first, last);
        return;
    }
    // Raised before the rebuild, while the old row numbers still hold.
    layoutAboutToChange();
    rebuild();
    layoutChanged();
    notifyAllChanged();
}

void ModelProxyHide::onSourceRowsInserted(const ModelIndex& parent, int first, int last) {
    onRowsChanged(parent, first, last, true);
}

void ModelProxyHide::onSourceRowsRemoved(const ModelIndex& parent, int first, int last) {
    onRowsChanged(parent, first, last, false);
}

void ModelProxyHide::onSourceColumnsInserted(const ModelIndex& parent, int first, int last) {
    columnsInserted(mapFromSource(parent), first, last);
}

void ModelProxyHide::onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) {
    columnsRemoved(mapFromSource(parent), first, last);
}

// New data can change the filter's verdict on a row, so the filter runs again before the base
// class handles the change.
void ModelProxyHide::onSourceDataChanged(const ModelSelection& changed, const Model* model) {
    rebuild();
    ModelProxy::onSourceDataChanged(changed, model);
}

// ---- ModelProxyIndexList ---------------------------------------------------

void ModelProxyIndexList::setSourceModel(Model* source) {
    m_entries.clear();
    m_lookup.clear();
    m_source = source;
}

// The array must not lie inside the list's own entries, which assign overwrites. A negative count
// is taken as zero, and zero allows a null pointer.
void ModelProxyIndexList::setIndexes(const ModelIndex* indexes, int count) {
    m_entries.assign(indexes, indexes + std::max(0, count));
    m_lookup.clear();
    m_lookup.reserve(m_entries.size());
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i)
        m_lookup.emplace_back(key(m_entries[static_cast<std::size_t>(i)]), i);
    // Pairs sort by key and then by position, so among equal entries the lowest position comes
    // first.
    std::sort(m_lookup.begin(), m_lookup.end());
}

int ModelProxyIndexList::rowCount(const ModelIndex&) const { return static_cast<int>(m_entries.size()); }

ModelIndex ModelProxyIndexList::mapToSource(const ModelIndex& index) const {
    if (!m_source.get()) return invalidIndex();
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(m_entries.size())) return invalidIndex();
    return m_entries[static_cast<std::size_t>(row)];
}

// The key holds only row and column, so items under different parents can share it: row 2, column
// 0 is 0x200000000 under each of them. The loop therefore walks the run of equal keys and compares
// whole indexes.
ModelIndex ModelProxyIndexList::mapFromSource(const ModelIndex& index) const {
    if (index.isInvalid()) return index;
    const uint64_t wanted = key(index);
    // INT_MIN sorts before every position, so the search lands on the first pair with the wanted
    // key.
    for (auto it = std::lower_bound(m_lookup.begin(), m_lookup.end(), std::make_pair(wanted, INT_MIN));
         it != m_lookup.end() && it->first == wanted; ++it)
        if (m_entries[static_cast<std::size_t>(it->second)] == index) return ModelIndex(it->second, index.column());
    return invalidIndex();
}

void ModelProxyIndexList::clear() {
    m_entries.clear();
    m_lookup.clear();
}

ModelIndex ModelProxyIndexList::mapToRoot(const ModelIndex& index) const {
    Model* source = m_source.get();
    if (!source) return invalidIndex();
    const ModelIndex mapped = mapToSource(index);
    return mapped.isInvalid() ? invalidIndex() : source->mapToRoot(mapped);
}

ModelIndex ModelProxyIndexList::mapFromRoot(const ModelIndex& index) const {
    Model* source = m_source.get();
    if (!source) return invalidIndex();
    return mapFromSource(source->mapFromRoot(index));
}

// Without a source the result is empty, not the selection unmapped.
ModelSelection ModelProxyIndexList::mapSelectionToRoot(const ModelSelection& selection) const {
    ModelSelection result;
    if (!m_source.get()) return result;
    for (const ModelIndex& index : selection) result.add(mapToRoot(index));
    return result;
}

ModelSelection ModelProxyIndexList::mapSelectionFromRoot(const ModelSelection& selection) const {
    ModelSelection result;
    if (!m_source.get()) return result;
    for (const ModelIndex& index : selection) result.add(mapFromRoot(index));
    return result;
}

// ---- Auto-complete list ------------------------------------------------------

namespace gui::wx {

// Constructor and destructor are defined here because the header only declares ModelProxyTree, and
// the unique_ptr needs the complete type to delete it.
AutoCompleteList::AutoCompleteList() = default;
AutoCompleteList::~AutoCompleteList() = default;

// Unless a matcher is set, the typed text must already be lower-case: only the item's text is
// lowered here, so "Bo" would never match "Boost".
bool AutoCompleteList::build(Model* source, const String& typed) {
    if (listingMode == ListMatching && typed.empty()) return false;
    m_list.setSourceModel(source);
    // The tree is kept between calls and expanded again only for another source, which spares a
    // full expansion at each build.
    if (!m_tree) {
        m_tree = std::make_unique<ModelProxyTree>();
        m_tree->setSourceModel(source);
        m_tree->expandAll(true);
    } else if (m_tree->sourceModel() != source) {
        m_tree->setSourceModel(source);
        m_tree->expandAll(true);
    }
    const bool matchAll = listingMode == ListAll || (listingMode == ListAllWhenEmpty && typed.empty());
    std::vector<ModelIndex> found;
    const int rows = m_tree->rowCount(rootIndex());
    for (int row = 0; row < rows; ++row) {
        const ModelIndex flat(row, 0);
        ModelIndex item = m_tree->mapToRoot(flat);
        // Exclusion comes first and holds even when everything is to be listed.
        if (exclude && exclude(item)) continue;
        if (!matchAll) {
            bool matches;
            if (matcher) {
                matches = matcher(item, typed);
            } else {
                const String text = m_tree->text(flat, DisplayRole).Lower();
                // The typed text may stand anywhere in the item, and items without text are left
                // out.
                matches = !text.empty() && text.find(typed) != String::npos;
            }
            if (!matches) continue;
        }
        found.push_back(std::move(item));
    }
    m_list.setIndexes(found.data(), static_cast<int>(found.size()));
    m_list.notifyAllChanged();
    return true;
}

// Compares characters exactly, so case counts: "boost" and "bolt" share 2, and an empty string
// gives 0.
int AutoCompleteList::commonPrefixLength(const String& a, const String& b) {
    const std::size_t n = std::min(a.length(), b.length());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return static_cast<int>(i);
}

// Counts the insertions, deletions and substitutions that turn one text into the other, with one
// row of the table in memory. After round i, row[j] is the distance between the first i characters
// of a and the first j of b. "boat" to "boost" is 2: one substitution and one insertion. If either
// text is empty, the result is the other's length.
int AutoCompleteList::editDistance(const String& a, const String& b) {
    const std::size_t n = a.length();
    const std::size_t m = b.length();
    std::vector<int> row(m + 1);
    for (std::size_t j = 0; j <= m; ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            // Saved before it is overwritten, as it is the diagonal of the next column.
            const int above = row[j];
            const int substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[m];
}

int AutoCompleteList::chooseBest(const Model& rows, const String& typed, int currentRow) const {
    const int count = rows.rowCount(rootIndex());
    if (count <= 0) return -1;
    auto lowerText = [&rows](int row) { return rows.text(rows.index(row, 0, rootIndex()), DisplayRole).Lower(); };
    // The current row plays no part in this mode, and the strict comparison keeps the first of
    // equal distances: for "bolt", the rows "boat" and "belt" are both 1 away and "boat" is
    // chosen.
    if (choiceMode == ChooseNearest) {
        int choice = -1;
        int best = 0;
        for (int row = 0; row < count; ++row) {
            const int distance = editDistance(lowerText(row), typed);
            if (choice < 0 || distance < best) {
                choice = row;
                best = distance;
            }
        }
        return choice;
    }
    int choice = -1;
    int best = 0;
    // The current row sets the prefix length that others have to reach. An empty text on either
    // side gives it no such start.
    if (currentRow >= 0 && currentRow < count) {
        const String current = lowerText(currentRow);
        if (!current.empty() && !typed.empty()) {
            choice = currentRow;
            best = commonPrefixLength(current, typed);
        }
    }
    bool exact = false;
    const int typedLength = static_cast<int>(typed.length());
    for (int row = 0; row < count; ++row) {
        const String text = lowerText(row);
        // An exact match beats any prefix and ends the prefix comparison, but the scan goes on, so
        // the last of several equal rows is chosen.
        if (text == typed) {
            choice = row;
            exact = true;
            continue;
        }
        if (exact) continue;
        const int prefix = commonPrefixLength(text, typed);
        // A later row wins a tie as long as both texts are longer than the best prefix. For "box",
        // "boat" sets best to 2 and "bolt" then replaces it, since 3 > 2 and 2 >= 2. For "bo",
        // "boat" already matches all 2 characters, so "bolt" cannot. With best still 0, even a row
        // with no common prefix is taken.
        if (std::min(static_cast<int>(text.length()), typedLength) > best && prefix >= best) {
            choice = row;
            best = prefix;
        }
    }
    return choice;
}

}  // namespace gui::wx

}  // namespace vorn

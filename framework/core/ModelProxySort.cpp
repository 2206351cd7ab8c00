#include "framework/core/ModelProxySort.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/Settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cwctype>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn {

void ModelProxySort::invalidateAll() {
    markAllChanged();
    m_orderValid = false;
}

void ModelProxySort::setSort(int column, ModelSortMode mode) {
    m_sortColumn = column;
    m_sortMode = mode;
    invalidateAll();
    notifyAllChanged();
}

void ModelProxySort::setSortColumn(int column) {
    m_sortColumn = column;
    invalidateAll();
    notifyAllChanged();
}

void ModelProxySort::setSortMode(ModelSortMode mode) {
    m_sortMode = mode;
    invalidateAll();
    notifyAllChanged();
}

void ModelProxySort::setSortPolicy(ModelSortPolicy* policy) {
    m_sortPolicy = policy;
    // The policy's order need not be ours: without it, everything is placed
    // again at the next update.
    markAllChanged();
}

String ModelProxySort::sortState() const {
    try {
        ArchiveXml archive(Archive::Save);
        int column = m_sortColumn;
        int mode = m_sortMode;
        {
            ArchiveElement sorting(archive, L"sorting");
            archiveIntAttribute(archive, L"col", column);
            archiveIntAttribute(archive, L"mode", mode);
        }
        String text;
        archive.toString(text, false);
        return text;
    } catch (const std::exception&) {
        return String();
    }
}

void ModelProxySort::setSortState(const String& text) {
    int column = 0;
    int mode = 0;
    try {
        ArchiveXml archive(Archive::Load);
        archive.fromString(text);
        ArchiveElement sorting(archive, L"sorting");
        if (!sorting) return;
        const bool haveColumn = archiveIntAttribute(archive, L"col", column);
        const bool haveMode = archiveIntAttribute(archive, L"mode", mode);
        if (!haveColumn || !haveMode) return;
    } catch (const std::exception&) {
        return;
    }
    // A mode outside the three known ones would sort nothing sensible.
    if (mode < SortNone || mode > SortDescending) return;
    if (column == m_sortColumn && mode == m_sortMode) return;
    setSort(column, static_cast<ModelSortMode>(mode));
}

std::shared_ptr<SettingsProperty> ModelProxySort::stateSetting(const String& name) {
    GuardedPtr<ModelProxySort> self(this);
    return std::make_shared<SettingsPropertyLambda>(
        name,
        [self]() {
            ModelProxySort* proxy = self.get();
            return proxy ? Variant(proxy->sortState()) : Variant(String());
        },
        [self](const Variant& value) {
            ModelProxySort* proxy = self.get();
            bool ok = false;
            const String text = value.toString(&ok);
            if (proxy && ok) proxy->setSortState(text);
        });
}

// ---- Mapping -------------------------------------------------------------

// Whether the proxy's own sort puts row a before row b: the source's
// comparison of the two rows in the sort column, negative for ascending,
// positive for descending.
class ModelProxySort::Comparison {
public:
    Comparison(Model* source, int column, bool ascending) : source(source), column(column), ascending(ascending) {}

    bool operator()(int a, int b) const {
        const int c = source->compare(source->index(a, column, root), source->index(b, column, root));
        return ascending ? c < 0 : c > 0;
    }

    const ModelIndex& root = rootIndex();
    Model* const source;
    const int column;
    const bool ascending;
};

void ModelProxySort::rebuild() const {
    Model* source = sourceModel();
    if (!source) {
        m_rows.clear();
        m_orderedCount = 0;
        m_changedRows.clear();
        m_allChanged = true;
        return;
    }
    if (m_sortMode == SortNone) return;
    const int n = std::max(0, source->rowCount(rootIndex()));
    if (n != m_rows.count()) alignToRowCount(n);
    if (m_sortPolicy) {
        m_sortPolicy->sort(source, m_rows.rows(), m_sortColumn, m_sortMode);
        m_rows.rebuild(m_rows.count());
    } else {
        // Keeps the inverse of the order up to date as it goes.
        sortOwn(Comparison(source, m_sortColumn, m_sortMode == SortAscending));
    }
    m_orderedCount = m_rows.count();
    m_changedRows.clear();
    m_allChanged = false;
    m_orderValid = true;
}

void ModelProxySort::sortOwn(const Comparison& goesBefore) const {
    const int count = m_rows.count();
    std::vector<int> positions;
    const bool checked = m_allChanged;
    if (m_allChanged) {
        // Every row may have moved; commonly none did (a whole-model change
        // after a single insertion), and checking the ordered part costs one
        // comparison per row, far less than a sort.
        if (!orderedPartHolds(goesBefore)) {
            sortAll(goesBefore);
            return;
        }
    } else {
        for (int row : m_changedRows) {
            const int position = m_rows.fromSource(row);
            if (position >= 0 && position < m_orderedCount) positions.push_back(position);
        }
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    }
    for (int position = m_orderedCount; position < count; ++position) positions.push_back(position);
    if (positions.empty()) return;
    // Binary insertion costs about log2(count) comparisons a row and a pass
    // over the order; sorting everything about one comparison per entry
    // when the cached keys hold.
    int log2 = 1;
    while ((1 << log2) < count) ++log2;
    if (static_cast<int64_t>(positions.size()) * (log2 + 2) <= count && placeRows(goesBefore, positions, !checked))
        return;
    sortAll(goesBefore);
}

void ModelProxySort::alignToRowCount(int rows) const {
    std::vector<int>& order = m_rows.rows();
    const int count = static_cast<int>(order.size());
    if (rows > count) {
        order.reserve(static_cast<std::size_t>(rows));
        for (int i = count; i < rows; ++i) order.push_back(i);
    } else {
        int kept = 0;
        int keptOrdered = 0;
        for (int i = 0; i < count; ++i) {
            const int row = order[static_cast<std::size_t>(i)];
            if (row >= rows) continue;
            order[static_cast<std::size_t>(kept++)] = row;
            if (i < m_orderedCount) ++keptOrdered;
        }
        order.resize(static_cast<std::size_t>(kept));
        m_orderedCount = keptOrdered;
    }
    m_rows.rebuild(static_cast<int>(order.size()));
    markAllChanged();
}

bool ModelProxySort::orderedPartHolds(const Comparison& goesBefore) const {
    const std::vector<int>& order = m_rows.rows();
    for (int i = 1; i < m_orderedCount; ++i)
        if (goesBefore(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i - 1)])) return false;
    return true;
}

// The result equals a stable sort of the whole order: the entries that stay
// are in order among themselves, and each moving row goes after the staying
// rows that go before it, before those that it goes before, and among equal
// ones by its place in the order before the update. False, and the order
// untouched, when the staying entries turn out not to be in order.
bool ModelProxySort::placeRows(const Comparison& goesBefore, const std::vector<int>& positions,
                              bool checkNeighbours) const {
    std::vector<int>& order = m_rows.rows();
    const int count = static_cast<int>(order.size());
    const int movingCount = static_cast<int>(positions.size());
    const int stayingCount = count - movingCount;
    // The staying entries by their index among themselves: for a few moving
    // rows read in place, skipping the moving positions; for more, copied
    // out once.
    const bool few = movingCount <= 32;
    std::vector<int> stayingCopy;
    if (!few) {
        stayingCopy.reserve(static_cast<std::size_t>(stayingCount));
        std::size_t next = 0;
        for (int i = 0; i < count; ++i) {
            if (next < positions.size() && positions[next] == i)
                ++next;
            else
                stayingCopy.push_back(order[static_cast<std::size_t>(i)]);
        }
    }
    auto stayingAt = [&](int j) {
        if (!few) return stayingCopy[static_cast<std::size_t>(j)];
        int skipped = 0;
        for (int p : positions) {
            if (p > j + skipped) break;
            ++skipped;
        }
        return order[static_cast<std::size_t>(j + skipped)];
    };

    struct Moving {
        int row;
        int staying;  // staying entries that stood before it
    };
    std::vector<Moving> moving;
    moving.reserve(positions.size());
    for (int m = 0; m < movingCount; ++m)
        moving.push_back({order[static_cast<std::size_t>(positions[static_cast<std::size_t>(m)])],
                          positions[static_cast<std::size_t>(m)] - m});
    // Among themselves the moving rows keep their earlier order when equal.
    std::stable_sort(moving.begin(), moving.end(),
                     [&goesBefore](const Moving& a, const Moving& b) { return goesBefore(a.row, b.row); });

    // A row whose value changed but has not been announced yet stands in
    // the wrong place, and a search that looks at it would place rows
    // wrongly too. Every entry the search looks at must be in order with its
    // neighbours; a row is then placed between two such entries, which keeps
    // it in order once the late row is announced and moved.
    auto inOrderAround = [&](int j) {
        const int row = stayingAt(j);
        if (j > 0 && goesBefore(row, stayingAt(j - 1))) return false;
        return j + 1 >= stayingCount || !goesBefore(stayingAt(j + 1), row);
    };
    std::vector<int> placeOf(moving.size());
    for (std::size_t m = 0; m < moving.size(); ++m) {
        const Moving& row = moving[m];
        // Whether the staying entry j goes before the moving row.
        auto before = [&](int j) {
            const int other = stayingAt(j);
            if (goesBefore(other, row.row)) return true;
            if (goesBefore(row.row, other)) return false;
            return j < row.staying;
        };
        int low = 0;
        int high = stayingCount;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (checkNeighbours && !inOrderAround(middle)) return false;
            if (before(middle))
                low = middle + 1;
            else
                high = middle;
        }
        // Never before the row placed ahead of it, whatever an inconsistent
        // comparison says, so that the merge below stays a permutation.
        placeOf[m] = m > 0 ? std::max(low, placeOf[m - 1]) : low;
    }

    // Only the entries between the first and the last place that changes
    // are rewritten, and only their inverse brought up to date.
    int first = positions.front();
    int last = positions.back();
    for (int m = 0; m < movingCount; ++m) {
        first = std::min(first, placeOf[static_cast<std::size_t>(m)] + m);
        last = std::max(last, placeOf[static_cast<std::size_t>(m)] + m);
    }
    std::vector<int> segment;
    segment.reserve(static_cast<std::size_t>(last - first + 1));
    // No moving position lies before first, so the staying entry at index
    // first among the staying ones is the first staying entry from there.
    int stayingIndex = first;
    int orderIndex = first;
    std::size_t nextPosition = 0;
    auto takeStaying = [&] {
        while (nextPosition < positions.size() && positions[nextPosition] == orderIndex) {
            ++orderIndex;
            ++nextPosition;
        }
        segment.push_back(order[static_cast<std::size_t>(orderIndex++)]);
        ++stayingIndex;
    };
    for (int m = 0; m < movingCount; ++m) {
        while (stayingIndex < placeOf[static_cast<std::size_t>(m)]) takeStaying();
        segment.push_back(moving[static_cast<std::size_t>(m)].row);
    }
    while (static_cast<int>(segment.size()) < last - first + 1) takeStaying();
    std::copy(segment.begin(), segment.end(), order.begin() + first);
    m_rows.rowsReordered(first, last);
    return true;
}

void ModelProxySort::sortAll(const Comparison& goesBefore) const {
    std::vector<int> sorted;
    if (!sortByCachedKeys(goesBefore, sorted)) {
        // Sorted apart and then taken over, so that a comparison that
        // throws leaves the order as it was.
        sorted = m_rows.rows();
        std::stable_sort(sorted.begin(), sorted.end(), goesBefore);
    }
    m_rows.rows().swap(sorted);
    m_rows.rebuild(m_rows.count());
}

namespace {

// A row's sort key as the base model's compare looks at it.
enum class KeyKind { None, Signed, Unsigned, Real, Text, DisplayText };

KeyKind kindOf(const Variant& key) {
    switch (key.type()) {
    case Variant::Null:
    case Variant::Empty: return KeyKind::DisplayText;
    case Variant::Bool:
    case Variant::Int32:
    case Variant::Int64: return KeyKind::Signed;
    case Variant::UInt32:
    case Variant::UInt64: return KeyKind::Unsigned;
    case Variant::Double:
    case Variant::Float: return KeyKind::Real;
    case Variant::String:
    case Variant::Utf8: return KeyKind::Text;
    default: return KeyKind::None;
    }
}

// An entry of a whole sort: the row's key, where the row stood in the order
// before, and the row.
template <class Key>
struct SortEntry {
    Key key;
    int position;
    int row;
};

// The entries of the order's rows, in the order's sequence, the key of row r
// read from keys[r].
template <class Key, class Stored, class KeyOf>
std::vector<SortEntry<Key>> entriesOf(const std::vector<int>& order, const std::vector<Stored>& keys, KeyOf keyOf) {
    const std::size_t n = order.size();
    std::vector<SortEntry<Key>> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The rows are scattered over the keys: asked for ahead, the keys
        // are there when they are read.
        if (i + 16 < n) __builtin_prefetch(&keys[static_cast<std::size_t>(order[i + 16])]);
        const int row = order[i];
        entries[i] = {keyOf(keys[static_cast<std::size_t>(row)]), static_cast<int>(i), row};
    }
    return entries;
}

// Sorted by key, equal keys by position, which is what a stable sort gives.
template <class Key, class Less>
void sortEntries(std::vector<SortEntry<Key>>& entries, bool ascending, Less keyLess) {
    auto less = [ascending, &keyLess](const SortEntry<Key>& a, const SortEntry<Key>& b) {
        if (ascending ? keyLess(a.key, b.key) : keyLess(b.key, a.key)) return true;
        if (ascending ? keyLess(b.key, a.key) : keyLess(a.key, b.key)) return false;
        return a.position < b.position;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), less)) std::sort(entries.begin(), entries.end(), less);
}

// Numbers as unsigned keys whose order is the numbers' order, so that they
// sort by their bytes.
uint64_t orderedBits(int64_t v) { return static_cast<uint64_t>(v) ^ (uint64_t{1} << 63); }
uint64_t orderedBits(uint64_t v) { return v; }
uint64_t orderedBits(double v) {
    // -0 and 0 are equal, so they share a key; NaN never gets here.
    if (v == 0) v = 0;
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}

// A stable radix sort by key, byte by byte from the lowest, skipping the
// bytes that all keys share: the entries come in by position, so equal keys
// stay in that order. Descending sorts the complements.
void radixSort(std::vector<SortEntry<uint64_t>>& entries, bool ascending) {
    const std::size_t n = entries.size();
    if (!ascending)
        for (SortEntry<uint64_t>& e : entries) e.key = ~e.key;
    std::vector<std::array<uint32_t, 256>> counts(8);
    for (const SortEntry<uint64_t>& e : entries)
        for (int byte = 0; byte < 8; ++byte) ++counts[static_cast<std::size_t>(byte)][(e.key >> (8 * byte)) & 0xFF];
    std::vector<SortEntry<uint64_t>> buffer(n);
    for (int byte = 0; byte < 8; ++byte) {
        std::array<uint32_t, 256>& count = counts[static_cast<std::size_t>(byte)];
        if (count[(entries[0].key >> (8 * byte)) & 0xFF] == n) continue;
        uint32_t next = 0;
        for (uint32_t& c : count) next += std::exchange(c, next);
        for (const SortEntry<uint64_t>& e : entries) buffer[count[(e.key >> (8 * byte)) & 0xFF]++] = e;
        entries.swap(buffer);
    }
    if (!ascending)
        for (SortEntry<uint64_t>& e : entries) e.key = ~e.key;
}

// Each row's key converted by convert; false when a row's key is of
// another kind than the first row's.
template <class Key, class Convert>
bool readKeys(Model* source, int column, int n, KeyKind kind, std::vector<Key>& keys, Convert convert) {
    keys.resize(static_cast<std::size_t>(n));
    const ModelIndex root = rootIndex();
    for (int row = 0; row < n; ++row) {
        const Variant key = source->data(source->index(row, column, root), SortRole);
        if (kindOf(key) != kind) return false;
        if (!convert(key, keys[static_cast<std::size_t>(row)])) return false;
    }
    return true;
}

// The numbers of the rows as keys that sort by their bytes; false as
// readKeys.
template <class Number>
bool readNumberKeys(Model* source, int column, int n, KeyKind kind, std::vector<uint64_t>& keys) {
    return readKeys(source, column, n, kind, keys, [](const Variant& v, uint64_t& k) {
        Number number;
        if constexpr (std::is_same_v<Number, int64_t>)
            number = v.toInt64();
        else if constexpr (std::is_same_v<Number, uint64_t>)
            number = v.toUInt64();
        else
            number = v.toDouble(nullptr);
        // A NaN orders nothing consistently.
        if constexpr (std::is_floating_point_v<Number>)
            if (std::isnan(number)) return false;
        k = orderedBits(number);
        return true;
    });
}

// The source's own comparison has the last word.
template <class Entry, class GoesBefore>
bool confirmedBySource(const GoesBefore& goesBefore, const std::vector<Entry>& entries) {
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const Entry& a = entries[i - 1];
        const Entry& b = entries[i];
        if (goesBefore(b.row, a.row)) return false;
        if (a.position > b.position && !goesBefore(a.row, b.row)) return false;
    }
    return true;
}

}  // namespace

// Comparing through the source costs two virtual lookups and two variants
// per comparison, and the rows it touches lie all over the source. The keys
// are read once instead, in row order, and sorted by the base model's rules
// for them: numbers by their bytes, texts by comparison. The source may
// compare in a way of its own, though, so the result is accepted only when
// the source's comparison confirms it entry by entry: in order, and equal
// neighbours in their earlier order.
bool ModelProxySort::sortByCachedKeys(const Comparison& goesBefore, std::vector<int>& sorted) const {
    const std::vector<int>& order = m_rows.rows();
    const int n = static_cast<int>(order.size());
    if (n < 2) return false;
    for (int row : order)
        if (row < 0 || row >= n) return false;
    Model* source = goesBefore.source;
    const int column = goesBefore.column;
    const bool ascending = goesBefore.ascending;
    const KeyKind kind = kindOf(source->data(source->index(0, column, rootIndex()), SortRole));
    auto take = [&sorted, &goesBefore](const auto& entries) {
        if (!confirmedBySource(goesBefore, entries)) return false;
        sorted.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) sorted[i] = entries[i].row;
        return true;
    };
    switch (kind) {
    case KeyKind::Signed:
    case KeyKind::Unsigned:
    case KeyKind::Real: {
        std::vector<uint64_t> keys;
        const bool read = kind == KeyKind::Signed     ? readNumberKeys<int64_t>(source, column, n, kind, keys)
                          : kind == KeyKind::Unsigned ? readNumberKeys<uint64_t>(source, column, n, kind, keys)
                                                      : readNumberKeys<double>(source, column, n, kind, keys);
        if (!read) return false;
        auto entries = entriesOf<uint64_t>(order, keys, [](const uint64_t& k) { return k; });
        radixSort(entries, ascending);
        return take(entries);
    }
    case KeyKind::Text: {
        std::vector<Variant> keys;
        if (!readKeys(source, column, n, kind, keys, [](const Variant& v, Variant& k) { return k = v, true; }))
            return false;
        auto entries = entriesOf<const Variant*>(order, keys, [](const Variant& k) { return &k; });
        sortEntries(entries, ascending, [](const Variant* a, const Variant* b) { return Variant::compare(*a, *b) < 0; });
        return take(entries);
    }
    case KeyKind::DisplayText: {
        // Without sort keys the base model compares the display texts,
        // ignoring case: each text is lower-cased once here.
        std::vector<char> none;
        if (!readKeys(source, column, n, kind, none, [](const Variant&, char&) { return true; })) return false;
        std::vector<std::wstring> keys(static_cast<std::size_t>(n));
        for (int row = 0; row < n; ++row) {
            const String text = source->text(source->index(row, column, rootIndex()), DisplayRole);
            std::wstring& key = keys[static_cast<std::size_t>(row)];
            key.assign(text.wc_str(), text.wxString::length());
            for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        }
        auto entries =
            entriesOf<const std::wstring*>(order, keys, [](const std::wstring& k) { return &k; });
        sortEntries(entries, ascending, [](const std::wstring* a, const std::wstring* b) { return *a < *b; });
        return take(entries);
    }
    case KeyKind::None: return false;
    }
    return false;
}

const std::vector<int>& ModelProxySort::order() const {
    if (!m_orderValid) rebuild();
    return m_rows.rows();
}

int ModelProxySort::sourceRow(int proxyRow) const {
    if (!m_orderValid) rebuild();
    return m_rows.toSource(proxyRow);
}

int ModelProxySort::rowCount(const ModelIndex& parent) const {
    Model* source = sourceModel();
    if (source && parent == rootIndex()) return source->rowCount(rootIndex());
    return Model::rowCount(parent);
}

int ModelProxySort::columnCount(const ModelIndex& parent) const {
    Model* source = sourceModel();
    if (source && parent == rootIndex()) return source->columnCount(rootIndex());
    return Model::columnCount(parent);
}

ModelIndex ModelProxySort::index(int row, int column, const ModelIndex& parent) const {
    if (isSorting()) return parent == rootIndex() ? ModelIndex(row, column) : invalidIndex();
    Model* source = sourceModel();
    return source ? source->index(row, column, parent) : ModelIndex(row, column);
}

ModelIndex ModelProxySort::mapToSource(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    if (!isSorting() || index.isInvalid()) return index;
    return source->index(sourceRow(index.row()), index.column(), rootIndex());
}

ModelIndex ModelProxySort::mapFromSource(const ModelIndex& index) const {
    if (!isSorting() || index.isInvalid()) return index;
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    if (!m_orderValid) rebuild();
    if (source->parent(index) != rootIndex()) return invalidIndex();
    const int position = m_rows.fromSource(index.row());
    return position < 0 ? invalidIndex() : ModelIndex(position, index.column());
}

ModelIndex ModelProxySort::mapFromRoot(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    return mapFromSource(source->mapFromRoot(index));
}

ModelSelection ModelProxySort::mapSelectionFromRoot(const ModelSelection& selection) const {
    return mapSelectionFromRootThroughSource(selection, isSorting());
}

ModelSelection ModelProxySort::mapSelectionToRoot(const ModelSelection& selection) const {
    Model* source = sourceModel();
    if (!source) return selection;
    if (!isSorting()) return source->mapSelectionToRoot(selection);
    if (!m_orderValid) rebuild();
    const int count = m_rows.count();
    ModelSelection toSource;
    for (const ModelIndex& index : selection) {
        const int row = index.row();
        if (row >= count) continue;
        // Header cells (negative rows) stay header cells.
        if (row < 0)
            toSource.add(index);
        else
            toSource.add(source->index(m_rows.toSource(row), index.column(), rootIndex()));
    }
    return source->mapSelectionToRoot(toSource);
}

void ModelProxySort::notifySourceModelChanged(Model* source) {
    invalidateAll();
    ModelProxy::notifySourceModelChanged(source);
}

// ---- Source signals ------------------------------------------------------

// Between updates the order follows the announced inserts and removals of
// top-level rows, so that the next update needs to place only the rows that
// came or changed. An announcement that does not fit the order (a count that
// does not match, rows under an item) leaves the whole order to be checked.
void ModelProxySort::noteRowsInserted(const ModelIndex& parent, int first, int last) {
    Model* source = sourceModel();
    const int known = m_rows.count();
    const int added = last - first + 1;
    if (!source || !parent.isInvalid() || added < 1 || first < 0 || first > known || m_rows.sourceCount() != known ||
        source->rowCount(rootIndex()) != known + added) {
        markAllChanged();
        return;
    }
    m_rows.insertSourceRows(first, added);
    for (int row = first; row <= last; ++row) m_rows.insertRow(m_rows.count(), row);
    for (int& row : m_changedRows)
        if (row >= first) row += added;
}

void ModelProxySort::noteRowsRemoved(const ModelIndex& parent, int first, int last) {
    Model* source = sourceModel();
    const int known = m_rows.count();
    const int removed = last - first + 1;
    if (!source || !parent.isInvalid() || removed < 1 || first < 0 || last >= known || m_rows.sourceCount() != known ||
        source->rowCount(rootIndex()) != known - removed) {
        markAllChanged();
        return;
    }
    int removedOrdered = 0;
    for (int row = first; row <= last; ++row)
        if (m_rows.fromSource(row) < m_orderedCount) ++removedOrdered;
    m_rows.removeSourceRows(first, removed);
    m_orderedCount -= removedOrdered;
    std::vector<int> kept;
    for (int row : m_changedRows) {
        if (row > last)
            kept.push_back(row - removed);
        else if (row < first)
            kept.push_back(row);
    }
    m_changedRows.swap(kept);
}

void ModelProxySort::noteRowsChanged(const ModelSelection& changed) {
    Model* source = sourceModel();
    if (!source || changed.isEmpty()) {
        markAllChanged();
        return;
    }
    if (m_allChanged) return;
    // Past this many, checking the whole order is the cheaper way.
    const std::size_t most = 64 + static_cast<std::size_t>(m_rows.count()) / 16;
    for (const ModelIndex& index : changed) {
        // A header, or an item below the top level, may stand for anything.
        if (index.row() < 0 || source->parent(index) != rootIndex() || m_changedRows.size() >= most) {
            markAllChanged();
            return;
        }
        m_changedRows.push_back(index.row());
    }
}

void ModelProxySort::onSourceRowsInserted(const ModelIndex& parent, int first, int last) {
    noteRowsInserted(parent, first, last);
    m_orderValid = false;
    if (!isSorting()) {
        rowsInserted(parent, first, last);
        return;
    }
    layoutChanged();
    notifyAllChanged();
}

void ModelProxySort::onSourceRowsRemoved(const ModelIndex& parent, int first, int last) {
    noteRowsRemoved(parent, first, last);
    m_orderValid = false;
    if (!isSorting()) {
        rowsRemoved(parent, first, last);
        return;
    }
    layoutChanged();
    notifyAllChanged();
}

// A column change or a new layout leaves the order standing until the next
// change, which then places every row again.
void ModelProxySort::onSourceColumnsInserted(const ModelIndex& parent, int first, int last) {
    markAllChanged();
    columnsInserted(parent, first, last);
}

void ModelProxySort::onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) {
    markAllChanged();
    columnsRemoved(parent, first, last);
}

void ModelProxySort::onSourceLayoutChanged() {
    markAllChanged();
    ModelProxy::onSourceLayoutChanged();
}

void ModelProxySort::onSourceDataChanged(const ModelSelection& changed, const Model* model) {
    noteRowsChanged(changed);
    m_orderValid = false;
    ModelProxy::onSourceDataChanged(changed, model);
}

}  // namespace vorn

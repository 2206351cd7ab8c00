/*
 * Builds the chain of models an item grid shows and orders its rows, with helpers for item lists,
 * step attributes and layout values. A change of source, sort mode or condensed flag ends in
 * rebuild(), which puts the sort proxy on the source, the fold proxy on top of whatever is in use
 * below it, and hands the topmost model to the grid. The policy registers itself with its own sort
 * proxy, so sort() can use the source and name callback stored by attach(). The free functions
 * share no state with it.
 */
#include "app/base/browser/ItemGridSorting.h"

#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/Archive.h"
#include "framework/core/FromString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Two empty keys go before neither, which keeps this a strict ordering as std::sort requires. The
// empty checks come before the direction is chosen, so descending order does not turn them round.
bool itemKeyGoesBefore(const vorn::String& a, const vorn::String& b, vorn::ModelSortMode mode) {
    if (mode != vorn::SortAscending && mode != vorn::SortDescending) return false;
    if (a.empty()) return false;
    if (b.empty()) return true;
    const int c = a.CmpNoCase(b);
    return mode == vorn::SortAscending ? c < 0 : c > 0;
}

VynItemSortingPolicy::VynItemSortingPolicy() { m_sortProxy.setSortPolicy(this); }

VynItemSortingPolicy::~VynItemSortingPolicy() {
    // The fold proxy may sit on the sort proxy, so it lets go first. The policy pointer refers to
    // this object and must not outlive it.
    m_foldProxy.setSourceModel(nullptr);
    m_sortProxy.setSourceModel(nullptr);
    m_sortProxy.setSortPolicy(nullptr);
}

void VynItemSortingPolicy::attach(ItemGridChainHost* grid, vorn::Model* source, ItemNameOfRow nameOfRow) {
    m_grid = grid;
    m_source = source;
    m_nameOfRow = std::move(nameOfRow);
    rebuild();
}

void VynItemSortingPolicy::setCondensed(bool on) {
    if (on == m_condensed) return;
    m_condensed = on;
    rebuild();
}

void VynItemSortingPolicy::setSortMode(vorn::ModelSortMode mode) {
    if (mode == m_sortMode) return;
    m_sortMode = mode;
    rebuild();
}

void VynItemSortingPolicy::rebuild() {
    if (!m_grid) return;
    ++m_rebuilds;
    // Taken while the old chain still stands; being in terms of the item model, it can be restored
    // on the new chain.
    const vorn::ModelSelection selection = m_grid->itemGridSelection();
    vorn::Model* source = m_source.get();
    vorn::Model* chosen = source;
    if (m_sortMode != vorn::SortNone) {
        m_sortProxy.setSourceModel(source);
        m_sortProxy.setSort(0, m_sortMode);
        if (m_condensed) {
            m_foldProxy.setSourceModel(&m_sortProxy);
            chosen = &m_foldProxy;
        } else {
            chosen = &m_sortProxy;
        }
    } else if (m_condensed) {
        m_foldProxy.setSourceModel(source);
        chosen = &m_foldProxy;
    }
    // Unused proxies are released only after a fold proxy in use has been given its new source.
    if (m_sortMode == vorn::SortNone) m_sortProxy.setSourceModel(nullptr);
    if (!m_condensed) m_foldProxy.setSourceModel(nullptr);
    // The switches may be on without a source; the grid then gets null, not a proxy over nothing.
    if (!source) chosen = nullptr;
    m_shown = chosen;
    m_grid->setItemGridModel(chosen);
    m_grid->restoreItemGridSelection(selection);
}

void VynItemSortingPolicy::sort(const vorn::Model* view, std::vector<int>& order, int column,
                                vorn::ModelSortMode mode) const {
    if (!view || (mode != vorn::SortAscending && mode != vorn::SortDescending)) return;
    const vorn::Model* source = m_source.get();
    m_keys.clear();
    for (int row : order) {
        int sourceRow = row;
        // m_nameOfRow counts rows of the source, so rows of a proxy view are translated first. A
        // negative mapped row gets an empty key and sorts last.
        if (source && view != source) {
            const vorn::ModelIndex mapped = view->mapToModel(view->index(row, column, vorn::rootIndex()), source);
            sourceRow = mapped.row();
        }
        vorn::String key;
        if (column == 0 && m_nameOfRow)
            key = sourceRow >= 0 ? m_nameOfRow(sourceRow) : vorn::String();
        else
            key = view->text(view->index(row, column, vorn::rootIndex()), vorn::DisplayRole);
        m_keys.emplace_back(row, key);
    }
    // Rows 0, 1, 2 named "b", "" and "A" give the order 2, 0, 1 ascending and 0, 2, 1 descending.
    // The sort is not stable, so rows with equal keys may come out either way round.
    std::sort(m_keys.begin(), m_keys.end(),
              [mode](const auto& a, const auto& b) { return itemKeyGoesBefore(a.second, b.second, mode); });
    for (size_t i = 0; i < order.size(); ++i) order[i] = m_keys[i].first;
    m_keys.clear();
}

void sortItemsByName(std::vector<vorncom::VynItem*>& items, vorn::ModelSortMode mode) {
    std::erase(items, nullptr);
    if (mode != vorn::SortAscending && mode != vorn::SortDescending) return;
    // Stable, so items whose names differ only in case keep their given order in both directions.
    std::stable_sort(items.begin(), items.end(), [mode](const vorncom::VynItem* a, const vorncom::VynItem* b) {
        const int c = a->name().CmpNoCase(b->name());
        return mode == vorn::SortAscending ? c < 0 : c > 0;
    });
}

bool readStepIncrement(const vorncom::VynItem& item, const vorn::String& attribute, int& out) {
    const vorn::String text = item.hasAttribute(attribute) ? item.getAttribute(attribute) : vorn::String();
    if (text.empty()) return false;
    bool ok = true;
    const vorn::NumberTextSource numbers = vorncom::definitionNumbers(item.vyn());
    const int value = vorn::fromString<int>(text, &ok, -1);
    if (!ok) return false;
    out = value;
    return true;
}

bool smallIncrement(const vorncom::VynItem& item, int& out) {
    return readStepIncrement(item, vorn::String(L"small_inc"), out);
}

bool largeIncrement(const vorncom::VynItem& item, int& out) {
    return readStepIncrement(item, vorn::String(L"large_inc"), out);
}

void archiveModelIndex(vorn::Archive& archive, vorn::ModelIndex& index) {
    int row = index.row();
    int column = index.column();
    vorn::archiveIntAttribute(archive, L"row", row);
    vorn::archiveIntAttribute(archive, L"col", column);
    // On loading, an absent attribute leaves that half of the index as it was.
    if (archive.isLoading()) index = vorn::ModelIndex(row, column);
}

bool archiveIntByName(vorn::Archive& archive, const vorn::String& name, int& value) {
    return vorn::archiveIntAttribute(archive, name.wc_str(), value);
}

vorn::String writeFixedFloat(float value) {
    // The longest finite float takes 39 digits, a point, 8 decimals and a sign, 49 characters, so
    // 64 bytes hold it with its terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.8f", static_cast<double>(value));
    return vorn::String(buffer);
}

bool archiveFloatByName(vorn::Archive& archive, const vorn::String& name, float& value) {
    if (archive.isBinary()) {
        unsigned int bits = 0;
        // Copying the bytes keeps the exact value: 1.5 travels as 0x3FC00000, with no rounding to
        // decimals.
        std::memcpy(&bits, &value, sizeof bits);
        const bool present = vorn::archiveUnsignedAttribute(archive, name.wc_str(), bits);
        if (present && archive.isLoading()) std::memcpy(&value, &bits, sizeof bits);
        return present;
    }
    vorn::String text = writeFixedFloat(value);
    const bool present = vorn::archiveStringAttribute(archive, name, text);
    if (present && archive.isLoading()) {
        bool ok = true;
        const float read = vorn::fromString<float>(text, &ok);
        // Text that is present but no number leaves the value alone and returns false, just as an
        // absent attribute does.
        if (ok) value = read;
        return ok;
    }
    return present;
}

#pragma once
// What the ECU-item grids sort and step by, with no window in it: the
// chain of proxies between an item model and its grid (a sort proxy and a
// fold proxy, each in use only while its switch is on), the rule the rows
// sort by, the order of a list re-sorted by name, the step increments an
// item names in its attributes, and the archive helpers of the grids'
// layout state.
//
// The grid is reached through ItemGridChainHost, so the item grid control
// (or a test) implements three calls. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Model.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelProxyFold.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/String.h"

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace vorn {
class Archive;
}
namespace vorncom {
class VynItem;
}

// What the chain needs of the grid it feeds.
class ItemGridChainHost {
public:
    virtual ~ItemGridChainHost() = default;
    // The grid's selection in terms of the item model.
    virtual vorn::ModelSelection itemGridSelection() const = 0;
    virtual void setItemGridModel(vorn::Model* model) = 0;
    virtual void restoreItemGridSelection(const vorn::ModelSelection& selection) = 0;
};

// Whether key a goes before key b: case-insensitive, empty texts after all
// others in both directions. Mode 0 keeps every order.
bool itemKeyGoesBefore(const vorn::String& a, const vorn::String& b, vorn::ModelSortMode mode);

// The sorting holder of one item grid: its sort policy, the two proxies,
// the sort mode and the condensed flag.
class VynItemSortingPolicy : public vorn::ModelSortPolicy {
public:
    // The item name of a row of the source model (column 0's sort key).
    using ItemNameOfRow = std::function<vorn::String(int row)>;

    VynItemSortingPolicy();
    ~VynItemSortingPolicy() override;
    VynItemSortingPolicy(const VynItemSortingPolicy&) = delete;
    VynItemSortingPolicy& operator=(const VynItemSortingPolicy&) = delete;

    // Stores both and rebuilds the chain.
    void attach(ItemGridChainHost* grid, vorn::Model* source, ItemNameOfRow nameOfRow = {});
    void rebuild();
    // Each stores a changed value and rebuilds; the same value does nothing.
    void setCondensed(bool on);
    void setSortMode(vorn::ModelSortMode mode);
    bool isCondensed() const { return m_condensed; }
    vorn::ModelSortMode sortMode() const { return m_sortMode; }

    vorn::ModelProxySort& sortProxy() { return m_sortProxy; }
    vorn::ModelProxyFold& foldProxy() { return m_foldProxy; }
    vorn::Model* source() const { return m_source.get(); }
    // The model the grid was last given; how many rebuilds ran.
    vorn::Model* shown() const { return m_shown; }
    int rebuildCount() const { return m_rebuilds; }

    // ---- vorn::ModelSortPolicy ----
    void sort(const vorn::Model* view, std::vector<int>& order, int column, vorn::ModelSortMode mode) const override;

private:
    ItemGridChainHost* m_grid = nullptr;
    vorn::GuardedPtr<vorn::Model> m_source;
    ItemNameOfRow m_nameOfRow;
    mutable std::deque<std::pair<int, vorn::String>> m_keys;
    vorn::ModelProxySort m_sortProxy;
    vorn::ModelProxyFold m_foldProxy;
    bool m_condensed = false;
    vorn::ModelSortMode m_sortMode = vorn::SortNone;
    vorn::Model* m_shown = nullptr;
    int m_rebuilds = 0;
};

// The items ordered by name, case-insensitively (1 ascending, 2
// descending); null entries are dropped first.
void sortItemsByName(std::vector<vorncom::VynItem*>& items, vorn::ModelSortMode mode);

// The integer an item's attribute names (automatic base: "$1F", "0x1F",
// "1Fh", "b101", decimal); false and out unchanged when the attribute is
// absent, empty or no number.
bool readStepIncrement(const vorncom::VynItem& item, const vorn::String& attribute, int& out);
// "small_inc" and "large_inc"; callers set 1 and 16 first.
bool smallIncrement(const vorncom::VynItem& item, int& out);
bool largeIncrement(const vorncom::VynItem& item, int& out);

// ---- layout-state archive helpers ----
// "row" and "col".
void archiveModelIndex(vorn::Archive& archive, vorn::ModelIndex& index);
// Read only when present (target unchanged otherwise); whether it was.
bool archiveIntByName(vorn::Archive& archive, const vorn::String& name, int& value);
// Fixed notation with 8 decimals ("1.50000000").
vorn::String writeFixedFloat(float value);
// The fixed text in a text archive, the 4 raw bytes in a binary one.
bool archiveFloatByName(vorn::Archive& archive, const vorn::String& name, float& value);

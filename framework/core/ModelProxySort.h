#pragma once
// Presents the top-level rows of its source sorted by one column, ascending
// or descending, without touching the source. Sorting is stable against the
// order shown before, so sorting by one column and then by another gives
// the second as the main key and the first as the tie-break. A model may
// order the rows itself through a ModelSortPolicy. The sort state can be
// kept in the settings store as one text value.
//
// The order is brought up to date lazily: any number of changes between two
// queries cost one update, which starts from the previous order. The update
// has the result of a stable sort of that order, but rows the source
// announced as inserted, removed or changed are taken out and put back by
// binary search, so a single-row change costs a few comparisons and moves of
// the order instead of a re-sort. This relies on the source announcing its
// changes: a row whose value changes without a dataChanged signal keeps its
// place until a whole-model change.

#include "framework/core/ListModel.h"
#include "framework/core/ModelProxy.h"
#include "framework/core/ProxyRowMap.h"

#include <memory>
#include <vector>

namespace vorn {

class SettingsProperty;

class ModelProxySort : public ModelProxy {
public:
    ModelProxySort() = default;

    // The slot of the column headers' sort signal.
    void setSort(int column, ModelSortMode mode);
    void setSortColumn(int column);
    void setSortMode(ModelSortMode mode);
    // Not owned; callers follow it with setSortMode or a reset.
    void setSortPolicy(ModelSortPolicy* policy);

    int sortColumn() const { return m_sortColumn; }
    ModelSortMode sortMode() const { return m_sortMode; }
    bool isSorting() const { return m_sortMode != SortNone; }

    // A settings value (text) holding the sort column and mode as an XML
    // archive. A text that cannot be read leaves the sort as it was.
    std::shared_ptr<SettingsProperty> stateSetting(const String& name);
    String sortState() const;
    void setSortState(const String& text);

    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    ModelIndex mapFromRoot(const ModelIndex& index) const override;
    ModelSelection mapSelectionFromRoot(const ModelSelection& selection) const override;
    ModelSelection mapSelectionToRoot(const ModelSelection& selection) const override;
    void notifySourceModelChanged(Model* source) override;

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceLayoutChanged() override;
    void onSourceDataChanged(const ModelSelection& changed, const Model* model) override;

    // The source row shown at each proxy row (rebuilt first when stale).
    const std::vector<int>& order() const;

private:
    class Comparison;

    // The sort itself changed: every row is placed again at the next query.
    void invalidateAll();
    // The source's rows or values changed in a way that was not announced
    // row by row: the whole order is checked at the next query.
    void markAllChanged() const {
        m_allChanged = true;
        m_changedRows.clear();
    }
    void noteRowsInserted(const ModelIndex& parent, int first, int last);
    void noteRowsRemoved(const ModelIndex& parent, int first, int last);
    void noteRowsChanged(const ModelSelection& changed);

    void rebuild() const;
    // Follows a change of the source's row count that was not announced:
    // new rows join after the ordered ones in source order, rows beyond the
    // end leave.
    void alignToRowCount(int rows) const;
    // Whether the ordered part is still in order.
    bool orderedPartHolds(const Comparison& goesBefore) const;
    // Places the rows that changed or came since the last update.
    void sortOwn(const Comparison& goesBefore) const;
    // Puts the rows at the listed positions (ascending) of the order back in
    // place by binary search; the other entries are in order, which is
    // checked where the search looks when checkNeighbours is set.
    bool placeRows(const Comparison& goesBefore, const std::vector<int>& positions, bool checkNeighbours) const;
    // A stable sort of the whole order.
    void sortAll(const Comparison& goesBefore) const;
    bool sortByCachedKeys(const Comparison& goesBefore, std::vector<int>& sorted) const;
    // The source row shown at the proxy row, -1 out of range.
    int sourceRow(int proxyRow) const;

    int m_sortColumn = 0;
    ModelSortMode m_sortMode = SortNone;
    ModelSortPolicy* m_sortPolicy = nullptr;
    // The order of the source rows: entries [0, m_orderedCount) were in
    // order at the last update; entries after them are rows inserted since,
    // in the order of their insertion. It follows the source's announced
    // inserts and removals between updates.
    mutable ProxyRowMap m_rows;
    mutable int m_orderedCount = 0;
    // Source rows whose values changed since the last update.
    mutable std::vector<int> m_changedRows;
    // Any row may have changed, or the ordered part may be out of order.
    mutable bool m_allChanged = true;
    mutable bool m_orderValid = false;
};

}  // namespace vorn

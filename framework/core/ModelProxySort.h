#pragma once
// Presents the top-level rows of its source sorted by one column, ascending
// or descending, without touching the source. Sorting is stable against the
// order shown before, so sorting by one column and then by another gives
// the second as the main key and the first as the tie-break. A model may
// order the rows itself through a ModelSortPolicy. The sort state can be
// kept in the settings store as one text value.
//
// The order is rebuilt lazily: any number of changes between two queries
// cost one rebuild, which starts from the previous order.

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
    void setSortPolicy(ModelSortPolicy* policy) { m_sortPolicy = policy; }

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
    void onSourceDataChanged(const ModelSelection& changed, const Model* model) override;

    // The source row shown at each proxy row (rebuilt first when stale).
    const std::vector<int>& order() const;

private:
    void invalidate() { m_orderValid = false; }
    void rebuild() const;
    void sortOrder(Model* source) const;
    // The source row shown at the proxy row, -1 out of range.
    int sourceRow(int proxyRow) const;

    int m_sortColumn = 0;
    ModelSortMode m_sortMode = SortNone;
    ModelSortPolicy* m_sortPolicy = nullptr;
    // The sorted order of the source rows.
    mutable ProxyRowMap m_rows;
    mutable bool m_orderValid = false;
};

}  // namespace vorn

#pragma once
// A proxy that shows exactly one column of its source, so that a list or a
// picker can present one chosen column of a multi-column model. Every item
// query is the source's answer for the mapped index; only the mappings and
// the column count are its own.

#include "framework/core/ModelProxy.h"

namespace vorn {

class ModelProxyColumns : public ModelProxy {
public:
    ModelProxyColumns() = default;

    int column() const { return m_column; }
    // The source column shown; a change announces a full data change.
    void setColumn(int column);
    // Back to column 0, announced only when it was another column.
    void resetColumn() { setColumn(0); }

    int columnCount(const ModelIndex& parent) const override;
    String columnHeaderText(int column, const ModelIndex& parent) const override;
    Variant headerData(const ModelIndex& index, int role) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    ModelIndex mapFromRoot(const ModelIndex& index) const override;
    ModelSelection mapSelectionToSource(const ModelSelection& selection) const override;
    ModelSelection mapSelectionFromSource(const ModelSelection& selection) const override;
    ModelSelection mapSelectionToRoot(const ModelSelection& selection) const override;
    ModelSelection mapSelectionFromRoot(const ModelSelection& selection) const override;

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;

private:
    int m_column = 0;
};

}  // namespace vorn

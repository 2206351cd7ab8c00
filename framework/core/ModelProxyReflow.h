#pragma once
// Two small proxies over flat lists. ModelProxyReflow lays a list out as a
// grid of cells, row after row (the icon picker shows as many columns as fit
// its width). ModelProxyBackInserter adds one empty row after the source's
// rows; writing into it appends a row to the source first, so table editors
// let the user type a new entry at the bottom.

#include "framework/core/ModelProxy.h"

namespace vorn {

class ModelProxyReflow : public ModelProxy {
public:
    ModelProxyReflow() = default;

    int cellsPerRow() const { return m_columnCount; }
    // Throws Exception for a count below 1, leaving the count unchanged.
    void setColumnCount(int count);

    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;

private:
    int sourceRows() const;
    void relayout();

    int m_columnCount = 1;
};

class ModelProxyBackInserter : public ModelProxy {
public:
    ModelProxyBackInserter() = default;

    bool appendRowEnabled() const { return m_appendRowEnabled; }
    void setAppendRowEnabled(bool enabled);
    bool isAppendRow(const ModelIndex& index) const;

    int rowCount(const ModelIndex& parent) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    uint32_t flags(const ModelIndex& index) const override;
    bool setData(const ModelIndex& index, int role, const Variant& value) override;
    void invokeAction(const ModelIndex& index, int action, int argument) override;

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;

private:
    int sourceRows() const;

    bool m_appendRowEnabled = true;
};

}  // namespace vorn

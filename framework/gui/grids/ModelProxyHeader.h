#pragma once
// The column header (or row header) of a model presented as a model of one
// row (or one column), for a grid that draws another grid's header.

#include "framework/core/ModelProxy.h"

namespace vorn {

class ModelProxyHeader : public ModelProxy {
public:
    ModelProxyHeader() = default;
    ~ModelProxyHeader() override;

    // 4 (wxHORIZONTAL): the source's column header; 8 (wxVERTICAL): its row header.
    int direction() const { return m_direction; }
    void setDirection(int direction);
    void setHeaderFlags(int flags) { m_headerFlags = flags; }

    Variant data(const ModelIndex& index, int role) const override;
    String text(const ModelIndex& index, int role) const override;
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    uint32_t flags(const ModelIndex& index) const override;
    ModelIndex mapToSource(const ModelIndex&) const override { return ModelIndex(); }
    ModelIndex mapFromSource(const ModelIndex&) const override { return ModelIndex(); }
    ModelSelection mapSelectionFromRoot(const ModelSelection&) const override { return ModelSelection(); }
    ModelSelection mapSelectionToRoot(const ModelSelection&) const override { return ModelSelection(); }
    ModelSelection mapSelectionFromSource(const ModelSelection&) const override { return ModelSelection(); }
    ModelSelection mapSelectionToSource(const ModelSelection&) const override { return ModelSelection(); }

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;

private:
    void reset() { setSourceModel(sourceModel()); }

    int m_direction = 4;
    int m_headerFlags = 5;
};

}  // namespace vorn

#pragma once
// One row or one column of a map's model seen as a one-row table, so that
// the 2D table graph draws and edits a slice of a map exactly as it draws a
// table. Axis 0 shows a row of the source (the slice runs along the
// source's columns), axis 1 a column (it runs along the source's rows).
// Every index-taking operation of the base proxy maps to the source first,
// every index it returns is mapped back; source cells off the slice map to
// the invalid index, and selections drop them.
//
// Axis numbers are mapped too: the slice's axis 0 is the source axis the
// slice runs along, any other axis the source's value axis (2).
//
// Changing the axis or the index announces a full reset of the model.
// GUI thread only.

#include "app/base/tables/MetaObjectModelProxy.h"
#include "framework/core/String.h"

class WeightedSelection;

class SliceModelProxy : public AbstractMetaObjectModelProxy {
public:
    SliceModelProxy();
    ~SliceModelProxy() override;

    // Binds the map model (null unbinds).
    void setSourceModel(IMetaObjectModel* source);

    int sliceAxis() const { return m_sliceAxis; }
    int sliceIndex() const { return m_sliceIndex; }
    // Source rows for a row slice, source columns for a column slice.
    int sliceCount() const;
    // Stores the index only when it is below sliceCount; announces a reset
    // either way.
    void setSliceIndex(int index);
    // Keeps the index; the caller sets a valid one afterwards.
    void setSliceAxis(int axis);
    // The header text of the slice on the axis across which slices are
    // taken.
    vorn::String sliceAxisValueText() const;

    // The map's selection from a slice's: sized to the source, the slice's
    // sites on the map, a followed point placed on the slice's line.
    void mapSelectionToSource(const WeightedSelection& slice, WeightedSelection& map) const;
    // The slice's selection from the map's: one row, the sites on the slice.
    void mapSelectionFromSource(const WeightedSelection& map, WeightedSelection& slice) const;

    // ---- vorn::Model ----
    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override;
    vorn::ModelIndex mapToSource(const vorn::ModelIndex& index) const override;
    vorn::ModelIndex mapFromSource(const vorn::ModelIndex& index) const override;
    vorn::ModelSelection mapSelectionFromSource(const vorn::ModelSelection& selection) const override;
    vorn::ModelSelection mapSelectionToSource(const vorn::ModelSelection& selection) const override;
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;

    // ---- IMetaObjectModel ----
    vorncom::MetaObject* axis(int i) const override;
    int axisCount() const override { return 1; }
    void axisValueText(vorn::String& out, int axis, int position, int precision) const override;
    void axisTitle(vorn::String& out, int axis) const override;
    vorn::units::UnitID axisUnits(int axis) const override;
    void updateDisplayRange() override;

private:
    int sourceAxis(int axis) const;
    void announceReset();

    int m_sliceAxis = 0;
    int m_sliceIndex = 0;
};

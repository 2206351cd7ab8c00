/*
 * Presents one row or column of a source map as a model with a single row. Indices, selections and
 * axis queries are all translated through two shared settings, the slice axis and the slice index:
 * with axis 0 the slice index is a source row, with axis 1 a source column. Selections also pass
 * through the base class's mapping, which sits on the source side of this one, so it runs first on
 * the way in and last on the way out.
 */
#include "app/base/graphs/SliceModelProxy.h"

#include "app/base/tables/WeightedSelection.h"

#include <algorithm>

using vorn::ModelIndex;
using vorn::ModelSelection;
using vorn::String;

SliceModelProxy::SliceModelProxy() = default;
SliceModelProxy::~SliceModelProxy() = default;

void SliceModelProxy::setSourceModel(IMetaObjectModel* source) { setSource(source, 0); }

int SliceModelProxy::sliceCount() const {
    IMetaObjectModel* s = sourceMetaModel();
    if (!s) return 0;
    return m_sliceAxis == 0 ? s->rowCount(ModelIndex()) : s->columnCount(ModelIndex());
}

// A new slice can change the column count as well as the source cell behind each index, so both
// the layout and the data are announced.
void SliceModelProxy::announceReset() {
    layoutAboutToChange();
    layoutChanged();
    notifyAllChanged();
}

void SliceModelProxy::setSliceIndex(int index) {
    // An index out of range keeps the current slice, though the reset is still announced. Without
    // a source the count is 0 and no index is accepted.
    if (index >= 0 && index < sliceCount()) m_sliceIndex = index;
    announceReset();
}

void SliceModelProxy::setSliceAxis(int axis) {
    m_sliceAxis = axis == 0 ? 0 : 1;
    announceReset();
}

String SliceModelProxy::sliceAxisValueText() const {
    String out;
    // Asks for the axis that runs across the slices, since that is where the slice index is a
    // position.
    if (IMetaObjectModel* s = sourceMetaModel()) s->axisValueText(out, m_sliceAxis == 0 ? 1 : 0, m_sliceIndex, -1);
    return out;
}

int SliceModelProxy::rowCount(const ModelIndex&) const { return 1; }

int SliceModelProxy::columnCount(const ModelIndex&) const {
    IMetaObjectModel* s = sourceMetaModel();
    if (!s) return 0;
    return m_sliceAxis == 0 ? s->columnCount(ModelIndex()) : s->rowCount(ModelIndex());
}

ModelIndex SliceModelProxy::mapToSource(const ModelIndex& index) const {
    IMetaObjectModel* s = sourceMetaModel();
    if (!s || index.isInvalid()) return ModelIndex();
    const int c = index.column();
    // With slice index 3, proxy column 5 is source row 3, column 5 for axis 0, and source row 5,
    // column 3 for axis 1. The proxy row plays no part.
    return m_sliceAxis == 0 ? s->index(m_sliceIndex, c, ModelIndex()) : s->index(c, m_sliceIndex, ModelIndex());
}

// The inverse of mapToSource for cells of the current slice; a cell of another slice gives an
// invalid index.
ModelIndex SliceModelProxy::mapFromSource(const ModelIndex& index) const {
    if (index.isInvalid()) return ModelIndex();
    if (m_sliceAxis == 0) return index.row() == m_sliceIndex ? ModelIndex(0, index.column()) : ModelIndex();
    return index.column() == m_sliceIndex ? ModelIndex(0, index.row()) : ModelIndex();
}

ModelSelection SliceModelProxy::mapSelectionFromSource(const ModelSelection& selection) const {
    const ModelSelection base = AbstractMetaObjectModelProxy::mapSelectionFromSource(selection);
    ModelSelection out;
    for (const ModelIndex& i : base) {
        const ModelIndex mapped = mapFromSource(i);
        if (!mapped.isInvalid()) out.add(mapped);
    }
    // Anchor and current are mapped separately from the cells, so either can be invalid while
    // selected cells remain.
    out.setRange(mapFromSource(base.anchor()), mapFromSource(base.current()));
    return out;
}

ModelSelection SliceModelProxy::mapSelectionToSource(const ModelSelection& selection) const {
    ModelSelection mapped;
    for (const ModelIndex& i : selection) {
        const ModelIndex s = mapToSource(i);
        if (!s.isInvalid()) mapped.add(s);
    }
    mapped.setRange(mapToSource(selection.anchor()), mapToSource(selection.current()));
    // The base class expects cells of the source map's shape, so the slice has to be expanded
    // before this call.
    return AbstractMetaObjectModelProxy::mapSelectionToSource(mapped);
}

String SliceModelProxy::columnHeaderText(int column, const ModelIndex& parent) const {
    String out;
    axisValueText(out, 0, column, -1);
    return out;
}

// Proxy axis 0 is the source axis along the slice. Every other number becomes source axis 2, so
// the axis across the slices is not reachable through these queries.
int SliceModelProxy::sourceAxis(int axis) const {
    if (axis != 0) return 2;
    return m_sliceAxis == 0 ? 0 : 1;
}

vorncom::MetaObject* SliceModelProxy::axis(int i) const {
    IMetaObjectModel* s = sourceMetaModel();
    return s ? s->axis(sourceAxis(i)) : nullptr;
}

void SliceModelProxy::axisValueText(String& out, int axis, int position, int precision) const {
    // Cleared first, so that the caller gets an empty text when there is no source.
    out.clear();
    if (IMetaObjectModel* s = sourceMetaModel()) s->axisValueText(out, sourceAxis(axis), position, precision);
}

void SliceModelProxy::axisTitle(String& out, int axis) const {
    out.clear();
    if (IMetaObjectModel* s = sourceMetaModel()) s->axisTitle(out, sourceAxis(axis));
}

vorn::units::UnitID SliceModelProxy::axisUnits(int axis) const {
    IMetaObjectModel* s = sourceMetaModel();
    return s ? s->axisUnits(sourceAxis(axis)) : vorn::units::UnitID();
}

void SliceModelProxy::updateDisplayRange() {
    if (IMetaObjectModel* s = sourceMetaModel()) s->updateDisplayRange();
}

void SliceModelProxy::mapSelectionToSource(const WeightedSelection& slice, WeightedSelection& map) const {
    IMetaObjectModel* s = sourceMetaModel();
    map.clearAll();
    if (!s) return;
    map.resize(uint32_t(std::max(0, s->columnCount(ModelIndex()))), uint32_t(std::max(0, s->rowCount(ModelIndex()))));
    // Assigns only the plain selection part of the map; the size set above stays, and the weights
    // follow at the end.
    static_cast<ModelSelection&>(map) = mapSelectionToSource(static_cast<const ModelSelection&>(slice));
    if (slice.hasFollowPoint()) {
        // The follow point has one coordinate in the slice, and the slice index supplies the
        // other: 2.5 in slice 3 becomes (2.5, 3) for axis 0 and (3, 2.5) for axis 1.
        const double p = slice.followX();
        if (m_sliceAxis == 0)
            map.setFollowPoint(p, double(m_sliceIndex));
        else
            map.setFollowPoint(double(m_sliceIndex), p);
    }
    map.rebuildWeights();
}

// Selected map cells outside the current slice are dropped, and no follow point is copied in this
// direction. Without a source the slice is sized 0 by 1.
void SliceModelProxy::mapSelectionFromSource(const WeightedSelection& map, WeightedSelection& slice) const {
    slice.clearAll();
    slice.resize(uint32_t(std::max(0, columnCount(ModelIndex()))), 1);
    static_cast<ModelSelection&>(slice) = mapSelectionFromSource(static_cast<const ModelSelection&>(map));
    slice.rebuildWeights();
}

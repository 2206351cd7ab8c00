/*
 * Presents a source model as a flat one-column list, shifted down by one row while the empty row
 * is on. A text or data request goes through toSource, and the string is then read from the
 * source; the empty row maps to an invalid index and so reads as an empty string. No rows are
 * cached here, so the source's signals and changed settings need only a reset.
 */
#include "logdata/config/gui/ChannelPickerModel.h"

#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

namespace yev {

using vorn::ModelIndex;

ChannelPickerModel::~ChannelPickerModel() = default;

void ChannelPickerModel::setSource(vorn::Model* source) {
    // Connections stored for the previous source are dropped first, so the vector holds those of
    // the current one only.
    m_connections.clear();
    m_source = vorn::GuardedPtr<vorn::Model>(source);
    if (source) {
        m_connections.emplace_back(source->dataChanged->connect(
            [this](const vorn::ModelSelection&, const vorn::Model*) { notifyReset(); }, this));
        m_connections.emplace_back(source->layoutChanged->connect([this] { notifyReset(); }, this));
        m_connections.emplace_back(
            source->rowsInserted->connect([this](const ModelIndex&, int, int) { notifyReset(); }, this));
        m_connections.emplace_back(
            source->rowsRemoved->connect([this](const ModelIndex&, int, int) { notifyReset(); }, this));
    }
    notifyReset();
}

void ChannelPickerModel::setIncludeEmptyRow(bool on) {
    if (m_emptyRow == on) return;
    m_emptyRow = on;
    notifyReset();
}

ModelIndex ChannelPickerModel::toSource(const ModelIndex& index) const {
    vorn::Model* s = m_source.get();
    if (!s || index.row() < 0) return ModelIndex();
    // With the empty row on, row 0 becomes -1 and is refused below, and row 3 becomes source row
    // 2.
    const int row = index.row() - (m_emptyRow ? 1 : 0);
    if (row < 0 || row >= s->rowCount(ModelIndex())) return ModelIndex();
    return s->index(row, 0, ModelIndex());
}

// The inverse of toSource: source row 2 becomes row 3 with the empty row on. The row is not
// checked against the source's count.
ModelIndex ChannelPickerModel::fromSource(const ModelIndex& index) const {
    if (index.row() < 0) return ModelIndex();
    return ModelIndex(index.row() + (m_emptyRow ? 1 : 0), 0);
}

vorn::String ChannelPickerModel::text(const ModelIndex& index, int role) const {
    const ModelIndex inSource = toSource(index);
    vorn::Model* s = m_source.get();
    if (!s || inSource.row() < 0) return vorn::String();
    return s->text(inSource, role);
}

vorn::Variant ChannelPickerModel::data(const ModelIndex& index, int role) const {
    return vorn::Variant(text(index, role));
}

int ChannelPickerModel::rowCount(const ModelIndex& parent) const {
    // A valid parent is a row of this flat list, which has no children.
    if (parent.row() >= 0) return 0;
    vorn::Model* s = m_source.get();
    // The empty row counts even without a source, which gives 1 row.
    return (s ? s->rowCount(ModelIndex()) : 0) + (m_emptyRow ? 1 : 0);
}

}  // namespace yev

/*
 * Serves the header texts of a source model as the cells of a flat table, one row for the column
 * header or one column for the row header. Cells are read from the source at each request and
 * nothing is cached. A new direction, or a source change along the shown axis, sets the same
 * source again through reset(); changes along the other axis are ignored.
 */
#include "framework/gui/grids/ModelProxyHeader.h"

namespace vorn {

namespace {
constexpr int kHorizontal = 4;
constexpr int kVertical = 8;
}  // namespace

ModelProxyHeader::~ModelProxyHeader() = default;

void ModelProxyHeader::setDirection(int direction) {
    if (direction == m_direction) return;
    m_direction = direction;
    reset();
}

Variant ModelProxyHeader::data(const ModelIndex& index, int role) const {
    Model* source = sourceModel();
    // Without a source a cell is an empty string, not an empty variant.
    if (!source) return Variant(String());
    const Variant value = m_direction == kHorizontal ? source->headerData(ModelIndex(0, index.column()), role)
                                                     : source->rowHeaderData(ModelIndex(index.row(), 0), role);
    // Whatever type the source returns, the caller gets it as a string, for any role.
    return Variant(value.toString());
}

String ModelProxyHeader::text(const ModelIndex& index, int role) const { return data(index, role).toString(); }

int ModelProxyHeader::rowCount(const ModelIndex& parent) const {
    if (!parent.isInvalid()) return 0;  // one flat level
    Model* source = sourceModel();
    // The fallback is 1 even without a source. A source of 3 rows and 5 columns gives 1 by 5 when
    // horizontal and 3 by 1 when vertical.
    return m_direction == kVertical && source ? source->rowCount(ModelIndex()) : 1;
}

int ModelProxyHeader::columnCount(const ModelIndex& parent) const {
    if (!parent.isInvalid()) return 0;
    Model* source = sourceModel();
    return m_direction == kHorizontal && source ? source->columnCount(ModelIndex()) : 1;
}

uint32_t ModelProxyHeader::flags(const ModelIndex&) const { return uint32_t(m_headerFlags); }

// The parent is not looked at, so rows inserted below a nested item reset the header too.
void ModelProxyHeader::onSourceRowsInserted(const ModelIndex&, int, int) {
    if (m_direction == kVertical) reset();
}

void ModelProxyHeader::onSourceRowsRemoved(const ModelIndex&, int, int) {
    if (m_direction == kVertical) reset();
}

void ModelProxyHeader::onSourceColumnsInserted(const ModelIndex&, int, int) {
    if (m_direction == kHorizontal) reset();
}

void ModelProxyHeader::onSourceColumnsRemoved(const ModelIndex&, int, int) {
    if (m_direction == kHorizontal) reset();
}

}  // namespace vorn

/*
 * Both proxies translate cell positions by arithmetic on the source's current row count and store
 * no mapping, so nothing has to be rebuilt when the source changes. The reflow proxy converts
 * between a source row and a grid cell by division and remainder, and answers structural changes
 * with a full refresh. The back inserter keeps source positions as they are and passes structural
 * changes on as they come. Its edits first ask isAppendRow whether the source has to grow.
 */
#include "framework/core/ModelProxyReflow.h"

#include <algorithm>

namespace vorn {

// ---- ModelProxyReflow --------------------------------------------------------

void ModelProxyReflow::setColumnCount(int count) {
    // A count of at least 1 is what lets rowCount and mapFromSource divide by it.
    if (count <= 0) throw Exception(String("ModelProxyReflow: Invalid number of columns."));
    if (count == m_columnCount) return;
    m_columnCount = count;
    notifyAllChanged();
}

int ModelProxyReflow::sourceRows() const {
    Model* source = sourceModel();
    return source ? std::max(0, source->rowCount(rootIndex())) : 0;
}

int ModelProxyReflow::rowCount(const ModelIndex&) const {
    const int cells = sourceRows();
    // A partly filled last row counts as a row: 10 cells in 4 columns give 2 + 1 = 3.
    return cells / m_columnCount + (cells % m_columnCount ? 1 : 0);
}

int ModelProxyReflow::columnCount(const ModelIndex&) const { return m_columnCount; }

ModelIndex ModelProxyReflow::mapToSource(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    if (index.isInvalid()) return index;
    if (index.row() < 0 || index.column() < 0) return invalidIndex();
    // The product is formed in 64 bits because row times columns can exceed int; the bound below
    // then makes the narrowing lossless. With 10 cells in 4 columns, row 2, column 1 is source row
    // 9, while row 2, column 3 gives 11, an empty trailing cell without a source index.
    const long long cell = static_cast<long long>(m_columnCount) * index.row() + index.column();
    if (cell >= sourceRows()) return invalidIndex();
    return ModelIndex(static_cast<int>(cell), 0);
}

ModelIndex ModelProxyReflow::mapFromSource(const ModelIndex& index) const {
    if (index.isInvalid()) return index;
    if (index.row() < 0) return invalidIndex();
    return ModelIndex(index.row() / m_columnCount, index.row() % m_columnCount);
}

// One inserted or removed source row shifts the cells after it across grid rows: with 4 columns,
// an insertion at 0 moves cell (0, 3) to (1, 0). No range of grid rows describes that, so the
// whole layout is announced as changed.
void ModelProxyReflow::relayout() {
    layoutChanged();
    notifyAllChanged();
}

void ModelProxyReflow::onSourceRowsInserted(const ModelIndex&, int, int) { relayout(); }
void ModelProxyReflow::onSourceRowsRemoved(const ModelIndex&, int, int) { relayout(); }
void ModelProxyReflow::onSourceColumnsInserted(const ModelIndex&, int, int) { relayout(); }
void ModelProxyReflow::onSourceColumnsRemoved(const ModelIndex&, int, int) { relayout(); }

// ---- ModelProxyBackInserter --------------------------------------------------

void ModelProxyBackInserter::setAppendRowEnabled(bool enabled) {
    if (enabled == m_appendRowEnabled) return;
    m_appendRowEnabled = enabled;
    notifyAllChanged();
}

int ModelProxyBackInserter::sourceRows() const {
    Model* source = sourceModel();
    return source ? std::max(0, source->rowCount(rootIndex())) : 0;
}

bool ModelProxyBackInserter::isAppendRow(const ModelIndex& index) const {
    // The test uses the current source count, so once a row has been appended the same index names
    // an ordinary row.
    return sourceModel() && m_appendRowEnabled && !index.ownsNode() && index.row() == sourceRows();
}

int ModelProxyBackInserter::rowCount(const ModelIndex& parent) const {
    if (!sourceModel()) return 0;
    return sourceRows() + (m_appendRowEnabled && parent.isInvalid() ? 1 : 0);
}

ModelIndex ModelProxyBackInserter::index(int row, int column, const ModelIndex& parent) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    // The source has no row at this number, so the index is made here.
    if (parent.isInvalid() && m_appendRowEnabled && row == sourceRows()) return ModelIndex(row, column);
    return source->index(row, column, parent);
}

// Source rows keep their numbers because the extra row comes after them. The append row's index
// passes through too, naming a row the source lacks.
ModelIndex ModelProxyBackInserter::mapToSource(const ModelIndex& index) const { return index; }

ModelIndex ModelProxyBackInserter::mapFromSource(const ModelIndex& index) const { return index; }

uint32_t ModelProxyBackInserter::flags(const ModelIndex& index) const {
    if (isAppendRow(index)) return ItemSelectable | ItemEditable | ItemEnabled;
    return ModelProxy::flags(index);
}

bool ModelProxyBackInserter::setData(const ModelIndex& index, int role, const Variant& value) {
    Model* source = sourceModel();
    if (!source) return false;
    if (!isAppendRow(index)) return source->setData(index, role, value);
    // The append row's number equals the old source count, hence the number of the row about to be
    // added: with 3 source rows it is 3, and so is the new last row.
    const int row = index.row();
    source->insertRow(-1, rootIndex());
    // The insertion may have ended the source.
    source = sourceModel();
    if (!source) return false;
    return source->setData(source->index(row, index.column(), rootIndex()), role, value);
}

void ModelProxyBackInserter::invokeAction(const ModelIndex& index, int action, int argument) {
    Model* source = sourceModel();
    if (!source) return;
    if (!isAppendRow(index)) {
        source->invokeAction(index, action, argument);
        return;
    }
    const int row = index.row();
    source->insertRow(-1, rootIndex());
    source = sourceModel();
    if (source) source->invokeAction(source->index(row, index.column(), rootIndex()), action, argument);
}

void ModelProxyBackInserter::onSourceRowsInserted(const ModelIndex& parent, int first, int last) {
    rowsInserted(parent, first, last);
}

void ModelProxyBackInserter::onSourceRowsRemoved(const ModelIndex& parent, int first, int last) {
    rowsRemoved(parent, first, last);
}

void ModelProxyBackInserter::onSourceColumnsInserted(const ModelIndex& parent, int first, int last) {
    columnsInserted(parent, first, last);
}

void ModelProxyBackInserter::onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) {
    columnsRemoved(parent, first, last);
}

}  // namespace vorn

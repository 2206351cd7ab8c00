/*
 * Compares indexes and moves them to other rows and columns of a model. Moves ask the model for a
 * fresh index under the same parent, so a tree model can attach the private node that suits the
 * new place. A failed offset leaves the caller's index as it was.
 */
#include "framework/core/ModelIndex.h"

#include "framework/core/Exception.h"
#include "framework/core/Model.h"

#include <utility>

namespace vorn {

bool operator==(const ModelIndex& a, const ModelIndex& b) {
    if (a.m_row != b.m_row || a.m_column != b.m_column) return false;
    const ModelPrivate* pa = a.m_node.get();
    const ModelPrivate* pb = b.m_node.get();
    if (pa == pb) return true;
    // Two node objects may stand for the same tree item, so differing pointers are settled by
    // equals. An index with a node is never equal to one without.
    return pa && pb && pa->equals(pb);
}

void ModelIndex::setRow(int row, const Model* model) {
    if (row == m_row) return;
    if (model) {
        *this = model->index(row, column(), model->parent(*this));
        return;
    }
    if (m_node) throw Exception(String("ModelIndex::setRow suspicious state"));
    m_row = row;
}

const ModelIndex& invalidIndex() {
    static const ModelIndex index;
    return index;
}

const ModelIndex& rootIndex() {
    static const ModelIndex index;
    return index;
}

bool ModelIndex::moveBy(const Model* model, int columnDelta, int rowDelta) {
    return offsetIndex(model, *this, columnDelta, rowDelta);
}

bool offsetIndex(const Model* model, ModelIndex& index, int columnDelta, int rowDelta) {
    const ModelIndex parent = model->parent(index);
    // Sums are formed in 64 bits so that a large delta cannot overflow before the range checks.
    int64_t row = index.row();
    int64_t column = index.column();
    if (row >= 0) row += rowDelta;
    if (column >= 0) column += columnDelta;
    // A move past the start must fail here: row 3 moved by -4 gives -1, which would otherwise be
    // taken for a column-header cell. A coordinate that was -1 from the beginning passes.
    if ((index.row() >= 0 && row < 0) || (index.column() >= 0 && column < 0)) return false;
    if (row >= model->rowCount(parent) || column >= model->columnCount(parent)) return false;
    ModelIndex moved = model->index(static_cast<int>(row), static_cast<int>(column), parent);
    if (moved.isInvalid()) return false;
    index = std::move(moved);
    return true;
}

}  // namespace vorn

#pragma once
// The address of an item of a model (row, column and, in tree models, the
// private node under which the row lies) and the constants and moves of
// addresses. Indexes are values; they are meaningful only with the model
// they belong to. Code that only passes or keeps indexes needs this header,
// not Model.h.

#include "framework/core/GuardedPtr.h"

#include <cstdint>

namespace vorn {

class Model;

// The private node of a tree model's index. A tree model derives its node
// type (or a small record pointing at its node) from it.
class ModelPrivate : public RCObject {
public:
    virtual bool equals(const ModelPrivate* other) const = 0;
};

// Row -1 with column -1 is both the invalid index and the root; row -1 alone
// is a column-header cell (the whole column), column -1 alone a row-header
// cell (the whole row). The column is a 31-bit field, so the integer
// 0x7FFFFFFF stores as -1 too.
class ModelIndex {
public:
    ModelIndex() = default;
    ModelIndex(int row, int column, ModelPrivate* node = nullptr)
        : m_row(row), m_column(maskColumn(column)), m_node(node) {}

    int row() const { return m_row; }
    int column() const { return static_cast<int32_t>(m_column << 1) >> 1; }
    ModelPrivate* privateNode() const { return m_node.get(); }
    bool ownsNode() const { return m_node.get() != nullptr; }

    // Only the 31 bits of the column change.
    void setColumn(int column) { m_column = maskColumn(column); }
    // With a model the index becomes the model's index at that row under
    // its parent; without one an index that has a private node throws.
    void setRow(int row, const Model* model);

    // offsetIndex on this index.
    bool moveBy(const Model* model, int columnDelta, int rowDelta);

    // Drops the private node (and the reference on it).
    void reset() { m_node.reset(); }

    // Row -1, column -1, no node: the corner, the root, the invalid index.
    bool isInvalid() const { return m_row == -1 && column() == -1 && !m_node; }

    friend bool operator==(const ModelIndex& a, const ModelIndex& b);
    friend bool operator!=(const ModelIndex& a, const ModelIndex& b) { return !(a == b); }

private:
    static uint32_t maskColumn(int column) { return static_cast<uint32_t>(column) & 0x7FFFFFFFu; }

    int32_t m_row = -1;
    uint32_t m_column = 0x7FFFFFFFu;
    RCPtr<ModelPrivate> m_node;
};

// The two constants of the invalid index; they compare equal.
const ModelIndex& invalidIndex();
const ModelIndex& rootIndex();

// Moves the index by the deltas under its parent: a header row or column
// stays, nothing may become negative or leave the parent's rows and columns.
// False (index unchanged) when the move is not possible.
bool offsetIndex(const Model* model, ModelIndex& index, int columnDelta, int rowDelta);

}  // namespace vorn

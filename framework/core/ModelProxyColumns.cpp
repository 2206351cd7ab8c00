/*
 * Presents a single column of the source as a model one column wide, with the same rows. Mapping
 * swaps only the column number: proxy column 0 stands for m_column in the source, and row numbers
 * and private nodes are kept. Because rows match one to one, row signals pass on with their
 * numbers unchanged, while a change of columns is announced as a change of the whole model.
 */
#include "framework/core/ModelProxyColumns.h"

namespace vorn {

void ModelProxyColumns::setColumn(int column) {
    // Setting the same column again raises no signal. Otherwise the member has to change before
    // the announcement, since receivers that query the proxy at once are mapped through it.
    if (column == m_column) return;
    m_column = column;
    notifyAllChanged();
}

int ModelProxyColumns::columnCount(const ModelIndex&) const { return 1; }

String ModelProxyColumns::columnHeaderText(int, const ModelIndex& parent) const {
    Model* source = sourceModel();
    // The requested column is ignored, as the only header here is that of the presented column.
    return source ? source->columnHeaderText(m_column, mapToSource(parent)) : String();
}

Variant ModelProxyColumns::headerData(const ModelIndex& index, int role) const {
    Model* source = sourceModel();
    if (!source) return Variant();
    // The header row is kept and only the column replaced, so the address is built directly,
    // without a private node.
    return source->headerData(ModelIndex(index.row(), m_column), role);
}

ModelIndex ModelProxyColumns::index(int row, int column, const ModelIndex& parent) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    // The source builds the index for its own column, and the requested column is then written
    // over it. With m_column 3, asking for (5, 0) fetches source item (5, 3) and returns (5, 0)
    // with the same node.
    ModelIndex mapped = source->index(row, m_column, mapToSource(parent));
    mapped.setColumn(column);
    return mapped;
}

// The private node of a tree source rides along untouched: only the column
// word changes, so an index keeps owning its node through both mappings.
ModelIndex ModelProxyColumns::mapToSource(const ModelIndex& index) const {
    // The root must stay the root: with its column replaced, (-1, -1) would become a column-header
    // cell.
    if (index.isInvalid()) return index;
    ModelIndex mapped = index;
    mapped.setColumn(m_column);
    return mapped;
}

ModelIndex ModelProxyColumns::mapFromSource(const ModelIndex& index) const {
    if (index.isInvalid()) return index;
    const int column = index.column();
    if (column == -1) return index;  // a whole row
    // With m_column 3, source item (5, 3) becomes (5, 0), while (5, 1) is not presented and gives
    // the invalid index.
    if (column != m_column) return invalidIndex();
    ModelIndex mapped = index;
    mapped.setColumn(0);
    return mapped;
}

ModelIndex ModelProxyColumns::mapFromRoot(const ModelIndex& index) const {
    Model* source = sourceModel();
    // Without a source there is nothing to present, so the result is invalid, whereas the base
    // class would return the index unchanged.
    if (!source) return invalidIndex();
    return mapFromSource(source->mapFromRoot(index));
}

namespace {
// Unlike the base class mapping, this one does not filter out invalid results and does not consult
// the anchor or current item of the original selection.
template <class Map>
ModelSelection mapOneByOne(const ModelSelection& selection, Map map) {
    // Every index is mapped and offered in order; the last one becomes the
    // anchor and the current item, even when it maps to nothing.
    ModelSelection result;
    for (const ModelIndex& index : selection) {
        const ModelIndex mapped = map(index);
        result.add(mapped);
        result.setRange(mapped, mapped);
    }
    return result;
}
}  // namespace

ModelSelection ModelProxyColumns::mapSelectionToSource(const ModelSelection& selection) const {
    return mapOneByOne(selection, [this](const ModelIndex& i) { return mapToSource(i); });
}

ModelSelection ModelProxyColumns::mapSelectionFromSource(const ModelSelection& selection) const {
    return mapOneByOne(selection, [this](const ModelIndex& i) { return mapFromSource(i); });
}

ModelSelection ModelProxyColumns::mapSelectionToRoot(const ModelSelection& selection) const {
    Model* source = sourceModel();
    if (!source) return ModelSelection();
    // This proxy's column is applied first, then the source goes on down to the root;
    // mapSelectionFromRoot runs the same two steps in reverse.
    return source->mapSelectionToRoot(mapSelectionToSource(selection));
}

ModelSelection ModelProxyColumns::mapSelectionFromRoot(const ModelSelection& selection) const {
    Model* source = sourceModel();
    if (!source) return ModelSelection();
    return mapSelectionFromSource(source->mapSelectionFromRoot(selection));
}

void ModelProxyColumns::onSourceRowsInserted(const ModelIndex& parent, int first, int last) {
    // Ranges of several rows are forwarded as well, which the base class does not do, because
    // consecutive source rows are consecutive here too.
    rowsInserted(mapFromSource(parent), first, last);
}

void ModelProxyColumns::onSourceRowsRemoved(const ModelIndex& parent, int first, int last) {
    rowsRemoved(mapFromSource(parent), first, last);
}

// The column number stays put while the source's columns shift, so the contents may be different
// ones. With m_column 2, a column inserted at 0 brings the former column 1 into view.
void ModelProxyColumns::onSourceColumnsInserted(const ModelIndex&, int, int) { notifyAllChanged(); }

void ModelProxyColumns::onSourceColumnsRemoved(const ModelIndex&, int, int) { notifyAllChanged(); }

}  // namespace vorn

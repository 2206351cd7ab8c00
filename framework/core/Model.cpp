/*
 * Supplies the default behaviour of a model, most of it by handing a query or edit to the source
 * model after translating the index with mapToSource. Calls run down a chain of proxies until a
 * model overrides the method or has no source, where a fixed fallback answers. Indexes returned
 * from further down have to be translated upwards in the opposite order, which is what the mapFrom
 * functions do. Changes travel separately through signals, and each dataChanged emission made here
 * passes through raiseDataChanged, which limits its nesting.
 */
#include "framework/core/Model.h"

#include "framework/core/ModelSelection.h"

namespace vorn {

// ---- Model ---------------------------------------------------------------

Model::~Model() = default;

// The mapped index is passed on even when it is the invalid one, which equals the root. A proxy
// with items of its own therefore has to answer for them in an override, or the source is asked
// about its root instead.
String Model::text(const ModelIndex& index, int role) const {
    Model* source = sourceModel();
    return source ? source->text(mapToSource(index), role) : String();
}

Variant Model::data(const ModelIndex& index, int role) const {
    Model* source = sourceModel();
    return source ? source->data(mapToSource(index), role) : Variant();
}

bool Model::setData(const ModelIndex& index, int role, const Variant& value) {
    Model* source = sourceModel();
    return source ? source->setData(mapToSource(index), role, value) : false;
}

Variant Model::headerData(const ModelIndex& index, int role) const {
    if (Model* source = sourceModel()) {
        ModelIndex mapped = mapToSource(index);
        // A proxy that maps no header row (the tree proxy) loses the column
        // with it: the header keeps its own.
        if (mapped.column() < 0) mapped = ModelIndex(mapped.row(), index.column());
        // The header row number asked for is put back after the mapping. Giving setRow the source
        // makes the source build the index when the number differs, so a private node does not
        // cause a throw.
        mapped.setRow(index.row(), source);
        return source->headerData(mapped, role);
    }
    // A model without a source needs to override only columnHeaderText: its display text is served
    // from there, and other roles get a null Variant.
    if (role == DisplayRole) return Variant(columnHeaderText(index.column(), rootIndex()));
    return Variant();
}

bool Model::setHeaderData(const ModelIndex& index, int role, const Variant& value) {
    Model* source = sourceModel();
    if (!source) return false;
    ModelIndex mapped = mapToSource(index);
    mapped.setRow(index.row(), source);
    return source->setData(mapped, role, value);
}

Variant Model::rowHeaderData(const ModelIndex& index, int role) const {
    if (Model* source = sourceModel()) {
        ModelIndex mapped = mapToSource(index);
        // Mapping may replace the column, so the header column is restored. With ModelProxyColumns
        // showing column 3, the row header (4, -1) maps to (4, 3) and becomes (4, -1) again here.
        mapped.setColumn(index.column());
        return source->rowHeaderData(mapped, role);
    }
    if (role == DisplayRole) return Variant(rowHeaderText(index.row(), rootIndex()));
    return Variant();
}

bool Model::setRowHeaderData(const ModelIndex& index, int role, const Variant& value) {
    Model* source = sourceModel();
    if (!source) return false;
    ModelIndex mapped = mapToSource(index);
    mapped.setColumn(index.column());
    return source->setData(mapped, role, value);
}

void Model::invokeAction(const ModelIndex& index, int action, int argument) {
    if (Model* source = sourceModel()) source->invokeAction(mapToSource(index), action, argument);
}

ModelIndex Model::find(const String& text, int role, bool caseSensitive) const {
    if (Model* source = sourceModel()) return source->find(text, role, caseSensitive);
    // The search covers column 0 of the rows directly under the root, top to bottom, and the first
    // match wins. Child rows are not visited, and the row count is read once, before the loop.
    const int rows = rowCount(rootIndex());
    for (int r = 0; r < rows; ++r) {
        ModelIndex candidate = index(r, 0, rootIndex());
        const String itemText = this->text(candidate, role);
        if (caseSensitive ? itemText == text : itemText.CmpNoCase(text) == 0) return candidate;
    }
    return invalidIndex();
}

int Model::rowCount(const ModelIndex& parent) const {
    Model* source = sourceModel();
    return source ? source->rowCount(mapToSource(parent)) : 0;
}

String Model::rowHeaderText(int row, const ModelIndex& parent) const {
    Model* source = sourceModel();
    return source ? source->rowHeaderText(row, mapToSource(parent)) : String();
}

int Model::columnCount(const ModelIndex& parent) const {
    Model* source = sourceModel();
    // Without a source the fallback is one column but no rows, so a plain list model has to supply
    // rowCount and can leave this alone.
    return source ? source->columnCount(mapToSource(parent)) : 1;
}

String Model::columnHeaderText(int column, const ModelIndex& parent) const {
    Model* source = sourceModel();
    return source ? source->columnHeaderText(column, mapToSource(parent)) : String();
}

uint32_t Model::flags(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return ItemSelectable | ItemEditable | ItemEnabled;
    const ModelIndex mapped = mapToSource(index);
    // An item that maps to nothing gets no flags, so it is neither selectable, editable nor
    // enabled. The root maps to the invalid index under the proxy contract and gets 0 here too.
    return mapped.isInvalid() ? 0 : source->flags(mapped);
}

Variant Model::itemData(const ModelIndex& index, int role) const {
    Model* source = sourceModel();
    return source ? source->itemData(mapToSource(index), role) : Variant();
}

bool Model::colour(const ModelIndex& index, int role, uint32_t& colour) const {
    Model* source = sourceModel();
    // On the path without a source the output argument is left untouched, so callers must test the
    // result before reading the colour.
    return source ? source->colour(mapToSource(index), role, colour) : false;
}

bool Model::hasChildren(const ModelIndex& index) const {
    Model* source = sourceModel();
    return source ? source->hasChildren(mapToSource(index)) : false;
}

bool Model::mayHaveChildren(const ModelIndex& index) const {
    Model* source = sourceModel();
    // Falls back to the virtual hasChildren, so a model without a source that overrides only that
    // one answers both questions consistently.
    return source ? source->mayHaveChildren(mapToSource(index)) : hasChildren(index);
}

int Model::columnSpan(const ModelIndex& index) const {
    Model* source = sourceModel();
    return source ? source->columnSpan(mapToSource(index)) : 1;
}

int Model::rowSpan(const ModelIndex& index) const {
    Model* source = sourceModel();
    return source ? source->rowSpan(mapToSource(index)) : 1;
}

// Builds a flat address: the parent is ignored, no range is checked and no private node is
// attached. This is not forwarded to a source, so tree models, and proxies over them, need their
// own override to keep the node.
ModelIndex Model::index(int row, int column, const ModelIndex&) const { return ModelIndex(row, column); }

ModelIndex Model::parent(const ModelIndex& index) const {
    Model* source = sourceModel();
    return source ? source->parent(mapToSource(index)) : invalidIndex();
}

namespace {
const ModelSelection& sharedEmptySelection() {
    // Created on first use and then shared by every whole-model announcement, which saves building
    // a selection each time. Receivers get it by const reference.
    static const ModelSelection empty;
    return empty;
}
}  // namespace

void Model::raiseDataChanged(const ModelSelection& items) {
    // Stops receivers that change the model again from recursing without end. An emission entered
    // at depth 100 still runs and raises the depth to 101; one nested inside that returns without
    // raising the signal.
    if (m_changeDepth > kMaxChangeDepth) return;
    ++m_changeDepth;
    // The destructor takes the depth back down even when a receiver throws; a count left too high
    // would eventually silence the model for good.
    struct Restore {
        int& depth;
        ~Restore() { --depth; }
    } restore{m_changeDepth};
    dataChanged(items, this);
}

// An empty selection stands for the whole model. ModelProxy::onSourceDataChanged reads it that
// way, so passing an empty selection to notifyChanged has the same wide effect.
void Model::notifyAllChanged() { raiseDataChanged(sharedEmptySelection()); }

void Model::notifyChanged(const ModelSelection& items) { raiseDataChanged(items); }

// Single-row insertion and removal are refused by default and, unlike removeRows, are not passed
// to a source. A model or proxy that supports them has to override them.
bool Model::insertRow(int, const ModelIndex&) { return false; }

bool Model::removeRow(int, const ModelIndex&) { return false; }

bool Model::isExpanded(const ModelIndex& index) const {
    if (Model* source = sourceModel()) {
        const ModelIndex mapped = mapToSource(index);
        // The source is asked only about items it has. Anything else falls through to the last
        // line, where the root counts as expanded and other unmapped items as collapsed.
        if (!mapped.isInvalid()) return source->isExpanded(mapped);
    }
    return index == rootIndex();
}

void Model::setExpanded(const ModelIndex& index, bool expanded) {
    Model* source = sourceModel();
    if (!source) return;
    const ModelIndex mapped = mapToSource(index);
    if (!mapped.isInvalid()) source->setExpanded(mapped, expanded);
}

void Model::noteSelection(const ModelSelection& items) {
    if (Model* source = sourceModel()) source->noteSelection(mapSelectionToSource(items));
}

bool Model::removeRows(const ModelSelection& items) {
    Model* source = sourceModel();
    if (!source) return false;
    const ModelSelection mapped = mapSelectionToSource(items);
    // A selection with nothing in the source is reported as a failure without calling it, so the
    // source does not receive an empty request.
    return !mapped.isEmpty() && source->removeRows(mapped);
}

bool Model::moveRowsBy(const ModelSelection& items, int direction) {
    Model* source = sourceModel();
    if (!source) return false;
    const ModelSelection mapped = mapSelectionToSource(items);
    return !mapped.isEmpty() && source->moveRowsBy(mapped, direction);
}

bool Model::moveItems(const MoveRequest& request) {
    Model* source = sourceModel();
    if (!source) return false;
    MoveRequest mapped;
    mapped.position = request.position;
    mapped.target = mapToSource(request.target);
    mapped.items = mapSelectionToSource(request.items);
    if (mapped.items.isEmpty() || mapped.target.isInvalid()) return false;
    // The source reports the new places in its own indexes, so they are collected separately and
    // translated after the move, when the mapping can reflect the new order. The caller's result
    // is written only on success, and the source gets a null result when the caller wants none.
    ModelSelection moved;
    mapped.result = request.result ? &moved : nullptr;
    if (!source->moveItems(mapped)) return false;
    if (request.result) *request.result = mapSelectionFromSource(moved);
    return true;
}

int Model::compare(const ModelIndex& a, const ModelIndex& b) const {
    if (Model* source = sourceModel()) return source->compare(mapToSource(a), mapToSource(b));
    // The sort value of the first item alone decides the method: if it is null or empty, both
    // items are compared by display text, ignoring case, whatever the second item holds.
    const Variant va = data(a, SortRole);
    if (va.type() != Variant::Null && va.type() != Variant::Empty) return Variant::compare(va, data(b, SortRole));
    return text(a, DisplayRole).CmpNoCase(text(b, DisplayRole));
}

bool Model::isValid(const ModelIndex& index) const {
    // Header cells and the root have a negative coordinate and are not valid items. The others are
    // checked against the counts of their own parent, so the answer follows later insertions and
    // removals.
    if (index.row() < 0 || index.column() < 0) return false;
    const ModelIndex p = parent(index);
    return index.row() < rowCount(p) && index.column() < columnCount(p);
}

bool Model::probe(const ModelIndex& index) const {
    Model* source = sourceModel();
    return source ? source->probe(mapToSource(index)) : false;
}

Model* Model::rootModel() {
    Model* source = sourceModel();
    return source ? source->rootModel() : this;
}

Model* Model::sourceModel() const { return nullptr; }

// Identity mapping, so a derived model that supplies only a source forwards its indexes unchanged.
ModelIndex Model::mapToSource(const ModelIndex& index) const { return index; }

ModelIndex Model::mapFromSource(const ModelIndex& index) const { return index; }

ModelIndex Model::mapToRoot(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return index;
    const ModelIndex mapped = mapToSource(index);
    // Descending stops as soon as one model has no counterpart. Going on with the invalid index
    // would ask the next model about its root.
    return mapped.isInvalid() ? invalidIndex() : source->mapToRoot(mapped);
}

ModelIndex Model::mapFromRoot(const ModelIndex& index) const {
    Model* source = sourceModel();
    // The innermost mapping comes first. With A over B over C, an index of C is translated to B
    // and then to A.
    return source ? mapFromSource(source->mapFromRoot(index)) : index;
}

namespace {
// Items that map to nothing are dropped. The anchor and current item are not set from the original
// selection here, so the callers that need them call setRange afterwards.
template <class Map>
ModelSelection mapEach(const ModelSelection& selection, Map map) {
    ModelSelection result;
    for (const ModelIndex& index : selection) {
        ModelIndex mapped = map(index);
        if (!mapped.isInvalid()) result.add(mapped);
    }
    return result;
}
}  // namespace

ModelSelection Model::mapSelectionFromRoot(const ModelSelection& selection) const {
    if (!sourceModel()) return selection;
    return mapEach(selection, [this](const ModelIndex& i) { return mapFromRoot(i); });
}

ModelSelection Model::mapSelectionToRoot(const ModelSelection& selection) const {
    if (!sourceModel()) return selection;
    return mapEach(selection, [this](const ModelIndex& i) { return mapToRoot(i); });
}

ModelSelection Model::mapSelectionFromSource(const ModelSelection& selection) const {
    ModelSelection result = mapEach(selection, [this](const ModelIndex& i) { return mapFromSource(i); });
    result.setRange(mapFromSource(selection.anchor()), mapFromSource(selection.current()));
    return result;
}

ModelSelection Model::mapSelectionToSource(const ModelSelection& selection) const {
    ModelSelection result = mapEach(selection, [this](const ModelIndex& i) { return mapToSource(i); });
    result.setRange(mapToSource(selection.anchor()), mapToSource(selection.current()));
    return result;
}

// Walks down the chain one source at a time. The target must be this model or lie below it;
// otherwise the walk runs out of sources and the result is invalid.
ModelIndex Model::mapToModel(const ModelIndex& index, const Model* target) const {
    if (target == this) return index;
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    ModelIndex mapped = mapToSource(index);
    if (source == target) return mapped;
    return source->mapToModel(mapped, target);
}

ModelIndex Model::mapFromModel(const Model* from, const ModelIndex& index) const {
    if (from == this) return index;
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    if (source == from) return mapFromSource(index);
    // The recursion first brings the index up to the direct source, and only then can this model's
    // own mapping apply. An index lost on the way stays invalid.
    const ModelIndex mapped = source->mapFromModel(from, index);
    return mapped.isInvalid() ? invalidIndex() : mapFromSource(mapped);
}

ModelSelection Model::mapSelectionToModel(const ModelSelection& selection, const Model* target) const {
    if (target == this) return selection;
    Model* source = sourceModel();
    // An unrelated target gives an empty selection, the counterpart of the invalid index in
    // mapToModel.
    if (!source) return ModelSelection();
    ModelSelection mapped = mapSelectionToSource(selection);
    if (source == target) return mapped;
    return source->mapSelectionToModel(mapped, target);
}

ModelSelection Model::mapSelectionFromModel(const Model* from, const ModelSelection& selection) const {
    if (from == this) return selection;
    Model* source = sourceModel();
    if (!source) return ModelSelection();
    if (source == from) return mapSelectionFromSource(selection);
    return mapSelectionFromSource(source->mapSelectionFromModel(from, selection));
}

void Model::notifySourceModelChanged(Model* source) { sourceModelChanged(this, source); }

void Model::notifyReset() {
    layoutChanged();
    notifyAllChanged();
}

ModelIndex Model::sourceIndexAt(int row, int column) const { return mapToRoot(index(row, column, rootIndex())); }

}  // namespace vorn

/*
 * A table model whose rows are items holding one value per role. An item without column items is
 * itself the cell of column 0; once it has column items, those supply the cells and its own values
 * are no longer reached by column. Reads go from the index to the row item and then to the cell,
 * with empty results where either is absent. Writes go through the traits and notify observers
 * after the value is stored.
 */
#include "framework/core/StandardItemModel.h"

#include <algorithm>

namespace vorn {

namespace {
// One static object, so that value() and valueAt() can return a reference even when there is
// nothing to refer to.
const Variant& sharedEmptyVariant() {
    static const Variant empty = Variant::empty();
    return empty;
}

String textOf(const Variant& value) {
    bool ok = false;
    String text = value.toString(&ok);
    return ok ? text : String();
}
}  // namespace

// ---- StandardModelItem ---------------------------------------------------

StandardModelItem::StandardModelItem(uint32_t flags) : flags(flags) {}

StandardModelItem::StandardModelItem(const String& text, uint32_t flags) : flags(flags) {
    setValue(DisplayRole, Variant(text));
}

// Stores without comparing, so writing an equal value also returns true and makes the model send a
// change notification.
bool StandardModelItem::setValue(int role, const Variant& value) {
    values[role] = value;
    return true;
}

const Variant& StandardModelItem::value(int role) const {
    // Uses find because operator[] would add an entry for each role asked about, and cannot be
    // called on a const map.
    auto it = values.find(role);
    return it != values.end() ? it->second : sharedEmptyVariant();
}

RCPtr<StandardModelItem> StandardModelItem::cell(int column) const {
    if (column < 0 || column >= static_cast<int>(columnItems.size())) return {};
    return columnItems[static_cast<std::size_t>(column)];
}

// The first column item changes how the whole row is read: column 0 then comes from that item, not
// from the values set on the row.
void StandardModelItem::addColumnItem(RCPtr<StandardModelItem> item) { columnItems.push_back(std::move(item)); }

const Variant& StandardModelItem::valueAt(int role, int column) const {
    if (columnItems.empty()) return column == 0 ? value(role) : sharedEmptyVariant();
    const RCPtr<StandardModelItem> c = cell(column);
    // The reference outlives the local pointer because columnItems still owns the cell.
    return c ? c->value(role) : sharedEmptyVariant();
}

bool StandardModelItem::setValueAt(int role, const Variant& value, int column) {
    if (columnItems.empty()) return column == 0 && setValue(role, value);
    const RCPtr<StandardModelItem> c = cell(column);
    return c && c->setValue(role, value);
}

int StandardModelItem::spanAt(int column) const {
    // Without column items the row's own span is returned for whatever column is asked; a column
    // with no cell spans 1.
    if (columnItems.empty()) return columnSpan;
    const RCPtr<StandardModelItem> c = cell(column);
    return c ? c->columnSpan : 1;
}

String StandardModelItem::text() const { return textOf(value(DisplayRole)); }

void StandardModelItem::markChecked() { setValue(CheckStateRole, Variant(true)); }

bool StandardModelItem::isChecked() const {
    bool ok = false;
    const bool checked = value(CheckStateRole).toBool(&ok);
    return ok && checked;
}

// ---- Traits --------------------------------------------------------------

bool StandardModelItemTraits::setCellValue(StandardModelItemPtr& item, const ModelIndex& index, int role,
                                           const Variant& value) const {
    return item && item->setValueAt(role, value, index.column());
}

String StandardModelItemTraits::getDisplayText(const StandardModelItemPtr& item, int column) const {
    return item ? textOf(item->valueAt(DisplayRole, column)) : String();
}

// ---- StandardItemModel ---------------------------------------------------

void StandardItemModel::setTitle(const String& text) {
    // Only the first column's title is set. With no columns there is nothing to change, and nobody
    // is notified.
    if (columnTitles.empty()) return;
    columnTitles[0] = text;
    notifyAllChanged();
}

int StandardItemModel::columnCount(const ModelIndex&) const { return static_cast<int>(columnTitles.size()); }

String StandardItemModel::columnHeaderText(int column, const ModelIndex&) const {
    if (column < 0 || column >= static_cast<int>(columnTitles.size())) return String();
    return columnTitles[static_cast<std::size_t>(column)];
}

Variant StandardItemModel::headerData(const ModelIndex& index, int role) const {
    if (role != DisplayRole || index.column() < 0 || index.column() >= static_cast<int>(columnTitles.size()))
        return Variant();
    return Variant(columnTitles[static_cast<std::size_t>(index.column())]);
}

// Null for an invalid index and also for a null row entry, so callers test the result.
const StandardModelItem* StandardItemModel::rowItem(const ModelIndex& index) const {
    if (!isValid(index)) return nullptr;
    return items[static_cast<std::size_t>(index.row())].get();
}

String StandardItemModel::text(const ModelIndex& index, int role) const {
    const StandardModelItem* item = rowItem(index);
    return item ? textOf(item->valueAt(role, index.column())) : String();
}

Variant StandardItemModel::data(const ModelIndex& index, int role) const {
    if (index.row() < 0) return Variant::empty();
    const StandardModelItem* item = rowItem(index);
    return item ? item->valueAt(role, index.column()) : Variant();
}

Variant StandardItemModel::itemData(const ModelIndex& index, int role) const {
    const StandardModelItem* item = rowItem(index);
    return item ? item->valueAt(role, index.column()) : Variant();
}

bool StandardItemModel::setData(const ModelIndex& index, int role, const Variant& value) {
    if (isValid(index)) {
        // Storing or notifying may run code that destroys this model. The guard is checked before
        // each further use of the object, so neither the notification nor the base call touches a
        // dead model.
        GuardedPtr<Model> alive(this);
        const bool stored = traits.setCellValue(items[static_cast<std::size_t>(index.row())], index, role, value);
        if (stored && alive) {
            notifyChanged(ModelSelection(index));
            return true;
        }
        if (!alive) return stored;
    }
    // Reached for an invalid index or a refused write, such as column 1 of an item without column
    // items.
    return RandomAccessModelBase::setData(index, role, value);
}

uint32_t StandardItemModel::flags(const ModelIndex& index) const {
    const StandardModelItem* item = rowItem(index);
    return item ? item->flags : 0;
}

int StandardItemModel::rowSpan(const ModelIndex& index) const {
    const StandardModelItem* item = rowItem(index);
    return item ? item->rowSpan : 1;
}

int StandardItemModel::columnSpan(const ModelIndex& index) const {
    const StandardModelItem* item = rowItem(index);
    return item ? item->spanAt(index.column()) : 1;
}

// Reorders view rows by the display text of their model items, ignoring case. Texts are not
// compared as numbers, so "10" comes before "9" in ascending order. Modes other than the two sort
// directions leave order as it is.
void StandardItemModel::sort(const Model* view, std::vector<int>& order, int column, ModelSortMode mode) const {
    if (mode != SortAscending && mode != SortDescending) return;
    auto textAt = [&](int viewRow) {
        // The numbers in order are rows of view, which may differ from this model's rows, so each
        // is mapped back first. A row without an item sorts as empty text.
        const ModelIndex mapped = view->mapToModel(view->index(viewRow, column, rootIndex()), this);
        const StandardModelItem* item = rowItem(mapped);
        return item ? textOf(item->valueAt(DisplayRole, column)) : String();
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = textAt(a).CmpNoCase(textAt(b));
        // Descending tests c > 0 instead of negating the ascending result: equal texts must
        // compare false both ways, as std::sort requires. Rows with equal texts may end up in any
        // order among themselves.
        return mode == SortAscending ? c < 0 : c > 0;
    });
}

StandardModelItemPtr StandardItemModel::itemAt(int row) const {
    if (row < 0 || row >= count()) return {};
    return items[static_cast<std::size_t>(row)];
}

StandardModelItemPtr StandardItemModel::cellAt(const ModelIndex& index) const {
    StandardModelItemPtr item = itemAt(index.row());
    if (!item) return {};
    // Follows the same rule as valueAt: a row without column items is its own cell in column 0 and
    // has no others.
    if (item->columnItems.empty()) return index.column() == 0 ? item : StandardModelItemPtr();
    return item->cell(index.column());
}

}  // namespace vorn

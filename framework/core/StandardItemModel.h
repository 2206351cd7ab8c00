#pragma once
// The generic list model for rows that are not records of a fixed type: each
// row is an item that keeps its values by role, optionally with one sub-item
// per column, its own flags and its spans. Dialogs fill it row by row.

#include "framework/core/ListModel.h"

#include <map>
#include <vector>

namespace vorn {

class StandardModelItem : public RCObject {
public:
    explicit StandardModelItem(uint32_t flags);
    StandardModelItem(const String& text, uint32_t flags);

    uint32_t flags;
    std::map<int, Variant> values;
    // The row's cells for columns 0, 1, ...; empty when the item is its own
    // single cell.
    std::vector<RCPtr<StandardModelItem>> columnItems;
    int columnSpan = 1;
    int rowSpan = 1;

    virtual bool setValue(int role, const Variant& value);
    // An Empty Variant when the role has no value.
    virtual const Variant& value(int role) const;

    // Null when the column is out of range.
    RCPtr<StandardModelItem> cell(int column) const;
    void addColumnItem(RCPtr<StandardModelItem> item);
    const Variant& valueAt(int role, int column) const;
    bool setValueAt(int role, const Variant& value, int column);
    int spanAt(int column) const;

    String text() const;
    template <class Bitmap>
    void setIcon(const Bitmap& bitmap) {
        setValue(IconRole, Variant(bitmap));
    }
    void markChecked();
    bool isChecked() const;
};

using StandardModelItemPtr = RCPtr<StandardModelItem>;

struct StandardModelItemTraits : FieldTraits<StandardModelItemTraits, StandardModelItemPtr> {
    // Stores the value into the cell of the index; false without an item.
    bool setCellValue(StandardModelItemPtr& item, const ModelIndex& index, int role, const Variant& value) const;
    String getDisplayText(const StandardModelItemPtr& item, int column) const;
};

class StandardItemModel : public DequeModel<StandardModelItemPtr, StandardModelItemTraits> {
public:
    // One column with an empty title; the size is the column count.
    std::vector<String> columnTitles{String()};

    void setTitle(const String& text);

    int columnCount(const ModelIndex& parent) const override;
    String columnHeaderText(int column, const ModelIndex& parent) const override;
    Variant headerData(const ModelIndex& index, int role) const override;
    String text(const ModelIndex& index, int role) const override;
    Variant data(const ModelIndex& index, int role) const override;
    Variant itemData(const ModelIndex& index, int role) const override;
    bool setData(const ModelIndex& index, int role, const Variant& value) override;
    uint32_t flags(const ModelIndex& index) const override;
    int rowSpan(const ModelIndex& index) const override;
    int columnSpan(const ModelIndex& index) const override;
    void sort(const Model* view, std::vector<int>& order, int column, ModelSortMode mode) const override;

    // Null out of range.
    StandardModelItemPtr itemAt(int row) const;
    // The row's item for column 0 when it has no column items, else the cell.
    StandardModelItemPtr cellAt(const ModelIndex& index) const;

private:
    const StandardModelItem* rowItem(const ModelIndex& index) const;
};

}  // namespace vorn

#pragma once
// The entries of a combo box view, as its script sets them: a script array
// whose elements that are objects with a string "text" become one row
// each, in array order; every other element is skipped. Each row keeps the
// element it came from, for the view to hand back to its script. The model
// keeps the whole array too, until the next set or its end.
//
// GUI thread only, inside the script engine's scope of the isolate the
// items came from.

#include "framework/core/ListModel.h"
#include "framework/core/String.h"

#include <v8.h>

#include <memory>

struct ComboBoxViewModelItem {
    vorn::String text;
    // The array element the row came from.
    v8::Global<v8::Value> value;
};

using ComboBoxViewModelItemPtr = std::shared_ptr<ComboBoxViewModelItem>;

// One column: the row's text.
struct ComboBoxViewModelItemTraits : vorn::FieldTraits<ComboBoxViewModelItemTraits, ComboBoxViewModelItemPtr> {
    ComboBoxViewModelItemTraits();
    vorn::String getDisplayText(const ComboBoxViewModelItemPtr& item, int column) const;
};

class ComboBoxViewModel : public vorn::DequeModel<ComboBoxViewModelItemPtr, ComboBoxViewModelItemTraits> {
public:
    ComboBoxViewModel() = default;
    ~ComboBoxViewModel() override;
    ComboBoxViewModel(const ComboBoxViewModel&) = delete;
    ComboBoxViewModel& operator=(const ComboBoxViewModel&) = delete;

    // Replaces every row by the array's entries: the old rows are removed,
    // the new ones (if any) announced as one insertion, then the views
    // refresh. vorn::Exception "Expected an Array" for any other value,
    // which changes nothing. The caller holds a handle scope.
    void setItems(v8::Local<v8::Context> context, v8::Local<v8::Value> array);

    // The isolate of the last set; null before one.
    v8::Isolate* isolate() const { return m_isolate; }
    // The element of a row, or undefined (and an empty handle before any
    // set) for a row the model lacks. The caller holds a handle scope.
    v8::Local<v8::Value> itemValue(int row) const;
    vorn::String itemText(int row) const;
    // The array of the last set.
    v8::Local<v8::Value> array() const;

private:
    v8::Isolate* m_isolate = nullptr;
    v8::Global<v8::Array> m_array;
};

#pragma once
// Combo boxes with a typed value: every item carries a small value (an
// enumerator, an integer, a pointer) in its client word, and the combo reports
// the value of each newly selected item. The enumeration combos take their
// items from the enumeration's table in the core.
#include "framework/core/EnumPolicy.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/ComboBox.h"

#include <cstdint>

namespace vorn::gui::wx {

template <class T>
void* toClientWord(T value) {
    if constexpr (std::is_pointer_v<T>)
        return const_cast<void*>(static_cast<const void*>(value));
    else
        return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

template <class T>
T fromClientWord(void* word) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<T>(word);
    else
        return static_cast<T>(reinterpret_cast<intptr_t>(word));
}

template <class T>
class DataBoundComboBox : public ComboBox {
public:
    explicit DataBoundComboBox(wxWindow* parent, long style = 0) : ComboBox(parent, style) {}

    Signal<T> valueChanged;

    void Append(const String& text, T value) { ComboBox::Append(text, toClientWord(value)); }
    // Keeps the current item when it carries the value, else selects the
    // first that does; false (nothing changes) when none does.
    bool setValue(T value) {
        const void* word = toClientWord(value);
        if (currentIndex() >= 0 && GetClientData(currentIndex()) == word) return true;
        for (int i = 0; i < GetCount(); ++i) {
            if (GetClientData(i) == word) {
                SetSelection(i);
                return true;
            }
        }
        return false;
    }
    T value() const { return fromClientWord<T>(GetClientData(currentIndex())); }

protected:
    void onSelectionChanged(int index) override {
        GuardedPtr<DataBoundComboBox> self(this);
        ComboBox::onSelectionChanged(index);
        if (index >= 0 && self) valueChanged(fromClientWord<T>(GetClientData(currentIndex())));
    }
};

// The translated names of the enumeration, in the order of their untranslated
// spelling.
template <class T>
void fillEnumCombo(DataBoundComboBox<T>& combo) {
    for (const auto& [text, value] : EnumRegistry<T>::instance().choices()) combo.Append(text, static_cast<T>(value));
}

template <class T>
class EnumComboBox : public DataBoundComboBox<T> {
public:
    explicit EnumComboBox(wxWindow* parent) : DataBoundComboBox<T>(parent, wxCB_READONLY) { fillEnumCombo(*this); }
};

template <class T>
DataBoundComboBox<T>* createEnumCombo(wxWindow* parent, const T& current, long style) {
    auto* combo = new DataBoundComboBox<T>(parent, style);
    fillEnumCombo(*combo);
    combo->setValue(current);
    return combo;
}

}  // namespace vorn::gui::wx

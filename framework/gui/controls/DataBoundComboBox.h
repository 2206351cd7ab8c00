#pragma once
// Combo boxes with a typed value: every item carries a small value (an
// enumerator, an integer, a pointer) in its client word, and the combo reports
// the value of each newly selected item. The enumeration combos take their
// items from the enumeration's table in the core.
#include "framework/core/EnumPolicy.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/ComboBoxNative.h"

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

// Over ComboBox or ComboBoxNative.
template <class T, class Combo>
class DataBoundComboBoxBase : public Combo {
public:
    explicit DataBoundComboBoxBase(wxWindow* parent, long style = 0) : Combo(parent, style) {}

    Signal<T> valueChanged;

    void Append(const String& text, T value) { Combo::Append(text, toClientWord(value)); }
    // Keeps the current item when it carries the value, else selects the
    // first that does; false (nothing changes) when none does.
    bool setValue(T value) {
        const void* word = toClientWord(value);
        const int current = this->currentIndex();
        if (current >= 0 && this->GetClientData(current) == word) return true;
        for (int i = 0; i < int(this->GetCount()); ++i) {
            if (this->GetClientData(i) == word) {
                this->SetSelection(i);
                return true;
            }
        }
        return false;
    }
    T value() const { return fromClientWord<T>(this->GetClientData(this->currentIndex())); }

protected:
    void onSelectionChanged(int index) override {
        GuardedPtr<DataBoundComboBoxBase> self(this);
        Combo::onSelectionChanged(index);
        if (index >= 0 && self) valueChanged(fromClientWord<T>(this->GetClientData(this->currentIndex())));
    }
};

template <class T>
class DataBoundComboBox : public DataBoundComboBoxBase<T, ComboBox> {
public:
    explicit DataBoundComboBox(wxWindow* parent, long style = 0) : DataBoundComboBoxBase<T, ComboBox>(parent, style) {}
};

template <class T>
class DataBoundComboBoxNative : public DataBoundComboBoxBase<T, ComboBoxNative> {
public:
    explicit DataBoundComboBoxNative(wxWindow* parent)
        : DataBoundComboBoxBase<T, ComboBoxNative>(parent, wxCB_READONLY) {}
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

#pragma once
// The framework's chooser on the platform's own combo box: the same signals,
// keyboard picking and double-click cycling as ComboBox, with the items,
// client words and selection kept by the native control. On GTK the native
// control draws itself; a colour theme only gives it the theme's colours.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/combobox.h>

#include <list>

namespace vorn::gui::wx {

class ComboBoxNative : public wxComboBox, public GuardedObject {
public:
    ComboBoxNative(wxWindow* parent, long style = 0);
    ComboBoxNative(wxWindow* parent, const String& value, const std::list<String>& items, long style = 0);
    ~ComboBoxNative() override;

    Signal<String> textChanged;
    Signal<int> indexChanged;  // -1 for none
    Signal<String, void*> itemChanged;
    Signal<> enterPressed;

    void Append(const String& text, void* clientWord = nullptr);
    void Clear() override;
    // Null when the items carry no untyped words or n is out of range.
    void* GetClientData(int n) const;
    String itemText(int n) const;
    int currentIndex() const { return GetSelection(); }
    // Ignores n beyond the last item; a negative n clears the selection.
    void SetSelection(int n) override;
    // Selects the item of equal text (an editable combo shows any text);
    // true when the selection moved.
    bool selectString(const String& text);
    void enableDoubleClickCycling();

protected:
    // Emits indexChanged, textChanged and itemChanged, stopping when a slot
    // destroys the combo. Derived classes extend it.
    virtual void onSelectionChanged(int index);

private:
    void init();
    void notifySelection();
    void notifySelectionEvent(wxCommandEvent& event);
    void navigate(bool forward, bool fromTab, wxEvtHandler* handler);
    void onLeave(wxMouseEvent& event);
    void moveSelection(int delta);
    void cycleNext();
    void onKeyDown(wxKeyEvent& event);
    void onEnterInText(wxCommandEvent& event);
    void onDoubleClick(wxMouseEvent& event);

    bool m_doubleClickBound = false;
    int m_lastNotifiedIndex = -1;
    wxDECLARE_EVENT_TABLE();
};

}  // namespace vorn::gui::wx

#pragma once
// The drop-down list of the framework's combo box: a list box that highlights
// the item under the mouse or moved to by the keys and chooses it on release
// or Enter.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <wx/combo.h>
#include <wx/listbox.h>

namespace vorn::gui::wx {

class ListViewComboPopup : public wxListBox, public wxComboPopup, public GuardedObject {
public:
    ListViewComboPopup() = default;

    Signal<> chosen;

    void Init() override;
    bool Create(wxWindow* parent) override;
    wxWindow* GetControl() override { return this; }
    wxString GetStringValue() const override;
    void SetStringValue(const wxString& value) override;
    wxSize GetAdjustedSize(int minWidth, int prefHeight, int maxHeight) override;

    // Selects item n (-1: none) and makes it the value.
    void setValue(int n);
    int value() const { return m_value; }
    int hot() const { return m_hot; }

private:
    void onMotion(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void choose();

    int m_value = -1;
    int m_hot = -1;
};

// Native theme helpers shared by trees, combos and headers. GTK draws its own
// themes: the Explorer theme and the frame change have nothing to do here.
wxSize treeExpanderSize(wxWindow* window);
void drawTreeExpander(wxWindow* window, wxDC& dc, const wxRect& rect, int flags);
void applyExplorerTheme(wxWindow* control);
void refreshFrame(wxWindow* window);

}  // namespace vorn::gui::wx

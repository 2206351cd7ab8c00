#pragma once
// The framework's drop-down chooser on the generic composite combo control:
// a list of texts, each with an optional untyped client word, a tracked
// selection announced through signals, keyboard and wheel picking, and
// painting in the colour theme's colours.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/combo.h>
#include <wx/dc.h>

#include <functional>
#include <list>

namespace vorn::gui::wx {

class ListViewComboPopup;

// The item nearest to text by edit distance over as many words as text has;
// the earliest wins a tie; -1 without items.
int closestComboItem(const String& text, int count, const std::function<String(int)>& itemText);
// The first item after current (wrapping, the current one last) whose text
// begins with the key's character; else the closest item to it; -1 without
// items.
int comboItemForKey(int key, int current, int count, const std::function<String(int)>& itemText);

// What every combo control on wxComboCtrl shares, the model combos too: the
// themed face, forward and backward focus moves, and whole wheel notches.
struct ComboThemeColours {
    wxColour background, text, border, arrow, buttonFace;
};
// State flags: 2 focus inside, 4 popup shown, 0x10 pointer over.
int comboThemeState(const wxComboCtrl* combo, bool pointerInside);
ComboThemeColours comboThemeColours(const wxComboCtrl* combo, int state);
// Background, the shown text or the hint when there is no text field, the
// button, the border (when drawn) and the arrow.
void paintComboFace(wxComboCtrl* combo, wxDC& dc, const wxRect& client, int state, const String& shown,
                    const String& hint, bool drawBorder);
void navigateFromCombo(wxWindow* combo, bool forward, bool fromTab, wxEvtHandler* handler);
// Adds the event's rotation to the accumulator; returns the whole notches
// taken out of it (signed, positive when turned away from the user).
int takeWheelNotches(int& accumulator, const wxMouseEvent& event);
// A choice changes by the wheel only while it holds the keyboard focus (the
// choice or a field of its own); else the wheel is the window's around it,
// which scrolls: a form turned through must not change the values it passes.
bool wheelChangesChoice(const wxWindow* choice);
// Hands the wheel to the nearest window around the choice that takes it.
void passWheelOutward(wxWindow* choice, const wxMouseEvent& event);

class ComboBox : public wxComboCtrl, public GuardedObject {
public:
    ComboBox(wxWindow* parent, long style = 0);
    ComboBox(wxWindow* parent, const String& value, const std::list<String>& items, long style = 0);
    ~ComboBox() override;

    Signal<String> textChanged;
    Signal<String, void*> itemChanged;
    Signal<int> indexChanged;  // -1 for none
    Signal<> enterPressed;

    void Append(const String& text, void* clientWord = nullptr);
    void Clear() override;
    int GetCount() const;
    void* GetClientData(int n) const;
    String itemText(int n) const;
    String getValueString() const;
    int currentIndex() const;
    void SetSelection(int n);
    bool selectString(const String& text);
    bool selectClientData(int value);
    void setHint(const String& hint);
    const String& hint() const { return m_hint; }
    void showMultiple();
    wxSize computeBestSize() const;
    void fitMinSizeToItems();
    void fitSizeToItems();
    void enableDoubleClickCycling();
    bool Show(bool show = true) override;

    ListViewComboPopup* popup() const { return m_popup; }
    // The item nearest to text by edit distance over as many words as text
    // has; the earliest wins a tie; -1 without items.
    int closestItem(const String& text) const;

    // The colours the themed painting uses for the state flags (2 focus,
    // 4 popup shown, 0x10 pointer over).
    using ThemeColours = ComboThemeColours;
    ThemeColours themeColours(int state) const;
    int themeState() const;
    // The themed face for the state flags: background, text or hint, button,
    // border and arrow.
    void paintFace(wxDC& dc, const wxRect& client, int state);

protected:
    // Emits indexChanged, textChanged and itemChanged, stopping when a slot
    // destroys the combo. Derived classes extend it.
    virtual void onSelectionChanged(int index);

private:
    void init();
    void notifySelection();
    void moveSelection(int delta);
    void cycleNext();
    void repaint();
    void postRefresh();
    void setShownText(const String& text);
    void onKeyDown(wxKeyEvent& event);
    void onMouseWheel(wxMouseEvent& event);
    void onEnterInText(wxCommandEvent& event);
    void onLeave(wxMouseEvent& event);
    void onDoubleClick(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);
    void navigate(bool forward, bool fromTab, wxEvtHandler* handler);

    Signal<> refreshRequested;
    ListViewComboPopup* m_popup = nullptr;
    int m_lastNotifiedIndex = -1;
    wxWindow* m_doubleClickWindow = nullptr;
    String m_hint;
    bool m_pointerInside = false;
};

}  // namespace vorn::gui::wx

/*
 * Keeps the native combo box's selection and the framework's signals in step. A pick in the native
 * list arrives as an event, while typed characters, Up, double clicks and calls from code set the
 * index themselves. Both ways end in notifySelection, which compares the index with the last
 * announced one and emits the signals when they differ. A slot may destroy the combo, so a guard
 * is tested between emissions. Tab and Enter become navigation events or enterPressed.
 */
#include "framework/gui/controls/ComboBoxNative.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/grids/ListViewComboPopup.h"
#include "framework/gui/shell/App.h"

#include <algorithm>
#include <cctype>

namespace vorn::gui::wx {

wxBEGIN_EVENT_TABLE(ComboBoxNative, wxComboBox)
    EVT_COMBOBOX(wxID_ANY, ComboBoxNative::notifySelectionEvent)
    EVT_TEXT_ENTER(wxID_ANY, ComboBoxNative::onEnterInText)
    EVT_KEY_DOWN(ComboBoxNative::onKeyDown)
    EVT_LEAVE_WINDOW(ComboBoxNative::onLeave)
wxEND_EVENT_TABLE()

ComboBoxNative::ComboBoxNative(wxWindow* parent, long style) {
    Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, style, wxDefaultValidator,
           "comboBox");
    init();
}

ComboBoxNative::ComboBoxNative(wxWindow* parent, const String& value, const std::list<String>& items, long style) {
    Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, style, wxDefaultValidator,
           "comboBox");
    init();
    for (const String& item : items) Append(item);
    // Must follow the appends, since the text is looked up among the items. No slot can be
    // connected yet, so this selection is recorded without any listener hearing of it.
    selectString(value);
}

ComboBoxNative::~ComboBoxNative() = default;

void ComboBoxNative::init() {
    if (App::hasColourTheme()) {
        applyExplorerTheme(this);
        SetBackgroundColour(themeColour(5));
        SetForegroundColour(themeColour(8));
    }
    Refresh();
}

void ComboBoxNative::Append(const String& text, void* clientWord) { wxComboBox::Append(text, clientWord); }

void ComboBoxNative::Clear() {
    wxComboBox::Clear();
    // With the items gone the empty text finds nothing, so the shown text is emptied and listeners
    // get -1 if an item was selected before.
    selectString(String());
}

void* ComboBoxNative::GetClientData(int n) const {
    if (!HasClientUntypedData() || n < 0 || n >= int(GetCount())) return nullptr;
    return wxComboBox::GetClientData(unsigned(n));
}

String ComboBoxNative::itemText(int n) const {
    if (n < 0 || n >= int(GetCount())) return String();
    return String(GetString(unsigned(n)));
}

void ComboBoxNative::SetSelection(int n) {
    if (n == GetSelection()) return;
    if (n >= int(GetCount())) return;
    wxComboBox::SetSelection(n < 0 ? wxNOT_FOUND : n);
    // GTK keeps the last text in the entry, also of a read-only combo.
    if (n < 0) ChangeValue(wxString());
    // wxWidgets sends no selection event for a change made by code, so the announcement has to be
    // made here.
    notifySelection();
}

bool ComboBoxNative::selectString(const String& text) {
    const int before = m_lastNotifiedIndex;
    // The search is case-sensitive. Empty text is never searched for, so it clears the selection
    // even if an item has an empty text.
    const int found = text.empty() ? wxNOT_FOUND : FindString(text, true);
    if (found != wxNOT_FOUND) {
        wxComboBox::SetSelection(found);
    } else {
        wxComboBox::SetSelection(wxNOT_FOUND);
        if (HasFlag(wxCB_READONLY))
            ChangeValue(wxString());
        else
            SetValue(text);
    }
    notifySelection();
    return m_lastNotifiedIndex != before;
}

void ComboBoxNative::notifySelectionEvent(wxCommandEvent& event) {
    event.Skip();
    notifySelection();
}

void ComboBoxNative::notifySelection() {
    const int index = GetSelection();
    if (index != m_lastNotifiedIndex) {
        // Stored before the slots run: a slot that selects again is compared with this index, and
        // a repeated native event for the same item emits nothing.
        m_lastNotifiedIndex = index;
        GuardedPtr<ComboBoxNative> self(this);
        onSelectionChanged(index);
        if (!self) return;
    }
    Refresh();
}

void ComboBoxNative::onSelectionChanged(int index) {
    GuardedPtr<ComboBoxNative> self(this);
    indexChanged(index);
    if (!self) return;
    // The text and client word are read anew for each signal, so if an earlier slot moved the
    // selection, the later signals carry the newer item.
    textChanged(String(GetValue()));
    if (!self) return;
    itemChanged(String(GetValue()), GetClientData(GetSelection()));
}

void ComboBoxNative::moveSelection(int delta) {
    const int count = int(GetCount());
    if (count == 0) return;
    // Clamps to the ends instead of wrapping. From no selection (-1), a delta of -1 gives -2 and
    // so selects item 0; at item 0 it stays there and SetSelection returns early.
    SetSelection(std::max(std::min(GetSelection() + delta, count - 1), 0));
}

void ComboBoxNative::cycleNext() {
    const int count = int(GetCount());
    if (count == 0) return;
    // Wraps: of three items, 2 goes to 0. No selection (-1) also goes to 0.
    SetSelection((GetSelection() + 1) % count);
}

void ComboBoxNative::enableDoubleClickCycling() {
    // Unbinding first keeps a repeated call from binding the handler twice, which could advance
    // two items per double click.
    if (m_doubleClickBound) Unbind(wxEVT_LEFT_DCLICK, &ComboBoxNative::onDoubleClick, this);
    Bind(wxEVT_LEFT_DCLICK, &ComboBoxNative::onDoubleClick, this);
    m_doubleClickBound = true;
}

void ComboBoxNative::onDoubleClick(wxMouseEvent& event) {
    (void)event;
    cycleNext();
}

void ComboBoxNative::onKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // The range test must come before isprint, which is undefined for values outside unsigned
    // char; wxWidgets' special keys, such as the arrows, lie above 255.
    if (HasFlag(wxCB_READONLY) && key >= 0 && key <= 255 && std::isprint(key)) {
        const int found =
            comboItemForKey(key, GetSelection(), int(GetCount()), [this](int i) { return itemText(i); });
        if (found >= 0) SetSelection(found);
        event.Skip();
        return;
    }
    switch (key) {
    case WXK_TAB: {
        const int modifiers = event.GetModifiers();
        // The parent's handler gets the event because the parent moves the focus among its
        // children, starting from this combo. Shift reverses the direction.
        if ((modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT) && GetParent())
            navigate(modifiers == wxMOD_NONE, true, GetParent()->GetEventHandler());
        return;
    }
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        enterPressed();
        return;
    case WXK_UP:
        moveSelection(-1);
        return;
    default:
        // Down included: the native control opens its list.
        event.Skip();
    }
}

void ComboBoxNative::navigate(bool forward, bool fromTab, wxEvtHandler* handler) {
    wxNavigationKeyEvent navigation;
    navigation.SetDirection(forward);
    navigation.SetFromTab(fromTab);
    navigation.SetCurrentFocus(this);
    navigation.SetEventObject(this);
    handler->ProcessEvent(navigation);
}

void ComboBoxNative::onEnterInText(wxCommandEvent& event) {
    (void)event;
    if (enterPressed.hasLiveSlots())
        enterPressed();
    else
        navigate(true, false, GetEventHandler());
}

void ComboBoxNative::onLeave(wxMouseEvent& event) {
    Refresh();
    event.Skip();
}

}  // namespace vorn::gui::wx

/*
 * Maps key presses to callbacks and runs the chosen one only after the dialog has ended. addKey
 * appends to m_keys and puts two texts into m_list in the same order, and the row highlighting
 * relies on that pairing. A key goes from onKeyHook through pressKey to choose, which leaves the
 * callback in m_chosen; ShowModal runs it after the modal loop, or choose does so itself when the
 * dialog is modeless. layoutKeys measures the keys added so far, so it belongs after the last
 * addKey.
 */
#include "app/gui/tables/QuickKeyDialog.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>

using vorn::String;

QuickKeyDialog::QuickKeyDialog(wxWindow* parent, const String& title)
    : Dialog(parent, wxString(title), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxID_ANY, wxT("QuickKeyDialog")) {
    m_list = new wxFlexGridSizer(2, 2, 16);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_list, 1, wxEXPAND | wxALL, 8);
    SetSizer(top);
    // The hook sees a key before the focused control and the dialog's own Return and Escape
    // handling.
    Bind(wxEVT_CHAR_HOOK, &QuickKeyDialog::onKeyHook, this);
}

QuickKeyDialog::~QuickKeyDialog() = default;

// Letters must be given in upper case, since pressKey folds its input before comparing. If two
// entries share a key and modifiers, the first added one runs.
void QuickKeyDialog::addKey(const String& text, int keyCode, int modifiers, std::function<void()> callback) {
    m_keys.push_back(Key{text, keyCode, modifiers, std::move(callback)});
    // The window name matters: layoutKeys tells the two columns apart by it.
    auto* command = new wxStaticText(this, wxID_ANY, wxString(text), wxDefaultPosition, wxDefaultSize, 0,
                                     wxT("command"));
    auto* key = new wxStaticText(this, wxID_ANY, wxString(keyText(keyCode, modifiers)), wxDefaultPosition,
                                 wxDefaultSize, 0, wxT("key"));
    m_list->Add(command, 0, wxALIGN_CENTER_VERTICAL);
    m_list->Add(key, 0, wxALIGN_CENTER_VERTICAL);
}

void QuickKeyDialog::setCurrentRow(int row) {
    if (m_keys.empty()) return;
    // With 3 keys, row 5 becomes 2 and row -1 becomes 0, so Up and Down stop at the ends.
    m_current = std::clamp(row, 0, int(m_keys.size()) - 1);
    // The current row shows in the selection colours.
    const wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    int index = 0;
    for (wxSizerItem* item : m_list->GetChildren()) {
        wxWindow* w = item->GetWindow();
        if (!w) continue;
        // Each row has two children: 4 and 5 both belong to row 2.
        const bool current = index / 2 == m_current;
        w->SetBackgroundColour(current ? back : wxNullColour);
        w->SetForegroundColour(current ? text : wxNullColour);
        w->Refresh();
        ++index;
    }
}

int QuickKeyDialog::listWidth() const { return m_list->GetSize().x; }

void QuickKeyDialog::layoutKeys() {
    int textWidth = 0, keyWidth = 0, height = 0;
    for (const Key& key : m_keys) {
        const wxSize t = GetTextExtent(wxString(key.text));
        const wxSize k = GetTextExtent(wxString(keyText(key.keyCode, key.modifiers)));
        textWidth = std::max(textWidth, t.x);
        keyWidth = std::max(keyWidth, k.x);
        height = std::max({height, t.y, k.y});
    }
    // The list is at least 200 pixels wide; the command column takes the rest.
    constexpr int kMinimumWidth = 200;
    // For a key column of 30 and the gap of 16, the command column gets at least 154, and 154 + 16
    // + 30 = 200.
    textWidth = std::max(textWidth, kMinimumWidth - keyWidth - m_list->GetHGap());
    for (wxSizerItem* item : m_list->GetChildren()) {
        const bool commandColumn = item->GetWindow() && item->GetWindow()->GetName() == wxT("command");
        item->SetMinSize(wxSize(commandColumn ? textWidth : keyWidth, height + 4));
    }
    setCurrentRow(m_current);
    GetSizer()->SetSizeHints(this);
    Fit();
}

bool QuickKeyDialog::hasKey(int keyCode, int modifiers) const {
    return std::any_of(m_keys.begin(), m_keys.end(),
                       [&](const Key& key) { return key.keyCode == keyCode && key.modifiers == modifiers; });
}

void QuickKeyDialog::choose(const Key& key) {
    // Read before endDialog, after which the dialog no longer counts as modal.
    const bool modal = IsModal();
    m_chosen = key.callback;
    endDialog(wxID_OK);
    if (!modal && m_chosen) {
        // Shown modeless: the dialog is done; run the command now.
        std::function<void()> run = std::move(m_chosen);
        m_chosen = nullptr;
        run();
    }
}

bool QuickKeyDialog::pressKey(int keyCode, int modifiers) {
    // 'k' (107) becomes 'K' (75); whether Shift was held is told by modifiers alone.
    if (keyCode >= 'a' && keyCode <= 'z') keyCode = keyCode - 'a' + 'A';
    // Listed keys come first, so a command may claim Return, an arrow or Escape for itself.
    for (const Key& key : m_keys) {
        if (key.keyCode != keyCode || key.modifiers != modifiers) continue;
        choose(key);
        return true;
    }
    if (modifiers == 0 && !m_keys.empty()) {
        if (keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER) {
            choose(m_keys[std::size_t(currentRow())]);
            return true;
        }
        if (keyCode == WXK_UP || keyCode == WXK_DOWN) {
            setCurrentRow(m_current + (keyCode == WXK_UP ? -1 : 1));
            // Moving the row runs no command, hence false.
            return false;
        }
    }
    if (keyCode == WXK_ESCAPE) endDialog(wxID_CANCEL);
    return false;
}

int QuickKeyDialog::ShowModal() {
    // Drops a callback left by an earlier showing, so that it can't run after this one.
    m_chosen = nullptr;
    const int code = Dialog::ShowModal();
    // Moved to a local first: the callback may show this dialog again, which sets m_chosen anew.
    std::function<void()> run = std::move(m_chosen);
    m_chosen = nullptr;
    if (code == wxID_OK && run) run();
    return code;
}

void QuickKeyDialog::onKeyHook(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    // Modifier keys alone wait for the key they modify.
    if (code == WXK_SHIFT || code == WXK_CONTROL || code == WXK_ALT || code == WXK_RAW_CONTROL) {
        event.Skip();
        return;
    }
    // The event isn't skipped, so keys that match nothing go no further either.
    pressKey(code, event.GetModifiers());
}

String QuickKeyDialog::keyText(int keyCode, int modifiers) {
    String text;
    if (modifiers & wxMOD_CONTROL) text += L"Ctrl+";
    if (modifiers & wxMOD_ALT) text += L"Alt+";
    if (modifiers & wxMOD_SHIFT) text += L"Shift+";
    switch (keyCode) {
        case WXK_LEFT:
            return text + L"Left";
        case WXK_RIGHT:
            return text + L"Right";
        case WXK_UP:
            return text + L"Up";
        case WXK_DOWN:
            return text + L"Down";
        default:
            break;
    }
    // Codes 33 to 126 are the visible ASCII characters: 84 with Shift gives "Shift+T". Others
    // appear as numbers, so a space is "32".
    if (keyCode > 32 && keyCode < 127) return text + String(wxUniChar(keyCode));
    return text + String::Format(L"%d", keyCode);
}

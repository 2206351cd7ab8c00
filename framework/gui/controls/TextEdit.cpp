#include "framework/gui/controls/TextEdit.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/App.h"

#include <wx/accel.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <gtk/gtk.h>

#include <cwctype>

namespace vorn::gui::wx {

namespace {

void raiseLater(const Signal<>& signal) {
    if (auto* app = dynamic_cast<App*>(wxTheApp)) app->callAfter(signal);
}

}  // namespace

TextEdit::TextEdit(wxWindow* parent, const String& value, long style)
    : wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxDefaultSize,
                 adjustBorderForThemeDefault(style) | wxTE_PROCESS_ENTER, wxDefaultValidator, "text"),
      m_lastGoodText(value),
      m_committedText(value) {
    SetInsertionPointEnd();
    selectionCheckRequested.connect(this, &TextEdit::checkSelection);
    scrollToStartRequested.connect(this, &TextEdit::scrollToStart);
    raiseLater(scrollToStartRequested);

    Bind(wxEVT_TEXT, &TextEdit::onText, this);
    Bind(wxEVT_TEXT_ENTER, &TextEdit::onTextEnter, this);
    Bind(wxEVT_KILL_FOCUS, &TextEdit::onKillFocus, this);
    Bind(wxEVT_SET_FOCUS, &TextEdit::onSetFocus, this);
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
          wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
          wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY})
        Bind(type, &TextEdit::onMouse, this);
    Bind(wxEVT_KEY_DOWN, &TextEdit::onKeyDown, this);
    Bind(wxEVT_CHAR_HOOK, &TextEdit::onCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &TextEdit::onClose, this);

    if (App::hasColourTheme()) {
        SetBackgroundColour(themeColour(5));
        SetForegroundColour(themeColour(8));
        Bind(wxEVT_ERASE_BACKGROUND, &TextEdit::onEraseBackground, this);
    }
    // Whatever moves the caret of a field whose value is selected whole
    // (a window handing the focus on, a rewrite of the text) is heard here.
    if (GtkWidget* field = GetConnectWidget(); field && GTK_IS_ENTRY(field)) {
        const auto moved = +[](GObject*, GParamSpec*, gpointer self) { static_cast<TextEdit*>(self)->keepWholeSelection(); };
        g_signal_connect(field, "notify::cursor-position", G_CALLBACK(moved), this);
        g_signal_connect(field, "notify::selection-bound", G_CALLBACK(moved), this);
    }
}

TextEdit::~TextEdit() {
    if (GtkWidget* field = GetConnectWidget(); field && GTK_IS_ENTRY(field))
        g_signal_handlers_disconnect_by_data(field, this);
}

void TextEdit::selectWhole() {
    if (!selectsWhole()) {
        m_keepingWhole = true;
        SelectAll();
        m_keepingWhole = false;
    }
    m_wholeHeld = true;
    requestSelectionCheck();
}

bool TextEdit::selectsWhole() const {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    return from == 0 && to == GetLastPosition();
}

void TextEdit::keepWholeSelection() {
    // Only the user's own key or click ends the whole selection; the field
    // may be in the middle of a rewrite (empty for a moment), which is left
    // to finish.
    if (!m_wholeHeld || m_keepingWhole || IsBeingDeleted() || selectsWhole()) return;
    m_keepingWhole = true;
    SelectAll();
    m_keepingWhole = false;
}

// --- text -------------------------------------------------------------------

void TextEdit::setText(const String& text) { SetValue(text); }

void TextEdit::getText(String& out) const { out = String(GetValue()); }

String TextEdit::text() const { return String(GetValue()); }

void TextEdit::clearValue() {
    m_programmaticChange = true;
    wxTextCtrl::SetValue(wxString());
    m_programmaticChange = false;
    // What stands now is the edit's value: a focus loss that finds the empty
    // field unacceptable must not bring back the text shown before it.
    m_committedText.clear();
    SetHint(wxString());
}

void TextEdit::showMultiple() {
    m_programmaticChange = true;
    wxTextCtrl::SetValue(wxString());
    m_programmaticChange = false;
    m_committedText.clear();
    SetHint(tr("{Multiple}"));
}

void TextEdit::SetValue(const wxString& value) {
    const String live = text();
    if (String(value) == live) return;
    String result(value);
    if (m_validator) {
        int position = 0;
        if (m_validator->validate(result, position) != Validator::Acceptable) {
            m_validator->fixup(result);
            position = 0;
            if (m_validator->validate(result, position) != Validator::Acceptable) result = m_committedText;
        }
        if (result == live) return;
    }
    m_committedText = result;
    m_valueClicked = false;
    const bool whole = m_wholeHeld;
    m_programmaticChange = true;
    wxTextCtrl::SetValue(result);
    // A set that raised no event (the toolkit found nothing to change) must
    // not leave the flag for the user's next keystroke.
    m_programmaticChange = false;
    // A value rewritten while the one before was selected whole (a script
    // or the data answering just after the click) is selected whole too,
    // so that typing still replaces it.
    if (whole) selectWhole();
}

void TextEdit::validate(bool commit) {
    if (!m_validator) return;
    String current = text();
    int position = int(GetInsertionPoint());
    const String before = current;
    int state = m_validator->validate(current, position);
    if (commit) {
        if (state != Validator::Acceptable) {
            m_validator->fixup(current);
            state = m_validator->validate(current, position);
            if (state != Validator::Acceptable) current = m_committedText;
        }
    } else if (state == Validator::Invalid) {
        current = m_lastGoodText;
    }
    if (current != before) {
        // Written back without a text event of the user's: the rewrite is
        // the edit's own.
        const bool flag = m_programmaticChange;
        ChangeValue(current);
        m_programmaticChange = flag;
    }
    // The edit's own: a value selected whole stays so.
    wxTextCtrl::SetInsertionPoint(std::min<long>(position, GetLastPosition()));
}

int TextEdit::validationState() const {
    if (!m_validator) return Validator::Acceptable;
    String current = text();
    int position = int(GetInsertionPoint());
    return m_validator->validate(current, position);
}

void TextEdit::setValidator(const ValidatorPtr& validator) {
    m_validator = validator;
    validate(true);
}

void TextEdit::onText(wxCommandEvent&) {
    // Consumed: the parents never see the edit's text events.
    GuardedPtr<TextEdit> self(this);
    const bool programmatic = m_programmaticChange;
    if (!programmatic) m_wholeHeld = false;
    if (!programmatic) validate(false);
    const String current = text();
    m_lastGoodText = current;
    textChanged(current);
    if (!self.get()) return;
    if (programmatic) {
        m_programmaticChange = false;
        if (current != m_committedText) valueChanged(current);
    } else {
        m_userModified = true;
        edited(current);
    }
}

void TextEdit::commit() {
    GuardedPtr<TextEdit> self(this);
    validate(true);
    const String current = text();
    const bool differs = current != m_committedText;
    m_committedText = current;
    m_lastGoodText = current;
    if (!m_userModified) return;
    m_userModified = false;
    m_valueClicked = false;
    if (!differs) return;
    m_commitTyped = true;
    committed(current);
    if (!self.get()) return;
    valueChanged(current);
}

void TextEdit::enter() {
    GuardedPtr<TextEdit> self(this);
    const bool typed = m_userModified;
    m_userModified = false;
    m_valueClicked = false;
    validate(true);
    const String current = text();
    const bool differs = current != m_committedText;
    m_committedText = current;
    moveFocusToParent();
    if (!self.get()) return;
    enterPressed(current);
    if (!self.get()) return;
    m_commitTyped = typed;
    committed(current);
    if (!self.get()) return;
    if (differs) valueChanged(current);
}

void TextEdit::onTextEnter(wxCommandEvent&) {
    // Consumed, so Enter never reaches the dialog's default button.
    enter();
}

bool TextEdit::Destroy() {
    GuardedPtr<TextEdit> self(this);
    commit();
    if (!self.get()) return true;
    return wxTextCtrl::Destroy();
}

bool TextEdit::TransferDataFromWindow() {
    commit();
    return wxTextCtrl::TransferDataFromWindow();
}

bool TextEdit::Enable(bool enable) {
    const bool changed = wxTextCtrl::Enable(enable);
    // Under a colour theme a disabled one-line edit shows the button face.
    if (changed && App::hasColourTheme() && !HasFlag(wxTE_MULTILINE))
        SetBackgroundColour(themeColour(enable ? 5 : 15));
    return changed;
}

// --- focus and closing --------------------------------------------------------

void TextEdit::moveFocusToParent() {
    wxWindow* target = GetParent();
    if (!target && wxTheApp) target = wxTheApp->GetTopWindow();
    if (target) target->SetFocus();
}

void TextEdit::onSetFocus(wxFocusEvent& event) {
    event.Skip();
    // The value shown is selected whole however the keyboard comes (Tab,
    // Shift+Tab, a docked window or the window manager handing it over,
    // before or after the click that asked for it, a press on the box's
    // frame or padding or on its view's title), so that typing replaces it.
    // A press on the text itself decides at its release instead, where a
    // drag may have selected a part of the text; no other press's release
    // is sure to reach the edit.
    if (m_selectAllAtFocus) {
        m_selectAllAtFocus = false;
        selectAllAfterClick();
    } else if (m_selectAllOnClickFocus && !m_userModified && !duringPressOnField()) {
        selectWhole();
    }
    focusGained();
}

bool TextEdit::duringPressOnField() {
    GdkEvent* gdkEvent = gtk_get_current_event();
    if (!gdkEvent) return false;
    const bool press = gdkEvent->type == GDK_BUTTON_PRESS || gdkEvent->type == GDK_2BUTTON_PRESS ||
                       gdkEvent->type == GDK_3BUTTON_PRESS;
    gpointer owner = nullptr;
    if (press && gdkEvent->button.window) gdk_window_get_user_data(gdkEvent->button.window, &owner);
    gdk_event_free(gdkEvent);
    return press && owner == static_cast<gpointer>(GetConnectWidget());
}

void TextEdit::selectAllAfterClick() {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    // A drag keeps what it selected.
    if (from == to)
        selectWhole();
    else
        requestSelectionCheck();
}

void TextEdit::onKillFocus(wxFocusEvent& event) {
    event.Skip();
    m_wholeHeld = false;
    m_selectAllAtFocus = false;
    m_valueClicked = false;
    GuardedPtr<TextEdit> self(this);
    commit();
    if (self.get()) focusLost();
}

void TextEdit::onClose(wxCloseEvent& event) {
    event.Skip();
    GuardedPtr<TextEdit> self(this);
    commit();
    if (!self.get()) return;
    wxWeakRef<wxWindow> weak(this);
    postDelegate([weak, self] {
        if (self.get() && weak) weak->Destroy();
    });
}

// --- keys and mouse -----------------------------------------------------------

bool TextEdit::typesText(const wxKeyEvent& event) {
    if (event.AltDown()) return false;
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (key == 'A' && (modifiers & ~wxMOD_SHIFT) == wxMOD_CONTROL) return true;
    if (key == WXK_END || key == WXK_HOME || key == WXK_INSERT || key == WXK_DELETE) return modifiers == wxMOD_NONE;
    if (key == WXK_TAB || key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_LEFT || key == WXK_RIGHT ||
        key == WXK_UP || key == WXK_DOWN)
        return false;
    if (event.ControlDown()) return false;
    const wxChar c = event.GetUnicodeKey();
    return c != WXK_NONE && std::iswprint(wint_t(c));
}

void TextEdit::onCharHook(wxKeyEvent& event) {
    // The user's key acts on the selection as it stands now.
    m_wholeHeld = false;
    // The toolkit looks up accelerator tables before the control sees the
    // key. A key that types text goes straight to the native field instead
    // when a table would take it; menu shortcuts already come after the
    // focused field on GTK.
    if (!typesText(event) || !acceleratorTakes(this, event)) {
        event.Skip();
        return;
    }
    GdkEvent* gdkEvent = gtk_get_current_event();
    GtkWidget* widget = GetConnectWidget();
    if (!gdkEvent || gdkEvent->type != GDK_KEY_PRESS || !widget) {
        if (gdkEvent) gdk_event_free(gdkEvent);
        event.Skip();
        return;
    }
    GuardedPtr<TextEdit> self(this);
    GTK_WIDGET_GET_CLASS(widget)->key_press_event(widget, &gdkEvent->key);
    gdk_event_free(gdkEvent);
    if (self.get()) requestSelectionCheck();
}

void TextEdit::onKeyDown(wxKeyEvent& event) {
    m_wholeHeld = false;
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        event.Skip();
        GuardedPtr<TextEdit> self(this);
        setText(m_committedText);
        m_userModified = false;
        moveFocusToParent();
        if (self.get()) escapePressed();
        return;
    }
    if (key == WXK_BACK && event.GetModifiers() == wxMOD_CONTROL) {
        deletePreviousWord();
        requestSelectionCheck();
        return;
    }
    event.Skip();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return;
    requestSelectionCheck();
}

void TextEdit::deletePreviousWord() {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    if (from == to) {
        // Ctrl+Shift+Left: back over blanks, then over the word.
        const String current = text();
        long start = GetInsertionPoint();
        while (start > 0 && std::iswspace(wint_t(current[start - 1]))) --start;
        while (start > 0 && !std::iswspace(wint_t(current[start - 1]))) --start;
        from = start;
        to = GetInsertionPoint();
    }
    if (from < to) Remove(from, to);
}

void TextEdit::onMouse(wxMouseEvent& event) {
    if (event.GetEventType() == wxEVT_MOUSEWHEEL && HasFlag(wxTE_MULTILINE)) {
        m_wheelRemainder += event.GetWheelRotation();
        const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
        const int lines = m_wheelRemainder / delta;
        if (lines != 0) {
            ScrollLines(-lines * event.GetLinesPerAction());
            m_wheelRemainder -= lines * delta;
        }
        return;
    }
    // Decided by what the edit shows, not by where the keyboard came from: a
    // caption, a tree, a window manager or Tab may each have handed it over
    // before the click, with or without a selection.
    // Any press is the user's own say over the caret; the first click's
    // release selects the value whole again.
    if (event.ButtonDown() || event.ButtonDClick()) m_wholeHeld = false;
    if (event.GetEventType() == wxEVT_LEFT_DOWN) {
        m_selectAllAtFocus = false;
        // A press inside a selection (a caption or Tab may have selected
        // the text with the focus) readies a drag of the selected text, and
        // the field then places the caret after the release, over the
        // selection made below. This click selects the whole text anyway.
        if (clickSelectsAll()) {
            long from = 0, to = 0;
            GetSelection(&from, &to);
            if (from != to) wxTextCtrl::SetSelection(to, to);
        }
        if (pressMissesNativeField() && wxWindow::FindFocus() != this && AcceptsFocus()) SetFocus();
    } else if (event.GetEventType() == wxEVT_LEFT_UP && clickSelectsAll()) {
        m_valueClicked = true;
        // Now, not later: keys typed right after the click may already
        // wait behind the release, and each must replace the selection.
        // The field's press has placed the caret; its release leaves a
        // caret where it is. A focus still on its way selects as it comes.
        if (wxWindow::FindFocus() == this)
            selectAllAfterClick();
        else
            m_selectAllAtFocus = true;
    }
    event.Skip();
    requestSelectionCheck();
}

// GTK gives a field the presses on its text area only; a press on the frame
// and padding drawn around it goes to the parent, which would leave the
// keyboard where it was although the pointer is on the box.
bool TextEdit::pressMissesNativeField() {
    GdkEvent* gdkEvent = gtk_get_current_event();
    if (!gdkEvent) return false;
    bool misses = false;
    if (gdkEvent->type == GDK_BUTTON_PRESS && gdkEvent->button.window) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(gdkEvent->button.window, &owner);
        misses = owner != static_cast<gpointer>(GetConnectWidget());
    }
    gdk_event_free(gdkEvent);
    return misses;
}

void TextEdit::requestSelectionCheck() { raiseLater(selectionCheckRequested); }

void TextEdit::checkSelection() {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    if (from == to) from = to = -1;
    const int length = int(GetLastPosition());
    GuardedPtr<TextEdit> self(this);
    if (from != m_lastSelectionStart || to != m_lastSelectionEnd) {
        m_lastSelectionStart = int(from);
        m_lastSelectionEnd = int(to);
        selectionChanged();
        if (!self.get()) return;
    }
    if (length != m_lastLength) {
        const int previous = m_lastLength;
        m_lastLength = length;
        lengthChanged(previous, length);
    }
}

void TextEdit::scrollToStart() {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    const long point = GetInsertionPoint();
    wxTextCtrl::SetInsertionPoint(0);
    wxTextCtrl::SetInsertionPoint(point);
    if (from != to) wxTextCtrl::SetSelection(from, to);
}

void TextEdit::SetInsertionPoint(long position) {
    // A caret the program places on purpose ends a whole selection.
    if (!m_keepingWhole) m_wholeHeld = false;
    wxTextCtrl::SetInsertionPoint(position);
}

void TextEdit::SetSelection(long from, long to) {
    if (!m_keepingWhole) m_wholeHeld = false;
    wxTextCtrl::SetSelection(from, to);
}

// --- look -------------------------------------------------------------------

void TextEdit::setPasswordMode(bool on) {
    if (!HasFlag(wxTE_MULTILINE)) {
        if (GtkWidget* widget = GetConnectWidget(); widget && GTK_IS_ENTRY(widget))
            gtk_entry_set_visibility(GTK_ENTRY(widget), !on);
    }
    SetWindowStyleFlag(on ? GetWindowStyleFlag() | wxTE_PASSWORD : GetWindowStyleFlag() & ~wxTE_PASSWORD);
    Refresh();
}

void TextEdit::setVerticalAlignment(int alignment) {
    m_verticalAlignment = alignment & (wxALIGN_BOTTOM | wxALIGN_CENTRE_VERTICAL);
    Refresh();
}

void TextEdit::setInnerMargins(int left, int top, int right, int bottom) {
    m_margins[0] = left;
    m_margins[1] = top;
    m_margins[2] = right;
    m_margins[3] = bottom;
    // GTK takes what it can (a left margin); the rest stays recorded.
    if (left >= 0) SetMargins(left, top >= 0 ? top : -1);
    Refresh();
}

int TextEdit::heightForFont() const {
    int frame = 0;
    // The toolkit's widget is only read here.
    if (GtkWidget* field = const_cast<TextEdit*>(this)->GetConnectWidget()) {
        GtkStyleContext* context = gtk_widget_get_style_context(field);
        const GtkStateFlags state = gtk_style_context_get_state(context);
        GtkBorder border{}, padding{};
        gtk_style_context_get_border(context, state, &border);
        gtk_style_context_get_padding(context, state, &padding);
        frame = border.top + border.bottom + padding.top + padding.bottom;
    }
    return GetCharHeight() + frame;
}

void TextEdit::fitBorderlessMargins() {
    if ((GetWindowStyleFlag() & 0x1F200000) == wxBORDER_NONE)
        setInnerMargins(-3, 2, 0, 0);
    else
        setInnerMargins(0, 0, 0, 0);
}

void TextEdit::copyToClipboard(const String& text) {
    wxClipboardLocker lock;
    if (!lock) return;
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

bool acceleratorTakes(wxWindow* window, const wxKeyEvent& event) {
    for (wxWindow* w = window; w; w = w->GetParent()) {
        const wxAcceleratorTable* table = w->GetAcceleratorTable();
        if (table && table->IsOk() && table->GetCommand(event) != -1) return true;
        if (w->IsTopNavigationDomain(wxWindow::Navigation_Accel)) break;
    }
    return false;
}

bool deliverTypingKeyFirst(wxWindow* control, wxKeyEvent& event) {
    if (!TextEdit::typesText(event) || !acceleratorTakes(control, event)) return false;
    wxWeakRef<wxWindow> weak(control);
    wxKeyEvent down(event);
    down.SetEventType(wxEVT_KEY_DOWN);
    down.SetEventObject(control);
    if (control->HandleWindowEvent(down) || !weak) return true;
    // The character the key types, shift and layout applied.
    wxKeyEvent character(event);
    character.SetEventType(wxEVT_CHAR);
    character.SetEventObject(control);
    if (GdkEvent* gdkEvent = gtk_get_current_event()) {
        if (gdkEvent->type == GDK_KEY_PRESS) {
            if (const gunichar c = gdk_keyval_to_unicode(gdkEvent->key.keyval)) character.m_uniChar = wxChar(c);
        }
        gdk_event_free(gdkEvent);
    }
    control->HandleWindowEvent(character);
    return true;
}

// --- LabelSelectable ------------------------------------------------------------

LabelSelectable::LabelSelectable(wxWindow* parent) : TextEdit(parent, String(), wxTE_READONLY | wxBORDER_NONE) {
    if (parent) SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_CONTEXT_MENU, &LabelSelectable::onContextMenu, this);
}

String LabelSelectable::copySelectedText() const {
    const String selected(GetStringSelection());
    return selected.empty() ? text() : selected;
}

std::unique_ptr<MenuPopup> LabelSelectable::makeContextMenu() {
    auto menu = std::make_unique<MenuPopup>();
    // The entries may outlive the label while the menu is open.
    wxWeakRef<LabelSelectable> weak(this);
    menu->append(wxID_COPY, tr("Copy\tCtrl-C"), tr("Copy selected text"), [weak] {
        if (weak) copyToClipboard(weak->copySelectedText());
    });
    menu->append(tr("Copy All"), tr("Copy all text"), Icon(), [weak] {
        if (weak) copyToClipboard(weak->copyAllText());
    });
    return menu;
}

void LabelSelectable::onContextMenu(wxContextMenuEvent&) {
    std::unique_ptr<MenuPopup> menu = makeContextMenu();
    PopupMenu(menu.get());
}

}  // namespace vorn::gui::wx

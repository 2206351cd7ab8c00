/*
 * A drop-down whose popup list holds the items and the current index, while the control or its
 * text field shows the text. Keys, wheel, double clicks and picks in the list change the popup's
 * index and then go through notifySelection, which compares it with the last index announced and
 * signals only a difference. selectString does its own comparison, since free text can change
 * without the index. Matching, wheel and painting steps are free functions that get the window or
 * item texts as arguments, and the members pass their own state to them.
 */
#include "framework/gui/controls/ComboBox.h"

#include "framework/core/ModelProxyHide.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/ListViewComboPopup.h"
#include "framework/gui/shell/App.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vorn::gui::wx {

namespace {

// One accumulator for every combo: a part turn left by one counts towards
// the next turn over any other.
int g_wheelAccumulator = 0;

// text cut after its words-th word; whole with 0 words.
String cutAfterWords(const String& text, int words) {
    if (words == 0) return text;
    size_t i = 0;
    int seen = 0;
    const size_t n = text.length();
    while (i < n) {
        while (i < n && text[i] == ' ') ++i;
        if (i >= n) break;
        while (i < n && text[i] != ' ') ++i;
        // Leading spaces and inner gaps stay: "New York City" cut after 2 words stops at i = 8 and
        // gives "New York".
        if (++seen == words) return text.Left(i);
    }
    // Reached when the text has fewer words than asked for; trailing spaces go, so that they do
    // not add to an edit distance.
    String trimmed = text;
    while (!trimmed.empty() && trimmed.Last() == ' ') trimmed.RemoveLast();
    return trimmed;
}

// Splits at spaces only, as cutAfterWords does. The two must agree, because closestComboItem
// passes this count to it.
int wordCount(const String& text) {
    int count = 0;
    bool inWord = false;
    for (wxUniChar c : text) {
        const bool space = c == ' ';
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

}  // namespace

// The window has to exist before init, which binds to its text field and attaches the popup.
// wxTE_PROCESS_ENTER is what makes Enter in the field arrive as wxEVT_TEXT_ENTER.
ComboBox::ComboBox(wxWindow* parent, long style) {
    Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
           adjustBorderForThemeDefault(style) | wxTE_PROCESS_ENTER, wxDefaultValidator, "comboBox");
    init();
}

ComboBox::ComboBox(wxWindow* parent, const String& value, const std::list<String>& items, long style) {
    Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
           adjustBorderForThemeDefault(style) | wxTE_PROCESS_ENTER, wxDefaultValidator, "comboBox");
    init();
    // Items go in before the value, because selectString asks the popup for the item that matches.
    for (const String& item : items) Append(item);
    selectString(value);
}

ComboBox::~ComboBox() = default;

void ComboBox::init() {
    const bool themed = App::hasColourTheme();
    if (themed) {
        applyExplorerTheme(this);
        SetBackgroundColour(themeColour(5));
        SetForegroundColour(themeColour(8));
        Bind(wxEVT_PAINT, &ComboBox::onPaint, this);
        if (wxTextCtrl* text = GetTextCtrl()) {
            text->SetBackgroundColour(themeColour(5));
            text->SetForegroundColour(themeColour(8));
        }
    }
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    // SetPopupControl hands the popup to the base class, so m_popup is only borrowed and is not
    // deleted here.
    m_popup = new ListViewComboPopup();
    // Not lazily created: the list exists from here on, so items can be added.
    SetPopupControl(m_popup);
    // Copied before the combo's own background is set to entry 5 below; without a colour theme the
    // list thus keeps the background the combo started with.
    m_popup->SetBackgroundColour(GetBackgroundColour());
    m_popup->SetForegroundColour(GetForegroundColour());
    m_popup->chosen.connect(this, &ComboBox::notifySelection);
    SetBackgroundColour(themeColour(5));
    if (wxTextCtrl* text = GetTextCtrl()) {
        text->Bind(wxEVT_TEXT_ENTER, &ComboBox::onEnterInText, this);
        text->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
            postRefresh();
            event.Skip();
        });
    }
    Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        // Typing that leaves the popup's index alone signals nothing here, as notifySelection
        // drops an unchanged index.
        notifySelection();
        event.Skip();
    });
    Bind(wxEVT_MOUSEWHEEL, &ComboBox::onMouseWheel, this);
    Bind(wxEVT_KEY_DOWN, &ComboBox::onKeyDown, this);
    Bind(wxEVT_LEAVE_WINDOW, &ComboBox::onLeave, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
        m_pointerInside = true;
        Refresh();
        event.Skip();
    });
    refreshRequested.connect(this, &ComboBox::repaint);
    postRefresh();
}

void ComboBox::repaint() {
    Refresh(true);
    Update();
}

// Hands refreshRequested to the application's callAfter; the slot connected in init then does the
// repaint. Without an application object nothing happens.
void ComboBox::postRefresh() {
    if (auto* app = App::instancePointer()) app->callAfter(refreshRequested);
}

bool ComboBox::Show(bool show) {
    if (show) postRefresh();
    return wxComboCtrl::Show(show);
}

// --- items ----------------------------------------------------------------------

void ComboBox::Append(const String& text, void* clientWord) { m_popup->Append(text, clientWord); }

void ComboBox::Clear() {
    // The list and index are emptied first, so slots called from selectString already find the
    // combo without items.
    m_popup->Clear();
    m_popup->setValue(-1);
    selectString(String());
}

int ComboBox::GetCount() const { return int(m_popup->GetCount()); }

void* ComboBox::GetClientData(int n) const {
    // Covers the index -1 of an empty selection and lists without client data, for which wx must
    // not be asked.
    if (!m_popup->HasClientUntypedData() || n < 0 || n >= GetCount()) return nullptr;
    return m_popup->GetClientData(unsigned(n));
}

String ComboBox::itemText(int n) const {
    if (n < 0 || n >= GetCount()) return String();
    return String(m_popup->GetString(unsigned(n)));
}

String ComboBox::getValueString() const { return String(GetValue()); }

int ComboBox::currentIndex() const { return m_popup->value(); }

// --- selection ------------------------------------------------------------------

void ComboBox::setShownText(const String& text) {
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so showing a text does not run the
    // handler bound in init.
    if (wxTextCtrl* field = GetTextCtrl())
        field->ChangeValue(text);
    else
        SetText(text);
    Refresh();
}

void ComboBox::SetSelection(int n) {
    // With the index already at n nothing is touched, not even the shown text. An n past the end
    // is likewise ignored, while any negative n clears the selection.
    if (n == m_popup->value()) return;
    if (n < 0) {
        m_popup->setValue(-1);
        setShownText(String());
    } else if (n >= GetCount()) {
        return;
    } else {
        m_popup->setValue(n);
        setShownText(String(m_popup->GetStringValue()));
    }
    notifySelection();
}

void ComboBox::notifySelection() {
    const int index = m_popup->value();
    if (index == m_lastNotifiedIndex) return;
    // Stored before the signals go out, so a slot that leads back here with the same index returns
    // at once instead of signalling again.
    m_lastNotifiedIndex = index;
    onSelectionChanged(index);
}

void ComboBox::onSelectionChanged(int index) {
    // A slot may destroy the combo, so the guard is tested before members are used again. Text and
    // client data are read anew for each signal and reflect a selection that an earlier slot
    // changed.
    GuardedPtr<ComboBox> self(this);
    indexChanged(index);
    if (!self) return;
    textChanged(getValueString());
    if (!self) return;
    itemChanged(getValueString(), GetClientData(m_popup->value()));
}

// Returns whether the signals were sent. A read-only combo shows the popup's text and compares
// indexes; an editable one shows the given text and compares texts, because it can go from one
// free text to another with index -1 both times.
bool ComboBox::selectString(const String& text) {
    m_popup->SetStringValue(text);
    bool changed = false;
    if (HasFlag(wxCB_READONLY)) {
        setShownText(String(m_popup->GetStringValue()));
        if (m_popup->value() != m_lastNotifiedIndex) {
            m_lastNotifiedIndex = m_popup->value();
            changed = true;
        }
    } else {
        const String previous = getValueString();
        setShownText(text);
        // A matching item is the selection the signals report; announcing -1
        // while an item is selected would mislead every listener.
        m_lastNotifiedIndex = String(m_popup->GetStringValue()) == text ? m_popup->value() : -1;
        changed = previous != text;
    }
    if (changed) onSelectionChanged(m_lastNotifiedIndex);
    return changed;
}

bool ComboBox::selectClientData(int value) {
    // The number itself is the client word and is not dereferenced; items must have been added
    // with the same cast. 0 equals the null that GetClientData gives for an item without data.
    void* const word = reinterpret_cast<void*>(static_cast<intptr_t>(value));
    // When several items carry the word, the current one is kept; otherwise the first in the list
    // wins.
    if (m_popup->value() >= 0 && GetClientData(m_popup->value()) == word) return true;
    for (int i = 0; i < GetCount(); ++i) {
        if (GetClientData(i) == word) {
            SetSelection(i);
            return true;
        }
    }
    return false;
}

void ComboBox::setHint(const String& hint) {
    // Kept here too, because paintFace draws the hint itself when there is no text field.
    m_hint = hint;
    SetHint(hint);
    Refresh();
}

// The shown text has to be empty for the hint to appear. The popup's index stays as it was.
void ComboBox::showMultiple() {
    setShownText(String());
    setHint(tr("{Multiple}"));
}

int closestComboItem(const String& text, int count, const std::function<String(int)>& itemText) {
    const int words = wordCount(text);
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        // Only as many words of an item count as were typed: "New Yrok" is measured against "New
        // York" from "New York City". Equal distances keep the earlier item, and an empty list
        // gives -1.
        const int distance = AutoCompleteList::editDistance(text, cutAfterWords(itemText(i), words));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int comboItemForKey(int key, int current, int count, const std::function<String(int)>& itemText) {
    for (int step = 1; step <= count; ++step) {
        // Starts behind the current item and wraps, reaching the current one last: current 2 of 4
        // tries 3, 0, 1, 2. Pressing a key again thus walks through the items that start with it.
        const int i = ((current < 0 ? -1 : current) + step + count) % count;
        const String text = itemText(i);
        if (!text.empty() && int(text[0].GetValue()) == key) return i;
    }
    return closestComboItem(String(wxUniChar(key)), count, itemText);
}

int ComboBox::closestItem(const String& text) const {
    return closestComboItem(text, GetCount(), [this](int i) { return itemText(i); });
}

void ComboBox::moveSelection(int delta) {
    const int count = GetCount();
    if (count == 0) return;
    // Stops at both ends. With nothing selected, -1 - 1 = -2 is raised to 0, so Up selects the
    // first item.
    const int target = std::max(std::min(m_popup->value() + delta, count - 1), 0);
    SetSelection(target);
}

void ComboBox::cycleNext() {
    const int count = GetCount();
    if (count == 0) return;
    // Wraps from the last item to the first; with nothing selected, -1 + 1 starts at 0.
    SetSelection((m_popup->value() + 1) % count);
}

// --- sizes ----------------------------------------------------------------------

wxSize ComboBox::computeBestSize() const {
    wxScreenDC dc;
    dc.SetFont(GetFont());
    int widest = 0;
    for (int i = 0; i < GetCount(); ++i) widest = std::max(widest, dc.GetTextExtent(itemText(i)).x);
    // The metric and size calls want a non-const window; the combo itself is not changed.
    auto* self = const_cast<ComboBox*>(this);
    const int scroll = wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_X, self) * dpiScalePercent(self) / 100;
    // The toolkit's field frame, margins and drop button, which are wider
    // than an arrow and a few pixels under GTK.
    const int frame = std::max(scroll + 8, self->GetSizeFromTextSize(0).x);
    return wxSize(widest + frame, cachedGuiFontMetric() + 8);
}

void ComboBox::fitMinSizeToItems() { SetMinSize(computeBestSize()); }

// SetInitialSize also resizes the combo, where SetMinSize only sets a lower bound for layout. Both
// measure the items present now, so items added later need another call.
void ComboBox::fitSizeToItems() { SetInitialSize(computeBestSize()); }

// --- input ----------------------------------------------------------------------

void ComboBox::enableDoubleClickCycling() {
    // Without this a second call would leave two bindings, and one double click would advance two
    // items.
    if (m_doubleClickWindow) m_doubleClickWindow->Unbind(wxEVT_LEFT_DCLICK, &ComboBox::onDoubleClick, this);
    // A read-only combo has no text field: the control itself takes the
    // double click.
    m_doubleClickWindow = GetTextCtrl() ? static_cast<wxWindow*>(GetTextCtrl()) : this;
    m_doubleClickWindow->Bind(wxEVT_LEFT_DCLICK, &ComboBox::onDoubleClick, this);
}

void ComboBox::onDoubleClick(wxMouseEvent& event) {
    (void)event;
    cycleNext();
}

void navigateFromCombo(wxWindow* combo, bool forward, bool fromTab, wxEvtHandler* handler) {
    wxNavigationKeyEvent navigation;
    navigation.SetDirection(forward);
    navigation.SetFromTab(fromTab);
    navigation.SetCurrentFocus(combo);
    navigation.SetEventObject(combo);
    // The handler decides where the search for the next control begins: Tab passes the parent's,
    // Enter in the text field the combo's own. With none, nothing moves.
    if (handler) handler->ProcessEvent(navigation);
}

void ComboBox::navigate(bool forward, bool fromTab, wxEvtHandler* handler) {
    navigateFromCombo(this, forward, fromTab, handler);
}

void ComboBox::onKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // The range test comes first because isprint is undefined outside a byte, and wx codes such as
    // WXK_UP lie above 255. Tab and Enter are not printable and go on to the switch.
    if (HasFlag(wxCB_READONLY) && key >= 0 && key <= 255 && std::isprint(key)) {
        const int found = comboItemForKey(key, m_popup->value(), GetCount(), [this](int i) { return itemText(i); });
        if (found >= 0) SetSelection(found);
        event.Skip();
        return;
    }
    switch (key) {
    case WXK_TAB: {
        const int modifiers = event.GetModifiers();
        if (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT)
            navigate(modifiers == wxMOD_NONE, true, GetParent() ? GetParent()->GetEventHandler() : nullptr);
        return;
    }
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: {
        // Read before HidePopup, since it decides whether Enter picks the highlighted item or is
        // reported through enterPressed.
        const bool shown = IsPopupShown();
        m_popup->setValue(m_popup->GetSelection());
        if (shown) {
            // Picks the highlighted item as a click would.
            SetValueByUser(m_popup->GetStringValue());
            HidePopup();
            // Slots run with the popup already closed. If setting the value has led to an
            // announcement through the text event, this call finds the index unchanged and does
            // nothing.
            notifySelection();
            return;
        }
        enterPressed();
        return;
    }
    case WXK_UP:
        moveSelection(-1);
        return;
    case WXK_DOWN:
        if (event.GetModifiers() == wxMOD_ALT)
            ShowPopup();
        else
            moveSelection(+1);
        return;
    default:
        event.Skip();
    }
}

void ComboBox::onEnterInText(wxCommandEvent& event) {
    (void)event;
    // With nobody listening, Enter moves to the next control.
    if (enterPressed.hasLiveSlots())
        enterPressed();
    else
        navigate(true, false, GetEventHandler());
}

int takeWheelNotches(int& accumulator, const wxMouseEvent& event) {
    const int delta = event.GetWheelDelta();
    if (delta <= 0) return 0;
    accumulator += event.GetWheelRotation();
    if (std::abs(accumulator) < delta) return 0;
    // Division and remainder both truncate towards zero, so either direction works: with delta
    // 120, three turns of 50 add up to 150, giving 1 step and leaving 30; -150 gives -1 and leaves
    // -30.
    const int steps = accumulator / delta;
    accumulator %= delta;
    return steps;
}

// The focus is usually in the text field, a child of the combo, so descendants count too. Without
// focus, scrolling a page with the pointer over a combo leaves its choice alone.
bool wheelChangesChoice(const wxWindow* choice) {
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == choice || choice->IsDescendant(const_cast<wxWindow*>(focus)));
}

void passWheelOutward(wxWindow* choice, const wxMouseEvent& event) {
    const wxPoint screen = choice->ClientToScreen(event.GetPosition());
    for (wxWindow* w = choice->GetParent(); w; w = w->GetParent()) {
        // Each ancestor gets its own copy with the position in its own coordinates. The walk ends
        // at the first handler that takes it, at a scrolled window, or at the top-level window.
        wxMouseEvent outward(event);
        outward.SetEventObject(w);
        outward.SetPosition(w->ScreenToClient(screen));
        if (w->GetEventHandler()->ProcessEvent(outward)) return;
        // A scrolled window leaves the wheel of its children to the
        // toolkit, which never sees the one a choice has taken.
        if (auto* scrolled = dynamic_cast<wxScrollHelperBase*>(w)) {
            scrolled->HandleOnMouseWheel(outward);
            return;
        }
        if (w->IsTopLevel()) return;
    }
}

void ComboBox::onMouseWheel(wxMouseEvent& event) {
    if (!wheelChangesChoice(this)) {
        passWheelOutward(this, event);
        return;
    }
    const int steps = takeWheelNotches(g_wheelAccumulator, event);
    // Turning the wheel up gives positive steps, and up in the list means a lower index, hence the
    // minus sign.
    if (steps != 0) moveSelection(-steps);
}

void ComboBox::onLeave(wxMouseEvent& event) {
    m_pointerInside = false;
    postRefresh();
    Refresh();
    event.Skip();
}

// --- themed painting --------------------------------------------------------------

int comboThemeState(const wxComboCtrl* combo, bool pointerInside) {
    // Bits that combine: 2 for focus in the combo or its children, 4 for an open popup, 0x10 for
    // the pointer inside. Focus and pointer together give 0x12.
    int state = 0;
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus && (focus == combo || combo->IsDescendant(const_cast<wxWindow*>(focus)))) state |= 2;
    if (combo->IsPopupShown()) state |= 4;
    if (pointerInside) state |= 0x10;
    return state;
}

ComboThemeColours comboThemeColours(const wxComboCtrl* combo, int state) {
    ComboThemeColours c;
    c.background = combo->GetBackgroundColour();
    c.text = combo->IsEnabled() ? combo->GetForegroundColour() : themeColour(17);
    c.border = themeColour(16);
    c.arrow = c.border;
    c.buttonFace = c.background;
    // Focus is handled first because the later cases take their background from the border. State
    // 0x10 fills with entry 16, state 0x12 with entry 13; an open popup takes precedence over the
    // pointer.
    if (state & 2) {
        c.border = themeColour(13);
        c.arrow = c.border;
    }
    if (state & 4) {
        c.background = c.border;
        c.buttonFace = themeColour(13);
        c.arrow = themeColour(14);
    } else if (state & 0x10) {
        c.background = c.border;
        c.arrow = themeColour(13);
    }
    return c;
}

void paintComboFace(wxComboCtrl* combo, wxDC& dc, const wxRect& client, int state, const String& shown,
                    const String& hint, bool drawBorder) {
    const ComboThemeColours c = comboThemeColours(combo, state);
    dc.SetBackground(wxBrush(c.background));
    dc.Clear();
    // An editable combo's text field paints its own text, so only a combo without one has it drawn
    // here, or the hint when the text is empty.
    if (!combo->GetTextCtrl()) {
        const bool hinted = shown.empty();
        const String text = hinted ? hint : shown;
        dc.SetTextForeground(hinted ? themeColour(17) : c.text);
        dc.SetFont(combo->GetFont());
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, dc.GetCharWidth(), client.y + (client.height - extent.y) / 2);
    }
    const int buttonWidth = combo->GetButtonSize().x;
    // GetRight is the last column inside, hence the + 1: in a client area 100 wide from 0, a
    // 20-pixel button starts at 99 - 20 + 1 = 80 and ends at 99.
    const wxRect button(client.GetRight() - buttonWidth + 1, client.y, buttonWidth, client.height);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(c.buttonFace));
    dc.DrawRectangle(button);
    // Drawn after the button, whose filled rectangle would otherwise cover the right side of the
    // frame.
    if (drawBorder) {
        dc.SetPen(wxPen(c.border, 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(client);
    }
    // A button 20 wide gives q = 5: a triangle 10 wide and 5 high, pointing down, 5 pixels in from
    // the button's left edge. Below 4 pixels q is 0 and no arrow is drawn.
    const int q = buttonWidth / 4;
    if (q > 0) {
        const wxPoint corners[3] = {wxPoint(0, 0), wxPoint(2 * q, 0), wxPoint(q, q)};
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(c.arrow));
        dc.DrawPolygon(3, corners, button.x + q, (client.height - q) / 2);
    }
}

int ComboBox::themeState() const { return comboThemeState(this, m_pointerInside); }

ComboBox::ThemeColours ComboBox::themeColours(int state) const { return comboThemeColours(this, state); }

void ComboBox::onPaint(wxPaintEvent& event) {
    (void)event;
    // A paint handler has to create a wxPaintDC, which marks the invalid area as painted.
    wxPaintDC dc(this);
    paintFace(dc, GetClientRect(), themeState());
}

void ComboBox::paintFace(wxDC& dc, const wxRect& client, int state) {
    paintComboFace(this, dc, client, state, getValueString(), m_hint, GetWindowBorderSize().x != 0);
}

}  // namespace vorn::gui::wx

#include "framework/gui/controls/Button.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/shell/App.h"

#include <wx/anybutton.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace vorn::gui::wx {

namespace {

constexpr long kBorderMask = 0x1F200000;

class wxODButtonImageData final : public CustomButtonImageData {
public:
    wxODButtonImageData(const ButtonBase& button, const wxBitmap& bitmap) {
        m_bitmaps[ButtonBaseBase::StateNormal] = bitmap;
        if (button.showsLabel()) {
            m_marginX = button.GetCharWidth();
            m_marginY = button.GetCharHeight() / 2;
        }
    }
    wxBitmap bitmap(int state) const override {
        return state >= 0 && state < ButtonBaseBase::StateMax ? m_bitmaps[state] : wxBitmap();
    }
    void setBitmap(const wxBitmap& bitmap, int state) override {
        if (state >= 0 && state < ButtonBaseBase::StateMax) m_bitmaps[state] = bitmap;
    }
    wxSize bitmapMargins() const override { return wxSize(m_marginX, m_marginY); }
    void setBitmapMargins(int x, int y) override {
        m_marginX = x;
        m_marginY = y;
    }
    wxDirection bitmapPosition() const override { return m_position; }
    void setBitmapPosition(wxDirection position) override { m_position = position; }

private:
    wxBitmap m_bitmaps[ButtonBaseBase::StateMax];
    int m_marginX = 0;
    int m_marginY = 0;
    wxDirection m_position = wxLEFT;
};

// The nearest top-level ancestor, or null when it is being deleted. A
// popup window is top-level without being a frame or a dialog: a button in
// one has no default button to be.
wxTopLevelWindow* GetTLWParentIfNotBeingDeleted(wxWindow* window) {
    wxWindow* w = window;
    while (w && !w->IsTopLevel()) w = w->GetParent();
    if (!w || w->IsBeingDeleted()) return nullptr;
    return dynamic_cast<wxTopLevelWindow*>(w);
}

// Whether Enter belongs to the focused window rather than the default button.
bool focusTakesEnter() {
    const wxWindow* focus = wxWindow::FindFocus();
    if (!focus) return false;
    return focus->HasFlag(wxTE_PROCESS_ENTER) || focus->HasFlag(wxWANTS_CHARS) ||
           (dynamic_cast<const wxTextCtrl*>(focus) && focus->HasFlag(wxTE_MULTILINE));
}

}  // namespace

// --- ButtonBaseBase -------------------------------------------------------------

void ButtonBaseBase::setIcon(const Icon& icon) {
    m_icon = icon;
    if (icon.hasSource()) {
        setBitmap(icon.bitmap(this));
        setBitmapPosition(wxLEFT);
    } else {
        setBitmap(wxBitmap());
    }
}

// --- ButtonBase ---------------------------------------------------------------

ButtonBase::ButtonBase(wxWindow* parent, wxWindowID id, const wxString& label, long style, const wxString& name) {
    wxString text = label;
    if (text.empty() && wxIsStockID(id)) {
        const bool plain = id == wxID_OK || id == wxID_CANCEL || id == wxID_CLOSE;
        text = wxGetStockLabel(id, plain ? wxSTOCK_NOFLAGS : wxSTOCK_WITH_MNEMONIC);
    }
    // The native window draws no border of its own: the button draws all.
    Create(parent, id, wxDefaultPosition, wxDefaultSize, (style & ~kBorderMask) | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
           wxDefaultValidator, name);
    SetWindowStyleFlag(style | wxFULL_REPAINT_ON_RESIZE);
    wxControl::SetLabel(text);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    for (int i = 0; i < 10; ++i) colours()[i].addObserver(this);

    Bind(wxEVT_PAINT, &ButtonBase::onPaint, this);
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW,
                             wxEVT_LEAVE_WINDOW})
        Bind(type, &ButtonBase::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ButtonBase::onCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &ButtonBase::onKeyDown, this);
    Bind(wxEVT_KEY_UP, &ButtonBase::onKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &ButtonBase::onSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &ButtonBase::onKillFocus, this);
    // Enter, Escape and mnemonics reach the top-level window's character
    // hook whatever has the focus.
    if (wxWindow* tlw = wxGetTopLevelParent(this)) {
        tlw->Bind(wxEVT_CHAR_HOOK, &ButtonBase::onTopLevelCharHook, this);
        m_hookedTopLevel = tlw;
    }
}

ButtonBase::~ButtonBase() {
    if (m_hookedTopLevel && !m_hookedTopLevel->IsBeingDeleted())
        m_hookedTopLevel->Unbind(wxEVT_CHAR_HOOK, &ButtonBase::onTopLevelCharHook, this);
    if (wxTopLevelWindow* tlw = GetTLWParentIfNotBeingDeleted(this)) {
        if (tlw->GetTmpDefaultItem() == this) clearTemporaryDefault();
        if (tlw->GetDefaultItem() == this) tlw->SetDefaultItem(nullptr);
    }
    if (HasCapture()) ReleaseMouse();
    for (int i = 0; i < 10; ++i) colours()[i].removeObserver(this);
}

bool ButtonBase::showsLabel() const { return !HasFlag(wxBU_NOTEXT) && !GetLabel().empty(); }

// --- colours ------------------------------------------------------------------

void ButtonBase::setColour(SmartColour& member, const SmartColour& colour) {
    member = colour;
    Refresh();
}

void ButtonBase::setHoverBackground(const SmartColour& c) { setColour(m_hoverBackground, c); }
void ButtonBase::setPressedBackground(const SmartColour& c) { setColour(m_pressedBackground, c); }
void ButtonBase::setPressedHoverBackground(const SmartColour& c) { setColour(m_pressedHoverBackground, c); }
void ButtonBase::setDisabledBackground(const SmartColour& c) { setColour(m_disabledBackground, c); }
void ButtonBase::setBackground(const SmartColour& c) {
    setColour(m_background, c);
    applyColours();
}
void ButtonBase::setHoverForeground(const SmartColour& c) { setColour(m_hoverForeground, c); }
void ButtonBase::setPressedForeground(const SmartColour& c) { setColour(m_pressedForeground, c); }
void ButtonBase::setPressedHoverForeground(const SmartColour& c) { setColour(m_pressedHoverForeground, c); }
void ButtonBase::setDisabledForeground(const SmartColour& c) { setColour(m_disabledForeground, c); }
void ButtonBase::setForeground(const SmartColour& c) {
    setColour(m_foreground, c);
    applyColours();
}

void ButtonBase::applyColours() {
    // An unset colour would read as black: it leaves the window colour alone.
    if (m_background.isSet()) wxControl::SetBackgroundColour(toWxColour(m_background));
    if (m_foreground.isSet()) wxControl::SetForegroundColour(toWxColour(m_foreground));
    Refresh();
}

void ButtonBase::colourChanged(IColourSource*) { applyColours(); }
void ButtonBase::sourceReplaced(IColourSource*, IColourSource*) { applyColours(); }

bool ButtonBase::SetBackgroundColour(const wxColour& colour) {
    const bool changed = wxControl::SetBackgroundColour(colour);
    if (changed) Refresh();
    return changed;
}

bool ButtonBase::SetForegroundColour(const wxColour& colour) {
    const bool changed = wxControl::SetForegroundColour(colour);
    if (changed) Refresh();
    return changed;
}

void ButtonBase::SetLabel(const wxString& label) {
    wxControl::SetLabel(label);
    InvalidateBestSize();
    Refresh();
}

// --- bitmaps ------------------------------------------------------------------

wxBitmap ButtonBase::stateBitmap(int state) const {
    return m_customImageData ? m_customImageData->bitmap(state) : wxBitmap();
}

void ButtonBase::setStateBitmap(const wxBitmap& bitmap, int state) {
    if (bitmap.IsOk()) {
        if (!m_customImageData) {
            m_customImageData = std::make_unique<wxODButtonImageData>(*this, bitmap);
            // A pressed picture alone must not show in the normal state.
            if (state != StateNormal) {
                m_customImageData->setBitmap(wxBitmap(), StateNormal);
                m_customImageData->setBitmap(bitmap, state);
            }
        } else {
            m_customImageData->setBitmap(bitmap, state);
        }
        InvalidateBestSize();
    } else {
        m_customImageData.reset();
        InvalidateBestSize();
    }
    Refresh();
}

wxSize ButtonBase::bitmapMargins() const { return m_customImageData ? m_customImageData->bitmapMargins() : wxSize(0, 0); }

void ButtonBase::setBitmapMargins(int x, int y) {
    wxCHECK_RET(m_customImageData, "SetBitmap() must be called first");
    m_customImageData->setBitmapMargins(x, y);
    InvalidateBestSize();
    Refresh();
}

wxDirection ButtonBase::bitmapPosition() const { return m_customImageData ? m_customImageData->bitmapPosition() : wxLEFT; }

void ButtonBase::setBitmapPosition(wxDirection position) {
    wxCHECK_RET(m_customImageData, "SetBitmap() must be called first");
    m_customImageData->setBitmapPosition(position);
    InvalidateBestSize();
    Refresh();
}

// --- default item -------------------------------------------------------------

wxTopLevelWindow* ButtonBase::topLevel() const { return GetTLWParentIfNotBeingDeleted(const_cast<ButtonBase*>(this)); }

wxWindow* ButtonBase::SetDefault() {
    wxWindow* w = this;
    while (w && !w->IsTopLevel()) w = w->GetParent();
    auto* tlw = dynamic_cast<wxTopLevelWindow*>(w);
    wxCHECK_MSG(tlw, nullptr, "button without top level window?");
    wxWindow* previous = tlw->GetDefaultItem();
    tlw->SetDefaultItem(this);
    if (auto* old = dynamic_cast<ButtonBase*>(previous); old && old != this) SetDefaultStyle(old, false);
    SetDefaultStyle(this, true);
    return previous;
}

void ButtonBase::SetDefaultStyle(ButtonBase* button, bool on) {
    if (!button) return;
    if (button->m_defaultStyle == on) return;
    button->m_defaultStyle = on;
    button->Refresh();
}

bool ButtonBase::countsAsDefault() const {
    const wxTopLevelWindow* tlw = topLevel();
    if (!tlw) return false;
    const wxWindow* current = tlw->GetTmpDefaultItem() ? tlw->GetTmpDefaultItem() : tlw->GetDefaultItem();
    return current == this;
}

void ButtonBase::clearTemporaryDefault() {
    wxTopLevelWindow* tlw = topLevel();
    if (!tlw) return;
    tlw->SetTmpDefaultItem(nullptr);
    SetDefaultStyle(this, false);
    if (auto* normal = dynamic_cast<ButtonBase*>(tlw->GetDefaultItem())) SetDefaultStyle(normal, true);
}

void ButtonBase::onSetFocus(wxFocusEvent& event) {
    event.Skip();
    if (wxTopLevelWindow* tlw = topLevel()) {
        if (auto* old = dynamic_cast<ButtonBase*>(tlw->GetDefaultItem()); old && old != this) SetDefaultStyle(old, false);
        tlw->SetTmpDefaultItem(this);
        SetDefaultStyle(this, true);
    }
    Refresh();
}

void ButtonBase::onKillFocus(wxFocusEvent& event) {
    event.Skip();
    clearTemporaryDefault();
    Refresh();
}

// --- input --------------------------------------------------------------------

void ButtonBase::click() {
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

void ButtonBase::onMouse(wxMouseEvent& event) {
    event.Skip();
    const wxEventType type = event.GetEventType();
    const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    if (type == wxEVT_LEAVE_WINDOW) {
        m_pointerInside = false;
        Refresh();
        return;
    }
    if (inside != m_pointerInside) {
        m_pointerInside = inside;
        Refresh();
    }
    if (!IsEnabled()) return;
    // A double click counts as a press, so the button shows itself pressed.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        m_pushed = true;
        if (!HasCapture()) CaptureMouse();
        if (AcceptsFocus() && FindFocus() != this) SetFocus();
        Refresh();
    } else if (type == wxEVT_LEFT_UP && m_pushed) {
        m_pushed = false;
        if (HasCapture()) ReleaseMouse();
        Refresh();
        if (inside) click();
    }
}

void ButtonBase::onCaptureLost(wxMouseCaptureLostEvent&) {
    m_pushed = false;
    Refresh();
}

void ButtonBase::onKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_NONE && IsEnabled()) {
        m_spaceDown = true;
        m_pushed = m_pointerInside = true;
        Refresh();
        return;
    }
    event.Skip();
}

void ButtonBase::onKeyUp(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_SPACE && m_spaceDown) {
        m_spaceDown = false;
        m_pushed = false;
        m_pointerInside = wxRect(GetClientSize()).Contains(ScreenToClient(wxGetMousePosition()));
        Refresh();
        click();
        return;
    }
    event.Skip();
}

void ButtonBase::onTopLevelCharHook(wxKeyEvent& event) {
    event.Skip();
    if (!IsEnabled() || !IsShownOnScreen()) return;
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && modifiers == wxMOD_NONE) {
        if (!countsAsDefault() || focusTakesEnter()) return;
    } else if (key == WXK_ESCAPE && modifiers == wxMOD_NONE) {
        if (GetId() != wxID_CANCEL) return;
    } else if (modifiers == wxMOD_ALT && key > 0 && key < WXK_START) {
        const wxString label = GetLabel();
        const int at = label.Find('&');
        if (at == wxNOT_FOUND || size_t(at + 1) >= label.length() || label[at + 1] == '&') return;
        if (wxToupper(label[at + 1]) != wxToupper(wxChar(key))) return;
    } else {
        return;
    }
    event.Skip(false);
    click();
}

// --- drawing ------------------------------------------------------------------

bool& ButtonBase::hideKeyboardCues() {
    static bool value = false;
    return value;
}

bool& ButtonBase::showKeyboardCues() {
    static bool value = false;
    return value;
}

wxSize ButtonBase::defaultPushButtonSize() {
    static const wxSize size = [] {
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        return wxSize((dc.GetCharWidth() + 1) * 50 / 4, (dc.GetCharHeight() * 14 + 2) / 8);
    }();
    return size;
}

void ButtonBase::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    draw(dc, m_pointerInside, HasFocus());
}

void ButtonBase::draw(wxDC& dc, bool hover, bool focus) {
    const bool pressed = isPressed();
    const bool disabled = !IsEnabled();
    // Mnemonic underlines show while the user may use them: with the
    // show-cues switch on, or while Alt is held.
    bool noAccelerator = true;
    if (hideKeyboardCues())
        noAccelerator = true;
    else if (showKeyboardCues())
        noAccelerator = false;
    else
        noAccelerator = !wxGetKeyState(WXK_ALT);
    const bool colourTheme = App::hasColourTheme();

    wxRect r(GetClientSize());
    wxColour bg = GetBackgroundColour();
    wxColour fg = GetForegroundColour();
    if (disabled) {
        if (m_disabledBackground.isSet()) bg = toWxColour(m_disabledBackground);
        fg = m_disabledForeground.isSet() ? toWxColour(m_disabledForeground)
                                          : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    } else if (hover) {
        if (colourTheme) bg = themeColour(16);
        if (pressed) {
            if (m_pressedHoverBackground.isSet())
                bg = toWxColour(m_pressedHoverBackground);
            else if (m_hoverBackground.isSet())
                bg = toWxColour(m_hoverBackground);
            if (m_pressedHoverForeground.isSet())
                fg = toWxColour(m_pressedHoverForeground);
            else if (m_hoverForeground.isSet())
                fg = toWxColour(m_hoverForeground);
        } else {
            if (m_hoverBackground.isSet()) bg = toWxColour(m_hoverBackground);
            if (m_hoverForeground.isSet()) fg = toWxColour(m_hoverForeground);
        }
    } else if (pressed) {
        if (m_pressedBackground.isSet()) bg = toWxColour(m_pressedBackground);
        if (m_pressedForeground.isSet()) fg = toWxColour(m_pressedForeground);
    }

    const long border = GetWindowStyleFlag() & kBorderMask;
    const bool themed = !colourTheme;  // GTK's theme draws the button face
    if (border == wxBORDER_NONE) {
        dc.SetBrush(wxBrush(bg));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(r);
    } else if (themed) {
        // The parent's background first: the themed face may be rounded.
        const wxWindow* parent = GetParent();
        dc.SetBrush(wxBrush(parent ? parent->GetBackgroundColour() : bg));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(r);
        int flags = 0;
        if (disabled)
            flags |= wxCONTROL_DISABLED;
        else if (pressed)
            flags |= wxCONTROL_PRESSED;
        else if (hover || HasCapture())
            flags |= wxCONTROL_CURRENT;
        if (focus) flags |= wxCONTROL_FOCUSED;
        if (countsAsDefault()) flags |= wxCONTROL_ISDEFAULT;
        wxRendererNative::Get().DrawPushButton(this, dc, r, flags);
        r.Deflate(4);
        if (UseBgCol()) {
            dc.SetBrush(wxBrush(GetBackgroundColour()));
            dc.DrawRectangle(r);
        }
    } else {
        dc.SetBrush(wxBrush(bg));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(r);
        const int id = pressed ? 13 : countsAsDefault() ? 20 : 16;
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(themeColour(id), 1));
        dc.DrawRectangle(r);
        r.Deflate(4);
    }
    if (focus) {
        if (!hideKeyboardCues() && !showKeyboardCues()) wxRendererNative::Get().DrawFocusRect(this, dc, r, 0);
        if (themed && pressed && border != wxBORDER_NONE) r.Offset(1, 1);
    }

    // Bitmap metrics.
    int state = StateNormal;
    if (disabled)
        state = StateDisabled;
    else if (pressed)
        state = StatePressed;
    else if (HasCapture() || hover)
        state = StateCurrent;
    else if (focus)
        state = StateFocus;
    wxBitmap bitmap;
    int bw = 1, bh = 1, mx = 0, my = 0, gap = -1;
    wxDirection position = wxLEFT;
    if (m_customImageData) {
        bitmap = m_customImageData->bitmap(state);
        if (!bitmap.IsOk()) bitmap = m_customImageData->bitmap(StateNormal);
        bw = bitmap.IsOk() ? bitmap.GetLogicalWidth() : 0;
        bh = bitmap.IsOk() ? bitmap.GetLogicalHeight() : 0;
        const wxSize margins = m_customImageData->bitmapMargins();
        mx = margins.x;
        my = margins.y;
        position = m_customImageData->bitmapPosition();
        gap = 2 * GetCharWidth() / 3;
    }
    (void)mx;
    const wxPoint b0(r.x + (r.width - bw) / 2, r.y + (r.height - bh) / 2);
    wxPoint bitmapAt = b0;
    wxRect labelBox = r;
    dc.SetFont(GetFont());
    const wxString label = GetLabel();
    const wxString shown = wxControl::RemoveMnemonics(label);
    const bool withLabel = showsLabel();
    if (withLabel) {
        wxCoord tw = 0, th = 0;
        dc.GetMultiLineTextExtent(shown, &tw, &th);
        switch (position) {
            case wxRIGHT: {
                const int gw = tw + bw + gap;
                const int gx = r.x + (r.width - gw) / 2;
                const int gy = r.y + (r.height - bh) / 2;
                labelBox = wxRect(gx, r.y, tw, r.height);
                bitmapAt = wxPoint(gx + tw + gap, gy);
                break;
            }
            case wxTOP:
                bitmapAt = wxPoint(b0.x, r.y + my);
                labelBox = wxRect(r.x, r.y + bh + 2 * my, r.width, r.height - bh - 2 * my);
                break;
            case wxBOTTOM:
                bitmapAt = wxPoint(b0.x, r.y + r.height - 1 - bh - my);
                labelBox = wxRect(r.x, r.y, r.width, r.height - bh - 2 * my);
                break;
            default: {
                wxASSERT_MSG(position == wxLEFT, "invalid direction");
                const int gw = m_customImageData ? tw + bw + gap : tw;
                const int gx = r.x + (r.width - gw) / 2;
                const int gy = r.y + (r.height - bh) / 2;
                bitmapAt = wxPoint(gx, gy);
                const int offset = m_customImageData ? bw + gap : 0;
                labelBox = wxRect(gx + offset, r.y + 1, tw, r.height);
                break;
            }
        }
    }
    if (m_customImageData && bitmap.IsOk()) dc.DrawBitmap(bitmap, bitmapAt, true);
    if (withLabel) {
        const wxColour oldText = dc.GetTextForeground();
        const int oldMode = dc.GetBackgroundMode();
        dc.SetTextForeground(fg);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const int accel = noAccelerator ? -1 : wxControl::FindAccelIndex(label);
        dc.DrawLabel(shown, labelBox, wxALIGN_CENTRE, accel);
        dc.SetTextForeground(oldText);
        dc.SetBackgroundMode(oldMode);
    }
}

wxSize ButtonBase::DoGetBestSize() const {
    wxSize size(0, 0);
    if (showsLabel()) {
        wxClientDC dc(const_cast<ButtonBase*>(this));
        dc.SetFont(GetFont());
        wxCoord w = 0, h = 0;
        dc.GetMultiLineTextExtent(wxControl::RemoveMnemonics(GetLabel()), &w, &h);
        size = wxSize(w + 3 * GetCharWidth(), (h + 8) * 11 / 10);
        if (!HasFlag(wxBU_EXACTFIT)) {
            const wxSize standard = defaultPushButtonSize();
            size.x = std::max(size.x, standard.x);
            size.y = std::max(size.y, standard.y);
        }
    }
    if (!m_customImageData) return size;
    const wxBitmap normal = m_customImageData->bitmap(StateNormal);
    const int bw = normal.IsOk() ? normal.GetLogicalWidth() : 0;
    const int bh = normal.IsOk() ? normal.GetLogicalHeight() : 0;
    const wxDirection position = m_customImageData->bitmapPosition();
    if (position == wxLEFT || position == wxRIGHT) {
        size.x += bw;
        size.y = std::max(size.y, bh);
    } else {
        size.y += bh;
        size.x = std::max(size.x, bw);
    }
    const wxSize margins = m_customImageData->bitmapMargins();
    size.x += 2 * margins.x;
    size.y += 2 * margins.y;
    if ((GetWindowStyleFlag() & kBorderMask) != wxBORDER_NONE) {
        if (!App::hasColourTheme()) {
            // GTK's button: content margins of 3 pixels a side, as Windows'
            // themed push button has.
            size.x = std::max(size.x, 8) + 8;
            size.y = std::max(size.y, 8) + 8;
        } else {
            size += wxSize(4, 4);
        }
    }
    return size;
}

// --- Button -------------------------------------------------------------------

Button::Button(wxWindow* parent, const wxString& label, long style, wxWindowID id)
    : ButtonBase(parent, id, label, style, "button") {
    Bind(wxEVT_BUTTON, &Button::onClick, this);
    themeStep();
}

Button::Button(wxWindow* parent, const Icon& icon, const wxString& label, long style, wxWindowID id)
    : ButtonBase(parent, id, label, label.empty() ? style | wxBU_NOTEXT : style, "button") {
    Bind(wxEVT_BUTTON, &Button::onClick, this);
    setIcon(icon);
    if (icon.hasSource() && hasImageData()) setStateBitmap(makeDisabledIcon(icon).bitmap(this), StateDisabled);
    themeStep();
}

void Button::themeStep() {
    if (hasImageData() && showsLabel()) setBitmapMargins(-3, -3);
    if (App::hasColourTheme()) {
        SetForegroundColour(themeColour(18));
        SetBackgroundColour(themeColour(15));
    }
}

void Button::onClick(wxCommandEvent& event) {
    if (!clicked.hasLiveSlots()) {
        event.Skip();
        return;
    }
    clicked();
}

Icon& Button::defaultOkIcon() {
    static Icon icon;
    return icon;
}

Icon& Button::defaultCancelIcon() {
    static Icon icon;
    return icon;
}

wxBitmap& Button::defaultOkBitmap() {
    static wxBitmap bitmap;
    return bitmap;
}

wxBitmap& Button::defaultCancelBitmap() {
    static wxBitmap bitmap;
    return bitmap;
}

namespace {

Button* createStandardButton(wxWindow* parent, const char* label, wxWindowID id, const Icon& icon,
                             const wxBitmap& bitmap) {
    if (icon.hasSource()) return new Button(parent, icon, tr(label), 0, id);
    if (bitmap.IsOk()) return new Button(parent, Icon(bitmap), tr(label), 0, id);
    return new Button(parent, tr(label), 0, id);
}

}  // namespace

Button* createOkButton(wxWindow* parent) {
    return createStandardButton(parent, "&Ok", wxID_OK, Button::defaultOkIcon(), Button::defaultOkBitmap());
}

Button* createCancelButton(wxWindow* parent) {
    return createStandardButton(parent, "&Cancel", wxID_CANCEL, Button::defaultCancelIcon(),
                                Button::defaultCancelBitmap());
}

}  // namespace vorn::gui::wx

/*
 * Fits the toolkit's panel, check box and radio button to the colour theme and the framework's
 * signals. The Panel constructors meet in construct, which settles the border, creates the native
 * window, applies the colours and binds painting and focus tracking. The colours are held in two
 * smart colours; the setters and the observer calls pass them on to the toolkit and ask for a
 * repaint. The check box and the radio button report a user's click and a change made by code
 * through different signals.
 */
#include "framework/gui/controls/Panel.h"

#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/shell/App.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/pen.h>
#include <wx/window.h>

namespace vorn::gui::wx {

namespace {
constexpr long kBorderMask = 0x1F200000;
}  // namespace

long adjustBorderForTheme(long style) { return App::adjustBorderForTheme(style); }

long adjustBorderForThemeDefault(long style) { return App::adjustBorderForThemeDefault(style); }

// --- ThemedEditBorder -------------------------------------------------------

bool ThemedEditBorder::drawsFrame(long style) {
    // The whole border field is compared, not one bit: a style that combines wxBORDER_SIMPLE with
    // another border bit gets no frame.
    return App::hasColourTheme() && (style & kBorderMask) == wxBORDER_SIMPLE;
}

void ThemedEditBorder::paintFrame(wxWindow* window, wxDC& dc) {
    const wxSize size = window->GetClientSize();
    // Without a transparent brush DrawRectangle would fill the client area and cover what has been
    // painted.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(themeColour(16), 1));
    dc.DrawRectangle(0, 0, size.x, size.y);
}

// --- Panel ------------------------------------------------------------------

Panel::Panel(wxWindow* parent, long style) { construct(parent, style, "panel"); }

Panel::Panel(wxWindow* parent, const wxString& name, long style) { construct(parent, style, name); }

Panel::Panel(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&, long style, const wxString& name) {
    construct(parent, style, name);
}

void Panel::construct(wxWindow* parent, long style, const wxString& name) {
    style = adjustBorderForTheme(style);
    m_drawsFrame = ThemedEditBorder::drawsFrame(style);
    // The frame of a simple border under a colour theme is ours; GTK would
    // draw its own in its own colour.
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, m_drawsFrame ? (style & ~kBorderMask) : style, name);
    // The native window was created without the border bits; storing the full style afterwards
    // keeps wxBORDER_SIMPLE visible to code that asks for the window's style.
    if (m_drawsFrame) SetWindowStyleFlag(style);
    // Fixed copies of the theme's colours at this moment.
    SetBackgroundColour(toWxColour(m_background));
    SetForegroundColour(toWxColour(m_text));
    m_background.addObserver(this);
    m_text.addObserver(this);
    Bind(wxEVT_PAINT, &Panel::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &Panel::onEraseBackground, this);
    // The application tells every focus change, so a panel sees focus
    // leaving its descendants as well.
    if (App* app = App::instancePointer()) app->focusChanged.connect([this] { updateThemedBorder(); }, this);
}

Panel::~Panel() {
    m_background.removeObserver(this);
    m_text.removeObserver(this);
}

bool Panel::SetBackgroundColour(const wxColour& colour) {
    // A plain colour ends the following of a colour source; setBackgroundSmartColour keeps the
    // link.
    m_background = SmartColour(toRgba(colour));
    const bool result = wxPanel::SetBackgroundColour(toWxColour(m_background));
    Refresh();
    return result;
}

bool Panel::SetForegroundColour(const wxColour& colour) {
    m_text = SmartColour(toRgba(colour));
    const bool result = wxPanel::SetForegroundColour(toWxColour(m_text));
    Refresh();
    return result;
}

void Panel::setBackgroundSmartColour(const SmartColour& colour) {
    m_background = colour;
    // The toolkit's setter is called by its class name, because Panel's own SetBackgroundColour
    // would replace the smart colour just stored with a fixed one.
    wxPanel::SetBackgroundColour(toWxColour(m_background));
    Refresh();
}

void Panel::setTextSmartColour(const SmartColour& colour) {
    m_text = colour;
    wxPanel::SetForegroundColour(toWxColour(m_text));
    Refresh();
}

void Panel::applyColours() {
    wxPanel::SetBackgroundColour(toWxColour(m_background));
    wxPanel::SetForegroundColour(toWxColour(m_text));
    Refresh();
}

// Whichever source reports, both colours are read again, so the argument is not needed.
void Panel::colourChanged(IColourSource*) { applyColours(); }
void Panel::sourceReplaced(IColourSource*, IColourSource*) { applyColours(); }

wxColour Panel::paintBackgroundColour() const {
    // The parent is asked at each call, so a later change of its colour shows at the next paint of
    // this panel.
    if (m_inheritBackground && GetParent()) return GetParent()->GetBackgroundColour();
    return toWxColour(m_background);
}

void Panel::inheritParentBackground() {
    m_inheritBackground = true;
    SetOwnBackgroundColour(wxNullColour);
    SetOwnForegroundColour(wxNullColour);
    if (GetParent()) {
        InheritAttributes();
        // InheritAttributes passes on only what the toolkit's inheritance rules allow, so the
        // parent's background is also set outright.
        wxPanel::SetBackgroundColour(GetParent()->GetBackgroundColour());
    }
    Refresh();
}

void Panel::setPaintCallback(void* context, PaintFunction function) {
    m_paintContext = context;
    m_paintFunction = function;
    Refresh();
}

void Panel::onPaint(wxPaintEvent& event) {
    // With nothing of its own to draw, the panel leaves the event to the toolkit's default
    // painting.
    if (!m_paintContext && !m_paintFunction && !m_drawsFrame) {
        event.Skip();
        return;
    }
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(paintBackgroundColour()));
    // SetBackground only chose the brush; the callback has to call Clear if it wants the area
    // filled.
    if (m_paintFunction) m_paintFunction(m_paintContext, dc);
    // The frame comes last, so that the callback's picture cannot cover it.
    if (m_drawsFrame) ThemedEditBorder::paintFrame(this, dc);
}

void Panel::onEraseBackground(wxEraseEvent& event) {
    // Returning without Skip consumes the event: in this style the paint handler is responsible
    // for the whole area, and erasing first would flicker.
    if (GetBackgroundStyle() == wxBG_STYLE_PAINT) return;
    if (wxDC* dc = event.GetDC()) {
        dc->SetBackground(wxBrush(paintBackgroundColour()));
        dc->Clear();
    } else {
        event.Skip();
    }
}

void Panel::layoutLater() {
    if (m_layoutPending) return;
    m_layoutPending = true;
    // The panel may be destroyed before the delegate runs; the guarded pointer then gives null and
    // nothing happens.
    GuardedPtr<Panel> self(this);
    postDelegate([self] {
        if (Panel* panel = self.get()) {
            // Cleared before Layout, so a layoutLater call made during the layout posts a new one
            // instead of being lost.
            panel->m_layoutPending = false;
            panel->Layout();
        }
    });
}

void Panel::enableThemedBorder(bool on) {
    m_border.enabled = on;
    // The present state is the baseline: updateThemedBorder repaints only when the focus differs
    // from it.
    m_lastFocusState = focusState();
}

bool Panel::AcceptsFocus() const {
    if (m_focusOverride == -1) return wxPanel::AcceptsFocus();
    return m_focusOverride == 0;
}

bool Panel::AcceptsFocusFromKeyboard() const {
    if (m_focusOverride == -1) return wxPanel::AcceptsFocusFromKeyboard();
    return m_focusOverride == 0;
}

bool Panel::HasFocus() const {
    if (m_focusInside) {
        const wxWindow* focus = wxWindow::FindFocus();
        // Climbs from the focused window through its parents, so a focused edit inside the panel
        // counts as the panel's focus. No focused window gives false.
        for (const wxWindow* w = focus; w; w = w->GetParent())
            if (w == this) return true;
        return false;
    }
    return wxPanel::HasFocus();
}

bool Panel::Enable(bool enable) {
    const bool changed = wxPanel::Enable(enable);
    Refresh();
    return changed;
}

bool Panel::focusState() const { return HasFocus(); }

void Panel::updateThemedBorder() {
    if (!m_border.enabled) return;
    const bool state = focusState();
    // Focus changes arrive from the whole application. With countFocusInside on, a move between
    // two children leaves the state true and costs no repaint.
    if (state == m_lastFocusState) return;
    m_lastFocusState = state;
    // The border's look depends on the focus: GTK redraws it on a refresh.
    Refresh();
}

// --- CheckBox ---------------------------------------------------------------

CheckBox::CheckBox(wxWindow* parent, const wxString& label, long style)
    : wxCheckBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, "check") {
    Bind(wxEVT_CHECKBOX, &CheckBox::onClick, this, GetId());
}

void CheckBox::onClick(wxCommandEvent&) {
    // Consumed: the parents see no check-box event.
    toggled(Get3StateValue() == wxCHK_CHECKED);
}

void CheckBox::SetValue(bool value) {
    // The toolkit's three-state setter comes back here.
    if (m_setting) {
        wxCheckBox::SetValue(value);
        return;
    }
    Set3StateValue(value ? wxCHK_CHECKED : wxCHK_UNCHECKED);
}

void CheckBox::Set3StateValue(wxCheckBoxState state) {
    // Setting the state the box already has sends no signal.
    if (Get3StateValue() == state) return;
    m_setting = true;
    if (state == wxCHK_UNDETERMINED || Is3State())
        wxCheckBox::Set3StateValue(state);
    else
        wxCheckBox::SetValue(state == wxCHK_CHECKED);
    m_setting = false;
    // Sent after the flag is cleared, so a handler that calls SetValue takes the full path again.
    // An undetermined box reports false, like an unchecked one. Code that listens to toggled
    // alone, as makeCheckBox does, is not called for values it sets itself.
    changed(Get3StateValue() == wxCHK_CHECKED);
}

// --- RadioButton ------------------------------------------------------------

RadioButton::RadioButton(wxWindow* parent, const wxString& label, long style)
    : wxRadioButton(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator,
                    "radioButton") {
    SetForegroundColour(themeColour(18));
    if (App::hasColourTheme()) SetBackgroundColour(themeColour(15));
    Bind(wxEVT_RADIOBUTTON, &RadioButton::onClick, this);
}

void RadioButton::onClick(wxCommandEvent& event) {
    // A handler of either signal may destroy the button, so the pointer is checked after each one
    // before a member is touched.
    GuardedPtr<RadioButton> self(this);
    clicked();
    if (!self.get()) return;
    toggled(GetValue());
    if (!self.get()) return;
    // Unlike the check box, the radio button lets its parents see the event.
    event.Skip();
}

void RadioButton::SetValue(bool value) {
    if (GetValue() == value) return;
    wxRadioButton::SetValue(value);
    // Reports this button's change only; a button of the same group that loses its mark through it
    // sends no changed signal.
    changed(value);
}

bool RadioButton::Enable(bool enable) {
    const bool changed = wxRadioButton::Enable(enable);
    if (changed) Refresh();
    return changed;
}

}  // namespace vorn::gui::wx

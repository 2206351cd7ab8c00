/*
 * Couples an edit field and an arrow button to a composite that owns the number. Keys, arrow
 * clicks and text commits reach the composite through the back pointer of each part, and a new
 * number goes through DoSetValue, which checks the range, snaps, formats and writes the text. Keys
 * and arrows announce a change only when DoSetValue reports one. The parts exist only after create
 * has succeeded, and either side may be destroyed first, so the pointers in both directions are
 * tested before use.
 */
#include "framework/gui/controls/SpinCtrlGeneric.h"

#include <wx/debug.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorn::gui::wx {

namespace {

// Raises the toolkit's assertion by hand. File and line are those of this helper, so the function
// name is what identifies the caller. Execution may continue afterwards, so callers return by
// themselves.
void reportMissingText(const char* function, const char* message) {
    wxOnAssert(__FILE__, __LINE__, function, "\"m_textCtrl\"", message);
}

}  // namespace

// --- parts ----------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(SpinCtrlTextGeneric, TextEdit)
    EVT_CHAR(SpinCtrlTextGeneric::onChar)
wxEND_EVENT_TABLE()

SpinCtrlTextGeneric::SpinCtrlTextGeneric(wxWindow* parent, SpinCtrlGenericBase* spin, const String& value)
    : TextEdit(parent, value, wxTE_NOHIDESEL | wxTE_PROCESS_ENTER), m_spin(spin) {
    SetSizeHints(wxDefaultSize);
}

SpinCtrlTextGeneric::~SpinCtrlTextGeneric() {
    // Destroyed by its parent first: the composite must not delete it again.
    if (m_spin) m_spin->textPartDestroyed();
    m_spin = nullptr;
}

void SpinCtrlTextGeneric::onChar(wxKeyEvent& event) {
    if (m_spin)
        m_spin->onTextChar(event);
    else
        event.Skip();
}

// The commit runs before the base handler, so the value is already up to date when that handler
// passes the event on.
void SpinCtrlTextGeneric::onTextEnter(wxCommandEvent& event) {
    if (m_spin) m_spin->onTextCommit();
    TextEdit::onTextEnter(event);
}

void SpinCtrlTextGeneric::onKillFocus(wxFocusEvent& event) {
    if (m_spin) m_spin->onTextCommit();
    TextEdit::onKillFocus(event);
}

wxBEGIN_EVENT_TABLE(SpinCtrlButtonGeneric, wxSpinButton)
    EVT_SPIN_UP(wxID_ANY, SpinCtrlButtonGeneric::onSpinUp)
    EVT_SPIN_DOWN(wxID_ANY, SpinCtrlButtonGeneric::onSpinDown)
wxEND_EVENT_TABLE()

SpinCtrlButtonGeneric::SpinCtrlButtonGeneric(wxWindow* parent, SpinCtrlGenericBase* spin)
    : wxSpinButton(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL, "wxSpinButton"), m_spin(spin) {
    // These are raw button positions, not values of the control: onSpin uses only the distance
    // between two of them. Its wrap test relies on this range, since a wrap from 32000 to -32000
    // is a distance of 64000.
    SetRange(-32000, 32000);
    SetSizeHints(wxDefaultSize);
}

SpinCtrlButtonGeneric::~SpinCtrlButtonGeneric() {
    if (m_spin) m_spin->buttonPartDestroyed();
    m_spin = nullptr;
}

void SpinCtrlButtonGeneric::onSpinUp(wxSpinEvent& event) {
    if (m_spin)
        m_spin->onSpin(event, +1);
    else
        event.Skip();
}

void SpinCtrlButtonGeneric::onSpinDown(wxSpinEvent& event) {
    if (m_spin)
        m_spin->onSpin(event, -1);
    else
        event.Skip();
}

// --- composite --------------------------------------------------------------------

bool SpinCtrlGenericBase::create(wxWindow* parent, const wxString& name, const wxString& valueText, double minimum,
                                 double maximum, double initial, double increment) {
    if (!wxControl::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator,
                           name))
        return false;
    m_value = initial;
    m_minimum = minimum;
    m_maximum = maximum;
    m_increment = increment;
    m_textCtrl = new SpinCtrlTextGeneric(parent, this, String(valueText));
    m_spinButton = new SpinCtrlButtonGeneric(parent, this);
    m_lastSpinPosition = m_spinButton->GetValue();
    // Both conversions are virtual, so create has to run once the derived constructor's body is
    // reached. SpinWithAuto passes "Auto", which its override reads as -1. Text that is no number
    // stays on show beside the initial value.
    double number = 0;
    if (!valueText.empty() && textToValue(String(valueText), &number)) {
        m_value = number;
        m_textCtrl->SetValue(valueToText(number));
    }
    // Needs both parts, because the best size is the sum of theirs.
    SetInitialSize(wxDefaultSize);
    Move(wxDefaultPosition);
    // Only the parts take input and paint; the composite answers as shown
    // and enabled.
    wxControl::Enable(false);
    // The qualified calls reach the base versions; the overrides of this class would hide and
    // disable the parts instead.
    wxControl::Show(false);
    // Set after the two base calls, which clear these flags.
    m_isEnabled = true;
    m_isShown = true;
    return true;
}

// Each part's back pointer is cleared before the delete. Otherwise its destructor, or a focus
// event during it, would call into a composite whose derived half, with announceChange, is already
// gone.
SpinCtrlGenericBase::~SpinCtrlGenericBase() {
    if (SpinCtrlTextGeneric* text = m_textCtrl) {
        m_textCtrl = nullptr;
        text->m_spin = nullptr;
        delete text;
    }
    if (SpinCtrlButtonGeneric* button = m_spinButton) {
        m_spinButton = nullptr;
        button->m_spin = nullptr;
        delete button;
    }
}

bool SpinCtrlGenericBase::Show(bool show) {
    const bool changed = m_isShown != show;
    m_isShown = show;
    if (m_textCtrl) m_textCtrl->Show(show);
    if (m_spinButton) m_spinButton->Show(show);
    return changed;
}

bool SpinCtrlGenericBase::Enable(bool enable) {
    const bool changed = m_isEnabled != enable;
    m_isEnabled = enable;
    if (m_textCtrl) m_textCtrl->Enable(enable);
    if (m_spinButton) m_spinButton->Enable(enable);
    return changed;
}

bool SpinCtrlGenericBase::Reparent(wxWindowBase* newParent) {
    bool ok = true;
    // Reparent stands left of &&, so the button is still moved when the text refuses.
    if (m_textCtrl) ok = m_textCtrl->Reparent(newParent) && ok;
    if (m_spinButton) ok = m_spinButton->Reparent(newParent) && ok;
    return ok;
}

// The parts are siblings of the composite, so they take its own parent coordinates. With a width
// of 100 and a button of 20, the text gets 78 and the button starts at x + 80.
void SpinCtrlGenericBase::DoMoveWindow(int x, int y, int width, int height) {
    wxControl::DoMoveWindow(x, y, width, height);
    const int buttonWidth = m_spinButton ? m_spinButton->GetSize().x : 0;
    // A composite narrower than its arrows gives the text no width, never a
    // negative one (the toolkit refuses that).
    const int textWidth = std::max(0, width - buttonWidth - 2);
    if (m_textCtrl) m_textCtrl->SetSize(x, y, textWidth, height);
    if (m_spinButton) m_spinButton->SetSize(x + textWidth + 2, y, buttonWidth, height);
}

wxSize SpinCtrlGenericBase::DoGetBestSize() const {
    const wxSize text = m_textCtrl ? m_textCtrl->GetBestSize() : wxSize(0, 0);
    const wxSize button = m_spinButton ? m_spinButton->GetBestSize() : wxSize(0, 0);
    return wxSize(text.x + button.x + 2, text.y);
}

// The format must consume exactly one double, as the default "%g" does; setFormat does not check
// it.
String SpinCtrlGenericBase::valueToText(double value) const { return String(wxString::Format(m_format, value)); }

bool SpinCtrlGenericBase::textToValue(const String& text, double* out) const {
    double number = 0;
    if (!wxString(text).ToDouble(&number)) return false;
    *out = number;
    return true;
}

bool SpinCtrlGenericBase::DoSetValue(double v) {
    if (!m_textCtrl) {
        reportMissingText("vorn::gui::wx::SpinCtrlGenericBase::DoSetValue", "invalid call to wxSpinCtrl::SetValue");
        return false;
    }
    if (v < m_minimum || v > m_maximum) return false;
    if (m_snapToTicks && m_increment != 0) {
        // Ticks are multiples of the increment counted from zero, not from the minimum. With an
        // increment of 0.5, 2.3 gives q = 4.6 and becomes 2.5; a tie such as 2.25 goes to the
        // upper tick, also 2.5.
        const double q = v / m_increment;
        if (std::isfinite(q)) {
            const double f = std::floor(q);
            const double c = std::ceil(q);
            v = (c - q <= q - f ? c : f) * m_increment;
        }
    }
    const String text = valueToText(v);
    // Differing text counts as a change even when the number is the same. syncTextToValue relies
    // on this to replace unreadable text with the current value.
    const bool changed = v != m_value || std::isnan(v) || text != String(m_textCtrl->GetValue());
    if (!changed) return false;
    // Stands only if the text cannot be read back. Otherwise the value takes the rounding of the
    // format: with "%g", 1234567 shows as 1.23457e+06 and is kept as 1234570.
    m_value = v;
    // The value is what the text shows.
    textToValue(text, &m_value);
    m_textCtrl->SetValue(text);
    // Clears the modified mark, so IsModified tells onTextChar and onSpin of later typing only.
    m_textCtrl->DiscardEdits();
    return true;
}

void SpinCtrlGenericBase::SetValue(const wxString& text) {
    if (!m_textCtrl) {
        reportMissingText("vorn::gui::wx::SpinCtrlGenericBase::SetValue", "invalid call to wxSpinCtrl::SetValue");
        return;
    }
    double number = 0;
    if (textToValue(String(text), &number) && number >= m_minimum && number <= m_maximum) {
        DoSetValue(number);
        return;
    }
    // The value stays as it was until a commit. With a range of 0 to 100 and a value of 20, "500"
    // is shown and selected, and the next commit makes it 100.
    m_textCtrl->SetValue(text);
    m_textCtrl->SelectAll();
}

void SpinCtrlGenericBase::SetSelection(long from, long to) {
    if (!m_textCtrl) {
        reportMissingText("vorn::gui::wx::SpinCtrlGenericBase::SetSelection",
                          "invalid call to wxSpinCtrl::SetSelection");
        return;
    }
    m_textCtrl->SetSelection(from, to);
}

void SpinCtrlGenericBase::SetSnapToTicks(bool snap) {
    m_snapToTicks = snap;
    // Moves the current value onto a tick at once, without an announcement. Needs the text part,
    // so call it after create.
    DoSetValue(m_value);
}

void SpinCtrlGenericBase::syncTextToValue() {
    if (!m_textCtrl) return;
    double v = 0;
    if (textToValue(String(m_textCtrl->GetValue()), &v)) {
        // setRange accepts its ends in either order, while std::clamp requires the upper bound not
        // to be below the lower.
        v = std::clamp(v, m_minimum, std::max(m_minimum, m_maximum));
        if (v == m_value) return;
    } else {
        v = m_value;
    }
    DoSetValue(v);
}

// The overshoot is dropped: in a range of 0 to 10, a step of 3 from 9 gives 12, which becomes 0
// with wrapping and 10 without.
double SpinCtrlGenericBase::fitToRange(double v) const {
    const bool wrap = HasFlag(wxSP_WRAP);
    if (v < m_minimum) return wrap ? m_maximum : m_minimum;
    if (v > m_maximum) return wrap ? m_minimum : m_maximum;
    return v;
}

void SpinCtrlGenericBase::onTextChar(wxKeyEvent& event) {
    if (!HasFlag(wxSP_ARROW_KEYS)) {
        event.Skip();
        return;
    }
    double v = m_value;
    switch (event.GetKeyCode()) {
    case WXK_UP: v += m_increment; break;
    case WXK_DOWN: v -= m_increment; break;
    case WXK_PAGEUP: v += 10 * m_increment; break;
    case WXK_PAGEDOWN: v -= 10 * m_increment; break;
    // Skipped keys go on to the native field, which is how typed characters get in.
    default: event.Skip(); return;
    }
    v = fitToRange(v);
    if (m_textCtrl && m_textCtrl->IsModified()) syncTextToValue();
    if (DoSetValue(v)) announceChange();
}

void SpinCtrlGenericBase::onSpin(wxSpinEvent& event, int direction) {
    event.Skip();
    // Typed text is taken in first, so the step starts from it: 20 typed over 5 and one click up
    // gives 21.
    if (m_textCtrl && m_textCtrl->IsModified()) syncTextToValue();
    const int position = event.GetPosition();
    const int previous = m_lastSpinPosition;
    int step = direction;
    // One event may cover several positions: from 3 to 5 is two steps. When the position changes
    // sign, a single step is taken.
    if ((position >= 0 && previous >= 0) || (position <= 0 && previous <= 0))
        step = direction * std::abs(position - previous);
    const double v = fitToRange(m_value + step * m_increment);
    // Stored before the wrap test, so the next event measures from the new side.
    m_lastSpinPosition = position;
    // The button wrapped round its range: no jump across the whole range.
    if (std::abs(position - previous) > 32000) return;
    if (DoSetValue(v)) announceChange();
}

void SpinCtrlGenericBase::onTextCommit() {
    syncTextToValue();
    // Announced whether or not the value moved, so listeners must accept a repeated value.
    announceChange();
}

}  // namespace vorn::gui::wx

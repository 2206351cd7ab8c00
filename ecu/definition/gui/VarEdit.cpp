/*
 * Lets the user change one typed value by typing, dragging or resetting. These three paths meet in
 * VarEdit::setValue, which converts the new value, drops it if nothing changed, and otherwise
 * stores it, refreshes the text and emits valueChanged. ValueAdjuster knows its editor only as a
 * DragValueBuddy, which it asks for range and value on each move.
 */
#include "ecu/definition/gui/VarEdit.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>

namespace vorncom {

namespace {

const long kTextStyle = long(wxTE_RIGHT) | long(wxBORDER_NONE) | long(wxTE_PROCESS_ENTER);

}  // namespace

// ---- ValueAdjuster ------------------------------------------------------------

ValueAdjuster::ValueAdjuster(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
    SetCursor(wxCursor(wxCURSOR_SIZENS));
    Bind(wxEVT_PAINT, &ValueAdjuster::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ValueAdjuster::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ValueAdjuster::onLeftUp, this);
    Bind(wxEVT_MOTION, &ValueAdjuster::onMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ValueAdjuster::onCaptureLost, this);
}

// wx does not allow a window to be destroyed while it holds the mouse capture, which happens when
// the editor closes in the middle of a drag.
ValueAdjuster::~ValueAdjuster() {
    if (HasCapture()) ReleaseMouse();
}

// The sizer in VarEdit keeps this 2 to 3 proportion through wxSHAPED: a side of 12 asks for 12 by
// 18.
wxSize ValueAdjuster::DoGetBestClientSize() const {
    const int side = vorn::gui::wx::scaleInt(const_cast<ValueAdjuster*>(this), 12);
    return wxSize(side, side * 3 / 2);
}

void ValueAdjuster::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    const wxColour background = GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    // A vertical double arrow.
    const int w = size.x, h = size.y;
    // An area of 12 by 18 gives a head of 4; the minimum of 2 keeps the arrows visible in a tiny
    // window.
    const int cx = w / 2, head = std::max(2, std::min(w, h) / 3);
    dc.SetPen(wxPen(vorn::gui::wx::contrastingTextColour(background)));
    dc.SetBrush(wxBrush(vorn::gui::wx::contrastingTextColour(background)));
    const wxPoint up[] = {wxPoint(cx, 1), wxPoint(cx - head, 1 + head), wxPoint(cx + head, 1 + head)};
    const wxPoint down[] = {wxPoint(cx, h - 2), wxPoint(cx - head, h - 2 - head), wxPoint(cx + head, h - 2 - head)};
    dc.DrawPolygon(3, up);
    dc.DrawPolygon(3, down);
    dc.DrawLine(cx, 1 + head, cx, h - 2 - head);
}

void ValueAdjuster::onLeftDown(wxMouseEvent& event) {
    m_dragging = true;
    m_anchor = event.GetPosition();
    m_lastY = m_anchor.y;
    // With the capture, motion and the button release still arrive after the pointer has left this
    // small window.
    if (!HasCapture()) CaptureMouse();
}

void ValueAdjuster::endDrag() {
    m_dragging = false;
    if (HasCapture()) ReleaseMouse();
}

void ValueAdjuster::onLeftUp(wxMouseEvent&) { endDrag(); }

// The capture is already gone when this event arrives, so there is nothing to release, unlike in
// endDrag.
void ValueAdjuster::onCaptureLost(wxMouseCaptureLostEvent&) { m_dragging = false; }

void ValueAdjuster::onMotion(wxMouseEvent& event) {
    if (!m_dragging || !event.LeftIsDown()) return;
    const int dy = event.GetPosition().y - m_lastY;
    if (dy == 0) return;
    // Keep the pointer where the drag began, so a drag never runs out of
    // screen; the motion that warp causes comes back with dy 0.
    WarpPointer(m_anchor.x, m_anchor.y);
    m_lastY = m_anchor.y;
    if (!m_buddy) return;
    double minimum = 0, maximum = 0, step = 1;
    m_buddy->dragRange(minimum, maximum, step);
    double factor = 1;
    if (event.ShiftDown() && event.ControlDown())
        factor = 100;
    else if (event.ShiftDown())
        factor = 10;
    else if (event.ControlDown())
        factor = 0.1;
    const double current = m_buddy->dragValue();
    // Window coordinates grow downwards, so moving up raises the value: dy = -3 with step 1 and
    // Shift takes 50 to 80. At a limit the clamped result equals the current value and the buddy
    // is not called.
    const double next = std::clamp(current - dy * step * factor, minimum, maximum);
    if (next != current) m_buddy->setDragValue(next);
}

// ---- VarEdit --------------------------------------------------------------------

VarEdit::VarEdit(wxWindow* parent, const Params& params) : vorn::gui::wx::Panel(parent, params.style) {
    m_adjuster = new ValueAdjuster(this);
    m_textEdit = new vorn::gui::wx::TextEdit(this, vorn::String(), kTextStyle);
    m_resetButton = new vorn::gui::wx::Button(this, wxString(L"\u21BA"));
    m_resetButton->SetToolTip(vorn::tr("Reset to default"));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_adjuster, 0, wxEXPAND | wxSHAPED);
    row->Add(m_textEdit, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(m_resetButton, 0, wxEXPAND | wxSHAPED);
    SetSizer(row);

    m_resetButton->clicked.connect(this, &VarEdit::resetToDefault);
    m_textEdit->committed.connect(this, &VarEdit::onTextEntered);
    setParams(params);
    m_adjuster->setBuddy(this);
}

VarEdit::~VarEdit() {
    // The child windows are destroyed by the base class after this body, so the adjuster outlives
    // the VarEdit part and must not keep a pointer to it.
    if (m_adjuster) m_adjuster->setBuddy(nullptr);
}

// Stores the value as given: convertTo is not applied and valueChanged is not emitted here, unlike
// in setValue.
void VarEdit::setParams(const Params& params) {
    m_params = params;
    m_resetButton->Show(m_params.hasDefault);
    m_adjuster->Show(m_params.showAdjuster);
    m_textEdit->setText(text(m_params.value));
    // Showing or hiding a child does not rearrange the row by itself.
    if (GetSizer()) Layout();
}

void VarEdit::setValue(Var v) {
    // Converting before the comparison makes an input that differs only until it is converted
    // count as no change. An undefined value stays undefined.
    if (m_params.convertTo != kTypeUndefined && v.isDefined()) v.convertTo(m_params.convertTo);
    const Var& current = m_params.value;
    // The type counts as well, so the same payload under another type is a change.
    if (v.payload() == current.payload() && v.type() == current.type()) return;
    // Stored before the signal, so a listener that calls value() already sees the new one.
    m_params.value = v;
    m_textEdit->setText(text(v));
    valueChanged(v);
}

void VarEdit::showMultiple() { m_textEdit->showMultiple(); }

// The order decides when several options are set: emptyText for an undefined value, then typed
// text, then hexadecimal.
vorn::String VarEdit::text(const Var& v) const {
    if (v.isUndefined()) return m_params.emptyText;
    if (m_params.typedText) return v.toTypedText();
    if (m_params.hexText) return v.toString(16);
    return v.toString();
}

// The order of the tests matters. With an emptyText of "-", typing "-" gives an undefined value,
// while an empty field gives the default or, without one, the fallback. If emptyText is itself
// empty, an empty field means undefined and the second test is not reached.
Var VarEdit::parse(const vorn::String& text, const Var& fallback) const {
    if (text == m_params.emptyText) return Var();
    if (text.isEmpty()) return m_params.hasDefault ? m_params.defaultValue : fallback;
    Var v;
    // A defined value fixes the type the text is read as; otherwise the text alone decides.
    if (m_params.value.isDefined()) {
        bool ok = false;
        v = Var::parseAs(text, m_params.value.type(), &ok);
        if (!ok) v = Var();
    } else {
        v = Var::parse(text);
    }
    if (v.isUndefined()) return fallback;
    if (m_params.convertTo != kTypeUndefined) v.convertTo(m_params.convertTo);
    return v;
}

// With the current value as fallback, text that cannot be read does not turn the value into an
// undefined one.
void VarEdit::onTextEntered(const vorn::String& typed) { setValue(parse(typed, m_params.value)); }

void VarEdit::resetToDefault() { setValue(m_params.defaultValue); }

double VarEdit::dragValue() const { return m_params.value.toDouble(); }

void VarEdit::setDragValue(double v) {
    setValue(Var(v));
    Refresh();
}

// A floating type on either side, current value or conversion target, selects the finite range of
// a double and steps of 0.1, so Ctrl moves by 0.01 per pixel. Other types get the signed 32-bit
// range and whole steps.
void VarEdit::dragRange(double& minimum, double& maximum, double& step) const {
    if (isFloatingType(m_params.value.type()) || isFloatingType(m_params.convertTo)) {
        minimum = -1.7976931348623157e308;
        maximum = 1.7976931348623157e308;
        step = 0.1;
    } else {
        minimum = -2147483648.0;
        maximum = 2147483647.0;
        step = 1.0;
    }
}

}  // namespace vorncom

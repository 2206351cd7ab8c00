/*
 * Turns mouse drags, typed text and arrow steps into one value, and keeps a knob and a text edit
 * in agreement about it. A drag ends up in Knob::setPosition, which clamps, repaints and emits
 * valueChanged; the knob edits listen to that signal and to the edit's committed signal. With an
 * adapter set, text, number and position are all read back from it; without one, the knob holds
 * the value and text is parsed as a number. Slots may destroy the control that is emitting, so
 * code that goes on after a signal checks a GuardedPtr first.
 */
#include "framework/gui/controls/Knob.h"

#include "framework/core/FromString.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace vorn::gui::wx {

namespace {

// The single pixel has the mask colour, which makes the whole cursor transparent. It is built on
// the first call, when the toolkit is already running, and then shared by all knobs.
const wxCursor& blankCursor() {
    static const wxCursor cursor = [] {
        wxImage image(1, 1);
        image.SetMask(true);
        image.SetMaskColour(0, 0, 0);
        image.SetRGB(0, 0, 0, 0, 0);
        return wxCursor(image);
    }();
    return cursor;
}

}  // namespace

// --- Knob -----------------------------------------------------------------------

Knob::Knob(wxWindow* parent, gfx::KnobRendererPtr renderer)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "control"),
      m_renderer(std::move(renderer)) {
    SetCursor(wxCursor(wxCURSOR_HAND));
    // The fallback has to be in place before attach() is called through the pointer below.
    if (!m_renderer) m_renderer = gfx::KnobRendererPtr(new gfx::SimpleKnobRenderer());
    SetMinSize(wxSize(16, 16));
    InvalidateBestSize();
    m_renderer->attach(m_canvas, this);
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Bind(type, &Knob::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &Knob::onCaptureLost, this);
}

// Destroying a knob in mid-drag must give the mouse capture back first. Slots of dragEnded can
// therefore run during destruction.
Knob::~Knob() { endDrag(); }

void Knob::requestRedraw() { m_canvas.redraw(true); }

// Compares after clamping, so setPosition(1.2) on a knob already at 1.0 neither repaints nor
// signals. The signal comes last because a slot may delete the knob.
void Knob::setPosition(double position) {
    position = std::clamp(position, 0.0, 1.0);
    if (position == m_position) return;
    m_position = position;
    requestRedraw();
    if (m_updateSuppression <= 0) valueChanged(knobValue());
}

// The range may run backwards: setRange(10, 0) gives scale -10, and position 0.25 then means 7.5.
// Equal ends keep the old scale, because normalize() divides by it. The position stays put, so the
// value changes without a signal.
void Knob::setRange(double a, double b) {
    m_offset = a;
    if (b - a != 0) m_scale = b - a;
}

void Knob::setOffset(double offset) { m_offset = offset; }

void Knob::setScale(double scale) {
    if (scale != 0) m_scale = scale;
}

// Limits do not restrict the position; setPosition() clamps to 0..1 only.
void Knob::setLimits(double minimum, double maximum) {
    if (minimum == m_minimum && maximum == m_maximum) return;
    m_minimum = minimum;
    m_maximum = maximum;
    requestRedraw();
}

std::pair<double, double> Knob::normalizedLimits() const {
    if (m_minimum >= m_maximum) return {0.0, 0.0};
    const double a = normalize(m_minimum);
    const double b = normalize(m_maximum);
    return {std::min(a, b), std::max(a, b)};
}

void Knob::eraseBackground(wxDC& dc) {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
}

// Announces the value even if the position did not change or updates are suppressed, unlike
// setPosition(). The repaint is forced before the listeners run.
void Knob::setValue(double value) {
    GuardedPtr<Knob> self(this);
    setPosition(normalize(value));
    if (!self) return;
    Update();
    valueChanged(knobValue());
}

void Knob::onMouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP) {
        event.Skip();  // context menus
        return;
    }
    GuardedPtr<Knob> self(this);
    // A double click does not count as ButtonDown(), so the second press of a pair emits
    // doubleClicked but starts no drag.
    if (event.ButtonDClick()) {
        doubleClicked(event.GetButton());
        if (!self) return;
    }
    // Read on every event, so Ctrl can be pressed or released in the middle of a drag.
    m_fine = event.ControlDown();
    if (event.ButtonDown()) {
        // A second button pressed during a drag keeps the first press point and does not capture
        // the mouse again.
        if (!m_dragging) {
            m_press = event.GetPosition();
            m_dragging = true;
            dragStarted();
            if (!self) return;
            SetCursor(blankCursor());
            if (!HasCapture()) CaptureMouse();
        }
        requestRedraw();
    } else if (event.ButtonUp()) {
        if (m_dragging) endDrag();
        if (!self) return;
        requestRedraw();
    } else if (m_dragging && type == wxEVT_MOTION) {
        const int dy = event.GetY() - m_press.y;
        // Moving the pointer back can itself produce a motion event; at the press point its dy is
        // 0 and it is ignored here.
        if (dy != 0) {
            // Screen y grows downwards, so moving up gives a negative d and raises the position.
            // With the default distance of 256, 32 pixels up from 0.5 gives d = -0.125 and
            // position 0.625, or 0.5125 with Ctrl held.
            double d = double(dy) / m_dragDistance;
            if (m_fine) d /= 10;
            double p = m_position - d;
            // The pointer goes back to the press point, so a drag never runs
            // out of screen.
            WarpPointer(m_press.x, m_press.y);
            p = std::clamp(p, 0.0, 1.0);
            if (p != m_position) {
                setPosition(p);
                if (!self) return;
                Update();
            }
        }
    } else if (!m_hover) {
        m_hover = true;
        requestRedraw();
    }
    // Comes after the chain above because a leave event may just have set the hover flag there.
    if (type == wxEVT_LEAVE_WINDOW) {
        m_hover = false;
        requestRedraw();
    }
}

// The toolkit requires a window that captures the mouse to handle this event. The capture is
// already gone by now, which is why endDrag() tests HasCapture() before releasing.
void Knob::onCaptureLost(wxMouseCaptureLostEvent& event) {
    (void)event;
    endDrag();
}

void Knob::endDrag() {
    if (!m_dragging) return;
    // Cleared first, so that a capture loss or another call arriving during the cleanup returns at
    // once and dragEnded is emitted once per drag.
    m_dragging = false;
    SetCursor(wxCursor(wxCURSOR_HAND));
    // The pointer is put back on the press point, which lies on the knob, so it counts as hovered
    // again.
    m_hover = true;
    requestRedraw();
    WarpPointer(m_press.x, m_press.y);
    if (HasCapture()) ReleaseMouse();
    // Emitted last, with the drag state fully reset, because a slot may destroy the knob.
    dragEnded();
}

// --- knob edits -------------------------------------------------------------------

AbstractKnobEdit::AbstractKnobEdit(wxWindow* parent, long style) : Panel(parent, "vornpanel", style & 0xE0DFFFFF) {
    m_edit = new TextEdit(this, String(), style & 0x1F240000);
    m_edit->SetName("AbstractKnobEdit::edit_");
    m_knob = new Knob(this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_edit, 1, wxEXPAND);
    // The edit takes all spare width, while wxSHAPED keeps the knob's proportions.
    row->Add(m_knob, 0, wxEXPAND | wxSHAPED);
    SetSizer(row);
    row->SetSizeHints(this);
    m_edit->committed.connect(this, &AbstractKnobEdit::onTextCommitted);
    m_knob->valueChanged.connect(this, &AbstractKnobEdit::onKnobMoved);
    // Keys of the edit and the knob reach handlers attached to the knob edit.
    for (wxWindow* child : {static_cast<wxWindow*>(m_edit), static_cast<wxWindow*>(m_knob)}) {
        for (const wxEventTypeTag<wxKeyEvent>& type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
            child->Bind(type, [this](wxKeyEvent& event) {
                // Key events do not travel up to parent windows by themselves. A copy naming this
                // control as its source is offered to its handlers; if none takes it, the child
                // handles the original as usual.
                wxKeyEvent copy(event);
                copy.SetEventObject(this);
                if (!GetEventHandler()->ProcessEvent(copy)) event.Skip();
            });
        }
    }
    SetInitialSize(m_edit->GetBestSize());
    Layout();
    Bind(wxEVT_SIZE, &AbstractKnobEdit::onSize, this);
}

AbstractKnobEdit::~AbstractKnobEdit() = default;

// Keeps the knob square at the control's height. SetInitialSize() also makes that size the
// minimum, which the sizer respects in Layout().
void AbstractKnobEdit::onSize(wxSizeEvent& event) {
    const int side = event.GetSize().y;
    m_knob->SetSize(wxSize(side, side));
    m_knob->SetInitialSize(wxSize(side, side));
    Layout();
    event.Skip();
}

double AbstractKnobEdit::number() const { return m_adapter ? m_adapter->value() : m_knob->knobValue(); }

// The knob still moves and repaints; only its valueChanged is held back, so onKnobMoved() does not
// write to the adapter again.
void AbstractKnobEdit::setKnobPositionQuietly(double position) {
    UpdateSuppressionGuard<Knob> quiet(*m_knob);
    m_knob->setPosition(position);
}

void AbstractKnobEdit::onKnobMoved(double value) {
    if (m_adapter) {
        // The text is read back from the adapter, so the edit shows the value as the adapter took
        // it.
        m_adapter->setNormalized(m_knob->position());
        m_edit->setText(m_adapter->text());
    } else {
        m_edit->setText(toString(value));
    }
    valueChanged(number());
}

void AbstractKnobEdit::onTextCommitted(const String& text) {
    GuardedPtr<AbstractKnobEdit> self(this);
    // Taken before anything changes, to tell at the end whether the commit altered the number.
    const double old = number();
    if (m_adapter) {
        m_adapter->setText(text);
        m_edit->setText(m_adapter->text());
        setKnobPositionQuietly(m_adapter->normalized());
    } else {
        bool ok = true;
        const double v = fromWholeString<double>(text, &ok);
        // Text that is empty or not wholly a number leaves the knob alone. A number outside the
        // range is clamped by the knob: with range 0..1, "1.5" turns it to 1.0.
        if (ok && !text.isEmpty()) m_knob->setKnobValue(v);
        if (!self) return;
    }
    const double now = number();
    if (now != old) valueChanged(now);
}

void AbstractKnobEdit::setText(const String& text) {
    m_edit->setText(text);
    if (m_adapter) {
        // Text equal to the adapter's own is not sent back, so showing the current value does not
        // set it anew.
        if (text != m_adapter->text()) m_adapter->setText(m_edit->text());
        m_edit->setText(m_adapter->text());
        setKnobPositionQuietly(m_adapter->normalized());
    } else {
        bool ok = true;
        const double v = fromWholeString<double>(text, &ok);
        if (ok && !text.isEmpty()) m_knob->setKnobValue(v);
    }
}

void AbstractKnobEdit::setNumber(double value) {
    if (m_adapter) {
        if (m_adapter->value() != value) m_adapter->setValue(value);
        const String t = m_adapter->text();
        const double p = m_adapter->normalized();
        if (m_edit->text() != t) m_edit->setText(t);
        if (m_knob->position() != p) setKnobPositionQuietly(p);
    } else {
        const String t = toString(value);
        if (m_knob->knobValue() != value) m_knob->setKnobValue(value);
        // Written after the knob has moved, because onKnobMoved() puts its own text into the edit
        // on the way.
        if (m_edit->text() != t) m_edit->setText(t);
    }
}

// A null adapter is allowed: text is then parsed as a plain number again, and the edit and knob
// keep what they show.
void AbstractKnobEdit::setEditValue(const EditValuePtr& adapter) {
    m_adapter = adapter;
    if (m_adapter) setText(m_adapter->text());
}

void AbstractKnobEdit::setValidator(const ValidatorPtr& validator) {
    m_edit->setValidator(validator);
    // Sends the edit's text through setText() again, so that the adapter and knob match it under
    // the new validator.
    setText(m_edit->text());
}

// Pulls the adapter's state into both controls after it was changed from elsewhere. Without an
// adapter there is no other source to read.
void AbstractKnobEdit::refresh() {
    if (!m_adapter) return;
    m_edit->setText(m_adapter->text());
    setKnobPositionQuietly(m_adapter->normalized());
}

void AbstractKnobEdit::showMultiple() { m_edit->showMultiple(); }

bool AbstractKnobEdit::SetBackgroundColour(const wxColour& colour) {
    const bool changed = Panel::SetBackgroundColour(colour);
    m_knob->SetBackgroundColour(colour);
    // The knob fills its background with this colour when painting, so it needs a redraw after the
    // change.
    m_knob->canvas().redraw(true);
    return changed;
}

bool AbstractKnobEdit::SetFont(const wxFont& font) {
    const bool changed = Panel::SetFont(font);
    m_edit->SetFont(font);
    return changed;
}

void AbstractKnobEdit::SetFocus() { m_edit->SetFocus(); }

void AbstractKnobEdit::setValue(double value) {
    GuardedPtr<AbstractKnobEdit> self(this);
    setNumber(value);
    if (!self) return;
    Update();
    valueChanged(number());
}

Buddyable::Range AbstractKnobEdit::range() {
    if (m_adapter) return m_adapter->range();
    // lowest() is the most negative double; min() would be the smallest positive one.
    return {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(), 0.1};
}

SpinKnobEdit::SpinKnobEdit(wxWindow* parent, long style) : KnobEdit(parent, style) {
    m_arrows = new SpinButton(this, wxTAB_TRAVERSAL);
    GetSizer()->Add(m_arrows, 0, wxEXPAND);
    m_arrows->SetMinSize(wxSize(-1, m_edit->GetSize().y));
    Layout();
    // The base constructor fixed the size hints before the arrows existed, so they are computed
    // again.
    GetSizer()->SetSizeHints(this);
    m_arrows->stepped.connect(this, &SpinKnobEdit::onStepped);
}

void SpinKnobEdit::onStepped(int direction) {
    GuardedPtr<SpinKnobEdit> self(this);
    double v;
    if (m_adapter) {
        m_adapter->step(direction);
        v = m_adapter->value();
    } else {
        // One step is 1/256 of the range by default, so 0.5 becomes 0.50390625 with range 0..1.
        // The move signals through onKnobMoved(), where a slot may destroy this control.
        m_knob->step(direction);
        if (!self) return;
        v = m_knob->knobValue();
    }
    setNumber(v);
    if (!self) return;
    valueChanged(number());
}

}  // namespace vorn::gui::wx

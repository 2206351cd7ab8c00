#pragma once
// The rotary knob (a position 0..1 mapped onto a value, turned by dragging up
// or down, ten times finer with Ctrl) and the knob edits that put a knob
// beside a text edit, optionally through a value adapter.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Buddyable.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/Validator.h"
#include "framework/gui/grids/Canvas.h"
#include "framework/gui/grids/KnobRenderer.h"

#include <wx/control.h>

#include <utility>

namespace vorn::gui::wx {

class TextEdit;
class SpinButton;

class Knob : public wxControl, public GuardedObject, public Buddyable {
public:
    explicit Knob(wxWindow* parent, gfx::KnobRendererPtr renderer = gfx::KnobRendererPtr());
    ~Knob() override;

    Signal<double> valueChanged;
    Signal<> dragStarted;
    Signal<> dragEnded;
    Signal<int> doubleClicked;  // the mouse button

    double position() const { return m_position; }
    void setPosition(double position);
    double knobValue() const { return m_offset + m_scale * m_position; }
    void setKnobValue(double value) { setPosition(normalize(value)); }
    double normalize(double value) const { return (value - m_offset) / m_scale; }
    void setRange(double a, double b);
    void setOffset(double offset);
    void setScale(double scale);
    double offset() const { return m_offset; }
    double scale() const { return m_scale; }
    void step(int n) { setPosition(m_position + n * m_step); }
    void setLimits(double minimum, double maximum);
    std::pair<double, double> normalizedLimits() const;
    void beginUpdate() { ++m_updateSuppression; }
    void endUpdate() { m_updateSuppression = std::max(0, m_updateSuppression - 1); }
    void setDragDistance(int pixels) { m_dragDistance = pixels; }
    // Paints what lies behind the knob over the whole client area.
    void eraseBackground(wxDC& dc);
    bool isDragging() const { return m_dragging; }
    bool isHovered() const { return m_hover; }
    Canvas& canvas() { return m_canvas; }

    // Buddyable
    double value() override { return knobValue(); }
    void setValue(double value) override;
    Range range() override { return {m_offset, m_offset + m_scale, m_step}; }

private:
    void requestRedraw();
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void endDrag();

    Canvas m_canvas;
    gfx::KnobRendererPtr m_renderer;
    double m_position = 0.0;
    double m_step = 1.0 / 256;
    int m_dragDistance = 256;
    bool m_dragging = false;
    bool m_hover = false;
    bool m_fine = false;
    wxPoint m_press;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    double m_offset = 0.0;
    double m_scale = 1.0;
    int m_updateSuppression = 0;
};

// Raises a control's update suppression for a scope, so that values the
// program sets are not reported as the user's; leaving the scope lowers it
// again (never below 0), also when an exception leaves it.
template <class Control>
class UpdateSuppressionGuard {
public:
    explicit UpdateSuppressionGuard(Control& control) : m_control(control) { m_control.beginUpdate(); }
    ~UpdateSuppressionGuard() { m_control.endUpdate(); }
    UpdateSuppressionGuard(const UpdateSuppressionGuard&) = delete;
    UpdateSuppressionGuard& operator=(const UpdateSuppressionGuard&) = delete;

private:
    Control& m_control;
};

// Translates between a knob edit's text, value and knob position.
class EditValue : public RCObject {
public:
    virtual void setText(const String& text) = 0;
    virtual void setNormalized(double position) = 0;
    virtual void setValue(double value) = 0;
    virtual String text() = 0;
    virtual double normalized() = 0;
    virtual double value() = 0;
    virtual void step(int direction) = 0;
    virtual Buddyable::Range range() = 0;
};

using EditValuePtr = RCPtr<EditValue>;

class AbstractKnobEdit : public Panel, public Buddyable {
public:
    AbstractKnobEdit(wxWindow* parent, long style);
    ~AbstractKnobEdit() override;

    Signal<double> valueChanged;

    double number() const;
    // Shows the value in text and knob without announcing it.
    void setNumber(double value);
    void setText(const String& text);
    void setEditValue(const EditValuePtr& adapter);
    void setValidator(const ValidatorPtr& validator);
    void refresh();
    void setOffset(double offset) { m_knob->setOffset(offset); }
    void setScale(double scale) { m_knob->setScale(scale); }
    // Empty text with the hint "{Multiple}".
    void showMultiple();
    TextEdit* edit() const { return m_edit; }
    Knob* knob() const { return m_knob; }

    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetFont(const wxFont& font) override;
    void SetFocus() override;
    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    // Buddyable
    double value() override { return number(); }
    void setValue(double value) override;
    Range range() override;

protected:
    void onTextCommitted(const String& text);
    void onKnobMoved(double value);
    void setKnobPositionQuietly(double position);

    TextEdit* m_edit;
    Knob* m_knob;
    EditValuePtr m_adapter;

private:
    void onSize(wxSizeEvent& event);
};

class KnobEdit : public AbstractKnobEdit {
public:
    KnobEdit(wxWindow* parent, long style = 0) : AbstractKnobEdit(parent, style) {}
};

class SpinKnobEdit : public KnobEdit {
public:
    SpinKnobEdit(wxWindow* parent, long style = 0);
    SpinButton* arrows() const { return m_arrows; }
    void onStepped(int direction);

private:
    SpinButton* m_arrows;
};

}  // namespace vorn::gui::wx

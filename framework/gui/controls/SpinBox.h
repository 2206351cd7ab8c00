#pragma once
// Spin controls: a pair of arrow buttons, and the integer and real spin boxes
// (a number edit with the arrows beside it) that clamp, step and take typed
// values.
#include "framework/core/Signal.h"
#include "framework/gui/controls/Buddyable.h"
#include "framework/gui/controls/Panel.h"

namespace vorn::gui::wx {

class Button;
class IntEdit;
class DoubleEdit;

class SpinButton : public Panel {
public:
    SpinButton(wxWindow* parent, long style = 0);

    Signal<int> stepped;  // +1 up, -1 down

    // -1 counts as 0; the arrows accept the focus only with mode 0.
    void setFocusMode(int mode);
    Button* upButton() const { return m_up; }
    Button* downButton() const { return m_down; }

private:
    Button* m_up;
    Button* m_down;
};

// What both spin boxes share: a number edit with the arrows beside it, the
// clamped value, stepping by the arrows and the Up and Down keys, and the
// typed text taken on commit and on Enter. T is int or double.
template <class T, class Edit>
class SpinBoxBase : public Panel, public Buddyable {
public:
    Signal<T> valueChanged;
    Signal<T> valueEntered;
    Signal<int> stepped;  // +1 or -1, also when a limit kept the value

    void setRange(T minimum, T maximum);
    void setMinimum(T minimum) { setRange(minimum, m_maximum); }
    void setMaximum(T maximum) { setRange(m_minimum, maximum); }
    T minimum() const { return m_minimum; }
    T maximum() const { return m_maximum; }
    void step(int direction);
    Edit* edit() const { return m_edit; }
    SpinButton* arrows() const { return m_arrows; }

    // Buddyable: the buddy always hears the value back, once more when it
    // changed.
    double value() override { return double(m_value); }
    void setValue(double value) override;

protected:
    SpinBoxBase(wxWindow* parent, long panelStyle, T minimum, T maximum, T value);
    // The edit exists: the arrows, connections, layout and key handling.
    void init(Edit* edit);
    // Clamps; announces only a change.
    void setTypedValue(T value);
    // Where a step in the direction goes before clamping.
    virtual T stepTarget(int direction) const = 0;
    void DoSetToolTip(wxToolTip* tip) override;

    T m_value;
    T m_minimum;
    T m_maximum;

private:
    void takeText();
    void onEnter();
    void onChar(wxKeyEvent& event);

    Edit* m_edit = nullptr;
    SpinButton* m_arrows = nullptr;
};

class SpinBox : public SpinBoxBase<int, IntEdit> {
public:
    SpinBox(wxWindow* parent, int minimum, int maximum, int value, long style = 0);

    int intValue() const { return m_value; }
    void setIntValue(int value) { setTypedValue(value); }

    Range range() override { return {double(m_minimum), double(m_maximum), 1.0}; }

protected:
    int stepTarget(int direction) const override;
};

class SpinBoxDouble : public SpinBoxBase<double, DoubleEdit> {
public:
    SpinBoxDouble(wxWindow* parent, double minimum, double maximum, double value, double increment);

    double doubleValue() const { return m_value; }
    void setDoubleValue(double value) { setTypedValue(value); }
    void setIncrement(double increment) { m_increment = increment; }
    void setLogarithmic() { m_logarithmic = true; }

    Range range() override { return {m_minimum, m_maximum, 0.1}; }

protected:
    double stepTarget(int direction) const override;

private:
    double m_increment;
    bool m_logarithmic = false;
};

// The next value of a logarithmic step: 0 goes to 1, otherwise the next
// power of ten in the direction (from the truncated decimal logarithm).
double logarithmicStep(double value, int direction);

}  // namespace vorn::gui::wx

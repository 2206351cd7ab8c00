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

class SpinBox : public Panel, public Buddyable {
public:
    SpinBox(wxWindow* parent, int minimum, int maximum, int value, long style = 0);

    Signal<int> valueChanged;
    Signal<int> valueEntered;
    Signal<int> stepped;

    int intValue() const { return m_value; }
    // Clamps; announces only a change.
    void setIntValue(int value);
    void setRange(int minimum, int maximum);
    void setMinimum(int minimum) { setRange(minimum, m_maximum); }
    void setMaximum(int maximum) { setRange(m_minimum, maximum); }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void step(int direction);
    IntEdit* edit() const { return m_edit; }
    SpinButton* arrows() const { return m_arrows; }

    // Buddyable
    double value() override { return m_value; }
    void setValue(double value) override;
    Range range() override { return {double(m_minimum), double(m_maximum), 1.0}; }

protected:
    void DoSetToolTip(wxToolTip* tip) override;

private:
    void takeText();
    void onEnter();
    void onChar(wxKeyEvent& event);

    IntEdit* m_edit;
    SpinButton* m_arrows;
    int m_value;
    int m_minimum;
    int m_maximum;
};

class SpinBoxDouble : public Panel, public Buddyable {
public:
    SpinBoxDouble(wxWindow* parent, double minimum, double maximum, double value, double increment);

    Signal<double> valueChanged;
    Signal<double> valueEntered;
    Signal<int> stepped;

    double doubleValue() const { return m_value; }
    void setDoubleValue(double value);
    void setRange(double minimum, double maximum);
    void setMinimum(double minimum) { setRange(minimum, m_maximum); }
    void setMaximum(double maximum) { setRange(m_minimum, maximum); }
    void setIncrement(double increment) { m_increment = increment; }
    void setLogarithmic() { m_logarithmic = true; }
    void step(int direction);
    DoubleEdit* edit() const { return m_edit; }
    SpinButton* arrows() const { return m_arrows; }

    // Buddyable
    double value() override { return m_value; }
    void setValue(double value) override;
    Range range() override { return {m_minimum, m_maximum, 0.1}; }

protected:
    void DoSetToolTip(wxToolTip* tip) override;

private:
    void takeText();
    void onEnter();
    void onChar(wxKeyEvent& event);

    DoubleEdit* m_edit;
    SpinButton* m_arrows;
    double m_value;
    double m_minimum;
    double m_maximum;
    double m_increment;
    bool m_logarithmic = false;
};

// The next value of a logarithmic step: 0 goes to 1, otherwise the next
// power of ten in the direction (from the truncated decimal logarithm).
double logarithmicStep(double value, int direction);

}  // namespace vorn::gui::wx

#pragma once
// The toolkit slider with signals that report its value as an integer and as
// a fraction of its range; and the composite of a slider, an integer edit
// showing the same value and a units label, kept in step.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/slider.h>

class wxSizer;

namespace vorn::gui::wx {

class IntEdit;
class Label;

class Slider : public wxSlider, public GuardedObject {
public:
    Slider(wxWindow* parent, int value, int minimum, int maximum);
    ~Slider() override;

    // Clamped by the toolkit; the signals report the clamped value.
    void setValue(int v);
    // Moves the slider without its signals; value() follows.
    void setValueQuietly(int v);
    int value() const { return m_value; }
    // GTK widens an empty range by one; the fraction uses the range asked for.
    void SetRange(int minimum, int maximum) override;

    Signal<int> valueChanged;
    Signal<double> fractionChanged;

private:
    void onScroll(wxScrollEvent& event);
    void notify();

    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 0;
};

class SliderWithValueAndUnits {
public:
    wxSizer* create(wxWindow* parent, int value, int min, int max, const String& units, int unitsWidth);
    // Moves slider and edit without the slider's signals.
    void setValue(int v);

    Slider* slider = nullptr;
    IntEdit* edit = nullptr;
    Label* unitsLabel = nullptr;
    wxSizer* sizer = nullptr;
};

}  // namespace vorn::gui::wx

/*
 * Turns the toolkit slider's scroll events and value changes made by code into one pair of
 * signals, both sent by notify from a stored copy of the value. That copy lets repeated events for
 * one position go by unreported. The composite ties such a slider to a number edit in both
 * directions; its create makes the controls, so it must run before its setValue.
 */
#include "framework/gui/chart/Slider.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/NumberEdit.h"

namespace vorn::gui::wx {

Slider::Slider(wxWindow* parent, int value, int minimum, int maximum)
    : wxSlider(parent, wxID_ANY, value, minimum, maximum, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL,
               wxDefaultValidator, "slider"),
      m_value(value), m_minimum(minimum), m_maximum(maximum) {
    for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                             wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                             wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(wxEventTypeTag<wxScrollEvent>(type), &Slider::onScroll, this);
}

Slider::~Slider() = default;

void Slider::SetRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    wxSlider::SetRange(minimum, maximum);
}

void Slider::setValue(int v) {
    if (v == GetValue()) return;
    // Stored first, so a scroll event raised inside SetValue with this position is not reported a
    // second time.
    m_value = v;
    SetValue(v);
    m_value = GetValue();
    notify();
}

void Slider::setValueQuietly(int v) {
    SetValue(v);
    m_value = GetValue();
}

void Slider::onScroll(wxScrollEvent& event) {
    event.Skip();
    // One movement can arrive as several events, such as track, release and changed; repeats of a
    // stored position stop here.
    if (event.GetPosition() == m_value) return;
    m_value = event.GetPosition();
    notify();
}

void Slider::notify() {
    valueChanged(m_value);
    if (!fractionChanged.hasLiveSlots()) return;
    const int span = m_maximum - m_minimum;
    // In a range of 20 to 60, value 30 gives 10 / 40 = 0.25; an empty range gives 0 rather than a
    // division by zero.
    fractionChanged(span == 0 ? 0.0 : double(m_value - m_minimum) / double(span));
}

wxSizer* SliderWithValueAndUnits::create(wxWindow* parent, int value, int min, int max, const String& units,
                                         int unitsWidth) {
    slider = new Slider(parent, value, min, max);
    edit = new IntEdit(parent, value, 10, wxTE_RIGHT);
    unitsLabel = new Label(parent, units);
    if (unitsWidth >= 0) unitsLabel->SetMinSize(wxSize(unitsWidth, -1));
    edit->SetMinSize(wxSize(dpiScalePercent(parent) * 40 / 100, -1));
    IntEdit* e = edit;
    Slider* s = slider;
    // The two connections do not chase each other, since setValue returns at once when the slider
    // already holds the number.
    slider->valueChanged.connect([e](int v) { e->setIntValue(v); }, e);
    edit->numberChanged.connect(
        [e, s](int64_t v) {
            s->setValue(int(v));
            // With a range of 0 to 100, typing 150 moves the slider to 100, which writes 100 into
            // the edit; the typed 150 is put back here.
            if (e->intValue() != v) e->setIntValue(v);
        },
        s);
    BoxSizer* box = nullptr;
    BoxSpec spec(-1, &box);
    spec << SizerItemSpec(slider).proportion(1).flags(wxEXPAND) << SizerItemSpec(edit).proportion(0).flags(wxEXPAND)
         << SizerItemSpec(unitsLabel).proportion(0).flags(wxEXPAND);
    sizer = spec.horizontalSizer(defaultSpacing());
    return sizer;
}

void SliderWithValueAndUnits::setValue(int v) {
    slider->setValueQuietly(v);
    edit->setIntValue(v);
}

}  // namespace vorn::gui::wx

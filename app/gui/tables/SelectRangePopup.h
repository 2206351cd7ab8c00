#pragma once
// The small floating window of the "Soft Selection Range" tool: a slider
// over the view's soft selection range (0 to 16 in 1000 steps) that takes
// effect with every movement. It closes by itself on a click elsewhere.
// GUI thread only.

#include "framework/core/Signal.h"
#include "framework/gui/grids/TransientFrame.h"

class wxSlider;
class wxCommandEvent;

class SelectRangePopup : public vorn::gui::wx::TransientFrame {
public:
    static constexpr int kSteps = 1000;
    static constexpr double kMaximumRange = 16.0;

    explicit SelectRangePopup(wxWindow* parent);
    ~SelectRangePopup() override;

    // Moves the slider to the range (truncated to a step); announces nothing.
    void setRange(double range);
    wxSlider* slider() const { return m_slider; }

    // The range of every slider movement.
    vorn::Signal<double> rangeChanged;

    // Slider position and range.
    static int positionOfRange(double range);
    static double rangeOfPosition(int position);

private:
    void onSliderMoved(wxCommandEvent& event);

    wxSlider* m_slider = nullptr;
};

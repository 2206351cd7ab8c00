#pragma once
// The strip of controls under a map slice view's graph: the slice axis,
// "Follow Slice", the slice number, the follow-ECU mode and the soft
// selection range. Every change goes to the view; updateFromView sets the
// controls from the view without sending anything back.
//
// GUI thread only.

#include "framework/gui/controls/Panel.h"

class MapSliceView;

namespace vorn::gui::wx {
class CheckBox;
class Knob;
class SpinKnobEdit;
template <class T>
class DataBoundComboBox;
}  // namespace vorn::gui::wx

enum SliceAxis : int;
enum FollowMode : int;

class MapSliceControls : public vorn::gui::wx::Panel {
public:
    explicit MapSliceControls(MapSliceView* view);
    ~MapSliceControls() override;

    void updateFromView();

    vorn::gui::wx::DataBoundComboBox<SliceAxis>* axisCombo() const { return m_axis; }
    vorn::gui::wx::CheckBox* followSliceBox() const { return m_followSlice; }
    vorn::gui::wx::SpinKnobEdit* sliceEdit() const { return m_slice; }
    vorn::gui::wx::DataBoundComboBox<FollowMode>* followCombo() const { return m_follow; }
    vorn::gui::wx::Knob* rangeKnob() const { return m_knob; }
    // The largest index the slice edit takes.
    unsigned largestSlice() const { return m_largestSlice; }

private:
    void refreshPropertiesNow();
    void refreshPropertiesLater();

    MapSliceView* m_view;
    vorn::gui::wx::DataBoundComboBox<SliceAxis>* m_axis = nullptr;
    vorn::gui::wx::CheckBox* m_followSlice = nullptr;
    vorn::gui::wx::SpinKnobEdit* m_slice = nullptr;
    vorn::gui::wx::DataBoundComboBox<FollowMode>* m_follow = nullptr;
    vorn::gui::wx::Knob* m_knob = nullptr;
    unsigned m_largestSlice = 0;
    int m_updating = 0;
};

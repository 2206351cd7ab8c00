#pragma once
// The "Smooth" tool window of a map or table view: a windowed-sinc
// low-pass filter over the view's values (Depth, Smoothness), optionally
// limited to the weighted selection and pinned at the selection's corners,
// previewed in the view and written on Apply. At most one per view; its
// control values are remembered for the life of the process.
//
// GUI thread only.

#include "app/base/tables/TableSmoothing.h"
#include "app/gui/tables/PreviewToolFrame.h"

namespace vorn::gui::wx {
class SpinKnobEdit;
}

class FilterFrame : public PreviewToolFrame {
public:
    explicit FilterFrame(wxWindow* parent);
    ~FilterFrame() override;

    // The open frame of a view, null for none.
    static FilterFrame* frameOf(const MetaModelView* view);
    // The values the next frame starts from.
    static const SmoothingOptions& rememberedOptions();
    static bool rememberedPreview();
    // Back to the values of a first run.
    static void resetRemembered();

    // The controls' current values.
    SmoothingOptions options() const;
    // One value per site of the bound model (nothing without one).
    std::vector<vorncom::Var> smooth();
    // The affirmative action: applies, then closes.
    void accept() override;
    // Remembers the control values for the next frame.
    bool Destroy() override;

    vorn::gui::wx::SpinKnobEdit* depthEdit() const { return m_depth; }
    vorn::gui::wx::SpinKnobEdit* smoothnessEdit() const { return m_smoothness; }
    wxCheckBox* applyToSelectionCheck() const { return m_applySelection; }
    wxCheckBox* fixCornersCheck() const { return m_fixCorners; }

protected:
    vorn::String titlePrefix() const override;
    bool compute(std::vector<vorncom::Var>& results) override;
    void viewBound() override;
    void forgetView() override;

private:
    void remember();

    vorn::gui::wx::SpinKnobEdit* m_depth = nullptr;
    vorn::gui::wx::SpinKnobEdit* m_smoothness = nullptr;
    wxCheckBox* m_applySelection = nullptr;
    wxCheckBox* m_fixCorners = nullptr;
};

// The smoothing tool of the view: an open one is destroyed and a new one
// made, bound, shown and centred on the view's window.
FilterFrame* openFilterFrame(MetaModelView* view);

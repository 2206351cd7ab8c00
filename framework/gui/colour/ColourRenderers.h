#pragma once
// Cell renderers that draw a small sample of a colour or a gradient at the
// left of a cell, then the cell's text after it: the tabs and pop-ups of the
// colour and gradient pickers and the colour properties of property grids.
// The value comes from a callback, which may report that a cell has none.
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/grids/GridCellRenderer.h"

#include <functional>

namespace vorn::gui::wx {

struct ColourGridCellRenderPolicy : BasicGridCellRenderPolicy {
    using ColourOf = std::function<void(GridCellRenderInfo&, ColourRgba& colour, bool& valid)>;
    ColourOf colourOf;
    // What the callback starts from; the sample's colour without a callback.
    ColourRgba defaultColour = kOpaqueBlack;

    // The basic background, then the sample (20 pixels at 96 DPI) with the
    // content moved past it; nothing when the callback says invalid.
    void drawBackground(GridCellRenderInfo& info);
    // The sample's width with its margin when the cell has a valid colour.
    int sampleExtent(GridCellRenderInfo& info);
};

struct GradientGridCellRenderPolicy : BasicGridCellRenderPolicy {
    // valid may be null for callers that only want the gradient.
    using GradientOf = std::function<void(GridCellRenderInfo&, Gradient& gradient, bool* valid)>;
    GradientOf gradientOf;

    // The basic background, then a 20-pixel gradient sample in a black
    // frame, unless the callback reports a valid gradient.
    void drawBackground(GridCellRenderInfo& info);
    int sampleExtent(GridCellRenderInfo& info);
};

// The renderer of a sample policy: the template renderer's steps, with the
// text extent widened by the sample.
template <class Policy>
class SampleGridCellRenderer : public GridCellRenderer {
public:
    void render(GridCellRenderInfo& info) override {
        prepare(info);
        policy.deflateRect(info);
        policy.drawBackground(info);
        policy.drawText(info);
    }
    int preferredHeight(wxWindow* grid) override;
    int preferredWidth(GridCellRenderInfo& info) override;
    wxRect contentRect(GridCellRenderInfo& info) override { return info.contentRect; }
    // Measured only on renderers that have a callback.
    wxSize textExtent(GridCellRenderInfo& info) override;
    void renderSteps(GridCellRenderInfo& info, int steps) override {
        if (steps & kStepDeflate) policy.deflateRect(info);
        if (steps & kStepBackground) policy.drawBackground(info);
        if (steps & kStepText) policy.drawText(info);
    }

    Policy policy;
};

class ColourGridCellRenderer : public SampleGridCellRenderer<ColourGridCellRenderPolicy> {
public:
    ColourGridCellRenderer() = default;
    explicit ColourGridCellRenderer(ColourGridCellRenderPolicy::ColourOf colourOf) { setColourOf(std::move(colourOf)); }
    void setColourOf(ColourGridCellRenderPolicy::ColourOf colourOf) { policy.colourOf = std::move(colourOf); }
    void setDefaultColour(const ColourRgba& colour) { policy.defaultColour = colour; }
};

class GradientGridCellRenderer : public SampleGridCellRenderer<GradientGridCellRenderPolicy> {
public:
    GradientGridCellRenderer() = default;
    explicit GradientGridCellRenderer(GradientGridCellRenderPolicy::GradientOf gradientOf) {
        setGradientOf(std::move(gradientOf));
    }
    void setGradientOf(GradientGridCellRenderPolicy::GradientOf gradientOf) {
        policy.gradientOf = std::move(gradientOf);
    }
};

extern template class SampleGridCellRenderer<ColourGridCellRenderPolicy>;
extern template class SampleGridCellRenderer<GradientGridCellRenderPolicy>;

}  // namespace vorn::gui::wx

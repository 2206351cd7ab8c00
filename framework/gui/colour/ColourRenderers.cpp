#include "framework/gui/colour/ColourRenderers.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractGrid.h"

#include <wx/dc.h>
#include <wx/window.h>

namespace vorn::gui::wx {

namespace {

constexpr int kSampleWidth = 20;

// Takes the sample's place (and one margin) from the left of the content.
wxRect takeSample(GridCellRenderInfo& info, int width, int margin) {
    wxRect sample = info.contentRect;
    sample.width = width;
    info.contentRect.x += margin + width;
    info.contentRect.width -= margin + width;
    return sample;
}

}  // namespace

void ColourGridCellRenderPolicy::drawBackground(GridCellRenderInfo& info) {
    BasicGridCellRenderPolicy::drawBackground(info);
    ColourRgba colour = defaultColour;
    bool valid = true;
    if (colourOf) colourOf(info, colour, valid);
    if (!valid) return;
    const wxRect sample = takeSample(info, kSampleWidth * dcScalePercent(*info.dc) / 100, horizontalMargin);
    wxDC& dc = *info.dc;
    dc.SetBrush(wxBrush(toWxColour(colour)));
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.DrawRectangle(sample);
}

int ColourGridCellRenderPolicy::sampleExtent(GridCellRenderInfo& info) {
    ColourRgba colour = kOpaqueBlack;
    bool valid = true;
    colourOf(info, colour, valid);
    return valid ? horizontalMargin + kSampleWidth * dcScalePercent(*info.dc) / 100 : 0;
}

void GradientGridCellRenderPolicy::drawBackground(GridCellRenderInfo& info) {
    BasicGridCellRenderPolicy::drawBackground(info);
    bool valid = false;
    Gradient gradient;
    if (gradientOf) gradientOf(info, gradient, &valid);
    if (!valid) return;
    const wxRect sample = takeSample(info, kSampleWidth, horizontalMargin);
    wxDC& dc = *info.dc;
    drawGradient(dc, wxRect(sample).Deflate(1), gradient, 1);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.DrawRectangle(sample);
}

int GradientGridCellRenderPolicy::sampleExtent(GridCellRenderInfo& info) {
    bool valid = false;
    Gradient gradient;
    gradientOf(info, gradient, &valid);
    return valid ? horizontalMargin + kSampleWidth : 0;
}

template <class Policy>
int SampleGridCellRenderer<Policy>::preferredHeight(wxWindow* grid) {
    return grid->GetCharHeight() + 2 * policy.verticalMargin;
}

template <class Policy>
int SampleGridCellRenderer<Policy>::preferredWidth(GridCellRenderInfo& info) {
    // As the text renderer measures it, with the check box's margin.
    return info.dc->GetTextExtent(info.text).x + 2 * (policy.horizontalMargin + dpiScalePercent(info.grid) * 5 / 100);
}

template <class Policy>
wxSize SampleGridCellRenderer<Policy>::textExtent(GridCellRenderInfo& info) {
    const wxSize extent = info.dc->GetTextExtent(info.text);
    return wxSize(extent.x + 2 * policy.horizontalMargin + policy.sampleExtent(info),
                  extent.y + 2 * policy.verticalMargin);
}

template class SampleGridCellRenderer<ColourGridCellRenderPolicy>;
template class SampleGridCellRenderer<GradientGridCellRenderPolicy>;

}  // namespace vorn::gui::wx

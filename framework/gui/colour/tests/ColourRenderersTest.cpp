/*
 * Paints grid cells with the colour and gradient renderers into a bitmap and reads single pixels
 * back to find where the sample and the text area lie. The fixture's render() also records the
 * left edge of the remaining content and the scale of the device context, from which expected
 * positions are worked out. The colour sample's width follows that scale, the gradient sample's
 * does not. A renderer whose callback reports no valid value leaves the sample out.
 */
#include "framework/gui/colour/ColourRenderers.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractGrid.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>

namespace vorn::gui::wx {
namespace {

// The white background and the fixed text make the pixels beside the sample predictable.
class TextGrid : public AbstractGrid {
public:
    explicit TextGrid(wxWindow* parent) : AbstractGrid(parent) { SetBackgroundColour(*wxWHITE); }
    String cellText(int, int) override { return String(L"Tp"); }
};

// Runs once more at 144 DPI in CI (CALVIX_TEST_DPI): the colour sample then
// grows to 30 pixels, the gradient sample stays at 20.
class SwatchRenderers : public ::testing::Test {
protected:
    SwatchRenderers() {
        frame = new wxFrame(nullptr, wxID_ANY, "swatches", wxDefaultPosition, wxSize(300, 200));
        grid = new TextGrid(frame);
        frame->Show();
    }
    ~SwatchRenderers() override { frame->Destroy(); }

    // The blue fill would show through wherever the renderer paints nothing. The renderer moves
    // contentRect past its sample, so textLeft must be read after the call. The bitmap is taken
    // out of the dc before it is converted, because it should not be read while a dc holds it.
    wxImage render(IGridCellRenderer& renderer) {
        wxMemoryDC dc(canvas);
        dc.SetFont(grid->GetFont());
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
        GridCellRenderInfo info(grid, &dc, wxRect(0, 0, 120, 24), 0, 0, 0);
        renderer.render(info);
        textLeft = info.contentRect.x;
        percent = dcScalePercent(dc);
        dc.SelectObject(wxNullBitmap);
        return canvas.ConvertToImage();
    }
    int extentWidth(IGridCellRenderer& renderer) {
        wxMemoryDC dc(canvas);
        dc.SetFont(grid->GetFont());
        GridCellRenderInfo info(grid, &dc, wxRect(0, 0, 120, 24), 0, 0, 0);
        // Nothing is rendered here, so the text is set by hand to what cellText() returns.
        info.text = String(L"Tp");
        return renderer.textExtent(info).x;
    }
    static wxColour at(const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    wxFrame* frame;
    TextGrid* grid;
    wxBitmap canvas{120, 24, 24};
    int textLeft = 0;
    int percent = 100;
};

TEST_F(SwatchRenderers, ColourSampleScalesWithTheDc) {
    RCPtr<ColourGridCellRenderer> renderer(new ColourGridCellRenderer([](GridCellRenderInfo&, ColourRgba& c, bool&) {
        c = ColourRgba{255, 0, 0, 255};
    }));
    const wxImage image = render(*renderer);
    const int w = 20 * percent / 100;
    if (const char* dpi = std::getenv("CALVIX_TEST_DPI"); dpi && std::strcmp(dpi, "144") == 0) {
        EXPECT_EQ(w, 30);
    }
    // The sample fills the content's height from its left edge (2, 2).
    EXPECT_EQ(at(image, 2, 12), *wxBLACK);
    // At 100 % w is 20: the frame is black at x = 2 and 21, the fill is red at 12, the cell is
    // white at 22, and the text starts at 24 after a gap of 2.
    EXPECT_EQ(at(image, 2 + w / 2, 12), *wxRED);
    EXPECT_EQ(at(image, 2 + w - 1, 12), *wxBLACK);
    EXPECT_EQ(at(image, 2 + w, 12), *wxWHITE);
    EXPECT_EQ(textLeft, 2 + w + 2);

    RCPtr<ColourGridCellRenderer> none(
        new ColourGridCellRenderer([](GridCellRenderInfo&, ColourRgba&, bool& valid) { valid = false; }));
    EXPECT_EQ(extentWidth(*renderer) - extentWidth(*none), 2 + w);
    const wxImage plain = render(*none);
    EXPECT_EQ(at(plain, 3, 12), *wxWHITE);
    EXPECT_EQ(textLeft, 2);
}

// Without a callback the default colour is drawn: black unless replaced; an
// untouched colour from a callback is black too.
TEST_F(SwatchRenderers, ColourDefaults) {
    RCPtr<ColourGridCellRenderer> hold(new ColourGridCellRenderer());
    ColourGridCellRenderer& plain = *hold;
    // No render has run yet, so percent is still 100 and w is 20. Pixel 2 + 10 = 12 also lies
    // within the sample at 144 DPI, where it is 30 wide.
    const int w = 20 * percent / 100;
    EXPECT_EQ(at(render(plain), 2 + w / 2, 12), *wxBLACK);
    plain.setDefaultColour(ColourRgba{0, 255, 0, 255});
    EXPECT_EQ(at(render(plain), 2 + w / 2, 12), *wxGREEN);
    RCPtr<ColourGridCellRenderer> untouched(new ColourGridCellRenderer([](GridCellRenderInfo&, ColourRgba&, bool&) {}));
    EXPECT_EQ(at(render(*untouched), 2 + w / 2, 12), *wxBLACK);
}

TEST_F(SwatchRenderers, GradientSampleIsTwentyPixelsInAFrame) {
    RCPtr<GradientGridCellRenderer> renderer(
        new GradientGridCellRenderer([](GridCellRenderInfo&, Gradient& g, bool* valid) {
            g = Gradient(SmartColour(ColourRgba{255, 0, 0, 255}), SmartColour(ColourRgba{0, 0, 255, 255}));
            if (valid) *valid = true;
        }));
    const wxImage image = render(*renderer);
    EXPECT_EQ(at(image, 2, 12), *wxBLACK);
    EXPECT_EQ(at(image, 21, 12), *wxBLACK);
    EXPECT_EQ(at(image, 12, 2), *wxBLACK);
    EXPECT_EQ(at(image, 3, 12), *wxRED);  // the first column of the fill
    EXPECT_EQ(at(image, 22, 12), *wxWHITE);
    EXPECT_EQ(textLeft, 24);

    // This callback leaves valid untouched, which counts as no value. In the colour renderer an
    // untouched flag still draws the sample.
    RCPtr<GradientGridCellRenderer> invalid(
        new GradientGridCellRenderer([](GridCellRenderInfo&, Gradient&, bool*) {}));
    // The sample takes 20 pixels and the gap after it 2.
    EXPECT_EQ(extentWidth(*renderer) - extentWidth(*invalid), 22);
    const wxImage plain = render(*invalid);
    EXPECT_EQ(textLeft, 2);

    // Without a callback: the plain cell, no sample.
    RCPtr<GradientGridCellRenderer> none(new GradientGridCellRenderer());
    const wxImage bare = render(*none);
    EXPECT_EQ(textLeft, 2);
    EXPECT_EQ(std::memcmp(bare.GetData(), plain.GetData(), std::size_t(120 * 24 * 3)), 0);
}

}  // namespace
}  // namespace vorn::gui::wx

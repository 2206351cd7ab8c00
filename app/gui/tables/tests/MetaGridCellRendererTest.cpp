// The older grid's cell renderer on cells of a real model grid drawn into a
// bitmap, over a grid of the test's own: a trail of 0.5 over white, the
// StateText colours and their contrast, the state marker of mode 5 with its
// contrasting outline, the lock and selection outlines; and the contrast
// and blend rules on their own.
#include "app/gui/tables/MetaGridCellRenderer.h"

#include "framework/core/Model.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace {

using vorn::ColourRgba;

class OneCellModel : public vorn::Model {
public:
    int rowCount(const vorn::ModelIndex& parent) const override { return parent.isInvalid() ? 1 : 0; }
    int columnCount(const vorn::ModelIndex&) const override { return 1; }
    vorn::String text(const vorn::ModelIndex&, int role) const override {
        return role == vorn::DisplayRole ? vorn::String(L"88") : vorn::String();
    }
};

class FakeGrid : public IMetaGridCellSource {
public:
    ColourRgba solidBackground() const override { return solid; }
    ColourRgba selectionColour() const override { return ColourRgba{0, 0, 255, 255}; }
    ColourRgba lockColour() const override { return ColourRgba{255, 0, 255, 255}; }
    int colourMode() const override { return mode; }
    uint8_t cellState(int, int) const override { return state; }
    double selectionAmount(int, int) const override { return amount; }
    bool trailsShown() const override { return trails; }
    double trailValue(int, int) const override { return trail; }
    ColourRgba stateColour(int s) const override { return ColourRgba{uint8_t(20 * s), 200, 40, 255}; }
    ColourRgba stateTextColour(int s) const override { return s == 2 ? solid : ColourRgba{0, 120, 0, 255}; }
    void cellColours(vorn::gui::wx::GridCellRenderInfo& info) override {
        info.backgroundColour = wxColour(250, 250, 40);
        info.textColour = *wxBLACK;
    }

    ColourRgba solid{255, 255, 255, 255};
    int mode = 1;
    uint8_t state = 0;
    double amount = 0.0;
    bool trails = false;
    double trail = 0.0;
};

struct RenderWorld {
    vorn::testing_support::TestFrame frame{"cell renderer", wxSize(200, 100)};
    OneCellModel model;
    vorn::gui::wx::ModelGrid* grid = nullptr;
    FakeGrid source;
    vorn::RCPtr<MetaGridCellRenderer> renderer{new MetaGridCellRenderer(&source)};
    RenderWorld() {
        grid = new vorn::gui::wx::ModelGrid(frame.frame);
        grid->setModel(&model);
    }
    ~RenderWorld() { grid->setModel(nullptr); }
    // One 60 x 30 cell drawn as the grid would; its text colour comes back.
    wxImage draw(int flags = 0, wxColour* text = nullptr) {
        wxBitmap bitmap(60, 30, 24);
        wxMemoryDC dc(bitmap);
        dc.SetFont(grid->GetFont());
        vorn::gui::wx::GridCellRenderInfo info(grid, &dc, wxRect(0, 0, 60, 30), 0, 0, flags);
        info.text = vorn::String(L"88");
        info.textColour = *wxBLACK;
        renderer->renderSteps(info, vorn::gui::wx::kStepDeflate | vorn::gui::wx::kStepBackground |
                                        vorn::gui::wx::kStepText);
        if (text) *text = info.textColour;
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }
};

ColourRgba at(const wxImage& image, int x, int y) {
    return ColourRgba{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), 255};
}
bool near(const ColourRgba& a, const ColourRgba& b) {
    return std::abs(a.red - b.red) <= 24 && std::abs(a.green - b.green) <= 24 && std::abs(a.blue - b.blue) <= 24;
}

TEST(MetaGridCellRenderer, ContrastAndBlendRules) {
    EXPECT_EQ(metaGridContrast(ColourRgba{255, 255, 255, 255}), (ColourRgba{0, 0, 0, 255}));
    EXPECT_EQ(metaGridContrast(ColourRgba{0, 0, 0, 255}), (ColourRgba{255, 255, 255, 255}));
    // luma 0.299 x 255 = 76: white text on pure red.
    EXPECT_EQ(metaGridContrast(ColourRgba{255, 0, 0, 255}), (ColourRgba{255, 255, 255, 255}));
    EXPECT_EQ(metaGridBlend(ColourRgba{255, 255, 255, 255}, ColourRgba{255, 0, 0, 255}, 0.5),
              (ColourRgba{255, 127, 127, 255}));
}

TEST(MetaGridCellRenderer, TrailsStateTextAndMarker) {
    RenderWorld w;
    w.source.trails = true;
    w.source.trail = 0.5;
    wxColour text;
    wxImage image = w.draw(0, &text);
    EXPECT_EQ(at(image, 3, 3), (ColourRgba{255, 127, 127, 255})) << "half a trail over white";
    EXPECT_EQ(text, *wxBLACK);
    w.source.trail = 3.0;
    image = w.draw();
    EXPECT_EQ(at(image, 3, 3), (ColourRgba{255, 0, 0, 255})) << "more than one is pure red";
    w.source.trails = false;

    // StateText: the state text colour on the solid background; where the
    // two are the same the text contrasts.
    w.source.mode = 3;
    w.source.state = 1;
    image = w.draw(0, &text);
    EXPECT_EQ(at(image, 3, 3), w.source.solid);
    EXPECT_EQ(text, wxColour(0, 120, 0));
    w.source.state = 2;
    w.draw(0, &text);
    EXPECT_EQ(text, *wxBLACK) << "the state text colour is the background";
    // A selected cell (flag 0x40) shows the state text colour as background.
    w.source.state = 1;
    image = w.draw(vorn::gui::wx::kCellSelected, &text);
    EXPECT_EQ(at(image, 3, 3), (ColourRgba{0, 120, 0, 255}));
    EXPECT_EQ(text, *wxWHITE);

    // Mode 5: the grid's colours, the marker in the state colour, its
    // slanted side in the colour contrasting with the background.
    w.source.mode = 5;
    w.source.state = 4;
    image = w.draw();
    EXPECT_EQ(at(image, 3, 3), (ColourRgba{250, 250, 40, 255}));
    EXPECT_EQ(at(image, 58, 28), (ColourRgba{80, 200, 40, 255}));
    EXPECT_EQ(w.renderer->metaPolicy.markerOutline, *wxBLACK);
}

TEST(MetaGridCellRenderer, LockAndSelectionOutlines) {
    RenderWorld w;
    w.source.state = 0x81;
    w.source.amount = 0.5;
    wxImage image = w.draw();
    EXPECT_TRUE(near(at(image, 0, 5), ColourRgba{255, 0, 255, 255})) << "lock outline";
    EXPECT_TRUE(near(at(image, 1, 5), ColourRgba{0, 0, 0, 255})) << "black inside it";
    w.source.state = 1;
    image = w.draw();
    EXPECT_TRUE(near(at(image, 0, 5), ColourRgba{255, 255, 255, 255})) << "white outline of a selected cell";
    w.source.amount = 0.0;
    image = w.draw();
    EXPECT_EQ(at(image, 0, 5), (ColourRgba{250, 250, 40, 255})) << "no outline";
}

}  // namespace

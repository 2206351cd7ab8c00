// The meta grid's cell painting on a 4 x 4 map drawn into a bitmap: the
// background per colour mode with cell states, the state marker of mode 5,
// the selection tint and outline, the lock outlines, trails tinting towards
// red, a disabled grid's text and hidden values, checked at pixels inside
// the cells and at their corners; and the DC's state changed only when a
// cell needs it.
#include "app/base/settings/AppSettings.h"
#include "app/base/tables/MetaGridRules.h"
#include "app/base/tables/SiteOperations.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/testsupport/editors/TableGraphWorld.h"
#include "framework/core/SmartColour.h"
#include "framework/core/SmartGradient.h"
#include "framework/gui/controls/Colours.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/sizer.h>

namespace {

using BlockKind = MetaGrid2::BlockKind;
using vorn::ColourRgba;
using vorn::ModelIndex;
using vorn::String;
using vorncom::SiteIndex;
using vorncom::Var;

struct PaintWorld {
    editors_test::TableGraphWorld world;
    vorncom::Map* small = nullptr;
    vorn::testing_support::TestFrame frame{"grid painting", wxSize(420, 320)};
    MetaGrid2* grid = nullptr;

    PaintWorld() {
        appSettings();
        small = editors_test::addSizedMap(*world.definition, world.inputs, L"Small", 0x1380, 4, 4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) setCell(c, r, 0);
        setCell(1, 0, 2);  // changed
        setCell(2, 0, 7);
        setCell(2, 2, 1);  // calibrated, then locked below
        grid = new MetaGrid2(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // Values 10.0 .. 22.3 spread over the whole gradient.
        editors_test::TableGraphWorld::userRange(world.model(small), 10.0, 22.3);
        vorn::SmartGradient cells;
        vorn::parseSmartGradient(String(L"Preferences/MapGrid"), cells);
        grid->setCellsGradient(cells);
        grid->setModel(world.model(small));
        // The live position box would stand on cell (0, 0).
        grid->setPositionBoxMode(2);
        vorn::ModelSelection lock;
        lock.add(ModelIndex(2, 2));
        site_ops::setLockOnSelection(*world.model(small), lock, true);
        grid->layoutNow();
    }
    ~PaintWorld() { frame.frame->DestroyChildren(); }
    void setCell(int column, int row, uint8_t state) {
        small->setRaw(Var(uint16_t(100 + 40 * row + 10 * column)), SiteIndex{uint32_t(column), uint32_t(row)}, state,
                      world.calibration.get());
    }
    wxImage paint() {
        wxBitmap bitmap(grid->GetClientSize(), 24);
        {
            wxMemoryDC dc(bitmap);
            grid->render(dc);
        }
        return bitmap.ConvertToImage();
    }
    wxRect cell(int row, int column) const { return grid->cellRect(BlockKind::Cells, row, column); }
};

ColourRgba at(const wxImage& image, int x, int y) {
    return ColourRgba{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), 255};
}
ColourRgba inside(const wxImage& image, const wxRect& r) { return at(image, r.x + 2, r.y + 2); }
ColourRgba corner(const wxImage& image, const wxRect& r) { return at(image, r.GetRight() - 1, r.GetBottom() - 1); }
ColourRgba rgbOf(const wxColour& c) { return ColourRgba{c.Red(), c.Green(), c.Blue(), 255}; }
ColourRgba preference(const wchar_t* name) {
    ColourRgba c = vorn::SmartColour(String(name)).value();
    c.alpha = 255;
    return c;
}
ColourRgba stateColour(int state) {
    ColourRgba c = vorn::unpackRgba(appSettings().user.stateColour(state));
    c.alpha = 255;
    return c;
}
// Outlines are drawn by the toolkit's anti-aliased lines: near enough.
bool near(const ColourRgba& a, const ColourRgba& b) {
    return std::abs(a.red - b.red) <= 24 && std::abs(a.green - b.green) <= 24 && std::abs(a.blue - b.blue) <= 24;
}
bool holds(const wxImage& image, const wxRect& r, const ColourRgba& c) {
    for (int y = r.y; y < r.GetBottom(); ++y)
        for (int x = r.x; x < r.GetRight(); ++x)
            if (at(image, x, y) == c) return true;
    return false;
}

void keep(const wxImage& image, const char* name) {
#ifdef VORN_GRAPHS_SCREENSHOT_FOLDER
    wxFileName::Mkdir(VORN_GRAPHS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(wxString(VORN_GRAPHS_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
#else
    (void)image;
    (void)name;
#endif
}

TEST(GridCellPainting, BackgroundsAndMarkersPerColourMode) {
    PaintWorld w;
    const ColourRgba solid = preference(L"Preferences/GridSolidBgColour");
    // Mode 4 is the reference for the gradient: a state does not change it.
    w.grid->setColourMode(4);
    const wxImage gradient = w.paint();
    const ColourRgba gradient01 = inside(gradient, w.cell(0, 1));
    EXPECT_EQ(corner(gradient, w.cell(0, 1)), gradient01) << "no marker outside mode 5";
    EXPECT_FALSE(gradient01 == inside(gradient, w.cell(3, 3))) << "the cells run through the gradient";

    const struct {
        int mode;
        ColourRgba cell01;  // the changed cell's background
        ColourRgba cell00;
    } modes[] = {{1, solid, solid},
                 {2, stateColour(2), stateColour(0)},
                 {3, solid, solid},
                 {4, gradient01, inside(gradient, w.cell(0, 0))},
                 {5, gradient01, inside(gradient, w.cell(0, 0))}};
    for (const auto& m : modes) {
        w.grid->setColourMode(m.mode);
        const wxImage image = w.paint();
        EXPECT_EQ(inside(image, w.cell(0, 1)), m.cell01) << "mode " << m.mode;
        EXPECT_EQ(inside(image, w.cell(0, 0)), m.cell00) << "mode " << m.mode;
        const ColourRgba mark = corner(image, w.cell(0, 1));
        if (m.mode == 5) {
            EXPECT_EQ(mark, stateColour(2)) << "the state marker in the corner";
            EXPECT_EQ(corner(image, w.cell(0, 0)), stateColour(0));
        } else {
            EXPECT_EQ(mark, m.cell01) << "mode " << m.mode << " draws no marker";
        }
        if (m.mode == 5) keep(image, "grid-cells-mode5.png");
    }
}

TEST(GridCellPainting, SelectionLockAndTrails) {
    PaintWorld w;
    const ColourRgba solid = preference(L"Preferences/GridSolidBgColour");
    w.grid->setColourMode(1);
    vorn::ModelSelection selected;
    selected.add(ModelIndex(1, 1));
    selected.add(ModelIndex(2, 2));
    w.grid->setCellsSelection(selected);
    wxImage image = w.paint();
    const double opacity = appSettings().user.gridSelectionOpacity;
    const ColourRgba tinted = meta_grid::blend(solid, rgbOf(vorn::gui::wx::themeColour(13)), opacity);
    EXPECT_EQ(inside(image, w.cell(1, 1)), tinted);
    EXPECT_TRUE(near(at(image, w.cell(1, 1).x, w.cell(1, 1).y), ColourRgba{255, 255, 255, 255})) << "white outline";
    // Locked and selected: the lock outlines, not the white one, over the
    // tinted background.
    const wxRect locked = w.cell(2, 2);
    EXPECT_TRUE(near(at(image, locked.x, locked.y), preference(L"Preferences/GridLockColour")));
    EXPECT_TRUE(near(at(image, locked.x + 1, locked.y + 1), ColourRgba{0, 0, 0, 255}));
    EXPECT_FALSE(near(at(image, locked.x, locked.y), ColourRgba{255, 255, 255, 255})) << "not the white outline";
    EXPECT_EQ(inside(image, locked), tinted);
    w.grid->clearSelections();

    // Trails: half weight over the solid background, over 1.0 pure red.
    w.grid->setTrailWeights([](int column, int row) {
        if (column == 3 && row == 3) return 0.5;
        if (column == 2 && row == 3) return 2.0;
        return 0.0;
    });
    w.grid->setTrailMode(2);
    image = w.paint();
    EXPECT_EQ(inside(image, w.cell(3, 3)), solid) << "trails off";
    w.grid->setTrailMode(1);
    image = w.paint();
    keep(image, "grid-cells-trails.png");
    EXPECT_EQ(inside(image, w.cell(3, 3)), meta_grid::blend(solid, ColourRgba{255, 0, 0, 255}, 0.5));
    EXPECT_EQ(inside(image, w.cell(3, 2)), (ColourRgba{255, 0, 0, 255}));
    EXPECT_EQ(inside(image, w.cell(0, 0)), solid) << "a weight of 0 leaves the solid background";
}

TEST(GridCellPainting, DisabledTextAndHiddenValues) {
    PaintWorld w;
    w.grid->setColourMode(5);
    const ColourRgba grey = rgbOf(vorn::gui::wx::themeColour(17));
    wxImage image = w.paint();
    ASSERT_FALSE(holds(image, w.cell(0, 1), grey)) << "the test needs a text colour other than grey";
    w.grid->Disable();
    image = w.paint();
    EXPECT_TRUE(holds(image, w.cell(0, 1), grey)) << "a disabled grid writes in colour 17";
    EXPECT_TRUE(holds(image, w.cell(3, 3), grey));
    w.grid->Enable();

    w.grid->setValuesHidden(true);
    image = w.paint();
    keep(image, "grid-cells-hidden.png");
    EXPECT_EQ(corner(image, w.cell(0, 1)), stateColour(0)) << "no state is read";
    const wxRect locked = w.cell(2, 2);
    EXPECT_FALSE(near(at(image, locked.x, locked.y), preference(L"Preferences/GridLockColour"))) << "nor the lock";
}

TEST(GridCellPainting, TheDcChangesStateOnlyWhenACellNeedsIt) {
    PaintWorld w;
    w.grid->setColourMode(1);
    w.paint();
    // 24 cells (16 and the two axes' 8) of few colours and two fonts need
    // fewer changes than cells.
    EXPECT_LT(w.grid->paintStateChanges(), 24);
    EXPECT_GT(w.grid->paintStateChanges(), 0);
    const int once = w.grid->paintStateChanges();
    w.paint();
    EXPECT_EQ(w.grid->paintStateChanges(), once) << "counted per paint";
}

// The live operating point through the grid's follow delegate: with trails
// shown the visited sites turn red and fade as the point moves on; the
// follow modes move the cells selection to the live site through the
// grid's orientation.
TEST(GridCellPainting, TheLiveOperatingPointLeavesFadingTrailsAndMovesTheFollowedSelection) {
    PaintWorld w;
    const ColourRgba solid = preference(L"Preferences/GridSolidBgColour");
    const ColourRgba red{255, 0, 0, 255};
    w.grid->setColourMode(1);
    // Time stamps on the tracker's own clock, so that the animation timer's
    // fading between the steps stays tiny against the 100 s trail time.
    const uint64_t base = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    auto live = [&](int axis, double value, uint64_t at) {
        FollowUpdate update;
        update.axis = axis;
        update.value = Var(value);
        update.timeStamp = at;
        w.grid->followValue(update);
    };
    auto near2 = [](const ColourRgba& a, const ColourRgba& b) {
        return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 && std::abs(a.blue - b.blue) <= 2;
    };
    // Off: nothing is tracked.
    w.grid->setTrailMode(2);
    live(0, 2000.0, base);
    live(1, 20.0, base);
    EXPECT_EQ(inside(w.paint(), w.cell(1, 3)), solid);

    w.grid->setTrailMode(1);
    w.grid->trails().setInfinite(false);
    w.grid->trails().setTime(100.0);
    // RPM 2000 and load 20 are column 3 and row 1.
    live(0, 2000.0, base);
    live(1, 20.0, base);
    wxImage image = w.paint();
    EXPECT_EQ(inside(image, w.cell(1, 3)), red);
    EXPECT_EQ(inside(image, w.cell(1, 2)), solid);
    // A quarter of the trail time later the point is at column 2: the old
    // site has faded by a quarter.
    live(0, 1500.0, base + 25000000);
    image = w.paint();
    keep(image, "grid-cells-live-trails.png");
    EXPECT_EQ(inside(image, w.cell(1, 2)), red);
    EXPECT_TRUE(near2(inside(image, w.cell(1, 3)), meta_grid::blend(solid, red, 0.75)));
    w.grid->trails().reset();
    EXPECT_EQ(inside(w.paint(), w.cell(1, 2)), solid) << "cleared";
    w.grid->setTrailMode(2);

    // Hard following: the live site alone; swapped, it is found transposed.
    w.grid->setFollowMode(1);
    EXPECT_EQ(w.grid->followMode(), 1);
    const WeightedSelection& cells = w.grid->selection(BlockKind::Cells);
    ASSERT_EQ(cells.count(), 1) << "a new mode moves the selection at once";
    EXPECT_EQ(cells.front(), ModelIndex(1, 2));
    w.grid->setOrientation(1);
    live(0, 2000.0, base);
    ASSERT_EQ(w.grid->selection(BlockKind::Cells).count(), 1);
    EXPECT_EQ(w.grid->selection(BlockKind::Cells).front(), ModelIndex(3, 1));
    // Inverted X of an unswapped grid counts columns from the right.
    w.grid->setOrientation(2);
    live(0, 2000.0, base);
    EXPECT_EQ(w.grid->selection(BlockKind::Cells).front(), ModelIndex(1, 0));

    // Soft following half way between columns 2 and 3: both weigh a half.
    w.grid->setOrientation(0);
    w.grid->setFollowMode(2);
    live(0, 1750.0, base);
    const WeightedSelection& soft = w.grid->selection(BlockKind::Cells);
    EXPECT_NEAR(soft.weightAt(1, 2) + soft.weightAt(1, 3), 1.0, 1e-6);
    EXPECT_NEAR(soft.weightAt(1, 2), 0.5, 1e-6);
    EXPECT_EQ(soft.weightAt(0, 0), 0.0);
    w.grid->setFollowMode(0);
    live(0, 500.0, base);
    EXPECT_NEAR(w.grid->selection(BlockKind::Cells).weightAt(1, 2), 0.5, 1e-6) << "off: the selection stays";
}

}  // namespace

// The map grid on a real window over the fixture map (16 x 12 cells with
// both axes): what it draws, selection by mouse and keys, the step keys as one
// undoable edit, typing into the set-value popup, the in-cell editor's Enter
// and Escape, and its registration by class name.
#include "app/gui/tables/MetaGrid2.h"

#include "app/base/browser/DisplayRange.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/tables/SetValuePopupWindow.h"
#include "app/gui/tables/tests/TableWindowsWorld.h"
#include "framework/core/Command.h"
#include "framework/core/Gradient.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <memory>

using tables_gui_test::TableWindowsWorld;
using vorn::ModelIndex;
using vorn::testing_support::runLoopUntil;
using BlockKind = MetaGrid2::BlockKind;

namespace {

// Blue and red differ in two full channels, so by distance() they are 510 apart, which leaves a
// wide margin for the pixel checks.
constexpr vorn::ColourRgba kLow{0, 0, 255, 255};
constexpr vorn::ColourRgba kHigh{255, 0, 0, 255};

// The fixture map in a grid that fills a frame, drawn with a blue-to-red
// gradient and plain colours, with a command history on the calibration.
struct GridWorld {
    // The map and the history are declared before the frame and so are destroyed after it.
    TableWindowsWorld world;
    vorn::CommandHistory history;
    vorn::testing_support::TestFrame frame;
    MetaGrid2* grid = nullptr;

    explicit GridWorld(wxSize size = wxSize(700, 460)) : frame("meta grid", size) {
        world.ecu.setUndoHandler(&history);
        grid = new MetaGrid2(frame.frame);
        grid->SetSize(frame.frame->GetClientSize());
        grid->setColourMode(4);
        grid->setCellsGradient(vorn::SmartGradient(vorn::Gradient(vorn::SmartColour(kLow), vorn::SmartColour(kHigh))));
        // The gradient spans the values shown.
        world.model(world.fuel)->setDisplayRangeMode(kRangeAuto);
        // The model is set once the colours and the range mode are in place, so the first painting
        // already uses them.
        grid->setModel(world.model(world.fuel));
        // Pixel reads and pointer moves work on the real screen, so the pointer helper is made
        // after this wait.
        runLoopUntil([this] { return grid->IsShownOnScreen(); });
        focus = std::make_unique<vorn::testing_support::PointerFocus>(grid);
        grid->layoutNow();
    }
    ~GridWorld() {
        // The grid goes first, while its model still exists. The history is detached here because
        // it is a member and is destroyed right after this body.
        grid->Destroy();
        world.ecu.setUndoHandler(nullptr);
    }
    // Declared last, so it is released before the frame and the map.
    std::unique_ptr<vorn::testing_support::PointerFocus> focus;

    // The simulator takes screen coordinates while cellRect() gives client ones. A cell at x 40
    // that is 31 wide gives 40 + 15 = 55 before the conversion. The cell must be scrolled into
    // view for a click to hit it.
    wxPoint screenCentre(BlockKind kind, int row, int column) const {
        const wxRect r = grid->cellRect(kind, row, column);
        return grid->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    }
    // The modifier is a key code such as WXK_SHIFT, not a wxMOD flag, and 0 means none. The key is
    // held only around the click, so it does not affect later input.
    void click(BlockKind kind, int row, int column, int modifier = 0) {
        wxUIActionSimulator sim;
        const wxPoint p = screenCentre(kind, row, column);
        sim.MouseMove(p);
        // The pointer move reaches the program through the display server, so the click waits
        // until the pointer is really there.
        runLoopUntil([&] { return wxGetMousePosition() == p; });
        if (modifier) sim.KeyDown(modifier);
        sim.MouseClick();
        if (modifier) sim.KeyUp(modifier);
        // The press and release have been handled once the capture is gone.
        runLoopUntil([&] { return !grid->HasCapture() && !wxGetMouseState().LeftIsDown(); });
        wxYield();
    }
    // Checks the number of cells only. Tests that care which cells they are ask contains() as
    // well.
    bool cellsSelected(int count) const {
        return runLoopUntil([&] { return grid->selection(BlockKind::Cells).count() == count; });
    }
    // The map is addressed column first, so real(2, 3) reads fuelReal(3, 2). This matches the
    // grid's rows and columns only while its axes are not swapped.
    double real(int row, int column) const { return world.fuelReal(column, row); }
};

// Waits for the grid to be painted after the last change, then reads the
// screen until check holds, spacing the reads so that the toolkit can draw.
bool screenShows(MetaGrid2* grid, const std::function<bool(const vorn::testing_support::ScreenPixels&)>& check) {
    // Gives up at once if the grid does not settle, since a screen read would then show an older
    // state.
    if (!runLoopUntil([grid] { return grid->paintCount() > 0 && !grid->repaintNeeded(); })) return false;
    // Set one second back so that the first read is not held up by the 50 ms spacing.
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    bool ok = false;
    runLoopUntil([&] {
        // Between reads this returns the last result, which is still false, and so keeps the loop
        // running. Once a check has passed it stays passed.
        if (ok || std::chrono::steady_clock::now() - last < std::chrono::milliseconds(50)) return ok;
        last = std::chrono::steady_clock::now();
        vorn::testing_support::ScreenPixels pixels(grid);
        ok = pixels.ok() && check(pixels);
        return ok;
    });
    return ok;
}

// Adds up the differences of the three colour channels, from 0 for equal colours to 765 for black
// against white. Alpha is ignored.
int distance(const wxColour& a, const wxColour& b) {
    return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue());
}

// Looks the colour up by its preference name, so the pixel checks follow the configured colours
// instead of fixed ones.
wxColour preference(const char* name) {
    return vorn::gui::wx::toWxColour(vorn::SmartColour(vorn::String(name)));
}

// Returns the first popup that is shown, or null. A closed popup that still awaits deletion is
// hidden and so is not found.
SetValuePopupWindow* openPopup() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* popup = dynamic_cast<SetValuePopupWindow*>(w); popup && popup->IsShown()) return popup;
    return nullptr;
}

}  // namespace

TEST(MetaGrid2, DrawsTheMapWithAxesTitlesGradientAndCornerButton) {
    // The map has 16 columns and 12 rows, so the last cell is (11, 15). The X axis shares the
    // cells' column count and the Y axis their row count.
    GridWorld w;
    EXPECT_EQ(w.grid->geometry(BlockKind::Cells).rows, 12);
    EXPECT_EQ(w.grid->geometry(BlockKind::Cells).columns, 16);
    EXPECT_EQ(w.grid->geometry(BlockKind::XAxis).columns, 16);
    EXPECT_EQ(w.grid->geometry(BlockKind::YAxis).rows, 12);
    const meta_grid::LayoutResult& layout = w.grid->layout();
    // These rectangles are sampled below, and an empty one would give pixels that belong to
    // something else.
    ASSERT_FALSE(layout.xTitle.isEmpty());
    ASSERT_FALSE(layout.yTitle.isEmpty());
    ASSERT_FALSE(layout.cornerButton.isEmpty());

    const wxRect first = w.grid->cellRect(BlockKind::Cells, 0, 0);
    const wxRect last = w.grid->cellRect(BlockKind::Cells, 11, 15);
    const wxColour blue = vorn::gui::wx::toWxColour(kLow), red = vorn::gui::wx::toWxColour(kHigh);
    const wxColour axisBackground = preference("Preferences/GridAxisBackground");
    const wxColour line = preference("Preferences/GridLineColour");
    EXPECT_TRUE(screenShows(w.grid, [&](const vorn::testing_support::ScreenPixels& p) {
        // The smallest value lies toward the low end of the gradient, the
        // largest toward the high end (the range is widened beyond the values);
        // the title band is the axis background and the
        // one-pixel gap above a cell the grid-line colour.
        const wxColour low = p.at(first.x + 1, first.y + 1);
        // The two cells are compared with each other, by a margin of 100, rather than with the
        // pure end colours. A low cell of (40, 0, 215) is 80 from blue and a high one of (215, 0,
        // 40) is 430, so 80 + 100 < 430 holds.
        const wxColour high = p.at(last.x + 1, last.y + 1);
        const wxColour band = p.at(layout.xTitle.x + layout.xTitle.width - 3, layout.xTitle.y + 1);
        const wxColour gap = p.at(first.x + 2, first.y - 1);
        const wxColour button = p.at(layout.cornerButton.x + 2, layout.cornerButton.y + 2);
        return distance(low, blue) + 100 < distance(high, blue) && distance(high, red) + 100 < distance(low, red) &&
               distance(band, axisBackground) < 10 &&
               distance(gap, line) < 10 && distance(button, vorn::gui::wx::themeColour(15)) < 10;
    })) << "cells, title band, grid line and corner button";

    const wxString folder(VORN_TABLES_SCREENSHOT_FOLDER);
    // Creates the parent folders too and accepts a folder that already exists, so repeated runs
    // work.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxImage image = vorn::testing_support::ScreenPixels(w.grid).image();
    EXPECT_TRUE(image.SaveFile(folder + "/meta-grid.png", wxBITMAP_TYPE_PNG));

    // A change only marks the grid; the next animation tick repaints it.
    const int painted = w.grid->paintCount();
    w.world.setFuelReal(0, 0, 25.0);
    // Checked before the event loop runs again, so the flag must have been set by the change
    // itself.
    EXPECT_TRUE(w.grid->repaintNeeded());
    // Both parts are needed: the higher count proves that a painting took place, the cleared flag
    // that nothing is left to draw.
    EXPECT_TRUE(runLoopUntil([&] { return w.grid->paintCount() > painted && !w.grid->repaintNeeded(); }));
}

TEST(MetaGrid2, StateTextModePaintsAChangedCellsTextInItsStateColourDespiteContrast) {
    GridWorld w;
    w.grid->setColourMode(3);
    w.grid->setTextContrastMode(1);
    w.world.setFuelReal(3, 2, 25.0);
    uint8_t status = 0;
    // The site is given column first, so {3, 2} is the cell at row 2, column 3 whose rectangle is
    // used below.
    w.world.fuel->getRaw(vorncom::SiteIndex{3, 2}, &status, &w.world.ecu);
    ASSERT_NE(status & 0x1F, 0) << "an edited site is in a state";
    vorn::ColourRgba stateRgba = vorn::unpackRgba(appSettings().user.stateColour(status & 0x1F));
    // Screen pixels are opaque, so the expected colour is made opaque as well.
    stateRgba.alpha = 255;
    const wxColour state = vorn::gui::wx::toWxColour(stateRgba);
    const wxColour solid = preference("Preferences/GridSolidBgColour");
    const wxColour contrast = vorn::gui::wx::contrastingTextColour(solid);
    // The check tells the two colours apart only when they are far apart.
    ASSERT_GT(distance(state, contrast), 150);
    // The limits in the check rest on these distances. A pixel within 40 of the state colour is
    // more than 150 - 40 = 110 from the contrast colour, so it cannot break the demand for more
    // than 100.
    ASSERT_GT(distance(state, solid), 150);
    // Inside the cell's outlines.
    const wxRect edited = w.grid->cellRect(BlockKind::Cells, 2, 3).Deflate(2);
    // Finds how close any pixel of the rectangle comes to a colour. It starts at the largest
    // possible distance, 765, which is also the answer for an empty rectangle.
    auto nearest = [](const vorn::testing_support::ScreenPixels& p, const wxRect& r, const wxColour& c) {
        int best = 3 * 255;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) best = std::min(best, distance(p.at(x, y), c));
        return best;
    };
    EXPECT_TRUE(screenShows(w.grid, [&](const vorn::testing_support::ScreenPixels& p) {
        // The changed cell's glyphs are in the state colour, none in the
        // contrast colour, on the solid background.
        return nearest(p, edited, state) < 40 && nearest(p, edited, contrast) > 100 &&
               nearest(p, edited, solid) < 10;
    })) << "the state colour shows in the changed cell's text";
}

TEST(MetaGrid2, MouseSelectionWithShiftAndCtrl) {
    GridWorld w;
    // A plain click leaves one selected cell and fixes the corner from which the Shift click below
    // extends.
    w.click(BlockKind::Cells, 2, 3);
    ASSERT_TRUE(w.cellsSelected(1));
    EXPECT_TRUE(w.grid->selection(BlockKind::Cells).contains(ModelIndex(2, 3)));

    // Rows 2 to 4 and columns 3 to 6 make 3 * 4 = 12 cells.
    w.click(BlockKind::Cells, 4, 6, WXK_SHIFT);
    ASSERT_TRUE(w.cellsSelected(3 * 4)) << w.grid->selection(BlockKind::Cells).count();
    EXPECT_TRUE(w.grid->selection(BlockKind::Cells).contains(ModelIndex(4, 6)));
    EXPECT_GT(w.grid->selection(BlockKind::Cells).weightAt(3, 5), 0.99f) << "the weights follow the sites";

    // The cell lies inside the block, so what remains is no longer a rectangle: 12 - 1 = 11 cells.
    w.click(BlockKind::Cells, 3, 4, WXK_CONTROL);
    ASSERT_TRUE(w.cellsSelected(11)) << "Ctrl on a selected cell removes only that cell";
    EXPECT_FALSE(w.grid->selection(BlockKind::Cells).contains(ModelIndex(3, 4)));

    // An axis entry takes the selection from the cells.
    w.click(BlockKind::XAxis, 0, 7);
    EXPECT_TRUE(runLoopUntil([&] { return w.grid->selectedBlock() == BlockKind::XAxis; }));
    EXPECT_TRUE(w.grid->selection(BlockKind::Cells).isEmpty());

    // Select column from the axis entry: the whole column of cells.
    w.grid->selectColumn();
    // The axis entry at column 7 supplies the column, and the selection returns from the axis to
    // the 12 cells below it.
    EXPECT_EQ(w.grid->selectedBlock(), BlockKind::Cells);
    EXPECT_EQ(w.grid->selection(BlockKind::Cells).count(), 12);
    EXPECT_TRUE(w.grid->selection(BlockKind::Cells).contains(ModelIndex(11, 7)));
    w.grid->selectRow();
    EXPECT_EQ(w.grid->selection(BlockKind::Cells).count(), 16) << "the row of the current cell";
}

TEST(MetaGrid2, ArrowKeysMoveAndCrossIntoTheAxes) {
    GridWorld w;
    ASSERT_TRUE(vorn::testing_support::focusAndWait(w.grid));
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->selection(BlockKind::Cells).contains(ModelIndex(0, 0)); }))
        << "with nothing selected, Down selects the first row";
    keys.Char(WXK_RIGHT);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->selection(BlockKind::Cells).contains(ModelIndex(0, 1)); }));
    // Extends from column 1 to column 2, which makes column 2 the moving end for the arrow that
    // follows.
    keys.Char(WXK_RIGHT, wxMOD_SHIFT);
    ASSERT_TRUE(w.cellsSelected(2)) << "Shift extends";
    // Left steps from the moving end, column 2, back to column 1, and Up then leaves the cells at
    // that column. This is why entry 1 of the X axis is expected.
    keys.Char(WXK_LEFT);
    keys.Char(WXK_UP);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->selectedBlock() == BlockKind::XAxis; }))
        << "up from the first row selects the X-axis entry";
    EXPECT_TRUE(w.grid->selection(BlockKind::XAxis).contains(ModelIndex(0, 1)))
        << w.grid->selection(BlockKind::XAxis).front().column();
    keys.Char(WXK_DOWN);
    // The column survives the trip to the axis and back: Down returns to column 1, not to the
    // first column.
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->selection(BlockKind::Cells).contains(ModelIndex(0, 1)); }));
    EXPECT_TRUE(w.grid->selection(BlockKind::XAxis).isEmpty());
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(runLoopUntil([&] { return w.grid->selection(BlockKind::Cells).isEmpty(); }));
}

TEST(MetaGrid2, BracketRaisesTheSelectionInOneUndoableEdit) {
    GridWorld w;
    w.click(BlockKind::Cells, 1, 1);
    w.click(BlockKind::Cells, 2, 3, WXK_SHIFT);
    ASSERT_TRUE(w.cellsSelected(2 * 3));
    // The whole map is saved, not just the selection, so that a change outside the selected cells
    // shows up too.
    double before[12][16];
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) before[r][c] = w.real(r, c);
    const int undoSteps = w.history.position();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(w.grid));
    wxUIActionSimulator().Char(']');
    // Waits on the corner where the selection ends. The step is known to be 1.0 here, and the loop
    // below holds the other cells to the same amount.
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(w.real(2, 3) - before[2][3] - 1.0) < 1e-6; }))
        << w.real(2, 3) << " from " << before[2][3];
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) {
            const bool selected = r >= 1 && r <= 2 && c >= 1 && c <= 3;
            EXPECT_NEAR(w.real(r, c), before[r][c] + (selected ? 1.0 : 0.0), 1e-6) << r << "," << c;
        }
    EXPECT_EQ(w.history.position(), undoSteps + 1) << "one undo step for the whole selection";
    // One undo has to restore all six cells, which would fail if each cell had been its own step.
    w.history.undo();
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_NEAR(w.real(r, c), before[r][c], 1e-6) << "undone " << r << "," << c;
}

TEST(MetaGrid2, TypingOpensTheSetValuePopupAndEnterWrites) {
    GridWorld w;
    w.click(BlockKind::Cells, 5, 5);
    w.click(BlockKind::Cells, 6, 6, WXK_SHIFT);
    ASSERT_TRUE(w.cellsSelected(4));
    ASSERT_TRUE(vorn::testing_support::focusAndWait(w.grid));
    wxUIActionSimulator keys;
    keys.Char('4');
    ASSERT_TRUE(runLoopUntil([] { return openPopup() != nullptr; })) << "a typed digit opens the popup";
    SetValuePopupWindow* popup = openPopup();
    // Typing goes on in the text field, so the test waits until that field has the keyboard.
    ASSERT_TRUE(vorn::testing_support::focusAndWait(popup->edit()));
    EXPECT_EQ(popup->edit()->text(), vorn::String(L"4"));
    // The caret must stand behind the 4 for the 2 to give 42.
    popup->edit()->SetInsertionPointEnd();
    keys.Text("2");
    keys.Char(WXK_RETURN);
    // The popup's closing is the sign that Return has been handled, so the cells are read after
    // it.
    ASSERT_TRUE(runLoopUntil([] { return openPopup() == nullptr; }));
    for (int r = 5; r <= 6; ++r)
        for (int c = 5; c <= 6; ++c) EXPECT_NEAR(w.real(r, c), 42.0, 1e-9) << r << "," << c;
}

// A value typed into a cell key by key, as a user types it: the key that
// opens the popup is the value's first character, and keys that come
// before the popup has the keyboard land in it in order. "fast" sends every
// key before the program has seen the first.
TEST(MetaGrid2, AValueTypedKeyByKeyIntoACellKeepsEveryCharacter) {
    // One case: the characters to send, whether they go out without a pause, and the value the
    // cell must end with.
    struct Typed {
        const char* keys;
        bool fast;
        double value;
    };
    for (const Typed& typed : {Typed{"789", false, 789.0}, Typed{"321.5", false, 321.5}, Typed{"456", true, 456.0},
                               Typed{"2-", true, 2.0}}) {
        SCOPED_TRACE(std::string(typed.keys) + (typed.fast ? " (fast)" : " (typing speed)"));
        // Each case gets a new window and map, so neither a value nor a popup carries over from
        // the case before.
        GridWorld w;
        w.click(BlockKind::Cells, 3, 4);
        ASSERT_TRUE(w.cellsSelected(1));
        ASSERT_TRUE(vorn::testing_support::focusAndWait(w.grid));
        // The neighbour is watched because a key that went to the grid instead of the popup could
        // move or widen the selection.
        const double beside = w.real(3, 5);
        wxUIActionSimulator keys;
        for (const char* k = typed.keys; *k; ++k) {
            // "2-": a minus typed after the first digit is text for the
            // value, never the grid's decrement.
            keys.Char(*k);
            // The loop runs for 90 ms so that each key is handled before the next. In the fast
            // cases it does not run between keys, and they queue up.
            if (!typed.fast) vorn::testing_support::runLoopFor(std::chrono::milliseconds(90));
        }
        // The minus must be seen in the popup before Backspace removes it. Otherwise a minus that
        // was lost on the way would pass unnoticed, as the final value is 2 either way.
        if (typed.keys == std::string("2-")) {
            ASSERT_TRUE(runLoopUntil([] { return openPopup() && openPopup()->edit()->text() == vorn::String(L"2-"); }))
                << (openPopup() ? std::string(openPopup()->edit()->GetValue().utf8_str()) : std::string("no popup"));
            keys.Char(WXK_BACK);
            ASSERT_TRUE(runLoopUntil([] { return openPopup()->edit()->text() == vorn::String(L"2"); }));
        }
        keys.Char(WXK_RETURN);
        ASSERT_TRUE(runLoopUntil([] { return openPopup() == nullptr; })) << "the popup closes on Return";
        EXPECT_NEAR(w.real(3, 4), typed.value, 1e-6);
        EXPECT_DOUBLE_EQ(w.real(3, 5), beside);
        // Counts hidden popups as well, which openPopup() would pass over. Those that wx has
        // already scheduled for deletion are left out, since they vanish at the next idle time.
        int popups = 0;
        for (wxWindow* top : wxTopLevelWindows)
            if (dynamic_cast<SetValuePopupWindow*>(top) && !wxTheApp->IsScheduledForDestruction(top)) ++popups;
        EXPECT_EQ(popups, 0) << "no second popup is left on the grid";
    }
}

TEST(MetaGrid2, InCellEditorWritesOnEnterAndNothingOnEscape) {
    GridWorld w;
    w.click(BlockKind::Cells, 3, 8);
    ASSERT_TRUE(w.cellsSelected(1));
    // The pointer still rests on the cell clicked above, so the double click needs no move of its
    // own.
    wxUIActionSimulator sim;
    sim.MouseDblClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->editor() != nullptr; })) << "a double click opens the editor";
    auto* edit = dynamic_cast<vorn::gui::wx::TextEdit*>(w.grid->editor());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(vorn::testing_support::focusAndWait(edit));
    // The editor may open with the cell's present value, so everything is selected for the typed
    // text to replace it instead of joining it.
    edit->SelectAll();
    sim.Text("61.5");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->editor() == nullptr; }));
    EXPECT_NEAR(w.real(3, 8), 61.5, 1e-9);

    // A different cell is used, so the value just written cannot hide a wrong write.
    const double before = w.real(4, 9);
    w.grid->createEditor(BlockKind::Cells, ModelIndex(4, 9));
    // The first editor is gone, so its pointer must not be used again and the new one is fetched
    // from the grid.
    edit = dynamic_cast<vorn::gui::wx::TextEdit*>(w.grid->editor());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(vorn::testing_support::focusAndWait(edit));
    edit->SelectAll();
    sim.Text("77");
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->editor() == nullptr; }));
    EXPECT_DOUBLE_EQ(w.real(4, 9), before) << "Escape discards the typed text";

    // No editor on a read-only object.
    w.world.fuel->setReadOnly(true);
    // On a read-only object the request is simply dropped: the grid has no editor afterwards.
    w.grid->createEditor(BlockKind::Cells, ModelIndex(4, 9));
    EXPECT_EQ(w.grid->editor(), nullptr);
    w.world.fuel->setReadOnly(false);
}

TEST(MetaGrid2, IsMadeByItsClassNameAndFollowsTheLiveOperatingPoint) {
    vorn::testing_support::TestFrame frame{"registry", wxSize(300, 200)};
    // Creates the grid from its name alone, as a child of the frame. The cast proves the type, and
    // the reverse lookup must give the same name back.
    wxWindow* made = vorn::ViewRegistry::instance().create(vorn::String(L"MetaGrid2"), frame.frame);
    ASSERT_NE(dynamic_cast<MetaGrid2*>(made), nullptr);
    EXPECT_EQ(vorn::ViewRegistry::instance().classNameForWriting(*made), vorn::String(L"MetaGrid2"));
    made->Destroy();

    GridWorld w;
    // Waits until no repaint is due, so that the flag checked below can only come from the
    // operating point.
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->paintCount() > 0 && !w.grid->repaintNeeded(); }));
    // RPM 2000 is column 3, load 50 row 4: the box is drawn there in the
    // cursor colours.
    FollowUpdate x;
    // The two coordinates arrive separately, one update for each axis: axis 0 carries the RPM and
    // axis 1 the load.
    x.axis = 0;
    x.value = vorncom::Var(uint16_t(2000));
    w.grid->followValue(x);
    FollowUpdate y;
    y.axis = 1;
    y.value = vorncom::Var(uint16_t(50));
    w.grid->followValue(y);
    EXPECT_TRUE(w.grid->repaintNeeded());
    // RPM selects the column and load the row, so the cell is asked for as row 4, column 3.
    const wxRect cell = w.grid->cellRect(BlockKind::Cells, 4, 3);
    const wxColour cursor = preference("Preferences/GridCursorColour");
    EXPECT_TRUE(screenShows(w.grid, [&](const vorn::testing_support::ScreenPixels& p) {
        return distance(p.at(cell.x + cell.width / 2, cell.y + 1), cursor) < 30;
    })) << "the position box's middle line runs just inside the cell's top";
}

TEST(MetaGrid2, CopyAndPasteThroughTheClipboardIsOneUndoableEdit) {
    GridWorld w;
    w.click(BlockKind::Cells, 0, 0);
    w.click(BlockKind::Cells, 1, 1, WXK_SHIFT);
    ASSERT_TRUE(w.cellsSelected(4));
    // The expected values are taken from the map before the copy, in the same row and column order
    // as the paste loop reads them.
    const double copied[2][2] = {{w.real(0, 0), w.real(0, 1)}, {w.real(1, 0), w.real(1, 1)}};
    ASSERT_TRUE(w.grid->copySelectionToClipboard());
    w.click(BlockKind::Cells, 5, 7);
    ASSERT_TRUE(w.cellsSelected(1));
    const int steps = w.history.position();
    ASSERT_TRUE(w.grid->pasteFromClipboard());
    // The selected cell takes the block's top left value, and the rest spreads down and right to
    // (6, 8).
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_NEAR(w.real(5 + r, 7 + c), copied[r][c], 1e-4) << r << "," << c;
    EXPECT_EQ(w.history.position(), steps + 1);
    uint8_t status = 0;
    // Column first again: {8, 6} is row 5 + 1, column 7 + 1, the last cell of the pasted block.
    w.world.fuel->getRaw(vorncom::SiteIndex{8, 6}, &status, &w.world.ecu);
    EXPECT_EQ(status & 0x1F, 4) << "pasted sites take the pasted state";
}

TEST(MetaGrid2, HoldingTheButtonPastTheCellsScrollsStepByStep) {
    // The frame is narrower than usual so that part of the 16 columns is hidden and there is
    // something to scroll to.
    GridWorld w(wxSize(420, 460));
    // A reference to the grid's own geometry, so scrollX below shows the current scroll position
    // and not a copy from the start.
    const meta_grid::BlockGeometry& cells = w.grid->geometry(BlockKind::Cells);
    // More than three hidden columns make several steps necessary, and the time check below
    // depends on that.
    ASSERT_GT(cells.maxScrollX(), 3 * cells.cellWidth) << "several columns are hidden";
    wxUIActionSimulator sim;
    const wxPoint start = w.screenCentre(BlockKind::Cells, 3, 6);
    sim.MouseMove(start);
    runLoopUntil([&] { return wxGetMousePosition() == start; });
    sim.MouseDown();
    // Only with the mouse captured does the grid go on receiving the pointer once it has left the
    // window.
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->HasCapture(); }));
    // The point is 20 pixels beyond the right edge but still at the height of row 3, so the range
    // grows sideways and stays in one row.
    const wxPoint outside = w.grid->ClientToScreen(wxPoint(w.grid->GetClientSize().x + 20, w.grid->cellRect(BlockKind::Cells, 3, 6).y + 4));
    sim.MouseMove(outside);
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_TRUE(runLoopUntil([&] { return w.grid->selection(BlockKind::Cells).contains(ModelIndex(3, 15)); }))
        << "the range follows the pointer into the hidden columns";
    EXPECT_TRUE(runLoopUntil([&] { return cells.scrollX == cells.maxScrollX(); })) << cells.scrollX;
    // Several steps must include at least one full interval, so 200 ms is a lower bound with some
    // slack, while a jump straight to the end would fall below it.
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(200))
        << "one step every 250 ms, not at once";
    sim.MouseUp();
    EXPECT_TRUE(runLoopUntil([&] { return !w.grid->HasCapture(); }));
    // The press was on column 6 and the last column is 15, so the range holds 15 - 6 + 1 = 10
    // cells.
    EXPECT_EQ(w.grid->selection(BlockKind::Cells).count(), 10) << "row 3, columns 6 to 15";
}

TEST(MetaGrid2, CornerButtonByMouseAndKeyboard) {
    GridWorld w;
    int activated = 0;
    // Counts the activations. The count runs on through the test, so the click makes it 1 and
    // Return makes it 2.
    vorn::SignalConnection counting = w.grid->cornerButtonActivated.connect([&activated] { ++activated; });
    const meta_grid::Rect& button = w.grid->layout().cornerButton;
    wxUIActionSimulator sim;
    const wxPoint centre = w.grid->ClientToScreen(wxPoint(button.x + button.width / 2, button.y + button.height / 2));
    sim.MouseMove(centre);
    runLoopUntil([&] { return wxGetMousePosition() == centre; });
    sim.MouseClick();
    EXPECT_TRUE(runLoopUntil([&] { return activated == 1; })) << "a click on the button";

    // Left from the first Y-axis entry reaches the button; Return presses it;
    // Right from it selects the first X-axis entry.
    w.grid->setYAxisSelection(vorn::ModelSelection(ModelIndex(0, 0)));
    // The click above used the mouse. The keys that follow need the keyboard focus on the grid.
    ASSERT_TRUE(vorn::testing_support::focusAndWait(w.grid));
    sim.Char(WXK_LEFT);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->cornerButtonFocused(); }));
    EXPECT_TRUE(w.grid->selection(BlockKind::YAxis).isEmpty()) << "every selection is cleared";
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(runLoopUntil([&] { return activated == 2; }));
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->selection(BlockKind::XAxis).contains(ModelIndex(0, 0)); }));
    // The button and the selection exclude each other: moving on to an axis entry takes the focus
    // mark off the button.
    EXPECT_FALSE(w.grid->cornerButtonFocused());
}

TEST(MetaGrid2, SwappingTheAxesShowsAxisOneAboveTheCells) {
    GridWorld w;
    w.grid->setOrientation(1);
    // The block sizes come from the layout, so it is brought up to date before they are read.
    w.grid->layoutNow();
    EXPECT_EQ(w.grid->geometry(BlockKind::Cells).rows, 16);
    EXPECT_EQ(w.grid->geometry(BlockKind::Cells).columns, 12);
    EXPECT_EQ(w.grid->geometry(BlockKind::XAxis).columns, 12);
    EXPECT_EQ(w.grid->geometry(BlockKind::YAxis).rows, 16);
    vorn::String first;
    // The axis texts show which axis is where, which the counts alone would not: 10 is the first
    // load value, and 8000 below is the last of the 16 RPM values.
    w.grid->proxy(BlockKind::XAxis)->valueText(first, ModelIndex(0, 0), -1, nullptr);
    EXPECT_EQ(std::string(first.utf8_str()), "10") << "the load axis runs above the cells";
    w.grid->proxy(BlockKind::YAxis)->valueText(first, ModelIndex(15, 0), -1, nullptr);
    EXPECT_EQ(std::string(first.utf8_str()), "8000") << "the RPM axis runs down the left";

    // Inverting X mirrors the row above the cells.
    w.grid->setOrientation(1 | 2);
    // The flags combine: 1 swaps the axes and 2 mirrors X, so entry 0 now shows the far end of the
    // load axis. The text comes from the proxy, so no new layout is needed.
    w.grid->proxy(BlockKind::XAxis)->valueText(first, ModelIndex(0, 0), -1, nullptr);
    EXPECT_EQ(std::string(first.utf8_str()), "120");
}

TEST(MetaGrid2, RepaintsByItselfWhenAToolShowsOrTakesAwayItsPreview) {
    GridWorld w;
    // The first painting has to be over, or the flag checked below might still be set from it.
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->paintCount() > 0 && !w.grid->repaintNeeded(); }));
    IMetaObjectModel* model = w.world.model(w.world.fuel);
    // Nothing but the preview changes: no value-change notice is raised.
    int painted = w.grid->paintCount();
    model->setOverlayActive(true);
    model->setOverlayValue(vorncom::Var(77.0), ModelIndex(2, 3));
    // Asked before the loop runs, so the preview itself must have marked the grid.
    EXPECT_TRUE(w.grid->repaintNeeded());
    EXPECT_TRUE(runLoopUntil([&] { return w.grid->paintCount() > painted && !w.grid->repaintNeeded(); }))
        << "the preview is drawn on the next tick";
    // The count is read again, so the painting that showed the preview cannot pass for the one
    // that removes it.
    painted = w.grid->paintCount();
    model->setOverlayActive(false);
    EXPECT_TRUE(runLoopUntil([&] { return w.grid->paintCount() > painted && !w.grid->repaintNeeded(); }))
        << "and taken away again";
    // A grid without a model hears nothing more.
    w.grid->setModel(nullptr);
    // Removing the model may itself call for a repaint, so that one is allowed to finish first.
    runLoopUntil([&] { return !w.grid->repaintNeeded(); });
    model->setOverlayActive(true);
    // The loop does not run between the change and this check, so a set flag could only come from
    // the preview of the model that was taken away.
    EXPECT_FALSE(w.grid->repaintNeeded());
    model->setOverlayActive(false);
}

TEST(MetaGrid2, ABlockPastedIntoASwappedGridKeepsItsShape) {
    GridWorld w;
    w.grid->setOrientation(1);
    w.grid->layoutNow();
    // With the axes swapped, the map's own columns and rows no longer match the screen, so values
    // are read through the proxy and not through real().
    AbstractMetaObjectModelProxy* cells = w.grid->proxy(BlockKind::Cells);
    auto shown = [&](int row, int column) {
        vorncom::Var v;
        cells->getReal(v, ModelIndex(row, column), nullptr);
        return v.toDouble();
    };
    // Two cells one above the other as the grid shows them.
    vorn::ModelSelection block;
    block.selectRange(ModelIndex(0, 0), ModelIndex(1, 0));
    w.grid->setCellsSelection(block);
    const double top = shown(0, 0), below = shown(1, 0);
    // With equal values, a block that was turned on its side could pass the checks below.
    ASSERT_NE(top, below);
    ASSERT_TRUE(w.grid->copySelectionToClipboard());
    w.grid->setCellsSelection(vorn::ModelSelection(ModelIndex(5, 7)));
    ASSERT_TRUE(w.grid->pasteFromClipboard());
    // The block covers (5, 7) and (6, 7). Had the paste followed the map's own orientation, the
    // second value would have landed beside the first, at (5, 8).
    EXPECT_NEAR(shown(5, 7), top, 1e-4);
    EXPECT_NEAR(shown(6, 7), below, 1e-4) << "the block keeps its shape on screen";

    // The copy by Alt and an arrow likewise.
    w.grid->setCellsSelection(block);
    // The arguments are the column step and then the row step: (1, 0) copies the cells at (0, 0)
    // and (1, 0) to (0, 1) and (1, 1).
    ASSERT_TRUE(w.grid->copySelection(1, 0));
    EXPECT_NEAR(shown(0, 1), top, 1e-4);
    EXPECT_NEAR(shown(1, 1), below, 1e-4);
}

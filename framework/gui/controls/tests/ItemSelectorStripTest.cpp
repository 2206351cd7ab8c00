// The item selector strip: clicks and drags through synthetic mouse events,
// single-selection mode, keys with the focus handed on at either end, the
// colours of each cell state and the hovered cell's tooltip.
#include "framework/gui/controls/ItemSelectorStrip.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <chrono>
#include <string>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Puts a strip of eight items, labelled 0 to 7 with the values 100 to 107, between two buttons on
// a panel. Events are built by hand and passed straight to the strip's handlers, so their effects
// can be checked as soon as mouse() or key() returns.
class ItemSelectorStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "strip", wxDefaultPosition, wxSize(500, 120));
        // A panel between: it is what moves the focus on navigation keys.
        host = new wxPanel(frame);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        before = new wxButton(host, wxID_ANY, "before");
        strip = new ItemSelectorStrip(host);
        after = new wxButton(host, wxID_ANY, "after");
        std::vector<ItemSelectorStrip::Item> items;
        for (int i = 0; i < 8; ++i) {
            ItemSelectorStrip::Item item;
            item.label = String(wxString::Format("%d", i));
            item.toolTip = String(wxString::Format("Lane %d", i));
            item.value = Variant(int32_t(100 + i));
            items.push_back(item);
        }
        strip->addItems(items);
        // Connected after addItems(), so nothing emitted while filling the strip is counted and
        // changes starts at 0 in each test.
        strip->selectionChanged.connect([this] { ++changes; });
        sizer->Add(before);
        sizer->Add(strip, 0, wxALIGN_CENTER_VERTICAL);
        sizer->Add(after);
        host->SetSizer(sizer);
        frame->Layout();
        frame->Show();
        runLoopFor(30ms);
    }
    void TearDown() override {
        // A test that stops in the middle of a drag leaves the mouse captured, and a window must
        // not be destroyed while it holds the capture.
        if (strip->HasCapture()) strip->ReleaseMouse();
        frame->Destroy();
        // Destroy() on a frame merely marks it for deletion; the event loop has to run for the
        // frame and its children to go before the next test.
        runLoopFor(10ms);
    }
    // The middle of a cell in strip coordinates; with cells 20 wide, item 3 gives 3 * 20 + 10 =
    // 70.
    int centre(int item) const { return item * strip->cellWidth() + strip->cellWidth() / 2; }
    void mouse(wxEventType type, int x) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, strip->GetClientSize().y / 2));
        event.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(event);
    }
    void key(int code, bool shift = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_shiftDown = shift;
        event.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(event);
    }
    // One character per item, 1 for selected; items 1 and 3 selected read as 01010000.
    std::string states() const {
        std::string s;
        for (const auto& item : strip->items()) s += item.selected ? '1' : '0';
        return s;
    }

    // The frame owns the panel, and the panel owns the buttons and the strip, so these are plain
    // pointers that become invalid once TearDown() has run.
    wxFrame* frame = nullptr;
    wxPanel* host = nullptr;
    wxButton* before = nullptr;
    wxButton* after = nullptr;
    ItemSelectorStrip* strip = nullptr;
    int changes = 0;
};

TEST_F(ItemSelectorStripTest, MeasuresEqualCellsFromTheWidestLabel) {
    const int cell = strip->cellWidth();
    EXPECT_GT(cell, 0);
    // The extra pixel lies after the last cell and belongs to no item: itemAt(cell * 8 - 1) is
    // still 7, while itemAt(cell * 8) is -1.
    EXPECT_EQ(strip->GetMinSize().x, 1 + cell * 8);
    // -1 means no limit in wxWidgets: the strip may grow wider than its cells, but its height is
    // fixed.
    EXPECT_EQ(strip->GetMaxSize().x, -1);
    EXPECT_EQ(strip->GetMaxSize().y, strip->GetMinSize().y);
    EXPECT_EQ(strip->itemAt(0), 0);
    EXPECT_EQ(strip->itemAt(cell * 8 - 1), 7);
    EXPECT_EQ(strip->itemAt(cell * 8), -1);
    EXPECT_EQ(strip->itemAt(-1), -1);
    EXPECT_EQ(strip->items()[5].index, 5);
}

TEST_F(ItemSelectorStripTest, DragPaintsThePressedCellsNewStateAcrossCells) {
    // start and expected are written as states() returns them; from is the pressed cell and to the
    // cell where the button is released. The pressed cell's new state is painted on every cell
    // passed. In the mixed case, cell 0 turns on, so cells 0 to 4 become selected and cell 5 keeps
    // the selection it had.
    struct Case {
        const char* name;
        std::string start;
        int from, to;
        std::string expected;
    };
    const Case cases[] = {
        {"press on unselected selects five", "00000000", 1, 5, "01111100"},
        {"press on selected deselects them", "11111111", 6, 2, "11000001"},
        {"mixed cells all take the state", "01010100", 0, 4, "11111100"},
        {"beyond the right end counts as the last", "00000000", 5, 10000, "00000111"},
    };
    for (const Case& c : cases) {
        // Turns the start pattern into values: a 1 at position 3 becomes 103. Setting the values
        // replaces whatever the previous case left selected.
        std::vector<Variant> values;
        for (int i = 0; i < 8; ++i)
            if (c.start[size_t(i)] == '1') values.push_back(Variant(int32_t(100 + i)));
        strip->setSelectedValues(values);
        ASSERT_EQ(states(), c.start) << c.name;
        mouse(wxEVT_LEFT_DOWN, centre(c.from));
        EXPECT_TRUE(strip->dragging());
        const int step = c.to >= c.from ? 1 : -1;
        const int last = c.to > 7 ? 8 : c.to;
        // Moves one cell at a time in either direction, ending with the target itself: from 6 to 2
        // visits 5, 4, 3, 2. For the case beyond the right end, last is 8, so the moves are to
        // cells 6 and 7 and then to x = 10000.
        for (int i = c.from + step; i != last + step; i += step) mouse(wxEVT_MOTION, c.to > 7 && i == 8 ? 10000 : centre(i));
        mouse(wxEVT_LEFT_UP, centre(c.to > 7 ? 7 : c.to));
        EXPECT_FALSE(strip->dragging()) << c.name;
        EXPECT_FALSE(strip->HasCapture()) << c.name;
        EXPECT_EQ(states(), c.expected) << c.name;
        // The cursor stays on the cell that was pressed and does not follow the drag.
        EXPECT_EQ(strip->cursor(), c.from) << c.name;
    }
}

TEST_F(ItemSelectorStripTest, SingleSelectionKeepsExactlyOneItem) {
    strip->setSingleSelection(true);
    mouse(wxEVT_LEFT_DOWN, centre(2));
    mouse(wxEVT_LEFT_UP, centre(2));
    EXPECT_EQ(states(), "00100000");
    // The first click selected an item and was counted, so the counter starts again for the click
    // that must report nothing.
    changes = 0;
    // Clicking the selected cell leaves it selected and reports nothing.
    mouse(wxEVT_LEFT_DOWN, centre(2));
    mouse(wxEVT_LEFT_UP, centre(2));
    EXPECT_EQ(states(), "00100000");
    EXPECT_EQ(changes, 0);
    // Clearing the selected item from code is refused as well; otherwise this mode would be left
    // with no selection.
    strip->setSelected(2, false);
    EXPECT_EQ(states(), "00100000");
    // A drag moves the one selection along.
    mouse(wxEVT_LEFT_DOWN, centre(4));
    mouse(wxEVT_MOTION, centre(5));
    mouse(wxEVT_MOTION, centre(6));
    mouse(wxEVT_LEFT_UP, centre(6));
    EXPECT_EQ(states(), "00000010");
    EXPECT_TRUE(strip->isValueSelected(Variant(int32_t(106))));
    EXPECT_FALSE(strip->isValueSelected(Variant(int32_t(104))));
}

TEST_F(ItemSelectorStripTest, SetSelectedValuesReportsOnlyChanges) {
    // 999 belongs to no item and is ignored. Two items change state in this call, yet one signal
    // is sent for the call as a whole.
    strip->setSelectedValues({Variant(int32_t(101)), Variant(int32_t(103)), Variant(int32_t(999))});
    EXPECT_EQ(states(), "01010000");
    EXPECT_EQ(changes, 1);
    // The same set in another order changes no item, so no signal follows.
    strip->setSelectedValues({Variant(int32_t(103)), Variant(int32_t(101))});
    EXPECT_EQ(changes, 1);
    strip->setSelectedValues({});
    EXPECT_EQ(states(), "00000000");
    EXPECT_EQ(changes, 2);
}

TEST_F(ItemSelectorStripTest, KeysToggleAndHandTheFocusOnAtEitherEnd) {
    std::vector<std::string> moves;
    // Records where the focus would go. It does not call Skip(), so the panel's own handling does
    // not run and the focus stays put while the test continues.
    host->Bind(wxEVT_NAVIGATION_KEY, [&moves](wxNavigationKeyEvent& event) {
        moves.push_back(std::string(event.GetDirection() ? "forward" : "backward"));
    });
    key(WXK_SPACE);  // no cursor yet: the first item
    EXPECT_EQ(states(), "10000000");
    EXPECT_EQ(strip->cursor(), 0);
    key(WXK_LEFT);  // nothing before the first item: the focus goes back
    EXPECT_EQ(moves, (std::vector<std::string>{"backward"}));
    EXPECT_EQ(strip->cursor(), 0);
    for (int i = 0; i < 7; ++i) key(WXK_RIGHT);
    EXPECT_EQ(strip->cursor(), 7);
    key(WXK_RETURN);
    EXPECT_EQ(states(), "10000001");
    key(WXK_NUMPAD_ENTER);
    EXPECT_EQ(states(), "10000000");
    key(WXK_RIGHT);  // past the last: the focus goes on
    EXPECT_EQ(strip->cursor(), 7);
    // Tab leaves the strip at once in either direction, whatever cell the cursor is on; Shift
    // reverses it.
    key(WXK_TAB, true);
    key(WXK_TAB);
    EXPECT_EQ(moves, (std::vector<std::string>{"backward", "forward", "backward", "forward"}));
    // Space, Return and the numeric pad's Enter each toggled one item. Moving the cursor and
    // handing the focus on are not selection changes.
    EXPECT_EQ(changes, 3);
}

TEST_F(ItemSelectorStripTest, HoverSetsTheTooltipAndLeavingClearsIt) {
    mouse(wxEVT_MOTION, centre(3));
    EXPECT_EQ(strip->hovered(), 3);
    ASSERT_NE(strip->GetToolTip(), nullptr);
    EXPECT_EQ(strip->GetToolTip()->GetTip(), "Lane 3");
    mouse(wxEVT_MOTION, centre(6));
    EXPECT_EQ(strip->GetToolTip()->GetTip(), "Lane 6");
    // Past the last cell (the strip may be wider than its cells): no tip.
    mouse(wxEVT_MOTION, strip->cellWidth() * 8 + 3);
    EXPECT_EQ(strip->hovered(), -1);
    EXPECT_EQ(strip->GetToolTip(), nullptr);
    mouse(wxEVT_MOTION, centre(2));
    mouse(wxEVT_LEAVE_WINDOW, -5);
    EXPECT_EQ(strip->hovered(), -1);
    EXPECT_EQ(strip->GetToolTip(), nullptr);
}

TEST_F(ItemSelectorStripTest, CellsArePaintedInTheColourOfTheirState) {
    strip->setSelectedValues({Variant(int32_t(101)), Variant(int32_t(102))});
    mouse(wxEVT_MOTION, centre(2));  // selected and hovered
    // Refresh() marks the strip for painting and Update() paints it right away, so the picture
    // taken below shows the selection and hover just set.
    strip->Refresh();
    strip->Update();
    runLoopFor(50ms);
    wxBitmap shot;
    snapshotWindow(strip, shot, 24);
    const wxImage image = shot.ConvertToImage();
    // A point inside each cell away from its label: near the cell's top left.
    auto fill = [&](int item) {
        // Two pixels in from the cell's start avoids the grid line in its first column.
        const int x = item * strip->cellWidth() + 2;
        return wxColour(image.GetRed(x, 2), image.GetGreen(x, 2), image.GetBlue(x, 2));
    };
    EXPECT_EQ(fill(0), strip->GetBackgroundColour());
    EXPECT_EQ(fill(1), themeColour(13));
    // A cell that is both selected and hovered mixes the two colours half and half, so neither
    // state hides the other.
    EXPECT_EQ(fill(2), blendThemeColours(20, 13, 0.5));
    mouse(wxEVT_MOTION, centre(5));  // hovered only
    // Update() paints just what is already marked invalid. There is no Refresh() this time, so
    // that mark has to come from the strip's own handling of the motion.
    strip->Update();
    runLoopFor(50ms);
    snapshotWindow(strip, shot, 24);
    const wxImage hovered = shot.ConvertToImage();
    const int x = 5 * strip->cellWidth() + 2;
    EXPECT_EQ(wxColour(hovered.GetRed(x, 2), hovered.GetGreen(x, 2), hovered.GetBlue(x, 2)), themeColour(20));
    // The shared edge between cells is a grid line.
    const int edge = 4 * strip->cellWidth();
    EXPECT_EQ(wxColour(hovered.GetRed(edge, 3), hovered.GetGreen(edge, 3), hovered.GetBlue(edge, 3)), themeColour(16));
}

}  // namespace
}  // namespace vorn::gui::wx

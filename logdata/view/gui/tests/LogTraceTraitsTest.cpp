// The lane tree's columns: headers, which cells the traits draw for lane
// and trace rows, the name cell's geometry, cells drawn onto a bitmap, and
// the tree filled from a real view.
#include "logdata/view/gui/LogTraceTraits.h"

#include "framework/gui/grids/GridCellRenderer.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/gui/LogViewImpl.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <string>
#include <vector>

namespace yev {
namespace {

using Kind = LogTraceTraits::CellKind;
using vorn::testing_support::TestFrame;

// A default record already reads as a lane, so new defaults in LogTraceInfoConfig change what
// these tests feed in. Setting kind to 0 is what turns a record into a trace.
LogTraceInfoConfig laneRecord() { return LogTraceInfoConfig(); }
LogTraceInfoConfig traceRecord(const char* channel) {
    LogTraceInfoConfig r;
    r.kind = 0;
    r.channel = vorn::String(channel);
    return r;
}

TEST(LogTraceTraitsTest, HeadersAndCellKindsFollowTheColumnTable) {
    // A row's place in the table is its column number: "Min" is the fourth row and so column 3. A
    // column added in the middle needs its row at the same place here.
    struct Row {
        const char* header;
        Kind lane;
        Kind trace;
    };
    const std::vector<Row> table = {
        {"Name", Kind::Name, Kind::Name},
        {"Multi Axis", Kind::CheckBox, Kind::Grid},
        {"Auto Range", Kind::CheckBox, Kind::CheckBox},
        {"Min", Kind::Grid, Kind::Grid},
        {"Max", Kind::Grid, Kind::Grid},
        {"Chart Lines", Kind::Grid, Kind::CheckBox},
        {"Draw Axis", Kind::Grid, Kind::CheckBox},
        {"Axis Column", Kind::Grid, Kind::Grid},
        {"% Height", Kind::Grid, Kind::Grid},
        {"% Offset", Kind::Grid, Kind::Grid},
        {"Limits", Kind::Grid, Kind::CheckBox},
        {"Limit Bounds", Kind::Grid, Kind::CheckBox},
        {"Colour Override", Kind::Grid, Kind::CheckBox},
        {"Colour", Kind::Grid, Kind::Colour},
        {"Legend", Kind::CheckBox, Kind::Grid},
        {"Layer", Kind::CheckBox, Kind::Grid},
        {"Delta", Kind::CheckBox, Kind::Grid},
    };
    // Fatal on purpose: the loop below indexes the table by column, and a shorter table would be
    // read past its end.
    ASSERT_EQ(table.size(), std::size_t(LogTraceTraits::ColumnCount));
    LaneTreeModel model;
    ASSERT_EQ(model.columnCount(vorn::ModelIndex()), LogTraceTraits::ColumnCount);
    for (int c = 0; c < LogTraceTraits::ColumnCount; ++c) {
        SCOPED_TRACE(c);
        const Row& row = table[std::size_t(c)];
        EXPECT_EQ(LogTraceTraits::headerText(c), vorn::String(row.header));
        EXPECT_EQ(model.columnHeaderText(c, vorn::ModelIndex()), vorn::String(row.header));
        EXPECT_EQ(LogTraceTraits::cellKind(laneRecord(), c), row.lane);
        EXPECT_EQ(LogTraceTraits::cellKind(traceRecord("A"), c), row.trace);
    }
    // With 17 columns the last index is 16, so 17 is the first one past the end. Indexes outside
    // the range give an empty text.
    for (int c : {-1, 17, 100}) EXPECT_TRUE(LogTraceTraits::headerText(c).empty()) << c;
}

TEST(LogTraceTraitsTest, CheckCellsShowTheirOwnSetting) {
    // Each check-box column reads a different field: clear one at a time.
    struct Case {
        int column;
        // A pointer to member lets one loop clear a different flag for each case.
        bool LogTraceInfoConfig::* field;
        bool lane;
    };
    using C = LogTraceInfoConfig;
    // Auto Range stands here twice because lanes and traces both have that box. Colour Override is
    // left out since its flag starts off, and the loop needs boxes that start ticked; it gets its
    // own check after the loop.
    const std::vector<Case> cases = {
        {LogTraceTraits::MultiAxisColumn, &C::multiAxis, true},
        {LogTraceTraits::AutoRangeColumn, &C::autoMinMax, true},
        {LogTraceTraits::AutoRangeColumn, &C::autoMinMax, false},
        {LogTraceTraits::ChartLinesColumn, &C::drawHLines, false},
        {LogTraceTraits::DrawAxisColumn, &C::drawAxis, false},
        {LogTraceTraits::LimitsColumn, &C::drawAlarms, false},
        {LogTraceTraits::LimitBoundsColumn, &C::drawAlarmBounds, false},
        {LogTraceTraits::LegendColumn, &C::showLegend, true},
        {LogTraceTraits::LayerColumn, &C::showLayerLegend, true},
        {LogTraceTraits::DeltaColumn, &C::showDeltaLegend, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        LogTraceInfoConfig r = c.lane ? laneRecord() : traceRecord("A");
        // The one flag here that is off by default. Without this the check of the other boxes
        // would fail for each trace case at Colour Override.
        r.colourOverride = true;
        EXPECT_TRUE(LogTraceTraits::checkValue(r, c.column));
        // Member access binds tighter than the pointer-to-member operator, so this reads as
        // r.*(c.field).
        r.*c.field = false;
        EXPECT_FALSE(LogTraceTraits::checkValue(r, c.column));
        // Every other check cell of the row is untouched.
        for (int other = 1; other < LogTraceTraits::ColumnCount; ++other) {
            // cellKind filters the columns, because a box the row doesn't have reads as false
            // whatever its field holds.
            if (other != c.column && LogTraceTraits::cellKind(r, other) == Kind::CheckBox) {
                EXPECT_TRUE(LogTraceTraits::checkValue(r, other)) << other;
            }
        }
    }
    LogTraceInfoConfig trace = traceRecord("A");
    EXPECT_FALSE(LogTraceTraits::checkValue(trace, LogTraceTraits::ColourOverrideColumn));
    trace.colourOverride = true;
    EXPECT_TRUE(LogTraceTraits::checkValue(trace, LogTraceTraits::ColourOverrideColumn));
    // A lane never shows a trace's box, whatever the field holds.
    EXPECT_FALSE(LogTraceTraits::checkValue(laneRecord(), LogTraceTraits::DrawAxisColumn));
}

// The expected numbers follow from a margin m of scale / 50, rounded down. The expander sits at x
// + m, the text at x + 2m + 9 - 1, and the text's width is 100 - 9 + 2 - 3m. At scale 150, m is 3:
// 10 + 3 = 13, 10 + 6 + 8 = 24 and 93 - 9 = 84. Vertically the expander is centred, 20 + (20 - 9)
// / 2 = 25, but never above the cell's top.
TEST(LogTraceTraitsTest, NameCellPlacesTheExpanderAndTextByTheScale) {
    struct Case {
        int scale, cellH, expanderH, expanderX, expanderY, textX, textW;
    };
    // Cell at (10, 20), 100 wide; expander 9 wide.
    const std::vector<Case> cases = {
        {100, 20, 9, 12, 25, 22, 87},   // m = 2: 1 pixel gap each side of the text
        {150, 20, 9, 13, 25, 24, 84},   // m = 3
        {200, 20, 9, 14, 25, 26, 81},   // m = 4
        {100, 6, 9, 12, 20, 22, 87},    // a cell lower than the expander keeps its top
        {49, 20, 9, 10, 25, 18, 93},    // m = 0: the text starts one pixel back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const NameCellGeometry g = nameCellGeometry(10, 20, 100, c.cellH, 9, c.expanderH, c.scale);
        EXPECT_EQ(g.expanderX, c.expanderX);
        EXPECT_EQ(g.expanderY, c.expanderY);
        EXPECT_EQ(g.textX, c.textX);
        EXPECT_EQ(g.textW, c.textW);
    }
    // The same sum gives 5 - 9 + 2 - 6 = -8 here; a cell too narrow for any text must report 0,
    // not a negative width.
    EXPECT_EQ(nameCellGeometry(0, 0, 5, 20, 9, 9, 100).textW, 0);
}

TEST(LogTraceTraitsTest, NameColumnReadsLaneNumbersAndChannels) {
    LaneTreeModel model;
    // A null parent makes a new lane for the trace. The returned node is the trace's own row, so
    // its parent is that lane.
    LaneTreeNode* first = LogTraceTraits::insertTraceRow(traceRecord("Speed"), nullptr, model);
    // Passing the lane itself adds to it, which is why the model ends with two lanes and not
    // three.
    LogTraceTraits::insertTraceRow(traceRecord("Load"), first->parent, model);
    LogTraceTraits::insertTraceRow(traceRecord("Lambda"), nullptr, model);
    model.notifyAllChanged();
    ASSERT_EQ(model.root->childCount(), 2);
    EXPECT_EQ(model.root->children[0]->childCount(), 2);
    EXPECT_EQ(model.root->children[1]->childCount(), 1);
    // Lane numbers count from one while rows count from zero, so row 1 is "Lane 2".
    EXPECT_EQ(model.text(model.index(1, 0, vorn::ModelIndex()), vorn::DisplayRole), vorn::String("Lane 2"));
    const vorn::ModelIndex lane1 = model.index(0, 0, vorn::ModelIndex());
    EXPECT_EQ(model.text(model.index(1, 0, lane1), vorn::DisplayRole), vorn::String("Load"));
}

TEST(LogTraceTraitsTest, TraceNamesCarryTheirUnitsWhileAChannelsModelIsSet) {
    LaneTreeModel model;
    LogTraceTraits::insertTraceRow(traceRecord("Speed"), nullptr, model);
    model.notifyAllChanged();
    const vorn::ModelIndex lane = model.index(0, 0, vorn::ModelIndex());
    const vorn::ModelIndex row = model.index(0, 0, lane);
    {
        // Scoped so that the channels model dies before the last check. Nothing here resets
        // traits.channels, so the plain name comes back only if the traits notice that the model
        // has gone.
        ChannelsModel channels;
        channels.settings(vorn::String("Speed")).displayUnits.unit = vorn::String("rpm");
        model.traits.channels = &channels;
        EXPECT_EQ(model.text(row, vorn::DisplayRole), vorn::String("Speed [rpm]"));
        // Units belong to trace rows; a lane's text stays the same with a channels model set.
        EXPECT_EQ(model.text(lane, vorn::DisplayRole), vorn::String("Lane 1"));
    }
    // The model went: the plain name again.
    EXPECT_EQ(model.text(row, vorn::DisplayRole), vorn::String("Speed"));
}

// Member order matters: the frame must exist before the panel, and the panel before the view built
// on it. Destruction runs the other way, so the view goes while its panel is still alive. The
// panel is a raw pointer because wx deletes child windows with their parent.
struct ViewHost {
    TestFrame frame{"lane tree", wxSize(500, 300)};
    wxPanel* host = new wxPanel(frame.frame);
    LogViewImpl view{host};
};

TEST(LogTraceTraitsTest, FillingFromAViewGivesALaneRowPerLaneWithItsTraces) {
    ViewHost w;
    while (w.view.laneCount() < 2) w.view.addLane();
    while (w.view.laneCount() > 2) w.view.removeLane(w.view.lane(2));
    // The loops above leave exactly two lanes however many a new view starts with, so both of
    // these indexes are valid.
    LogLane* a = w.view.lane(0);
    LogLane* b = w.view.lane(1);
    for (const char* name : {"A", "B", "C"}) a->addTrace(traceRecord(name));
    LogTraceInfoConfig d = traceRecord("D");
    d.userMinimum = -5;
    b->addTrace(d);
    // Both flags are cleared on the second lane only, so the checks at the end can tell the two
    // lanes' settings apart.
    b->setShowLegend(false);
    b->setMultiAxis(false);

    LaneTreeModel model;
    // Rows that were there go.
    LogTraceTraits::insertTraceRow(traceRecord("stale"), nullptr, model);
    LogTraceTraits::fillFromView(w.view, model);
    // Two rows, not three, also shows that the stale lane is gone. It is fatal because the
    // references below index both children.
    ASSERT_EQ(model.root->childCount(), 2);
    const LaneTreeNode& first = *model.root->children[0];
    const LaneTreeNode& second = *model.root->children[1];
    EXPECT_EQ(first.value.kind, 1);
    ASSERT_EQ(first.childCount(), 3);
    EXPECT_EQ(first.children[2]->value.channel, vorn::String("C"));
    EXPECT_EQ(first.children[2]->value.kind, 0);
    ASSERT_EQ(second.childCount(), 1);
    EXPECT_EQ(second.children[0]->value.userMinimum, -5);
    EXPECT_FALSE(second.value.showLegend);
    EXPECT_FALSE(second.value.multiAxis);
    EXPECT_TRUE(first.value.showLegend);
}

// Draws one cell of a small grid onto a white bitmap.
wxImage drawn(const LogTraceInfoConfig& row, int column, vorn::gui::wx::AbstractGrid* grid, bool* drew) {
    wxBitmap bitmap(80, 20);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    vorn::gui::wx::GridCellRenderInfo info(grid, &dc, wxRect(0, 0, 80, 20), 0, column, 0);
    vorn::RCPtr<vorn::gui::wx::DefaultGridCellRenderer> renderer(new vorn::gui::wx::DefaultGridCellRenderer());
    LogTraceTraits traits;
    *drew = traits.drawCell(row, 0, info, *renderer, nullptr, false);
    // The bitmap has to leave the DC before it is read; wx doesn't guarantee its contents while it
    // is still selected.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

TEST(LogTraceTraitsTest, CellsDrawTheirBoxesAndSwatchOrLeaveTheGrid) {
    TestFrame frame("cells", wxSize(300, 200));
    // Owned by the frame as its child window, hence no delete.
    auto* grid = new vorn::gui::wx::TreeGrid(frame.frame);
    bool drew = false;
    LogTraceInfoConfig trace = traceRecord("A");
    trace.colourOverride = true;
    trace.userColour.setColour(vorn::ColourRgba{200, 10, 30, 255});

    // Min, Max, Axis Column, % Height and % Offset: the columns left to the grid for lanes and
    // traces alike. A false result from drawCell means exactly that.
    for (int c : {3, 4, 7, 8, 9}) {
        drawn(trace, c, grid, &drew);
        EXPECT_FALSE(drew) << c;
        drawn(laneRecord(), c, grid, &drew);
        EXPECT_FALSE(drew) << c;
    }
    // These two columns have a box for one kind of row only, and each is drawn here with the other
    // kind.
    drawn(trace, LogTraceTraits::MultiAxisColumn, grid, &drew);
    EXPECT_FALSE(drew);
    drawn(laneRecord(), LogTraceTraits::ChartLinesColumn, grid, &drew);
    EXPECT_FALSE(drew);

    // drawAxis starts on, so this first image has the ticked box and the second the cleared one.
    const wxImage ticked = drawn(trace, LogTraceTraits::DrawAxisColumn, grid, &drew);
    EXPECT_TRUE(drew);
    trace.drawAxis = false;
    const wxImage cleared = drawn(trace, LogTraceTraits::DrawAxisColumn, grid, &drew);
    EXPECT_TRUE(drew);
    bool differs = false;
    for (int y = 0; y < 20 && !differs; ++y)
        for (int x = 0; x < 80 && !differs; ++x)
            differs = ticked.GetRed(x, y) != cleared.GetRed(x, y) || ticked.GetGreen(x, y) != cleared.GetGreen(x, y);
    EXPECT_TRUE(differs) << "the box shows its setting";

    const wxImage swatch = drawn(trace, LogTraceTraits::ColourColumn, grid, &drew);
    EXPECT_TRUE(drew);
    int red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            if (swatch.GetRed(x, y) == 200 && swatch.GetGreen(x, y) == 10 && swatch.GetBlue(x, y) == 30) ++red;
    // Exact matches only, so blended edge pixels don't count. The bitmap has 80 x 20 = 1600
    // pixels, and the low bound leaves the swatch's size and border free to change.
    EXPECT_GT(red, 20) << "the override colour's swatch";

    drawn(laneRecord(), LogTraceTraits::NameColumn, grid, &drew);
    EXPECT_TRUE(drew);
}

}  // namespace
}  // namespace yev

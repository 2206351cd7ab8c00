// The header control and view: the sort cycle, clicks, column sizing, model
// titles and tool tips, the adapter over a model grid with a sorting proxy,
// and the separator and chevron of the themed look.
#include "framework/gui/grids/HeaderView.h"

#include "framework/core/ModelProxySort.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Makes paintItems callable from the tests, so that they can render the items into a memory DC and
// read pixels without waiting for a paint event.
class PaintableHeader : public HeaderView {
public:
    using HeaderView::HeaderView;
    using HeaderView::paintItems;
};

class TitledModel : public StandardItemModel {
public:
    // Only the tool tip role is answered here, from the title of the same column: with titles A,
    // B, C, column 1 gives "tip B". Other roles keep the standard model's answer.
    Variant headerData(const ModelIndex& index, int role) const override {
        if (role == ToolTipRole) return Variant(String("tip ") + columnTitles[index.column()]);
        return StandardItemModel::headerData(index, role);
    }
};

// Shows a 300 pixel wide header inside a panel. With three titles and the default width of 80,
// item 0 covers x 0 to 79, item 1 covers 80 to 159, item 2 covers 160 to 239, and an empty strip
// runs from 240 to 299. The pixel positions in the tests rest on this layout.
class HeaderViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "header", wxDefaultPosition, wxSize(400, 200));
        // A panel between: a frame would stretch its only child.
        auto* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(380, 28));
        header = new PaintableHeader(panel);
        header->SetSize(0, 0, 300, 24);
        model.columnTitles = {String("A"), String("B"), String("C")};
        frame->Show();
        runLoopFor(std::chrono::milliseconds(10));
    }
    void TearDown() override {
        frame->Destroy();
        // A destroyed frame is deleted later, from the event loop, so the loop runs here while the
        // model member still exists.
        runLoopFor(std::chrono::milliseconds(10));
    }
    // Hands a synthetic event straight to the header's handlers and returns once they have run;
    // the real pointer doesn't move. Motion is marked as having the left button held, so it acts
    // as a drag. A test of plain hovering has to build its own event.
    void mouse(wxEventType type, int x, int y = 10) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION);
        event.SetEventObject(header);
        header->GetEventHandler()->ProcessEvent(event);
    }
    void clickAt(int x) {
        mouse(wxEVT_LEFT_DOWN, x);
        mouse(wxEVT_LEFT_UP, x);
    }

    wxFrame* frame = nullptr;
    PaintableHeader* header = nullptr;
    TitledModel model;
};

TEST_F(HeaderViewTest, ModelTitlesItemsAndToolTips) {
    header->setModel(&model);
    ASSERT_EQ(header->itemCount(), 3);
    EXPECT_EQ(header->itemText(1), String("B"));
    EXPECT_EQ(header->itemWidth(0), VornWxHeaderCtrl::kDefaultWidth);
    // Fewer titles than items: the repaint renews the text of item 0 and removes nothing.
    model.columnTitles = {String("X")};
    header->repaint();
    EXPECT_EQ(header->itemCount(), 3) << "surplus items stay";
    EXPECT_EQ(header->itemText(0), String("X"));
    model.columnTitles = {String("A"), String("B"), String("C")};
    header->repaint();

    // Built by hand because mouse() would mark the left button as held. x = 90 lies in item 1,
    // which starts at 80.
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(90, 10));
    header->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(header->GetToolTipText(), wxString("tip B"));

    // Items are half-open ranges: 79 is the last pixel of item 0 and 80 the first of item 1. Past
    // the last item, from 240 on, the result is -1.
    EXPECT_EQ(header->hitTest(wxPoint(79, 5)), 0);
    EXPECT_EQ(header->hitTest(wxPoint(80, 5)), 1);
    EXPECT_EQ(header->hitTest(wxPoint(260, 5)), -1);
    // A negative offset moves the items to the left: item 0 now ends at 80 - 50 = 30, so 29 still
    // hits it and 30 hits item 1.
    header->setScrollOffset(-50);
    EXPECT_EQ(header->hitTest(wxPoint(29, 5)), 0);
    EXPECT_EQ(header->hitTest(wxPoint(30, 5)), 1);
    header->setScrollOffset(0);

    EXPECT_EQ(header->InsertItem(9, VornWxHeaderItem{}), -1) << "outside 0..count";
    EXPECT_EQ(header->itemCount(), 3);
    header->setModel(nullptr);
    EXPECT_EQ(header->itemCount(), 0);
}

TEST_F(HeaderViewTest, SortCycleFollowsTheDefaultDirection) {
    header->setModel(&model);
    header->setSortable(1);
    // Column 1 starts with direction 2 instead of 1, which also shortens its cycle: it alternates
    // between 2 and 0, while column 0 runs through 1, 2 and 0.
    header->setDefaultSortDirection(1, 2);
    std::vector<int> requested;
    header->sortRequested.connect([&requested](int, ModelSortMode mode) { requested.push_back(mode); });
    std::vector<int> clickedColumns;
    header->columnClicked.connect([&clickedColumns](int c) { clickedColumns.push_back(c); });
    // Each case clicks once per expected entry. x = 40 is in column 0 and x = 120 in column 1, and
    // the fourth click shows that the cycle starts again.
    struct Case {
        int x;
        std::vector<int> cycle;
    } cases[] = {{40, {1, 2, 0, 1}}, {120, {2, 0, 2, 0}}};
    for (const Case& c : cases) {
        requested.clear();
        for (size_t i = 0; i < c.cycle.size(); ++i) clickAt(c.x);
        EXPECT_EQ(requested, c.cycle) << c.x;
    }
    header->setSortIndicator(0, 1);
    EXPECT_EQ(header->sortIndicator(0), 1);
    EXPECT_EQ(header->sortIndicator(1), 0) << "one column shows an indicator";
    // Cleared after the indicator was set, so that the list shows only what the repeated call
    // requests. It also stays empty for the sort column check further down.
    requested.clear();
    header->setSortIndicator(0, 1);
    EXPECT_TRUE(requested.empty()) << "the same indicator again changes nothing";

    header->setSortColumn(2);
    clickedColumns.clear();
    clickAt(40);
    EXPECT_TRUE(requested.empty()) << "only the sort column sorts";
    EXPECT_EQ(clickedColumns, std::vector<int>{0}) << "every click is reported";

    // Pressed on one item and released on another: no click.
    mouse(wxEVT_LEFT_DOWN, 40);
    // The press was in item 0 and x = 120 is in item 1. The list keeps the single entry from the
    // earlier click at 40.
    mouse(wxEVT_LEFT_UP, 120);
    EXPECT_EQ(clickedColumns.size(), 1u);
}

TEST_F(HeaderViewTest, ColumnSizingAndTheStretchedLastColumn) {
    header->setModel(&model);
    std::vector<std::pair<int, int>> resized;
    header->columnResized.connect([&resized](int c, int w) { resized.push_back({c, w}); });
    header->setColumnWidth(0, 80);
    EXPECT_TRUE(resized.empty()) << "the width it already has";
    header->setColumnWidth(0, 100);
    EXPECT_EQ(resized, (std::vector<std::pair<int, int>>{{0, 100}}));

    // Dragging the edge between items 0 and 1.
    resized.clear();
    // Item 0 is now 100 wide, so x = 100 is its right edge, and a press there starts a resize
    // instead of a click.
    mouse(wxEVT_LEFT_DOWN, 100);
    EXPECT_TRUE(header->isResizing());
    // The width follows the pointer: 100 + (130 - 100) = 130.
    mouse(wxEVT_MOTION, 130);
    mouse(wxEVT_LEFT_UP, 130);
    EXPECT_FALSE(header->isResizing());
    EXPECT_EQ(header->itemWidth(0), 130);
    EXPECT_EQ(resized.back(), std::make_pair(0, 130));

    // A vetoed begin stops the drag.
    header->Bind(VORN_EVT_HEADER_BEGIN_RESIZE, [](VornWxHeaderEvent& e) { e.Veto(); });
    // The edge is now at 130. Without the veto this drag would end with a width of 160.
    mouse(wxEVT_LEFT_DOWN, 130);
    mouse(wxEVT_MOTION, 160);
    mouse(wxEVT_LEFT_UP, 160);
    EXPECT_EQ(header->itemWidth(0), 130);

    header->setStretchLastColumn(true);
    const int client = header->GetClientSize().x;
    // The last column takes what the others leave: a client width of 300 would give 300 - 130 - 80
    // = 90.
    EXPECT_EQ(header->itemWidth(2), client - 130 - 80);
    header->setColumnWidth(0, 1000);
    // Requested again after the width change, so the check doesn't depend on setColumnWidth
    // stretching the last column itself. Column 0 alone exceeds the client width, which makes the
    // remainder negative.
    header->setStretchLastColumn(true);
    EXPECT_EQ(header->itemWidth(2), 1) << "never below one pixel";
    TitledModel single;
    // The null model empties the header first, so no item or width of the three-column model
    // carries over.
    header->setModel(nullptr);
    header->setModel(&single);
    header->setStretchLastColumn(true);
    // With one column, item 0 is also the last one and takes the whole client width.
    EXPECT_EQ(header->itemWidth(0), client);
}

// Follows a sort request from the header through the adapter to the proxy and on to the grid, then
// checks that widths, scroll offset, alignment and a replaced model pass between grid and header.
TEST_F(HeaderViewTest, AdapterSortsTheProxyAndFollowsTheGrid) {
    for (const char* name : {"b", "c", "a"})
        model.insert(model.count(), StandardModelItemPtr(new StandardModelItem(String(name), 7)));
    ModelProxySort sort;
    sort.setSourceModel(&model);
    auto* grid = new ModelGrid(frame);
    grid->SetSize(0, 30, 380, 150);
    grid->setModel(&sort);
    HeaderViewGridAdapter* adapter = grid->createHeaderView();
    HeaderView* view = adapter->header();
    EXPECT_EQ(grid->columnHeader(), adapter);
    EXPECT_EQ(view->itemCount(), 3);
    EXPECT_EQ(adapter->orientation(), wxHORIZONTAL);
    // The adapter is taller than the header by two pixels scaled with the DPI percentage in
    // integer arithmetic: 2 at 100 percent, 3 at 150 percent.
    EXPECT_EQ(adapter->size().y, view->GetSize().y + 2 * dpiScalePercent(grid) / 100);

    EXPECT_EQ(adapter->setSortProxy(&sort), view);
    grid->setEditTriggers(EditOnDoubleClick);
    // The editor has to be open before the sort request below, since the test checks that the
    // request closes it.
    grid->setEditor(new wxTextCtrl(grid->viewport(), wxID_ANY), 0, 0, false);
    ASSERT_NE(grid->editor(), nullptr);
    // Setting the indicator is enough to sort the proxy. The source order is b, c, a, so ascending
    // order brings "a" to row 0.
    view->setSortIndicator(0, 1);
    EXPECT_EQ(sort.sortMode(), SortAscending);
    EXPECT_EQ(grid->cellText(0, 0), String("a"));
    EXPECT_EQ(grid->editor(), nullptr) << "a sort request commits the open editor";

    // Widths flow from the header to the grid and back.
    view->setColumnWidth(1, 140);
    EXPECT_FLOAT_EQ(grid->columnAxis()->size(1), 140.0f);
    // The fraction is cut off, not rounded: 55.7 becomes 55.
    adapter->setSectionSize(2, 55.7f);
    EXPECT_EQ(view->itemWidth(2), 55);
    adapter->setUniformSectionSize(30.0f);
    EXPECT_EQ(view->itemWidth(0), 30);
    EXPECT_EQ(view->itemWidth(2), 90) << "column i gets (i + 1) times the width";
    // The sign flips on the way: the grid counts how far it has scrolled, while the header counts
    // how far its items are shifted, which is negative to the left.
    adapter->setScrollOffset(25);
    EXPECT_EQ(view->scrollOffset(), -25);
    // The adapter and the header number alignments differently: 1 given to the adapter reads back
    // as 2 on the item.
    adapter->setSectionAlignment(1, 1);
    EXPECT_EQ(view->itemAlignment(1), 2);

    // A later model reaches the header through the grid.
    TitledModel other;
    other.columnTitles = {String("only")};
    grid->setModel(&other);
    EXPECT_EQ(view->itemText(0), String("only"));

    adapter->detach();
    EXPECT_EQ(grid->columnHeader(), nullptr);
    // The frame keeps the grid until TearDown, but the models declared in this test are gone by
    // then, so the grid has to let go of them here.
    grid->setModel(nullptr);
}

TEST_F(HeaderViewTest, ThemedSeparatorAndSortChevron) {
    for (int mode : {gui::wx::App::DarkColourTheme, gui::wx::App::LightColourTheme}) {
        SCOPED_TRACE(mode);
        // Created anew in each pass and destroyed at its end, so each pass paints under its own
        // theme.
        testing_support::ColourThemeMode theme(mode);
        header->setModel(&model);
        header->setSortIndicatorOnly(1, 1);
        wxBitmap bitmap(300, 24, 24);
        wxMemoryDC dc(bitmap);
        header->paintItems(dc);
        // The bitmap has to be deselected from the DC before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        auto at = [&image](int x, int y) {
            return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        };
        // The colours are rebuilt from red, green and blue below, so that an alpha value can't
        // make equal pixels differ.
        const wxColour separator = themeColour(16), chevron = themeColour(18), background = themeColour(5);
        // The separator is the last pixel column of item 0, at 80 - 1 = 79.
        EXPECT_EQ(at(79, 12), wxColour(separator.Red(), separator.Green(), separator.Blue()));
        EXPECT_EQ(at(60, 20), wxColour(background.Red(), background.Green(), background.Blue()));
        // The up chevron's apex is centred on column 1 at the top.
        const int centre = 80 + 80 / 2;
        // Lines are antialiased: near the pen colour on the apex, background
        // above it and below the arms.
        auto near = [](const wxColour& a, const wxColour& b) {
            // Sums the differences of the three channels. 15 in each gives 45 and passes, 16 in
            // each gives 48 and fails.
            return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue()) < 48;
        };
        EXPECT_TRUE(near(at(centre, 1), chevron)) << at(centre, 1).GetAsString() << " " << chevron.GetAsString();
        // 1 + 24 / 8 + 3 = 7, a row below the chevron's arms.
        EXPECT_TRUE(near(at(centre, 1 + 24 / 8 + 3), background));
        EXPECT_TRUE(near(at(centre + 40, 1), background));
        header->setModel(nullptr);
    }
}

// Collects the toolkit's log records at and above debug level.
class CapturedLog : public wxLog {
public:
    // Installs itself as the log target and keeps the previous target and level, so that the
    // destructor can put both back. The level is raised to debug because records above the current
    // level would be dropped before they get here.
    CapturedLog() : m_previous(wxLog::SetActiveTarget(this)), m_level(wxLog::GetLogLevel()) {
        wxLog::SetLogLevel(wxLOG_Debug);
    }
    ~CapturedLog() override {
        wxLog::SetLogLevel(m_level);
        wxLog::SetActiveTarget(m_previous);
    }
    std::vector<std::pair<wxLogLevel, wxString>> records;

protected:
    // Stores the record without calling the base class, so nothing is printed while the capture is
    // active.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        records.emplace_back(level, msg);
    }

private:
    wxLog* m_previous;
    wxLogLevel m_level;
};

TEST_F(HeaderViewTest, InsertedItemsAlignmentsSortArrowsAndTheFailedInsert) {
    VornWxHeaderItem wide;
    wide.text = String("wide");
    wide.width = 200;
    ASSERT_EQ(header->InsertItem(0, wide), 0);
    EXPECT_EQ(header->itemWidth(0), 80) << "the description's width is not taken";

    // Pairs of the value set and the value read back. 0 to 2 are kept; values on either side of
    // that range read back as -1.
    const int alignments[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, -1}, {-7, -1}};
    for (const auto& a : alignments) {
        header->setItemAlignment(0, a[0]);
        EXPECT_EQ(header->itemAlignment(0), a[1]) << a[0];
    }
    // Pairs of the value set and the value read back. 1 is set again just before 5, so the final 0
    // proves that an unknown value clears the indicator and isn't simply left over.
    const int sorts[][2] = {{1, 1}, {2, 2}, {0, 0}, {1, 1}, {5, 0}};
    for (const auto& s : sorts) {
        header->setSortIndicator(0, s[0]);
        EXPECT_EQ(header->sortIndicator(0), s[1]) << s[0];
    }

    // Installed only now, so that the single record expected below can come only from the failed
    // insert.
    CapturedLog log;
    VornWxHeaderItem lost;
    lost.text = String("lost");
    EXPECT_EQ(header->InsertItem(5, lost), -1);
    EXPECT_EQ(header->itemCount(), 1);
#if wxDEBUG_LEVEL
    // Debug messages are compiled in only when wxDEBUG_LEVEL is not zero, so the record is checked
    // only in such builds.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].first, wxLOG_Debug);
    EXPECT_EQ(log.records[0].second, wxString("Failed to insert the item 'lost' into header control!"));
#endif
}

TEST_F(HeaderViewTest, FirstColumnKeepsTheIconIndentAndTheStripRightOfTheItemsIsTheBackground) {
    wxImage red(16, 16);
    red.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 0);
    auto* images = new wxImageList(16, 16, false, 1);
    images->Add(wxBitmap(red));
    header->setImageList(images, true);
    header->setModel(&model);
    header->setItemImage(2, 0);
    // A colour unlike the item face, so that painting of the strip can be told from painting of
    // the items.
    header->SetBackgroundColour(wxColour(10, 200, 30));

    wxBitmap bitmap(300, 24, 24);
    {
        // The scope destroys the DC, which releases the bitmap before it is converted.
        wxMemoryDC dc(bitmap);
        header->paintItems(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    const wxColour face = themeColour(5);
    auto isFace = [&](int x, int y) {
        return image.GetRed(x, y) == face.Red() && image.GetGreen(x, y) == face.Green() &&
               image.GetBlue(x, y) == face.Blue();
    };
    // The first pixel of an item's text (or icon), scanning its inner width.
    auto firstInk = [&](int left) {
        // Stops two pixels short of the item's 80, because the separator in its last pixel column
        // would count as ink. The top and bottom two rows are left out too.
        for (int x = left; x < left + 78; ++x)
            for (int y = 2; y < 22; ++y)
                if (!isFace(x, y)) return x - left;
        // No ink at all. The check for at least 0 on item 1 rules this out, as -1 would also pass
        // the "less than 16" check.
        return -1;
    };
    EXPECT_GE(firstInk(0), 16 + 2) << "item 0 without an icon is indented";
    const int plain = firstInk(80);
    EXPECT_GE(plain, 0);
    EXPECT_LT(plain, 16) << "other items without an icon are not";
    EXPECT_EQ(firstInk(160), 0) << "the icon at the item's left";
    // x = 168 and y = 12 fall inside the 16 pixel icon of item 2, whose red channel is 255.
    EXPECT_EQ(image.GetRed(160 + 8, 12), 255);
    // The strip starts at 3 * 80 = 240; 299 is the last pixel of the bitmap.
    for (int x : {240, 270, 299}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(wxColour(image.GetRed(x, 12), image.GetGreen(x, 12), image.GetBlue(x, 12)), wxColour(10, 200, 30));
    }
    header->setModel(nullptr);
}

// Through the X server: a click counts only when pressed and released over
// the same item.
TEST_F(HeaderViewTest, ClicksNeedPressAndReleaseOverOneItem) {
    header->setModel(&model);
    std::vector<int> clicked;
    header->columnClicked.connect([&clicked](int c) { clicked.push_back(c); });
    int releases = 0, lastX = -1;
    // Skip() passes the event on to the header's own handling; without it the observer would
    // swallow the release and no click could follow. The motion observer below does the same.
    header->Bind(wxEVT_LEFT_UP, [&releases](wxMouseEvent& e) {
        ++releases;
        e.Skip();
    });
    header->Bind(wxEVT_MOTION, [&lastX](wxMouseEvent& e) {
        lastX = e.GetX();
        e.Skip();
    });
    frame->Raise();
    ASSERT_TRUE(runLoopUntil([&] { return header->IsShownOnScreen(); }, std::chrono::seconds(30)));
    wxUIActionSimulator sim;
    // Waits until the header has seen the pointer there.
    auto moveTo = [&](int x) {
        const wxPoint p = header->ClientToScreen(wxPoint(x, 12));
        sim.MouseMove(p);
        // Simulated input arrives asynchronously, so each move is awaited. A failed ASSERT here
        // returns only from the lambda: the test is marked as failed, but the calling loop goes
        // on.
        ASSERT_TRUE(runLoopUntil([&] { return lastX == x; }, std::chrono::seconds(30))) << lastX;
    };
    struct Case {
        const char* name;
        // The press positions keep clear of the item edges at 80, 160 and 240, where a press would
        // start a resize. 270 lies in the strip past the last item.
        int pressX, releaseX;
        std::vector<int> clicks;
    } cases[] = {
        {"over one item", 30, 50, {0}},
        {"over two items", 30, 120, {}},
        {"on the second item", 100, 150, {1}},
        {"from an item to the empty strip", 200, 270, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicked.clear();
        // Compared with the counter below, so that releases from earlier cases can't end the wait
        // too soon.
        const int before = releases;
        moveTo(c.pressX);
        sim.MouseDown();
        // The press has to be registered before the pointer moves on, or the release could be
        // judged without a pressed item.
        ASSERT_TRUE(runLoopUntil([&] { return header->pressedItem() >= 0; }, std::chrono::seconds(30)));
        moveTo(c.releaseX);
        sim.MouseUp();
        ASSERT_TRUE(runLoopUntil([&] { return releases > before; }, std::chrono::seconds(30)));
        EXPECT_EQ(clicked, c.clicks);
        // The pressed item is forgotten after each release, whether or not it counted as a click.
        EXPECT_EQ(header->pressedItem(), -1);
    }
    header->setModel(nullptr);
}

}  // namespace
}  // namespace vorn::gui::wx

namespace vorn::gui::wx {
namespace {

// The style sits behind a unique_ptr, so copying an item has to allocate a second style. The test
// changes and destroys the copies and then checks that the original still has its own values.
TEST(HeaderRecords, ItemCopiesAreDeepAndEventClonesCarryEverything) {
    VornWxHeaderItem item;
    EXPECT_EQ(item.style, nullptr);
    item.mask = 0x47;
    item.state = 1;
    item.text = String("Speed");
    item.width = 120;
    item.sort = VornWxHeaderSortDown;
    item.alignment = 2;
    item.style = std::make_unique<VornWxHeaderStyle>(
        VornWxHeaderStyle{*wxRED, *wxBLUE, wxFont(wxFontInfo(11).Bold())});
    {
        VornWxHeaderItem copy(item);
        EXPECT_EQ(copy.text, String("Speed"));
        EXPECT_EQ(copy.width, 120);
        EXPECT_EQ(copy.sort, VornWxHeaderSortDown);
        EXPECT_EQ(copy.mask, 0x47);
        EXPECT_EQ(copy.state, 1);
        ASSERT_NE(copy.style, nullptr);
        EXPECT_NE(copy.style.get(), item.style.get());
        EXPECT_EQ(copy.style->first, *wxRED);
        EXPECT_EQ(copy.style->font.GetWeight(), wxFONTWEIGHT_BOLD);
        // Written through the copy's pointer. With a shared style, the later check for red on the
        // original would fail.
        copy.style->first = *wxGREEN;
        VornWxHeaderItem assigned;
        assigned = copy;
        EXPECT_EQ(assigned.style->first, *wxGREEN);
        assigned = VornWxHeaderItem();  // no style stays no style
        EXPECT_EQ(assigned.style, nullptr);
    }
    // The copies are gone; the first item's style is intact.
    ASSERT_NE(item.style, nullptr);
    EXPECT_EQ(item.style->first, *wxRED);
    EXPECT_EQ(item.style->second, *wxBLUE);

    VornWxHeaderEvent event(VORN_EVT_HEADER_RIGHT_CLICK, 7);
    EXPECT_TRUE(event.IsAllowed());
    event.column = 3;
    event.x = 40;
    event.y = 9;
    event.item = item;
    // Clone() returns a new object that the caller owns.
    std::unique_ptr<wxEvent> cloned(event.Clone());
    // The cast gives null if the clone is only a base class event, which would have lost the
    // column, the position and the item.
    auto* clone = dynamic_cast<VornWxHeaderEvent*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetEventType(), VORN_EVT_HEADER_RIGHT_CLICK);
    EXPECT_EQ(clone->GetId(), 7);
    EXPECT_EQ(clone->column, 3);
    EXPECT_EQ(clone->x, 40);
    EXPECT_EQ(clone->y, 9);
    EXPECT_EQ(clone->item.text, String("Speed"));
    ASSERT_NE(clone->item.style, nullptr);
    EXPECT_NE(clone->item.style.get(), event.item.style.get());
}

TEST_F(HeaderViewTest, RightClickReportsTheColumnAndThePointer) {
    header->setModel(&model);
    // The column starts at -2, because -1 is what a hit test returns outside the items and would
    // look like a real report.
    int column = -2, x = -1, y = -1;
    header->Bind(VORN_EVT_HEADER_RIGHT_CLICK, [&](VornWxHeaderEvent& event) {
        column = event.column;
        x = event.x;
        y = event.y;
        event.Skip();
    });
    // The release of the right button alone triggers the report, with no press before it.
    mouse(wxEVT_RIGHT_UP, 5, 7);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
}

}  // namespace
}  // namespace vorn::gui::wx

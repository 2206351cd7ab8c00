// Tree grids over a text tree that keeps its own expansion state: geometry of
// the first column at two scales, glyph presses, double clicks and keys,
// children kept in view, stacked view proxies, root mappings, the painted
// indentation and glyph, and the standard item grid. Events are synthetic,
// processed by the viewport's handler as in the model grid's tests.
#include "framework/gui/grids/TreeGrid.h"

#include "framework/core/ModelProxyHide.h"
#include "framework/testsupport/ProxyTestSupport.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/uiaction.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using proxy_test::TextNode;
using proxy_test::TextTreeModel;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

String text(const std::string& s) { return String(s.c_str()); }

// 30 top-level items "t<i>", each with 10 children "t<i>.<j>"; the first
// child of every top-level item has 2 grandchildren. 390 nodes.
class TreeGridTest : public ::testing::Test {
protected:
    // The model is filled before the grid sees it, so no insertion signals take part. The wait at
    // the end matters because the geometry tests need a viewport that has been laid out; if it
    // fails, the test body is not run.
    void SetUp() override {
        for (int i = 0; i < 30; ++i) {
            auto top = model.add(L"");
            top->value = text("t" + std::to_string(i));
            for (int j = 0; j < 10; ++j) {
                auto child = model.add(L"", top.get());
                child->value = text("t" + std::to_string(i) + "." + std::to_string(j));
                if (j == 0)
                    for (int k = 0; k < 2; ++k) model.add(L"leaf", child.get());
            }
        }
        frame = new wxFrame(nullptr, wxID_ANY, "tree grid", wxDefaultPosition, wxSize(420, 320));
        grid = new TreeGrid(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        grid->setModel(&model);
        grid->setDefaultRowHeight(20.0f);
        grid->setColWidth(0, 300.0f);
        grid->setSelectionUnit(1);
        frame->Show();
        frame->Layout();
        ASSERT_TRUE(runLoopUntil([this] { return grid->viewport()->GetClientSize().y > 100; }));
    }
    // The model is a member of the fixture and the grid points to it, so the window is destroyed
    // here and the loop is run once more before the members go.
    void TearDown() override {
        if (frame) frame->Destroy();
        runLoopFor(std::chrono::milliseconds(10));
    }

    // Content point (x, y) of the viewport turned into window coordinates.
    void mouse(wxEventType type, int x, int y) {
        // Tests compute positions from content rectangles, while events carry window positions.
        // With the grid scrolled down by 40, content y 100 is sent as 60.
        int sx = 0, sy = 0;
        grid->scrollPosition(sx, sy);
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x - sx, y - sy));
        // A press and a double click report the left button as held; a release reports it as up.
        event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK);
        event.SetEventObject(grid->viewport());
        grid->viewport()->GetEventHandler()->ProcessEvent(event);
    }
    void click(int x, int y) {
        mouse(wxEVT_LEFT_DOWN, x, y);
        mouse(wxEVT_LEFT_UP, x, y);
    }
    void doubleClick(int x, int y) {
        // The toolkit's own sequence is down, up, double click, up: the second press arrives as a
        // double click and not as another down. The first click is therefore a complete one, with
        // its own effect on the selection or the glyph.
        click(x, y);
        mouse(wxEVT_LEFT_DCLICK, x, y);
        mouse(wxEVT_LEFT_UP, x, y);
    }
    void press(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(grid->viewport());
        grid->viewport()->GetEventHandler()->ProcessEvent(event);
    }
    int rows() { return grid->rowCount(); }
    // Reads through the view model, so the answer is the text at that row as shown, with the
    // expansion state and any stacked proxy applied.
    String rowText(int row) { return grid->viewModel()->text(grid->index(row, 0), DisplayRole); }
    ModelIndex sourceOf(const char* path) {
        // "3" is top item 3, "3.0" its first child, "3.0.1" that child's second.
        ModelIndex at = rootIndex();
        // Each pass takes the number before the first dot and goes one level down. For "7.0", the
        // first pass finds row 7 under the root and leaves "0", and the second finds row 0 under
        // that and leaves nothing. The walk uses the source model, so it also finds items inside
        // collapsed parents; an empty path gives the root.
        std::string rest = path;
        while (!rest.empty()) {
            const auto dot = rest.find('.');
            at = model.index(std::stoi(rest.substr(0, dot)), 0, at);
            rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        }
        return at;
    }

    TextTreeModel model;
    wxFrame* frame = nullptr;
    TreeGrid* grid = nullptr;
};

TEST_F(TreeGridTest, FirstColumnGeometryFollowsDepthAndScale) {
    // Opening t0.0 opens t0 as well, so the first three rows are t0, t0.0 and a leaf. Their row
    // numbers equal their depths, which is what the loop below relies on.
    grid->setRootExpanded(sourceOf("0.0"), true);
    ASSERT_EQ(rowText(2), String("leaf"));
    struct Case {
        int percent, indent, margin, gap;
    };
    // The sizes at 100 percent are 10, 3 and 3, and fractions are dropped when scaling: 125
    // percent gives 12.5 and 3.75, which become 12 and 3, and 150 percent turns 3 into 4.5 and
    // then 4.
    for (const Case& c : {Case{100, 10, 3, 3}, Case{150, 15, 4, 4}, Case{125, 12, 3, 3}}) {
        SCOPED_TRACE(c.percent);
        grid->updateTreeMetrics(c.percent);
        EXPECT_EQ(grid->indentStep(), c.indent);
        EXPECT_EQ(grid->glyphMargin(), c.margin);
        EXPECT_EQ(grid->textMargin(), c.gap);
        const int glyph = grid->glyphSize().x;
        for (int row = 0; row < 3; ++row) {  // depths 0, 1, 2
            const wxRect cell = grid->cellRect(row, 0);
            const wxRect textArea = grid->textRect(row, 0);
            // For row 2 at 100 percent, the text starts 2 * 10 + 3 + glyph width + 3 - 1 pixels
            // from the cell's left edge, so 25 plus the glyph width. Only the left edge moves; the
            // right edge stays that of the cell.
            EXPECT_EQ(textArea.x - cell.x, row * c.indent + c.margin + glyph + c.gap - 1) << row;
            EXPECT_EQ(textArea.GetRight(), cell.GetRight());
            const wxRect glyphRect = grid->expanderRect(row);
            EXPECT_EQ(glyphRect.x - cell.x, row * c.indent + c.margin);
            // The glyph is centred in the row. The lower bound of 0 keeps it from starting above a
            // row that is lower than the glyph.
            EXPECT_EQ(glyphRect.y, cell.y + std::max(0, (cell.height - grid->glyphSize().y) / 2));
        }
        EXPECT_EQ(grid->depth(grid->index(2, -1)), 2);  // a whole row counts as column 0
    }
    // The loop ended at 125 percent; the editor check starts again from the unscaled sizes.
    grid->updateTreeMetrics(100);
    // The editor of column 0 goes where the text goes, not over the glyph.
    const wxRect client = grid->clientCellRect(1, 0);
    wxClientDC dc(grid->viewport());
    GridCellRenderInfo info(grid, &dc, client, 1, 0, 0);
    const wxRect editor = grid->editorRect(info);
    // textRect and cellRect are both in content coordinates, so their difference is a plain
    // offset, independent of scrolling, and can be added to the client rectangle.
    EXPECT_GE(editor.x, client.x + grid->textRect(1, 0).x - grid->cellRect(1, 0).x);
}

TEST_F(TreeGridTest, GlyphPressesToggleOnlyInsideTheGlyphAndItsMargin) {
    // The rectangle is taken once and stays valid for the whole test, as row 0 does not move when
    // its children appear below it.
    const wxRect glyph = grid->expanderRect(0);
    const int midY = glyph.y + glyph.height / 2;
    struct Case {
        const char* what;
        int x, y;
        bool toggles;
    };
    // GetRight() names the last pixel inside the glyph, so + 3 is still within the margin of 3 and
    // + 5 is past it.
    const Case cases[] = {
        {"centre", glyph.x + glyph.width / 2, midY, true},
        {"left margin", glyph.x - 3, midY, true},
        {"right margin", glyph.GetRight() + 3, midY, true},
        {"top margin", glyph.x + 1, glyph.y - 3, true},
        {"beyond the right margin", glyph.GetRight() + 5, midY, false},
        {"on the text", grid->textRect(0, 0).x + 40, midY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state carries over from one case to the next: the four hits open, close, open and
        // close the row, and the two misses then have to leave it closed. Comparing with the state
        // before the click keeps the cases independent of their order.
        const bool before = grid->isExpandedRow(0);
        click(c.x, c.y);
        EXPECT_EQ(grid->isExpandedRow(0), c.toggles ? !before : before);
        EXPECT_EQ(model.isExpanded(sourceOf("0")), grid->isExpandedRow(0));  // the state lives in the model
    }
}

TEST_F(TreeGridTest, DoubleClicksAndLeftRightToggle) {
    // Records the item's text and its new state in order of arrival. The text is read straight
    // from the source model, so the signal has to hand out indexes of that model and not of the
    // grid's view.
    std::vector<std::pair<String, bool>> changes;
    [[maybe_unused]] auto connection = grid->expandedChanged->connect(
        [&](const ModelIndex& index, bool on) { changes.emplace_back(model.text(index, DisplayRole), on); });
    std::vector<ModelIndex> doubleClicked;
    [[maybe_unused]] auto dc = grid->doubleClicked.connect([&](ModelIndex index) { doubleClicked.push_back(index); });

    // Well inside the text of row 1. The same x is used for row 3 later, which is one level
    // deeper: its text starts one indentation step further right, 10 pixels at 100 percent, and
    // the point still lies on it.
    const int textX = grid->textRect(1, 0).x + 30;
    doubleClick(textX, grid->cellRect(1, 0).y + 5);
    EXPECT_TRUE(grid->isExpandedRow(1));
    // The 30 top-level rows and the ten children of t1.
    EXPECT_EQ(rows(), 40);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(String("t1"), true));

    // A leaf: the grid's own double click signal, nothing in the tree.
    doubleClicked.clear();
    // Row 3 is now t1.1. Row 2 would not do, because t1.0 has children of its own and would open.
    doubleClick(textX, grid->cellRect(3, 0).y + 5);
    EXPECT_EQ(doubleClicked.size(), 1u);
    EXPECT_EQ(rows(), 40);
    EXPECT_EQ(changes.size(), 1u);

    grid->setToggleOnDoubleClick(false);
    doubleClick(textX, grid->cellRect(1, 0).y + 5);
    // With toggling switched off, the double click leaves the row open instead of closing it.
    EXPECT_TRUE(grid->isExpandedRow(1));

    // Left and Right act on the selected item of a one-column grid.
    grid->setSelection(ModelSelection(grid->index(1, -1)));
    press(WXK_LEFT);
    EXPECT_FALSE(grid->isExpandedRow(1));
    press(WXK_LEFT);  // already collapsed: nothing announced
    press(WXK_RIGHT);
    EXPECT_TRUE(grid->isExpandedRow(1));
    // One entry each from the first double click, the first Left and the Right. The second Left,
    // the double click on the leaf and the one with toggling off added nothing.
    EXPECT_EQ(changes, (std::vector<std::pair<String, bool>>{
                           {String("t1"), true}, {String("t1"), false}, {String("t1"), true}}));
}

TEST_F(TreeGridTest, ExpandingNearTheBottomKeepsTheItemAndItsLastChildInView) {
    int first = 0, last = 0;
    grid->visibleRows(first, last);
    // The numbers below need a viewport that shows more than a few rows but not the whole list, so
    // that the lowest visible item has rows hidden beneath it.
    ASSERT_GT(last, 5);
    ASSERT_LT(last, 29);
    const int row = last;  // the lowest visible top-level item
    // The new children appear below the visible part, so the grid has to scroll to show them. The
    // item and its ten children take eleven rows of 20, about 220 pixels, which fit in the frame's
    // height of 320.
    grid->setExpandedRow(row, true);
    runLoopFor(std::chrono::milliseconds(20));
    grid->visibleRows(first, last);
    EXPECT_LE(first, row);
    EXPECT_GE(last, row + 10);  // its ten children fit below it
    EXPECT_TRUE(grid->isCellVisible(row + 10, 0));

    // More children than fit: the item itself wins.
    grid->setRootExpanded(sourceOf("29"), false);
    grid->setColWidth(0, 300.0f);
    // 80 pixels hold about four rows of 20, far fewer than the eleven that an item and its ten
    // children need.
    frame->SetClientSize(420, 80);
    frame->Layout();
    runLoopFor(std::chrono::milliseconds(20));
    // 28 counts shown rows, not top-level items: children opened above shift the items after them
    // down.
    grid->setExpandedRow(28, true);
    EXPECT_TRUE(grid->isCellVisible(28, 0));
}

TEST_F(TreeGridTest, ExpandAllCollapseAllAndRootMappings) {
    int announced = 0;
    [[maybe_unused]] auto connection = grid->expandedChanged->connect([&](const ModelIndex&, bool) { ++announced; });
    grid->setAllExpanded(true);
    // 30 top-level items, ten children for each of them, and two grandchildren under each first
    // child: the complete tree.
    EXPECT_EQ(rows(), 30 + 300 + 60);
    EXPECT_TRUE(model.isExpanded(sourceOf("5.0")));
    grid->setAllExpanded(false);
    EXPECT_EQ(rows(), 30);
    // Collapsing reaches the nested items too. If t5.0 stayed open in the model, opening t5 later
    // would bring its leaves back at once.
    EXPECT_FALSE(model.isExpanded(sourceOf("5.0")));

    // A deep item: its ancestors open first.
    grid->setRootExpanded(sourceOf("7.0"), true);
    EXPECT_TRUE(grid->isRootExpanded(sourceOf("7")));
    EXPECT_TRUE(grid->isRootExpanded(sourceOf("7.0")));
    // The ten children of t7 and the two leaves of t7.0 join the 30 top-level rows.
    EXPECT_EQ(rows(), 30 + 10 + 2);
    grid->setRootExpanded(sourceOf("7.0"), true);  // the same state: nothing announced
    // The counter has been running since the start of the test, so this also shows that
    // setAllExpanded() announced nothing, neither when opening nor when closing.
    EXPECT_EQ(announced, 1);  // opening the ancestors on the way is not announced

    // Scrolling to an item opens its ancestors, here t20 and t20.0, because a row inside a closed
    // parent has no place in the view.
    grid->scrollToRootIndex(sourceOf("20.0.1"));
    EXPECT_TRUE(grid->isRootExpanded(sourceOf("20.0")));
    // With t7 and t7.0 open, twelve more rows precede t20 and it sits at row 32. t20.0 follows at
    // 33 and its second leaf at 35. An item without a row would give a negative number.
    const int row = grid->fromRoot(sourceOf("20.0.1")).row();
    ASSERT_GE(row, 0);
    EXPECT_TRUE(grid->isCellVisible(row, 0));

    ModelSelection several;
    // Two items in different branches and at different depths: the ancestors of both have to open,
    // not just those of the first.
    several.add(sourceOf("25.0.0"));
    several.add(sourceOf("26.3"));
    grid->scrollToRootSelection(several);
    EXPECT_TRUE(grid->isRootExpanded(sourceOf("25.0")));
    EXPECT_TRUE(grid->isRootExpanded(sourceOf("26")));
}

TEST_F(TreeGridTest, AStackedViewProxyIsWhatTheGridShows) {
    ModelProxyHide hide;
    // Returning true hides the row. The filter looks at rows directly under the root of its
    // source, which is the flat list of shown rows that the tree offers.
    hide.hideFilter = [](Model* source, int row) {
        return source->text(source->index(row, 0, vorn::rootIndex()), DisplayRole) == String("t1");
    };
    grid->setViewModel(&hide);
    EXPECT_EQ(grid->model(), &hide);
    EXPECT_EQ(rows(), 29);
    // With t1 hidden, t2 moves up to row 1. What follows checks that a row number still leads to
    // the right item through both layers.
    EXPECT_EQ(rowText(1), String("t2"));
    grid->setExpandedRow(1, true);  // t2 through the hiding proxy
    EXPECT_TRUE(model.isExpanded(sourceOf("2")));
    EXPECT_EQ(rowText(2), String("t2.0"));
    EXPECT_EQ(grid->depth(grid->index(2, 0)), 1);
    // Mapping to the root passes the hiding proxy and the tree, and ends in the source model.
    EXPECT_EQ(grid->toRoot(grid->index(2, 0)), sourceOf("2.0"));
    const wxRect glyph = grid->expanderRect(1);
    click(glyph.x + 2, glyph.y + 2);
    EXPECT_FALSE(model.isExpanded(sourceOf("2")));
    // The proxy is a local of this test and the grid lives until TearDown(), so the grid has to
    // let go of it here. Without a view proxy, the grid shows its own tree again.
    grid->setViewModel(nullptr);
    EXPECT_EQ(grid->model(), &grid->tree());
    EXPECT_EQ(rows(), 30);
}

TEST_F(TreeGridTest, PaintsIndentationAndGlyphAndSkipsCellsTooNarrow) {
    grid->setRootExpanded(sourceOf("0.0"), true);
    // Refresh() marks the viewport as dirty and Update() paints it at once, so that the backing
    // bitmap holds the expanded tree before it is read.
    grid->viewport()->Refresh();
    grid->viewport()->Update();
    runLoopFor(std::chrono::milliseconds(30));
    const wxImage image = grid->backingBitmap().ConvertToImage();
    auto pixel = [&](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
    // Serves only to ask for the colours of row 2, so it carries no drawing context.
    GridCellRenderInfo info(grid, nullptr, grid->cellRect(2, 0), 2, 0, 0);
    wxColour background, foreground;
    grid->cellColours(info, &background, &foreground);

    // Row 2 (depth 2, a leaf): the indentation is filled, no glyph.
    const wxRect leafCell = grid->cellRect(2, 0);
    // Samples every third pixel along the middle of the row, from the cell's edge to the start of
    // the text; a glyph painted there by mistake would be hit.
    for (int x = leafCell.x; x < grid->textRect(2, 0).x; x += 3)
        EXPECT_EQ(pixel(x, leafCell.y + leafCell.height / 2), background) << x;
    // Row 1 (expanded, has children): the glyph leaves marks of another colour.
    const wxRect glyph = grid->expanderRect(1);
    // The background is the one found for row 2, so the check assumes that both rows are painted
    // in the same colour. It asks only for more than three differing pixels, since the look of the
    // glyph is not the point.
    int marked = 0;
    for (int y = glyph.y; y < glyph.GetBottom(); ++y)
        for (int x = glyph.x; x < glyph.GetRight(); ++x)
            if (pixel(x, y) != background) ++marked;
    EXPECT_GT(marked, 3);

    // A column narrower than the indentation of depth 2: nothing of it is drawn.
    grid->setColWidth(0, 20.0f);
    // At 100 percent the text at depth 2 would start after 2 * 10 + 3 pixels and the glyph, beyond
    // the 20 that the column has, so its width becomes 0 and not negative. At depth 0, the glyph
    // and its margins still leave room.
    EXPECT_EQ(grid->textRect(2, 0).width, 0);
    EXPECT_GT(grid->textRect(0, 0).width, 0);
}

// Real presses through the X server on the glyph of the first row, with the
// grid photographed open and closed.
class TreeGridInput : public TreeGridTest {
protected:
    // Repaints the viewport, takes a picture of it and returns the pixels. The PNG is for people
    // to look at; the comparisons use the returned image.
    wxImage shoot(const char* name) {
        grid->viewport()->Refresh();
        grid->viewport()->Update();
        runLoopFor(std::chrono::milliseconds(30));
        wxBitmap shot;
        snapshotWindow(grid->viewport(), shot, 24);
        wxFileName::Mkdir(VORN_GUI_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        shot.SaveFile(wxString(VORN_GUI_SCREENSHOT_FOLDER) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
        return shot.ConvertToImage();
    }
    // Compares the colours inside the rectangle, apart from its last row and column, because
    // GetBottom() and GetRight() name pixels that still belong to it. Both images have to contain
    // the rectangle.
    static bool samePixels(const wxImage& a, const wxImage& b, const wxRect& r) {
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x)
                if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                    a.GetBlue(x, y) != b.GetBlue(x, y))
                    return false;
        return true;
    }
};

TEST_F(TreeGridInput, ClickingTheExpanderOpensAndClosesTheRow) {
    const wxRect glyph = grid->expanderRect(0);  // no scrolling yet: content equals client
    const wxImage closed = shoot("tree-grid-closed");
    wxUIActionSimulator sim;
    // The simulator works in screen coordinates and moves the real pointer, so the client point
    // has to be converted.
    const wxPoint at = grid->viewport()->ClientToScreen(wxPoint(glyph.x + glyph.width / 2, glyph.y + glyph.height / 2));
    sim.MouseMove(at);
    runLoopFor(std::chrono::milliseconds(30));
    sim.MouseClick();
    // The click travels through the display server and arrives some time later, hence the wait.
    // The test stops if it never does, as the pictures below would then show a closed row.
    ASSERT_TRUE(runLoopUntil([&] { return grid->isExpandedRow(0); }));
    EXPECT_EQ(rowText(1), String("t0.0"));
    EXPECT_EQ(rows(), 40);
    const wxImage open = shoot("tree-grid-open");
    ASSERT_EQ(open.GetSize(), closed.GetSize());
    // The glyph changed; the second row now shows a child.
    EXPECT_FALSE(samePixels(open, closed, glyph));
    // Row 1 showed t1 before and shows t0.0 now.
    EXPECT_FALSE(samePixels(open, closed, grid->cellRect(1, 0)));

    // The pointer stays put: a second click closes it again.
    runLoopFor(std::chrono::milliseconds(600));  // not a double click
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return !grid->isExpandedRow(0); }));
    EXPECT_EQ(rows(), 30);
    // Compared with the picture of the open grid: both the glyph and the second row have to change
    // back from it.
    const wxImage closedAgain = shoot("tree-grid-closed-again");
    EXPECT_FALSE(samePixels(closedAgain, open, glyph));
    EXPECT_FALSE(samePixels(closedAgain, open, grid->cellRect(1, 0)));
}

TEST(TreeGridAutoTest, FitsItsColumnsAndBehavesAsATreeGrid) {
    TextTreeModel model;
    auto top = model.add(L"engine");
    model.add(L"fuel trim table", top.get());
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "auto", wxDefaultPosition, wxSize(300, 200));
    auto* grid = new TreeGridAuto(frame);
    grid->setModel(&model);
    EXPECT_TRUE(grid->ellipsize());
    EXPECT_TRUE(grid->HasFlag(wxVSCROLL));
    // Only the top item counts while it is closed; its child adds the second row once it is
    // opened.
    EXPECT_EQ(grid->rowCount(), 1);
    grid->setExpandedRow(0, true);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->depth(grid->index(1, 0)), 1);
    // The child's text starts further right, so the indentation works in this grid as well.
    EXPECT_GT(grid->textRect(1, 0).x, grid->textRect(0, 0).x);
    frame->Destroy();
    runLoopFor(std::chrono::milliseconds(10));
}

TEST(StandardItemGridTest, AppendsItemsAndFindsThemThroughItsSortProxy) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "items", wxDefaultPosition, wxSize(300, 200));
    auto* grid = new StandardItemGrid(frame);
    int inserted = 0;
    // Watches the item model itself, below the sorting, and expects one signal for each append.
    [[maybe_unused]] auto connection = grid->items().rowsInserted->connect([&](const ModelIndex&, int, int) { ++inserted; });
    for (const char* name : {"beta", "alpha", "gamma"})
        grid->append(StandardModelItemPtr(new StandardModelItem(String(name), ItemSelectable | ItemEnabled)));
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(grid->rowCount(), 3);
    grid->sort().setSort(0, SortAscending);
    // Lays the grid out again after the sort order has changed, before rows are looked up.
    grid->relayout();
    // "alpha" was appended second, so finding it at row 0 shows that the lookup goes through the
    // sort order and not through the order of insertion.
    EXPECT_EQ(grid->itemAtRow(0)->text(), String("alpha"));
    EXPECT_EQ(grid->itemAtRow(2)->text(), String("gamma"));
    // A row past the end gives an empty pointer.
    EXPECT_FALSE(grid->itemAtRow(5));
    grid->detachModel();
    // Detaching empties the item model as well as the grid.
    EXPECT_EQ(grid->items().count(), 0);
    EXPECT_EQ(grid->rowCount(), 0);
    frame->Destroy();
    runLoopFor(std::chrono::milliseconds(10));
}

}  // namespace
}  // namespace vorn::gui::wx

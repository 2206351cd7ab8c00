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
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

class PaintableHeader : public HeaderView {
public:
    using HeaderView::HeaderView;
    using HeaderView::paintItems;
};

class TitledModel : public StandardItemModel {
public:
    Variant headerData(const ModelIndex& index, int role) const override {
        if (role == ToolTipRole) return Variant(String("tip ") + columnTitles[index.column()]);
        return StandardItemModel::headerData(index, role);
    }
};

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
        runLoopFor(std::chrono::milliseconds(10));
    }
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
    model.columnTitles = {String("X")};
    header->repaint();
    EXPECT_EQ(header->itemCount(), 3) << "surplus items stay";
    EXPECT_EQ(header->itemText(0), String("X"));
    model.columnTitles = {String("A"), String("B"), String("C")};
    header->repaint();

    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(90, 10));
    header->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(header->GetToolTipText(), wxString("tip B"));

    EXPECT_EQ(header->hitTest(wxPoint(79, 5)), 0);
    EXPECT_EQ(header->hitTest(wxPoint(80, 5)), 1);
    EXPECT_EQ(header->hitTest(wxPoint(260, 5)), -1);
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
    header->setDefaultSortDirection(1, 2);
    std::vector<int> requested;
    header->sortRequested.connect([&requested](int, ModelSortMode mode) { requested.push_back(mode); });
    std::vector<int> clickedColumns;
    header->columnClicked.connect([&clickedColumns](int c) { clickedColumns.push_back(c); });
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
    mouse(wxEVT_LEFT_DOWN, 100);
    EXPECT_TRUE(header->isResizing());
    mouse(wxEVT_MOTION, 130);
    mouse(wxEVT_LEFT_UP, 130);
    EXPECT_FALSE(header->isResizing());
    EXPECT_EQ(header->itemWidth(0), 130);
    EXPECT_EQ(resized.back(), std::make_pair(0, 130));

    // A vetoed begin stops the drag.
    header->Bind(VORN_EVT_HEADER_BEGIN_RESIZE, [](VornWxHeaderEvent& e) { e.Veto(); });
    mouse(wxEVT_LEFT_DOWN, 130);
    mouse(wxEVT_MOTION, 160);
    mouse(wxEVT_LEFT_UP, 160);
    EXPECT_EQ(header->itemWidth(0), 130);

    header->setStretchLastColumn(true);
    const int client = header->GetClientSize().x;
    EXPECT_EQ(header->itemWidth(2), client - 130 - 80);
    header->setColumnWidth(0, 1000);
    header->setStretchLastColumn(true);
    EXPECT_EQ(header->itemWidth(2), 1) << "never below one pixel";
    TitledModel single;
    header->setModel(nullptr);
    header->setModel(&single);
    header->setStretchLastColumn(true);
    EXPECT_EQ(header->itemWidth(0), client);
}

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
    EXPECT_EQ(adapter->size().y, view->GetSize().y + 2 * dpiScalePercent(grid) / 100);

    EXPECT_EQ(adapter->setSortProxy(&sort), view);
    grid->setEditTriggers(EditOnDoubleClick);
    grid->setEditor(new wxTextCtrl(grid->viewport(), wxID_ANY), 0, 0, false);
    ASSERT_NE(grid->editor(), nullptr);
    view->setSortIndicator(0, 1);
    EXPECT_EQ(sort.sortMode(), SortAscending);
    EXPECT_EQ(grid->cellText(0, 0), String("a"));
    EXPECT_EQ(grid->editor(), nullptr) << "a sort request commits the open editor";

    // Widths flow from the header to the grid and back.
    view->setColumnWidth(1, 140);
    EXPECT_FLOAT_EQ(grid->columnAxis()->size(1), 140.0f);
    adapter->setSectionSize(2, 55.7f);
    EXPECT_EQ(view->itemWidth(2), 55);
    adapter->setUniformSectionSize(30.0f);
    EXPECT_EQ(view->itemWidth(0), 30);
    EXPECT_EQ(view->itemWidth(2), 90) << "column i gets (i + 1) times the width";
    adapter->setScrollOffset(25);
    EXPECT_EQ(view->scrollOffset(), -25);
    adapter->setSectionAlignment(1, 1);
    EXPECT_EQ(view->itemAlignment(1), 2);

    // A later model reaches the header through the grid.
    TitledModel other;
    other.columnTitles = {String("only")};
    grid->setModel(&other);
    EXPECT_EQ(view->itemText(0), String("only"));

    adapter->detach();
    EXPECT_EQ(grid->columnHeader(), nullptr);
    grid->setModel(nullptr);
}

TEST_F(HeaderViewTest, ThemedSeparatorAndSortChevron) {
    for (int mode : {gui::wx::App::DarkColourTheme, gui::wx::App::LightColourTheme}) {
        SCOPED_TRACE(mode);
        testing_support::ColourThemeMode theme(mode);
        header->setModel(&model);
        header->setSortIndicatorOnly(1, 1);
        wxBitmap bitmap(300, 24, 24);
        wxMemoryDC dc(bitmap);
        header->paintItems(dc);
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        auto at = [&image](int x, int y) {
            return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        };
        const wxColour separator = themeColour(16), chevron = themeColour(18), background = themeColour(5);
        EXPECT_EQ(at(79, 12), wxColour(separator.Red(), separator.Green(), separator.Blue()));
        EXPECT_EQ(at(60, 20), wxColour(background.Red(), background.Green(), background.Blue()));
        // The up chevron's apex is centred on column 1 at the top.
        const int centre = 80 + 80 / 2;
        // Lines are antialiased: near the pen colour on the apex, background
        // above it and below the arms.
        auto near = [](const wxColour& a, const wxColour& b) {
            return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue()) < 48;
        };
        EXPECT_TRUE(near(at(centre, 1), chevron)) << at(centre, 1).GetAsString() << " " << chevron.GetAsString();
        EXPECT_TRUE(near(at(centre, 1 + 24 / 8 + 3), background));
        EXPECT_TRUE(near(at(centre + 40, 1), background));
        header->setModel(nullptr);
    }
}

}  // namespace
}  // namespace vorn::gui::wx

namespace vorn::gui::wx {
namespace {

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
    std::unique_ptr<wxEvent> cloned(event.Clone());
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
    int column = -2, x = -1, y = -1;
    header->Bind(VORN_EVT_HEADER_RIGHT_CLICK, [&](VornWxHeaderEvent& event) {
        column = event.column;
        x = event.x;
        y = event.y;
        event.Skip();
    });
    mouse(wxEVT_RIGHT_UP, 5, 7);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
}

}  // namespace
}  // namespace vorn::gui::wx

#include "framework/gui/grids/AbstractGrid.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/GridTextLayouts.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PostedWork.h"
#include "framework/testsupport/ScreenPoints.h"
// After ScreenPoints.h, which undoes Xlib's short names that this one defines again.
#include "framework/testsupport/QuickClick.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application; the grid lives in a shown frame under Xvfb.
namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::runPostedDelegates;

class TestGrid : public AbstractGrid {
public:
    using AbstractGrid::AbstractGrid;

    String cellText(int row, int column) override {
        return blankTexts ? String() : String(wxString::Format("R%dC%d", row, column));
    }
    int columnSpan(int row, int column) override {
        const auto it = spans.find({row, column});
        return it != spans.end() ? it->second : AbstractGrid::columnSpan(row, column);
    }
    int cellState(int row, int column) override {
        const auto it = states.find({row, column});
        return AbstractGrid::cellState(row, column) | (it != states.end() ? it->second : 0);
    }
    void drawCell(GridCellRenderInfo& info) override {
        drawn.push_back({info.row, info.column});
        AbstractGrid::drawCell(info);
    }
    void paintArea(wxDC& dc, const wxRect& rect) override {
        areas.push_back(rect);
        AbstractGrid::paintArea(dc, rect);
    }

    std::map<std::pair<int, int>, int> spans;
    std::map<std::pair<int, int>, int> states;
    std::vector<std::pair<int, int>> drawn;
    std::vector<wxRect> areas;
    bool blankTexts = false;
};

class RecordingHeader : public GridHeader {
public:
    wxWindow* window() override { return nullptr; }
    void setModel(Model*) override {}
    int orientation() override { return wxHORIZONTAL; }
    wxSize size() override { return wxSize(0, 0); }
    int count() override { return 3; }
    void setSectionSize(int index, float size) override { sections.push_back({index, size}); }
    void setUniformSectionSize(float) override {}
    void setGeometry(const wxRect&) override {}
    void setScrollOffset(int pos) override { offsets.push_back(pos); }
    void setSectionAlignment(int, int) override {}

    std::vector<std::pair<int, float>> sections;
    std::vector<int> offsets;
};

class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(420, 320));
        grid = new TestGrid(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        grid->setDefaultRowHeight(20.0f);
        grid->setColumnCount(3);
        for (int i = 0; i < 3; ++i) grid->setColWidth(i, 100.0f);
        grid->setRowCount(50);
        // Bound after the grid's own handler, so called before it: the
        // count is up once the paint that follows has run.
        grid->viewport()->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
        frame->Show();
        frame->Layout();
        ASSERT_TRUE(runLoopUntil([this] { return grid->viewport()->GetClientSize().y > 100; }));
        paint();
    }
    // The frame goes at idle time: gone before this fixture, whose paint
    // count its viewport's handler holds.
    void TearDown() override { ASSERT_TRUE(vorn::testing_support::destroyAndWait(frame)); }

    // Paints the viewport now and returns once the toolkit's paint has run.
    void paint() {
        grid->drawn.clear();
        grid->areas.clear();
        const int before = paints;
        grid->viewport()->Refresh();
        grid->viewport()->Update();
        ASSERT_TRUE(runLoopUntil([&] { return paints > before; }, std::chrono::seconds(30))) << "the viewport paints";
    }
    // Waits for the layout to be done. The toolkit's scroll bars take their
    // room some time after they show (overlay bars give it back): the grid's
    // client area is final once it has stayed the same a while, and the
    // viewport, laid out again by a scroll, fills it.
    void settle() {
        wxSize area;
        auto since = std::chrono::steady_clock::now();
        ASSERT_TRUE(runLoopUntil([&] {
            const auto now = std::chrono::steady_clock::now();
            if (grid->GetClientSize() != area) {
                area = grid->GetClientSize();
                since = now;
            }
            return now - since > std::chrono::milliseconds(250);
        }));
        int x = 0, y = 0;
        grid->scrollPosition(x, y);
        grid->scrollTo(x, y + 20);
        paint();
        grid->scrollTo(x, y);
        paint();
        ASSERT_TRUE(runLoopUntil([&] { return grid->viewport()->GetClientSize() == grid->GetClientSize(); }))
            << "the viewport fills the grid";
    }
    wxColour pixel(int contentX, int contentY) {
        int x = 0, y = 0;
        grid->scrollPosition(x, y);
        const wxImage image = grid->backingBitmap().ConvertToImage();
        const int px = contentX - x, py = contentY - y;
        return wxColour(image.GetRed(px, py), image.GetGreen(px, py), image.GetBlue(px, py));
    }
    // A point of the cell clear of its text.
    wxPoint blankPoint(int row, int column) {
        const wxRect r = grid->cellRect(row, column);
        return wxPoint(r.x + r.width - 6, r.y + r.height / 2);
    }

    wxFrame* frame = nullptr;
    TestGrid* grid = nullptr;
    int paints = 0;
};

TEST_F(GridFixture, CellRectanglesAndHitTestsOverSpans) {
    EXPECT_EQ(grid->cellRect(1, 1), wxRect(100, 20, 99, 19)) << "no trailing grid line";
    grid->spans[{2, 0}] = 2;
    grid->spans[{2, 1}] = 0;
    EXPECT_EQ(grid->cellRect(2, 0), wxRect(0, 40, 199, 19));
    struct Case { int x, y, row, column; } cases[] = {
        {150, 45, 2, 0}, {150, 25, 1, 1}, {250, 45, 2, 2}, {-1, 5, 0, -1}, {1000, 5, 0, 3}, {5, 5000, 50, 0}};
    for (const auto& c : cases) {
        int row = 0, column = 0;
        grid->hitTest(c.x, c.y, &row, &column);
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
    }
}

TEST_F(GridFixture, ColumnWidthsClampEmitAndReachTheHeaderLater) {
    auto* header = new RecordingHeader;
    grid->setColumnHeader(header);
    std::vector<int> resized;
    grid->columnResized.connect([&resized](int column, int) { resized.push_back(column); });

    header->sections.clear();
    grid->setColWidth(0, 3.0f);
    EXPECT_FLOAT_EQ(grid->columnAxis()->size(0), 10.0f);
    EXPECT_EQ(resized, std::vector<int>{0});
    const size_t direct = header->sections.size();
    ASSERT_TRUE(runPostedDelegates());
    EXPECT_GT(header->sections.size(), direct) << "the posted push ran";

    header->sections.clear();
    grid->setColWidth(1, 100.00001f);
    ASSERT_TRUE(runPostedDelegates());
    EXPECT_EQ(resized.size(), 1u) << "no change, no signal";
    EXPECT_TRUE(header->sections.empty()) << "and nothing posted";

    // A grid destroyed before the posted push runs is left alone.
    grid->setColWidth(2, 50.0f);
    grid->Destroy();
    grid = nullptr;
    EXPECT_TRUE(runPostedDelegates());
}

TEST_F(GridFixture, StretchColumnTakesTheRestAndHeaderResizesGoToTheLast) {
    const int width = grid->viewport()->GetClientSize().x;
    grid->setStretchColumn(-2);
    EXPECT_FLOAT_EQ(grid->columnAxis()->size(2), float(width - 1 - 202));

    // Resizing the last column when it is the stretch column changes nothing.
    grid->resizeColumnFromHeader(2, 40.0f);
    EXPECT_FLOAT_EQ(grid->columnAxis()->size(2), float(width - 1 - 202));

    grid->setStretchColumn(0);
    const float first = grid->columnAxis()->size(0);
    const float last = grid->columnAxis()->size(2);
    grid->resizeColumnFromHeader(0, first + 30.0f);
    EXPECT_FLOAT_EQ(grid->columnAxis()->size(2), last - 30.0f);
    EXPECT_FLOAT_EQ(grid->columnAxis()->size(0), first + 30.0f) << "refitted";
}

TEST_F(GridFixture, EnsureVisibleScrollsOnlyWhenNeeded) {
    std::vector<std::pair<int, int>> scrolls;
    grid->scrolled.connect([&scrolls](int x, int y) { scrolls.push_back({x, y}); });
    grid->ensureVisible(2, 0);
    EXPECT_TRUE(scrolls.empty());
    grid->ensureVisible(40, 0);
    EXPECT_TRUE(grid->isCellVisible(40, 0));
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_GT(scrolls[0].second, 0);
    const wxRect visible = grid->visibleCellRect(40, 0);
    EXPECT_EQ(visible.height, 19) << "the whole row is in view";
    grid->ensureVisible(0, 0);
    int x = -1, y = -1;
    grid->scrollPosition(x, y);
    EXPECT_EQ(y, 0);
    grid->scrollToBottom();
    EXPECT_TRUE(grid->isScrolledToBottom());
}

TEST_F(GridFixture, StateColoursAtCellCentres) {
    const wxColour window = themeColour(5), highlight = themeColour(13);
    grid->states[{1, 0}] = kCellSelected;
    grid->states[{2, 0}] = kCellHot;
    grid->setAlternateRows(true);
    paint();
    const wxColour alternate = blendColours(window, highlight, 0.05);
    struct Case { int row; wxColour colour; const char* what; } cases[] = {
        {0, window, "plain"},
        {1, blendColours(window, highlight, 0.5), "selected, unfocused: half mix"},
        {2, blendColours(window, highlight, 0.5), "hot on an even row"},
        {3, alternate, "odd row"},
    };
    for (const auto& c : cases) {
        const wxPoint p = blankPoint(c.row, 0);
        EXPECT_EQ(pixel(p.x, p.y), c.colour) << c.what;
    }
    EXPECT_EQ(pixel(99, 5), blendThemeColours(5, 8, 0.1)) << "vertical grid line";
    EXPECT_EQ(pixel(50, 19), blendThemeColours(5, 8, 0.1)) << "horizontal grid line";

    grid->setDimSelectionUnfocused(false);
    paint();
    EXPECT_EQ(pixel(blankPoint(1, 0).x, blankPoint(1, 0).y), highlight);
    grid->setDimSelectionUnfocused(true);
    grid->setHideSelectionUnfocused(true);
    grid->refresh();
    paint();
    EXPECT_EQ(pixel(blankPoint(1, 0).x, blankPoint(1, 0).y), window);

    grid->setGreyed(true);
    paint();
    EXPECT_EQ(pixel(blankPoint(0, 0).x, blankPoint(0, 0).y), themeColour(15));
}

TEST_F(GridFixture, CellColourRulesForDisabledAndHotSelections) {
    wxMemoryDC dc;
    const wxColour window = themeColour(5), highlight = themeColour(13);
    const wxColour halfSelected = blendColours(window, highlight, 0.5);
    struct Case { int row, flags; wxColour background, text; } cases[] = {
        {0, kCellDisabled, window, themeColour(17)},
        {0, kCellSelected | kCellHot, blendColours(halfSelected, window, 0.5), themeColour(14)},
        {0, kCellSelected | kCellDisabled, halfSelected, blendThemeColours(17, 14, 0.05)},
    };
    for (const auto& c : cases) {
        GridCellRenderInfo info(grid, &dc, wxRect(), c.row, 0, c.flags);
        wxColour background, text;
        grid->cellColours(info, &background, &text);
        EXPECT_EQ(background, c.background) << c.flags;
        EXPECT_EQ(text, c.text) << c.flags;
        EXPECT_EQ(background.Alpha(), 255);
    }
}

TEST_F(GridFixture, SmallScrollsPaintOnlyTheUncoveredStrip) {
    const wxSize client = grid->viewport()->GetClientSize();
    grid->refresh();
    paint();
    ASSERT_FALSE(grid->areas.empty());
    EXPECT_EQ(grid->areas.front(), wxRect(0, 0, client.x + 1, client.y + 1)) << "first paint is full";

    grid->scrollTo(0, 40);
    paint();
    ASSERT_EQ(grid->areas.size(), 1u);
    EXPECT_EQ(grid->areas[0], wxRect(0, 40 + client.y - 40, client.x, 40));
    for (const auto& cell : grid->drawn) EXPECT_GE(cell.first, (client.y - 1) / 20) << "only rows of the strip";
    const wxPoint p = blankPoint(5, 0);
    EXPECT_EQ(pixel(p.x, p.y), themeColour(5)) << "shifted content stays in place";

    grid->scrollTo(0, 600);
    paint();
    ASSERT_FALSE(grid->areas.empty());
    EXPECT_EQ(grid->areas[0], wxRect(0, 600, client.x + 1, client.y + 1)) << "a long jump repaints everything";
}

// What a run of scroll steps leaves in the backing bitmap is what one full
// repaint at the same place paints, pixel for pixel, with the text cache on
// and through the toolkit, and the two full repaints agree: texts,
// alternate rows, a selected and a hot cell, both scroll directions and
// steps of every size.
TEST_F(GridFixture, ScrolledPaintsEqualAFullRepaint) {
    grid->setColumnCount(8);
    for (int i = 0; i < 8; ++i) grid->setColWidth(i, 90.0f);
    grid->setRowCount(400);
    grid->setAlternateRows(true);
    grid->setDimSelectionUnfocused(false);
    grid->states[{12, 2}] = kCellSelected;
    grid->states[{30, 1}] = kCellHot;
    grid->states[{31, 4}] = kCellSelected | kCellHot;
    // The new widths reach the header by posted work, which lays the grid
    // out again: that has run before anything is compared.
    ASSERT_TRUE(runPostedDelegates());
    settle();
    const wxSize client = grid->viewport()->GetClientSize();
    const auto shown = [&] { return grid->backingBitmap().ConvertToImage().GetSubImage(wxRect(wxPoint(), client)); };
    struct Step { int x, y; } steps[] = {{0, 20}, {0, 40}, {0, 33}, {0, 33 + client.y - 20}, {0, 20}, {45, 20},
                                         {45, 260}, {3, 255}, {130, 240}, {0, 0}, {0, 1000}, {0, 1000 - client.y + 7}};
    std::vector<wxImage> fullRepaints[2];
    for (const bool cached : {true, false}) {
        GridTextLayouts::shared().setEnabled(cached);
        // The grid's text cache changed: a full paint starts each run.
        grid->scrollTo(0, 20);
        paint();
        grid->scrollTo(0, 0);
        grid->refresh();
        paint();
        for (const Step& step : steps) {
            grid->scrollTo(step.x, step.y);
            paint();
            const wxImage scrolled = shown();
            grid->refresh();
            paint();
            const wxImage full = shown();
            fullRepaints[cached].push_back(full);
            ASSERT_EQ(grid->viewport()->GetClientSize(), client) << "the layout stays as it was";
            EXPECT_TRUE(scrolled.IsOk() && full.IsOk() &&
                        std::equal(full.GetData(), full.GetData() + client.x * client.y * 3, scrolled.GetData()))
                << "at " << step.x << "," << step.y << (cached ? " cached" : " through the toolkit");
        }
    }
    GridTextLayouts::shared().setEnabled(true);
    // The cached texts (drawn again from their glyphs or masks) give the
    // toolkit's picture.
    ASSERT_EQ(fullRepaints[0].size(), fullRepaints[1].size());
    for (std::size_t i = 0; i < fullRepaints[0].size(); ++i) {
        const wxImage& toolkit = fullRepaints[0][i];
        const wxImage& cached = fullRepaints[1][i];
        EXPECT_TRUE(std::equal(toolkit.GetData(), toolkit.GetData() + client.x * client.y * 3, cached.GetData()))
            << "step " << i;
    }
}

// A scroll painted in the same paint as a growth of the viewport, both
// ways at once, as when the toolkit's scroll bars give their room back and
// the next scroll lays the viewport out again: the strip the scroll
// uncovers, the one the growth brings and what lies between them are
// painted, as one full repaint paints them.
TEST_F(GridFixture, AScrollRightAfterTheViewportGrewEqualsAFullRepaint) {
    grid->setColumnCount(8);
    for (int i = 0; i < 8; ++i) grid->setColWidth(i, 90.0f);
    ASSERT_TRUE(runPostedDelegates());
    settle();
    const wxSize client = grid->viewport()->GetClientSize();
    // The viewport short of its place, painted so.
    grid->viewport()->SetSize(client - wxSize(30, 30));
    grid->refresh();
    paint();
    ASSERT_EQ(grid->viewport()->GetClientSize(), client - wxSize(30, 30));
    // The scroll lays the grid out: the viewport takes its place again.
    grid->scrollTo(20, 40);
    ASSERT_EQ(grid->viewport()->GetClientSize(), client);
    paint();
    const wxImage scrolled = grid->backingBitmap().ConvertToImage().GetSubImage(wxRect(wxPoint(), client));
    grid->refresh();
    paint();
    ASSERT_EQ(grid->viewport()->GetClientSize(), client);
    const wxImage full = grid->backingBitmap().ConvertToImage().GetSubImage(wxRect(wxPoint(), client));
    ASSERT_TRUE(scrolled.IsOk() && full.IsOk());
    int differing = -1;
    for (int y = 0; y < client.y && differing < 0; ++y)
        if (!std::equal(full.GetData() + y * client.x * 3, full.GetData() + (y + 1) * client.x * 3,
                        scrolled.GetData() + y * client.x * 3))
            differing = y;
    EXPECT_EQ(differing, -1) << "the first row of pixels that differs, of " << client.y;
}

TEST_F(GridFixture, SingleInvalidCellsAndFreezing) {
    ModelSelection cells;
    cells.add(ModelIndex(3, 1));
    grid->refreshCells(cells);
    paint();
    EXPECT_EQ(grid->drawn, (std::vector<std::pair<int, int>>{{3, 1}}));

    grid->freeze(true);
    EXPECT_TRUE(grid->isFrozen());
    grid->states[{0, 0}] = kCellSelected;
    grid->refresh();
    paint();
    EXPECT_TRUE(grid->drawn.empty());
    EXPECT_TRUE(grid->areas.empty());
    EXPECT_EQ(pixel(blankPoint(0, 0).x, blankPoint(0, 0).y), themeColour(5)) << "old content stays";
    grid->freeze(false);
    grid->refresh();
    paint();
    EXPECT_FALSE(grid->drawn.empty());
}

// Cells without text against a reference drawn here: backgrounds, the
// selected cell and one-pixel grid lines at the trailing edges.
TEST_F(GridFixture, BlankCellsMatchAReferenceImage) {
    grid->blankTexts = true;
    grid->states[{1, 1}] = kCellSelected;
    grid->setDimSelectionUnfocused(false);
    paint();
    const wxColour window = themeColour(5), line = blendThemeColours(5, 8, 0.1), highlight = themeColour(13);
    wxImage reference(200, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            wxColour c = window;
            if (x >= 100 && x < 199 && y >= 20 && y < 39) c = highlight;
            if (x % 100 == 99 || y % 20 == 19) c = line;
            reference.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    const wxImage painted = grid->backingBitmap().ConvertToImage().GetSubImage(wxRect(0, 0, 200, 60));
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (painted.GetRed(x, y) != reference.GetRed(x, y) || painted.GetGreen(x, y) != reference.GetGreen(x, y) ||
                painted.GetBlue(x, y) != reference.GetBlue(x, y))
                ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(GridFixture, EmptyGridPaintsOnlyBackground) {
    grid->setRowCount(0);
    paint();
    EXPECT_TRUE(grid->drawn.empty());
    EXPECT_EQ(pixel(99, 5), themeColour(5)) << "no grid lines without rows";
}

// A font reaches the grid and its viewport and sets the row height; the
// same font object handed again changes nothing, and a font changed since
// (even through the same variable) applies again.
TEST_F(GridFixture, FontsReachTheViewportAndTheSameFontAgainChangesNothing) {
    grid->setAutoRowHeight(true);
    const wxFont original = grid->GetFont();
    wxFont larger = original.Scaled(2.0f);
    const auto rowHeight = [this] { return int(grid->rowAxis()->size(0)); };
    const auto holds = [this](const wxFont& font) {
        return grid->GetFont() == font && grid->viewport()->GetFont() == font;
    };

    EXPECT_TRUE(grid->SetFont(larger));
    EXPECT_TRUE(holds(larger));
    const int largerHeight = rowHeight();
    EXPECT_EQ(largerHeight, grid->GetCharHeight() + 4);

    EXPECT_FALSE(grid->SetFont(larger));
    EXPECT_TRUE(holds(larger));
    EXPECT_EQ(rowHeight(), largerHeight);
    // Equal in value, another object: still no change.
    EXPECT_FALSE(grid->SetFont(wxFont(larger.GetNativeFontInfoDesc())));
    EXPECT_TRUE(holds(larger));

    larger.SetFractionalPointSize(original.GetFractionalPointSize() * 3);
    EXPECT_TRUE(grid->SetFont(larger));
    EXPECT_TRUE(holds(larger));
    EXPECT_GT(rowHeight(), largerHeight);

    EXPECT_TRUE(grid->SetFont(original));
    EXPECT_TRUE(holds(original));
    EXPECT_LT(rowHeight(), largerHeight);
}

TEST_F(GridFixture, DefaultRendererMeasuresAndPlacesCheckBoxes) {
    wxBitmap bitmap(200, 40, 32);
    wxMemoryDC dc(bitmap);
    dc.SetFont(grid->GetFont());
    IGridCellRenderer* renderer = grid->defaultRenderer();
    GridCellRenderInfo info(grid, &dc, wxRect(10, 10, 100, 20), 0, 0, 0);
    info.text = "some text";
    const wxSize text = dc.GetTextExtent(info.text);
    const int m = dpiScalePercent(grid) * 5 / 100;
    EXPECT_EQ(renderer->preferredWidth(info), text.x + 2 * (2 + m));
    EXPECT_EQ(renderer->textExtent(info), wxSize(text.x + 4, text.y + 4));
    EXPECT_EQ(renderer->preferredHeight(grid), grid->GetCharHeight() + 4);

    const wxSize box = checkBoxSize(grid);
    const wxRect left = renderer->checkBoxRect(wxRect(10, 10, 100, 20), 0, grid);
    EXPECT_EQ(left.x, 10 + m);
    EXPECT_EQ(left.GetSize(), box);
    const wxRect centred = renderer->checkBoxRect(wxRect(10, 10, 100, 20), 1, grid);
    EXPECT_EQ(centred.x, 10 + (100 - box.x) / 2);

    // A checkable cell moves its content right by the box and two margins.
    GridCellRenderInfo checkable(grid, &dc, wxRect(10, 10, 100, 20), 0, 0, kCellCheckable | kCellChecked);
    renderer->prepare(checkable);
    renderer->renderSteps(checkable, kStepDeflate | kStepBackground);
    EXPECT_EQ(checkable.contentRect.x, 10 + 2 + box.x + 2 * m);
    EXPECT_EQ(checkable.cellRect, left);

    try {
        renderer->drawDefault(info);
        FAIL() << "drawDefault must throw";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), String(wxS("IGridCellRenderer::drawDefault not overridden")));
    }
}

TEST_F(GridFixture, AlignmentsPlaceTheTextAndEllipsisShortensIt) {
    wxBitmap bitmap(300, 60, 32);
    wxMemoryDC dc(bitmap);
    dc.SetFont(grid->GetFont());
    const String wide(wxS("a text far wider than its forty-pixel cell"));
    const wxSize extent = dc.GetTextExtent(wide);
    struct Case { int h, v; bool ellipsis; int left, top, width; } cases[] = {
        // cell (100, 10, 44, 30), content after margins (102, 12, 40, 26)
        {2, 0, false, 102 + 39 - extent.x, 12, extent.x},  // overflows to the left
        {1, 1, false, 102 + (40 - extent.x) / 2, 12 + (26 - extent.y) / 2, extent.x},
        {0, 2, false, 102, 12 + 25 - extent.y, 40},
    };
    for (const auto& c : cases) {
        grid->setDefaultAlignment(c.h);
        grid->setVerticalAlignment(c.v);
        grid->setEllipsize(c.ellipsis);
        GridCellRenderInfo info(grid, &dc, wxRect(100, 10, 44, 30), 0, 0, 0);
        info.text = wide;
        grid->defaultRenderer()->renderSteps(info, kStepDeflate | kStepText);
        EXPECT_EQ(info.contentRect.x, c.left) << c.h << "," << c.v;
        EXPECT_EQ(info.contentRect.y, c.top) << c.h << "," << c.v;
        EXPECT_EQ(info.contentRect.width, c.width) << c.h << "," << c.v;
    }
    grid->setDefaultAlignment(2);
    grid->setVerticalAlignment(0);
    grid->setEllipsize(true);
    GridCellRenderInfo info(grid, &dc, wxRect(100, 10, 44, 30), 0, 0, 0);
    info.text = wide;
    grid->defaultRenderer()->renderSteps(info, kStepDeflate | kStepText);
    EXPECT_GE(info.contentRect.x, 102) << "shortened to fit";
    EXPECT_LE(info.contentRect.GetRight(), 141);
}

// The real wheel over grids of a few rows and of many: a notch scrolls
// three rows, or as many as show whole where fewer do, so that on the way
// down and back up every row is once whole in sight.
TEST(GridWheel, EveryRowComesWholeIntoSightNotchByNotchDownAndUp) {
    struct Case {
        int height;
        int perNotch;
    };
    for (const Case& c : {Case{58, 2}, Case{30, 1}, Case{206, 3}}) {
        SCOPED_TRACE(testing::Message() << "a grid " << c.height << " px high");
        auto* frame = new wxFrame(nullptr, wxID_ANY, "grid wheel", wxDefaultPosition, wxSize(360, 400));
        auto* grid = new TestGrid(frame);
        grid->setDefaultRowHeight(20.0f);
        grid->setColumnCount(3);
        for (int i = 0; i < 3; ++i) grid->setColWidth(i, 80.0f);
        grid->setRowCount(20);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 0, wxEXPAND);
        sizer->AddStretchSpacer();
        frame->SetSizer(sizer);
        frame->Show();
        wxWindow* port = grid->viewport();
        // The bars take their room after they show: the viewport's height is
        // set until it has the one asked for.
        ASSERT_TRUE(runLoopUntil([&] {
            if (port->GetClientSize().y != c.height) {
                const int extra = grid->GetSize().y - port->GetClientSize().y;
                grid->SetMinSize(wxSize(-1, c.height + extra));
                grid->SetMaxSize(wxSize(-1, c.height + extra));
                frame->Layout();
            }
            return port->GetClientSize().y == c.height && vorn::testing_support::placedOnScreen(port);
        }, std::chrono::seconds(30))) << "the viewport shows " << port->GetClientSize().y;
        const auto top = [&] {
            int x = 0, y = 0;
            grid->GetViewStart(&x, &y);
            return y;
        };
        std::vector<bool> seen(20, false);
        const auto look = [&] {
            for (int row = 0; row < 20; ++row) {
                const wxRect cell = grid->clientCellRect(row, 0);
                if (cell.y >= 0 && cell.GetBottom() < c.height) seen[row] = true;
            }
        };
        ASSERT_TRUE(vorn::testing_support::pointerTo(port, wxPoint(40, c.height / 2)));
        look();
        for (const unsigned button : {5u, 4u}) {
            const auto atEnd = [&] {
                return button == 5u ? top() >= grid->GetScrollRange(wxVERTICAL) - grid->GetScrollThumb(wxVERTICAL)
                                    : top() == 0;
            };
            for (int notch = 0; !atEnd() && notch < 40; ++notch) {
                const int before = top();
                ASSERT_TRUE(vorn::testing_support::quickClick(button));
                ASSERT_TRUE(runLoopUntil([&] { return top() != before; }, std::chrono::seconds(30)))
                    << "notch " << notch << " scrolls";
                // A notch stops short only where the grid ends.
                if (!atEnd()) {
                    EXPECT_EQ(std::abs(top() - before), c.perNotch) << "notch " << notch;
                }
                look();
            }
            EXPECT_TRUE(atEnd());
        }
        for (int row = 0; row < 20; ++row) EXPECT_TRUE(seen[row]) << "row " << row << " showed whole";
        ASSERT_TRUE(vorn::testing_support::destroyAndWait(frame));
    }
}

TEST(GridCellRenderer, BoldFontsComeFromTheCache) {
    const wxFont font = *wxNORMAL_FONT;
    const wxFont bold = boldFontOf(font);
    EXPECT_EQ(bold.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_TRUE(boldFontOf(font).IsSameAs(bold)) << "the cached font is handed out again";
    RCPtr<IGridCellRenderer> held(new DefaultGridCellRenderer);
    EXPECT_EQ(static_cast<GridCellRenderer*>(held.get())->refCount(), 1);
}

}  // namespace
}  // namespace vorn::gui::wx

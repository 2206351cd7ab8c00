// Bitmap cell renderers: where the bitmap and the text land in a rendered
// cell (left, right, beside a check box), the model's icons by role, the
// preferred sizes and the content rectangle left for in-place editors.
#include "framework/gui/grids/BitmapGridCellRenderer.h"

#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/grids/AbstractGrid.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/renderer.h>

#include <memory>

namespace vorn::gui::wx {
namespace {

// A single flat colour, so that the bitmap can be found again in a rendered cell by exact pixel
// comparison.
wxBitmap solid(const wxColour& colour, int width, int height) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// Rows 1 and 2 are shown expanded.
class IconModel : public StandardItemModel {
public:
    bool isExpanded(const ModelIndex& index) const override { return index.row() == 1 || index.row() == 2; }
};

// Takes both the cell texts and the model from shown, which it does not own. Setting shown to null
// leaves a grid without model or texts.
class IconGrid : public AbstractGrid {
public:
    IconGrid(wxWindow* parent, Model* model) : AbstractGrid(parent), shown(model) {}
    String cellText(int row, int column) override { return shown ? shown->text(ModelIndex(row, column), DisplayRole) : String(); }
    Model* model() override { return shown; }
    Model* shown;
};

// Renders single cells of a five-row model into an off-screen bitmap and reads the pixels back.
// Red and blue are kept for the bitmaps, so whatever is neither of them nor the background counts
// as text.
class BitmapGridCellRendererTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 120, kHeight = 24;

    void SetUp() override {
        const wxColour red(255, 0, 0), blue(0, 0, 255);
        // Appends one row. The text is the same in each, so text positions can be compared between
        // rows, and the order of the calls matters because the cases and isExpanded go by row
        // number.
        auto add = [this](std::map<int, Variant> values) {
            StandardModelItemPtr item(new StandardModelItem(String("Wg"), 7));
            for (auto& [role, value] : values) item->setValue(role, value);
            model.insert(model.rowCount(vorn::rootIndex()), item);
        };
        add({{IconRole, Variant(solid(red, 10, 10))}});                                              // 0
        add({{IconRole, Variant(solid(red, 10, 10))}, {ExpandedIconRole, Variant(solid(blue, 10, 10))}});  // 1
        add({{IconRole, Variant(solid(red, 10, 10))}});               // 2: expanded, no role 11
        add({{IconRole, Variant(Icon(solid(blue, 10, 10)))}});       // 3: an icon
        add({{IconRole, Variant(String("not a picture"))}});          // 4
        frame = new wxFrame(nullptr, wxID_ANY, "bitmap cells", wxDefaultPosition, wxSize(300, 200));
        grid = new IconGrid(frame, &model);
        frame->Show();
        canvas = wxBitmap(kWidth, kHeight, 24);
    }
    void TearDown() override { frame->Destroy(); }

    // Draws one cell over the whole canvas and returns a copy of its pixels. It also stores the
    // cell's background colour, which textLeft reads, so textLeft has to be used with an image
    // whose background matches the latest render.
    wxImage render(IGridCellRenderer& renderer, int row, int flags = 0) {
        wxMemoryDC dc(canvas);
        dc.SetFont(grid->GetFont());
        // Green that a renderer leaves unpainted is taken for ink by textLeft, unless green is the
        // cell's background.
        dc.SetBackground(*wxGREEN_BRUSH);
        dc.Clear();
        GridCellRenderInfo info(grid, &dc, wxRect(0, 0, kWidth, kHeight), row, 0, flags);
        renderer.render(info);
        // The bitmap has to leave the device context before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        background = info.backgroundColour;
        return canvas.ConvertToImage();
    }
    static wxColour at(const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    // The leftmost and rightmost columns holding the colour.
    static std::pair<int, int> span(const wxImage& image, const wxColour& colour) {
        // Both stay -1 when the colour does not occur, which the tests use as the sign that no
        // bitmap was drawn.
        int first = -1, last = -1;
        for (int x = 0; x < image.GetWidth(); ++x)
            for (int y = 0; y < image.GetHeight(); ++y)
                if (at(image, x, y) == colour) {
                    if (first < 0) first = x;
                    last = x;
                    // One hit settles the column; this leaves only the inner loop.
                    break;
                }
        return {first, last};
    }
    // The leftmost column with text ink: neither the background nor a bitmap colour.
    int textLeft(const wxImage& image, int fromX = 0) const {
        // Goes column by column, so the first hit is the leftmost ink at any height. Smoothed
        // glyph edges count too, as they differ from the background. A caller passes fromX to
        // begin behind a bitmap.
        for (int x = fromX; x < image.GetWidth(); ++x)
            for (int y = 0; y < image.GetHeight(); ++y) {
                const wxColour c = at(image, x, y);
                if (c != background && c != wxColour(255, 0, 0) && c != wxColour(0, 0, 255)) return x;
            }
        return -1;
    }

    IconModel model;
    wxFrame* frame = nullptr;
    IconGrid* grid = nullptr;
    wxBitmap canvas;
    wxColour background;
};

TEST_F(BitmapGridCellRendererTest, BitmapAtTheLeftOrRightAndTheTextBeside) {
    // 16 is the width of the bitmap column, which the sizes count. Drawing goes by the bitmap's
    // real width of 10 pixels, as the text position below shows.
    RCPtr<BitmapGridCellRenderer> renderer(new BitmapGridCellRenderer(16));
    // Margins 2: R = (2, 2, 116, 20); the 10-pixel bitmap is centred in R's height.
    const wxImage left = render(*renderer, 0);
    EXPECT_EQ(span(left, *wxRED), std::make_pair(2, 11));
    // The first red row is 2 + (20 - 10) / 2 = 7, and the row above it must not be red yet.
    EXPECT_EQ(at(left, 5, 2 + (20 - 10) / 2), *wxRED);
    EXPECT_NE(at(left, 5, 2 + (20 - 10) / 2 - 1), *wxRED);
    // The search begins at 12, just behind the last red column 11.
    const int textAfterBitmap = textLeft(left, 12);
    EXPECT_GE(textAfterBitmap, 2 + 2 + 10);  // R.x grew by margin + bitmap width
    // The 2 extra pixels allow for the blank space in front of the first glyph.
    EXPECT_LE(textAfterBitmap, 2 + 2 + 10 + 2);

    renderer->setBitmapAtRight(true);
    // The bitmap now covers the columns 105 to 114.
    const wxImage right = render(*renderer, 0);
    // Left edge at R.x + R.width - margin - width - 1.
    EXPECT_EQ(span(right, *wxRED), std::make_pair(2 + 116 - 2 - 10 - 1, 2 + 116 - 2 - 10 - 1 + 9));
    EXPECT_LE(textLeft(right), 3);  // the text is not moved

    // Nothing to draw: the text at R.x, as without a bitmap column.
    renderer->setBitmapAtRight(false);
    // Row 4 holds a text under the icon role, which yields no bitmap.
    const wxImage none = render(*renderer, 4);
    EXPECT_EQ(span(none, *wxRED).first, -1);
    EXPECT_EQ(span(none, *wxBLUE).first, -1);
    EXPECT_LE(textLeft(none), 3);
}

TEST_F(BitmapGridCellRendererTest, ACheckBoxMovesBothTheTextAndALeftBitmap) {
    RCPtr<BitmapGridCellRenderer> renderer(new BitmapGridCellRenderer(16));
    const wxImage plain = render(*renderer, 0);
    const wxImage checkable = render(*renderer, 0, kCellCheckable);
    const int shift = span(checkable, *wxRED).first - span(plain, *wxRED).first;
    // The shift is measured rather than fixed, since the size of the check box depends on the
    // platform and the window.
    EXPECT_GE(shift, checkBoxSize(grid).x);
    // The text is searched behind the bitmap in both images. It has to move by the same amount as
    // the bitmap, so the gap between them stays the same.
    EXPECT_EQ(textLeft(checkable, span(checkable, *wxRED).second + 1),
              textLeft(plain, span(plain, *wxRED).second + 1) + shift);
}

TEST_F(BitmapGridCellRendererTest, ModelIconsComeFromRolesTenAndEleven) {
    struct Case {
        int row;
        wxColour expected;  // invalid: no bitmap
        const char* why;
    };
    const Case cases[] = {
        {0, *wxRED, "role 10"},
        {1, *wxBLUE, "expanded: role 11"},
        {2, *wxRED, "expanded without role 11: role 10"},
        {3, *wxBLUE, "an Icon value gives its bitmap"},
        {4, wxColour(), "a text is no picture"},
    };
    RCPtr<BitmapGridCellRenderer> renderer(new BitmapGridCellRenderer(16));
    for (const Case& c : cases) {
        const wxImage image = render(*renderer, c.row);
        if (c.expected.IsOk()) {
            // The point lies inside the bitmap, which covers the columns 2 to 11 and the rows 7 to
            // 16.
            EXPECT_EQ(at(image, 6, 12), c.expected) << c.why;
        } else {
            EXPECT_EQ(span(image, *wxRED).first, -1) << c.why;
            EXPECT_EQ(span(image, *wxBLUE).first, -1) << c.why;
        }
    }
    // Without a model there is no bitmap.
    grid->shown = nullptr;
    // No device context is needed, as the bitmap is only looked up and not drawn.
    GridCellRenderInfo info(grid, nullptr, wxRect(0, 0, 10, 10), 0, 0, 0);
    EXPECT_FALSE(BitmapGridCellRenderer::modelBitmap(info).IsOk());
}

TEST_F(BitmapGridCellRendererTest, PreferredSizesCountTheBitmapColumn) {
    // The provider is given the address of this variable, so assigning to it changes what the
    // renderer gets on its next request. It has to outlive the renderer's use.
    wxBitmap provided;
    // The lambda captures nothing; its state arrives through the object pointer.
    auto provide = [](void* object, GridCellRenderInfo&, wxBitmap& out) { out = *static_cast<wxBitmap*>(object); };
    RCPtr<BitmapGridCellRenderer> renderer(new BitmapGridCellRenderer(BitmapGridCellRenderer::Provider{&provided, provide}));
    renderer->setBitmapBox(wxSize(16, 16));
    RCPtr<BasicGridCellRenderer> text(new BasicGridCellRenderer);
    wxMemoryDC dc(canvas);
    dc.SetFont(grid->GetFont());
    GridCellRenderInfo info(grid, &dc, wxRect(0, 0, kWidth, kHeight), 0, 0, 0);
    renderer->prepare(info);
    // The width of the text alone serves as the base, which keeps the checks independent of the
    // font.
    const int policyWidth = text->preferredWidth(info);
    struct Case {
        int bitmapWidth;  // 0: none
        int extra;
    };
    // The column takes the larger of the box and the bitmap: 24 beats 16, 12 is raised to 16, and
    // without a bitmap the 16 stay reserved so that texts line up.
    for (const Case& c : {Case{24, 24}, Case{12, 16}, Case{16, 16}, Case{0, 16}}) {
        provided = c.bitmapWidth ? solid(*wxRED, c.bitmapWidth, 8) : wxBitmap();
        EXPECT_EQ(renderer->preferredWidth(info), policyWidth + c.extra) << c.bitmapWidth;
    }
    // The given-bitmap renderer counts the column alone.
    RCPtr<AbstractBitmapGridCellRenderer> plain(new AbstractBitmapGridCellRenderer(16));
    // Nothing has been handed to this renderer yet, so the 16 is its column width and not a
    // bitmap's.
    EXPECT_EQ(plain->preferredWidth(info), policyWidth + 16);
    // Height: at least the bitmap column's size.
    EXPECT_EQ(plain->preferredHeight(grid), std::max(text->preferredHeight(grid), 16));
    // A box higher than the text decides the height by itself.
    plain->setBitmapBox(wxSize(16, 60));
    EXPECT_EQ(plain->preferredHeight(grid), 60);
    // The text extent widened for the stored bitmap.
    const wxSize textOnly = text->textExtent(info);
    // Before the first renderBitmap there is no stored bitmap, and the extent is that of the text.
    EXPECT_EQ(plain->textExtent(info), textOnly);
    // Drawing leaves the bitmap stored in the renderer, and the next extent includes it: its width
    // of 10 plus a margin of 2, and its height of 40, which exceeds the text's.
    plain->renderBitmap(info, solid(*wxRED, 10, 40));
    EXPECT_EQ(plain->textExtent(info), wxSize(textOnly.x + 10 + 2, 40));
}

TEST_F(BitmapGridCellRendererTest, ContentRectangleLeavesTheBitmapColumnAndInsets) {
    RCPtr<BitmapGridCellRenderer> renderer(new BitmapGridCellRenderer(16));
    GridCellRenderInfo info(grid, nullptr, wxRect(10, 20, 100, 24), 0, 0, 0);
    // The column of 16 comes off the left side: x is 10 + 16 = 26 and the width 100 - 16 = 84.
    EXPECT_EQ(renderer->contentRect(info), wxRect(26, 20, 84, 24));
    renderer->setInsets(0, 2, 2, 1);
    // The insets apply after the column, in the order left, top, right, bottom: y is 20 + 2, the
    // width 84 - 2 and the height 24 - 2 - 1.
    EXPECT_EQ(renderer->contentRect(info), wxRect(26, 22, 82, 21));
    // The result is also left in the info, where later users of the same cell can read it.
    EXPECT_EQ(info.contentRect, wxRect(26, 22, 82, 21));
}

TEST_F(BitmapGridCellRendererTest, AnEmptyProviderDrawsTheTextOnly) {
    RCPtr<BitmapGridCellRenderer> renderer(new BitmapGridCellRenderer(BitmapGridCellRenderer::Provider{}));
    const wxImage image = render(*renderer, 0);
    EXPECT_EQ(span(image, *wxRED).first, -1);
    EXPECT_LE(textLeft(image), 3);
    // Needed beside the upper limit, because a missing text gives -1 and would pass that check.
    EXPECT_GT(textLeft(image), -1);
    GridCellRenderInfo info(grid, nullptr, wxRect(0, 0, 100, 24), 0, 0, 0);
    // render copes with a provider that has no function, but drawDefault throws.
    EXPECT_THROW(renderer->drawDefault(info), Exception);
}

TEST_F(BitmapGridCellRendererTest, CheckBoxCellIsTheNativeBoxCentredOnTheCellBackground) {
    RCPtr<BasicGridCellRenderer> renderer(new BasicGridCellRenderer);
    const wxSize box = checkBoxSize(grid);
    // The reference drawing uses this rectangle, so the box has to sit at exactly this place,
    // rounding included.
    const wxRect place((kWidth - box.x) / 2, (kHeight - box.y) / 2, box.x, box.y);
    for (const bool ticked : {false, true})
        for (const int flags : {0, int(kCellCurrent)}) {
            // Declared outside the block so that the pixels and the colour survive the device
            // context.
            wxImage drawn;
            wxColour cellBackground;
            {
                wxMemoryDC dc(canvas);
                dc.SetBackground(*wxGREEN_BRUSH);
                dc.Clear();
                GridCellRenderInfo info(grid, &dc, wxRect(0, 0, kWidth, kHeight), 0, 0, flags);
                drawCheckBoxCell(ticked, info, *renderer);
                cellBackground = info.backgroundColour;
                dc.SelectObject(wxNullBitmap);
                drawn = canvas.ConvertToImage();
            }
            // The same box drawn by the platform's renderer on that background.
            wxBitmap expectedBitmap(kWidth, kHeight, 24);
            {
                wxMemoryDC dc(expectedBitmap);
                dc.SetBackground(wxBrush(cellBackground));
                dc.Clear();
                // The reference box gets the same checked and current states, since a platform may
                // draw a focused box differently.
                wxRendererNative::Get().DrawCheckBox(grid, dc, place,
                                                     (ticked ? int(wxCONTROL_CHECKED) : 0) | (flags ? int(wxCONTROL_CURRENT) : 0));
            }
            const wxImage expected = expectedBitmap.ConvertToImage();
            SCOPED_TRACE(::testing::Message() << "ticked " << ticked << " flags " << flags);
            wxColour gridBackground;
            // A separate info with the same flags asks the grid directly for the background, as a
            // current cell may have another colour.
            GridCellRenderInfo probe(grid, nullptr, wxRect(), 0, 0, flags);
            grid->cellColours(probe, &gridBackground, nullptr);
            EXPECT_EQ(cellBackground, gridBackground);
            // A corner pixel outside the box shows that the cell was filled and the green is gone.
            EXPECT_EQ(at(drawn, 1, 1), cellBackground);
            int differing = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) differing += at(drawn, x, y) != at(expected, x, y);
            // Not one pixel may differ, so the fill, the place and the state of the box all have
            // to match.
            EXPECT_EQ(differing, 0);
        }
    // Ticked and unticked boxes differ.
    auto draw = [&](bool ticked) {
        // The canvas is not cleared here; drawCheckBoxCell fills the cell itself, so nothing of
        // the previous box remains.
        wxMemoryDC dc(canvas);
        GridCellRenderInfo info(grid, &dc, wxRect(0, 0, kWidth, kHeight), 0, 0, 0);
        drawCheckBoxCell(ticked, info, *renderer);
        dc.SelectObject(wxNullBitmap);
        return canvas.ConvertToImage();
    };
    // Each call returns its own image, so the second drawing on the shared canvas does not change
    // the first result.
    const wxImage off = draw(false), on = draw(true);
    int differing = 0;
    for (int y = place.y; y < place.GetBottom(); ++y)
        for (int x = place.x; x < place.GetRight(); ++x) differing += at(off, x, y) != at(on, x, y);
    // Rules out that the comparison above held only because the tick made no visible difference.
    EXPECT_GT(differing, 0);
}

}  // namespace
}  // namespace vorn::gui::wx

/*
 * Renders single cells of a two-column model into an off-screen bitmap and judges the renderer by
 * the pixels and widths it returns. Column 0 has an 8-pixel green icon and a drawing hook that
 * only row 1 accepts; column 1 has neither, so choosing a cell chooses the case. The fixture
 * builds model, grid and renderer, and render() and width() describe one cell to the renderer. The
 * last test destroys the model first, which leaves the grid's own text as the source.
 */
#include "framework/gui/grids/ModelTraitsRenderer.h"

#include "framework/core/ListModel.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <memory>

namespace vorn {
namespace {

struct Lamp {
    String name;
    bool custom = false;  // drawn by the column's own hook
};

wxBitmap solidBitmap(const wxColour& colour, int size) {
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

struct LampTraits : FieldTraits<LampTraits, Lamp> {
    LampTraits() {
        auto& name = addColumn(String("Name"));
        name.displayTextFunction = [](const Lamp& l) { return l.name; };
        name.showIcon = true;
        name.roleData[IconRole] = [](const Lamp&) { return Variant(solidBitmap(*wxGREEN, 8)); };
        // The result decides who draws: true ends the cell with what the hook drew, false hands it
        // on to the default drawing.
        name.drawFunction = [](const Lamp& l, const DrawRequest& request) {
            if (!l.custom) return false;
            wxDC& dc = *request.context->dc;
            dc.SetBrush(*wxRED_BRUSH);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(request.context->cellRect);
            return true;
        };
        auto& plain = addColumn(String("Plain"));
        plain.displayTextFunction = [](const Lamp& l) { return l.name; };
    }
    String getDisplayText(const Lamp& l, int) const { return l.name; }
};

using LampModel = VectorModel<Lamp, LampTraits>;

// A grid that shows a traits model's texts and names it as its model.
class LampGrid : public gui::wx::AbstractGrid {
public:
    LampGrid(wxWindow* parent, LampModel* model) : AbstractGrid(parent), shown(model) {}
    String cellText(int row, int column) override {
        // Without a model each cell reads "gone", so there is still text to draw and to measure,
        // equally wide in both columns.
        return shown ? shown->text(ModelIndex(row, column), DisplayRole) : String("gone");
    }
    Model* model() override { return shown; }
    LampModel* shown;
};

class ModelTraitsRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = std::make_unique<LampModel>();
        model->items = {Lamp{String("oil"), false}, Lamp{String("fan"), true}};
        frame = new wxFrame(nullptr, wxID_ANY, "renderer", wxDefaultPosition, wxSize(300, 200));
        // The grid keeps a plain pointer to the model, so a test that destroys the model has to
        // clear it by hand.
        grid = new LampGrid(frame, model.get());
        frame->Show();
        renderer = createTraitsRenderer(model.get(), 20);
        canvas = wxBitmap(120, 24, 32);
    }
    void TearDown() override { frame->Destroy(); }

    // Renders cell (row, column) into the canvas; returns the image.
    wxImage render(int row, int column, bool viaDefault = false) {
        wxMemoryDC dc(canvas);
        dc.SetFont(grid->GetFont());
        // Blue stands for "not painted": a pixel that is still blue was left alone by the
        // renderer.
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
        gui::wx::GridCellRenderInfo info(grid, &dc, wxRect(0, 0, 120, 24), row, column, 0);
        if (viaDefault) renderer->drawDefault(info);
        else renderer->render(info);
        // The bitmap has to leave the device context before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        return canvas.ConvertToImage();
    }
    int width(int row, int column) {
        wxMemoryDC dc(canvas);
        dc.SetFont(grid->GetFont());
        gui::wx::GridCellRenderInfo info(grid, &dc, wxRect(0, 0, 120, 24), row, column, 0);
        renderer->prepare(info);
        return renderer->preferredWidth(info);
    }
    static bool isColour(const wxImage& image, int x, int y, const wxColour& colour) {
        return image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
               image.GetBlue(x, y) == colour.Blue();
    }
    // Whether any pixel right of x differs from the cell's background.
    static bool hasInk(const wxImage& image, int fromX, const wxColour& background) {
        // The column fromX itself is included in the search.
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = fromX; x < image.GetWidth(); ++x)
                if (!isColour(image, x, y, background)) return true;
        return false;
    }

    std::unique_ptr<LampModel> model;
    wxFrame* frame = nullptr;
    LampGrid* grid = nullptr;
    RCPtr<gui::wx::IGridCellRenderer> renderer;
    wxBitmap canvas;
};

TEST_F(ModelTraitsRendererTest, IconColumnsDrawTheIconInTheBoxBeforeTheText) {
    const wxImage image = render(0, 0);
    // The top right corner lies beyond the short text, so its colour serves as the cell's
    // background.
    const wxColour background(image.GetRed(118, 1), image.GetGreen(118, 1), image.GetBlue(118, 1));
    EXPECT_FALSE(isColour(image, 118, 1, *wxBLUE)) << "the background is the grid's, not the canvas";
    // The 8-pixel icon is centred in the 20-pixel box after the 2-pixel margin.
    EXPECT_TRUE(isColour(image, 2 + 10, 12, *wxGREEN));
    // The box covers x 2 to 21 and the centred icon x 8 to 15, so x = 3 is inside the box but
    // outside the icon.
    EXPECT_TRUE(isColour(image, 2 + 1, 12, background)) << "box space left of the icon";
    EXPECT_TRUE(hasInk(image, 22, background)) << "the text follows the box";

    const wxImage plain = render(0, 1);
    EXPECT_FALSE(isColour(plain, 2 + 10, 12, *wxGREEN)) << "a column without icons draws no bitmap";
}

TEST_F(ModelTraitsRendererTest, AHookThatAcceptsTheItemDrawsAlone) {
    const wxImage image = render(1, 0);
    // The points cover two opposite corners and the places where the icon and the text would
    // otherwise be.
    for (const wxPoint p : {wxPoint(1, 1), wxPoint(12, 12), wxPoint(60, 12), wxPoint(118, 22)})
        EXPECT_TRUE(isColour(image, p.x, p.y, *wxRED)) << p.x << "," << p.y;
    const wxImage declined = render(0, 0);
    EXPECT_FALSE(isColour(declined, 60, 12, *wxRED)) << "a hook that returns false leaves the default drawing";
}

TEST_F(ModelTraitsRendererTest, WidthsAddTheLargerOfIconAndBox) {
    // The box can only be set on the concrete type; the unchecked cast relies on
    // createTraitsRenderer() building exactly this one for a LampModel.
    auto* typed = static_cast<ModelTraitsRenderer<LampModel>*>(renderer.get());
    const int withBox = width(0, 0);
    const int plainColumn = width(0, 1);
    EXPECT_EQ(withBox, plainColumn) << "same text; the 8-pixel icon fits the 20-pixel box";
    typed->setBitmapBox(wxSize(0, 0));
    // The larger of icon and box is added to the text: max(8, 20) = 20 before, max(8, 0) = 8 here.
    // The plain column drops from text plus 20 to the text alone.
    EXPECT_EQ(width(0, 0), width(0, 1) + 8) << "without a box the icon's own width is added";
    EXPECT_EQ(plainColumn, width(0, 1) + 20);
    typed->setBitmapBox(wxSize(4, 4));
    // Column 0 adds max(8, 4) = 8 and the plain column adds the box's 4, a difference of 4.
    EXPECT_EQ(width(0, 0), width(0, 1) + 4) << "the icon is wider than the box";
}

TEST_F(ModelTraitsRendererTest, AGoneModelFallsBackToPlainText) {
    auto* typed = static_cast<ModelTraitsRenderer<LampModel>*>(renderer.get());
    model.reset();
    // The renderer's pointer clears itself when the model dies, but this one would dangle and
    // cellText() would follow it.
    grid->shown = nullptr;
    EXPECT_EQ(typed->traitsModel.get(), nullptr);
    const wxImage image = render(1, 0);  // the custom row: no hook without a model
    const wxColour background(image.GetRed(118, 1), image.GetGreen(118, 1), image.GetBlue(118, 1));
    EXPECT_FALSE(isColour(image, 60, 12, *wxRED));
    EXPECT_FALSE(isColour(image, 12, 12, *wxGREEN));
    EXPECT_TRUE(hasInk(image, 22, background)) << "the grid's text is still drawn";
    EXPECT_TRUE(hasInk(render(1, 0, true), 22, background)) << "drawDefault draws the text too";
    // The icon was known only through the model, so column 0 now measures like column 1.
    EXPECT_EQ(width(0, 0), width(0, 1)) << "text plus the box in every column";
}

}  // namespace
}  // namespace vorn

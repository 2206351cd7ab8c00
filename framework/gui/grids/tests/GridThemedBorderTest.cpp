/*
 * Checks where a grid's viewport sits and what colour its edge pixels take, with and without a
 * colour theme. FramedGrid builds a shown, laid-out grid with the border style under test, and the
 * tests compare viewportRect() with the grid's client area. A grid that draws its own frame insets
 * the viewport by one pixel on each side; otherwise the viewport fills the client area. The theme
 * object is created before the FramedGrid, so that the grid is built under it.
 */
#include "framework/gui/grids/AbstractGrid.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <chrono>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using ThemeMode = vorn::testing_support::ColourThemeMode;

struct FramedGrid {
    explicit FramedGrid(long style) {
        frame = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(240, 160));
        grid = new AbstractGrid(frame, nullptr, nullptr, style);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        grid->setColumnCount(2);
        grid->setRowCount(3);
        frame->Show();
        frame->Layout();
        // The event loop has to run so that the pending size events reach the grid before a test
        // reads its geometry.
        runLoopFor(150ms);
    }
    // Destroying the frame also deletes the grid, its child window.
    ~FramedGrid() { frame->Destroy(); }
    wxRect viewportRect() const { return grid->viewport()->GetRect(); }

    wxFrame* frame;
    AbstractGrid* grid;
};

wxColour at(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST(GridThemedBorder, UnderAColourThemeTheGridDrawsItsFrameAroundTheViewport) {
    ThemeMode theme(App::DarkColourTheme);
    FramedGrid f(wxBORDER_THEME);
    EXPECT_TRUE(f.grid->drawsThemedFrame());
    EXPECT_EQ(f.grid->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_NONE) << "GTK's native border is left out";
    const wxSize client = f.grid->GetClientSize();
    EXPECT_EQ(f.viewportRect(), wxRect(1, 1, client.x - 2, client.y - 2));

    wxBitmap shot;
    snapshotWindow(f.grid, shot, 24);
    ASSERT_TRUE(shot.IsOk());
    const wxImage image = shot.ConvertToImage();
    const int w = image.GetWidth(), h = image.GetHeight();
    // The midpoints of the left, top, right and bottom edges, one pixel on each side of the frame.
    for (const wxPoint& p : {wxPoint(0, h / 2), wxPoint(w / 2, 0), wxPoint(w - 1, h / 2), wxPoint(w / 2, h - 1)})
        EXPECT_EQ(at(image, p.x, p.y), themeColour(16)) << p.x << "," << p.y;

    f.grid->setThemedBorder(false);
    EXPECT_FALSE(f.grid->drawsThemedFrame());
    EXPECT_EQ(f.viewportRect(), wxRect(wxPoint(0, 0), client)) << "the viewport takes the frame's pixels back";
}

TEST(GridThemedBorder, WithoutAColourThemeOrABorderGtkKeepsItsOwn) {
    {
        // The block ends this grid's life before the theme below is created.
        FramedGrid f(wxBORDER_THEME);
        EXPECT_FALSE(f.grid->drawsThemedFrame());
        EXPECT_EQ(f.viewportRect(), wxRect(wxPoint(0, 0), f.grid->GetClientSize()));
    }
    ThemeMode theme(App::DarkColourTheme);
    FramedGrid f(wxBORDER_NONE);
    EXPECT_FALSE(f.grid->drawsThemedFrame());
    EXPECT_EQ(f.viewportRect(), wxRect(wxPoint(0, 0), f.grid->GetClientSize()));
}

}  // namespace
}  // namespace vorn::gui::wx

/*
 * Checks the tool bar art by drawing single buttons off screen and reading pixels back, then
 * checks a live tool bar whose tools come from Action objects. The art tests hand loose items
 * straight to the drawing calls, and one table of states with expected fills serves both the plain
 * and the drop-down button. The tool bar tests attach the action handler to the frame before an
 * action is set, and run its update before they look at a tool. They end by unregistering the bar,
 * detaching the handler and only then destroying the frame.
 */
#include "framework/gui/controls/AuiToolBar.h"

#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Icon.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/aui/framemanager.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <cstdlib>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

// Magenta is a full 255 away from the red, green and blue test bitmaps in at least one channel, so
// a pixel still in this colour means nothing was painted there.
const wxColour kCanvas(255, 0, 255);

// The image has no mask or alpha, so every pixel up to the corners is opaque; the tests rely on
// that when they probe corner pixels.
wxBitmap solid(int size, const wxColour& colour) {
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// The tolerance holds for each channel separately and includes its limit: with 2, a red of 100
// matches 102 but not 103. A tolerance of 0 demands equal channels. Alpha is not compared.
bool near(const wxColour& a, const wxColour& b, int tolerance = 2) {
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

::testing::AssertionResult pixelIs(const wxImage& image, int x, int y, const wxColour& expected) {
    // The coordinates must lie inside the image. Returning an AssertionResult instead of a bool
    // puts the position and both colours into the failure message.
    const wxColour got(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    if (near(got, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << got.GetAsString(wxC2S_HTML_SYNTAX)
                                         << ", expected " << expected.GetAsString(wxC2S_HTML_SYNTAX);
}

// Draws into a canvas of kCanvas and returns the pixels.
template <class Draw>
wxImage render(int width, int height, Draw draw) {
    wxBitmap canvas(width, height, 24);
    {
        // The inner block ends the DC's life, and so deselects the bitmap, before the pixels are
        // read; a bitmap should not be converted while a DC still holds it.
        wxMemoryDC dc(canvas);
        dc.SetBackground(wxBrush(kCanvas));
        dc.Clear();
        draw(dc);
    }
    return canvas.ConvertToImage();
}

// The two bitmaps differ in colour so that one pixel tells which of them the art picked: red for
// an enabled tool, blue for a disabled one.
wxAuiToolBarItem makeItem(int state, bool sticky) {
    wxAuiToolBarItem item;
    item.SetKind(wxITEM_NORMAL);
    item.SetBitmap(wxBitmapBundle(solid(16, *wxRED)));
    item.SetDisabledBitmap(wxBitmapBundle(solid(16, *wxBLUE)));
    item.SetState(state);
    item.SetSticky(sticky);
    return item;
}

struct StateCase {
    const char* name;
    int state;
    // Sticky is kept apart from the state bits because the item stores it through its own setter.
    bool sticky;
    // null: no background is painted.
    wxColour (*fill)(AuiToolbarArt& art);
};

wxColour highlight(AuiToolbarArt& art) { return art.highlightColour(); }
wxColour checked(AuiToolbarArt& art) { return art.checkedColour(); }
// The two blends are nested and their order matters: highlight with checked at 0.7 first, then
// that result with theme colour 15 at 0.2.
wxColour checkedHover(AuiToolbarArt& art) {
    return blendColours(blendColours(art.highlightColour(), art.checkedColour(), 0.7), themeColour(15), 0.2);
}

// Combined bits show which one wins: pressed beats checked and gives the plain highlight, while
// hover over checked gives a blend of its own. A sticky item fills like a hovered one although its
// state is 0. Normal and disabled both paint no background and differ only in the bitmap.
const StateCase kStates[] = {
    {"normal", 0, false, nullptr},
    {"hover", wxAUI_BUTTON_STATE_HOVER, false, highlight},
    {"pressed", wxAUI_BUTTON_STATE_PRESSED, false, highlight},
    {"sticky", 0, true, highlight},
    {"checked", wxAUI_BUTTON_STATE_CHECKED, false, checked},
    {"checked hover", wxAUI_BUTTON_STATE_CHECKED | wxAUI_BUTTON_STATE_HOVER, false, checkedHover},
    {"checked pressed", wxAUI_BUTTON_STATE_CHECKED | wxAUI_BUTTON_STATE_PRESSED, false, highlight},
    {"disabled", wxAUI_BUTTON_STATE_DISABLED, false, nullptr},
};

TEST(AuiToolbarArt, ThemeColours) {
    AuiToolbarArt art;
    EXPECT_TRUE(near(art.checkedColour(), blendThemeColours(15, 13, 0.6), 0));
    EXPECT_TRUE(near(art.highlightColour(), blendThemeColours(15, 18, 0.2), 0));
    // Clone hands over a new object. The unique_ptr frees it even when the ASSERT below leaves the
    // test early, and the cast proves that the copy kept the derived type.
    std::unique_ptr<wxAuiToolBarArt> copy(art.Clone());
    auto* clone = dynamic_cast<AuiToolbarArt*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->checkedColour(), art.checkedColour());
}

TEST(AuiToolbarArt, DrawButtonFillsByState) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "art");
    AuiToolbarArt art;
    // Remembered before the loop because all cases share one art: a highlight colour changed by
    // one draw and left that way would spoil the expected fills of the later cases.
    const wxColour before = art.highlightColour();
    for (const StateCase& c : kStates) {
        SCOPED_TRACE(c.name);
        const wxAuiToolBarItem item = makeItem(c.state, c.sticky);
        const wxImage image = render(40, 30, [&](wxDC& dc) { art.DrawButton(dc, frame, item, wxRect(0, 0, 40, 30)); });
        EXPECT_TRUE(pixelIs(image, 3, 3, c.fill ? c.fill(art) : kCanvas));
        // The bitmap centred (no text): x 12..27, y 7..22.
        const bool disabled = c.state & wxAUI_BUTTON_STATE_DISABLED;
        // Centring gives (40 - 16) / 2 = 12 and (30 - 16) / 2 = 7. Probing two opposite corners
        // pins the position, since a shift by one pixel in any direction leaves one of them
        // uncovered. Column 11 below is the last one before the bitmap.
        EXPECT_TRUE(pixelIs(image, 12, 7, disabled ? *wxBLUE : *wxRED));
        EXPECT_TRUE(pixelIs(image, 27, 22, disabled ? *wxBLUE : *wxRED));
        EXPECT_TRUE(pixelIs(image, 11, 15, c.fill ? c.fill(art) : kCanvas));
        // The art's own highlight colour is restored.
        EXPECT_EQ(art.highlightColour(), before);
    }
    frame->Destroy();
}

TEST(AuiToolbarArt, DrawButtonText) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "art");
    AuiToolbarArt art;
    art.SetFlags(wxAUI_TB_TEXT);
    art.SetTextOrientation(wxAUI_TBTOOL_TEXT_RIGHT);
    // A pixel counts as dark when its channels add up to less than 300. The canvas gives 255 + 0 +
    // 255 = 510 and is skipped, but the red bitmap gives 255 and would count, so the scan has to
    // start to the right of the bitmap.
    auto darkPixels = [](const wxImage& image, int fromX) {
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = fromX; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 300) ++count;
        return count;
    };
    wxAuiToolBarItem item = makeItem(0, false);
    item.SetLabel(wxS("Label"));
    const wxImage withText =
        render(120, 30, [&](wxDC& dc) { art.DrawButton(dc, frame, item, wxRect(0, 0, 120, 30)); });
    // Text to the right: the bitmap at x 3, the text from 3 + 3 + 16.
    EXPECT_TRUE(pixelIs(withText, 3, 15, *wxRED));
    EXPECT_GT(darkPixels(withText, 22), 10);
    // The same item is drawn again with only the label removed, so the dark pixels counted before
    // must have come from the text.
    item.SetLabel(wxString());
    const wxImage withoutText =
        render(120, 30, [&](wxDC& dc) { art.DrawButton(dc, frame, item, wxRect(0, 0, 120, 30)); });
    EXPECT_EQ(darkPixels(withoutText, 22), 0);
    frame->Destroy();
}

TEST(AuiToolbarArt, DropDownButtonAndArrowBuilds) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "art");
    AuiToolbarArt art;
    // The art gives the drop-down size in DPI-independent pixels, while the rectangles below are
    // in real ones.
    const int d = frame->FromDIP(art.GetElementSize(wxAUI_TBART_DROPDOWN_SIZE));
    const wxRect rect(0, 0, 60, 30);
    // The arrow part is one pixel wider than d and shares that column with the button part. If d
    // were 10, the button part would cover x 0..49 and the arrow part x 49..59.
    const wxRect arrowPart(rect.width - d - 1, 0, d + 1, rect.height);
    for (const StateCase& c : kStates) {
        SCOPED_TRACE(c.name);
        wxAuiToolBarItem item = makeItem(c.state, c.sticky);
        item.SetHasDropDown(true);
        const wxImage image = render(60, 30, [&](wxDC& dc) { art.DrawDropDownButton(dc, frame, item, rect); });
        const bool disabled = c.state & wxAUI_BUTTON_STATE_DISABLED;
        const wxColour fill = c.fill ? c.fill(art) : kCanvas;
        EXPECT_TRUE(pixelIs(image, 3, 3, fill));
        // Whatever d is, this is x = (60 - d - 1) + (d + 1) - 2 = 58, just inside the right edge
        // and clear of the arrow.
        EXPECT_TRUE(pixelIs(image, arrowPart.x + arrowPart.width - 2, 3, fill));
        // The bitmap centred in the button part.
        const int buttonWidth = rect.width - d;
        EXPECT_TRUE(pixelIs(image, buttonWidth / 2, 15, disabled ? *wxBLUE : *wxRED));
        // The arrow's middle in the arrow part, in text or grey text colour.
        const int ax = arrowPart.x + arrowPart.width / 2;
        EXPECT_TRUE(pixelIs(image, ax, 15, themeColour(disabled ? 17 : 18)));
    }
    // Eight draws, the disabled one included, share a single build of the arrow bitmaps. Updating
    // the colours resets the scale to 0, which makes the next draw build them again.
    EXPECT_EQ(art.arrowBuilds(), 1);
    art.UpdateColoursFromSystem();
    EXPECT_EQ(art.arrowScale(), 0);
    wxAuiToolBarItem item = makeItem(0, false);
    // The image is dropped, as only the build count matters here. The item has no drop-down flag
    // set, yet the call still builds the arrows.
    render(60, 30, [&](wxDC& dc) { art.DrawDropDownButton(dc, frame, item, rect); });
    EXPECT_EQ(art.arrowBuilds(), 2);

    // Without a bitmap: background only, no arrow.
    wxAuiToolBarItem bare;
    bare.SetState(wxAUI_BUTTON_STATE_HOVER);
    bare.SetHasDropDown(true);
    const wxImage image = render(60, 30, [&](wxDC& dc) { art.DrawDropDownButton(dc, frame, bare, rect); });
    EXPECT_TRUE(pixelIs(image, arrowPart.x + arrowPart.width / 2, 15, art.highlightColour()));
    frame->Destroy();
}

// The rectangle covers 5..14 in both directions. Pixels 4 and 15 must be painted too, while 3 and
// 16 must still show the canvas.
TEST(AuiToolbarArt, PlainBackgroundReachesOnePixelFurther) {
    AuiToolbarArt art;
    const wxImage image = render(30, 30, [&](wxDC& dc) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        art.DrawPlainBackground(dc, nullptr, wxRect(5, 5, 10, 10));
    });
    const wxColour face = themeColour(15);
    EXPECT_TRUE(pixelIs(image, 4, 4, face));
    EXPECT_TRUE(pixelIs(image, 15, 15, face));
    EXPECT_TRUE(pixelIs(image, 3, 3, kCanvas));
    EXPECT_TRUE(pixelIs(image, 16, 16, kCanvas));
}

TEST(AuiToolBar, PaintsActionTools) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tool bar", wxDefaultPosition, wxSize(400, 200));
    attachActionHandler(frame);
    auto* bar = new AuiToolBar(frame, wxAUI_TB_PLAIN_BACKGROUND);
    // The tool bar owns its art provider and deletes it, so the test keeps no pointer to free.
    bar->SetArtProvider(new AuiToolbarArt);
    Action action;
    // The part after the tab is the shortcut; the tool's short help below shows it in brackets
    // after the name.
    action.set(frame, L"Run\tF9", L"", Icon(solid(16, *wxGREEN)));
    action.setCheckable();
    action.addTo(*bar);
    ActionHandler::instance().update();
    bar->SetSize(0, 0, 200, 40);
    frame->Show();
    action.setChecked(true);
    ActionHandler::instance().update();
    // FindTool returns a pointer to an item held by the bar itself, so it is fetched after the
    // last update rather than kept across one.
    wxAuiToolBarItem* tool = bar->FindTool(action.id());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetShortHelp(), L"Run (F9)");
    const wxRect rect = bar->GetToolRect(action.id());
    ASSERT_FALSE(rect.IsEmpty());
    // The button is drawn at its place in the bar, so the canvas needs the size of the client
    // area. It is not cleared first, and therefore only pixels that the button itself paints are
    // checked.
    wxBitmap canvas(bar->GetClientSize(), 24);
    {
        wxMemoryDC dc(canvas);
        bar->GetArtProvider()->DrawButton(dc, bar, *tool, rect);
    }
    const wxImage image = canvas.ConvertToImage();
    EXPECT_TRUE(pixelIs(image, rect.x + 2, rect.y + 2, static_cast<AuiToolbarArt*>(bar->GetArtProvider())->checkedColour()));
    EXPECT_TRUE(pixelIs(image, rect.x + rect.width / 2, rect.y + rect.height / 2, *wxGREEN));
    // The handler is a single shared instance that outlives this test, so the bar is taken out of
    // it before the frame deletes the bar.
    ActionHandler::instance().unregisterAuiToolBar(bar);
    detachActionHandler(frame);
    frame->Destroy();
}

// In the DpiScaling suite, which CI runs once more at 144 DPI: GTK's own
// scale stays 1 there, and the icons must still grow with the text.
TEST(DpiScaling, ToolBarIconsGrowWithTheText) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "icon sizes", wxDefaultPosition, wxSize(400, 200));
    attachActionHandler(frame);
    auto* bar = new AuiToolBar(frame, wxAUI_TB_PLAIN_BACKGROUND);
    bar->SetArtProvider(new AuiToolbarArt);
    Action action;
    // A path can be rendered at any size, unlike the fixed 16-pixel bitmaps of the other tests, so
    // its edges show the size really drawn.
    action.set(frame, L"Square", L"", makePathIcon("M 0,0 16,0 16,16 0,16 z", *wxGREEN));
    action.addTo(*bar);
    ActionHandler::instance().update();
    bar->Realize();
    frame->Show();
    wxAuiToolBarItem* tool = bar->FindTool(action.id());
    ASSERT_NE(tool, nullptr);

    // All expectations follow from this scaled side: it is 16 at a scale of 1 and 24 at a scale of
    // 1.5.
    const int side = scaleInt(bar, 16);
    const wxBitmap bitmap = tool->GetBitmapFor(bar);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetLogicalSize(), wxSize(side, side));
    const wxRect rect = bar->GetToolRect(action.id());
    EXPECT_GE(rect.width, side);
    EXPECT_GE(rect.height, side);

    // Drawn, the square fills side x side pixels around the tool's centre.
    const wxRect cell(0, 0, side + 20, side + 20);
    const wxImage image = render(cell.width, cell.height, [&](wxDC& dc) { bar->GetArtProvider()->DrawButton(dc, bar, *tool, cell); });
    // With side 24 the cell is 44 wide, so first is 22 - 12 = 10 and last is 33. The probes stay
    // one pixel inside and two outside these limits, which leaves room for soft edges and
    // rounding.
    const int first = cell.width / 2 - side / 2;
    const int last = first + side - 1;
    EXPECT_TRUE(pixelIs(image, first + 1, first + 1, *wxGREEN));
    EXPECT_TRUE(pixelIs(image, last - 1, last - 1, *wxGREEN));
    EXPECT_TRUE(pixelIs(image, first - 2, cell.height / 2, kCanvas));
    EXPECT_TRUE(pixelIs(image, last + 2, cell.height / 2, kCanvas));
    ActionHandler::instance().unregisterAuiToolBar(bar);
    detachActionHandler(frame);
    frame->Destroy();
}

// Real presses: the action fires once, on the press, and the release sends
// no second event; the arrow part of a drop-down tool says so in the flags.
TEST(AuiToolBar, PressesInvokeOnce) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "presses", wxPoint(30, 30), wxSize(400, 200));
    attachActionHandler(frame);
    auto* bar = new AuiToolBar(frame, 0);
    bar->SetArtProvider(new AuiToolbarArt);
    Action toggle, menu;
    toggle.set(frame, L"Toggle", L"", Icon(solid(16, *wxGREEN)));
    toggle.setCheckable();
    menu.set(frame, L"Menu", L"", Icon(solid(16, *wxRED)));
    menu.setDropDown();
    toggle.addTo(*bar);
    menu.addTo(*bar);
    ActionHandler::instance().update();
    bar->SetSize(0, 0, 300, 40);
    frame->Show();
    // The simulator acts on what is really on the screen, so the frame must be shown and laid out
    // before the pointer moves.
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(200));
    std::vector<std::pair<int, bool>> fired;  // action id, checked
    std::vector<int> flags;
    auto record = [&](bool checked, ActionEventArgs& args) {
        // Both vectors grow together, so the same index in each describes the same press.
        fired.emplace_back(args.action->id(), checked);
        flags.push_back(args.flags);
    };
    toggle.triggered.connect(record);
    menu.triggered.connect(record);

    wxUIActionSimulator sim;
    // The simulator wants screen coordinates. The short loop run lets the window handle the
    // pointer's move before the button goes down.
    auto click = [&](const wxPoint& client) {
        sim.MouseMove(bar->ClientToScreen(client));
        vorn::testing_support::runLoopFor(std::chrono::milliseconds(50));
        sim.MouseClick();
        // Apart by more than the double-click time.
        vorn::testing_support::runLoopFor(std::chrono::milliseconds(600));
    };
    // Tools move when an update realizes the tool bar: each press looks
    // its tool up anew.
    auto toolPoint = [&](int id, bool arrowPart) {
        // The arrow is hit 2 pixels from the right edge and the button part 4 pixels from the
        // left.
        const wxRect rect = bar->GetToolRect(id);
        EXPECT_FALSE(rect.IsEmpty());
        return wxPoint(arrowPart ? rect.GetRight() - 2 : rect.x + 4, rect.y + rect.height / 2);
    };
    click(toolPoint(toggle.id(), false));
    click(toolPoint(menu.id(), false));
    click(toolPoint(menu.id(), true));
    // An event sent on release as well would make this count larger than 3. The test has to stop
    // here on a mismatch, since the lines below index into the vector.
    ASSERT_EQ(fired.size(), 3u);
    // The toggle began unchecked, so true shows that the slot receives the state after the press.
    EXPECT_EQ(fired[0], std::make_pair(toggle.id(), true));
    EXPECT_EQ(fired[1].first, menu.id());
    EXPECT_EQ(fired[2].first, menu.id());
    EXPECT_EQ(flags, (std::vector<int>{0, 0, ActionEventArgs::kDropDownPart}));
    EXPECT_TRUE(toggle.isChecked());
    ActionHandler::instance().unregisterAuiToolBar(bar);
    detachActionHandler(frame);
    frame->Destroy();
}

}  // namespace
}  // namespace vorn::gui::wx

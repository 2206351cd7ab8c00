// A work page's placed area with real views under a virtual display, no
// window manager: components dragged near one another snap within 9 pixels
// and not at 10, the rubber band selects and outlines them on the screen,
// the arrow keys and the selection frame move them, a resized window
// stretches them, and the layout read into a new page has the same tree
// and rectangles. Pages, cascading and the selection's edge rules too.
#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/gui/controls/Colours.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;
using testing_support::ScreenPixels;
using testing_support::TestFrame;

// A view painted in one colour that a layout keeps.
class SwatchView : public AppViewPanel {
public:
    // Red is only the starting colour. A green or blue view that came back from a layout without
    // its colour would stay red and fail the comparison.
    explicit SwatchView(wxWindow* parent) : AppViewPanel(parent, "SwatchView") { SetBackgroundColour(*wxRED); }
    // One method serves both directions. Saving writes the current colour as text, for example
    // #00A000 for (0, 160, 0); loading replaces the string with the stored one and then applies
    // it.
    void serialize(Archive& ar) override {
        AppView::serialize(ar);
        String colour = GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX);
        if (archiveStringAttribute(ar, L"colour", colour) && ar.isLoading()) SetBackgroundColour(wxColour(colour));
    }
};

// The registered name is the one the constructor passes to its base, and the factory lets a layout
// being read create the view under its new parent.
CALVIX_REGISTER(registerView(typeid(SwatchView), "SwatchView", [](wxWindow* p) { return new SwatchView(p); }))

void settle() {
    // Handling one event can queue another, such as a layout that asks for a repaint, so a single
    // pass would not be enough. Three rounds are a fixed bound, which is why checks of the screen
    // also poll.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

struct PageFixture {
    explicit PageFixture(wxSize size = wxSize(700, 500)) : frame("placed area", size) {
        window = new PlacedDockAreaWindow(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 1 with wxEXPAND makes the area window fill the frame, so resizing the frame
        // in a test resizes the area too.
        sizer->Add(window, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        area = window->area();
        settle();
    }

    DockedWindow* add(const wxRect& rect, const wxColour& colour) {
        auto* view = new SwatchView(window);
        view->SetBackgroundColour(colour);
        // The guard holds the docked window only until this method returns. The raw pointer handed
        // back stays usable because the area has taken the component in by then.
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("Swatch"), gui::wx::Icon(), 0));
        EXPECT_TRUE(area->dockComponent(docked.get(), DockInside, nullptr));
        // Docking by program places the component by the cascade rule, so the wanted rectangle has
        // to be set afterwards. applyGeometry then carries the record over to the real window.
        docked->setGeometry(rect.x, rect.y, rect.width, rect.height, 3);
        area->applyGeometry();
        return docked.get();
    }

    // The rectangle comes from the layout record and is in the area's coordinates. Comparing it
    // with a window or the screen needs componentToWindow first, and ClientToScreen for the
    // screen.
    static wxRect rectOf(const DockComponent* c) {
        const DockLayoutRecord& r = c->layout();
        return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size);
    }

    // Drags the component by (dx, dy) as the drag engine would.
    void drag(DockedWindow* docked, int dx, int dy) {
        // The start point need not lie on the component: beginMove names what is dragged, and only
        // the offset from the start counts.
        const wxPoint start = window->ClientToScreen(wxPoint(5, 5));
        area->beginMove(docked);
        area->onDragStart(start);
        area->onDragMove(start + wxPoint(dx, dy));
        area->onDrop(false, start + wxPoint(dx, dy));
        area->onDragEnd(false, start + wxPoint(dx, dy));
    }

    TestFrame frame;
    PlacedDockAreaWindow* window;
    PlacedDockArea* area;
};

TEST(PlacedArea, ADraggedComponentSnapsWithinNinePixelsOfAnotherEdge) {
    struct Case {
        const char* name;
        int dx;
        wxRect expected;
    };
    // The fixed one at x 300; the dragged one starts at x 450, 100 wide.
    const Case cases[] = {
        {"left edge 9 pixels from the other's left edge", -141, {300, 60, 100, 80}},
        {"left edge 10 pixels from it", -140, {310, 60, 100, 80}},
        {"right edge near the other's left edge keeps the width", -244, {201, 60, 100, 80}},
        {"far from everything", -100, {350, 60, 100, 80}},
    };
    // With -141 the left edge arrives at 309, 9 pixels from 300, and snaps to 300. With -140 it
    // arrives at 310 and stays. With -244 the component covers 206 to 305; its last pixel snaps to
    // 300, so it begins at 201 and keeps its width of 100. With -100 both its edges are about 50
    // pixels from the nearest edge of the fixed one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case keeps a component moved by an earlier case from offering edges
        // to snap to.
        PageFixture page;
        DockedWindow* fixed = page.add(wxRect(300, 230, 100, 80), *wxBLUE);
        DockedWindow* moving = page.add(wxRect(450, 60, 100, 80), *wxRED);
        page.drag(moving, c.dx, 0);
        EXPECT_EQ(PageFixture::rectOf(moving), c.expected);
        EXPECT_EQ(PageFixture::rectOf(fixed), wxRect(300, 230, 100, 80));
        // The record alone could be right while the window stayed behind, so the real window's
        // rectangle is compared too. Without a panel the empty rectangle makes the check fail.
        EXPECT_EQ(moving->panel() ? moving->window()->GetRect() : wxRect(), page.area->componentToWindow(c.expected));
    }
}

TEST(PlacedArea, TheRubberBandSelectsAndOutlinesBothViewsWhichTheArrowKeysThenMove) {
    PageFixture page;
    DockedWindow* left = page.add(wxRect(40, 40, 150, 120), wxColour(0, 160, 0));
    DockedWindow* right = page.add(wxRect(260, 60, 150, 120), *wxBLUE);
    auto* floating = page.add(wxRect(450, 40, 100, 100), *wxRED);
    // At (450, 40) with size 100 it lies wholly inside the band drawn below, so its floating state
    // is the only thing that keeps it out of the selection.
    floating->setState(DockState::Floating);
    settle();

    RubberBandSelect& band = page.area->rubberBand();
    const wxPoint from = page.window->ClientToScreen(wxPoint(20, 20));
    band.onDragStart(from);
    band.onDragMove(page.window->ClientToScreen(wxPoint(600, 300)));
    ASSERT_NE(band.hintFrame(), nullptr);
    // Both corner pixels belong to the band: from 20 to 600 is 581 pixels, and from 20 to 300 is
    // 281.
    EXPECT_EQ(band.hintFrame()->hintRect(), wxRect(20, 20, 581, 281));
    // The drop is reported at the starting point, yet both views must end up selected, so the
    // band's extent is taken from the last move and not from the drop.
    band.onDrop(false, from);
    band.onDragEnd(false, from);
    EXPECT_EQ(band.hintFrame(), nullptr);

    ASSERT_EQ(page.area->selection().size(), 2u);
    EXPECT_TRUE(left->isSelected());
    EXPECT_TRUE(right->isSelected());
    EXPECT_FALSE(floating->isSelected());  // never by the band
    SelectedWindowsFrame* frame = page.area->selectionFrame();
    ASSERT_NE(frame, nullptr);
    // The frame appears only once the event loop has run, so its visibility is waited for before
    // any pixel is read.
    ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }, 30s));
    settle();

    // Without a compositor the outline is a 2-pixel ring in the highlight
    // colour; the views show through inside it.
    EXPECT_FALSE(frame->translucent());
    const wxColour highlight = gui::wx::themeColour(13);
    // The record's corner goes through window coordinates to screen coordinates. The samples below
    // therefore count from the placed window's own top left corner.
    const wxRect onScreen(page.window->ClientToScreen(page.area->componentToWindow(PageFixture::rectOf(left)).GetTopLeft()),
                          wxSize(150, 120));
    // Painting may lag behind the selection, so each round takes a new picture of the screen.
    // Columns 0 and 1 are the two pixels of the ring, and column 75 is the middle of the view.
    ASSERT_TRUE(runLoopUntil(
        [&] {
            settle();
            ScreenPixels pixels(onScreen);
            return pixels.ok() && pixels.at(0, 60) == highlight && pixels.at(1, 60) == highlight &&
                   pixels.at(75, 60) == wxColour(0, 160, 0);
        },
        5s));
    {
        ScreenPixels pixels(onScreen);
        EXPECT_EQ(pixels.at(75, 0), highlight);
        // Column 149 is the last one of a window 150 wide, so the ring must also close on the
        // right.
        EXPECT_EQ(pixels.at(149, 60), highlight);
        // The view begins inside the placed window's 5-pixel frame.
        EXPECT_EQ(pixels.at(5, 60), wxColour(0, 160, 0));
    }

    // The arrow keys move the whole selection a step.
    for (int key : {WXK_RIGHT, WXK_DOWN}) {
        // The event is handed straight to the window's handler, so the result does not depend on
        // which window holds the keyboard focus.
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = key;
        press.SetEventObject(page.window);
        page.window->GetEventHandler()->ProcessEvent(press);
    }
    // One step is 5 pixels: Right takes the left view from x 40 to 45, and Down takes it from y 40
    // to 45. The floating one is not selected and keeps its place.
    EXPECT_EQ(PageFixture::rectOf(left), wxRect(45, 45, 150, 120));
    EXPECT_EQ(PageFixture::rectOf(right), wxRect(265, 65, 150, 120));
    EXPECT_EQ(PageFixture::rectOf(floating), wxRect(450, 40, 100, 100));
}

TEST(PlacedArea, TheSelectionFrameMovesInStepsAndUpdatesTheVirtualSizeOncePerDrag) {
    PageFixture page;
    DockedWindow* a = page.add(wxRect(12, 40, 100, 100), *wxBLUE);
    DockedWindow* b = page.add(wxRect(200, 40, 100, 100), *wxRED);
    page.area->selectComponents({a, b});
    SelectedWindowsFrame* frame = page.area->selectionFrame();
    ASSERT_NE(frame, nullptr);
    // Adding the components may already have updated the virtual size, so the count is compared
    // with its value just before the drag.
    const int updates = page.area->virtualSizeUpdates();
    const wxPoint start = page.window->ClientToScreen(wxPoint(50, 50));
    frame->onDragStart(start);
    // The numbers are pointer positions measured against a start at 50. The last one, 5, still
    // asks for 45 pixels to the left in total, more than the 12 available.
    for (int x : {43, 30, 10, 0, -20, 5}) frame->onDragMove(start + wxPoint(x - 50, 0));
    EXPECT_EQ(page.area->virtualSizeUpdates(), updates);  // suspended while dragging
    frame->onDragEnd(false, start);
    EXPECT_EQ(page.area->virtualSizeUpdates(), updates + 1);
    // Left by at most 12 (the leftmost at x 12); the push past the edge is
    // owed, so the way back to 5 moves nothing yet.
    EXPECT_EQ(PageFixture::rectOf(a).x, 0);
    // The selection moves as one block: the limit of 12 set by the leftmost component holds for
    // this one too, so 200 becomes 188.
    EXPECT_EQ(PageFixture::rectOf(b).x, 188);

    int dx = -30, dy = 0;
    // Both arguments are in and out: they bring the wanted move and return the part that was
    // possible. With the leftmost component already at 0, nothing remains of the -30.
    page.area->moveSelection(dx, dy);
    EXPECT_EQ(dx, 0);
}

TEST(PlacedArea, AResizedWindowStretchesItsComponentsAndAMinimumStopsOneDirection) {
    PageFixture page(wxSize(600, 400));
    DockedWindow* half = page.add(wxRect(0, 0, 300, 200), *wxBLUE);
    DockedWindow* narrowLimited = page.add(wxRect(300, 200, 100, 100), *wxRED);
    const wxSize before = page.window->GetClientSize();
    // The client size is a divisor in the ratios below, so a window without a size must end the
    // test here.
    ASSERT_GT(before.x, 0);
    EXPECT_TRUE(page.area->isStretchMode());

    page.frame.frame->SetSize(wxSize(900, 600));
    page.frame.frame->Layout();
    settle();
    const wxSize after = page.window->GetClientSize();
    const DockAxis& h = half->layout().horz;
    EXPECT_EQ(h.position, 0);
    // The far edge is kept as a fraction of the last pixel's index, and adding 1 turns that index
    // into a width. With a client width of 601 and a fraction of 0.5, this gives 300 + 1 = 301.
    // The short form holds because the component begins at 0.
    EXPECT_EQ(h.size, int((after.x - 1) * h.frac2) + 1);
    // In proportion, a width of 300 in a 600 pixel client area becomes 450 at 900. The tolerance
    // of 3 pixels allows for rounding to whole pixels.
    EXPECT_NEAR(half->layout().horz.size, 300.0 * after.x / before.x, 3.0);
    EXPECT_NEAR(half->layout().vert.size, 200.0 * after.y / before.y, 3.0);

    // A minimum width the stretch would break: x and width stay, y and
    // height still follow the window.
    narrowLimited->layout().horz.min = 400;
    const wxRect held = PageFixture::rectOf(half);
    page.frame.frame->SetSize(wxSize(700, 450));
    page.frame.frame->Layout();
    settle();
    // The minimum was set on the other component, yet this one has to hold still as well: a single
    // component that cannot follow stops that direction for the whole area.
    EXPECT_EQ(PageFixture::rectOf(half).x, held.x);
    EXPECT_EQ(PageFixture::rectOf(half).width, held.width);
    EXPECT_NE(PageFixture::rectOf(half).height, held.height);
}

TEST(PlacedArea, ALayoutReadIntoANewPageHasTheSameTreeAndRectangles) {
    PageFixture page;
    page.add(wxRect(40, 40, 150, 120), wxColour(0, 160, 0));
    page.add(wxRect(260, 60, 150, 120), *wxBLUE);
    page.area->addPage("step2");
    // The third view is docked while page 0 is current and so belongs to that page. Index -1 then
    // goes back to the components outside the pages, the two that the copy is expected to show.
    page.area->setCurrentPage(0);
    page.add(wxRect(10, 10, 80, 80), *wxRED);
    page.area->setCurrentPage(-1);
    settle();

    ArchiveXml writer(Archive::Save);
    {
        // The inner block ends the root element before the text is taken from the writer.
        ArchiveElement root(writer, L"page");
        page.area->serialize(writer);
    }
    String text;
    writer.toString(text, false);

    PageFixture copy;
    ArchiveXml reader(Archive::Load);
    std::vector<String> warnings;
    // The connection is made before the text is parsed, so warnings from the parsing and from the
    // reading of the components both end up in the list.
    reader.warnings().connect([&](const String& w) { warnings.push_back(w); });
    reader.fromString(text);
    {
        ArchiveElement root(reader, L"page");
        copy.area->serialize(reader);
    }
    settle();
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(copy.area->childCount(), page.area->childCount());
    ASSERT_EQ(copy.area->pageCount(), 1);
    EXPECT_EQ(copy.area->currentPage().components.size(), 2u);
    // Children are compared index by index, so their order has to survive the round trip as well
    // as their rectangles.
    for (int i = 0; i < page.area->childCount(); ++i) {
        DockComponent* original = page.area->childAt(i);
        DockComponent* read = copy.area->childAt(i);
        SCOPED_TRACE(i);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(dockClassName(*read), dockClassName(*original));
        EXPECT_EQ(PageFixture::rectOf(read), PageFixture::rectOf(original));
        // The cast succeeds only if the registered factory created the same kind of view again,
        // not some substitute.
        auto* view = dynamic_cast<SwatchView*>(read->asDockedWindow()->activeInfo()->window());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetBackgroundColour(),
                  original->asDockedWindow()->activeInfo()->window()->GetBackgroundColour());
    }
    // The written form reads back to the same text.
    ArchiveXml again(Archive::Save);
    {
        ArchiveElement root(again, L"page");
        copy.area->serialize(again);
    }
    String second;
    again.toString(second, false);
    // Comparing the whole text also covers stored details that the loop above does not look at.
    EXPECT_EQ(std::string(second.utf8_str()), std::string(text.utf8_str()));
}

TEST(PlacedArea, OverlappingViewsClipEachOtherByStackingOrder) {
    PageFixture page;
    DockedWindow* lower = page.add(wxRect(40, 40, 200, 150), wxColour(0, 160, 0));
    DockedWindow* upper = page.add(wxRect(140, 90, 200, 150), *wxBLUE);
    // The point (190, 140) lies in both views: the lower one covers x 40 to 239 and y 40 to 189,
    // the upper one x 140 to 339 and y 90 to 239.
    const wxPoint overlap = page.window->ClientToScreen(page.area->componentToWindow(wxRect(190, 140, 1, 1)).GetTopLeft());
    const auto overlapColour = [&] {
        settle();
        ScreenPixels pixels(wxRect(overlap, wxSize(1, 1)));
        return pixels.at(0, 0);
    };
    struct Step {
        DockedWindow* raise;
        wxColour shown;
    };
    // The upper view is raised once more at the end, so a view that had been covered must be able
    // to return to the front.
    for (const Step& s : {Step{upper, *wxBLUE}, Step{lower, wxColour(0, 160, 0)}, Step{upper, *wxBLUE}}) {
        s.raise->bringToFront();
        EXPECT_TRUE(runLoopUntil([&] { return overlapColour() == s.shown; }, 30s)) << s.shown.GetAsString().ToStdString();
        // The hit test agrees with what the screen shows.
        EXPECT_EQ(page.area->hitTest(190, 140, nullptr), s.raise);
    }
}

TEST(PlacedArea, PagesCascadingAndSnappingFollowTheirRules) {
    PageFixture page(wxSize(700, 430));
    // Components docked by program cascade by 20 and start again once the
    // cascade would pass the window's height less 200.
    std::vector<wxPoint> placed;
    for (int i = 0; i < 6; ++i) {
        auto* view = new SwatchView(page.window);
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("c"), gui::wx::Icon(), 0));
        page.area->dockComponent(docked.get(), DockInside, nullptr);
        placed.push_back(PageFixture::rectOf(docked.get()).GetTopLeft());
    }
    const int height = page.window->GetClientSize().y;
    // The expectation of (60, 60) for the fourth component needs a limit of at least 60 after the
    // 200 are taken off, hence this guard.
    ASSERT_GT(height, 260);
    EXPECT_EQ(placed[3], wxPoint(60, 60));
    // The expected place follows from the previous one. At a client height of 270 the limit is 70,
    // so y runs 0, 20, 40, 60, and the next, at 80, starts again at (0, 0).
    for (size_t i = 1; i < placed.size(); ++i)
        if (placed[i - 1].y + 20 > height - 200)
            EXPECT_EQ(placed[i], wxPoint(0, 0)) << i;
        else
            EXPECT_EQ(placed[i], placed[i - 1] + wxPoint(20, 20)) << i;

    page.area->addPage("a");
    try {
        page.area->addPage("a");
        // This is reached only if the second addPage did not throw.
        ADD_FAILURE() << "a second page of the same id";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Page ID already exists");
    }
    page.area->addPage("b");
    // The refused duplicate must leave nothing behind: only "a" and "b" are counted.
    EXPECT_EQ(page.area->pageCount(), 2);
    EXPECT_EQ(page.area->setCurrentPageById("nope"), -1);
    EXPECT_EQ(page.area->setCurrentPageById("b"), 1);
    int changes = 0;
    // The connection comes after the page switches above, so the count covers the removal alone.
    page.area->pageChanged.connect([&] { ++changes; });
    page.area->removePage(1);  // the current one: no page takes its index
    EXPECT_EQ(page.area->currentPageIndex(), -1);
    EXPECT_EQ(changes, 1);
    page.area->removePage(5);  // out of range: ignored
    EXPECT_EQ(page.area->pageCount(), 1);

    // Snapping table against the area's own edges.
    struct Snap {
        wxRect in;
        int edges;
        wxRect out;
    };
    // The first two rows differ by one pixel and show the same limit as a drag: 9 pixels from the
    // area's edge snap to 0, while 10 stay. The size is kept. The third row repeats the first
    // rectangle with another edges value and must come back unchanged.
    const Snap snaps[] = {
        {{9, 9, 50, 50}, 0x11, {0, 0, 50, 50}},
        {{10, 10, 50, 50}, 0x11, {10, 10, 50, 50}},
        {{9, 9, 50, 50}, 0x1000, {9, 9, 50, 50}},
    };
    page.area->clearPages();
    for (const Snap& s : snaps) EXPECT_EQ(page.area->constrainResize(s.in, s.edges, nullptr), s.out);
}

}  // namespace
}  // namespace vorn

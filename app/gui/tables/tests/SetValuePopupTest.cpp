/*
 * Opens a value-entry popup beside a frame that plays a table view and checks what each way of
 * leaving the popup does to the fuel map. PopupWorld holds the map, the proxy, the selection and
 * the popup's parent; its open() returns a weak reference that turns null once the popup is
 * destroyed, and closed() runs the event loop until then. Keys and clicks are injected as real
 * input, so the loop has to run between an action and its check. The results are then read back
 * from the map through real().
 */
#include "app/gui/tables/SetValuePopupWindow.h"

#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/gui/tables/tests/TableWindowsWorld.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

using tables_gui_test::TableWindowsWorld;
using vorn::ModelIndex;
using vorn::testing_support::runLoopUntil;

namespace {

// Handed to the popup as its view. It adds nothing to the guarded base, whose lifetime is what the
// "view gone" case needs: it destroys the object while the popup is still open.
struct TargetView : vorn::GuardedObject {};

// The fuel map seen through a view's proxy, a frame standing in for the
// view with its grid window, and a selection of rows 2 to 5, columns 3 to 7.
struct PopupWorld {
    // Declared first and so destroyed last: the proxy reads a model that belongs to this world.
    TableWindowsWorld world;
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> proxy{new MetaObjectModelProxy()};
    vorn::testing_support::TestFrame frame{"set value", wxSize(400, 300)};
    // Owned by the frame as its parent window, hence the bare pointer. The frame must be declared
    // above it, since this initialiser uses it.
    wxPanel* grid = new wxPanel(frame.frame);
    // Held by a unique_ptr so that a case can end the view early with reset().
    std::unique_ptr<TargetView> view = std::make_unique<TargetView>();
    WeightedSelection selection;

    PopupWorld() {
        proxy->setSource(world.model(world.fuel), 0);
        grid->SetSize(frame.frame->GetClientSize());
        // The view's shape, 16 rows by 12 columns; inSelection() repeats the bounds of the loops
        // below and has to change with them.
        selection.resize(16, 12);
        for (int r = 2; r <= 5; ++r)
            for (int c = 3; c <= 7; ++c) selection.add(ModelIndex(r, c));
        // After the loop, so that the weights cover all 20 added cells, 4 rows by 5 columns.
        selection.rebuildWeights();
    }

    // Opened as a view opens it: beside the frame's top-left corner.
    wxWeakRef<SetValuePopupWindow> open(const char* initial) {
        // Not deleted here: the frame is its parent and the popup goes away when it closes.
        // Callers therefore get a weak reference and must not keep the bare pointer across a
        // close.
        auto* popup = new SetValuePopupWindow(frame.frame, grid, view.get(), proxy.get(), selection,
                                              vorn::String(initial), vorn::String(L"Set site value(s)"));
        popup->placeNear(wxRect(frame.frame->GetScreenPosition() + wxPoint(20, 20), wxSize(60, 20)));
        popup->popup();
        return wxWeakRef<SetValuePopupWindow>(popup);
    }

    // The view shows the map transposed, so row and column swap on the way: real(1, 3) reads
    // fuelReal(3, 1).
    double real(int row, int column) const { return world.fuelReal(column, row); }
    bool inSelection(int row, int column) const { return row >= 2 && row <= 5 && column >= 3 && column <= 7; }
};

// False when the wait runs out with the popup still alive, so callers must test the result.
bool closed(const wxWeakRef<SetValuePopupWindow>& popup) {
    return runLoopUntil([&popup] { return popup.get() == nullptr; });
}

std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

TEST(SetValuePopupWindow, ShowsCaptionSitesAndTheInitialTextWithTheCaretAfterIt) {
    PopupWorld w;
    wxWeakRef<SetValuePopupWindow> popup = w.open("4");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetName(), "frame");
    EXPECT_EQ(utf8(popup->captionLabel()->GetLabel()), "Set site value(s)");
    EXPECT_TRUE(popup->captionLabel()->GetFont().GetWeight() >= wxFONTWEIGHT_BOLD);
    const std::string description = utf8(popup->descriptionLabel()->GetLabel());
    // A starts-with test: searching backwards from position 0 can match nowhere but at the very
    // start.
    EXPECT_EQ(description.rfind("From:\n", 0), 0u) << description;
    EXPECT_NE(description.find("2000"), std::string::npos) << "column 3's axis value: " << description;
    EXPECT_NE(description.find("\n\nTo:\n"), std::string::npos) << description;
    EXPECT_NE(description.find("4000"), std::string::npos) << "column 7's axis value: " << description;
    // The initial text is the key that opened the popup: the next key adds
    // to it instead of replacing it.
    EXPECT_TRUE(runLoopUntil([&] { return vorn::gui::wx::App::instance().focusWindow() == popup->edit(); }))
        << "the edit has the focus";
    EXPECT_EQ(utf8(popup->edit()->GetValue()), "4");
    EXPECT_EQ(utf8(popup->edit()->GetStringSelection()), "") << "nothing selected";
    EXPECT_EQ(popup->edit()->GetInsertionPoint(), 1) << "the caret after the initial text";

    // Below the cells, centred on them, inside the display, also once the
    // toolkit has settled the shown window's size.
    const wxRect cells(w.frame.frame->GetScreenPosition() + wxPoint(20, 20), wxSize(60, 20));
    const wxRect area = wxDisplay(0u).GetClientArea();
    // GetBottom() is the last row inside the cells, so the popup starts one row below it. A popup
    // 200 wide over cells 60 wide gets centre = cells.x + 30 - 100, which is 70 left of the cells;
    // if that is off the display, the display's left edge counts instead. One pixel is allowed for
    // the halving of odd widths.
    auto centredBelow = [&] {
        const wxRect placed = popup->GetScreenRect();
        const int centre = cells.x + cells.width / 2 - placed.width / 2;
        return placed.y == cells.GetBottom() + 1 && area.Contains(placed) &&
               std::abs(placed.x - std::max(area.x, centre)) <= 1;
    };
    EXPECT_TRUE(runLoopUntil(centredBelow)) << popup->GetScreenRect().x << "," << popup->GetScreenRect().y << " "
                                            << popup->GetScreenRect().width;

    // Kept with the build's artifacts; the caption is drawn in the text
    // colour somewhere on its row.
    popup->Update();
    // Screen reads are spaced out: reading on every turn of the loop starves
    // the toolkit's redraw.
    auto lastRead = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    bool drawn = false;
    EXPECT_TRUE(runLoopUntil([&] {
        // The start value lies one second back, so the first turn reads at once. Later turns
        // answer without a read until 50 ms have passed, and once text was seen no more reads are
        // made.
        if (drawn || std::chrono::steady_clock::now() - lastRead < std::chrono::milliseconds(50)) return drawn;
        lastRead = std::chrono::steady_clock::now();
        vorn::testing_support::ScreenPixels caption(popup->captionLabel());
        // The corner pixel is taken as background; the first pixel of another colour ends both
        // loops.
        const wxColour background = caption.at(0, 0);
        for (int y = 0; y < popup->captionLabel()->GetSize().y && !drawn; ++y)
            for (int x = 0; x < popup->captionLabel()->GetSize().x && !drawn; ++x)
                drawn = caption.at(x, y) != background;
        return drawn;
    }));
    EXPECT_GE(popup->captionLabel()->GetSize().x, popup->captionLabel()->GetBestSize().x) << "the caption is whole";
    const wxString folder(VORN_TABLES_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxImage image = vorn::testing_support::ScreenPixels(popup.get()).image();
    EXPECT_TRUE(image.SaveFile(folder + "/set-value-popup.png", wxBITMAP_TYPE_PNG));

    popup->close();
    EXPECT_TRUE(closed(popup));
}

TEST(SetValuePopupWindow, EnterWritesTheTypedValueIntoEverySelectedSite) {
    PopupWorld w;
    // Row 1 borders the selected rows 2 to 5 and column 3 is a selected column, so this site
    // catches a write that spills over by one row.
    const double outside = w.real(1, 3);
    wxWeakRef<SetValuePopupWindow> popup = w.open("4");
    ASSERT_TRUE(vorn::testing_support::focusAndWait(popup->edit()));
    // The caret stands after the initial "4"; without selecting it first the typed text would
    // become "442.5".
    popup->edit()->SelectAll();
    wxUIActionSimulator keys;
    keys.Text("42.5");
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(closed(popup)) << "Enter commits and closes";
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c)
            if (w.inSelection(r, c)) {
                EXPECT_NEAR(w.real(r, c), 42.5, 1e-9) << r << "," << c;
            }
    EXPECT_DOUBLE_EQ(w.real(1, 3), outside);
    EXPECT_TRUE(runLoopUntil([&] { return vorn::gui::wx::App::instance().focusWindow() == w.grid; }))
        << "the grid has the focus back";
}

TEST(SetValuePopupWindow, EscapeAClickElsewhereAnEmptyTextOrAGoneViewWriteNothing) {
    struct Case {
        const char* name;
        const char* initial;
        // A plain function pointer, so the lambdas below can capture nothing and get the world and
        // the popup as arguments.
        void (*act)(PopupWorld&, SetValuePopupWindow*);
    } const cases[] = {
        {"escape", "9",
         [](PopupWorld&, SetValuePopupWindow* popup) {
             // Simulated keys go to whatever window has the focus. A failed ASSERT leaves this
             // lambda alone; the loop's own checks still run.
             ASSERT_TRUE(vorn::testing_support::focusAndWait(popup->edit()));
             wxUIActionSimulator().Char(WXK_ESCAPE);
         }},
        {"click elsewhere", "9",
         [](PopupWorld& w, SetValuePopupWindow*) {
             const wxRect r = w.frame.frame->GetScreenRect();
             wxUIActionSimulator mouse;
             // 30 pixels inside the far corner of the frame, away from the popup, which opens near
             // the top-left corner.
             mouse.MouseMove(r.GetRight() - 30, r.GetBottom() - 30);
             // The pointer moves asynchronously; a click sent before it arrives could land
             // elsewhere.
             runLoopUntil([&] { return w.grid->GetScreenRect().Contains(wxGetMousePosition()); });
             mouse.MouseClick();
         }},
        {"empty text", "", [](PopupWorld&, SetValuePopupWindow* popup) { popup->commit(); }},
        {"unreadable text", "abc", [](PopupWorld&, SetValuePopupWindow* popup) { popup->commit(); }},
        {"view gone", "9",
         [](PopupWorld& w, SetValuePopupWindow* popup) {
             // The text "9" is a readable value, so the missing view is the one reason left for
             // commit() to write nothing.
             w.view.reset();
             popup->commit();
         }},
    };
    for (const Case& c : cases) {
        // A new world for each case, so one that did write could not spoil the next.
        PopupWorld w;
        // Row 3, column 4 lies inside the selection, so a commit would reach it.
        const double before = w.real(3, 4);
        wxWeakRef<SetValuePopupWindow> popup = w.open(c.initial);
        ASSERT_TRUE(popup) << c.name;
        c.act(w, popup.get());
        EXPECT_TRUE(closed(popup)) << c.name;
        EXPECT_DOUBLE_EQ(w.real(3, 4), before) << c.name;
    }
}

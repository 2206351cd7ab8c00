// A dialog's remembered size and place: restored when it is first shown,
// kept when it is destroyed, not used when it lies off every display, and a
// dialog centred on its owner when nothing was kept.
#include "framework/gui/shell/Dialog.h"

#include "framework/gui/shell/Geometry.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdlib>

#include <map>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TestFrame;

const String kKey("GeometryTestDialog/geometry");

using vorn::testing_support::MemorySettings;

// A store whose writes always fail.
class RefusingSettings : public MemorySettings {
public:
    bool setValue(const String&, const Variant&) override { throw std::runtime_error("read-only store"); }
};

wxRect savedRect(const ISettings& settings) {
    const GeometryFields f = parseGeometryText(settings.value(kKey, Variant()).toString());
    return wxRect(f.x, f.y, f.width, f.height);
}

wxPoint centreOf(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }

Dialog* makeDialog(wxWindow* owner, ISettings* settings) {
    auto* dialog = new Dialog(owner, "geometry", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    dialog->SetSize(260, 180);
    dialog->Move(5, 5);
    dialog->setGeometryKey(kKey, settings);
    return dialog;
}

void destroyAndWait(Dialog* dialog) {
    dialog->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return !wxTheApp->IsScheduledForDestruction(dialog); }));
}

// Shown, and, where a window manager runs, taken into its frame and placed:
// the toolkit reports the dialog shown before the manager has mapped it at
// its size and place. `asked` is the size it is to show at, where known.
void showAndWait(Dialog* dialog, wxSize asked = wxDefaultSize) {
    dialog->Show();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    ASSERT_TRUE(vorn::testing_support::waitUntilPlaced(dialog, asked)) << "the dialog is placed";
}

// The owner placed where a manager puts it before a dialog is centred on it.
void placeOwner(TestFrame& owner, wxSize size) {
    ASSERT_TRUE(vorn::testing_support::waitUntilPlaced(owner.frame, size)) << "the owner is placed";
}

TEST(DialogGeometry, RestoredAtTheFirstShowingAndSavedWhenDestroyed) {
    TestFrame owner("owner", wxSize(600, 400));
    placeOwner(owner, wxSize(600, 400));
    MemorySettings settings;
    settings.setValue(kKey, Variant(String("150,120,420,310,0,0,0,-1,0")));
    Dialog* dialog = makeDialog(owner.frame, &settings);
    EXPECT_EQ(dialog->geometryKey(), kKey);
    // Nothing moves before the dialog is shown.
    EXPECT_EQ(dialog->GetRect(), wxRect(5, 5, 260, 180));
    showAndWait(dialog, wxSize(420, 310));
    EXPECT_EQ(dialog->GetRect(), wxRect(150, 120, 420, 310));

    const wxRect moved(90, 80, 380, 290);
    dialog->SetSize(moved);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->GetRect() == moved; }));
    // A second showing keeps where the user left it.
    dialog->Hide();
    showAndWait(dialog, moved.GetSize());
    EXPECT_EQ(dialog->GetRect(), moved);
    // Ending the showing is not the end of the dialog: kept when it goes.
    dialog->endDialog(wxID_CANCEL);
    EXPECT_EQ(savedRect(settings), wxRect(150, 120, 420, 310));
    destroyAndWait(dialog);
    EXPECT_EQ(savedRect(settings), moved);

    // The next dialog under the key opens where this one closed, modal too.
    Dialog* again = makeDialog(owner.frame, &settings);
    wxRect shown;
    wxTimer end;
    const auto started = std::chrono::steady_clock::now();
    end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const bool placed = vorn::testing_support::placedOnScreen(again, moved.GetSize());
        if (!placed && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) return;
        shown = again->GetRect();
        again->endDialog(wxID_OK);
    });
    end.Start(50);
    EXPECT_EQ(again->ShowModal(), wxID_OK);
    end.Stop();
    EXPECT_EQ(shown, moved);
    destroyAndWait(again);
}

TEST(DialogGeometry, APlaceOffEveryDisplayOrNoneAtAllCentresOnTheOwner) {
    TestFrame owner("owner", wxSize(600, 400));
    placeOwner(owner, wxSize(600, 400));
    const wxPoint ownerCentre = centreOf(owner.frame->GetRect());
    struct Case {
        const char* saved;  // null: nothing kept under the key
        wxSize size;
    };
    const Case cases[] = {
        {"-9000,-9000,420,310,0,0,0,-1,0", wxSize(420, 310)},
        {"9000,9000,420,310,0,0,0,-1,0", wxSize(420, 310)},
        {nullptr, wxSize(260, 180)},
        // Nothing readable as a size: as if nothing was kept.
        {"garbled", wxSize(260, 180)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "nothing kept");
        MemorySettings settings;
        if (c.saved)
            settings.setValue(kKey, Variant(String(c.saved)));
        Dialog* dialog = makeDialog(owner.frame, &settings);
        showAndWait(dialog, c.size);
        const wxRect r = dialog->GetRect();
        EXPECT_EQ(r.GetSize(), c.size);
        EXPECT_NEAR(centreOf(r).x, ownerCentre.x, 2);
        EXPECT_NEAR(centreOf(r).y, ownerCentre.y, 2);
        destroyAndWait(dialog);
        // What it had then is kept for the next time.
        EXPECT_EQ(savedRect(settings), r);
    }
}

TEST(DialogGeometry, ANeverShownDialogKeepsTheSavedPlaceAndAnEarlyRestoreIsTheOnlyOne) {
    TestFrame owner("owner", wxSize(600, 400));
    placeOwner(owner, wxSize(600, 400));
    MemorySettings settings;
    const String kept("150,120,420,310,0,0,0,-1,0");
    settings.setValue(kKey, Variant(kept));
    destroyAndWait(makeDialog(owner.frame, &settings));
    EXPECT_EQ(settings.value(kKey, Variant()).toString(), kept);

    Dialog* dialog = makeDialog(owner.frame, &settings);
    EXPECT_TRUE(dialog->restoreGeometry());
    EXPECT_EQ(dialog->GetRect(), wxRect(150, 120, 420, 310));
    dialog->SetSize(wxRect(30, 40, 300, 200));
    EXPECT_FALSE(dialog->restoreGeometry());
    showAndWait(dialog, wxSize(300, 200));
    EXPECT_EQ(dialog->GetRect(), wxRect(30, 40, 300, 200));
    destroyAndWait(dialog);

    // Without a key nothing is restored or saved.
    auto* plain = new Dialog(owner.frame, "plain");
    plain->SetSize(wxRect(7, 9, 250, 170));
    EXPECT_FALSE(plain->restoreGeometry());
    // A manager's frame the toolkit has not met on a dialog of this style
    // may take a few pixels of the height: the place is what tells.
    showAndWait(plain);
    EXPECT_EQ(plain->GetPosition(), wxPoint(7, 9));
    EXPECT_EQ(plain->GetSize().x, 250);
    EXPECT_NEAR(plain->GetSize().y, 170, 8);
    destroyAndWait(plain);
}

// Under a window manager (scripts/test.sh runs this once more with openbox)
// the first dialog of a run and the ones after it, modeless and modal, each
// open where the program placed it: the toolkit's showing of the later modal
// ones put them at the screen's origin.
TEST(DialogGeometry, EveryShowingOpensWhereTheDialogWasPlaced) {
    TestFrame owner("owner", wxSize(700, 500));
    ASSERT_TRUE(runLoopUntil([&] { return owner.frame->IsShownOnScreen(); }));
    // Where the program put the dialog before showing it, and where it is.
    wxPoint placed;
    auto there = [&](Dialog* dialog) {
        const wxPoint at = dialog->GetScreenPosition();
        return dialog->IsShownOnScreen() && std::abs(at.x - placed.x) <= 3 && std::abs(at.y - placed.y) <= 3;
    };
    auto place = [&](Dialog* dialog, const wxSize& size) {
        dialog->SetSize(size);
        dialog->CentreOnParent();
        placed = dialog->GetScreenPosition();
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* dialog = new Dialog(owner.frame, "placed");
        place(dialog, wxSize(300, 200));
        dialog->Show();
        EXPECT_TRUE(runLoopUntil([&] { return there(dialog); }, std::chrono::seconds(30)))
            << "placed at " << placed.x << "," << placed.y << ", shown at " << dialog->GetScreenPosition().x << ","
            << dialog->GetScreenPosition().y;
        destroyAndWait(dialog);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* dialog = new Dialog(owner.frame, "placed modal");
        place(dialog, wxSize(320, 220));
        bool wasThere = false;
        wxTimer watch;
        const auto started = std::chrono::steady_clock::now();
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            wasThere = there(dialog);
            if (wasThere || std::chrono::steady_clock::now() - started > std::chrono::seconds(3))
                dialog->endDialog(wxID_CANCEL);
        });
        watch.Start(50);
        dialog->ShowModal();
        watch.Stop();
        EXPECT_TRUE(wasThere) << "placed at " << placed.x << "," << placed.y << ", shown at "
                              << dialog->GetScreenPosition().x << "," << dialog->GetScreenPosition().y;
        destroyAndWait(dialog);
    }
}

// A dialog opens centred on its owner's frame at the size it has when it is
// shown: one whose content sized it after construction, and one whose parent
// is a small window in the frame's corner (as a view's dialog is), modeless
// and modal. scripts/test.sh runs this once more with openbox.
TEST(DialogGeometry, ADialogOpensCentredOnItsOwnersFrame) {
    TestFrame owner("owner", wxSize(700, 500));
    // A manager gives the frame its size and place after showing it: the
    // frame is settled when it has its size and the same place over several
    // looks.
    wxRect last;
    int same = 0;
    ASSERT_TRUE(runLoopUntil([&] {
        const wxRect r = owner.frame->GetScreenRect();
        same = r == last ? same + 1 : 0;
        last = r;
        return owner.frame->IsShownOnScreen() && r.width >= 690 && r.height >= 490 && same >= 10;
    }, std::chrono::seconds(10)));
    auto* corner = new wxPanel(owner.frame, wxID_ANY, wxPoint(0, 0), wxSize(60, 40));
    struct Case {
        const char* what;
        bool fromCorner;
        bool centreOnParent;  // the dialog's code centres it before showing
        bool custom;
        bool modal;
    };
    const Case cases[] = {
        {"sized after construction", false, false, false, false},
        {"sized after construction, modal", false, false, false, true},
        {"of a window in the corner, centred on its parent", true, true, false, false},
        {"custom, of a window in the corner", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxWindow* parent = c.fromCorner ? static_cast<wxWindow*>(corner) : owner.frame;
        Dialog* dialog = nullptr;
        if (c.custom) {
            auto* custom = new CustomDialog(parent, "custom", String());
            // It keeps the size given here rather than fitting its (empty) content.
            custom->setFitOnShow(false);
            custom->SetMinSize(wxSize(360, 240));
            dialog = custom;
        } else {
            dialog = new Dialog(parent, c.what);
        }
        dialog->SetSize(360, 240);
        if (c.centreOnParent) dialog->CentreOnParent();
        auto centred = [&] {
            const wxPoint d = centreOf(dialog->GetScreenRect());
            const wxPoint f = centreOf(owner.frame->GetScreenRect());
            return dialog->IsShownOnScreen() && std::abs(d.x - f.x) <= 3 && std::abs(d.y - f.y) <= 3;
        };
        bool wasCentred = false;
        if (c.modal) {
            wxTimer watch;
            const auto started = std::chrono::steady_clock::now();
            watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                wasCentred = centred();
                if (wasCentred || std::chrono::steady_clock::now() - started > std::chrono::seconds(10))
                    dialog->endDialog(wxID_CANCEL);
            });
            watch.Start(50);
            dialog->ShowModal();
            watch.Stop();
        } else {
            dialog->Show();
            wasCentred = runLoopUntil(centred, std::chrono::seconds(10));
        }
        EXPECT_TRUE(wasCentred) << "shown at " << dialog->GetScreenPosition().x << "," << dialog->GetScreenPosition().y
                                << " " << dialog->GetSize().x << "x" << dialog->GetSize().y << ", frame at "
                                << owner.frame->GetScreenPosition().x << "," << owner.frame->GetScreenPosition().y;
        destroyAndWait(dialog);
    }
}

// A dialog keeps its place as the toolkit tells it after another dialog of
// its kind has come and gone and the manager then moves it: the toolkit took
// it to lie where its client area begins, a title bar lower than it is shown,
// so that what is centred on it or saved of its place was off by that much.
// scripts/test.sh runs this once more with openbox; without a manager there
// are no decorations to take off.
TEST(DialogGeometry, ADialogKeepsItsPlaceAfterAnotherOfItsKindHasGone) {
    using vorn::testing_support::screen_points_detail::serverGeometry;
    using vorn::testing_support::waitUntilPlaced;
    TestFrame owner("owner", wxSize(700, 500));
    ASSERT_TRUE(waitUntilPlaced(owner.frame));
    const long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;
    auto* kept = new Dialog(owner.frame, "kept", style);
    kept->SetSize(300, 200);
    showAndWait(kept);
    ASSERT_TRUE(waitUntilPlaced(kept, wxSize(300, 200)));
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "after a modal one" : "after a modeless one");
        auto* other = new Dialog(owner.frame, "other", style);
        other->SetSize(240, 160);
        if (modal) {
            wxTimer end;
            end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                if (vorn::testing_support::placedOnScreen(other, wxSize(240, 160))) other->endDialog(wxID_CANCEL);
            });
            end.Start(50);
            other->ShowModal();
            end.Stop();
        } else {
            showAndWait(other);
            ASSERT_TRUE(waitUntilPlaced(other, wxSize(240, 160)));
        }
        destroyAndWait(other);
        // The manager moves it, as it does a window the user drags.
        const wxPoint to = kept->GetScreenPosition() + wxPoint(30, 20);
        kept->Move(to);
        ASSERT_TRUE(runLoopUntil([&] {
            const auto server = serverGeometry(kept);
            return server && server->outer.GetTopLeft() == to;
        }, std::chrono::seconds(10)));
        const bool placed = runLoopUntil([&] { return kept->GetScreenRect() == serverGeometry(kept)->outer; },
                                         std::chrono::seconds(5));
        const auto server = serverGeometry(kept);
        EXPECT_TRUE(placed) << "the toolkit has it at " << kept->GetScreenPosition().x << ","
                            << kept->GetScreenPosition().y << ", the X server's frame at " << server->outer.x << ","
                            << server->outer.y << " around its client area at " << server->own.x << "," << server->own.y;
    }
    destroyAndWait(kept);
}

TEST(DialogGeometry, AStoreThatRefusesTheWriteDoesNotStopTheDialogGoing) {
    TestFrame owner("owner", wxSize(600, 400));
    RefusingSettings settings;
    Dialog* dialog = makeDialog(owner.frame, &settings);
    showAndWait(dialog);
    destroyAndWait(dialog);
    EXPECT_FALSE(settings.holds(kKey));
}

}  // namespace
}  // namespace vorn::gui::wx

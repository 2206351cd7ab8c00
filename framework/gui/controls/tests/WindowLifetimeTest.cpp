#include "framework/gui/controls/WindowLifetime.h"

#include "framework/core/MessageDelegate.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <stdexcept>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application; windows are checked for use after destruction by the
// sanitizer build.
namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopUntil;

// A window that counts its destruction.
class Counted : public wxWindow {
public:
    Counted(wxWindow* parent, int& deaths) : wxWindow(parent, wxID_ANY), m_deaths(deaths) {}
    ~Counted() override { ++m_deaths; }

private:
    int& m_deaths;
};

class CountedDialog : public wxDialog {
public:
    explicit CountedDialog(int& deaths) : wxDialog(nullptr, wxID_ANY, "dialog"), m_deaths(deaths) {}
    ~CountedDialog() override { ++m_deaths; }

private:
    int& m_deaths;
};

// Runs the delegate queue up to a marker posted now.
void runPostedDelegates() {
    bool reached = false;
    postDelegate([&reached] { reached = true; });
    ASSERT_TRUE(runLoopUntil([&reached] { return reached; }));
}

TEST(DestroyLater, DestroysOnceAfterTheCurrentEvent) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "lifetime");
    int deaths = 0;
    auto* child = new Counted(frame, deaths);
    destroyLater(child);
    destroyLater(child);
    EXPECT_EQ(deaths, 0);  // never inside the caller's handler
    EXPECT_EQ(child->GetChildren().GetCount(), 2u);
    const wxWindow* marker = child->GetChildren().GetFirst()->GetData();
    EXPECT_EQ(marker->GetId(), 5999);
    EXPECT_EQ(marker->GetName(), "panel");
    EXPECT_FALSE(marker->IsShown());
    runPostedDelegates();
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(frame->GetChildren().empty());
    delete frame;
}

TEST(DestroyLater, IsSafeFromTheWindowsOwnHandler) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "lifetime");
    auto* button = new wxButton(frame, wxID_ANY, "Close");
    wxWeakRef<wxButton> watch(button);
    wxString labelAfter;
    button->Bind(wxEVT_BUTTON, [button, &labelAfter](wxCommandEvent&) {
        destroyLater(button);
        labelAfter = button->GetLabel();  // still there until the event is over
    });
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    EXPECT_EQ(labelAfter, "Close");
    EXPECT_TRUE(watch);
    runPostedDelegates();
    EXPECT_FALSE(watch);
    delete frame;
}

TEST(DestroyLater, LeavesAWindowAloneThatIsGoneBeforeItsTurn) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "lifetime");
    int deaths = 0;
    auto* child = new Counted(frame, deaths);
    destroyLater(child);
    delete frame;  // takes the child and its marker with it
    EXPECT_EQ(deaths, 1);
    runPostedDelegates();
    EXPECT_EQ(deaths, 1);
    destroyLater(nullptr);
    runPostedDelegates();
}

TEST(ScopedWindowTest, DestroysTheDialogWhenTheScopeEnds) {
    int deaths = 0;
    wxWeakRef<wxDialog> watch;
    try {
        ScopedWindow<CountedDialog> dialog(new CountedDialog(deaths));
        watch = dialog.get();
        throw std::runtime_error("left by an exception");
    } catch (const std::runtime_error&) {
    }
    // Top-level windows go at the next idle time.
    ASSERT_TRUE(runLoopUntil([&] {
        wxTheApp->ProcessIdle();
        return deaths == 1;
    }));
    EXPECT_FALSE(watch);
}

TEST(ScopedWindowTest, LeavesADialogThatIsGoneAlone) {
    int deaths = 0;
    {
        ScopedWindow<CountedDialog> dialog(new CountedDialog(deaths));
        CountedDialog* shown = dialog.get();
        shown->CallAfter([shown] { shown->EndModal(wxID_OK); });
        EXPECT_EQ(shown->ShowModal(), wxID_OK);
        // Destroyed before the scope ends (GTK cannot destroy a dialog
        // inside its own modal loop).
        shown->Destroy();
        ASSERT_TRUE(runLoopUntil([&] {
            wxTheApp->ProcessIdle();
            return deaths == 1;
        }));
        EXPECT_EQ(dialog.get(), nullptr);
    }
    EXPECT_EQ(deaths, 1);
}

}  // namespace
}  // namespace vorn::gui::wx

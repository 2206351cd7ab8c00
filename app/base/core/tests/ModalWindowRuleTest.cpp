// The one rule every modal window of the program passes before it shows:
// within a member call, and at any time in a run started for automation,
// it is refused at once, with its title and what it asks kept as the
// reason (a reason kept first stays) and counted against the call; a
// window the call puts to the user, a window outside calls and a deferred
// request's window in the user's program show as always.

#include "app/base/core/AutomationBoxes.h"

#include "framework/gui/shell/MessageBox.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>
#include <string>

namespace {

using vorn::String;
using Driver = vorn::testing_support::ModalDriver<wxDialog>;

class ModalWindowRule : public ::testing::Test {
protected:
    void SetUp() override {
        vorn::installModalWindowRule();
        vorn::setAutomatedRun(false);
        vorn::lastAutomationError() = String();
    }
    void TearDown() override {
        vorn::setAutomatedRun(false);
        ASSERT_EQ(vorn::gui::wx::automationCallDepth(), 0);
    }

    // A dialog of application code that asks something; the caller shows it.
    static std::unique_ptr<wxDialog> asking(const char* title, const char* question) {
        auto dialog = std::make_unique<wxDialog>(nullptr, wxID_ANY, wxString::FromUTF8(title));
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(dialog.get(), wxID_ANY, "Name:"));
        column->Add(new wxStaticText(dialog.get(), wxID_ANY, wxString::FromUTF8(question)));
        dialog->SetSizerAndFit(column);
        return dialog;
    }

    // Shows it with a driver that answers OK once it runs its loop.
    static int shownAndAnswered(wxDialog& dialog) {
        Driver driver({[](wxDialog* d) { d->EndModal(wxID_OK); }});
        return dialog.ShowModal();
    }

    static std::string lastError() { return vorn::lastAutomationError().utf8_string(); }
};

TEST_F(ModalWindowRule, InAMemberCallEveryKindOfModalWindowIsRefusedNamingWhatItAsks) {
    const vorn::AutomationCallScope call{vorn::AutomationCallScope::MemberCall{}};
    const uint64_t before = vorn::windowsWithheld();
    EXPECT_FALSE(vorn::memberCallWasRefused());

    auto dialog = asking("Pick Something", "Choose the thing to add");
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(lastError().rfind("The window \"Pick Something\": Choose the thing to add, which is not shown during an "
                                "automation call",
                                0),
              0u)
        << lastError();
    EXPECT_TRUE(vorn::memberCallWasRefused());

    // The toolkit's own box and file chooser pass the same rule; the first
    // reason the call kept stays.
    wxMessageDialog box(nullptr, "Delete the layout?", "Layouts", wxYES_NO | wxICON_QUESTION);
    EXPECT_EQ(box.ShowModal(), wxID_CANCEL);
    wxFileDialog chooser(nullptr, "Open Thing", "", "", "*.*", wxFD_OPEN);
    EXPECT_EQ(chooser.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(lastError().rfind("The window \"Pick Something\"", 0), 0u) << lastError();
    EXPECT_EQ(vorn::windowsWithheld(), before + 3);

    vorn::lastAutomationError() = String();
    EXPECT_EQ(box.ShowModal(), wxID_CANCEL);
    EXPECT_NE(lastError().find("The box \"Layouts\": Delete the layout?"), std::string::npos) << lastError();
    vorn::lastAutomationError() = String();
    EXPECT_EQ(chooser.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(lastError().rfind("The window \"Open Thing\"", 0), 0u) << lastError();
}

TEST_F(ModalWindowRule, AReasonTheCodeKeptFirstStaysAndANoteFailsNothing) {
    {
        const vorn::AutomationCallScope call{vorn::AutomationCallScope::MemberCall{}};
        wxMessageDialog note(nullptr, "Saved.", "Calvix", wxOK | wxICON_INFORMATION);
        EXPECT_EQ(note.ShowModal(), wxID_CANCEL);
        EXPECT_FALSE(vorn::memberCallWasRefused()) << "a note only tells";
        ASSERT_TRUE(vorn::withholdDialog(String("Pick Channel(s): the objects are chosen in a dialog")));
        auto dialog = asking("Pick Channel(s)", "Channels");
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        EXPECT_EQ(lastError(), "Pick Channel(s): the objects are chosen in a dialog");
        EXPECT_TRUE(vorn::memberCallWasRefused());
    }
    {
        // What a client's script withholds is the script's to report.
        const vorn::AutomationCallScope call{vorn::AutomationCallScope::MemberCall{}};
        {
            const vorn::OwnFailuresScope scripts;
            auto dialog = asking("Script Question", "Go on?");
            EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        }
        EXPECT_FALSE(vorn::memberCallWasRefused());
    }
}

TEST_F(ModalWindowRule, WindowsOutsideCallsForTheUserAndOfDeferredRequestsShowInTheUsersProgram) {
    auto dialog = asking("Preferences", "Settings");
    EXPECT_EQ(shownAndAnswered(*dialog), wxID_OK) << "outside calls the window is the user's";
    {
        const vorn::AutomationCallScope call{vorn::AutomationCallScope::MemberCall{}};
        {
            const vorn::UserWindowScope forTheUser;
            EXPECT_EQ(shownAndAnswered(*dialog), wxID_OK) << "the call puts it to the user";
        }
        {
            const vorn::DeferredRunScope deferred(0);
            EXPECT_EQ(shownAndAnswered(*dialog), wxID_OK) << "a deferred request's window is the user's";
        }
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        // A permit holds for the call that took it, not for one nested in it.
        const vorn::UserWindowPermit permit;
        EXPECT_TRUE(vorn::userWindowPermitted());
        const vorn::AutomationCallScope nested{vorn::AutomationCallScope::MemberCall{}};
        EXPECT_FALSE(vorn::userWindowPermitted());
    }
}

TEST_F(ModalWindowRule, ARunStartedForAutomationRefusesEveryWindowInCallsOrNot) {
    vorn::setAutomatedRun(true);
    // Answers OK, should one show: the test fails rather than waits.
    const Driver answersShown({[](wxDialog* d) { d->EndModal(wxID_OK); }});
    auto dialog = asking("Preferences", "Settings");
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_NE(lastError().find("a run started for automation has nobody to answer it"), std::string::npos)
        << lastError();
    {
        const vorn::AutomationCallScope call{vorn::AutomationCallScope::MemberCall{}};
        const vorn::UserWindowScope forTheUser;
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL) << "nobody is there to be asked";
        const vorn::DeferredRunScope deferred(0);
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    }
}

}  // namespace

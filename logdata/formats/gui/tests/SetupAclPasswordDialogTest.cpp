/*
 * Runs the password dialog on a real screen with simulated keys and clicks, and checks what it
 * shows, what it returns and which rights are held afterwards. The tests build small protected
 * documents in memory. Where the dialog is modal, a ModalDriver is set up first and works through
 * its steps while ShowModal() blocks. Accepted grants go to a process-wide list that outlives a
 * test, so the tests use fresh documents, whose groups are not opened by grants from earlier ones.
 */
#include "logdata/formats/gui/SetupAclPasswordDialog.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopUntil;
using yev::SetupAclPasswordDialog;
namespace gw = vorn::gui::wx;
using Driver = ModalDriver<SetupAclPasswordDialog>;

// A protected document: "Ops" (password "ops") may view the log, "Guests"
// (password "guest") may not, and "Open" has the empty password and may.
struct ProtectedDocument {
    ProtectedDocument() : access(session) {
        // protect() yields a list that already has an "Administrator" group, since the result of
        // findGroup() is used at once. "Guests" is given a password and no right, which lets a
        // test tell a known password from a sufficient one.
        yev::SetupAcl& acl = access.protect();
        acl.findGroup(String("Administrator"))->setPassword("admin");
        yev::SetupAclGroupPtr ops = acl.createGroup(String("Ops"));
        ops->setPassword("ops");
        ops->setRight(yev::kRightViewLog, true);
        acl.createGroup(String("Guests"))->setPassword("guest");
    }
    // Kept out of the constructor because with this group present an empty submission succeeds,
    // while the other cases need a document where it does not.
    void addOpenGroup() {
        yev::SetupAclGroupPtr open = access.acl()->createGroup(String("Open"));
        open->setPassword("");
        open->setRight(yev::kRightViewLog, true);
    }
    // The session has to be declared before the access object built on it: members are constructed
    // in this order and destroyed in reverse.
    Corvane5::Session session;
    yev::SessionSetupAcl access;
};

void clickCentre(wxWindow* window) {
    // The simulator works in screen coordinates, so the window has to be visible and uncovered. A
    // button at x 100 with width 80 is clicked at x 140.
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    sim.MouseClick();
}

// Puts the text into the field as typing would, then presses Enter.
void typeAndEnter(SetupAclPasswordDialog* dialog, const char* text) {
    dialog->passwordEdit()->SetFocus();
    // ChangeValue() is the wxWidgets call that sends no text event, so OK may not follow this
    // text. Enter does not depend on it, as it reaches accept() through enterPressed.
    dialog->passwordEdit()->ChangeValue(wxString::FromUTF8(text));
    dialog->passwordEdit()->SetInsertionPointEnd();
    wxUIActionSimulator().Char(WXK_RETURN);
}

class SetupAclPasswordDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "access", wxPoint(20, 20), wxSize(500, 300));
        frame->Show();
        // requestRight() takes its parent from the application's top window, so the tests that
        // call it depend on this line.
        wxTheApp->SetTopWindow(frame);
    }
    void TearDown() override {
        frame->Destroy();
        // Destroy() on a frame defers the deletion to idle time. Running the loop until it has
        // happened keeps an old frame from lingering under the next test's windows. The check
        // compares the pointer without dereferencing it, so it may outlive the frame.
        runLoopUntil([this] { return !wxTheApp->IsScheduledForDestruction(frame); });
    }
    wxFrame* frame = nullptr;
};

TEST_F(SetupAclPasswordDialogTest, OkFollowsTheFieldAndShowPasswordUnmasksIt) {
    ProtectedDocument doc;
    SetupAclPasswordDialog dialog(frame, doc.access, yev::kRightViewLog, String());
    dialog.Show();
    ASSERT_TRUE(runLoopUntil([&] { return dialog.IsShownOnScreen(); }, 30s));
    EXPECT_EQ(dialog.GetTitle(), "Password Required");
    EXPECT_EQ(dialog.message()->label()->GetLabel(), "A password is required to access this file.");
    // The minimum is a lower bound, since fonts and translations can make the fitted dialog
    // larger.
    EXPECT_GE(dialog.GetSize().x, dialog.FromDIP(320));
    EXPECT_GE(dialog.GetSize().y, dialog.FromDIP(140));
    EXPECT_FALSE(dialog.okButton()->IsEnabled());
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.okButton());
    EXPECT_FALSE(dialog.errorPanel()->IsShown());
    EXPECT_TRUE(dialog.passwordEdit()->HasFlag(wxTE_PASSWORD));

    ASSERT_TRUE(focusAndWait(dialog.passwordEdit()));
    // Real key events are used here so that the dialog's own textChanged connection switches OK.
    // They arrive through the event loop, hence the waiting before the checks.
    wxUIActionSimulator().Text("o");
    ASSERT_TRUE(runLoopUntil([&] { return dialog.passwordEdit()->GetValue() == "o"; }, 30s));
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    wxUIActionSimulator().Char(WXK_BACK);
    ASSERT_TRUE(runLoopUntil([&] { return dialog.passwordEdit()->GetValue().empty(); }, 30s));
    EXPECT_FALSE(dialog.okButton()->IsEnabled());

    dialog.showPasswordCheck()->SetValue(true);
    // Setting a check box from code sends no event in wxWidgets, so the signal is raised by hand
    // to reach the dialog's handler.
    dialog.showPasswordCheck()->toggled(true);
    EXPECT_FALSE(dialog.passwordEdit()->HasFlag(wxTE_PASSWORD));
    dialog.showPasswordCheck()->SetValue(false);
    dialog.showPasswordCheck()->toggled(false);
    EXPECT_TRUE(dialog.passwordEdit()->HasFlag(wxTE_PASSWORD));

    SetupAclPasswordDialog custom(frame, doc.access, yev::kRightViewLog, String("A password is required to open a.stf"));
    EXPECT_EQ(custom.message()->label()->GetLabel(), "A password is required to open a.stf");
}

TEST_F(SetupAclPasswordDialogTest, WrongPasswordsShowTheErrorAndKeepTheDialogOpen) {
    ProtectedDocument doc;
    SetupAclPasswordDialog dialog(frame, doc.access, yev::kRightViewLog, String());
    bool openAfterWrong = false, openAfterNoRight = false, errorRed = false;
    // Starts non-empty, so the later check for a cleared field fails if the step that reads it
    // never ran.
    String leftAfterWrong("unset");
    // Three attempts in one modal run: "wrong" opens no group, "guest" belongs to a group without
    // the right, and "ops" is accepted and ends the dialog. The steps between them record what the
    // failed attempt left behind.
    Driver driver({[](SetupAclPasswordDialog* d) { typeAndEnter(d, "wrong"); },
                   [&](SetupAclPasswordDialog* d) {
                       openAfterWrong = d->IsModal() && d->errorPanel()->IsShown();
                       leftAfterWrong = d->passwordEdit()->GetValue();
                       // The error is painted in red: look for it on the screen.
                       vorn::testing_support::ScreenPixels pixels(d->errorPanel());
                       // The scan stops at the first red pixel. If the screen could not be
                       // captured, it is skipped, errorRed stays false and the step is repeated.
                       for (int y = 0; pixels.ok() && y < d->errorPanel()->GetSize().y && !errorRed; ++y)
                           for (int x = 0; x < d->errorPanel()->GetSize().x && !errorRed; ++x) {
                               const wxColour c = pixels.at(x, y);
                               // The bounds accept pure red (255, 0, 0) and somewhat blended
                               // edges, but not a half blend with white, about (255, 128, 128),
                               // whose green and blue are over the limit.
                               errorRed = c.IsOk() && c.Red() > 150 && c.Green() < 110 && c.Blue() < 110;
                           }
                       // The panel is painted after it is shown.
                       if (!errorRed) Driver::stayOnThisStep();
                   },
                   [](SetupAclPasswordDialog* d) { typeAndEnter(d, "guest"); },
                   [&](SetupAclPasswordDialog* d) { openAfterNoRight = d->IsModal() && d->grant().empty(); },
                   [](SetupAclPasswordDialog* d) {
                       // This attempt goes through typing and a click on OK, so the button's path
                       // to accept() is covered besides Enter's.
                       d->passwordEdit()->SetFocus();
                       wxUIActionSimulator().Text("ops");
                   },
                   [](SetupAclPasswordDialog* d) {
                       // Typing reaches the field later; OK follows it.
                       if (d->passwordEdit()->GetValue() != "ops" || !d->okButton()->IsEnabled())
                           return Driver::stayOnThisStep();
                       clickCentre(d->okButton());
                   }});
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(openAfterWrong);
    EXPECT_TRUE(leftAfterWrong.empty()) << "the typed password is cleared after the check";
    EXPECT_TRUE(errorRed);
    EXPECT_TRUE(openAfterNoRight) << "a group without the right counts as a wrong password";
    ASSERT_FALSE(dialog.grant().empty());
    EXPECT_EQ(dialog.grant().group, "Ops");
    EXPECT_TRUE(dialog.passwordEdit()->GetValue().empty());
    // The list may also hold grants from earlier tests, so the new one is searched for and the
    // size is not checked.
    const std::vector<yev::SetupAclGrant> grants = yev::setupAclGrants();
    EXPECT_NE(std::find(grants.begin(), grants.end(), dialog.grant()), grants.end());
    EXPECT_TRUE(doc.access.hasRight(yev::kRightViewLog));
}

TEST_F(SetupAclPasswordDialogTest, EnterSubmitsAnEmptyFieldAndCancelGrantsNothing) {
    struct Case {
        const char* what;
        bool openGroup;
        std::function<void(SetupAclPasswordDialog*)> end;
        int code;
        bool granted;
    } cases[] = {
        {"empty password of a group made for it", true,
         [](SetupAclPasswordDialog* d) { typeAndEnter(d, ""); }, wxID_OK, true},
        {"cancel", false, [](SetupAclPasswordDialog* d) { clickCentre(d->cancelButton()); }, wxID_CANCEL, false},
        {"escape", false, [](SetupAclPasswordDialog*) { wxUIActionSimulator().Char(WXK_ESCAPE); }, wxID_CANCEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new document per case keeps a grant from one case from answering the next without a
        // dialog.
        ProtectedDocument doc;
        if (c.openGroup) doc.addOpenGroup();
        bool okDisabled = false;
        Driver driver({[&](SetupAclPasswordDialog* d) {
                           // Read while the field is still empty: OK is disabled, yet the first
                           // case then succeeds through Enter. Focus is set for the key presses of
                           // the following step.
                           okDisabled = !d->okButton()->IsEnabled();
                           d->passwordEdit()->SetFocus();
                       },
                       c.end});
        EXPECT_EQ(yev::requestRight(&doc.access, yev::kRightViewLog, String()), c.granted);
        EXPECT_TRUE(okDisabled);
        EXPECT_EQ(doc.access.hasRight(yev::kRightViewLog), c.granted);
    }
}

TEST_F(SetupAclPasswordDialogTest, NoDialogWhenTheRightIsHeldAlready) {
    // Any dialog that comes up is cancelled and counted.
    int shown = 0;
    // The driver is returned by pointer so that it lives as long as the caller's block. If no
    // dialog comes up, its step does not run and the count stays unchanged.
    const auto cancelAny = [&] {
        return std::make_unique<Driver>(std::vector<Driver::Step>{[&](SetupAclPasswordDialog* d) {
            ++shown;
            d->endDialog(wxID_CANCEL);
        }});
    };
    Corvane5::Session plain;
    yev::SessionSetupAcl unprotected(plain);
    {
        auto driver = cancelAny();
        EXPECT_TRUE(yev::requestRight(nullptr, yev::kRightViewLog, String()));
        EXPECT_TRUE(yev::requestRight(&unprotected, yev::kRightViewLog, String()));
    }

    // After the password of one file, a second file whose group has the same
    // record opens without a question; one with another record asks.
    ProtectedDocument first;
    Corvane5::Session copy;
    // Copies the groups with their records, which is what lets a grant obtained for the first
    // document count for the second.
    first.access.copyAclTo(copy);
    yev::SessionSetupAcl second(copy);
    {
        Driver driver({[](SetupAclPasswordDialog* d) { typeAndEnter(d, "ops"); }});
        EXPECT_TRUE(yev::requestRight(&first.access, yev::kRightViewLog, String()));
    }
    {
        auto driver = cancelAny();
        EXPECT_TRUE(yev::requestRight(&second, yev::kRightViewLog, String()));
    }
    EXPECT_EQ(shown, 0);
    // Built with the same group names and passwords as the first document, yet the grant for that
    // one does not open it: the match is on the record, not on the password's text.
    ProtectedDocument other;
    {
        auto driver = cancelAny();
        EXPECT_FALSE(yev::requestRight(&other.access, yev::kRightViewLog, String()));
    }
    EXPECT_EQ(shown, 1);

    // The log files ask through the same gate.
    yev::installSetupAclAccessGate();
    yev::LogAccessGate* gate = yev::logAccessGate();
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->isProtected(second));
    EXPECT_FALSE(gate->isProtected(unprotected));
    EXPECT_TRUE(gate->hasRight(second, yev::kRightViewLog));
    EXPECT_FALSE(gate->hasRight(other.access, yev::kRightViewLog));
    // No driver is active here, so a dialog would block the test; the call has to be answered from
    // the grant already held.
    EXPECT_TRUE(gate->requestRight(second, yev::kRightViewLog, String()));
    // The gate is process-wide, so it is removed again for the tests that run later.
    yev::setLogAccessGate(nullptr);
}

}  // namespace

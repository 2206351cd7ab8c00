// The ECU's security: the password dialog, the mediator's answers to the
// connect transaction, the remembered password, setting and clearing the
// password, the comms failure window; and end to end, a secured simulated
// ECU unlocked through the real comms engine.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/PasswordProtection.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/CommsFailureDialog.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/EcuMediatorHost.h"
#include "app/gui/mediator/EcuPasswordDialog.h"
#include "app/gui/mediator/EcuProgressDialog.h"

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/ports/Port.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace fx = vorncom::simfixture;
namespace gw = vorn::gui::wx;

// Points the default settings path at a file in a temporary folder and empties the remembered
// password, both on the way in and on the way out, so a password one test stores is not offered in
// the next.
class SecuritySettings {
public:
    SecuritySettings() {
        // The folder exists by now although it is declared last: members are built before the
        // constructor body runs. In the same way the destructor body resets the path while the
        // folder is still there.
        vorn::Settings::setDefaultPath(vorn::fromNativePath(folder.file("user_settings.xml")));
        appSettings().user.defaultPassword = String();
        appSettings().user.safetyWarning = false;
    }
    ~SecuritySettings() {
        appSettings().user.defaultPassword = String();
        vorn::Settings::setDefaultPath(String());
    }
    vorn::testing_support::TempFolder folder;
};

// Clicks with simulated pointer input at the middle of the window in screen coordinates: a window
// at x 100 and 80 wide is clicked at x 140. The window must be on screen, and the click takes
// effect only once the event loop runs, so callers wait for its result afterwards.
void clickCentre(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    sim.MouseClick();
}

// Appends through simulated key presses, which go to whatever has the focus; hence the wait for
// focus first. The text has not arrived when this returns, so callers poll the field before
// checking anything.
void typeInto(gw::TextEdit* edit, const char* text) {
    edit->SetFocus();
    runLoopUntil([&] { return edit->HasFocus(); }, 5s);
    // Typing goes after what the field holds.
    edit->SetSelection(edit->GetLastPosition(), edit->GetLastPosition());
    wxUIActionSimulator().Text(text);
}

// A failed assertion in here leaves only this helper; the calling test is marked failed but
// carries on.
void saveScreenshot(const wxRect& rect, const char* name) {
    vorn::testing_support::ScreenPixels pixels(rect);
    ASSERT_TRUE(pixels.ok());
    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    EXPECT_TRUE(pixels.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG));
}

// The least a mediator needs from its surroundings: refresh requests are ignored, and dialogs get
// the test's frame as parent. The frame is not owned here.
class Host : public IEcuMediatorHost {
public:
    void refreshTitleAndPage() override {}
    void refreshTitle() override {}
    void updateActionStates() override {}
    wxWindow* dialogParent() override { return parent; }
    wxWindow* parent = nullptr;
};

// Replaces the two lookups a connect depends on, the port and the definition for the identified
// ECU, with values a test sets directly. The definition is handed out whatever identity is asked
// for.
class SecuredMediator : public EcuMediator {
public:
    using EcuMediator::EcuMediator;
    std::optional<vorncom::EcuPortDescription> connectionPort() override { return port; }
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definitionForIdentity(const vorncom::EcuIdentity&) override {
        return definition;
    }
    // Empty unless a fixture fills it, which is how the tests without a connection get none.
    std::optional<vorncom::EcuPortDescription> port;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
};

// Holds the mediator in an optional so that it can be created after the frame it uses as parent
// and destroyed before it.
class SecurityTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "security", wxPoint(20, 20), wxSize(500, 300));
        frame->Show();
        host.parent = frame;
        mediator.emplace(&host);
        // Answers the save question with a fixed yes, whatever the argument, so no test stops at
        // it.
        mediator->setSavePrompt([](bool) { return true; });
    }
    void TearDown() override {
        // The mediator goes first, while the host's parent window still exists. The failure window
        // needs the forced close, because an ordinary one only hides it.
        mediator.reset();
        if (CommsFailureDialog* window = CommsFailureDialog::existing()) window->Close(true);
        frame->Destroy();
        // Top-level windows are deleted later from the event loop, so the loop runs until both are
        // really gone; otherwise the next test could find this one's failure window through
        // existing().
        runLoopUntil([this] { return !wxTheApp->IsScheduledForDestruction(frame) && !CommsFailureDialog::existing(); });
    }
    // The prompt the mediator asks in place of the dialog: each call is
    // counted and answered with the next answer.
    void answerWith(std::vector<EcuMediator::PasswordAnswer> answers) {
        // Replaces any answers left over but keeps the recorded prompts, so a test that counts
        // prompts again must clear them itself.
        m_answers = std::move(answers);
        mediator->setPasswordPrompt([this](int mode, const String& title) {
            prompts.push_back({mode, title});
            // Once the answers run out, a default-constructed one is given. The prompt is still
            // recorded, so an unexpected question shows up in the count.
            EcuMediator::PasswordAnswer answer = m_answers.empty() ? EcuMediator::PasswordAnswer{} : m_answers.front();
            if (!m_answers.empty()) m_answers.erase(m_answers.begin());
            return answer;
        });
    }

    // Declared ahead of the mediator, so the settings path is redirected before the mediator
    // exists and restored after it is gone.
    SecuritySettings settings;
    // The message boxes are the framework's own dialogs in a colour theme.
    vorn::testing_support::ColourThemeMode dark{gw::App::DarkColourTheme};
    Host host;
    wxFrame* frame = nullptr;
    std::optional<SecuredMediator> mediator;
    std::vector<std::pair<int, String>> prompts;

private:
    std::vector<EcuMediator::PasswordAnswer> m_answers;
};

// ---- the dialog ----

TEST_F(SecurityTest, SetModeShowsTheMismatchAndDisablesOkUntilBothFieldsAgree) {
    // Shown without ShowModal, so the test itself runs the event loop between its steps and can
    // inspect the dialog in every state.
    EcuPasswordDialog dialog(frame, String("Set Password - Calvix"), EcuPasswordDialog::Set, nullptr);
    dialog.Show();
    ASSERT_TRUE(runLoopUntil([&] { return dialog.IsShownOnScreen(); }, 30s));
    EXPECT_FALSE(dialog.mismatchMessage()->IsShown()) << "two empty fields agree";
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    EXPECT_NE(dialog.warning(), nullptr);
    EXPECT_EQ(dialog.clearButton(), nullptr);
    EXPECT_EQ(dialog.channelsButton(), nullptr);

    // One field now holds "a" and the other nothing, which is the smallest mismatch.
    typeInto(dialog.passwordEdit(), "a");
    ASSERT_TRUE(runLoopUntil([&] { return dialog.passwordEdit()->text() == "a"; }, 30s));
    EXPECT_TRUE(dialog.mismatchMessage()->IsShown());
    EXPECT_FALSE(dialog.okButton()->IsEnabled());
    EXPECT_GT(dialog.mismatchMessage()->GetSize().y, 0);
    runLoopFor(200ms);
    saveScreenshot(dialog.GetScreenRect(), "ecu-password-mismatch.png");
    // OK cannot be forced past a mismatch either.
    dialog.accept();
    // accept() is called directly, past the disabled button, so the dialog staying open shows that
    // it checks the fields itself.
    EXPECT_TRUE(dialog.IsShown());

    // Enter in the password field moves on to the confirmation.
    wxUIActionSimulator().Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return dialog.confirmEdit()->HasFocus(); }, 30s));
    EXPECT_TRUE(dialog.IsShown());
    wxUIActionSimulator().Text("a");
    ASSERT_TRUE(runLoopUntil([&] { return dialog.confirmEdit()->text() == "a"; }, 30s));
    EXPECT_FALSE(dialog.mismatchMessage()->IsShown());
    EXPECT_TRUE(dialog.okButton()->IsEnabled());

    // A seventh character is refused by either field.
    typeInto(dialog.passwordEdit(), "bcdefgh");
    // The field already held "a", so the keys add up to "abcdefgh", eight characters, of which
    // only the first six may stay.
    ASSERT_TRUE(runLoopUntil([&] { return dialog.passwordEdit()->text().length() >= 6; }, 30s));
    // Lets the remaining key presses arrive. Without this the comparison could run at the sixth
    // character, before a seventh had been tried.
    runLoopFor(100ms);
    EXPECT_EQ(dialog.passwordEdit()->text(), "abcdef");
    // The confirmation still holds "a", which no longer matches "abcdef".
    EXPECT_FALSE(dialog.okButton()->IsEnabled());
}

TEST_F(SecurityTest, UnlockModeRefusesAnEmptyPasswordButClearsAndViewsChannelsWithout) {
    EXPECT_THROW(EcuPasswordDialog(frame, String("x"), 2, nullptr), vorn::Exception);

    using Driver = ModalDriver<EcuPasswordDialog>;
    // The code is what ShowModal returns and the result is the dialog's own answer. Clear and
    // channels both end with wxID_OK, so only the result, 2 or 3, tells them apart.
    struct Case {
        const char* what;
        std::function<wxWindow*(EcuPasswordDialog*)> button;
        int code, result;
    } cases[] = {
        {"clear", [](EcuPasswordDialog* d) -> wxWindow* { return d->clearButton(); }, wxID_OK, 2},
        {"channels", [](EcuPasswordDialog* d) -> wxWindow* { return d->channelsButton(); }, wxID_OK, 3},
        {"cancel", [](EcuPasswordDialog* d) -> wxWindow* { return d->cancelButton(); }, wxID_CANCEL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EcuPasswordDialog dialog(frame, String("ECU Secured - Calvix"), EcuPasswordDialog::Unlock, nullptr);
        EXPECT_EQ(dialog.confirmEdit(), nullptr);
        EXPECT_EQ(dialog.warning(), nullptr);
        bool stillOpenAfterOk = false;
        // The steps try the empty field twice, first with a click on OK and then with Enter,
        // before the case's own button ends the dialog. The driver has to exist before ShowModal,
        // which does not return until the dialog ends.
        Driver driver({[](EcuPasswordDialog* d) { clickCentre(d->okButton()); },
                       [&](EcuPasswordDialog* d) {
                           // OK is enabled (nothing to confirm) but an empty field is no password.
                           stillOpenAfterOk = d->IsModal() && d->okButton()->IsEnabled();
                           d->passwordEdit()->SetFocus();
                       },
                       [](EcuPasswordDialog*) { wxUIActionSimulator().Char(WXK_RETURN); },
                       [&](EcuPasswordDialog* d) { clickCentre(c.button(d)); }});
        EXPECT_EQ(dialog.ShowModal(), c.code);
        EXPECT_TRUE(stillOpenAfterOk);
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_TRUE(dialog.password().empty());
    }
}

// ---- the mediator's answers ----

TEST_F(SecurityTest, RequestPasswordOverClearIssuedModeAndActionPointer) {
    // Each row gives the state before the call, the prompt's answer, and what must come back. With
    // an action pointer, an issued clear wins over the mode and gives 1, and modes 1 and 4 give 3,
    // all without a prompt. Without a pointer the prompt is shown even in those states.
    struct Case {
        const char* what;
        bool clearIssued;
        int mode;
        bool pointer;
        int promptResult;
        int expectedAction;
        size_t expectedPrompts;
        const char* expectedPassword;
    } cases[] = {
        {"unlock", false, 0, true, 0, 0, 1, "VORN42"},
        {"cancel", false, 0, true, 1, 1, 1, ""},
        {"channels only", false, 0, true, 3, 3, 1, ""},
        {"mode 1 goes on secured", false, 1, true, 0, 3, 0, ""},
        {"mode 4 goes on secured", false, 4, true, 0, 3, 0, ""},
        {"clear issued", true, 0, true, 0, 1, 0, ""},
        {"clear issued, mode 4", true, 4, true, 0, 1, 0, ""},
        {"no pointer: mode 4 asks", false, 4, false, 0, -1, 1, "VORN42"},
        {"no pointer: clear issued asks", true, 0, false, 0, -1, 1, "VORN42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        // The answer carries "VORN42" in every row, so a row expecting an empty password also
        // shows that the text is dropped: in "cancel" the prompt returns 1 with "VORN42", and the
        // caller gets action 1 and "".
        answerWith({{c.promptResult, String("VORN42"), false}});
        if (c.clearIssued) {
            // A confirmed clear sets the flag.
            answerWith({{2, String(), false}, {c.promptResult, String("VORN42"), false}});
            // The clear asks for confirmation in a box of its own. The driver must be in place
            // before requestPassword, which waits for the answer. This call uses up the first
            // answer, 2, and leaves the second for the call under test.
            ModalDriver<gw::CustomDialog> yes(ModalDriver<gw::CustomDialog>::clickId(wxID_YES));
            String ignored;
            int action = -1;
            mediator->requestPassword(ignored, &action, 0);
            ASSERT_EQ(action, 2);
            ASSERT_TRUE(mediator->clearIssued());
            // Drops the prompt recorded while setting the flag, so the count below belongs to the
            // tested call alone.
            prompts.clear();
        }
        vorn::AutomationCallScope quiet;
        // Starts with a value no row expects, so a call that left the password untouched would be
        // noticed.
        String password("stale");
        // Stays -1 in the rows that pass no pointer, which is why those expect -1 as their action.
        int action = -1;
        const String returned = mediator->requestPassword(password, c.pointer ? &action : nullptr, c.mode);
        EXPECT_EQ(prompts.size(), c.expectedPrompts);
        if (c.expectedPrompts) {
            EXPECT_EQ(prompts.front().first, 0) << "unlock mode";
            EXPECT_TRUE(prompts.front().second.StartsWith("ECU Secured - ")) << prompts.front().second;
        }
        EXPECT_EQ(action, c.expectedAction);
        EXPECT_EQ(returned, String(c.expectedPassword));
        // The password comes back twice, as the return value and through the reference, and both
        // must agree.
        EXPECT_EQ(password, String(c.expectedPassword));
        if (c.clearIssued && c.pointer) {
            EXPECT_NE(quiet.text().find("Clear of calibration data issued to ECU."), std::string::npos) << quiet.text();
        }
        // Whatever was asked, nothing was remembered.
        EXPECT_TRUE(appSettings().user.defaultPassword.empty());
        // A new definition forgets the clear.
        mediator->calibration()->setVyn(nullptr);
    }
}

TEST_F(SecurityTest, AClearAnsweredNoCancelsAndLeavesNoClearIssued) {
    answerWith({{2, String(), false}});
    // Choosing to clear is not enough: with No in the confirmation, the prompt's 2 turns into
    // action 1, the same as a cancel.
    ModalDriver<gw::CustomDialog> no(ModalDriver<gw::CustomDialog>::clickId(wxID_NO));
    String password;
    int action = -1;
    mediator->requestPassword(password, &action, 0);
    EXPECT_EQ(action, 1);
    EXPECT_FALSE(mediator->clearIssued());
}

TEST_F(SecurityTest, ARememberedPasswordIsStoredEncipheredAndAPlainLegacyValueStillReads) {
    // The third field of the answer asks for the password to be remembered.
    answerWith({{0, String("VORN42"), true}});
    String password;
    int action = -1;
    EXPECT_EQ(mediator->requestPassword(password, &action, 0), "VORN42");
    EXPECT_EQ(action, 0);
    // The setting holds the enciphered text, while storedPassword() gives the plain one. The
    // prefix is what marks a protected entry.
    const String stored = appSettings().user.defaultPassword;
    EXPECT_TRUE(stored.StartsWith("aesgcm1:")) << "not kept in the clear";
    EXPECT_EQ(mediator->storedPassword(), "VORN42");

    // The next run reads it back from the saved file.
    UserSettings file(false);
    // A separate settings object loads the file, so this passes only if the password was written
    // to disk and not merely kept in memory.
    file.loadFromFile(vorn::Settings::defaultPath());
    EXPECT_EQ(file.defaultPassword, stored);
    EXPECT_EQ(password_protection::readStored(file.defaultPassword), "VORN42");

    // An entry an older version wrote unprotected is offered as it stands.
    appSettings().user.defaultPassword = String("OLD123");
    EXPECT_EQ(mediator->storedPassword(), "OLD123");
    // An empty password is never remembered; forgetting empties and saves.
    answerWith({{0, String(), true}});
    // The answer asks to remember an empty password, and the earlier "OLD123" has to survive it.
    mediator->requestPassword(password, &action, 0);
    EXPECT_EQ(appSettings().user.defaultPassword, "OLD123");
    mediator->forgetPassword();
    EXPECT_TRUE(mediator->storedPassword().empty());
    file.loadFromFile(vorn::Settings::defaultPath());
    EXPECT_TRUE(file.defaultPassword.empty());
}

TEST_F(SecurityTest, WithoutAConnectionThePasswordCommandsSayEcuNotConnected) {
    // An answer is ready so that a wrongly shown prompt would be recorded and fail the last check,
    // instead of opening a dialog nobody closes.
    answerWith({{0, String("abc"), false}});
    // Both commands run through member pointers, each in a fresh scope, so the second message is
    // not added to the first.
    for (auto command : {&EcuMediator::setPassword, &EcuMediator::clearPassword}) {
        vorn::AutomationCallScope quiet;
        ((*mediator).*command)();
        EXPECT_EQ(quiet.text(), "ECU not connected.");
    }
    EXPECT_TRUE(prompts.empty()) << "nothing asked";
}

// ---- the comms failure window ----

TEST_F(SecurityTest, TheFailureWindowListsShowsHidesAndClears) {
    EXPECT_EQ(CommsFailureDialog::existing(), nullptr);
    vorncom::Operation op;
    // Type 2 is reported as a read and type 3, further down, as a write.
    op.message.type = 2;
    op.message.dataRef = {0x100, 2, 0};
    op.error = 0x05;  // neither a failed read nor a failed write
    mediator->onOperationError(0, op);
    // The window is created by the first failure that gets listed, so an error that is neither
    // kind leaves none behind.
    EXPECT_EQ(CommsFailureDialog::existing(), nullptr);

    op.error = 0x04000017;  // "Read Failed"
    mediator->onOperationError(0, op);
    CommsFailureDialog* window = CommsFailureDialog::existing();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Comms Failures");
    EXPECT_TRUE(window->IsShown());
    ASSERT_EQ(window->messages().count(), 1);
    // The address is written in whole bytes: 0x100 becomes 0x0100, while 0x7F below stays at two
    // digits.
    EXPECT_EQ(window->messages().items[0], "Failed read at address 0x0100, size 2");

    // Clear Messages empties the list; the window stays.
    clickCentre(window->clearButton());
    ASSERT_TRUE(runLoopUntil([&] { return window->messages().count() == 0; }, 30s));
    EXPECT_TRUE(window->IsShown());

    // OK hides it; the next failure shows the same window with its list.
    op.error = 0x12;  // "Write failed"
    // The operation is reused, so the type and the range must change along with the error for the
    // row to read as a write.
    op.message.type = 3;
    op.message.dataRef = {0x7F, 1, 0};
    mediator->onOperationError(0, op);
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }, 30s));
    clickCentre(window->okButton());
    ASSERT_TRUE(runLoopUntil([&] { return !window->IsShown(); }, 30s));
    mediator->onOperationError(0, op);
    EXPECT_EQ(CommsFailureDialog::existing(), window);
    EXPECT_TRUE(window->IsShown());
    // One row from before OK and one from after: hiding keeps the list, and the same failure
    // reported twice gives two rows.
    EXPECT_EQ(window->messages().count(), 2);
    EXPECT_EQ(window->messages().items[1], "Failed write at address 0x7F, size 1");

    // "Don't show again": listed, never shown again by a failure.
    window->dontShowAgainCheck()->SetValue(true);
    // A close before the window is mapped is undone by the map, and on a
    // busy X server without a window manager the map of the show above can
    // come after the close: close again until it stays closed.
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }, 30s));
    // Twenty tries of 100 ms bound the wait to about two seconds. The close is not forced, so it
    // hides the window and leaves its list for the checks below.
    for (int attempt = 0; attempt < 20 && window->IsShown(); ++attempt) {
        window->Close(false);
        runLoopFor(100ms);
    }
    ASSERT_FALSE(window->IsShown());
    mediator->onOperationError(0, op);
    // Gives a delayed show the chance to happen before the window is checked to be still hidden.
    runLoopFor(100ms);
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->messages().count(), 3);

    // Verify ECU runs the verification: without a connection the mediator
    // has nothing to verify, and says why.
    int verified = 0;
    // The handler refers to a local counter, so the window must not outlive the test; the forced
    // close below sees to that.
    window->setVerifyHandler([&] { ++verified; });
    window->Show();
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }, 30s));
    clickCentre(window->verifyButton());
    ASSERT_TRUE(runLoopUntil([&] { return verified == 1; }, 30s));

    // Only a forced close destroys it; the next failure makes a new, empty one.
    window->Close(true);
    ASSERT_TRUE(runLoopUntil([&] { return CommsFailureDialog::existing() == nullptr; }, 30s));
    mediator->onOperationError(0, op);
    ASSERT_NE(CommsFailureDialog::existing(), nullptr);
    // Three rows had been listed before, so a count of one shows that nothing was carried over to
    // the new window.
    EXPECT_EQ(CommsFailureDialog::existing()->messages().count(), 1);
}

// ---- end to end: a secured simulated ECU ----

class SecuredEndToEnd : public SecurityTest {
protected:
    void SetUp() override {
        SecurityTest::SetUp();
        // The simulator and the mediator get separate definitions, so a test can alter what the
        // mediator believes without changing the simulated ECU.
        simDefinition = fx::makeDefinition();
        // The port factory and the protocol lookup are static on CommsApi and would outlast the
        // test. They must be set before the connect and are taken out again in TearDown.
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator,
                                          [](const vorncom::EcuPortDescription&) {
                                              return std::make_shared<fx::SimCommsFactory>();
                                          });
        vorncom::CommsApi::setProtocolLookup([](const vorncom::Vyn&, const std::string&) { return fx::protocol(); });
        mediator->definition = fx::makeDefinition();
        mediator->port = vorncom::EcuPortDescription{vorncom::comms::port_type::kSimulator, String("Simulator"), 0};
    }
    void TearDown() override {
        // The connection has to be fully closed before the factory and the lookup it was made with
        // are removed, and before the base class destroys the mediator.
        if (mediator) mediator->closeConnectionAndWait();
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator, {});
        vorncom::CommsApi::setProtocolLookup({});
        SecurityTest::TearDown();
    }
    // Looks at bits 0, 1 and 4 alone: the first two must be set and bit 4 clear. So 0x03 and 0x07
    // count as online, while 0x01 and 0x13 do not.
    bool online() const { return (mediator->commsStatus() & 0x13) == 3; }
    // Being online is not the end of a connect: transactions may still be queued, or the driver
    // may still be busy with the password dialog.
    bool settled() const { return mediator->transactions().empty() && !ModalDriver<EcuPasswordDialog>::running(); }
    // doConnect() only starts the work; the rest happens while the event loop runs. A refused
    // start returns at once instead of waiting out the minute.
    bool connectAndWait() {
        if (!mediator->doConnect()) return false;
        return runLoopUntil([&] { return online() && settled(); }, 60s);
    }
    bool disconnectAndWait() {
        mediator->closeConnection();
        // Waits for the closing to finish as well as for bit 0 to drop, so that a new connect does
        // not overlap the old one.
        return runLoopUntil([&] { return (mediator->commsStatus() & 1) == 0 && !mediator->isClosing(); }, 30s);
    }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> simDefinition;
    // Not owned, and null until the starter has run, so tests check it after connecting and before
    // using it.
    vorncom::EcuSimulation* sim = nullptr;
    // Runs when a simulation starts and reads simDefinition only then, so SetUp can fill that in
    // after this member is built. Every started simulation is locked again, which is why a second
    // connect meets a secured ECU.
    fx::SimStarter starter{[this](vorncom::EcuSimulation& started) {
        fx::prepareSimulation(started, simDefinition.get());
        started.setSecured(true);
        sim = &started;
    }};
};

TEST_F(SecuredEndToEnd, TheRightPasswordUnlocksAndTheDefaultPasswordAsksNothingNextTime) {
    using Driver = ModalDriver<EcuPasswordDialog>;
    int dialogs = 0;
    Driver driver({[&](EcuPasswordDialog* d) {
                       ++dialogs;
                       EXPECT_EQ(d->mode(), 0);
                       EXPECT_TRUE(d->GetTitle().StartsWith("ECU Secured - "));
                       d->passwordEdit()->SetFocus();
                   },
                   [](EcuPasswordDialog*) { wxUIActionSimulator().Text(fx::kPassword); },
                   [](EcuPasswordDialog* d) {
                       // The typed text arrives through the event loop, so this step repeats until
                       // the whole password is in the field and only then moves on to the check
                       // box.
                       if (d->passwordEdit()->text() != fx::kPassword) return Driver::stayOnThisStep();
                       clickCentre(d->defaultPasswordCheck());
                   },
                   [](EcuPasswordDialog* d) {
                       // Waits in the same way for the tick to register; pressing OK too early
                       // would unlock the ECU without remembering the password.
                       if (!d->setAsDefault()) return Driver::stayOnThisStep();
                       clickCentre(d->okButton());
                   }});
    ASSERT_TRUE(connectAndWait());
    EXPECT_EQ(dialogs, 1);
    ASSERT_NE(sim, nullptr);
    EXPECT_FALSE(sim->isSecured()) << "the password unlocked the ECU";
    EXPECT_TRUE(appSettings().user.defaultPassword.StartsWith("aesgcm1:"));

    // Secured again; the remembered password unlocks without a question.
    ASSERT_TRUE(disconnectAndWait());
    // Replaces the dialog with a prompt that only records, so any question during the second
    // connect is caught by the empty-prompts check.
    answerWith({});
    ASSERT_TRUE(connectAndWait());
    EXPECT_TRUE(prompts.empty()) << "asked nothing";
    ASSERT_NE(sim, nullptr);
    EXPECT_FALSE(sim->isSecured());

    // Verify from the failure window reaches the ECU.
    vorncom::Operation op;
    op.message.type = 2;
    op.message.dataRef = {fx::kMapValue, 2, 0};
    op.error = 0x04000017;
    mediator->onOperationError(0, op);
    CommsFailureDialog* window = CommsFailureDialog::existing();
    ASSERT_NE(window, nullptr);
    // While connected, the row goes on after the size with a colon and more text, so only its
    // beginning is compared.
    EXPECT_TRUE(window->messages().items[0].StartsWith("Failed read at address 0x1F40, size 2: ")) << window->messages().items[0];
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }, 30s));
    // The verification ends in a message box, which this driver closes with OK; it must be in
    // place before the click.
    ModalDriver<gw::CustomDialog> ok(ModalDriver<gw::CustomDialog>::clickId(wxID_OK));
    clickCentre(window->verifyButton());
    // The queue is also empty before the click is handled, so the start has to be seen first.
    // Waiting only for an empty queue could succeed before anything had run.
    ASSERT_TRUE(runLoopUntil([&] { return !mediator->transactions().empty(); }, 10s)) << "a verification started";
    ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty() && !ModalDriver<gw::CustomDialog>::running(); }, 60s));
}

TEST_F(SecuredEndToEnd, AFailedWriteIsListedAndItsRangeReadBackFromTheEcu) {
    answerWith({{0, String(fx::kPassword), false}});
    ASSERT_TRUE(connectAndWait());
    vorncom::Ecu* ecu = mediator->calibration();
    ASSERT_TRUE(ecu && ecu->calibration().get());
    ASSERT_NE(sim, nullptr);
    // The ECU holds other bytes than the calibration at the failed range.
    const vorncom::EcuDataRef range{fx::kMapValue, 2, 0};
    uint8_t local[2] = {};
    ASSERT_TRUE(ecu->peek(range, local, nullptr));
    // XOR with a non-zero value changes every byte: 0x00 becomes 0x5A in the first and 0xFF
    // becomes 0x5A in the second. Both bytes therefore differ, whatever the calibration holds.
    const uint8_t onEcu[2] = {uint8_t(local[0] ^ 0x5A), uint8_t(local[1] ^ 0xA5)};
    // Written straight into the simulator's image, so the mediator's copy can only learn of these
    // bytes by reading them from the ECU.
    sim->image().writeRange(range, onEcu);

    vorncom::Operation op;
    op.message.type = 3;
    op.message.dataRef = range;
    op.error = 0x12;  // "Write failed"
    mediator->onOperationError(0, op);
    CommsFailureDialog* window = CommsFailureDialog::existing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->messages().items.back().StartsWith("Failed write at address 0x1F40, size 2"));
    // The read-back runs in the background, so the local copy is polled until both bytes match
    // those put into the simulator.
    ASSERT_TRUE(runLoopUntil(
        [&] {
            uint8_t now[2] = {};
            return ecu->peek(range, now, nullptr) && now[0] == onEcu[0] && now[1] == onEcu[1];
        },
        30s))
        << "read back from the ECU";

    // A failed write without an address is listed and reads nothing.
    op.message.dataRef = {vorncom::kNoEcuAddress, 2, 0};
    // Counted relative to the present length, so the check does not depend on how many rows are
    // already there.
    const int listed = window->messages().count();
    mediator->onOperationError(0, op);
    EXPECT_EQ(window->messages().count(), listed + 1);
}

TEST_F(SecuredEndToEnd, AReadTheSecuredEcuRefusesIsListedAsAFailedRead) {
    // Viewing channels only reads the unsecure data (after the regions'
    // checksums, which this definition has none of); one of its ranges lies
    // in the calibration, which the locked ECU refuses to serve every time.
    vorncom::Vyn& definition = *mediator->definition;
    // Removes the checksum address from every region. This and the added range must be done before
    // the connect, which works from this definition.
    for (int i = 0; i < definition.regions().count(); ++i)
        definition.region(i)->setChecksumRef({vorncom::kNoEcuAddress, 1, 0});
    definition.unsecurePages().push_back({fx::kMapValue, 2, 0});
    // Result 3 goes on to the channels without unlocking, so the ECU stays secured for the whole
    // test.
    answerWith({{3, String(), false}});
    ASSERT_TRUE(mediator->doConnect());
    // Waits for the failure window first and then for the queue to empty, so the row count is
    // taken when no further attempt can add to it.
    ASSERT_TRUE(runLoopUntil([&] { return CommsFailureDialog::existing() != nullptr; }, 60s));
    ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s));
    EXPECT_EQ(prompts.size(), 1u);
    ASSERT_NE(sim, nullptr);
    EXPECT_TRUE(sim->isSecured());
    CommsFailureDialog* window = CommsFailureDialog::existing();
    ASSERT_EQ(window->messages().count(), 1) << "one row for the range given up";
    EXPECT_TRUE(window->messages().items[0].StartsWith("Failed read at address 0x1F40, size 2"))
        << window->messages().items[0];
    EXPECT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }, 30s));
}

TEST_F(SecuredEndToEnd, CancelEndsTheConnectAndAWrongPasswordAsksAgain) {
    // The first prompt gets "WRONG1", which the ECU refuses, so a second prompt follows and is
    // cancelled with 1. Two prompts are therefore expected, and the ECU is still locked at the
    // end.
    answerWith({{0, String("WRONG1"), false}, {1, String(), false}});
    ASSERT_TRUE(mediator->doConnect());
    ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s));
    EXPECT_EQ(prompts.size(), 2u) << "asked again after the wrong one";
    EXPECT_FALSE(online());
    ASSERT_NE(sim, nullptr);
    EXPECT_TRUE(sim->isSecured());
}

}  // namespace

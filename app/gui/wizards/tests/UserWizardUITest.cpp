// A user wizard run in its own window under the toolkit: the buttons with
// their automatic enabling, navigation by clicks, a veto of Next, the
// closing sequence and the guarded posted calls.
#include "app/gui/wizards/UserWizardUI.h"
#include "framework/gui/controls/Button.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// A neighbour is named by id, and an empty string means there is none on that side. Nothing here
// checks that the named step exists, so a test can build a dangling link such as "nowhere".
UserWizardStep makeStep(const char* id, const char* prev, const char* next) {
    UserWizardStep step;
    step.title = String(id);
    step.scriptId = id;
    step.prev = prev;
    step.next = next;
    return step;
}

// The links mirror each other, so Next leads from "one" to "two" and Back returns.
UserWizardPtr twoStepWizard() {
    auto wizard = std::make_shared<UserWizard>();
    wizard->title = L"Two steps";
    wizard->scriptId = "two_steps";
    wizard->steps.append(makeStep("one", "", "two"));
    wizard->steps.append(makeStep("two", "one", ""));
    return wizard;
}

class WizardRun : public ::testing::Test {
protected:
    void SetUp() override {
        installUserWizardWindows([] { return static_cast<wxWindow*>(nullptr); });
    }
    // The order matters. The forced close comes first, then the loop runs until no runner and no
    // posted event is left, so nothing queued by one test reaches the next. Only then is the
    // window maker taken away.
    void TearDown() override {
        UserWizardUI::closeAllWizards();
        runLoopUntil([] { return UserWizardUI::openRunners().empty() && !wxTheApp->HasPendingEvents(); });
        setUserWizardWindowMaker(nullptr);
    }
    // ASSERT macros need a void function, so a failure here is only recorded and null may come
    // back. Callers have to check the pointer before they use it.
    UserWizardDialog* open(const UserWizardPtr& wizard) {
        wizard->run();
        auto* dialog = dynamic_cast<UserWizardDialog*>(wizard->runDialog.get());
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(runLoopUntil([dialog] { return dialog->IsShownOnScreen(); }));
        }
        return dialog;
    }
    // A real click in the middle of the button.
    void click(gui::wx::Button* button) {
        ASSERT_NE(button, nullptr);
        // The simulated mouse hits whatever lies at a screen position, so the button must be
        // visible and enabled before its rectangle is read.
        ASSERT_TRUE(runLoopUntil([button] { return button->IsShownOnScreen() && button->IsEnabled(); }));
        wxUIActionSimulator mouse;
        const wxRect rect = button->GetScreenRect();
        mouse.MouseMove(rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2));
        // The pointer may arrive late. The wait is capped at half a second and its result is
        // ignored, so the click is sent either way.
        runLoopUntil([&] { return wxGetMousePosition() == rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2); },
                     std::chrono::milliseconds(500));
        mouse.MouseClick();
    }
    // One character each for Back, Next, Finish and Cancel, in that order: '-' for no button, '1'
    // for enabled, '0' for disabled. "0101" therefore means that just Next and Cancel can be
    // pressed.
    static std::string enabled(UserWizardUI& ui) {
        std::string out;
        for (gui::wx::Button* b : {ui.backButton(), ui.nextButton(), ui.finishButton(), ui.cancelButton()})
            out += !b ? '-' : b->IsEnabled() ? '1' : '0';
        return out;
    }
};

TEST_F(WizardRun, BackNextAndFinishWalkTheStepsAndAVetoKeepsTheStep) {
    UserWizardPtr wizard = twoStepWizard();
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& ui = dialog->ui();
    std::vector<std::string> steps;
    // Has to be connected before the first step's event is delivered, because the list expected at
    // the end begins with "one".
    ui.panel()->stepChanged.connect([&steps](const std::string& id) { steps.push_back(id); });
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "one" && enabled(ui) == "0101"; }))
        << "the first step is shown after create: " << enabled(ui);
    EXPECT_EQ(ui.backButton()->GetLabel(), String(L"< &Back"));
    EXPECT_FALSE(ui.helpButton()) << "hidden by default";

    int nextClicks = 0;
    ui.panel()->nextClicked.connect([&] {
        // Only the first click is vetoed. The second one gets through without any reset, which
        // shows that a veto counts for a single event.
        if (++nextClicks == 1) ui.vetoEvent(true);
    });
    click(ui.nextButton());
    ASSERT_TRUE(runLoopUntil([&] { return nextClicks == 1; }));
    EXPECT_EQ(ui.currentStepId(), "one") << "the vetoed Next left the step";

    click(ui.nextButton());
    // On the last step Next goes off while Back and Finish come on, hence "1011".
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "two" && enabled(ui) == "1011"; })) << enabled(ui);
    click(ui.backButton());
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "one"; }));
    click(ui.nextButton());
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "two" && ui.finishButton()->IsEnabled(); }));

    // Minus one is no result of the close, so an event that never came can be told from one with a
    // code.
    int closedWith = -1;
    ui.panel()->closing.connect([&closedWith](int code) { closedWith = code; });
    click(ui.finishButton());
    ASSERT_TRUE(runLoopUntil([&] { return !wizard->runDialog; })) << "Finish closes the window";
    EXPECT_EQ(closedWith, kWizardExitOk);
    EXPECT_EQ(steps, (std::vector<std::string>{"one", "two", "one", "two"}))
        << "the first step's event after create, then one per change";
    EXPECT_TRUE(UserWizardUI::openRunners().empty());
}

TEST_F(WizardRun, GotoStepRulesAndTheNextOverride) {
    UserWizardPtr wizard = twoStepWizard();
    // No step names "three" as its next, so only gotoStep reaches it. Its Back leads to "two" and
    // its Next to an id that does not exist.
    wizard->steps.append(makeStep("three", "two", "nowhere"));
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& ui = dialog->ui();
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "one"; }));
    EXPECT_FALSE(ui.gotoStep("one")) << "the shown step";
    EXPECT_FALSE(ui.gotoStep("unknown"));
    // Zero forces the button off, though on "one" the automatic rule would enable it for "two".
    // The value 2 used further down hands the button back to that rule.
    ui.setEnableNext(0);
    EXPECT_FALSE(ui.nextButton()->IsEnabled());
    EXPECT_TRUE(ui.gotoStep("three"));
    // The call works while the button is forced off: the override governs the button, not the
    // navigation. True here means only that a next id was given, not that the step changed.
    EXPECT_TRUE(ui.next()) << "a target is named";
    EXPECT_EQ(ui.currentStepId(), "three") << "but no step has it";
    EXPECT_TRUE(ui.back());
    EXPECT_EQ(ui.currentStepId(), "two");
    EXPECT_TRUE(ui.gotoStep("one"));
    // Applies the button rules at once, so the check needs no turn of the event loop.
    ui.updateButtons();
    EXPECT_FALSE(ui.nextButton()->IsEnabled()) << "the override outlives step changes";
    ui.setEnableNext(2);
    EXPECT_TRUE(ui.nextButton()->IsEnabled()) << "automatic again";
    EXPECT_TRUE(ui.gotoStep("")) << "the unpaged page";
    // Unlike the repeated "one" above, a repeated empty id is accepted again.
    EXPECT_TRUE(ui.gotoStep(""));
    EXPECT_EQ(ui.currentStepId(), "");
    EXPECT_TRUE(runLoopUntil([&] { return enabled(ui) == "0011"; })) << "no step: only Finish and Cancel, not "
                                                                      << enabled(ui);
}

TEST_F(WizardRun, NoStepsAndNoButtonStrip) {
    auto wizard = std::make_shared<UserWizard>();
    wizard->showButtonStrip = false;
    // Asks for the help button although the strip is off; the strip decides, and no button is
    // made.
    wizard->showHelpButton = true;
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& ui = dialog->ui();
    EXPECT_EQ(enabled(ui), "----") << "no buttons at all without the strip";
    EXPECT_FALSE(ui.helpButton());
    EXPECT_EQ(ui.currentStepId(), "");
    // With no step there is no next id at all, so this is false, in contrast to a next id that
    // merely leads nowhere.
    EXPECT_FALSE(ui.next());
    ui.panel()->closeWizard(kWizardExitCancel);
    ASSERT_TRUE(runLoopUntil([&] { return !wizard->runDialog; })) << "a script can still close it";
}

TEST_F(WizardRun, OneWindowPerWizardAndCloseVetoes) {
    UserWizardPtr wizard = twoStepWizard();
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    // A second run on a wizard that is already open must leave the same window in runDialog.
    wizard->run();
    EXPECT_EQ(wizard->runDialog.get(), static_cast<UserWizardWindow*>(dialog)) << "raised, not opened again";
    UserWizardUI& ui = dialog->ui();
    int closings = 0;
    ui.panel()->closing.connect([&] {
        ++closings;
        ui.vetoEvent(true);
    });
    // The closing event is raised inside this call, so the count is checked without running the
    // loop. The code 42 is kept even though the close is vetoed.
    ui.close(42);
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(wizard->runDialog) << "a script's veto keeps it open";
    EXPECT_EQ(ui.exitCode(), 42);
    // The vetoing listener is still connected here, so only the forced close can explain that the
    // window goes.
    UserWizardUI::closeAllWizards();
    ASSERT_TRUE(runLoopUntil([&] { return !wizard->runDialog; })) << "a forced close ignores the veto";
}

TEST_F(WizardRun, PostedCallsFindTheirTargetGone) {
    UserWizardPtr wizard = twoStepWizard();
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& ui = dialog->ui();
    // The first step, a step event and a close are all pending when the
    // window goes.
    ui.panel()->closeWizard(kWizardExitOk);
    ui.gotoStep("two");
    // The toolkit deletes a top-level window later, from the loop, so the posted calls and the
    // deletion meet there. After the loop has run, neither dialog nor ui may be used; the checks
    // go through the wizard and the runner list.
    dialog->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return !wizard->runDialog && !wxTheApp->HasPendingEvents(); }));
    EXPECT_TRUE(UserWizardUI::openRunners().empty());
}

TEST(WizardExitCodes, ScriptWordsMapToCodes) {
    // The numbers are written out instead of using the named constants, so a changed code shows up
    // here. Case does not matter, and an empty word gives the same code as "ok".
    const std::pair<const wchar_t*, int> cases[] = {
        {L"ok", 5100},  {L"CANCEL", 5101}, {L"Cancel", 5101}, {L"yes", 5103},   {L"no", 5104},
        {L"help", 5009}, {L"apply", 5102}, {L"close", 5001},  {L"finish", 5100}, {L"", 5100}};
    for (const auto& [word, code] : cases) EXPECT_EQ(wizardExitCode(String(word)), code) << String(word).utf8_str();
}

}  // namespace
}  // namespace vorn

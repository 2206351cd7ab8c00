// A user wizard on the program's own start-up, end to end: the engineer
// installs the example definition, connects to the simulated ECU through
// the real comms engine and reads its calibration. A wizard of the layout
// gets a script button on its one step, kept with the wizard's page layout;
// started again from the shown Wizards menu, the button's click script
// reads RPM through "ecu" and shows it as the button's text.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/core/StartUpServices.h"
#include "app/base/session/Session.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/core/AppMainFrame.h"
#include "app/core/WizardLibrary.h"
#include "app/gui/controls/ButtonView.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::chooseMenu;
using program_runs::chooseSimulatorPort;
using program_runs::clickCentre;
using program_runs::connectSimulator;
using program_runs::expect;
using program_runs::findChild;
using program_runs::mainFrame;
using program_runs::PromptAnswers;
using program_runs::runTransaction;
using program_runs::setSimulatedRaw;
using program_runs::simulatedText;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// The examples folder is fixed when the test is compiled, through a macro that has to expand to
// something a std::string can be built from. These two constants initialise in the order they are
// written, so the archive path must stay below the folder it is built from.
const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";

// Reads the loose definition file, which serves only to work out the identity to wait for. The
// child is started with the archive instead, so both must describe the same definition, or the
// wait for the install runs out.
vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

// Null means that the menu entry is absent or that no window of the expected type was there at the
// last poll. The wizard keeps hold of the dialog; callers get a plain pointer and must drop it
// once the wizard is closed.
vorn::UserWizardDialog* openFromMenu(AppMainFrame* frame, const vorn::UserWizardPtr& wizard) {
    if (!expect(chooseMenu(frame, {"Wizards", "Engine", "Engine Check"}), "Wizards > Engine > Engine Check is there"))
        return nullptr;
    vorn::UserWizardDialog* dialog = nullptr;
    expect(runLoopUntil(
               [&] {
                   // The window may not exist yet on early polls. The cast of a null pointer is
                   // null, so those polls just count as not ready. The id "read" has to match the
                   // scriptId given to the step in wizardRun.
                   dialog = dynamic_cast<vorn::UserWizardDialog*>(wizard->runDialog.get());
                   return dialog && dialog->IsShownOnScreen() && dialog->ui().currentStepId() == "read";
               },
               20s),
           "the wizard's window shows its step");
    return dialog;
}

// Runs inside the child program, with each stage relying on the one before. An early return skips
// the closing note, which the parent test looks for, while script() still goes on to leave the
// program.
void wizardRun(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    // The connection may still have transactions queued; letting them drain first keeps them apart
    // from the calibration read that follows.
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read");
    vorncom::Ecu* ecu = mediator->calibration();
    // A missing calibration, definition or channel all end up as a null rpm, so the single check
    // below covers the three.
    vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
    vorncom::Parameter* rpm = vyn ? vyn->findChannelByName(String(L"RPM")) : nullptr;
    if (!expect(rpm != nullptr && frame->session() != nullptr, "the definition has RPM and the frame a session"))
        return;

    // The layout's wizard: one step, in a folder of the Wizards menu.
    vorn::UserWizardModel& wizards = frame->wizardLibrary().wizards();
    // Shared ownership keeps the wizard alive here as well as in the menu's model, so runDialog
    // can still be polled after a window closes.
    auto wizard = std::make_shared<vorn::UserWizard>();
    wizard->title = L"Engine Check";
    wizard->scriptId = "engine_check";
    vorn::UserWizardStep step;
    step.title = L"Read";
    step.scriptId = "read";
    wizard->steps.append(step);
    // An item with no wizard and a name makes the folder; the one below has a wizard and goes
    // under that folder. The names "Engine" and "Engine Check" must agree with the menu path in
    // openFromMenu.
    vorn::UserWizardNode* folder = wizards.append(vorn::UserWizardItem{nullptr, String(L"Engine")});
    wizards.append(vorn::UserWizardItem{wizard}, folder);
    wizards.reset();
    frame->rebuildWizardsMenu();

    // Its step gets a script button, kept with the wizard's page layout.
    vorn::UserWizardDialog* dialog = openFromMenu(frame, wizard);
    if (!dialog) return;
    vorn::AppView* made = nullptr;
    // Two results come back: the docked window, which goes into the panel, and through the last
    // argument the view inside it, which takes the script.
    vorn::DockedViewPtr docked = vorn::createDockedView(String("ButtonView"), frame->session(), dialog->ui().panel(),
                                                        String(L"Read RPM"), &made);
    auto* placed = dynamic_cast<vorn::ButtonView*>(made);
    if (!expect(docked && placed, "a button view is made on the wizard's page")) return;
    dialog->ui().panel()->addWindow(docked.get());
    placed->setScript(String(L"function onClick() { button.text = ecu.channel('RPM').text; }\n"));
    // The capture comes after the window is added and the script is set, since the second run
    // expects both back. It also comes before the close, which is a Cancel, so keeping the layout
    // does not hang on how the wizard ends.
    wizard->captureLayout(dialog->ui());
    dialog->ui().close(vorn::kWizardExitCancel);
    // Without this wait, the next openFromMenu could find the old window still in runDialog and
    // hand it back.
    expect(runLoopUntil([&] { return !wizard->runDialog; }, 10s), "Cancel closes the wizard");

    setSimulatedRaw(frame, *rpm, 2600);
    dialog = openFromMenu(frame, wizard);
    if (!dialog) return;
    // Searched for in the new window, because the earlier view pointer belonged to the closed one.
    vorn::ButtonView* button = findChild<vorn::ButtonView>(dialog);
    if (!expect(button != nullptr && button->script().Contains(L"onClick"),
                "the button came back with the wizard's page, its script with it"))
        return;
    expect(runLoopUntil([&] { return button->button()->IsShownOnScreen(); }, 10s), "the button shows");
    // The first read starts the channel's live watch; the shown value follows
    // within a few clicks.
    bool shown = false;
    // At most 20 clicks, each given up to a second. If the label first matches after the third
    // click, shown turns true with i at 2 and no fourth click is made.
    for (int i = 0; i < 20 && !shown; ++i) {
        clickCentre(button->button());
        shown = runLoopUntil(
            [&] {
                // The expected text is taken from the simulator on each poll, so no scaled value
                // is written down here. The empty check stops a blank label from matching a blank
                // reading.
                const String text = simulatedText(frame, *rpm);
                return !text.empty() && String(button->button()->GetLabel()) == text;
            },
            1s);
    }
    // The message is put together even when the check passes, so the button must still exist here,
    // before the wizard is closed.
    expect(shown, "the click script shows RPM as read through ecu: button " +
                      String(button->button()->GetLabel()).utf8_string() + ", ECU " +
                      simulatedText(frame, *rpm).utf8_string() + ", script error: " +
                      button->button()->scriptErrorText().utf8_string() + ", view session " +
                      std::to_string(button->session() != nullptr) + ", script session " +
                      std::to_string(button->button()->scriptSession() != nullptr) + ", context " +
                      std::to_string(button->button()->scriptContext() != nullptr) + ", pending " +
                      std::to_string(button->button()->clicksPending()));
    program_runs::saveScreenshot(dialog, "wizard-script-button.png");
    dialog->ui().close(vorn::kWizardExitOk);
    expect(runLoopUntil([&] { return !wizard->runDialog; }, 10s), "Finish closes the wizard");
    program_runs::note("the wizard run reached its end");
}

class WizardApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<PromptAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) wizardRun(frame);
        // Clears the modified mark before Exit is chosen, so that leaving does not start from a
        // calibration marked as changed.
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        if (frame) expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

// Three checks on one child run: its exit status, no FAIL in its output, and the closing note. The
// last one catches a run that ended early without reporting a failure.
TEST(WizardPath, AWizardsScriptButtonReadsTheSimulatedEcuThroughEcu) {
    vorn::testing_support::TempFolder home{"wizard-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "wizard", {kExampleArchive});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the wizard run reached its end"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
}

}  // namespace

// One executable plays both parts. With a current run it becomes the program under test and never
// starts GoogleTest; otherwise it runs the tests, which launch it again as the child.
int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        // The program's scripts run on V8, as the calvix executable has them.
        setScriptPlatform(&engineScriptPlatform());
        // The instance has to be set before wxEntry, which then uses this object as the
        // application and deletes it during cleanup.
        wxApp::SetInstance(new WizardApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        // Failed checks take precedence over the status from wxEntry: 3 failures give 103, while
        // none passes the status through unchanged.
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

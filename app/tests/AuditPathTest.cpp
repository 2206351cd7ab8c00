// The audit view on the program's own start-up, end to end: the engineer
// installs the example definition, connects to the simulated ECU through
// the real comms engine, reads its calibration, places the audit view
// through View > Other > Add Audit View and adds RPM with "Add Object...",
// picking it in the object picker. The node, shown as a number, follows the
// value the simulated ECU holds; a change of another channel, one that no
// node shows, draws nothing.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/session/Session.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/gui/audit/AuditObjectNode.h"
#include "app/gui/audit/AuditView.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/instruments/NumberView.h"
#include "app/gui/mediator/EcuMediator.h"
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
#include "framework/gui/grids/AnimTimer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <chrono>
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

// Runs one gtest case in two processes: the test starts its own executable again, and main,
// finding a current run, hosts the application there in place of gtest. In that child, AuditApp's
// script waits for nothing but the main frame, hands it to auditRun and then chooses Exit.
// auditRun's steps build on each other, from installed definition to connection, calibration, view
// and node, so it returns early where a later step would have nothing to work on. Results go back
// as the exit status and as text holding FAIL and NOTE lines, which the parent checks.
const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";

// Reads the plain definition file, not the archive given to the child run. auditRun takes only an
// identity from this copy; the channels it works with come from the session's own definition.
vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

void auditRun(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    // Installation goes on while the event loop runs, so the identity is polled for up to 60
    // seconds before a connection that needs it is tried.
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    // A failure here returns without the closing note, so the parent test still fails even if no
    // check was recorded as failed.
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    // The connection queues work of its own; waiting for an empty transaction list keeps it apart
    // from the calibration read started next.
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read");
    vorncom::Ecu* ecu = mediator->calibration();
    // A missing ECU or definition turns into null channels, so the single check below covers all
    // of these cases before anything is dereferenced.
    vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
    vorncom::Parameter* rpm = vyn ? vyn->findChannelByName(String(L"RPM")) : nullptr;
    vorncom::Parameter* lambda = vyn ? vyn->findChannelByName(String(L"Lambda")) : nullptr;
    if (!expect(rpm && lambda, "the definition has RPM and Lambda")) return;

    expect(chooseMenu(frame, {"View", "Other", "Add Audit View"}), "View > Other > Add Audit View is there");
    vorn::AuditView* view = nullptr;
    // The predicate stores the view as it looks for it, because the view may appear only after
    // some turns of the event loop. Being found is not enough: it must also be on screen.
    if (!expect(runLoopUntil([&] { return (view = findChild<vorn::AuditView>(frame)) && view->IsShownOnScreen(); },
                             20s),
                "the audit view shows on the work page"))
        return;

    expect(view->session() != nullptr, "the view has the page's session");
    // Compared by address: the page must share the connected ECU's definition object, not hold an
    // equal copy, since the node is later matched against the same RPM pointer.
    expect(view->session() && view->session()->vyn() == vyn, "the session holds the definition");
    // "Add Object..." with RPM picked.
    using Picker = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;
    // Raised only while the driver below handles the picker, and lowered again afterwards, so that
    // the run's automatic answers leave this one dialog to the driver.
    PromptAnswers::objectPickerDriven() = true;
    bool picked = false;
    {
        // The driver has to exist before addObjects opens the picker, and its scope lasts until it
        // has finished or ten seconds have passed.
        Picker driver({[&](VynObjectSelectDialog* d) {
            d->selectObject(rpm);
            // If the selection has not taken yet, the step is repeated on a later tick; OK is
            // clicked only once there is something to confirm.
            if (!d->hasSelection()) return Picker::stayOnThisStep();
            picked = true;
            clickCentre(d->okButton());
        }});
        view->setContextPoint(wxPoint(40, 40));
        view->addObjects();
        runLoopUntil([] { return !Picker::running(); }, 10s);
    }
    PromptAnswers::objectPickerDriven() = false;
    expect(picked, "the object picker picks RPM");
    // Takes the last node as the one just added; the check on its object confirms that. An absent
    // or empty graph, or a node of another kind, gives null.
    auto* node = view->shownGraph() && !view->shownGraph()->nodes().empty()
                     ? dynamic_cast<vorn::AuditNodeMetaObject*>(view->shownGraph()->nodes().back().get())
                     : nullptr;
    if (!expect(node && node->metaObject() == rpm, "an object node for RPM is in the graph")) return;
    node->setDisplayMode(vorn::AuditDisplayMode::Number);
    view->refresh();
    // The embedded window is asked for after the switch to Number and the refresh. The cast may
    // give null, which the later conditions test, so a missing gauge fails a check.
    auto* number = dynamic_cast<vorn::NumberView*>(node->embeddedWindow());
    expect(runLoopUntil([&] { return number && number->IsShownOnScreen(); }, 20s),
           "the node embeds a number gauge shown over it");

    // Two different values are needed: the second shows that the node keeps following, where a
    // single one could be met by one initial read.
    for (const uint32_t raw : {1200u, 3400u}) {
        setSimulatedRaw(frame, *rpm, raw);
        expect(runLoopUntil(
                   [&] {
                       const String text = simulatedText(frame, *rpm);
                       // The node's text must match in full, with its leading space. The gauge
                       // must have a defined value and no pending update, and its drawn text need
                       // only begin with the part before the decimal point: for "1200.0" that is
                       // "1200", so its decimals may differ.
                       return !text.empty() && node->valueText() == String(L" ") + text && number &&
                              number->currentValue().isDefined() && !number->handler().isDirty() &&
                              number->drawnValueText().StartsWith(text.BeforeFirst('.'));
                   },
                   20s),
               "the node and its gauge follow the simulated RPM, raw " + std::to_string(raw) + ": node" +
                   node->valueText().utf8_string() + ", gauge " + (number ? number->drawnValueText().utf8_string() : ""));
    }
    program_runs::saveScreenshot(frame, "audit-live.png");

    // Drawn once for the last value; then a change of Lambda, which no node
    // shows, draws nothing over several animation ticks.
    int renders = view->renderCount();
    auto timer = vorn::gui::wx::AnimTimer::instance();
    int ticks = 0;
    vorn::SignalConnection counting;
    // Without a timer the tick count stays at zero, and the waits below time out as failed checks.
    if (vorn::gui::wx::AnimTimer* t = timer.get()) counting = t->tick.connect([&ticks] { ++ticks; });
    expect(runLoopUntil(
               [&] {
                   // Each new render restarts the count, so the wait ends only after ten ticks in
                   // a row without drawing. It also leaves the settled render count in renders as
                   // the baseline for the checks below.
                   if (view->renderCount() != renders) {
                       renders = view->renderCount();
                       ticks = 0;
                   }
                   return ticks >= 10;
               },
               20s),
           "the view settles with nothing new to show");
    setSimulatedRaw(frame, *lambda, 21);
    // Counting restarts after the Lambda change, so all twenty ticks fall after it and give an
    // unwanted redraw time to show.
    ticks = 0;
    expect(runLoopUntil([&] { return ticks >= 20; }, 20s), "twenty animation ticks pass");
    expect(view->renderCount() == renders,
           "a change no node shows draws nothing: " + std::to_string(view->renderCount() - renders) + " renders");
    // The counterpart to the idle check: a view that had stopped drawing altogether would pass
    // that one, but fails here.
    setSimulatedRaw(frame, *rpm, 2000);
    expect(runLoopUntil([&] { return view->renderCount() > renders; }, 20s), "RPM's own change draws the view");
    // The slot holds a reference to the local tick count, so it is disconnected before that
    // variable goes out of scope.
    counting.disconnect();
    program_runs::note("the audit run reached its end");
}

class AuditApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<PromptAnswers>(); }

private:
    // Exit is chosen even when auditRun gave up early, so the child process can end and report.
    // The modified flag is cleared first, since the run may have left the calibration marked as
    // changed.
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) auditRun(frame);
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        if (frame) expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

TEST(AuditPath, AnObjectNodeFollowsTheSimulatedEcuAndAnIdleViewDrawsNothing) {
    vorn::testing_support::TempFolder home{"audit-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "audit", {kExampleArchive});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    // A zero status without FAIL is not enough, because an early return can leave both in order;
    // the closing note proves that the last step was reached.
    EXPECT_NE(result.checks.find("NOTE the audit run reached its end"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        // wxEntry uses the application instance set beforehand, so this has to come first.
        wxApp::SetInstance(new AuditApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        // Failed checks override the program's own status: three failures give 103, while none
        // passes on what wxEntry returned.
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

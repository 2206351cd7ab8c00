// The sequencer view on the program's own start-up, end to end: the
// engineer installs the example definition, connects to the simulated ECU
// (the work page comes with the session), puts a sequencer on the work page through View > Other > Add
// Sequencer..., builds a three-step sequence through the step-kind picker
// (a variable set, a group, a short wait), presses Run and sees every step
// pass in the grid's Status column and the status strip; then Set and Get
// steps on an ECU object, a Wait step that passes once the simulated
// ECU's RPM changes, and a Run Process step that runs a program and is
// stopped with Cancel, as the README's walk has it.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/core/StartUpServices.h"
#include "app/base/sequencer/SeqFlowItems.h"
#include "app/base/sequencer/SeqObjectItems.h"
#include "app/base/sequencer/SeqProcessItems.h"
#include "app/base/session/Session.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockComponent.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/sequencer/SeqDialogs.h"
#include "app/gui/sequencer/SequencerTreeGrid.h"
#include "app/gui/sequencer/SequencerView.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/LogTextView.h"
#include "framework/gui/controls/Stacking.h"
#include "framework/services/system/Process.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <wx/app.h>
#include <wx/weakref.h>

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
using program_runs::addSequencerStep;
using program_runs::mainFrame;
using program_runs::setSimulatedRaw;
using vorn::String;
using vorn::testing_support::runLoopUntil;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";

vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

// The step-kind picker is answered by the run itself.
class SequencerAnswers : public program_runs::PromptAnswers {
protected:
    bool drivenByStep(wxDialog* dialog) override {
        return dynamic_cast<vorn::SeqItemTypeDialog*>(dialog) || PromptAnswers::drivenByStep(dialog);
    }
};

// The real value of an object through the session's ECU object.
double sessionReal(vorn::SequencerView& view, vorncom::MetaObject& object) {
    vorncom::Var value;
    vorncom::Ecu* ecu = view.session() ? view.session()->ecu() : nullptr;
    object.getReal(value, vorncom::SiteIndex::empty(), nullptr, ecu);
    return value.toDouble();
}

// Set and Get steps added through the picker work on the session's Lambda:
// Set writes it, Get reads it back as the raw and the real number.
void objectValueRun(vorn::SequencerView& view) {
    const std::size_t before = view.stepModel().allItems().size();
    for (const char* kind : {"SeqItemSetObjectValue", "SeqItemGetObjectValue", "SeqItemGetObjectValue"})
        addSequencerStep(view, kind);
    const std::vector<vorn::SeqItem*> steps = view.stepModel().allItems();
    if (!expect(steps.size() == before + 3, "the object value steps were added")) return;
    auto* set = dynamic_cast<vorn::SeqItemSetObjectValue*>(steps[before]);
    auto* raw = dynamic_cast<vorn::SeqItemGetObjectValue*>(steps[before + 1]);
    auto* real = dynamic_cast<vorn::SeqItemGetObjectValue*>(steps[before + 2]);
    if (!expect(set && raw && real, "the picker made the object value kinds")) return;
    vorncom::MetaObject* lambda = nullptr;
    ModelIdMetaObject reference;
    for (AbstractMetaObjectListModel* list : set->objectModels())
        if (vorncom::MetaObject* found = list->objectByName(String(L"Lambda")); found && !lambda) {
            lambda = found;
            reference = ModelIdMetaObject(metaObjectModelId(*list), found, MetaObjectRef::fromObject(found));
        }
    if (!expect(lambda != nullptr, "the steps pick from the session's objects, Lambda among them")) return;
    set->setObjectReference(reference);
    set->setValueText(String("$(gear)0"));  // 30, through the variable the first run set
    raw->setObjectReference(reference);
    raw->setOutputVariable(String("lambda_raw"));
    raw->setOutputType(vorn::SeqObjectValueType::Raw);
    real->setObjectReference(reference);
    real->setOutputVariable(String("lambda_real"));
    real->setOutputType(vorn::SeqObjectValueType::Real);
    expect(set->description() == String("Set Lambda = $(gear)0"), "the Set step describes itself: " +
                                                                       set->description().utf8_string());

    clickCentre(view.runButton());
    expect(runLoopUntil([&] { return view.controller().runState() == vorn::SeqItemState::Passed; }, 20s),
           "the sequence with object value steps passes: " + set->resultMessage().utf8_string() + " " +
               raw->resultMessage().utf8_string() + " " + real->resultMessage().utf8_string());
    const double written = sessionReal(view, *lambda);
    expect(written == 30.0, "Set wrote Lambda = 30 into the session: " + std::to_string(written));
    const vorncom::Var rawNow = lambda->getRaw(vorncom::SiteIndex::empty(), nullptr, view.session()->ecu());
    const vorn::Variant rawRead = view.env().lookup(String("lambda_raw"));
    const vorn::Variant realRead = view.env().lookup(String("lambda_real"));
    expect(rawRead.type() == vorn::Variant::Double && rawRead.toDouble() == vorn::objectValueNumber(rawNow),
           "Get Raw read the stored number: " + rawRead.toString().utf8_string());
    expect(realRead.type() == vorn::Variant::Double && realRead.toDouble() == 30.0,
           "Get Real read 30 back: " + realRead.toString().utf8_string());
    program_runs::note("the object value steps ran");
}

// A Wait step added through the picker waits for RPM to change: it runs
// alone, stays Running, and passes once the simulated ECU's RPM changes and
// the change reaches the session through the comms engine.
void waitRun(AppMainFrame* frame, vorn::SequencerView& view) {
    const std::size_t before = view.stepModel().allItems().size();
    addSequencerStep(view, "SeqItemWaitObjectValue");
    const std::vector<vorn::SeqItem*> steps = view.stepModel().allItems();
    if (!expect(steps.size() == before + 1, "the Wait step was added")) return;
    auto* wait = dynamic_cast<vorn::SeqItemWaitObjectValue*>(steps[before]);
    if (!expect(wait != nullptr, "the picker made the Wait kind")) return;
    vorncom::MetaObject* rpm = nullptr;
    for (AbstractMetaObjectListModel* list : wait->objectModels())
        if (vorncom::MetaObject* found = list->objectByName(String(L"RPM")); found && !rpm) {
            rpm = found;
            wait->setObjectReference(ModelIdMetaObject(metaObjectModelId(*list), found, MetaObjectRef::fromObject(found)));
        }
    vorncom::Parameter* channel = rpm ? rpm->asParameter() : nullptr;
    if (!expect(channel != nullptr, "the Wait step picks RPM among the session's channels")) return;
    // No comparison: the step waits for the value to change.
    wait->setComparison1(vorn::SeqValueCheckMethod::None);
    wait->setComparison2(vorn::SeqValueCheckMethod::None);
    wait->setTimeout(60000);
    expect(wait->description() == String("Wait for RPM to change"), "the Wait step describes itself: " +
                                                                         wait->description().utf8_string());
    vorncom::Ecu* ecu = view.session() ? view.session()->ecu() : nullptr;
    if (!expect(ecu != nullptr, "the view's session has its ECU object")) return;
    const auto sessionRaw = [&] { return uint32_t(rpm->getRaw(vorncom::SiteIndex::empty(), nullptr, ecu).toDouble()); };

    // The session holds RPM as last read: nothing else on the page reads it
    // live. The running step has it read, so its start value is the one
    // the session held, and the first live read that differs passes it.
    const uint32_t changed = sessionRaw() == 2345 ? 3456 : 2345;
    view.runSingleStep(view.stepModel().indexOf(wait));
    expect(wait->state() == vorn::SeqItemState::Running, "the Wait step waits while RPM stays");
    setSimulatedRaw(frame, *channel, changed);
    const bool ended = runLoopUntil([&] { return wait->state() != vorn::SeqItemState::Running; }, 60s);
    if (!expect(ended && wait->state() == vorn::SeqItemState::Passed,
                "the Wait step passes on the simulator's change: " + wait->resultMessage().utf8_string()))
        return;
    expect(sessionRaw() == changed, "the session holds the simulator's new RPM: " + std::to_string(sessionRaw()));
    program_runs::note("the Wait step passed on the simulator's change");
}

// A Run Process step added through the picker runs /bin/sleep 60: Run
// shows it Running with its child alive; Cancel stops the child, the step
// ends Canceled and the trace says why.
void processRun(vorn::SequencerView& view) {
    const std::size_t before = view.stepModel().allItems().size();
    addSequencerStep(view, "SeqItemRunProcess");
    const std::vector<vorn::SeqItem*> steps = view.stepModel().allItems();
    if (!expect(steps.size() == before + 1, "the Run Process step was added")) return;
    auto* step = dynamic_cast<vorn::SeqItemRunProcess*>(steps[before]);
    if (!expect(step != nullptr, "the picker made the Run Process kind")) return;
    // The steps before it have run already: this one runs alone.
    for (std::size_t i = 0; i < before; ++i) steps[i]->setEnabled(false);
    step->setProgram(String("/bin/sleep"));
    step->setArguments(String("60"));
    clickCentre(view.runButton());
    int pid = -1;
    const bool running = runLoopUntil([&] {
        if (step->state() != vorn::SeqItemState::Running || !step->process() || !step->process()->isRunning())
            return false;
        pid = step->process()->processId();
        return pid > 0;
    }, 20s);
    if (!expect(running, "Run starts the program and the step shows Running: " + step->resultMessage().utf8_string()))
        return;
    expect(::kill(pid, 0) == 0, "the program runs: pid " + std::to_string(pid));
    clickCentre(view.cancelButton());
    expect(runLoopUntil([&] { return step->state() == vorn::SeqItemState::Canceled &&
                                     view.controller().runState() != vorn::SeqItemState::Running; }, 30s),
           "Cancel ends the step Canceled: " + step->resultMessage().utf8_string());
    expect(runLoopUntil([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 20s), "Cancel ends the program");
    view.flushTrace();
    const std::string trace = view.traceWindow()->GetValue().utf8_string();
    expect(trace.find("Failed: Process closed") != std::string::npos &&
               trace.find("Canceled: " + step->name().utf8_string()) != std::string::npos,
           "the trace says the process was closed and the step canceled: " + trace.substr(trace.size() > 400 ? trace.size() - 400 : 0));
    program_runs::note("the Run Process step ran and was canceled");
}

// View > Add puts a view on the page that holds the keyboard: the bottom
// sidebar when the focus is in it (or the button strip), else the current
// tab's page. The engineer works on the tab's page and gives it the
// keyboard first, as a click on it would: after the connection the focus
// rested in the View Explorer or in the bottom sidebar, and the two
// sequencers went to different pages.
vorn::WorkPage* keyboardToTheWorkPage(AppMainFrame* frame) {
    vorn::MainDocumentPanel* area = frame->documentArea();
    auto* page = area ? dynamic_cast<vorn::WorkPage*>(area->currentTab().window()) : nullptr;
    if (!expect(page != nullptr, "the current tab is a work page")) return nullptr;
    expect(vorn::testing_support::focusIntoAndWait(page) && area->currentWorkPage() == page,
           "the keyboard is on the work page");
    return page;
}

// Whether the view is docked on the page.
bool onPage(vorn::WorkPage* page, wxWindow* view) {
    vorn::DockComponent* docked = vorn::DockArea::findComponentOfWindowInAllAreas(view);
    return page && docked && docked->area() == &page->dockArea();
}

// A second sequencer on the page, then a real click on the first one's
// status label ("Ready", its bottom-left corner, a label that takes no
// focus) where the second does not cover it: the first comes to the front
// and is the active view.
void raiseByTheStatusLabel(AppMainFrame* frame, vorn::SequencerView* first) {
    vorn::WorkPage* page = keyboardToTheWorkPage(frame);
    expect(chooseMenu(frame, {"View", "Other", "Add Sequencer..."}), "View > Other > Add Sequencer... is there again");
    vorn::SequencerView* second = nullptr;
    if (!expect(runLoopUntil([&] {
                    std::vector<vorn::SequencerView*> views;
                    program_runs::collectChildren(frame, views);
                    for (vorn::SequencerView* v : views)
                        if (v != first && v->IsShownOnScreen()) second = v;
                    return second != nullptr;
                }, 20s),
                "a second sequencer shows on the page"))
        return;
    if (!expect(onPage(page, second), "the second sequencer is on the work page as well")) return;
    vorn::DockComponent* lower = vorn::DockArea::findComponentOfWindowInAllAreas(first);
    vorn::DockComponent* upper = vorn::DockArea::findComponentOfWindowInAllAreas(second);
    if (!expect(lower && upper && lower->window() && upper->window(), "both sequencers are docked windows")) return;
    const auto inFront = [&] {
        return vorn::gui::wx::stackingIndex(lower->window()) > vorn::gui::wx::stackingIndex(upper->window()) &&
               vorn::DockComponent::activeComponent() == lower;
    };
    expect(!inFront(), "the second sequencer is in front");
    // Another window over the first sequencer (the simulator's, as a window
    // manager places it) is moved aside first, as the user would: off the
    // whole view, whose Run and Cancel buttons the run clicks later.
    const wxRect firstView = vorn::testing_support::screenRect(lower->window());
    for (wxWindow* top : wxTopLevelWindows)
        if (top != frame && top->IsShownOnScreen() && top->GetScreenRect().Intersects(firstView)) {
            // A tip window may go by itself meanwhile.
            const std::string title = top->GetLabel().utf8_string();
            wxWeakRef<wxWindow> moved(top);
            top->Move(firstView.GetRight() + 10, top->GetPosition().y);
            if (!expect(runLoopUntil([&] { return !moved || !moved->GetScreenRect().Intersects(firstView); }, 10s),
                        "the window \"" + title + "\" moves off the first sequencer"))
                return;
        }
    // The page scrolled to the second one: the user scrolls back to the first.
    expect(program_runs::scrollBackTo(first), "the page scrolls back to the first sequencer");
    // The points once the page has placed the second view for good: placed
    // as it showed, it may still move over the label.
    wxWindow* label = first->statusLabel();
    const wxRect cover = vorn::testing_support::screenRect(upper->window());
    const wxRect labelRect = vorn::testing_support::screenRect(label);
    const wxPoint corner(3, label->GetClientSize().y - 3);
    const wxPoint target = label->ClientToScreen(corner);
    if (!expect(labelRect.Contains(target) && !cover.Contains(target),
                "the first one's status label shows beside the second"))
        return;
    expect(vorn::testing_support::clickAt(label, corner), "the pointer reaches the status label");
    wxWindow* under = wxFindWindowAtPoint(target);
    expect(runLoopUntil(inFront, 10s),
           "a click on the status label brings the first sequencer to the front (the window under the click: " +
               std::string(under ? wxString(under->GetClassInfo()->GetClassName()).utf8_str().data() : "none") +
               (under && (under == label || label->IsDescendant(under)) ? ", the label" : "") + ")");
    // The rest of the run works on the first one alone.
    wxWeakRef<wxWindow> secondView(second);
    if (auto* docked = dynamic_cast<vorn::DockedWindow*>(upper)) vorn::destroyDockedWindow(docked);
    expect(runLoopUntil([&] { return !secondView; }, 10s), "the second sequencer closes");
}

void sequencerRun(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    vorn::WorkPage* page = keyboardToTheWorkPage(frame);
    expect(chooseMenu(frame, {"View", "Other", "Add Sequencer..."}), "View > Other > Add Sequencer... is there");
    vorn::SequencerView* view = nullptr;
    if (!expect(runLoopUntil([&] { return (view = findChild<vorn::SequencerView>(frame)) && view->IsShownOnScreen(); },
                             20s) &&
                    onPage(page, view),
                "the sequencer shows on the work page"))
        return;
    expect(view->statusLabel()->GetLabel() == "Ready", "a new sequencer is Ready");
    program_runs::note("the sequencer is on the page");
    raiseByTheStatusLabel(frame, view);

    for (const char* kind : {"SeqItemSetVariable", "SeqItemGroup", "SeqItemWait"}) addSequencerStep(*view, kind);
    const std::vector<vorn::SeqItem*> steps = view->stepModel().allItems();
    if (!expect(steps.size() == 3, "three steps were added: " + std::to_string(steps.size()))) return;
    expect(steps[0]->name() == String("Item1") && steps[2]->name() == String("Item3"), "the steps are Item1 to Item3");
    if (auto* set = dynamic_cast<vorn::SeqItemSetVariable*>(steps[0])) {
        set->setVariableName(String("gear"));
        set->setValueText(String("3"));
    }
    if (auto* wait = dynamic_cast<vorn::SeqItemWait*>(steps[2])) wait->setDuration(50);

    program_runs::note("the steps are built");
    clickCentre(view->runButton());
    expect(runLoopUntil([&] { return view->controller().runState() == vorn::SeqItemState::Passed; }, 20s),
           "Run passes the sequence");
    expect(view->statusLabel()->GetLabel() == "Passed", "the status strip reads Passed");
    expect(view->env().lookup(String("gear")).toString() == String("3"), "the Set Variable step set gear to 3");
    wxColour cell;
    expect(runLoopUntil([&] {
               cell = program_runs::sequencerStatusColour(*view, steps[2]);
               return cell.IsOk() && cell.Red() == 51 && cell.Green() == 170 && cell.Blue() == 51;
           }, 10s),
           "the last step's Status cell is green: " + std::string(cell.GetAsString().utf8_str().data()));
    program_runs::saveScreenshot(frame, "sequencer-passed.png");
    program_runs::note("the sequencer run reached its end");
    objectValueRun(*view);
    waitRun(frame, *view);
    processRun(*view);
}

class SequencerApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<SequencerAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) sequencerRun(frame);
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        if (frame) expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

TEST(SequencerPath, ASequenceBuiltThroughThePickerRunsAndPasses) {
    vorn::testing_support::TempFolder home{"sequencer-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "sequencer", {kExampleArchive});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the sequencer run reached its end"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
    EXPECT_NE(result.checks.find("NOTE the object value steps ran"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the Wait step passed on the simulator's change"), std::string::npos)
        << result.checks;
    EXPECT_NE(result.checks.find("NOTE the Run Process step ran and was canceled"), std::string::npos) << result.checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        // The program's scripts run on V8, as the calvix executable has them.
        setScriptPlatform(&engineScriptPlatform());
        wxApp::SetInstance(new SequencerApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

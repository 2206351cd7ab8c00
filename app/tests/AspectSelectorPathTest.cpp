// The aspect selector on the program's own start-up, end to end: the
// engineer installs the example definition, connects to the simulated ECU
// through the real comms engine, reads its calibration and puts an aspect
// selector on the work page through View > Other > Add Aspect Selector. Two
// items hold the Fuel map (the example's calibration value; it has no
// options) with its first cell low and high: the selector shows the one the
// session holds, follows a change made elsewhere, and applies the other,
// which reaches the simulated ECU; Edit > Undo takes that one step back, in
// the session and in the ECU. (A live channel such as Lambda lies outside
// the calibration's regions: its writes are no undo steps.)
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/core/AppCommandHistory.h"
#include "app/base/core/StartUpServices.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/instruments/AspectSelectorView.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/EcuComms.h"
#include "framework/core/Command.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/testsupport/EventLoopSupport.h"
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
using program_runs::connectSimulator;
using program_runs::expect;
using program_runs::findChild;
using program_runs::mainFrame;
using program_runs::runTransaction;
using vorn::String;
using vorn::testing_support::runLoopUntil;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";

vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

// The map's first cell, in raw values: the example's limits hold.
const vorncom::SiteIndex kCell{0, 0};

double sessionValue(vorncom::Ecu* ecu, vorncom::MetaObject& map) {
    return map.getRaw(kCell, nullptr, ecu).toDouble();
}

void setSessionValue(vorncom::Ecu* ecu, vorncom::MetaObject& map, double raw) {
    map.setRaw(vorncom::Var(raw), kCell, vorncom::MetaObject::kSetterMode, ecu);
}

// Whether the simulated ECU's memory holds the cell's bytes as the session
// has them.
bool simulatorHoldsCell(vorncom::Ecu* ecu, vorncom::MetaObject& map) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return false;
    const vorncom::EcuDataRef ref = map.dataRef(kCell, ecu);
    std::vector<uint8_t> session(ref.size);
    ecu->peek(ref, session.data(), nullptr);
    return sim->image().readRange(ref) == session;
}

// Waits until the session holds the value, no edit waits to be confirmed
// and the simulated ECU holds the same bytes; the failure says what each
// held at the end. Earlier edits still on their way (the simulated ECU may
// hold the value already from before them) would change its bytes again.
bool reachesSimulator(vorncom::Ecu* ecu, vorncom::MetaObject& map, double raw, const std::string& what) {
    const auto settled = [ecu] { return !ecu->comms() || ecu->comms()->isWriteCacheEmpty(); };
    return program_runs::expectWithin(
        30s, [&] { return settled() && simulatorHoldsCell(ecu, map) && sessionValue(ecu, map) == raw; },
        [&] {
            return what + ": the session holds " + std::to_string(sessionValue(ecu, map)) + ", the simulated ECU " +
                   (simulatorHoldsCell(ecu, map) ? "the same" : "other bytes") +
                   (settled() ? "" : ", edits still wait to be confirmed");
        });
}

vorncom::Ecu* connectAndRead(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return nullptr;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    if (!expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read"))
        return nullptr;
    return mediator->calibration();
}

// An item holding the map with its first cell at the value, read from the
// session.
vorn::AspectSelectorItem itemAt(vorncom::Ecu* ecu, vorncom::MetaObject& map, const wchar_t* name, double value) {
    setSessionValue(ecu, map, value);
    vorn::AspectSelectorItem item{String(name), std::string(), std::make_shared<vorncom::CalibrationAspect>()};
    item.aspect->add(vorncom::kObjMap, map.name());
    std::vector<String> warnings;
    item.aspect->readValues(ecu->vyn(), ecu, warnings);
    expect(warnings.empty(), "the item reads the map");
    return item;
}

void selectorRun(AppMainFrame* frame) {
    vorncom::Ecu* ecu = connectAndRead(frame);
    if (!ecu || !expect(ecu->currentCalibration().get() != nullptr, "a calibration is open")) return;
    vorncom::MetaObject* fuel = ecu->vyn() ? dynamic_cast<vorncom::MetaObject*>(ecu->vyn()->findObject(vorncom::kObjMap, String(L"Fuel"))) : nullptr;
    if (!expect(fuel != nullptr, "the example has the Fuel map")) return;
    if (!expect(ecu->undoHandler() != nullptr, "the session records its edits")) return;

    expect(chooseMenu(frame, {"View", "Other", "Add Aspect Selector"}), "View > Other > Add Aspect Selector is there");
    vorn::AspectSelectorView* view = nullptr;
    if (!expect(runLoopUntil([&] { return (view = findChild<vorn::AspectSelectorView>(frame)) && view->IsShownOnScreen(); },
                             20s),
                "the aspect selector shows on the work page"))
        return;
    expect(view->session() != nullptr, "the view has the page's session");

    const double low = 12, high = 40;
    std::vector<vorn::AspectSelectorItem> items = {itemAt(ecu, *fuel, L"Lean", low), itemAt(ecu, *fuel, L"Rich", high)};
    setSessionValue(ecu, *fuel, low);
    view->setTitle(String(L"Mixture"));
    view->setRequirements({vorn::AspectRequirement::make(vorncom::kObjMap, fuel->name())});
    view->setItems(std::move(items));
    expect(view->shownRow() == 0 && view->shownText() == String(L"Lean"), "the selector shows Lean");

    setSessionValue(ecu, *fuel, high);
    expect(runLoopUntil([&] { return view->shownRow() == 1; }, 10s), "a change made elsewhere shows Rich");
    setSessionValue(ecu, *fuel, low);
    expect(runLoopUntil([&] { return view->shownRow() == 0; }, 10s), "and back to Lean");
    reachesSimulator(ecu, *fuel, low, "the simulated ECU holds Lean");

    vorn::CommandHistory& history = vorn::commandHistory();
    const int before = history.position();
    auto* combo = view->comboBox();
    combo->setCurrentIndex(combo->standardModel().index(1, 0, vorn::rootIndex()));
    combo->notifyCurrent();
    expect(sessionValue(ecu, *fuel) == high, "choosing Rich writes the map");
    expect(view->shownRow() == 1 && view->shownText() == String(L"Rich"), "the selector shows Rich");
    reachesSimulator(ecu, *fuel, high, "Rich reaches the simulated ECU");
    program_runs::saveScreenshot(frame, "aspect-selector.png");
    expect(history.position() == before + 1, "applying Rich is one step of the session's history (" +
                                                  std::to_string(before) + " to " +
                                                  std::to_string(history.position()) + ")");
    expect(history.text(vorn::ModelIndex(history.position(), 0), vorn::DisplayRole) ==
               String(L"Mixture: Apply option \"Rich\""),
           "the step is named after the selector and the item: " +
               vorn::toStdString(history.text(vorn::ModelIndex(history.position(), 0), vorn::DisplayRole)));

    expect(chooseMenu(frame, "Edit", "Undo"), "Edit > Undo is there and enabled");
    expect(history.position() == before, "Edit > Undo goes back one step");
    expect(sessionValue(ecu, *fuel) == low, "Edit > Undo brings Lean back into the session");
    expect(runLoopUntil([&] { return view->shownRow() == 0; }, 10s), "the selector shows Lean again");
    reachesSimulator(ecu, *fuel, low, "Lean reaches the simulated ECU again");
    program_runs::note("the aspect selector run reached its end");
    frame->ecuMediator()->setModified(false);
}

TEST(AspectSelectorPath, AnAddedSelectorShowsTheMatchingItemAndAppliesAnother) {
    vorn::testing_support::TempFolder home{"aspect-selector-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "selector", {kExampleArchive});
    program_runs::expectRunReachedItsEnd(result, "the aspect selector run");
}

}  // namespace

int main(int argc, char** argv) { return program_runs::runPathTestsOrProgram(argc, argv, selectorRun); }

// The dial view on the program's own start-up, end to end: the engineer
// installs the example definition, connects to the simulated ECU through
// the real comms engine, reads its calibration and puts a dial on the work
// page through View > Other > Add Dial..., then types Lambda into its
// object selector. Dragging the dial up with the mouse writes Lambda; a
// change of Lambda in the simulated ECU's memory moves the dial; a value
// script's onGetValue then overrides the object, and each change of the
// dial reaches the script once.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/core/StartUpServices.h"
#include "app/base/session/Session.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/controls/PotView.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/Knob.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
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

double sessionValue(vorncom::Ecu* ecu, vorncom::MetaObject& object) {
    vorncom::Var out;
    object.getReal(out, vorncom::SiteIndex::empty(), nullptr, ecu);
    return out.toDouble();
}

// The object's value as the simulated ECU's memory holds it.
double simulatorValue(vorncom::Ecu* ecu, vorncom::MetaObject& object) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return NAN;
    const std::vector<uint8_t> bytes = sim->image().readRange(object.fullDataRef(ecu));
    return bytes.empty() ? NAN : decodeLiveValue(object, bytes.data(), uint32_t(bytes.size()), ecu).toDouble();
}

// The simulated ECU's memory given a raw value (big-endian, as the
// definition's bytes are).
void setSimulatorRaw(vorncom::Ecu* ecu, vorncom::MetaObject& object, uint32_t raw) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return;
    const vorncom::EcuDataRef ref = object.fullDataRef(ecu);
    std::vector<uint8_t> bytes(ref.size);
    for (uint32_t i = 0; i < ref.size; ++i) bytes[ref.size - 1 - i] = uint8_t(raw >> (8 * i));
    sim->image().writeRange(ref, bytes.data());
}

std::string number(double value) { return std::to_string(value); }

void potRun(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read");
    vorncom::Ecu* ecu = mediator->calibration();
    vorncom::MetaObject* lambda = ecu && ecu->vyn() ? ecu->vyn()->findObjectByName(String(L"Lambda")) : nullptr;
    if (!expect(lambda != nullptr, "the example has Lambda")) return;

    expect(chooseMenu(frame, {"View", "Other", "Add Dial..."}), "View > Other > Add Dial... is there");
    vorn::PotView* pot = nullptr;
    if (!expect(runLoopUntil([&] { return (pot = findChild<vorn::PotView>(frame)) && pot->IsShownOnScreen(); }, 20s),
                "the dial shows on the work page"))
        return;
    expect(pot->label()->GetLabel() == wxString("-"), "a new dial is labelled \"-\"");

    // Lambda typed into the selector, as the user does.
    pot->selector()->enterText(String(L"Lambda"));
    if (!expect(runLoopUntil([&] { return pot->object() == lambda; }, 10s), "the selector binds the dial to Lambda"))
        return;
    expect(pot->label()->GetLabel() == wxString("Lambda"), "the dial is labelled by its object");
    expect(runLoopUntil([&] { return std::abs(pot->value() - sessionValue(ecu, *lambda)) < 1e-9; }, 10s),
           "the dial shows Lambda: " + number(pot->value()) + " against " + number(sessionValue(ecu, *lambda)));
    program_runs::note("Lambda's range on the dial: " + number(pot->minimum()) + " to " + number(pot->maximum()));

    // A drag up writes the session's Lambda.
    const double before = pot->value();
    program_runs::dragUp(pot->dial(), 30);
    expect(runLoopUntil([&] { return pot->value() > before; }, 10s), "the drag turns the dial up");
    expect(runLoopUntil([&] { return std::abs(sessionValue(ecu, *lambda) - pot->value()) < 0.5; }, 10s),
           "the turn writes Lambda: session " + number(sessionValue(ecu, *lambda)) + ", dial " +
               number(pot->value()));
    const double turned = sessionValue(ecu, *lambda);
    const bool reached = runLoopUntil([&] { return std::abs(simulatorValue(ecu, *lambda) - turned) < 0.5; }, 10s);
    program_runs::note(std::string("the turned value ") + (reached ? "reached" : "did not reach") +
                       " the simulated ECU: " + number(simulatorValue(ecu, *lambda)));
    program_runs::saveScreenshot(frame, "pot-on-lambda.png");

    // A change in the simulated ECU's memory moves the dial.
    setSimulatorRaw(ecu, *lambda, 20);
    const double simulated = simulatorValue(ecu, *lambda);
    expect(runLoopUntil([&] { return std::abs(pot->value() - simulated) < 1e-6; }, 30s),
           "the dial follows the simulated ECU's Lambda " + number(simulated) + ": dial " + number(pot->value()));

    // A value script overrides the object; each change reaches it once.
    pot->setScript(String(L"var sets = [];\n"
                          L"function onGetMin() { return 0; }\n"
                          L"function onGetMax() { return 100; }\n"
                          L"function onGetValue() { return 42; }\n"
                          L"function onSetValue(v) { sets.push(v); }\n"));
    expect(pot->isScriptEnabled(), "a script enables itself");
    expect(runLoopUntil([&] { return pot->value() == 42.0; }, 10s),
           "onGetValue overrides Lambda: dial " + number(pot->value()));
    expect(pot->minimum() == 0.0 && pot->maximum() == 100.0, "the script's limits");
    expect(!pot->selector()->IsEnabled(), "the enabled script greys the selector");
    // The scripted dial still writes Lambda, and that write goes on to the
    // ECU: the ECU's own change is made once the write is in, or the write
    // would land on top of it.
    expect(runLoopUntil([&] { return std::abs(simulatorValue(ecu, *lambda) - 42.0) < 1e-6; }, 10s),
           "the script's value reaches the simulated ECU: " + number(simulatorValue(ecu, *lambda)));
    // The program hears the ECU's new Lambda (a watch of the test's own
    // tells when), and the dial stays where the script put it.
    setSimulatorRaw(ecu, *lambda, 30);
    const double target = simulatorValue(ecu, *lambda);
    EcuObjectWatch heard;
    heard.setSession(frame->session());
    heard.setObject(lambda);
    bool arrived = false;
    heard.start([&](const vorncom::DataNotification& n, const uint8_t* bytes) {
        if (std::abs(decodeLiveValue(*lambda, bytes, n.range.size, ecu).toDouble() - target) < 1e-6) arrived = true;
    });
    expect(runLoopUntil([&] { return arrived; }, 30s), "the program hears the ECU's new Lambda");
    heard.stop();
    expect(pot->value() == 42.0, "the ECU no longer moves the dial: " + number(pot->value()));
    pot->setValue(55.0);
    ValueScript* script = pot->valueScript();
    jscript::Context* context = script ? script->context() : nullptr;
    String joined;
    if (context) {
        jscript::ContextScope scope(*context);
        jscript::ScriptValue sets;
        if (context->getGlobal(String(L"sets"), sets)) joined = sets.text;
    }
    expect(joined == String(L"42,55"), "each change of the dial reaches onSetValue once: " + joined.utf8_string());
    program_runs::saveScreenshot(frame, "pot-scripted.png");
    program_runs::note("the pot run reached its end");
    mediator->setModified(false);
}

TEST(PotViewPath, TheDialWritesLambdaFollowsTheEcuAndYieldsToItsScript) {
    vorn::testing_support::TempFolder home{"pot-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "pot", {kExampleArchive});
    program_runs::expectRunReachedItsEnd(result, "the pot run");
}

}  // namespace

int main(int argc, char** argv) { return program_runs::runPathTestsOrProgram(argc, argv, potRun); }

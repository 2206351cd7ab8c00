// The signal generator on the program's own start-up, end to end: the
// engineer connects to the simulated ECU through the real comms engine,
// reads its calibration, puts a signal generator on the work page through
// View > Other > Add Signal Generator..., chooses value output at rate 100
// onto Lambda, draws a rising ramp and switches the output on. The values
// the simulated ECU's memory receives step through the ramp in the order
// and at the times the waveform's phase gives.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/core/StartUpServices.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/controls/SignalGenView.h"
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
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>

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

// The object's value as the simulated ECU's memory holds it.
double simulatorValue(vorncom::Ecu* ecu, vorncom::MetaObject& object) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return NAN;
    const std::vector<uint8_t> bytes = sim->image().readRange(object.fullDataRef(ecu));
    return bytes.empty() ? NAN : decodeLiveValue(object, bytes.data(), uint32_t(bytes.size()), ecu).toDouble();
}

std::string number(double value) { return std::to_string(value); }

constexpr int kLevels = 10;
constexpr double kHertz = 0.5;  // one period in 2 s, 200 ms a level

void generatorRun(AppMainFrame* frame) {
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

    expect(chooseMenu(frame, {"View", "Other", "Add Signal Generator..."}),
           "View > Other > Add Signal Generator... is there");
    vorn::SignalGenView* view = nullptr;
    if (!expect(runLoopUntil([&] { return (view = findChild<vorn::SignalGenView>(frame)) && view->IsShownOnScreen(); },
                             20s),
                "the signal generator shows on the work page"))
        return;
    if (!expect(view->chooseDevice(String(L"[QV] Value")), "value output is offered")) return;
    expect(view->sampleRate() == 100, "value output runs at rate 100");
    view->objectSelector()->enterText(String(L"Lambda"));
    if (!expect(runLoopUntil([&] { return view->outputObject() == lambda; }, 10s), "the output goes to Lambda"))
        return;

    // A rising ramp over Lambda's range, one level a tenth of the period.
    vorncom::Var lower, upper;
    lambda->realLimits(&lower, &upper, vorncom::SiteIndex::empty(), 0, ecu);
    const double low = lower.toDouble();
    const double high = upper.toDouble();
    program_runs::note("Lambda's range: " + number(low) + " to " + number(high));
    std::vector<double> levels;
    std::vector<float> ramp;
    for (int k = 0; k < kLevels; ++k) {
        levels.push_back(low + (high - low) * (k + 0.5) / kLevels);
        ramp.push_back(float(levels.back()));
    }
    view->setNumCells(kLevels);
    view->setInterpolate(false);
    view->setWaveformSamples(ramp);
    view->setFrequency(kHertz);
    expect(std::abs(view->frequency() - kHertz) < 1e-9, "the generator plays at 0.5 Hz: " + number(view->frequency()));
    // The simulated ECU's value as a level of the ramp (-1 for none).
    const auto levelOf = [&](double v) {
        int best = -1;
        double distance = (high - low) / kLevels / 2;
        for (int k = 0; k < kLevels; ++k)
            if (std::abs(v - levels[std::size_t(k)]) < distance) {
                distance = std::abs(v - levels[std::size_t(k)]);
                best = k;
            }
        return best;
    };

    view->setOutputEnabled(true);
    expect(view->valueOutput() && view->valueOutput()->isRunning() && view->valueOutput()->intervalMs() == 10,
           "the output ticks every 10 ms");
    // What the ECU receives: the level at each change, with its time.
    struct Seen {
        double seconds;
        int level;
    };
    std::vector<Seen> seen;
    const auto start = std::chrono::steady_clock::now();
    int wraps = 0;
    runLoopUntil([&] {
        const int level = levelOf(simulatorValue(ecu, *lambda));
        if (level >= 0 && (seen.empty() || seen.back().level != level)) {
            if (!seen.empty() && level < seen.back().level) ++wraps;
            seen.push_back({std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), level});
        }
        return wraps >= 2;
    }, 30s);
    view->setOutputEnabled(false);
    vorncom::Var session;
    lambda->getReal(session, vorncom::SiteIndex::empty(), nullptr, ecu);
    if (!expect(wraps >= 2, "the ECU's Lambda goes round the ramp twice: " + std::to_string(seen.size()) +
                                " changes; the ECU holds " + number(simulatorValue(ecu, *lambda)) + ", the session " +
                                number(session.toDouble()) + ", the first sample " +
                                number(view->waveform().samples.front())))
        return;
    // In order: each change some levels on, round at the top. The output
    // plays at the waveform's phase, so a machine that holds the program
    // up for a few levels' time skips them (the phase check below catches
    // a skip that is not one); only a step back is out of order.
    int outOfOrder = 0;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        const int step = (seen[i].level - seen[i - 1].level + kLevels) % kLevels;
        if (step < 1 || step > kLevels / 2) ++outOfOrder;
    }
    expect(outOfOrder == 0, "the values follow the ramp in order (" + std::to_string(outOfOrder) + " out of order)");
    // On time: after the first wrap, a level k arrives when the phase
    // reaches k / 10, give or take one level.
    std::size_t firstWrap = 0;
    for (std::size_t i = 1; i < seen.size() && !firstWrap; ++i)
        if (seen[i].level < seen[i - 1].level) firstWrap = i;
    int late = 0;
    for (std::size_t i = firstWrap; i < seen.size(); ++i) {
        const double phase = std::fmod((seen[i].seconds - seen[firstWrap].seconds) * kHertz, 1.0);
        const int expected = int(phase * kLevels) % kLevels;
        const int off = std::min((seen[i].level - expected + kLevels) % kLevels, (expected - seen[i].level + kLevels) % kLevels);
        if (off > 1) ++late;
    }
    expect(late == 0, "each level arrives at its phase (" + std::to_string(late) + " off by more than one level)");
    program_runs::saveScreenshot(frame, "signal-generator-value-output.png");
    program_runs::note("the generator run reached its end");
    mediator->setModified(false);
}

TEST(SignalGenPath, ValueOutputWritesLambdaOfTheSimulatorAlongTheWaveformsPhase) {
    vorn::testing_support::TempFolder home{"signal-generator-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "generator", {kExampleArchive});
    program_runs::expectRunReachedItsEnd(result, "the generator run");
}

}  // namespace

int main(int argc, char** argv) { return program_runs::runPathTestsOrProgram(argc, argv, generatorRun); }

// The oscilloscope view on the program's own start-up, end to end: the
// engineer installs the example definition, connects to the simulated ECU
// through the real comms engine, reads its calibration, and puts a scope for
// RPM on the work page through View > Channels > Add Scope..., picking the
// channel in the object picker. The configuration dialog adds a second
// channel; both are polled and their values, as the simulated ECU holds
// them, reach the scope's sweep. Hidden, the view polls nothing; shown
// again, the samples come back. A sine the simulator drives shows with
// the simulator's period.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/ChannelWaveform.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/controls/ScopePanel.h"
#include "app/gui/instruments/Scope.h"
#include "app/gui/instruments/ScopeConfigDialog.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "app/gui/tables/ParameterGridPanel.h"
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
#include "framework/gui/controls/Colours.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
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
using program_runs::driveSine;
using program_runs::runTransaction;
using program_runs::setSimulatedRaw;
using program_runs::simulatedValue;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// How much of one pixel a trace of the colour covers in column x of the
// plot's rows: its anti-aliased line of one pixel lies in one row, or split
// between two when it falls on a row's edge (a steady value drawn there
// colours no pixel near the trace's own colour). Each pixel counts by how far
// it moved from the column's background (its median) towards the colour,
// and only while it lies on the way there; the best two neighbouring rows
// give the coverage, 1 for a whole pixel.
double traceCoverage(const wxImage& picture, int x, int top, int height, const wxColour& colour) {
    std::vector<int> channels[3];
    for (int y = top; y < top + height; ++y) {
        channels[0].push_back(picture.GetRed(x, y));
        channels[1].push_back(picture.GetGreen(x, y));
        channels[2].push_back(picture.GetBlue(x, y));
    }
    double background[3];
    for (int c = 0; c < 3; ++c) {
        std::vector<int>& v = channels[c];
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        background[c] = v[v.size() / 2];
    }
    const double target[3] = {double(colour.Red()), double(colour.Green()), double(colour.Blue())};
    double span = 0;
    for (int c = 0; c < 3; ++c) span += (target[c] - background[c]) * (target[c] - background[c]);
    if (span < 1) return 0;
    std::vector<double> share;
    for (int y = top; y < top + height; ++y) {
        const double pixel[3] = {double(picture.GetRed(x, y)), double(picture.GetGreen(x, y)),
                                 double(picture.GetBlue(x, y))};
        double along = 0;
        for (int c = 0; c < 3; ++c) along += (pixel[c] - background[c]) * (target[c] - background[c]);
        const double t = std::clamp(along / span, 0.0, 1.0);
        double off = 0;
        for (int c = 0; c < 3; ++c) off += std::abs(pixel[c] - (background[c] + t * (target[c] - background[c])));
        share.push_back(off < 60 ? t : 0.0);
    }
    double best = 0;
    for (size_t i = 0; i < share.size(); ++i)
        best = std::max(best, share[i] + (i + 1 < share.size() ? share[i + 1] : 0.0));
    return best;
}

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";

vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

// Columns of the channel's ring that hold a sample.
int sampledColumns(vorn::Scope& scope, std::size_t channel) {
    if (channel >= scope.rings().size()) return 0;
    int n = 0;
    for (const vorn::ScopeBucket& b : scope.rings()[channel])
        if (b.hasData) ++n;
    return n;
}

// The channel's newest sample is the simulated ECU's value.
bool showsSimulated(AppMainFrame* frame, vorn::Scope& scope, std::size_t channel, vorncom::Parameter& parameter) {
    const vorncom::Var now = simulatedValue(frame, parameter);
    if (now.isUndefined() || channel >= scope.rings().size()) return false;
    const std::vector<vorn::ScopeBucket>& ring = scope.rings()[channel];
    if (scope.currentIndex() >= ring.size()) return false;
    const vorn::ScopeBucket& newest = ring[scope.currentIndex()];
    return newest.hasData && std::abs(newest.last - now.toDouble()) < 1e-9;
}

// The period of the channel's trace, in microseconds, from the columns the
// sweep has filled since its start: the mean spacing of the upward
// crossings of the middle value (placed between columns by the straight
// line through their values). 0 with fewer than three crossings.
double plottedPeriodUs(vorn::Scope& scope, std::size_t channel, double middle, int* crossings) {
    *crossings = 0;
    if (channel >= scope.rings().size()) return 0.0;
    const std::vector<vorn::ScopeBucket>& ring = scope.rings()[channel];
    const auto valueAt = [&](std::size_t i) { return (ring[i].minimum + ring[i].maximum) / 2.0; };
    std::vector<double> at;
    for (std::size_t i = 1; i <= scope.currentIndex() && i < ring.size(); ++i) {
        const double before = valueAt(i - 1);
        const double now = valueAt(i);
        if (before < middle && now >= middle) at.push_back(double(i - 1) + (middle - before) / (now - before));
    }
    *crossings = int(at.size());
    if (at.size() < 3) return 0.0;
    return (at.back() - at.front()) / double(at.size() - 1) * double(scope.bucketInterval());
}

void scopeRun(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read");
    vorncom::Ecu* ecu = mediator->calibration();
    vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
    vorncom::Parameter* rpm = vyn ? vyn->findChannelByName(String(L"RPM")) : nullptr;
    if (!expect(rpm != nullptr, "the definition has RPM")) return;
    // Lambda, which the simulator later drives with a sine, else any other.
    vorncom::Parameter* other = vyn->findChannelByName(String(L"Lambda"));
    for (int i = 0; i < vyn->channels().count() && !other; ++i)
        if (auto* p = dynamic_cast<vorncom::Parameter*>(vyn->channels().at(i)); p && p != rpm) other = p;
    if (!expect(other != nullptr, "the definition has a second channel")) return;

    using Picker = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;
    PromptAnswers::objectPickerDriven() = true;
    bool picked = false;
    {
        Picker driver({[&](VynObjectSelectDialog* d) {
            d->selectObject(rpm);
            if (!d->hasSelection()) return Picker::stayOnThisStep();
            picked = true;
            clickCentre(d->okButton());
        }});
        expect(chooseMenu(frame, {"View", "Channels", "Add Scope..."}), "View > Channels > Add Scope... is there");
        runLoopUntil([] { return !Picker::running(); }, 10s);
    }
    PromptAnswers::objectPickerDriven() = false;
    expect(picked, "the object picker picks RPM for the scope");
    vorn::ScopePanel* view = nullptr;
    if (!expect(runLoopUntil([&] { return (view = findChild<vorn::ScopePanel>(frame)) && view->IsShownOnScreen(); },
                             20s),
                "the scope shows on the work page"))
        return;
    vorn::Scope& scope = *view->scope();
    expect(view->parameter().object() == rpm, "its first channel is RPM");
    expect(view->title() == String(L"RPM : Scope"), "it is titled by its channel: " + view->title().ToStdString());

    // The dialog adds the second channel, picked by the test.
    view->configure();
    vorn::ScopeConfigDialog* dialog = view->configDialog();
    if (!expect(dialog != nullptr, "Configure Scope... opens the dialog")) return;
    expect(runLoopUntil([&] { return dialog->IsShownOnScreen(); }, 10s), "the dialog shows");
    dialog->setPicker([&](wxWindow*, std::vector<vorncom::MetaObject*>& out) {
        out = {other};
        return true;
    });
    dialog->addChannels();
    if (!expect(scope.channels().size() == 2 && scope.channels()[1].object() == other,
                "the dialog's new row is the scope's second channel at once"))
        return;
    expect(runLoopUntil([&] { return view->paramModel().subscribedCount() == 2; }, 10s), "both channels are polled");

    setSimulatedRaw(frame, *rpm, 2400u);
    expect(runLoopUntil(
               [&] {
                   return showsSimulated(frame, scope, 0, *rpm) && showsSimulated(frame, scope, 1, *other) &&
                          sampledColumns(scope, 0) > 3 && sampledColumns(scope, 1) > 3;
               },
               30s),
           "both channels sweep the simulated ECU's values");
    setSimulatedRaw(frame, *rpm, 5200u);
    expect(runLoopUntil([&] { return showsSimulated(frame, scope, 0, *rpm); }, 30s), "and RPM's new value follows");
    program_runs::note("RPM shows as " + std::to_string(scope.rings()[0][scope.currentIndex()].last) + " over " +
                       std::to_string(sampledColumns(scope, 0)) + " columns");
    dialog->onOk();
    expect(runLoopUntil([&] { return view->configDialog() == nullptr; }, 10s), "OK closes the dialog");

    // On the screen, RPM's trace runs through every column the sweep has
    // passed (away from the axes and the cursor): its anti-aliased line
    // comes near its colour in each.
    const wxColour blue = vorn::gui::wx::toWxColour(scope.channels()[0].colour);
    int traced = 0;
    int columns = 0;
    std::string seen;
    auto traceShown = [&] {
        const wxImage picture = vorn::testing_support::ScreenPixels(&scope).image();
        const ScopeRect plot = scope.plotRect();
        seen = "the screen's picture " + std::to_string(picture.IsOk() ? picture.GetWidth() : -1) + " x " +
               std::to_string(picture.IsOk() ? picture.GetHeight() : -1) + ", the plot " + std::to_string(plot.x) +
               "," + std::to_string(plot.y) + " " + std::to_string(plot.width) + " x " + std::to_string(plot.height) +
               ", the sweep at " + std::to_string(scope.currentIndex());
        if (!picture.IsOk() || plot.x + plot.width > picture.GetWidth() || plot.y + plot.height > picture.GetHeight())
            return false;
        const int from = plot.x + 3;
        const int to = std::min(plot.x + int(scope.currentIndex()) - 3, plot.x + plot.width - 1);
        columns = to - from;
        traced = 0;
        for (int x = from; x < to; ++x)
            if (traceCoverage(picture, x, plot.y, plot.height, blue) >= 0.75) ++traced;
        return columns > 10 && traced == columns;
    };
    // The message is made after the wait: an argument's order of evaluation
    // is the compiler's.
    const bool shown = runLoopUntil(traceShown, 20s);
    expect(shown, "RPM's trace runs through every swept column: " + std::to_string(traced) + " of " +
                      std::to_string(columns) + " (" + seen + ")");
    program_runs::saveScreenshot(frame, shown ? "scope-live.png" : "scope-live-failed.png");

    view->Show(false);
    expect(view->paramModel().subscribedCount() == 0, "a hidden scope polls nothing");
    view->clear();
    view->Show(true);
    expect(view->paramModel().subscribedCount() == 2, "shown again, both channels are polled");
    if (!expect(runLoopUntil([&] { return sampledColumns(scope, 0) > 0 && sampledColumns(scope, 1) > 0; }, 30s),
                "and their samples come back"))
        return;

    // The simulator's sine on the second channel, 40 steps of 25 ms: one
    // period a second. About four periods across the plot; the trace's
    // period, measured between its upward crossings of the middle, is the
    // simulator's.
    constexpr double kSinePeriodMs = 1000.0;
    if (!expect(driveSine(*other, 0.8, 1.2, 0.01, 25.0), "the simulator drives " + other->name().ToStdString() +
                                                              " with a sine"))
        return;
    const int plotWidth = scope.plotRect().width;
    if (!expect(plotWidth > 60, "the plot has room: " + std::to_string(plotWidth))) return;
    view->setMsPerDiv(4.0 * kSinePeriodMs * 30.0 / plotWidth);
    view->clear();
    int crossings = 0;
    double periodUs = 0.0;
    expect(runLoopUntil(
               [&] {
                   periodUs = plottedPeriodUs(scope, 1, 1.0, &crossings);
                   return crossings >= 4;
               },
               30s),
           "the sine crosses its middle upwards four times in one sweep: " + std::to_string(crossings));
    expect(std::abs(periodUs / 1000.0 - kSinePeriodMs) < 0.1 * kSinePeriodMs,
           "the plotted period is the simulator's " + std::to_string(kSinePeriodMs) +
               " ms: " + std::to_string(periodUs / 1000.0) + " ms");
    program_runs::note("the sine's plotted period " + std::to_string(periodUs / 1000.0) + " ms over " +
                       std::to_string(crossings) + " crossings");
    program_runs::saveScreenshot(frame, "scope-sine.png");
    program_runs::note("the scope run reached its end");
    if (mediator) mediator->setModified(false);
}

class ScopeApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<PromptAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) scopeRun(frame);
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        if (frame) expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

TEST(ScopePath, AScopePollsTwoSimulatedChannelsAndNothingWhileHidden) {
    vorn::testing_support::TempFolder home{"scope-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "scope", {kExampleArchive});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the scope run reached its end"), std::string::npos) << "the run reached its end\n"
                                                                                         << result.checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        wxApp::SetInstance(new ScopeApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

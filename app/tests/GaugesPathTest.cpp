// The number and bar gauges on the program's own start-up, end to end: the
// engineer installs the example definition, connects to the simulated ECU
// through the real comms engine, reads its calibration, and puts a number
// gauge and a bar gauge for RPM on the work page through View > Channels >
// Add Number Gauge... and Add Bar Gauge..., picking the channel in the
// object picker. Both follow the value the simulated ECU holds, dim when the
// link is dropped and come back when it is made again. A second run puts a
// tacho for RPM on the page through Add Tacho...: its needle and value text
// follow the values the simulated ECU is given, hidden it has no listener,
// and its configuration dialog's changes show at once.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/instruments/BarView.h"
#include "app/gui/instruments/NumberView.h"
#include "app/gui/instruments/TachoConfigDialog.h"
#include "app/gui/instruments/TachoView.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/tables/ObjectSelectorControl.h"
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
#include "framework/gui/controls/SpinBox.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <type_traits>

#include <wx/app.h>
#include <wx/menu.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::chooseMenu;
using program_runs::chooseSimulatorPort;
using program_runs::clickCentre;
using program_runs::connectSimulator;
using program_runs::connectThroughWarning;
using program_runs::expect;
using program_runs::findChild;
using program_runs::mainFrame;
using program_runs::PromptAnswers;
using program_runs::runTransaction;
using program_runs::addPickedView;
using program_runs::setSimulatedRaw;
using program_runs::simulatedValue;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// The folder comes from a macro that the build must define. The archive's path below is built from
// this string, so this constant has to stay first: constants of one source file are initialised in
// the order they are written.
const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";

// Both runs read this definition only to learn its identity, which they then look for among the
// installed definitions. The installation itself starts from the archive that the tests pass to
// runChild.
vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

// The session's RPM channel.
vorncom::Parameter* rpmOf(AppMainFrame* frame) {
    // The session or its definition may not be there, so each step is tested before the next. The
    // result is null without a session, without a definition, or when no channel is called RPM,
    // and both runs stop on null before they dereference it.
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
    return vyn ? vyn->findChannelByName(String(L"RPM")) : nullptr;
}

// The gauge has drawn the simulated ECU's value, live or not.
template <class Gauge>
bool drawnFollows(AppMainFrame* frame, vorncom::Parameter& rpm, Gauge* gauge, bool live) {
    // The simulated value is read anew on each call, so a polling caller compares the gauge with
    // what the ECU holds now. An undefined value counts as not drawn yet, and the polling goes on.
    const vorncom::Var now = simulatedValue(frame, rpm);
    if (now.isUndefined()) return false;
    // Only the number gauge is asked for its text. For the bar gauge the compiler discards this
    // branch, so that type needs no drawnValueText(). The comparison is by prefix: whatever the
    // gauge draws after the formatted value does not matter.
    if constexpr (std::is_same_v<Gauge, vorn::NumberView>) {
        String text;
        rpm.realToText(text, now, vorncom::SiteIndex::empty(), 0, frame->ecuMediator()->calibration());
        if (!gauge->drawnValueText().StartsWith(text)) return false;
    }
    // Not dirty: the value has been drawn since it arrived.
    return gauge->currentValue() == now && !gauge->handler().isDirty() && gauge->drawnLive() == live;
}

// Both gauges have drawn the simulated ECU's value, each looked at where
// the user looks at it: the page scrolls to each new view, so the one added
// first may lie out of sight, where nothing is drawn, until the page is
// scrolled back to it.
bool following(AppMainFrame* frame, vorncom::Parameter& rpm, vorn::NumberView* number, vorn::BarView* bar, bool live) {
    program_runs::scrollBackTo(number);
    if (!runLoopUntil([&] { return drawnFollows(frame, rpm, number, live); }, 15s)) return false;
    program_runs::scrollBackTo(bar);
    if (!runLoopUntil([&] { return drawnFollows(frame, rpm, bar, live); }, 15s)) return false;
    // While the bar was waited for, the number gauge may have fallen behind a newer value. It is
    // checked once more where it is, and only if that fails is the page scrolled back to it and a
    // further wait allowed.
    return drawnFollows(frame, rpm, number, live) || (program_runs::scrollBackTo(number) &&
                                                      runLoopUntil([&] { return drawnFollows(frame, rpm, number, live); }, 15s));
}

// The steps build on each other: definition installed, simulator connected, calibration read,
// gauges added, values followed, link dropped and made again. A failed check that later steps can
// do without is recorded and the run goes on; one they depend on returns early. The test notices
// an early return by the missing closing note.
void gaugesRun(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    // The connection starts transactions of its own. The list must be empty before the next step,
    // so that Read Calibration does not start in the middle of them.
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read");
    vorncom::Parameter* rpm = rpmOf(frame);
    if (!expect(rpm != nullptr, "the definition has RPM")) return;

    auto* number = addPickedView<vorn::NumberView>(frame, rpm, {"View", "Channels", "Add Number Gauge..."});
    auto* bar = addPickedView<vorn::BarView>(frame, rpm, {"View", "Channels", "Add Bar Gauge..."});
    if (!number || !bar) return;
    // Pointers are compared, not names: each gauge must hold the very Parameter object of the
    // session's definition, the one whose simulated value is changed below.
    expect(number->handler().object() == rpm && bar->handler().object() == rpm, "both gauges show RPM");
    expect(number->title() == String(L"RPM"), "the number gauge is titled by its channel: " +
                                                  number->title().ToStdString());

    // Two different values are needed, since a gauge that drew once and then stood still would
    // pass with one. They are raw values; the text to expect comes from the channel's own
    // conversion in drawnFollows, which is why the note records both.
    for (const uint32_t raw : {1200u, 3400u}) {
        setSimulatedRaw(frame, *rpm, raw);
        expect(runLoopUntil([&] { return following(frame, *rpm, number, bar, true); }, 20s),
               "the gauges follow the simulated ECU's RPM, raw " + std::to_string(raw) + ": " +
                   number->drawnValueText().ToStdString());
        program_runs::note("raw " + std::to_string(raw) + " shows as " + number->drawnValueText().ToStdString());
    }
    program_runs::saveScreenshot(frame, "gauges-live.png");

    expect(chooseMenu(frame, "ECU", "Disconnect"), "ECU > Disconnect is there");
    expect(runLoopUntil([&] { return !number->drawnLive() && !bar->drawnLive(); }, 30s),
           "both gauges dim when the link drops");
    const wxImage dimmed = number->snapshot();
    // The expected colour is worked out from the gauge's own background and text colours, so the
    // check holds whatever colours it is set to. One pixel of exactly that colour in the snapshot
    // is enough, and both loops stop at the first.
    const wxColour mid = vorn::GaugeView::midColour(vorn::GaugeView::toColour(number->bgColour),
                                                    vorn::GaugeView::toColour(number->textColour));
    bool midShown = false;
    for (int y = 0; y < dimmed.GetHeight() && !midShown; ++y)
        for (int x = 0; x < dimmed.GetWidth() && !midShown; ++x)
            midShown = wxColour(dimmed.GetRed(x, y), dimmed.GetGreen(x, y), dimmed.GetBlue(x, y)) == mid;
    expect(midShown, "the number gauge draws its last value half-way to its background");
    program_runs::saveScreenshot(frame, "gauges-dimmed.png");

    if (!connectThroughWarning(frame)) return;
    // 2100 differs from 3400, the last value before the link dropped, so a gauge that only keeps
    // its old drawing cannot pass as recovered.
    setSimulatedRaw(frame, *rpm, 2100u);
    // The note is written only when this check holds. The test searches the child's output for its
    // opening words, so they must change together.
    if (expect(runLoopUntil([&] { return following(frame, *rpm, number, bar, true); }, 30s),
               "the gauges follow the value again after reconnecting"))
        program_runs::note("the gauges recovered, showing " + number->drawnValueText().ToStdString());
    if (mediator) mediator->setModified(false);
}

// The tacho has drawn the simulated ECU's value: its text and its needle's
// angle on the dial.
bool tachoFollowing(AppMainFrame* frame, vorncom::Parameter& rpm, vorn::TachoView* tacho) {
    const vorncom::Var now = simulatedValue(frame, rpm);
    // An undefined value, a value not drawn yet or a dial still dimmed all mean "not yet", and the
    // caller's polling tries again.
    if (now.isUndefined() || tacho->handler().isDirty() || !tacho->drawnLive()) return false;
    vorn::TachoRenderer& r = tacho->renderer();
    const vorn::TachoSource source = r.sourceValues();
    // The expected angle is computed with the dial's present size, style and limits, by the
    // functions declared with the tacho. What is tested is therefore that the simulated value
    // reached the drawing, not the angle formula itself. The small tolerance only absorbs
    // floating-point rounding.
    const vorn::TachoMetrics m = r.metrics(tacho->canvas().drawSize().x, tacho->canvas().drawSize().y);
    const double angle = vorn::tachoValueAngle(r.style(), now.toDouble(), m.minimum, m.maximum);
    const String text = vorn::formatValueText(now, r.style().valueDecimalPlaces, source.object, source.calibration);
    return r.drawn().valueText == text && std::abs(r.drawn().needleAngle - angle) < 1e-9;
}

// The set-up repeats that of gaugesRun because each run has a process and a home folder of its
// own, and nothing carries over between them.
void tachoRun(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read");
    vorncom::Parameter* rpm = rpmOf(frame);
    if (!expect(rpm != nullptr, "the definition has RPM")) return;
    auto* tacho = addPickedView<vorn::TachoView>(frame, rpm, {"View", "Channels", "Add Tacho..."});
    if (!tacho) return;
    expect(tacho->handler().object() == rpm, "the tacho shows RPM");
    // A dial of 0 to 8000 whatever the channel's own limits.
    tacho->renderer().setMinimum(vorncom::Var(0.0));
    tacho->renderer().setMaximum(vorncom::Var(8000.0));
    // Each reading differs from the one before, so a needle left where it was fails at the next
    // step.
    for (const uint32_t raw : {1000u, 4000u, 7500u}) {
        setSimulatedRaw(frame, *rpm, raw);
        expect(runLoopUntil([&] { return tachoFollowing(frame, *rpm, tacho); }, 20s),
               "the tacho follows the simulated ECU's RPM, raw " + std::to_string(raw) + ": " +
                   tacho->renderer().drawn().valueText.ToStdString());
        program_runs::note("raw " + std::to_string(raw) + " shows as " +
                           tacho->renderer().drawn().valueText.ToStdString());
    }
    program_runs::saveScreenshot(frame, "tacho-live.png");

    tacho->Show(false);
    // No event loop turns between hiding and this check, so the listener has to be dropped within
    // Show(false) itself. The same holds for taking it up again in Show(true).
    expect(!tacho->handler().isListening(), "a hidden tacho has no listener");
    tacho->Show(true);
    expect(tacho->handler().isListening(), "shown again, it listens");
    // The value changes only after the tacho listens again and differs from the earlier 7500, so
    // the dial can match it only through an update that arrived after it was shown.
    setSimulatedRaw(frame, *rpm, 2500u);
    expect(runLoopUntil([&] { return tachoFollowing(frame, *rpm, tacho); }, 20s), "and follows again");

    // The script goes on while the dialog is open, so configure() has to return without waiting
    // for it to close.
    tacho->configure();
    vorn::TachoConfigDialog* dialog = tacho->configDialog();
    if (!expect(dialog != nullptr, "Configure Gauge... opens the dialog")) return;
    expect(runLoopUntil([&] { return dialog->IsShownOnScreen(); }, 10s), "the dialog shows");
    // The count is taken before the font size changes. A larger count afterwards shows that the
    // face was drawn again, not just the needle.
    const int faces = tacho->staticDraws();
    dialog->general()->fontSize->setDoubleValue(26);
    // The style is checked without turning the loop, so the change must reach the renderer inside
    // setDoubleValue. The redrawing is waited for, as painting comes later through the loop.
    expect(tacho->renderer().style().fontSize == 26, "the dialog's font size reaches the dial");
    expect(runLoopUntil([&] { return tacho->staticDraws() > faces; }, 10s), "the dial's face is drawn again at once");
    program_runs::saveScreenshot(frame, "tacho-configured.png");
    // "Input Value" is the program's object selector over the parameters.
    ObjectSelectorControl* input = dialog->general()->inputSelector;
    // A missing input and a control of another type both give null here, so the one check below
    // covers both.
    auto* selector = input ? dynamic_cast<MetaObjectSelector*>(input->window()) : nullptr;
    if (expect(selector != nullptr, "the dialog's input is the program's object selector")) {
        expect(selector->currentObject() == rpm, "it shows the tacho's channel");
        vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
        vorncom::Parameter* other = nullptr;
        // The search takes the first channel that is a Parameter and not RPM. If RPM is at index
        // 0, for example, it is passed over and index 1 is tried; entries of other types fail the
        // cast and are skipped.
        if (vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr)
            for (int i = 0; i < vyn->channels().count() && !other; ++i)
                if (auto* p = dynamic_cast<vorncom::Parameter*>(vyn->channels().at(i)); p && p != rpm) other = p;
        if (expect(other != nullptr, "the definition has a second channel")) {
            selector->chooseObject(other);
            expect(tacho->handler().object() == other, "the channel chosen there drives the tacho");
            expect(tacho->title() == other->name(), "and names it");
            selector->chooseObject(rpm);
            expect(tacho->handler().object() == rpm, "RPM chosen again");
        }
    }
    // The dialog may be destroyed while the loop turns after this, so the pointer must not be used
    // again; the wait asks the tacho instead.
    dialog->Close();
    if (expect(runLoopUntil([&] { return tacho->configDialog() == nullptr; }, 10s), "OK closes the dialog"))
        program_runs::note("the tacho run reached its end");
    if (mediator) mediator->setModified(false);
}

// One application class serves both tests. The run's name, given by the parent process, decides
// which script is played.
class GaugesApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    // Being a timer, it can still fire while a modal dialog runs its own loop and holds up
    // script().
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<PromptAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        // The name is tested for null first, because building a std::string from a null pointer is
        // undefined. Any name other than "tacho" plays the gauges' run.
        const bool tacho = program_runs::currentRun() && std::string(program_runs::currentRun()) == "tacho";
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) {
            if (tacho)
                tachoRun(frame);
            else
                gaugesRun(frame);
        }
        // This also covers runs that returned early, before they cleared the modified mark
        // themselves.
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        // Exit is chosen after a failed run too, so that the child process ends and the waiting
        // test gets its result.
        if (frame) expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

// Three things are asked of the child: exit status 0, no "FAIL" in its output, and the note
// written at the end. The last one catches a run that stopped before its final step.
TEST(GaugesPath, NumberAndBarGaugesFollowTheSimulatedEcuDimOnDisconnectAndRecover) {
    vorn::testing_support::TempFolder home{"gauges-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "gauges", {kExampleArchive});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the gauges recovered"), std::string::npos) << "the run reached its end\n"
                                                                                  << result.checks;
}

TEST(GaugesPath, ATachoFollowsTheSimulatedEcuAndHasNoListenerWhileHidden) {
    vorn::testing_support::TempFolder home{"tacho-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "tacho", {kExampleArchive});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the tacho run reached its end"), std::string::npos) << "the run reached its end\n"
                                                                                         << result.checks;
}

}  // namespace

// The same executable plays two parts. Started with a run name it is the program under test and
// never reaches GoogleTest; started without one it runs the tests, which launch it again as their
// child.
int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        // The application object must be set before wxEntry, which then uses it instead of
        // creating one. wxWidgets owns it from here and deletes it when it shuts down.
        wxApp::SetInstance(new GaugesApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        // Failed checks take precedence over the program's own status: with 3 failures the child
        // returns 103, and with none it returns what wxEntry gave.
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

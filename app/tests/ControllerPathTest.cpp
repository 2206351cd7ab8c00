// A control surface on the program's own start-up, end to end: the
// engineer's controller file links a MIDI control change to the example's
// "Lambda" channel; once the program is connected to the simulated ECU
// through the real comms engine and has read the calibration, the file's
// link is bound, turning the control (a word appended to the replayed MIDI
// input) moves the session's value at once, and the control gets the new
// position back.
//
// The live trim window the same way: ECU > Live Trim Control shows a column
// for a modifier channel of the example; its buttons, clicked as the user
// clicks them, move the trim in the ECU and program it into its map at the
// site the simulated engine runs at, and the trim goes back to zero.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own; its MIDI comes from the replay file the test switch names.

#include "app/base/controllers/ControllerManager.h"
#include "app/base/controllers/MidiBackend.h"
#include "app/base/controllers/MidiController.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/controllers/LiveTrimControl.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/platform/CurrentProcess.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::chooseSimulatorPort;
using program_runs::connectSimulator;
using program_runs::expect;
using program_runs::mainFrame;
using program_runs::PromptAnswers;
using program_runs::runTransaction;
using vorn::String;
using vorn::testing_support::runLoopUntil;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";
constexpr const char* kReplayVariable = "CALVIX_MIDI_REPLAY";
// The object the control drives.
const String kTarget(L"Lambda");

vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

// The link the engineer made earlier: control change 7 of "Knobs" to the
// example's "Lambda", as the controller file of its definition version.
void writeControllerFile(vorncom::Vyn& definition) {
    vorncom::MetaObject* lambda = definition.findObjectByName(kTarget);
    if (!expect(lambda != nullptr, "the example has Lambda")) return;
    const std::string folder = vorn::toUtf8(vorn::ControllerManager::controllersFolder()) + "/" +
                               vorn::toUtf8(definition.name().trimmed());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + vorn::toUtf8(definition.version().trimmed()) + ".xml")
        << "<?xml version=\"1.0\"?>\n<ctrl><cm><device type=\"Midi\" dev=\"Knobs\">"
        << "<link type=\"CC\" index=\"7\" channel=\"0\"><object name=\"" << vorn::toUtf8(kTarget) << "\" type=\""
        << vorn::toUtf8(vorncom::vynObjectTypeName(uint32_t(vorn::controllerObjectKind(*lambda)))) << "\"/>"
        << "<scale multiplier=\"1\" zero_center=\"false\"/></link></device></cm></ctrl>\n";
}

void turnControl(int value) {
    const std::optional<std::string> replay = vorn::platform::environmentVariable(kReplayVariable);
    if (!expect(replay.has_value(), "the run has its MIDI replay file")) return;
    char line[32];
    std::snprintf(line, sizeof line, "B0 07 %02X\n", value);
    std::ofstream(*replay, std::ios::app) << line;
}

// The last control change the program sent to "Knobs".
uint32_t lastFeedback() {
    auto* replay = dynamic_cast<vorn::ReplayMidiBackend*>(&vorn::midiBackend());
    if (!replay || replay->countDevices() < 2) return 0;
    const auto& shorts = replay->port(1).shorts;
    return shorts.empty() ? 0 : shorts.back();
}

// The program connected to the simulator with the calibration read; the
// session's ECU object, or null.
vorncom::Ecu* connectAndRead(AppMainFrame* frame, const vorncom::EcuIdentity& identity) {
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return nullptr;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read");
    return mediator->calibration();
}

void controllerRun(AppMainFrame* frame) {
    const vorn::RefCountedGuardedPtr<vorncom::Vyn> example = exampleDefinition();
    writeControllerFile(*example);
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(example.get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    vorncom::Ecu* ecu = connectAndRead(frame, identity);
    EcuMediator* mediator = frame->ecuMediator();
    vorncom::MetaObject* lambda = ecu && ecu->vyn() ? ecu->vyn()->findObjectByName(kTarget) : nullptr;
    if (!expect(lambda != nullptr, "the session's definition has Lambda")) return;
    program_runs::note("Lambda is of kind " + vorn::toUtf8(vorncom::vynObjectTypeName(uint32_t(vorn::controllerObjectKind(*lambda)))));

    // The definition's controller file was loaded: the surface is open and
    // its control bound to the channel.
    vorn::ControllerManager& manager = vorn::ControllerManager::instance();
    const auto bound = [&] {
        auto entry = manager.devices().find({vorn::ControllerDeviceType::Midi, String("Knobs")});
        if (entry == manager.devices().end() || !entry->second.device) return false;
        auto link = entry->second.links.find({vorn::ControllerSignalType::CC, 0, 7, 0});
        return link != entry->second.links.end() && link->second->target.object == lambda;
    };
    if (!expect(runLoopUntil(bound, 20s), "the controller file links control 7 of Knobs to Lambda")) {
        for (const auto& [key, entry] : manager.devices())
            program_runs::note("device " + vorn::toUtf8(key.dev) + (entry.device ? " open" : " closed") + ", links " +
                               std::to_string(entry.links.size()));
        return;
    }

    for (const int value : {40, 12}) {
        turnControl(value);
        const auto held = [&] { return lambda->getRaw(vorncom::SiteIndex::empty(), nullptr, ecu).toDouble(); };
        expect(runLoopUntil([&] { return held() == value; }, 20s),
               "control 7 at " + std::to_string(value) + " moves the session's value: raw " + std::to_string(held()));
        // The object's real range decides the 7-bit position the control shows.
        vorncom::Var lower, upper;
        lambda->limits(&lower, &upper, ecu);
        vorncom::Var real;
        lambda->getReal(real, vorncom::SiteIndex::empty(), nullptr, ecu);
        const double fraction = vorncom::Var::interpolationFraction(real, lower, upper);
        const uint32_t expected =
            vorn::midiWord(0xB0, 7, vorn::feedbackValue7(vorn::controllerFeedback(fraction, {})));
        expect(runLoopUntil([&] { return lastFeedback() == expected; }, 20s),
               "the control shows the new position: sent " + std::to_string(lastFeedback()) + ", expected " +
                   std::to_string(expected));
    }
    program_runs::note("the control moved the value");
    mediator->setModified(false);
}

std::vector<double> mapValues(const vorncom::MetaObject& map, vorncom::Ecu* ecu) {
    std::vector<double> values;
    const auto sites = [&](int index) {
        const vorncom::MetaObject* axis = map.axis(index, ecu);
        return uint32_t(std::max<int64_t>(1, axis ? axis->siteCount(ecu) : 1));
    };
    for (uint32_t y = 0; y < sites(1); ++y)
        for (uint32_t x = 0; x < sites(0); ++x) {
            vorncom::Var v;
            map.getReal(v, vorncom::SiteIndex{x, y}, nullptr, ecu);
            values.push_back(v.toDouble());
        }
    return values;
}

void trimRun(AppMainFrame* frame) {
    const vorn::RefCountedGuardedPtr<vorncom::Vyn> example = exampleDefinition();
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(example.get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    vorncom::Ecu* ecu = connectAndRead(frame, identity);
    if (!expect(ecu && ecu->vyn(), "the session has the example's definition")) return;

    // The example has no trim: its "Lambda" becomes an additive trim of its
    // first map, "Fuel" over "RPM" and "Load", and the simulated engine is
    // put on the site (1000 rpm, load 20): the second breakpoint of each
    // axis, site (1, 1).
    vorncom::Vyn* definition = ecu->vyn();
    vorncom::MetaObject* fuel = definition->maps().count() > 0 ? definition->maps().at(0) : nullptr;
    vorncom::MetaObject* lambda = definition->findObjectByName(String(L"Lambda"));
    if (!expect(fuel && lambda && lambda->asParameter() && fuel->axisChannel(0, ecu) && fuel->axisChannel(1, ecu),
                "the example has Lambda and a map over two input channels"))
        return;
    definition->setUsesNewModifiers(true);
    lambda->asParameter()->setModifierMapIndex(1);
    lambda->asParameter()->setModifierKind(0);
    const double site[2] = {1000.0, 20.0};
    vorncom::EcuSimFrameImpl* simulator = vorncom::ecuSimFrame();
    if (!expect(simulator && simulator->panel(), "the simulator window is open")) return;
    // The program reads them from the ECU when it programs.
    for (int a = 0; a < 2; ++a)
        simulator->panel()->setChannelValue(fuel->axisChannel(a, ecu)->name(), vorn::Variant(site[a]));

    if (!expect(program_runs::chooseMenu(frame, {"ECU", "Live Trim Control"}), "ECU > Live Trim Control is there"))
        return;
    vorn::LiveTrimControlFrame* window = nullptr;
    expect(runLoopUntil(
               [&] {
                   window = vorn::openLiveTrimControl();
                   return window && window->IsShownOnScreen() && window->panel();
               },
               20s),
           "the live trim window shows");
    if (!window || !window->panel()) return;
    vorn::LiveTrimControlPanel* panel = window->panel();
    for (vorn::VirtualPotBoxChannel* column : panel->channels())
        program_runs::note("trim column " + vorn::toUtf8(column->channel()->name()));
    if (!expect(!panel->channels().empty(), "the example's trims have columns")) return;
    vorn::VirtualPotBoxChannel* column = nullptr;
    for (vorn::VirtualPotBoxChannel* c : panel->channels())
        if (c->channel() == lambda) column = c;
    if (!expect(column != nullptr, "Lambda has its column")) return;
    vorncom::Parameter* trim = column->channel();
    vorncom::MetaObject* map = trim->modifierMap();
    if (!expect(map != nullptr, "the trim has its map")) return;
    program_runs::note("programming " + vorn::toUtf8(trim->name()) + " into " + vorn::toUtf8(map->name()));
    const auto held = [&] {
        vorncom::Var v;
        trim->getReal(v, vorncom::SiteIndex::empty(), nullptr, ecu);
        return v.toDouble();
    };
    const std::vector<double> before = mapValues(*map, ecu);

    // Ten steps up by the column's own button, as the user clicks it.
    const double start = held();
    expect(start == 0.0, "the trim starts at zero: " + std::to_string(start));
    program_runs::clickCentre(column->stepButton(3));
    expect(runLoopUntil([&] { return held() != start; }, 20s), "\">>\" moves the trim: " + std::to_string(held()));
    expect(runLoopUntil([&] { return column->valueField()->text() != vorn::String(); }, 30s), "the field shows the trim");
    // Then a trim of 5 typed into its field.
    program_runs::clickCentre(column->valueField());
    expect(runLoopUntil([&] { return program_runs::holdsFocus(column->valueField()); }, 30s), "the field takes the focus");
    column->valueField()->SelectAll();
    wxUIActionSimulator keys;
    keys.Text("5");
    keys.Char(WXK_RETURN);
    expect(runLoopUntil([&] { return held() == 5.0; }, 20s), "Enter writes the typed trim: " + std::to_string(held()));
    const double trimmed = held();

    program_runs::clickCentre(column->programButton());
    const auto changedSites = [&] {
        const std::vector<double> now = mapValues(*map, ecu);
        int changed = 0;
        for (std::size_t i = 0; i < now.size() && i < before.size(); ++i) changed += now[i] != before[i];
        return changed;
    };
    const bool programmed = runLoopUntil([&] { return changedSites() == 1 && held() == 0.0; }, 30s);
    for (const std::string& box : PromptAnswers::seenSoFar()) program_runs::note("box: " + box);
    if (!expect(programmed, "programming folds the trim " + std::to_string(trimmed) + " into one site and zeroes it: " +
                                std::to_string(changedSites()) + " sites changed, trim " + std::to_string(held())))
        return;
    // The site the engine runs at took the trim.
    const std::vector<double> after = mapValues(*map, ecu);
    const uint32_t columns = uint32_t(std::max<int64_t>(1, map->axis(0, ecu)->siteCount(ecu)));
    for (std::size_t i = 0; i < after.size() && i < before.size(); ++i)
        if (after[i] != before[i])
            program_runs::note("changed site " + std::to_string(i % columns) + ", " + std::to_string(i / columns) + ": " +
                               std::to_string(before[i]) + " to " + std::to_string(after[i]));
    const std::size_t at = columns + 1;
    if (!expect(at < after.size() && after[at] != before[at], "the site (1, 1) changed")) return;
    expect(std::abs(after[at] - (before[at] + trimmed)) <= std::abs(trimmed) / 2,
           "the site holds its value plus the trim: " + std::to_string(before[at]) + " + " + std::to_string(trimmed) +
               " gave " + std::to_string(after[at]));
    program_runs::note("the trim was programmed");
    frame->ecuMediator()->setModified(false);
}

class ControllerApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<PromptAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) {
            if (std::string(program_runs::currentRun()) == "trim")
                trimRun(frame);
            else
                controllerRun(frame);
        }
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        if (frame) expect(program_runs::chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

TEST(ControllerPath, AReplayedControlMovesTheLinkedValueAndShowsItsPosition) {
#if !CALVIX_FAULT_INJECTION
    GTEST_SKIP() << "only a build with the fault-injection table replays a control surface";
#endif
    vorn::testing_support::TempFolder home{"controller-path"};
    std::filesystem::create_directories(home.file("files"));
    const std::string replay = home.file("files/midi.txt");
    std::ofstream(replay) << "# the surface the run plays\nport Knobs\n";
    const program_runs::RunResult result =
        program_runs::runChild(home, "controller", {kExampleArchive}, {std::string(kReplayVariable) + "=" + replay});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the control moved the value"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
}

TEST(ControllerPath, LiveTrimStepsATrimAndProgramsItIntoItsMapAtTheEnginesSite) {
    vorn::testing_support::TempFolder home{"trim-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "trim", {kExampleArchive}, {});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the trim was programmed"), std::string::npos) << "the run reached its end\n"
                                                                                     << result.checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        wxApp::SetInstance(new ControllerApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The program left alone uses no more of the machine than a fresh start
// showing the same views: a map grid, a 3D graph, a slice view, a channel
// list and the log playback panel. One run connects to the simulated ECU,
// opens the views while values arrive, logs on the PC, disconnects, plays
// the log into the session and stops it, and closes the simulator and the
// logging window; the other opens a calibration file, the same views and
// the same log. Each measures its own CPU time
// (/proc/self/stat) over a window of a few seconds with nothing to do, so
// that a timer left running after the session shows as CPU.
//
// The runs are the program's own start-up in processes of their own, on the
// test's X server and HOME, driven through the menus as a user does.

#include "app/base/pclog/PcLoggingHandler.h"
#include "app/base/tables/KeyDispatch.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StatusBar.h"
#include "app/gui/graphs/MapCanvas.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/graphs/MapSliceView.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/pclog/PcLogging.h"
#include "app/gui/pclog/PcLoggingCompleteDialog.h"
#include "app/gui/pclog/PcLoggingControls.h"
#include "app/gui/pclog/PcLoggingPanel.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FsPath.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

using program_runs::chooseMenu;
using program_runs::expect;
using program_runs::findChild;
using program_runs::mainFrame;
using program_runs::note;

const std::string kExampleArchive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";
constexpr const char* kCalibrationVariable = "CALVIX_IDLE_CALIBRATION";
// The log the session wrote, which the fresh start opens too.
constexpr const char* kLogVariable = "CALVIX_IDLE_LOG";
// The window each run measures over.
constexpr auto kWindow = 3s;
// Below this the CPU of an idle program is noise (clock-tick rounding of
// 10 ms, the sanitizers' and a loaded machine's share): a timer that
// repaints a view at the animation rate costs several times as much.
constexpr double kFloorCores = 0.05;
// A view drawn again on every idle keeps a core near busy (0.8 cores
// measured in this build); a fresh start with nothing to do stays far below.
constexpr double kBusyCores = 0.5;

vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vorncom::VynFileData data;
    vorncom::readVynFile(vorn::fromNativePath(std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.vyn"), *vyn, data);
    return vyn;
}

// The CPU this process has used, user and system, in seconds.
double cpuSeconds() {
    std::ifstream in("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The fields after the command's closing parenthesis, from the state
    // (field 3): user time is field 14, system time field 15.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; rest >> field && index <= 15; ++index) {
        if (index == 14) user = std::stoull(field);
        if (index == 15) system = std::stoull(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// The cores the process used while the event loop ran the window with
// nothing to do; the grid and the graph on the page draw nothing meanwhile.
double idleCores(AppMainFrame* frame, int* paints = nullptr) {
    vorn::WorkPage* page = frame->documentArea()->currentWorkPage();
    MapGridPanel* grid = findChild<MapGridPanel>(page);
    MapGraphWin* graph = findChild<MapGraphWin>(page);
    const int gridPaints = grid->grid()->paintCount(), graphPaints = graph->canvas()->framesPainted();
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> animation = vorn::gui::wx::AnimTimer::instance();
    const int posted = animation->thread().postedTicks();
    const auto start = std::chrono::steady_clock::now();
    const double before = cpuSeconds();
    runLoopFor(kWindow);
    const double used = cpuSeconds() - before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int ticked = animation->thread().postedTicks() - posted;
    note("paints grid " + std::to_string(grid->grid()->paintCount() - gridPaints) + " graph " +
         std::to_string(graph->canvas()->framesPainted() - graphPaints) + " animation ticks " + std::to_string(ticked));
    // The more of the two: each view may still show the disconnect once.
    if (paints) *paints = std::max(grid->grid()->paintCount() - gridPaints, graph->canvas()->framesPainted() - graphPaints);
    return used / wall;
}

// The views of the Fuel map and the playback panel on the page, each shown;
// false when one does not come up.
bool openViews(AppMainFrame* frame) {
    vorn::MainDocumentPanel* area = frame->documentArea();
    area->clearTabs();
    area->addWorkPage(String("Maps"));
    if (!expect(runLoopUntil([&] { return area->currentWorkPage() && area->currentWorkPage()->IsShownOnScreen(); }, 10s),
                "an empty page is shown"))
        return false;
    vorn::WorkPage* page = area->currentWorkPage();
    expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Grid"}), "View > Maps > Fuel > Grid is there");
    expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Graph"}), "View > Maps > Fuel > Graph is there");
    expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Slice"}), "View > Maps > Fuel > Slice is there");
    expect(chooseMenu(frame, {"Logging", "Log Playback", "Log Playback"}), "Logging > Log Playback > Log Playback is there");
    expect(chooseMenu(frame, {"View", "Channels", "Add Channel List"}), "View > Channels > Add Channel List is there");
    return expect(runLoopUntil([&] {
                      auto* grid = findChild<MapGridPanel>(page);
                      auto* graph = findChild<MapGraphWin>(page);
                      auto* slice = findChild<MapSliceView>(page);
                      auto* list = findChild<ParameterGridPanel>(area);
                      vorn::LogTransportPanel* transport = vorn::LogTransportPanel::existing();
                      return grid && grid->IsShownOnScreen() && graph && graph->IsShownOnScreen() && graph->canvas() &&
                             graph->canvas()->framesPainted() > 0 && slice && slice->IsShownOnScreen() && list &&
                             list->IsShownOnScreen() && transport && transport->IsShownOnScreen();
                  }, 30s),
                  "the grid, the graph, the slice, the channel list and the playback panel show");
}

vorn::PCLoggingCompleteDialog* completionDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<vorn::PCLoggingCompleteDialog*>(w); d && d->IsShown()) return d;
    return nullptr;
}

// Two channels logged on the PC for two seconds, the completion dialog
// confirmed and the logging window closed; the log's path, empty when it
// was not written.
std::string logOnPc(AppMainFrame* frame) {
    if (!expect(chooseMenu(frame, {"Logging", "PC Logging", "Configure PC Logging"}),
                "Logging > PC Logging > Configure PC Logging is there"))
        return {};
    vorn::PCLoggingFrame* logging = nullptr;
    if (!expect(runLoopUntil([&] { return (logging = vorn::pcLoggingFrame()) && logging->IsShownOnScreen(); }, 20s),
                "the PC-logging window shows"))
        return {};
    vorn::PCLoggingPanel* panel = logging->panel();
    expect(panel->addChannel(String("RPM")) && panel->addChannel(String("Load")), "the panel takes RPM and Load");
    vorn::PCLoggingControls* controls = panel->controls();
    if (!expect(runLoopUntil([&] { return controls->startEnabled(); }, 20s), "PC logging may start")) return {};
    expect(chooseMenu(frame, {"Logging", "PC Logging", "Start PC Logging"}), "Start PC Logging is there");
    if (!expect(runLoopUntil([&] { return controls->state() == vorn::PCLoggingState::Started; }, 20s), "logging starts"))
        return {};
    const std::string path = controls->lastPreparedLog().utf8_string();
    expect(runLoopUntil([&] { return panel->handler().status().elapsedUs >= 2000000; }, 20s), "logging runs for two seconds");
    expect(chooseMenu(frame, {"Logging", "PC Logging", "Stop PC Logging"}), "Stop PC Logging is there");
    vorn::PCLoggingCompleteDialog* done = nullptr;
    if (!expect(runLoopUntil([&] { return (done = completionDialog()) != nullptr && done->IsShownOnScreen(); }, 20s),
                "the completion dialog shows"))
        return {};
    vorn::GuardedPtr<vorn::PCLoggingCompleteDialog> guard(done);
    program_runs::clickCentre(done->okButton());
    expect(runLoopUntil([&] { return !guard || !guard->IsShown(); }, 20s), "OK closes the completion dialog");
    logging->Close();
    expect(runLoopUntil([] { return !vorn::pcLoggingFrame() || !vorn::pcLoggingFrame()->IsShownOnScreen(); }, 10s),
           "the PC-logging window closes");
    return path;
}

// The log loaded in the playback panel.
bool loadLog(const std::string& path) {
    vorn::LogTransportPanel* transport = vorn::LogTransportPanel::existing();
    if (!expect(transport && !path.empty(), "a log to load in the playback panel")) return false;
    transport->chooseLog(String::FromUTF8(path.c_str()));
    return expect(runLoopUntil([&] { return transport->isLogLoaded(); }, 20s), "the log loads in the playback panel");
}

// After the idle window: a change of the map shows at once in the grid and
// the graph, whose timers stopped while nothing changed.
void showsTheNextChange(AppMainFrame* frame) {
    vorn::WorkPage* page = frame->documentArea()->currentWorkPage();
    MapGridPanel* grid = findChild<MapGridPanel>(page);
    MapGraphWin* graph = findChild<MapGraphWin>(page);
    const int gridPaints = grid->grid()->paintCount(), graphPaints = graph->canvas()->framesPainted();
    grid->grid()->selectAll();
    if (!expect(grid->grid()->increment(1, IKbdDelegate::kSmallStep, false), "the grid steps its cells up")) return;
    expect(runLoopUntil([&] {
               return grid->grid()->paintCount() > gridPaints && graph->canvas()->framesPainted() > graphPaints;
           }, 5s),
           "the grid and the graph draw the change: " + std::to_string(grid->grid()->paintCount() - gridPaints) +
               " and " + std::to_string(graph->canvas()->framesPainted() - graphPaints) + " paints");
}

// Online, the views opened while the simulator's values arrive, then
// disconnected and the simulator closed.
void afterSession(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    if (!expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
                "the definition is installed"))
        return;
    if (!program_runs::chooseSimulatorPort(frame) || !program_runs::connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(chooseMenu(frame, "ECU", "Read Calibration"), "ECU > Read Calibration is there");
    if (!expect(runLoopUntil([&] { return mediator->transactions().empty() && mediator->calibration()->calibration().get(); },
                             90s),
                "the read ends with a calibration"))
        return;
    if (!openViews(frame)) return;
    // The graph draws again while the session runs.
    MapGraphWin* graph = findChild<MapGraphWin>(frame->documentArea()->currentWorkPage());
    const int painted = graph->canvas()->framesPainted();
    runLoopUntil([&] { return graph->canvas()->framesPainted() > painted + 2; }, 5s);
    const std::string log = logOnPc(frame);
    CommsStatePane* comms = frame->statusBar()->commsStatePane();
    expect(chooseMenu(frame, "ECU", "Disconnect"), "ECU > Disconnect is there");
    if (!expect(runLoopUntil([&] { return comms->state() != CommsStatePane::Online && !mediator->isClosing(); }, 30s),
                "the comms pane no longer says Online"))
        return;
    // The log played into the session for a moment, then stopped.
    if (!loadLog(log)) return;
    note("log " + log);
    vorn::LogTransportPanel* transport = vorn::LogTransportPanel::existing();
    transport->play();
    if (!expect(runLoopUntil([&] { return transport->playing() && transport->handler().isActive(); }, 10s),
                "the playback plays"))
        return;
    expect(runLoopUntil([&] { return transport->handler().position().count > 500000000; }, 10s),
           "the playback moves on");
    transport->stop();
    if (!expect(runLoopUntil([&] { return !transport->playing() && !transport->handler().isActive(); }, 10s),
                "the playback stops"))
        return;
    if (vorncom::EcuSimFrameImpl* simulator = vorncom::ecuSimFrame()) simulator->Close();
    expect(runLoopUntil([] { return !vorncom::ecuSimFrame() || !vorncom::ecuSimFrame()->IsShownOnScreen(); }, 10s),
           "the simulator window closes");
    int paints = 0;
    note("cpu " + std::to_string(idleCores(frame, &paints)));
    // Once disconnected nothing changes: a late repaint of the disconnect
    // may still come to each view, a timer's would come at the animation rate.
    expect(paints <= 1, "the grid and the graph draw nothing while idle: " + std::to_string(paints) +
                            " paints of one of them");
    showsTheNextChange(frame);
}

// A fresh start: the calibration file opened and the same views shown.
void freshStart(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    if (!expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
                "the definition is installed"))
        return;
    if (!expect(frame->ecuMediator()->open(String::FromUTF8(program_runs::environment(kCalibrationVariable).c_str()), false),
                "the calibration opens"))
        return;
    if (!openViews(frame) || !loadLog(program_runs::environment(kLogVariable))) return;
    note("cpu " + std::to_string(idleCores(frame)));
}

class IdleApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<program_runs::PromptAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame && frame->startUpFinished(), "the main frame finishes its start-up")) {
            frame->SetSize(wxRect(0, 0, 1240, 960));
            if (run() == "session") afterSession(frame);
            if (run() == "fresh") freshStart(frame);
            if (frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        }
        if (wxWindow* top = GetTopWindow()) top->Close(true);
    }
};

int runIdle(const std::string& run, int argc, char** argv) {
    wxApp::SetInstance(new IdleApp(run));
    const int status = wxEntry(argc, argv);
    const int failures = program_runs::RunChecks::instance().failures();
    return failures == 0 ? status : 100 + failures;
}

// ---- the parent ----

class IdleProgram : public ::testing::Test {
protected:
    // The run's measured cores; negative when it measured nothing.
    double run(const std::string& name) {
        const program_runs::RunResult result =
            program_runs::runChild(m_home, name, {kExampleArchive},
                                   {std::string(kCalibrationVariable) + "=" + m_calibration,
                                    std::string(kLogVariable) + "=" + m_log});
        if (const std::size_t log = result.checks.find("NOTE log "); log != std::string::npos)
            m_log = result.checks.substr(log + 9, result.checks.find('\n', log) - log - 9);
        EXPECT_EQ(result.status, 0) << result.checks;
        EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
        if (const std::size_t paints = result.checks.find("NOTE paints "); paints != std::string::npos)
            std::cout << name << ": " << result.checks.substr(paints + 5, result.checks.find('\n', paints) - paints - 5) << "\n";
        const std::size_t at = result.checks.find("NOTE cpu ");
        if (at == std::string::npos) return -1.0;
        return std::stod(result.checks.substr(at + 9));
    }

    vorn::testing_support::TempFolder m_home{"idle-program"};
    std::string m_calibration = m_home.file("example.ZolTune");
    // The session's log, which the fresh start opens after it.
    std::string m_log;
};

TEST_F(IdleProgram, AfterASessionItUsesNoMoreThanAFreshStartShowingTheSameViews) {
    {
        vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = exampleDefinition();
        auto calibration = vorncom::Calibration::create(definition.get());
        ASSERT_EQ(calibration->save(vorn::fromNativePath(m_calibration)), vorncom::kCalibrationOk);
    }
    const double idle = run("session");
    const double fresh = run("fresh");
    ASSERT_GE(fresh, 0.0);
    ASSERT_GE(idle, 0.0);
    std::cout << "idle after the session " << idle << " cores, fresh start " << fresh << " cores\n";
    EXPECT_LE(idle, std::max(2.0 * fresh, kFloorCores)) << "fresh start " << fresh << " cores";
    // A view that redraws for ever in both runs would pass the comparison.
    EXPECT_LT(fresh, kBusyCores) << "a fresh start with nothing to do";
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runIdle(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

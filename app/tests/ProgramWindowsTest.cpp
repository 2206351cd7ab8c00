// The program's dialogs and tool tips on a desktop: runs of the program's
// own start-up, each through the GUI test launcher with an X server, a HOME
// and a window manager (openbox) of its own, where the manager places the
// windows and the toolkit's own tips would show. The run opens the dialogs
// as the menus do, over the main frame, and watches them through a timer of
// the dialog's own modal loop.

#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/install/InstalledEcuPanel.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/layouts/CalibrationFileBrowsing.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/EcuProgressDialog.h"
#include "app/gui/mediator/SafetyWarningDialog.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/operations/EcuTransaction.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/gui/controls/ToolTip.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/ToolkitTips.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using program_runs::RunChecks;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace gw = vorn::gui::wx;
using vorn::String;

using program_runs::expect;

using program_runs::mainFrame;

std::string rectText(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

wxPoint centreOf(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }

using vorn::testing_support::toolkitTipMapped;

bool programTipShown() {
    gw::ToolTip* tip = gw::ToolTipService::instance().tip();
    return tip && tip->IsShown();
}

// Steps run one after the other on a timer of the running modal loop: a
// step returns true when it is done; one that is not done within its time
// is a failure, and the dialog ends.
class DialogSteps : public wxTimer {
public:
    struct Step {
        std::string what;
        std::chrono::milliseconds limit;
        std::function<bool()> done;
        // Outcome when the time is up without done: false a failure, true
        // the step's condition held all along (a watch for something that
        // must not happen).
        bool passesAtLimit = false;
    };
    // A null dialog: the one that runs a modal loop when the steps start.
    DialogSteps(wxDialog* dialog, std::vector<Step> steps) : m_dialog(dialog), m_steps(std::move(steps)) {
        Start(50);
    }
    static wxDialog* runningDialog() {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) return d;
        return nullptr;
    }
    void Notify() override {
        if (!m_dialog) m_dialog = runningDialog();
        if (!m_dialog || !m_dialog->IsModal()) return;
        if (m_next >= m_steps.size()) {
            Stop();
            m_dialog->EndModal(wxID_CANCEL);
            return;
        }
        const Step& step = m_steps[m_next];
        if (!m_started) {
            m_started = true;
            m_since = Clock::now();
        }
        const bool done = step.done();
        const bool timedOut = Clock::now() - m_since > step.limit;
        if (!done && !timedOut) return;
        if (!done && !step.passesAtLimit) {
            expect(false, step.what);
            m_next = m_steps.size();
            return;
        }
        if (done && step.passesAtLimit) {
            expect(false, step.what);
            m_next = m_steps.size();
            return;
        }
        ++m_next;
        m_started = false;
    }

private:
    wxDialog* m_dialog;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_started = false;
    Clock::time_point m_since;
};

// Whether the dialog is on the screen, centred on the frame.
bool centredOn(wxDialog* dialog, wxWindow* frame) {
    if (!dialog->IsShownOnScreen()) return false;
    const wxPoint d = centreOf(dialog->GetScreenRect());
    const wxPoint f = centreOf(frame->GetScreenRect());
    return std::abs(d.x - f.x) <= 20 && std::abs(d.y - f.y) <= 20;
}

// Watches the dialog that the call opens and runs modally.
void opensCentred(const std::function<void()>& open, AppMainFrame* frame, const std::string& name) {
    std::vector<DialogSteps::Step> steps;
    wxRect shown;
    steps.push_back({name + " opens centred on the main frame", std::chrono::seconds(5), [&] {
                         wxDialog* dialog = DialogSteps::runningDialog();
                         if (dialog) shown = dialog->GetScreenRect();
                         return dialog && centredOn(dialog, frame);
                     }});
    DialogSteps watch(nullptr, std::move(steps));
    open();
    RunChecks::instance().note(name + " at " + rectText(shown) + ", main frame at " + rectText(frame->GetScreenRect()));
}

void showCentred(wxDialog* dialog, AppMainFrame* frame, const std::string& name) {
    std::vector<DialogSteps::Step> steps;
    steps.push_back({name + " opens centred on the main frame", std::chrono::seconds(5),
                     [=] { return centredOn(dialog, frame); }});
    DialogSteps watch(dialog, std::move(steps));
    dialog->ShowModal();
    RunChecks::instance().note(name + " at " + rectText(dialog->GetScreenRect()) + ", main frame at " +
                               rectText(frame->GetScreenRect()));
}

// A connect that runs until it is told to end.
class HeldConnect : public vorncom::EcuTransaction {
public:
    HeldConnect() : EcuTransaction(String("Connecting to ECU")) {}
    bool onStart() override { return true; }
};

// The connect's progress dialog, modeless, as the mediator shows it when a
// connect starts.
void connectingOpensCentred(AppMainFrame* frame) {
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> connect(new HeldConnect);
    EcuMediator* mediator = frame->ecuMediator();
    if (!expect(mediator->runWithProgress(connect, String("Connecting to ECU")), "the connect starts")) return;
    vorn::GuardedPtr<EcuProgressDialog> dialog = mediator->progressDialogs().back();
    expect(vorn::testing_support::runLoopUntil([&] { return dialog && centredOn(dialog.get(), frame); },
                                                std::chrono::seconds(5)),
           "\"Connecting to ECU\" opens centred on the main frame");
    if (dialog)
        RunChecks::instance().note("\"Connecting to ECU\" at " + rectText(dialog->GetScreenRect()) +
                                   ", main frame at " + rectText(frame->GetScreenRect()));
    connect->finish(0);
    expect(vorn::testing_support::runLoopUntil([&] { return !dialog; }, std::chrono::seconds(5)),
           "the dialog closes when the connect ends well");
}

// An installed definition, so that the Select ECU dialog has a version row
// with a tip.
void installDefinition(const fs::path& folder) {
    vorncom::Vyn vyn;
    vorncom::VynFileData data;
    vyn.setName(String("TIPS"));
    vyn.setVersion(String("1.00"));
    const fs::path path = folder / "tips.vyn";
    const auto bytes = vorncom::writeVyn(vyn, data);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    vorncom::EcuInstallHandler::instance().installFile(String(path.wstring()));
}

bool g_scriptStarted = false;

// The start-up's prompts are answered until the script starts; its dialogs
// are the script's.
class StartUpAnswers : public program_runs::AcceptEveryDialog {
public:
    void Notify() override {
        if (!g_scriptStarted) AcceptEveryDialog::Notify();
    }
};

class WindowsApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

private:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<StartUpAnswers>(); }

    void script() override {
        g_scriptStarted = true;
        AppMainFrame* frame = mainFrame();
        RunChecks::instance().step(1);
        if (expect(frame && frame->startUpFinished(), "the main frame shows and finishes its start-up")) {
            if (run() == "placement")
                placement(frame);
            else
                tips(frame);
        }
        RunChecks::instance().step(9);
        if (wxWindow* top = GetTopWindow()) top->Destroy();
        ExitMainLoop();
    }

    // The first dialog of a run and the ones after it, and a dialog that
    // restores the geometry it kept.
    void placement(AppMainFrame* frame) {
        // A main frame of its normal size, off the screen's corner, as a
        // user leaves it.
        frame->Maximize(false);
        frame->SetSize(wxRect(120, 90, 900, 640));
        expect(vorn::testing_support::runLoopUntil(
                   [&] {
                       const wxRect r = frame->GetScreenRect();
                       return !frame->IsMaximized() && std::abs(r.width - 900) < 40 && r.x > 60;
                   },
                   std::chrono::seconds(10)),
               "the main frame is restored to its normal size at " + rectText(frame->GetScreenRect()));
        for (int i = 0; i < 2; ++i) {
            RunChecks::instance().step(2 + i);
            auto* picker = new qvcore::InstalledEcuPickerDlg(frame, String(), nullptr);
            showCentred(picker, frame, "Select ECU (" + std::to_string(i + 1) + ")");
            picker->Destroy();
        }
        RunChecks::instance().step(4);
        auto* warning = new ::SafetyWarningDialog(frame);
        showCentred(warning, frame, "the safety warning");
        warning->Destroy();
        // The calibration browser keeps its geometry: the second opening
        // restores what the first left.
        for (int i = 0; i < 2; ++i) {
            RunChecks::instance().step(5 + i);
            opensCentred([frame] { vorn::layouts::browseCalibrationFile(frame, String("Open"), {}, 0, 0, String()); },
                         frame, "the calibration browser (" + std::to_string(i + 1) + ")");
        }
        RunChecks::instance().step(7);
        connectingOpensCentred(frame);
    }

    void tips(AppMainFrame* frame) {
        RunChecks::instance().step(2);
        vorn::testing_support::TempFolder source{"program-windows-tips"};
        installDefinition(source.path());
        auto* picker = new qvcore::InstalledEcuPickerDlg(frame, String(), nullptr);
        picker->select(qvcore::EcuNameAndVersion(String("TIPS"), String()));
        gw::AbstractModelGrid* versions = picker->panel()->versionsGrid();
        auto rowPoint = [versions](int dx) {
            const wxRect cell = versions->clientCellRect(0, 0);
            return versions->viewport()->ClientToScreen(wxPoint(cell.x + 5 + dx, cell.y + cell.height / 2));
        };
        int moves = 0;
        std::vector<DialogSteps::Step> steps;
        steps.push_back({"the Select ECU dialog shows its version row", std::chrono::seconds(5), [=] {
                             return picker->IsShownOnScreen() && picker->panel()->versionsModel().count() == 1;
                         }});
        // The mouse comes to rest over the row.
        steps.push_back({"the mouse moves over the version row", std::chrono::seconds(1), [&, rowPoint] {
                             wxUIActionSimulator().MouseMove(rowPoint(moves * 2));
                             return ++moves == 3;
                         }});
        steps.push_back({"the program's tip shows over the row", std::chrono::seconds(5), [] { return programTipShown(); }});
        steps.push_back({"no tip of the toolkit's own shows beside the program's", std::chrono::milliseconds(1500),
                         [] { return toolkitTipMapped(); }, true});
        // Out of the dialog, onto the frame behind it, where the modal
        // dialog lets no motion through.
        steps.push_back({"the mouse leaves the dialog", std::chrono::seconds(1), [=] {
                             const wxRect d = picker->GetScreenRect();
                             const wxRect f = frame->GetScreenRect();
                             const wxPoint outside(d.x > f.x + 40 ? d.x - 30 : d.GetRight() + 30, d.y + d.height / 2);
                             wxUIActionSimulator().MouseMove(outside);
                             return true;
                         }});
        steps.push_back({"the tip goes when the mouse has left", std::chrono::seconds(3), [] { return !programTipShown(); }});
        DialogSteps watch(picker, std::move(steps));
        picker->ShowModal();
        picker->Destroy();
    }
};

int runProgram(const std::string& run, int argc, char** argv) {
    wxApp::SetInstance(new WindowsApp(run));
    const int status = wxEntry(argc, argv);
    return RunChecks::instance().failures() == 0 ? status : 100 + RunChecks::instance().failures();
}

// A run on a desktop of its own: the launcher's server with openbox.
program_runs::RunResult runOnDesktop(const std::string& name) {
    vorn::testing_support::TempFolder home{"program-windows-" + name};
    return program_runs::runChild(home, name, {}, {"CALVIX_WINDOW_MANAGER=openbox"},
                                  {CALVIX_GUI_TEST_LAUNCHER, "--no-leak-check"});
}

TEST(ProgramWindows, DialogsOpenCentredOnTheMainFrameEveryTime) {
    const program_runs::RunResult result = runOnDesktop("placement");
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("STEP 9"), std::string::npos) << result.checks;
}

TEST(ProgramWindows, OneTipThatGoesWhenTheMouseLeaves) {
    const program_runs::RunResult result = runOnDesktop("tips");
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("STEP 9"), std::string::npos) << result.checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runProgram(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

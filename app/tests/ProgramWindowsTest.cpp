// The program's dialogs, tool tips and windows on a desktop: runs of the
// program's own start-up, each through the GUI test launcher with an X
// server, a HOME and a window manager (openbox) of its own, where the
// manager places and stacks the windows and the toolkit's own tips would
// show. The run opens the dialogs as the menus do, over the main frame, and
// watches them through a timer of the dialog's own modal loop; the runs of
// the simulator's window and of the safety warning click the menus and the
// tool bar with the pointer, as the user does.

#include "app/base/automation/AutomationClient.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/base/settings/UserSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppAutomation.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/install/InstalledEcuPanel.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/install/PortSelectionDialog.h"
#include "app/gui/layouts/CalibrationFileBrowsing.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/EcuProgressDialog.h"
#include "app/gui/mediator/SafetyWarningDialog.h"
#include "app/gui/layouts/LayoutFileBrowser.h"
#include "app/gui/sequencer/SeqDialogs.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/tests/DesktopSteps.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/operations/EcuTransaction.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/ToolTip.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/ToolkitTips.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "framework/testsupport/XlibNamesUndone.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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
bool centredOn(wxWindow* dialog, wxWindow* frame) {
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

void showCentred(wxDialog* dialog, wxWindow* frame, const std::string& name) {
    std::vector<DialogSteps::Step> steps;
    steps.push_back({name + " opens centred on its owner", std::chrono::seconds(5),
                     [=] { return centredOn(dialog, frame); }});
    DialogSteps watch(dialog, std::move(steps));
    dialog->ShowModal();
    RunChecks::instance().note(name + " at " + rectText(dialog->GetScreenRect()) + ", owner at " +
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

void clickAt(const wxPoint& point) {
    wxUIActionSimulator input;
    input.MouseMove(point);
    input.MouseClick();
}

// Whether the X server stacks the top-level window on top at the point:
// the root's child there is the window itself or the window manager's frame
// around it. The toolkit's rectangle of a maximized frame under a manager
// can lie off the manager's frame by its title bar, so the windows are
// compared, not their rectangles.
bool topLevelOnTopAt(wxTopLevelWindow* window, const wxPoint& point) {
    GdkWindow* gdkWindow = window->GetHandle() ? gtk_widget_get_window(window->GetHandle()) : nullptr;
    if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow)) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    Window atPoint = 0;
    bool onTop = false;
    if (XTranslateCoordinates(display, root, root, point.x, point.y, &x, &y, &atPoint) && atPoint) {
        // Up from the window to the root's child that holds it.
        Window w = gdk_x11_window_get_xid(gdkWindow);
        for (int depth = 0; w && depth < 16; ++depth) {
            Window rootOut = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, w, &rootOut, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (parent == root) {
                onTop = w == atPoint;
                break;
            }
            w = parent;
        }
    }
    XCloseDisplay(display);
    return onTop;
}

using program_runs::clickMenu;

bool onTop(wxWindow* window) { return program_runs::onTopAt(window); }

// Whether the window is drawn on the screen: its face holds more than the
// one or two colours of an area nothing has painted yet.
bool drawnOnScreen(const wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    vorn::testing_support::ScreenPixels pixels(r);
    std::vector<wxColour> colours;
    for (int y = 0; y < r.height && colours.size() < 3; y += 2)
        for (int x = 0; x < r.width && colours.size() < 3; x += 2) {
            const wxColour c = pixels.at(x, y);
            if (c.IsOk() && std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
        }
    return colours.size() >= 3;
}

// The steps of a modal dialog a client's call opens: note it, wait until
// its Cancel button is drawn, then click that button as the user does.
template <class D>
std::vector<typename vorn::testing_support::ModalDriver<D>::Step> drawnThenCancelled(int& shown, bool& drawn) {
    using Driver = vorn::testing_support::ModalDriver<D>;
    std::vector<typename Driver::Step> steps{[&shown, &drawn](D* dialog) {
        ++shown;
        wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
        drawn = cancel && dialog->IsShownOnScreen() && drawnOnScreen(cancel);
        if (!drawn) Driver::stayOnThisStep();
    }};
    for (const typename Driver::Step& step : Driver::clickId(wxID_CANCEL)) steps.push_back(step);
    return steps;
}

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
            else if (run() == "simulator")
                simulatorComesBack(frame);
            else if (run() == "warning")
                warningBesideAClient(frame);
            else if (run() == "call")
                windowOfAClientsCall(frame);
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
        // The window manager restores the frame first: a size set before
        // that is undone when the restored size arrives.
        frame->Maximize(false);
        expect(vorn::testing_support::runLoopUntil([&] { return !frame->IsMaximized(); }, std::chrono::seconds(10)),
               "the main frame is no longer maximized");
        frame->SetSize(wxRect(120, 90, 900, 640));
        // Settled: of that size, and the same over several looks, so that no
        // configure still on its way changes it between the dialogs.
        wxRect last;
        int same = 0;
        expect(vorn::testing_support::runLoopUntil(
                   [&] {
                       const wxRect r = frame->GetScreenRect();
                       same = r == last ? same + 1 : 0;
                       last = r;
                       return !frame->IsMaximized() && std::abs(r.width - 900) < 40 && std::abs(r.height - 640) < 40 &&
                              r.x > 60 && same >= 25;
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
        RunChecks::instance().step(8);
        // Dialogs that size themselves after construction, and one whose
        // parent is a window inside the frame (as a view's dialog is), open
        // over the frame.
        {
            vorn::layouts::LayoutFileBrowser browser(frame, String("Open Layout for TIPS"), false, String());
            showCentred(&browser, frame, "Open Layout for");
        }
        auto* addItem = new vorn::SeqItemTypeDialog(frame->statusBar(), nullptr);
        showCentred(addItem, frame, "the sequencer's Add Item");
        addItem->Destroy();
        // The simulator's window opens over the main window, clear of its
        // menus, and its Select ECU over the simulator's window.
        vorncom::EcuSimFrameImpl* simulator = vorncom::showEcuSimulator();
        expect(vorn::testing_support::runLoopUntil(
                   [&] { return simulator->IsShownOnScreen() && centredOn(simulator, frame); }, std::chrono::seconds(10)),
               "the simulator's window opens centred on the main frame at " + rectText(simulator->GetScreenRect()));
        if (simulator->IsShownOnScreen()) {
            // As on the first opening of the run: the place the main
            // window's Select ECU kept above is not the one to test.
            if (vorn::Settings* settings = gw::appSettingsObject())
                settings->setValue(String(L"InstalledEcuPickerDlg/geometry"), vorn::Variant(String()));
            auto* picker = new qvcore::InstalledEcuPickerDlg(simulator, String(), nullptr);
            showCentred(picker, simulator, "the simulator's Select ECU");
            picker->Destroy();
        }
        simulator->Hide();
    }

    // The main frame over most of the screen, as a user keeps it.
    void coverTheScreen(AppMainFrame* frame) {
        frame->Maximize(false);
        const wxRect area = wxDisplay(0u).GetClientArea();
        const wxRect wanted(area.x + 20, area.y + 20, area.width - 40, area.height - 40);
        frame->SetSize(wanted);
        expect(vorn::testing_support::runLoopUntil(
                   [&] {
                       const wxRect r = frame->GetScreenRect();
                       return std::abs(r.width - wanted.width) < 40 && std::abs(r.height - wanted.height) < 60;
                   },
                   std::chrono::seconds(10)),
               "the main frame covers the screen at " + rectText(frame->GetScreenRect()));
    }

    // ECU > ECU Simulator shows the simulator's window on top, and a click
    // into the main window leaves it there: it is the main window's tool
    // window.
    void simulatorComesBack(AppMainFrame* frame) {
        using vorn::testing_support::runLoopUntil;
        coverTheScreen(frame);
        // The simulator's port chosen, as the connection settings leave it:
        // the menu entry is offered with it.
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedType, int(vorn::PortKindSimulator));
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedName, String("ECU Simulator"));
        frame->definitionReset();
        RunChecks::instance().step(2);
        expect(clickMenu(frame, "ECU", "ECU Simulator"), "ECU > ECU Simulator is clicked");
        vorncom::EcuSimFrameImpl* simulator = nullptr;
        if (!expect(runLoopUntil([&] { return (simulator = vorncom::ecuSimFrame()) && simulator->IsShownOnScreen(); },
                                 std::chrono::seconds(20)),
                    "the simulator's window shows"))
            return;
        expect(runLoopUntil([&] { return onTop(simulator); }, std::chrono::seconds(10)),
               "the simulator's window is on top at " + rectText(simulator->GetScreenRect()));
        RunChecks::instance().step(3);
        // A click on the main window off the simulator's: the window manager
        // activates the main window and keeps its tool window above it.
        const wxRect sim = simulator->GetScreenRect();
        const wxRect bar = frame->statusBar()->GetScreenRect();
        wxPoint off(-1, -1);
        for (int x = bar.x + 10; x < bar.GetRight() - 10 && off.x < 0; x += 20)
            if (!sim.Contains(wxPoint(x, bar.y + bar.height / 2))) off = wxPoint(x, bar.y + bar.height / 2);
        if (!expect(off.x >= 0, "a point of the main window lies off the simulator's window")) return;
        clickAt(off);
        expect(runLoopUntil([&] { return frame->IsActive(); }, std::chrono::seconds(10)),
               "the click activates the main window");
        expect(!runLoopUntil([&] { return !onTop(simulator); }, std::chrono::milliseconds(1500)),
               "the simulator's window stays above the main window");
        RunChecks::instance().step(4);
        // Closed, it comes back through the menu, on top again.
        simulator->Close();
        expect(runLoopUntil([&] { return !simulator->IsShown(); }, std::chrono::seconds(10)),
               "the closed simulator's window goes");
        expect(clickMenu(frame, "ECU", "ECU Simulator"), "ECU > ECU Simulator is clicked again");
        expect(runLoopUntil([&] { return simulator->IsShownOnScreen() && onTop(simulator); }, std::chrono::seconds(10)),
               "ECU > ECU Simulator brings the simulator's window back to the front");
        simulator->Close();
        runLoopUntil([&] { return !simulator->IsShown(); }, std::chrono::seconds(5));
    }

    // With an automation client connected and idle, the user's own click on
    // the tool bar's Connect shows the safety warning; the client's own
    // connect goes on without it.
    void warningBesideAClient(AppMainFrame* frame) {
        using vorn::testing_support::runLoopUntil;
        namespace va = vorn::automation;
        // A serial port that is not there: the connects end soon after the
        // warning, without asking anything else.
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedType, int(vorn::PortKindCom));
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedName, String("/dev/calvix-no-such-port"));
        appSettings().user.safetyWarning = true;
        std::string why;
        std::unique_ptr<va::AutomationClient> client = va::AutomationClient::connect(va::automationSocketPath(), why);
        if (!expect(client != nullptr, "a client connects: " + why)) return;
        if (!expect(runLoopUntil([] { return automationClientConnected(); }, std::chrono::seconds(20)),
                    "the program sees the client"))
            return;
        RunChecks::instance().step(2);
        int warnings = 0;
        {
            using Warning = vorn::testing_support::ModalDriver<SafetyWarningDialog>;
            Warning driver({[&](SafetyWarningDialog* d) {
                ++warnings;
                d->EndModal(wxID_CANCEL);
            }});
            gw::AuiToolBar* bar = frame->toolBar();
            const int id = frame->actions()->connect.id();
            // The point is taken once the frame has settled where the window
            // manager put it (the same place over several looks) and the
            // server stacks it on top there: a point taken earlier, or a
            // click sent while another window covers it, misses the tool.
            wxPoint at;
            wxRect last;
            int same = 0;
            const bool ready = runLoopUntil([&] {
                const wxRect r = frame->GetScreenRect();
                same = r == last ? same + 1 : 0;
                last = r;
                const wxRect tool = bar->GetToolRect(id);
                if (tool.IsEmpty()) return false;
                at = bar->ClientToScreen(centreOf(tool));
                return same >= 10 && r.Contains(at) && topLevelOnTopAt(frame, at);
            });
            if (!expect(ready, "the tool bar's Connect is on top at " + rectText(wxRect(at, wxSize(1, 1))) +
                                   " in the settled main frame at " + rectText(frame->GetScreenRect()) +
                                   ", the top window there at " +
                                   rectText(vorn::testing_support::topWindowRectAt(at))))
                return;
            clickAt(at);
            expect(runLoopUntil([&] { return warnings > 0; }, std::chrono::seconds(20)),
                   "the user's click on Connect shows the safety warning beside an idle client");
            runLoopUntil([&] { return !Warning::running(); }, std::chrono::seconds(10));
        }
        EcuMediator* mediator = frame->ecuMediator();
        expect(runLoopUntil([&] { return mediator->transactions().empty(); }, std::chrono::seconds(30)),
               "the cancelled connect ends");
        RunChecks::instance().step(3);
        // The client's own connect: its call is answered on the GUI thread,
        // which goes on turning meanwhile.
        {
            using Warning = vorn::testing_support::ModalDriver<SafetyWarningDialog>;
            Warning driver({[&](SafetyWarningDialog* d) {
                ++warnings;
                d->EndModal(wxID_CANCEL);
            }});
            auto asked = std::async(std::launch::async, [&] {
                const va::CallResult app = client->createApplication();
                if (app.hr != 0) return app.hr;
                return client->call(app.handle, "ConnectEcu", "method").hr;
            });
            expect(runLoopUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                std::chrono::seconds(60)),
                   "the client's connect is answered");
            expect(asked.get() == 0, "the client's connect succeeds as a call");
            // Whatever the connect meets (the port is not there), no safety
            // warning comes up for it.
            expect(!runLoopUntil([&] { return warnings > 1; }, std::chrono::seconds(3)),
                   "the client's own connect shows no safety warning");
        }
        client.reset();
        mediator->abortActiveTransactions();
        runLoopUntil([&] { return mediator->transactions().empty(); }, std::chrono::seconds(30));
    }

    // Windows a client's calls open inside the call, in the program a user
    // works at: "Select Port" of ConnectEcu with no port chosen, and the save
    // question of CloseCalibration whose options ask for it. Each window is
    // drawn, a click on its Cancel as the user makes it ends it, and the
    // call then returns.
    void windowOfAClientsCall(AppMainFrame* frame) {
        using vorn::testing_support::runLoopUntil;
        namespace va = vorn::automation;
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedType, -1);
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedName, String());
        appSettings().user.safetyWarning = false;
        std::string why;
        std::unique_ptr<va::AutomationClient> client = va::AutomationClient::connect(va::automationSocketPath(), why);
        if (!expect(client != nullptr, "a client connects: " + why)) return;
        if (!expect(runLoopUntil([] { return automationClientConnected(); }, std::chrono::seconds(20)),
                    "the program sees the client"))
            return;
        // Each call on a thread of the client's: the GUI thread answers it
        // and turns meanwhile.
        const auto answered = [](auto& call) {
            return runLoopUntil([&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                std::chrono::seconds(90));
        };
        auto made = std::async(std::launch::async, [&] { return client->createApplication(); });
        if (!expect(answered(made), "the client asks for the application object")) return;
        const va::CallResult app = made.get();
        if (!expect(app.hr == 0, "the client has the application object")) return;
        EcuMediator* mediator = frame->ecuMediator();

        RunChecks::instance().step(2);
        {
            using Driver = vorn::testing_support::ModalDriver<qvcore::PortSelectionDialog>;
            int shown = 0;
            bool drawn = false;
            Driver driver(drawnThenCancelled<qvcore::PortSelectionDialog>(shown, drawn));
            auto call = std::async(std::launch::async, [&] { return client->call(app.handle, "ConnectEcu", "method").hr; });
            const bool returned = answered(call);
            expect(shown > 0, "ConnectEcu without a port opens Select Port");
            expect(drawn, "Select Port is drawn while the call waits on it");
            expect(returned, "ConnectEcu returns once Select Port is answered");
            expect(Driver::running() == nullptr, "Select Port was ended by the click on Cancel");
            if (returned) call.get();
            mediator->abortActiveTransactions();
            runLoopUntil([&] { return mediator->transactions().empty(); }, std::chrono::seconds(30));
        }

        RunChecks::instance().step(3);
        {
            vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn);
            definition->setName(String("CLIENT"));
            definition->setVersion(String("1.00"));
            vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration = vorncom::Calibration::create(definition.get());
            // What opening it asks (a layout for the new ECU, say) the user accepts.
            std::optional<program_runs::AcceptEveryDialog> accept(std::in_place);
            const bool opened = mediator->setCal(String(), vorn::RefCountedGuardedPtr<vorncom::ICalibration>(calibration.get()));
            accept.reset();
            if (!expect(opened, "a calibration is open"))
                return;
            mediator->setModified(true);
            auto asked = std::async(std::launch::async, [&] {
                const va::CallResult made = client->call(app.handle, "CreateFileOptions", "method");
                const bool set =
                    made.hr == 0 &&
                    client->call(made.handle, "SaveModifiedPrompt", "put", {vorn::Variant(int32_t(1))}).hr == 0 &&
                    client->call(made.handle, "SaveModifiedDiscard", "put", {vorn::Variant(int32_t(0))}).hr == 0;
                return set ? made : va::CallResult{};
            });
            if (!expect(answered(asked), "the client makes its file options")) return;
            const va::CallResult options = asked.get();
            if (!expect(options.hr == 0 && options.handle != 0, "the options ask for the save question")) return;
            using Driver = vorn::testing_support::ModalDriver<gw::TaskDialog>;
            int shown = 0;
            bool drawn = false;
            Driver driver(drawnThenCancelled<gw::TaskDialog>(shown, drawn));
            auto call = std::async(std::launch::async, [&] {
                return client->call(app.handle, "CloseCalibration", "method", {va::AutomationClient::object(options.handle)}).hr;
            });
            const bool returned = answered(call);
            expect(shown > 0, "CloseCalibration asks whether to save");
            expect(drawn, "the save question is drawn while the call waits on it");
            expect(returned, "CloseCalibration returns once the question is answered");
            expect(Driver::running() == nullptr, "the question was ended by the click on Cancel");
            if (returned) expect(call.get() != 0, "the cancelled close fails");
            expect(mediator->isModified() && mediator->calibration()->calibration().get() == calibration.get(),
                   "the cancelled close keeps the calibration, modified");
            mediator->setModified(false);
        }
        client.reset();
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
        // The row's point is taken once the dialog is where it stays.
        steps.push_back({"the Select ECU dialog shows its version row", std::chrono::seconds(30), [=] {
                             return vorn::testing_support::placedOnScreen(versions->viewport()) &&
                                    picker->panel()->versionsModel().count() == 1;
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

// A run on a desktop of its own: the launcher's server with openbox. Its
// home is in /tmp whatever TMPDIR is: the launcher's folders and the
// program's sockets go below it and keep paths a socket's address holds.
program_runs::RunResult runOnDesktop(const std::string& name) {
    vorn::testing_support::TempFolder home{"pw-" + name, "/tmp"};
    return program_runs::runChild(home, name, {}, {"CALVIX_WINDOW_MANAGER=openbox"},
                                  {CALVIX_GUI_TEST_LAUNCHER, "--no-leak-check"});
}

TEST(ProgramWindows, DialogsOpenCentredOnTheMainFrameEveryTime) {
    const program_runs::RunResult result = runOnDesktop("placement");
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("STEP 9"), std::string::npos) << result.checks;
}

TEST(ProgramWindows, TheSimulatorsWindowShowsAndStaysAboveTheMainWindow) {
    const program_runs::RunResult result = runOnDesktop("simulator");
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("STEP 9"), std::string::npos) << result.checks;
}

TEST(ProgramWindows, TheUsersConnectShowsTheSafetyWarningBesideAnIdleClient) {
    const program_runs::RunResult result = runOnDesktop("warning");
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("STEP 9"), std::string::npos) << result.checks;
}

TEST(ProgramWindows, AWindowAClientsCallOpensIsDrawnAndAnsweredByAClickAndTheCallReturns) {
    // Select Port of a connect without a port, the save question of a close
    // whose options ask for it.
    const program_runs::RunResult result = runOnDesktop("call");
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

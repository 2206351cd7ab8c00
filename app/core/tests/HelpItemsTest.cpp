// Every help id the program's windows give has its item in the installed
// help, the folder the build writes beside the program and Help > Help
// opens. The ids a window gives are those its opening puts into the help
// table (HelpIds::ensure) and those its controls answer (helpIdOf); the
// windows are the ones whose sources call ensure, each opened here as the
// program opens it. A source that calls ensure and is not opened here fails
// the first test, so a new window is opened here too; a new control without
// an item fails the second.

// The log layers' headers first: the maths tables' opcode enumerator
// "Layer" (framework/services/parsers/LogMathTables.h, which the formula
// editor brings) would hide their class of that name.
#include "app/gui/pclog/LogMapBuilderDialog.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/config/gui/ChannelSelectionDialog.h"
#include "logdata/config/gui/LogViewOptionsPanel.h"
#include "logdata/config/gui/PaletteDialog.h"
#include "logdata/view/gui/LogLaneConfigPanel.h"
#include "logdata/view/gui/LogViewImpl.h"

#include "app/base/core/HelpKeys.h"
#include "app/base/core/HelpPages.h"
#include "app/base/conversion/CalScannerSettings.h"
#include "app/base/conversion/ConvTemplate.h"
#include "app/base/scripting/AsyncScript.h"
#include "app/base/session/Session.h"
#include "app/gui/controllers/LinkToControllerDialog.h"
#include "app/gui/controllers/LinkedControllersDialog.h"
#include "app/gui/controllers/LiveTrimControl.h"
#include "app/gui/controls/PotView.h"
#include "app/gui/controls/SensorCalibrationView.h"
#include "app/gui/controls/SignalGenView.h"
#include "app/gui/conversion/CalAspectDialog.h"
#include "app/gui/conversion/CalScannerDialog.h"
#include "app/gui/conversion/ConvTemplateBuilder.h"
#include "app/gui/conversion/ConvTemplateGridDialog.h"
#include "app/gui/graphs/TrailConfigDialog.h"
#include "app/gui/install/InstalledEcuPanel.h"
#include "app/gui/instruments/AspectSelectorDialogs.h"
#include "app/gui/instruments/AspectSelectorView.h"
#include "app/gui/instruments/PinoutView.h"
#include "app/gui/intlog/InternalLoggingSetupDialog.h"
#include "app/gui/mediator/CommsFailureDialog.h"
#include "app/gui/pclog/PcLoggingExportDialog.h"
#include "app/gui/scripting/AsyncScriptCancelDialog.h"
#include "app/gui/scripting/FormulaEditor.h"
#include "app/gui/scripting/JSErrorDialog.h"
#include "app/gui/scripting/JsMessageDialog.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "app/gui/tables/ApplyCorrectionsDialog.h"
#include "app/gui/tables/FillFrame.h"
#include "app/gui/tables/FilterFrame.h"
#include "app/gui/wizards/UserWizardConfigDialog.h"
#include "app/gui/workspace/IconDialog.h"
#include "app/gui/workspace/NewTabDialog.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "app/testsupport/intlog/LoggingSetupFixture.h"
#include "app/testsupport/pclog/PlaybackLogs.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/Settings.h"
#include "framework/core/XmlEntities.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/GuiTestEnvironment.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

// Two tests share the table returned by windowCases(). The source check scans the tree for callers
// and compares them with the table in both directions without opening a window. The window check
// builds one World, then runs the cases in turn: it snapshots the help table, opens and shows the
// case's windows, gathers the ids they answer together with those newly in the table, and looks
// each up in the HTML help pages. Objects that windows refer to go into a kept list, which is
// released after the windows have been destroyed, so the end of each loop turn must keep that
// order.
VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("help_items_tests");

namespace {

namespace fs = std::filesystem;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// ---- the installed help ----

std::string readFile(const fs::path& path) {
    // A file that cannot be opened gives an empty string, as the iterators meet their end at once.
    // A missing help page therefore reads like a page without entries, and its ids are reported as
    // missing rather than stopping the test.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ids are looked up in the page's markup, so the id is escaped before it is compared with the
// heading's attribute.
std::string html(const std::string& text) {
    return std::string(vorn::escapeHtml(String::FromUTF8(text.c_str())).ToUTF8());
}

// The id's entry on its page of the installed help, from its heading to the
// next; empty when the page has none.
std::string installedEntry(const std::string& id) {
    // Each page is read from disk once per run and kept, even when the read gave nothing. Ids of
    // the same group share a page, so a walk over many ids does not reread it.
    static std::map<std::string, std::string> pages;
    const std::string file = vorn::help_pages::fileNameOfGroup(vorn::help_pages::groupOfId(id)) + ".html";
    auto page = pages.find(file);
    if (page == pages.end()) page = pages.emplace(file, readFile(fs::path(CALVIX_HELP_FOLDER) / "ids" / file)).first;
    // The closing quote and bracket are part of the text searched for, so an id that merely begins
    // another one does not match the longer id's heading.
    const std::size_t at = page->second.find("<h2 id=\"" + html(id) + "\">");
    if (at == std::string::npos) return std::string();
    // The search starts one past the heading found, or it would find that same heading again. The
    // last entry of a page has no heading after it and runs to the end of the page.
    const std::size_t next = page->second.find("<h2 ", at + 1);
    return page->second.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// An item is an entry that says something: the writer marks one without a
// recorded text.
bool hasItem(const std::string& id) {
    // Three things must hold: the heading exists, the entry lacks the mark for an unrecorded text,
    // and it does not say that the command is not offered. An entry with either of those texts
    // counts as no item, although its heading is there.
    const std::string entry = installedEntry(id);
    return !entry.empty() && entry.find("class=\"none\"") == std::string::npos &&
           entry.find("This program does not offer this command") == std::string::npos;
}

// ---- what a window gives ----

std::set<std::string> tableIds() {
    // The ids are copied into a set of their own, so a snapshot taken before a case opens stays
    // unchanged while the windows add to the table.
    std::set<std::string> ids;
    for (const auto& [id, record] : vorn::HelpIds::instance().records()) ids.insert(id);
    return ids;
}

// The ids of the window and of every window under it, each with what shows
// it (its class and label), for a failure's message.
void collectGiven(wxWindow* window, std::map<std::string, std::string>& ids) {
    if (!window) return;
    // The walk is parent first, and the first window to give an id keeps it. When a panel and a
    // control inside it answer the same id, the failure message names the panel. A window without
    // an id is passed over, but its children are still walked.
    if (const std::string id = vorn::helpIdOf(window); !id.empty() && !ids.count(id))
        ids[id] = wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                  window->GetLabel().utf8_string() + "\"";
    for (wxWindow* child : window->GetChildren()) collectGiven(child, ids);
}

// What the windows of the cases below are made with: a definition with the
// Fuel map over RPM and Load and a log map, its calibration in a session, a
// log context, a PC log of those channels and the program's settings.
struct World {
    // The steps build on each other: the map needs the two inputs, the log map needs the fuel map,
    // the calibration is created from the definition before its map is filled, and the session is
    // made once the ECU has both definition and calibration. The settings are installed before any
    // window is created.
    World() {
        vorn::gui::wx::setAppSettings(&settings);
        yev::registerLogFormats();
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"HelpBench"));
        editors_test::addMainAndRam(*d);
        inputs = editors_test::addRpmAndLoad(*d);
        fuel = editors_test::addFuelMap(*d, inputs);
        lambda = editors_test::addLambdaLogMap(*d, *fuel);
        calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*fuel, *calibration);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        d->setCalibration(&ecu);
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        logPath = String::FromUTF8(folder.file("drive.ZolPcLog").c_str());
        std::vector<vorn::playbacktest::LogChannelPlan> plans;
        for (const char* name : {"RPM", "Load", "AFR"}) {
            vorn::playbacktest::LogChannelPlan plan{name, {}};
            // Each channel gets eleven samples, i running from 0 to 10: the first value of the
            // pair goes 0, 10, 20 up to 100, and the second stays 100.
            for (uint64_t i = 0; i <= 10; ++i) plan.samples.push_back({i * 10, 100});
            plans.push_back(plan);
        }
        // The result is kept in a field because a fatal gtest assertion cannot be used in a
        // constructor. The test asserts it before it opens the first case.
        written = vorn::playbacktest::writePlaybackLog(logPath, plans);
        owner = new wxFrame(nullptr, wxID_ANY, wxT("help items"), wxPoint(20, 20), wxSize(600, 400));
        owner->Show();
    }
    // The session goes before the links between definition, calibration and ECU are cut, since it
    // was made with a pointer to the ECU. The links are cut here, while the objects at both ends
    // still exist. The settings pointer is cleared last, before the settings member itself is
    // destroyed.
    ~World() {
        owner->Destroy();
        session.reset();
        definition->setCalibration(nullptr);
        ecu.setCalibration(nullptr);
        ecu.setVyn(nullptr);
        vorn::gui::wx::setAppSettings(nullptr);
    }
    // A frame of its own holding the panel or view the maker builds in it.
    wxFrame* holding(const std::function<wxWindow*(wxWindow*)>& make) {
        // The maker receives the frame as parent and runs before this method returns, so whatever
        // it stores through a captured reference is ready for the caller. The frame comes back
        // hidden: the test shows the windows a case returns, and a case that holds one back must
        // show it itself.
        auto* frame = new wxFrame(owner, wxID_ANY, wxT("holder"), wxPoint(40, 40), wxSize(640, 480));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 1 with wxEXPAND lets the panel fill the frame, and the Layout below gives it
        // that size before the frame is first shown.
        sizer->Add(make(frame), 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        return frame;
    }

    // Members are destroyed in reverse order of declaration, so the session goes before the ECU,
    // the ECU before the calibration, the calibration before the definition, and the folder with
    // the log file last. Keep this order when adding a member.
    vorn::testing_support::TempFolder folder{"help-items"};
    vorn::Settings settings;
    // The script windows run their scripts on the program's engine.
    scripting_test::TestScriptEngine scripts;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    editors_test::RpmAndLoad inputs;
    vorncom::Map* fuel = nullptr;
    editors_test::LambdaLogMap lambda;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
    yev::LogContextImpl logContext;
    String logPath;
    bool written = false;
    wxFrame* owner = nullptr;
};

// The internal logging set-up's window over a three-slot set-up.
struct LoggingSetup {
    // The two references point into the bench, so the bench must stay declared before them. Only
    // slot 0 is bound, which leaves the other two slots unbound.
    LoggingSetup() : bench(3), working(bench.working), setup(bench.setup()), session(nullptr) {
        bench.addBenchChannels();
        bench.bind(0, "RPM");
    }
    // The binding holds plain pointers to this object's parts and a lambda that captures it, so
    // the LoggingSetup must outlive the dialog that receives the binding. Comms are reported as
    // not connected, and status texts are dropped.
    InternalLoggingBinding binding() {
        InternalLoggingBinding b;
        b.setup = &setup;
        b.session = &session;
        b.setUndoHandler = [this](vorn::UndoHandler* handler) { working.setUndoHandler(handler); };
        b.commsConnected = [] { return false; };
        b.showStatus = [](const String&) {};
        return b;
    }
    intlog::test::LoggingSetupFixture bench;
    vorncom::Ecu& working;
    InternalLoggingChannel& setup;
    vorncom::test::MemoryCalibration session;
};

// A window the program opens, the sources whose ensure calls it shows, and
// how it is opened: the windows to walk, each shown, and what must outlive
// them.
struct WindowCase {
    const char* name;
    std::vector<const char*> sources;
    // The returned windows belong to the test, which destroys them. The second argument takes the
    // objects that the windows refer to but do not own, and the test empties it once the windows
    // have gone.
    std::function<std::vector<wxWindow*>(World&, std::vector<std::shared_ptr<void>>&)> open;
};

template <class T>
std::shared_ptr<void> keep(std::shared_ptr<T> object) {
    // A shared_ptr<void> made this way still runs the destructor of the original type, so objects
    // of unrelated types can share one list.
    return std::static_pointer_cast<void>(std::move(object));
}

const std::vector<WindowCase>& windowCases() {
    using Kept = std::vector<std::shared_ptr<void>>;
    // The table is built once, on first use, but its lambdas run only when called. That is why the
    // source check can read the file lists without creating a window.
    static const std::vector<WindowCase> cases = {
        {"the ECU simulator's panel, serial and Ethernet",
         {"app/gui/simulator/EcuSimPanel.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             return {w.holding([](wxWindow* p) { return new vorncom::EcuSimPanel(p, 0); }),
                     w.holding([](wxWindow* p) { return new vorncom::EcuSimPanel(p, 1); })};
         }},
        {"Find Matching Calibration and its set-up",
         {"app/gui/conversion/CalScannerDialog.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             // The scan it starts as it opens finds the folder empty.
             vorncom::CalScannerSettings& scan = vorncom::CalScannerSettings::instance();
             // These values are set on the shared settings instance before the dialogs are
             // constructed, and they stay set for the cases that follow.
             scan.folder = String::FromUTF8(w.folder.str().c_str());
             scan.useBaseCalFolder = false;
             return {new vorncom::CalScannerDialog(w.owner, w.calibration.get()),
                     new vorncom::CalScannerSetupDialog(w.owner)};
         }},
        {"a user wizard's configuration",
         {"app/gui/wizards/UserWizardConfigDialog.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             return {new vorn::UserWizardConfigDialog(w.owner, String("Wizard Configuration"))};
         }},
        {"the signal generator, the dial, the sensor calibration and the pinout views",
         {"app/gui/controls/SignalGenView.cpp", "app/gui/controls/PotView.cpp", "app/gui/controls/SensorCalibrationView.cpp",
          "app/gui/instruments/PinoutView.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             return {w.holding([](wxWindow* p) { return new vorn::SignalGenView(p); }),
                     w.holding([](wxWindow* p) { return new vorn::PotView(p); }),
                     w.holding([](wxWindow* p) { return new vorn::SensorCalibrationView(p); }),
                     w.holding([](wxWindow* p) { return new vorn::PinoutView(p); })};
         }},
        {"the installed ECU definitions panel",
         {"app/gui/install/InstalledEcuPanel.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             return {w.holding([](wxWindow* p) { return new qvcore::InstalledEcuPanel(p); })};
         }},
        {"the icon picker and the new tab dialog",
         {"app/gui/workspace/IconDialog.cpp", "app/gui/workspace/NewTabDialog.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             return {new vorn::IconDialog(w.owner, String("Choose Icon"), 32), new vorn::NewTabDialog(w.owner)};
         }},
        {"the script windows: errors, messages, a long script's stop and the formula editor",
         {"app/gui/scripting/JSErrorDialog.cpp", "app/gui/scripting/JsMessageDialog.cpp",
          "app/gui/scripting/AsyncScriptCancelDialog.cpp", "app/gui/scripting/FormulaEditor.cpp"},
         [](World& w, Kept& kept) -> std::vector<wxWindow*> {
             // The cancel dialog is given the script by reference, so the script goes into kept
             // and lasts until that dialog has been destroyed.
             auto script = std::make_shared<jscript::AsyncScript>();
             kept.push_back(keep(script));
             return {new JSErrorDialog(w.owner), new JsMessageDialog(w.owner),
                     new AsyncScriptCancelDialog(w.owner, String("Script"), *script),
                     new FormulaEditorDialog(w.owner, String("Formula"))};
         }},
        {"the communication failures window",
         {"app/gui/mediator/CommsFailureDialog.cpp"},
         [](World&, Kept&) -> std::vector<wxWindow*> { return {CommsFailureDialog::instance()}; }},
        {"live trim control and its controller link",
         {"app/gui/controllers/LiveTrimControl.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             return {new vorn::LiveTrimControlFrame(w.owner), new vorn::VirtualPotBoxLinkDialog(w.owner)};
         }},
        {"the controller link dialogs",
         {"app/gui/controllers/LinkToControllerDialog.cpp", "app/gui/controllers/LinkedControllersDialog.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             return {new vorn::LinkToControllerDialog(w.owner), new vorn::LinkedControllersDialog(w.owner)};
         }},
        {"a grid's corrections, fill and filter tools",
         {"app/gui/tables/ApplyCorrectionsDialog.cpp", "app/gui/tables/PreviewToolFrame.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             // The fill and filter frames stand under PreviewToolFrame.cpp because a case lists
             // the files in which the ensure call is written, not those that declare the window. A
             // listed file without such a call fails the source check.
             return {new ApplyCorrectionsDialog(w.owner, nullptr), new FillFrame(w.owner), new FilterFrame(w.owner)};
         }},
        {"a map graph's trails",
         {"app/gui/graphs/TrailConfigDialog.cpp"},
         [](World& w, Kept& kept) -> std::vector<wxWindow*> {
             auto trails = std::make_shared<TrailHandler>();
             kept.push_back(keep(trails));
             return {new TrailConfigDialog(w.owner, *trails)};
         }},
        {"a calibration aspect, the conversion template builder and its grid",
         {"app/gui/conversion/CalAspectDialog.cpp", "app/gui/conversion/ConvTemplateBuilder.cpp",
          "app/gui/conversion/ConvTemplateGridDialog.cpp"},
         [](World& w, Kept& kept) -> std::vector<wxWindow*> {
             auto document = std::make_shared<qvcore::ConvTemplate>();
             // The same definition serves as both ends of the template, so one World is enough for
             // the builder and the grid.
             document->create(w.definition.get(), w.definition.get());
             kept.push_back(keep(document));
             return {new vorncom::CalAspectDialog(w.owner, w.calibration.get()),
                     new vorncom::ConvTemplateBuilderFrame(w.owner),
                     new vorncom::ConvTemplateGridDialog(w.owner, *document, qvcore::ConvTemplate::kMaps, 0)};
         }},
        {"the aspect selector's dialogs",
         {"app/gui/instruments/AspectSelectorDialogs.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             wxFrame* holder = nullptr;
             vorn::AspectSelectorView* view = nullptr;
             // The maker sets view while holding runs, so it points to the finished view by the
             // time the dialogs below take it. The holder is returned too, so that the view is
             // shown and walked.
             holder = w.holding([&](wxWindow* p) { return view = new vorn::AspectSelectorView(p); });
             return {holder, new vorn::AspectSelectorItemDialog(view), new vorn::AspectSelectorRequirementsDialog(view),
                     new vorn::AspectCodeEditorDialog(w.owner)};
         }},
        {"the internal logging set-up",
         {"app/gui/intlog/InternalLoggingSetupDialog.cpp", "app/gui/intlog/LogRatesPanel.cpp"},
         [](World& w, Kept& kept) -> std::vector<wxWindow*> {
             auto setup = std::make_shared<LoggingSetup>();
             kept.push_back(keep(setup));
             return {new InternalLoggingSetupDialog(w.owner, setup->binding())};
         }},
        {"the PC log export and the log map builder",
         {"app/gui/pclog/PcLoggingExportDialog.cpp", "app/gui/pclog/LogMapBuilderDialog.cpp"},
         [](World& w, Kept&) -> std::vector<wxWindow*> {
             // This dialog is opened from the path of the log that World wrote, which is why the
             // test stops early when that file could not be written.
             return {vorn::PCLoggingExportDialog::showFor(w.logPath),
                     new vorn::LogMapBuilderDialog(w.owner, w.lambda.logMap, w.calibration.get())};
         }},
        {"a log view's options, lanes, channels and palette",
         {"logdata/config/gui/LogViewOptionsPanel.cpp", "logdata/view/gui/LogLaneConfigPanel.cpp",
          "logdata/config/gui/ChannelSelectionDialog.cpp", "logdata/config/gui/PaletteDialog.cpp"},
         [](World& w, Kept& kept) -> std::vector<wxWindow*> {
             // The view goes once the panels over it have gone, and before
             // the window it draws in.
             struct ShownView {
                 wxFrame* holder = nullptr;
                 std::unique_ptr<yev::LogViewImpl> view;
                 ~ShownView() {
                     view.reset();
                     holder->Destroy();
                 }
             };
             auto shown = std::make_shared<ShownView>();
             shown->holder = w.holding([&](wxWindow* p) {
                 auto* host = new wxPanel(p);
                 shown->view = std::make_unique<yev::LogViewImpl>(host);
                 return host;
             });
             // This frame is not among the returned windows, so the test will neither show nor
             // destroy it. It is shown here, and ShownView destroys it when kept is emptied, after
             // the panels that refer to the view.
             shown->holder->Show();
             kept.push_back(keep(shown));
             yev::LogViewImpl* view = shown->view.get();
             return {w.holding([&](wxWindow* p) { return new yev::LogViewOptionsPanel(p, *view); }),
                     w.holding([&](wxWindow* p) { return new yev::LogLaneConfigPanel(p, view); }),
                     new yev::ChannelSelectionDialog(w.owner, &w.logContext, yev::ChannelSelectionDialog::MultipleSelection),
                     new yev::PaletteDialog(w.owner, w.logContext.palette())};
         }},
    };
    return cases;
}

// Callers of ensure that open no window: the keys every start-up declares
// and registers, and the command table, whose commands' pages
// HelpCommandsPath checks against the program's menus.
const std::map<std::string, const char*>& callersWithoutWindows() {
    // Only the keys are compared with the scan; the texts tell a reader why the file is excused.
    // Nothing checks that an entry here still calls ensure, unlike the files listed in the window
    // cases.
    static const std::map<std::string, const char*> callers = {
        {"app/core/StartUpHooks.cpp", "the help keys every start-up declares"},
        {"app/base/core/HelpKeys.cpp", "the help keys registered for the script types and the views"},
        {"app/core/AppActions.cpp", "the command table (HelpCommandsPath)"},
    };
    return callers;
}

// The sources outside the tests that put an id into the help table.
std::vector<std::string> ensureCallers() {
    const fs::path root(CALVIX_SOURCE_DIR);
    // The scan works on plain text and looks for a call made with a dot, such as
    // instance().ensure(, so a call through an arrow does not count.
    const std::regex call(R"(\.ensure\()");
    std::vector<std::string> callers;
    // Each folder named here must exist under the source root, because the directory iterator
    // throws when it cannot open its start folder. A new top-level source folder has to be added
    // to be scanned.
    for (const char* top : {"app", "framework", "ecu", "logdata", "store", "tools"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
            // The generic form uses forward slashes on every platform, so the result can be
            // compared with the paths written in the tables above.
            const std::string relative = fs::relative(path, root).generic_string();
            // A tests folder is skipped at any depth below a top folder. The second condition is a
            // prefix test: rfind with position 0 can match only at the start, so it leaves out the
            // help table's own header and source.
            if (relative.find("/tests/") != std::string::npos || relative.rfind("framework/gui/shell/HelpIds.", 0) == 0)
                continue;
            const std::string text = readFile(path);
            // Requiring the name HelpIds as well keeps out files that call an ensure method of
            // some other class.
            if (text.find("HelpIds") != std::string::npos && std::regex_search(text, call)) callers.push_back(relative);
        }
    }
    return callers;
}

class HelpItems : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The id groups of the help pages are the registered key groups,
        // as the help writer has them.
        vorn::registerHelpKeys();
    }
};

TEST(HelpItemsCallers, EverySourceThatGivesHelpIdsIsAWindowOpenedHere) {
    std::set<std::string> covered;
    for (const WindowCase& c : windowCases())
        for (const char* source : c.sources) covered.insert(source);
    const std::vector<std::string> callers = ensureCallers();
    // Each covered file must itself be a caller, so a correct scan finds at least as many callers
    // as covered files. An empty or wrong source folder would let the next loop pass with nothing
    // to check; here it fails and the folder is named.
    EXPECT_GE(callers.size(), covered.size()) << "the sources are read from " << CALVIX_SOURCE_DIR;
    for (const std::string& caller : callers)
        EXPECT_TRUE(covered.count(caller) || callersWithoutWindows().count(caller))
            << caller << " gives help ids: open its window in windowCases()";
    // The reverse direction keeps the table current: a listed file that has lost its ensure call,
    // or has been moved or renamed, is reported.
    for (const std::string& source : covered)
        EXPECT_TRUE(std::find(callers.begin(), callers.end(), source) != callers.end())
            << source << " gives no help ids any more: take it out of windowCases()";
}

// A box that a window's opening asks (none should) is noted and closed, so
// that the walk goes on.
class BoxesAsked : public wxTimer {
public:
    // Opening a window that asks something blocks inside ShowModal, but the modal loop still
    // delivers timer events. The tick every 100 ms can therefore end the box while the opening
    // code waits for its answer.
    BoxesAsked() { Start(100); }
    void Notify() override {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxDialog*>(window); box && box->IsModal()) {
                asked.push_back(box->GetTitle().utf8_string() + ": " + box->GetLabel().utf8_string());
                box->EndModal(wxID_CANCEL);
            }
    }
    std::vector<std::string> asked;
};

TEST_F(HelpItems, EveryHelpIdTheProgramsWindowsGiveHasItsItemInTheInstalledHelp) {
    // Without the installed help each id would be reported as missing, so its absence stops the
    // test here with the folder's path.
    ASSERT_TRUE(fs::exists(fs::path(CALVIX_HELP_FOLDER) / "ids" / "index.html")) << CALVIX_HELP_FOLDER;
    World world;
    // Declared after World, the timer is destroyed first and no longer ticks while World takes its
    // windows down.
    BoxesAsked boxes;
    ASSERT_TRUE(world.written) << "the PC log for the export is written";
    for (const WindowCase& c : windowCases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<void>> kept;
        // The table keeps what start-up and earlier cases put into it, so the snapshot separates
        // this case's additions from those.
        const std::set<std::string> before = tableIds();
        std::vector<wxWindow*> windows = c.open(world, kept);
        // The weak references turn null when their windows are deleted, which lets the end of the
        // loop see that the windows have really gone. The plain pointers cannot tell.
        std::vector<wxWeakRef<wxWindow>> alive;
        for (wxWindow* window : windows) {
            ASSERT_NE(window, nullptr);
            alive.emplace_back(window);
            window->Show();
        }
        EXPECT_TRUE(runLoopUntil([&] {
            for (wxWindow* window : windows)
                if (!window->IsShownOnScreen()) return false;
            return true;
        }));
        std::map<std::string, std::string> given;
        for (wxWindow* window : windows) collectGiven(window, given);
        // An id may enter the table although no walked window answers it. If the table held A
        // before and now holds A, B and C, and a window answers B, then C is added with the note
        // "no window" and needs its item as well.
        for (const std::string& id : tableIds())
            if (!before.count(id) && !given.count(id)) given[id] = "no window";
        // A case that gave no ids would otherwise pass with nothing looked up.
        EXPECT_FALSE(given.empty()) << "the windows give help ids";
        for (const std::string& box : boxes.asked) ADD_FAILURE() << "opening them asked: " << box;
        // Cleared for each case, so that a box is reported once.
        boxes.asked.clear();
        std::vector<std::string> missing;
        for (const auto& [id, shown] : given)
            if (!hasItem(id)) missing.push_back("\"" + id + "\" (" + shown + ")");
        std::string list;
        for (const std::string& line : missing) list += "\n  " + line;
        EXPECT_TRUE(missing.empty()) << missing.size() << " of " << given.size()
                                     << " help ids have no item in the installed help:" << list;
        // Destroy on a top-level window only queues it; the deletion happens when the event loop
        // next runs idle. The loop is therefore run until each weak reference is null.
        for (wxWindow* window : windows) window->Destroy();
        EXPECT_TRUE(runLoopUntil([&] {
            for (const wxWeakRef<wxWindow>& window : alive)
                if (window) return false;
            return true;
        }));
        // The windows hold references to these objects, so they are released only after the wait
        // above. Releasing them earlier would leave a window that is still alive with a dangling
        // reference.
        kept.clear();
    }
}

}  // namespace

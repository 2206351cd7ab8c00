// An engineer's work page, end to end, on the program's own start-up: the
// engineer installs a definition, connects to the simulated ECU through the
// real comms engine and reads its calibration; puts a number gauge, a bar
// gauge, a tacho and a scope for the channel the simulator sweeps on the
// page, a dial on a scalar and a check box on an option; scripts the box and
// a button through the script editor; builds a sequence through the
// step-kind picker and runs it; drives the program from a second process
// (tools/automate over the automation socket) and from a replayed control
// surface linked through Configure > Linked Controllers...; and starts the
// program again to find the page as it left it. Every expected value is
// read from the simulated ECU's own memory, never from the program.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own; the child writes its checks by step number.

#include "app/base/automation/AutomationClient.h"
#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/controllers/ControllerManager.h"
#include "app/base/controllers/MidiBackend.h"
#include "app/base/controllers/MidiController.h"
#include "app/base/conversion/DifferenceModels.h"
#include "app/base/core/StartUpServices.h"
#include "app/base/instruments/ScopeTrace.h"
#include "app/base/scripting/ScriptTrust.h"
#include "app/base/sequencer/SeqFlowItems.h"
#include "app/base/sequencer/SeqObjectItems.h"
#include "app/base/session/Session.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/core/WizardLibrary.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/controllers/LinkToControllerDialog.h"
#include "app/gui/controllers/LinkedControllersDialog.h"
#include "app/gui/controls/ButtonView.h"
#include "app/gui/controls/CheckableViews.h"
#include "app/gui/controls/PotView.h"
#include "app/gui/controls/ScopePanel.h"
#include "app/gui/conversion/CalAspectDialog.h"
#include "app/gui/conversion/ComparePanel.h"
#include "app/gui/instruments/BarView.h"
#include "app/gui/instruments/NumberView.h"
#include "app/gui/instruments/Scope.h"
#include "app/gui/instruments/TachoView.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/layouts/FileBrowserPanel.h"
#include "app/gui/layouts/LayoutFileBrowser.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/scripting/JSErrorDialog.h"
#include "app/gui/scripting/JsMessageDialog.h"
#include "app/gui/scripting/ScriptCodeEditor.h"
#include "app/gui/scripting/ScriptEditorFrame.h"
#include "app/gui/sequencer/SeqDialogs.h"
#include "app/gui/sequencer/SequencerView.h"
#include "app/gui/wizards/UserWizardConfigDialog.h"
#include "app/gui/wizards/UserWizardEditor.h"
#include "app/gui/wizards/UserWizardManagerDialog.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ItemSelectorStrip.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/LogTextView.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::addButton;
using program_runs::addPickedView;
using program_runs::addPrompted;
using program_runs::addSequencerStep;
using program_runs::chooseInContextMenu;
using program_runs::chooseMenu;
using program_runs::chooseSimulatorPort;
using program_runs::clickCentre;
using program_runs::clickOn;
using program_runs::connectSimulator;
using program_runs::connectThroughWarning;
using program_runs::expect;
using program_runs::findChild;
using program_runs::mainFrame;
using program_runs::menuEntry;
using program_runs::note;
using program_runs::PromptAnswers;
using program_runs::runTransaction;
using program_runs::simulatedValue;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;

using Checks = program_runs::RunChecks;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
// The test switch that gives the program a replayed control surface.
constexpr const char* kReplayVariable = "CALVIX_MIDI_REPLAY";
// Where the parent wrote version B of the definition.
constexpr const char* kVersionBVariable = "CALVIX_ENGINEER_VERSION_B";

// Where the fixture's scalar lies: in the calibration region, beside the
// option Idle Mode and before the fuel map.
constexpr uint32_t kIdleTargetAt = 0x1002;

// The path's definition: the example's (a 16 x 12 Fuel map over the axis
// channels RPM and Load, the option Idle Mode, the channel Lambda, which the
// simulator sweeps) with a scalar of its own, Idle Target.
// Version B of it, the one the calibration is converted to: a breakpoint
// (750) added to the map's RPM axis, the scalar renamed Idle Speed with its
// old name kept.
constexpr double kAddedBreakpoint = 750.0;

vorn::RefCountedGuardedPtr<vorncom::Vyn> pathDefinition(bool versionB = false) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn = program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
    vyn->setName(String(L"ENGINEER"));
    auto* target = static_cast<vorncom::Option*>(vyn->options().append(std::make_unique<vorncom::Option>(
        vyn.get(), String(versionB ? L"Idle Speed" : L"Idle Target"), vorncom::EcuDataRef{kIdleTargetAt, 2, 0})));
    target->setLimits(vorncom::Var(0.0), vorncom::Var(2000.0));
    if (versionB) {
        vyn->setVersion(String(L"02.00"));
        target->setAliases({String(L"Idle Target")});
        for (int i = 0; i < vyn->maps().count(); ++i)
            if (auto* map = static_cast<vorncom::Map*>(vyn->maps().at(i)); map->name() == String(L"Fuel")) {
                std::vector<vorncom::Var> points{vorncom::Var(500.0), vorncom::Var(kAddedBreakpoint)};
                for (double rpm = 1000.0; rpm <= 8000.0; rpm += 500.0) points.emplace_back(rpm);
                map->xAxis().setCount(int(points.size()));
                map->xAxis().setBreakpoints(std::move(points));
            }
    }
    vyn->finishLoad();
    return vyn;
}

vorncom::EcuIdentity pathIdentity(bool versionB = false) {
    return vorncom::definitionIdentity(pathDefinition(versionB).get());
}

// A step's start, with the run's seconds so far in the checks: the path has
// a time budget, and the note shows where it goes.
std::chrono::steady_clock::time_point& runStarted() {
    static auto started = std::chrono::steady_clock::now();
    return started;
}


void stepStarts(int n) {
    const auto started = runStarted();
    Checks::instance().step(n);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    note("step " + std::to_string(n) + " starts at " + std::to_string(int(seconds * 10) / 10.0).substr(0, 5) + " s");
}

// ---- what the simulated ECU holds ----

vorncom::MetaObject* objectNamed(AppMainFrame* frame, const wchar_t* name) {
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    return ecu && ecu->vyn() ? ecu->vyn()->findObjectByName(String(name)) : nullptr;
}

// The real value the simulated ECU's memory holds for an object.
double simulatorReal(AppMainFrame* frame, vorncom::MetaObject& object, const vorncom::SiteIndex& site = vorncom::SiteIndex::empty()) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    if (!sim || !ecu) return std::nan("");
    vorncom::EcuDataRef ref = object.fullDataRef(ecu);
    if (site.count() > 0) ref = object.dataRef(site, ecu);
    const std::vector<uint8_t> bytes = sim->image().readRange(ref);
    if (bytes.empty()) return std::nan("");
    return object.rawToReal(object.fromEcuRaw(vorncom::EcuRaw::fromBytes(bytes.data(), int(bytes.size()))), site, ecu)
        .toDouble();
}

// The raw value the simulated ECU's memory holds for an object.
double simulatorRaw(AppMainFrame* frame, const vorncom::MetaObject& object) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    if (!sim || !ecu) return std::nan("");
    const std::vector<uint8_t> bytes = sim->image().readRange(object.fullDataRef(ecu));
    return bytes.empty() ? std::nan("")
                         : object.fromEcuRaw(vorncom::EcuRaw::fromBytes(bytes.data(), int(bytes.size()))).toDouble();
}

// Changes an object in the simulated ECU's memory alone, as the ECU's own
// software (or the simulator's window) would.
void setSimulatorRaw(AppMainFrame* frame, const vorncom::MetaObject& object, double raw) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    if (!sim || !ecu) return;
    const vorncom::EcuDataRef ref = object.fullDataRef(ecu);
    const vorncom::EcuRaw bytes =
        object.toEcuRaw(vorncom::Var::fromPayload(vorncom::unsignedTypeOfSize(int(ref.size)), uint64_t(raw)));
    if (bytes.length() < int(ref.size)) return;
    sim->image().writeRange(ref, bytes.data());
}

double sessionReal(AppMainFrame* frame, vorncom::MetaObject& object, const vorncom::SiteIndex& site = vorncom::SiteIndex::empty()) {
    vorncom::Var out;
    object.getReal(out, site, nullptr, frame->ecuMediator()->calibration());
    return out.toDouble();
}

std::string number(double value) { return std::to_string(value); }

// ---- the screen ----

int colourDistance(const wxColour& a, const wxColour& b) {
    return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue());
}

// How many pixels of two pictures of one window differ clearly; -1 when
// their sizes differ.
int differingPixels(const wxImage& a, const wxImage& b) {
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return -1;
    int n = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            n += std::abs(a.GetRed(x, y) - b.GetRed(x, y)) + std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) +
                     std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) > 90;
    return n;
}

// The pixels of a window that stand out from the colour at its right
// edge's middle: the ink of its label or drawing.
int inkPixels(wxWindow* window) {
    vorn::testing_support::ScreenPixels shot(window);
    const wxSize size = window->GetSize();
    if (!shot.ok() || size.x < 8 || size.y < 8) return 0;
    const wxColour ground = shot.at(size.x - 3, size.y / 2);
    int ink = 0;
    for (int y = 2; y < size.y - 2; ++y)
        for (int x = 2; x < size.x - 2; ++x) ink += colourDistance(shot.at(x, y), ground) > 200;
    return ink;
}

// The answers of the run: the sequencer's step-kind picker is the step's.
class EngineerAnswers : public program_runs::PromptAnswers {
public:
    // While set, a step answers the layout browser itself; otherwise it is
    // cancelled, as a new user without a layout does.
    static bool& layoutBrowserDriven() {
        static bool driven = false;
        return driven;
    }

protected:
    bool drivenByStep(wxDialog* dialog) override {
        return dynamic_cast<vorn::SeqItemTypeDialog*>(dialog) || dynamic_cast<vorn::LinkToControllerDialog*>(dialog) ||
               dynamic_cast<vorn::UserWizardConfigDialog*>(dialog) ||
               (dynamic_cast<vorn::layouts::LayoutFileBrowser*>(dialog) && layoutBrowserDriven()) ||
               PromptAnswers::drivenByStep(dialog);
    }
    // A layout named on the command line is opened for this session, and
    // its scripts are not trusted: it comes from outside the user's folders.
    std::vector<int> answerTo(wxDialog* dialog, const std::string& text) override {
        if (text.find("Install Layout?") != std::string::npos) return {wxID_OPEN};
        if (text.find("This file contains scripts. Run them?") != std::string::npos) return {wxID_NO};
        return PromptAnswers::answerTo(dialog, text);
    }
};

// ---- the path ----

struct Page {
    vorncom::Parameter* swept = nullptr;
    vorncom::MetaObject* scalar = nullptr;
    vorncom::MetaObject* option = nullptr;
    vorncom::MetaObject* fuel = nullptr;
    vorn::NumberView* number = nullptr;
    vorn::BarView* bar = nullptr;
    vorn::TachoView* tacho = nullptr;
    vorn::ScopePanel* scope = nullptr;
    vorn::PotView* dial = nullptr;
    vorn::CheckBoxView* box = nullptr;
    vorn::ButtonView* button = nullptr;
    vorn::SequencerView* sequencer = nullptr;
};

// The commands this batch brings back, each where the engineer looks for it.
const std::vector<std::vector<std::string>> kBatchCommands = {
    {"View", "Channels", "Add Number Gauge..."}, {"View", "Channels", "Add Bar Gauge..."},
    {"View", "Channels", "Add Tacho..."},        {"View", "Channels", "Add Scope..."},
    {"View", "Other", "Add Dial..."},            {"View", "Other", "Add Check Box..."},
    {"View", "Other", "Add Button..."},          {"View", "Other", "Add Sequencer..."},
    {"Logging", "Read Internal Log..."},         {"File", "Compare Calibration..."},
    {"File", "Convert..."},                      {"File", "Build Conversion Template..."},
    {"Configure", "Linked Controllers..."},      {"Wizards", "Manage Wizards..."},
};

// 1. Installed, connected, read; the batch's commands are in the menus.
bool startAndRead(AppMainFrame* frame, Page& page) {
    stepStarts(1);
    if (!expect(program_runs::restoreMainWindow(frame, wxRect(0, 0, 1260, 1000)), "the main window gets the screen"))
        return false;
    const vorncom::EcuIdentity identity = pathIdentity();
    if (!program_runs::expectWithin(60s, [&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); },
        [&] { return std::string("the definition named on the command line is installed"); }))
        return false;
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return false;
    if (!expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "ECU > Read Calibration reads it"))
        return false;
    for (const std::vector<std::string>& path : kBatchCommands) {
        std::string named;
        for (const std::string& level : path) named += (named.empty() ? "" : " > ") + level;
        expect(menuEntry(frame, path) != nullptr, named + " is in the menus and enabled");
    }
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
    page.swept = vyn ? vyn->findChannelByName(String(L"Lambda")) : nullptr;
    page.scalar = objectNamed(frame, L"Idle Target");
    page.option = objectNamed(frame, L"Idle Mode");
    page.fuel = objectNamed(frame, L"Fuel");
    return expect(page.swept && page.scalar && page.option && page.fuel,
                  "the session's definition has the swept channel, the scalar, the option and the map");
}

// Where a value lies along the scope's plot height, in pixels from its top.
double scopeY(vorn::Scope& scope, const vorn::ScopeChannelInfo& channel, double value) {
    const ScopeTraceMapping m = scopeTraceMapping(
        {channel.minimumValue(), channel.maximumValue(), channel.percentHeight, channel.percentOffset},
        scope.amplitude(), scope.verticalOffset());
    const double h = scope.plotRect().height;
    return h - h * m.scale * (value + m.shift) - h * m.offsetFraction;
}

// All four instruments show the simulated ECU's value of the moment: the
// number's text is its text; the bar's fill edge, the needle's tip and the
// scope's newest column lie within a pixel of where that value goes.
bool instrumentsFollow(AppMainFrame* frame, Page& page, std::string& seen) {
    const vorncom::Var now = simulatedValue(frame, *page.swept);
    if (now.isUndefined()) return false;
    const double v = now.toDouble();
    String text;
    page.swept->realToText(text, now, vorncom::SiteIndex::empty(), 0, frame->ecuMediator()->calibration());
    const bool numberOk = !page.number->handler().isDirty() && page.number->drawnLive() &&
                          page.number->drawnValueText().StartsWith(text);
    const int length = page.bar->barRect().height;
    const double barPixels = std::abs(page.bar->axisSettings().position(page.bar->currentValue()) -
                                      page.bar->axisSettings().position(now)) * length;
    const bool barOk = !page.bar->handler().isDirty() && page.bar->drawnLive() && barPixels <= 1.0;
    vorn::TachoRenderer& r = page.tacho->renderer();
    const vorn::TachoMetrics m = r.metrics(page.tacho->canvas().drawSize().x, page.tacho->canvas().drawSize().y);
    const double angle = vorn::tachoValueAngle(r.style(), v, m.minimum, m.maximum);
    const double needle = std::hypot(r.drawn().needleTip.x - m.centerX, r.drawn().needleTip.y - m.centerY);
    const double tipPixels = std::abs(r.drawn().needleAngle - angle) * needle;
    const bool tachoOk = !page.tacho->handler().isDirty() && page.tacho->drawnLive() && tipPixels <= 1.0;
    vorn::Scope& scope = *page.scope->scope();
    bool scopeOk = false;
    double scopePixels = -1;
    if (!scope.rings().empty() && scope.currentIndex() < scope.rings()[0].size() && !scope.channels().empty()) {
        const vorn::ScopeBucket& newest = scope.rings()[0][scope.currentIndex()];
        scopePixels = std::abs(scopeY(scope, scope.channels()[0], newest.last) - scopeY(scope, scope.channels()[0], v));
        scopeOk = newest.hasData && scopePixels <= 1.0;
    }
    seen = "ECU " + text.utf8_string() + "; number " + page.number->drawnValueText().utf8_string() + ", bar " +
           number(barPixels) + " px off, needle " + number(tipPixels) + " px off, scope " + number(scopePixels) +
           " px off";
    return numberOk && barOk && tachoOk && scopeOk;
}

// The screenshot's pixels agree: the number gauge shows text, the bar's fill
// ends at its edge, the needle's tip is drawn, the scope's trace passes
// through its newest column.
void checkInstrumentPixels(AppMainFrame* frame, Page& page) {
    // The bar: fill below its edge, none above it.
    {
        vorn::testing_support::ScreenPixels shot(page.bar);
        const wxRect bar = page.bar->barRect();
        const int length = bar.height;
        const int to = int(page.bar->axisSettings().position(page.bar->currentValue()) * length);
        const int edge = bar.y + length - to;
        const wxColour inside = shot.at(bar.x + 2, std::min(bar.GetBottom() - 1, edge + 2));
        const wxColour outside = shot.at(bar.x + 2, std::max(bar.y + 1, edge - 3));
        expect(to > 3 && to < length - 3 && colourDistance(inside, outside) > 60,
               "the bar's fill ends at its edge on the screen: inside " + inside.GetAsString().utf8_string() +
                   ", outside " + outside.GetAsString().utf8_string());
    }
    // The tacho: the needle's colour along its line, short of its tip.
    {
        vorn::TachoRenderer& r = page.tacho->renderer();
        const agg::rgba8 c = r.drawn().needleColour;
        const auto drawnNeedle = [&] {
            vorn::testing_support::ScreenPixels shot(page.tacho);
            const vorn::TachoMetrics m = r.metrics(page.tacho->canvas().drawSize().x, page.tacho->canvas().drawSize().y);
            const wxPoint origin = page.tacho->canvas().window()->GetScreenPosition() - page.tacho->GetScreenPosition();
            int hits = 0;
            for (const double along : {0.5, 0.65, 0.8}) {
                const int x = origin.x + int(m.centerX + along * (r.drawn().needleTip.x - m.centerX));
                const int y = origin.y + int(m.centerY + along * (r.drawn().needleTip.y - m.centerY));
                bool near = false;
                for (int dy = -2; dy <= 2 && !near; ++dy)
                    for (int dx = -2; dx <= 2 && !near; ++dx)
                        near = colourDistance(shot.at(x + dx, y + dy), wxColour(c.r, c.g, c.b)) < 120;
                hits += near;
            }
            return hits == 3;
        };
        program_runs::expectWithin(10s, drawnNeedle,
        [&] { return std::string("the needle is drawn along its line to its tip"); });
    }
    // The scope: its trace colour in the columns just behind the cursor of
    // the picture on the screen, at the values those columns hold. On a busy
    // machine the picture stands some columns behind the newest sample, so
    // the columns are the last render's, read back while no render came
    // between; that the newest sample is the simulated ECU's value is the
    // instruments' own check.
    {
        vorn::Scope& scope = *page.scope->scope();
        const wxColour trace = vorn::gui::wx::toWxColour(scope.channels()[0].colour);
        std::string seen;
        const auto traced = [&] {
            const ScopeRect plot = scope.plotRect();
            const std::vector<vorn::ScopeBucket>& ring = scope.rings()[0];
            if (ring.empty() || plot.width <= 0) return false;
            const int renders = scope.renderCount();
            const uint32_t head = scope.renderedIndex();
            const wxImage picture = vorn::testing_support::ScreenPixels(&scope).image();
            if (!picture.IsOk() || scope.renderCount() != renders) return false;
            const int cursor = int(uint64_t(head) * uint64_t(plot.width) / ring.size());
            // The newest columns behind the cursor that hold samples: on a
            // busy machine the samples come further apart than a column's
            // time, and the trace joins them across the empty columns.
            int hits = 0, columns = 0;
            const vorn::ScopeChannelInfo& channel = scope.channels()[0];
            for (uint32_t at = head; at-- > 0 && columns < 4 && head - at < ring.size() / 4;) {
                if (!ring[at].hasData) continue;
                const int x = plot.x + int(uint64_t(at) * uint64_t(plot.width) / ring.size());
                if (x >= picture.GetWidth()) continue;
                ++columns;
                const int a = plot.y + int(std::lround(scopeY(scope, channel, ring[at].minimum)));
                const int b = plot.y + int(std::lround(scopeY(scope, channel, ring[at].maximum)));
                for (int py = std::max(0, std::min(a, b) - 1); py <= std::max(a, b) + 1 && py < picture.GetHeight(); ++py)
                    if (colourDistance(wxColour(picture.GetRed(x, py), picture.GetGreen(x, py), picture.GetBlue(x, py)),
                                       trace) < 90) {
                        ++hits;
                        break;
                    }
            }
            seen = "cursor at column " + std::to_string(cursor) + " of the picture, newest sample at bucket " +
                   std::to_string(scope.currentIndex()) + ", " + std::to_string(columns) +
                   " columns with samples behind it, traced " + std::to_string(hits);
            return columns >= 3 && hits == columns;
        };
        program_runs::expectWithin(10s, traced,
        [&] { return std::string("the scope's trace runs at the simulated value behind its cursor: " + seen); });
    }
    // The number: its text's colour appears in the middle of the gauge.
    {
        vorn::testing_support::ScreenPixels shot(page.number);
        const wxSize size = page.number->GetSize();
        const wxColour ground = vorn::GaugeView::toColour(page.number->bgColour);
        int drawn = 0;
        for (int y = size.y / 4; y < 3 * size.y / 4; ++y)
            for (int x = 2; x < size.x - 2; ++x) drawn += colourDistance(shot.at(x, y), ground) > 120;
        expect(drawn > 20, "the number gauge's text is drawn: " + std::to_string(drawn) + " pixels");
    }
}

// 2. The four instruments follow the swept channel, dim on a disconnect and
// recover on a connect.
void instruments(AppMainFrame* frame, Page& page) {
    stepStarts(2);
    page.number = addPickedView<vorn::NumberView>(frame, page.swept, {"View", "Channels", "Add Number Gauge..."});
    page.bar = addPickedView<vorn::BarView>(frame, page.swept, {"View", "Channels", "Add Bar Gauge..."});
    page.tacho = addPickedView<vorn::TachoView>(frame, page.swept, {"View", "Channels", "Add Tacho..."});
    page.scope = addPickedView<vorn::ScopePanel>(frame, page.swept, {"View", "Channels", "Add Scope..."});
    if (!page.number || !page.bar || !page.tacho || !page.scope) return;
    // The instruments' scales over the sweep, as the engineer sets them.
    page.bar->axisSettings().setMinimum(0.0);
    page.bar->axisSettings().setMaximum(60.0);
    page.tacho->renderer().setMinimum(vorncom::Var(0.0));
    page.tacho->renderer().setMaximum(vorncom::Var(60.0));
    // A sine from 5 to 55, a step of 1 each 150 ms: a period of 7.5 s, held
    // for a frame's lag between steps.
    if (!expect(program_runs::driveSine(*page.swept, 5.0, 55.0, 1.0, 150.0), "the simulator sweeps Lambda")) return;
    std::string seen;
    program_runs::expectWithin(20s, [&] { return simulatedValue(frame, *page.swept).toDouble() > 4.0; },
        [&] { return std::string("the sweep starts"); });
    if (!program_runs::expectWithin(30s, [&] { return instrumentsFollow(frame, page, seen); },
        [&] { return std::string("the four instruments show the swept value at a first moment: " + seen); }))
        return;
    const double first = simulatedValue(frame, *page.swept).toDouble();
    note("first moment: " + seen);
    // A second moment, well along the sweep.
    program_runs::expectWithin(30s, [&] { return std::abs(simulatedValue(frame, *page.swept).toDouble() - first) > 15; },
        [&] { return std::string("the sweep moves on"); });
    program_runs::expectWithin(30s, [&] { return instrumentsFollow(frame, page, seen); },
        [&] { return std::string("the four instruments show the swept value at a second moment: " + seen); });
    note("second moment: " + seen);
    checkInstrumentPixels(frame, page);
    expect(program_runs::saveScreenshot(frame, "engineer-2-instruments.png"), "the screenshot is saved");

    expect(chooseMenu(frame, "ECU", "Disconnect"), "ECU > Disconnect is there");
    program_runs::expectWithin(30s, [&] { return !page.number->drawnLive() && !page.bar->drawnLive() && !page.tacho->drawnLive(); },
        [&] { return std::string("the gauges dim when the link drops"); });
    if (!connectThroughWarning(frame)) return;
    program_runs::expectWithin(30s, [&] { return instrumentsFollow(frame, page, seen); },
        [&] { return std::string("the instruments follow again after Connect: " + seen); });
}

// 3. A dial on the scalar: its drag writes the ECU, the ECU's change moves it.
void dial(AppMainFrame* frame, Page& page) {
    stepStarts(3);
    expect(chooseMenu(frame, {"View", "Other", "Add Dial..."}), "View > Other > Add Dial... is there");
    if (!program_runs::expectWithin(20s, [&] { return (page.dial = findChild<vorn::PotView>(frame)) && page.dial->IsShownOnScreen(); },
        [&] { return std::string("the dial shows on the work page"); }))
        return;
    page.dial->selector()->enterText(String(L"Idle Target"));
    if (!program_runs::expectWithin(10s, [&] { return page.dial->object() == page.scalar; },
        [&] { return std::string("the selector binds the dial to the scalar"); }))
        return;
    const double before = page.dial->value();
    program_runs::dragUp(page.dial->dial(), 30);
    program_runs::expectWithin(10s, [&] { return page.dial->value() > before; },
        [&] { return std::string("the drag turns the dial up"); });
    const double turned = page.dial->value();
    program_runs::expectWithin(20s, [&] { return std::abs(simulatorReal(frame, *page.scalar) - turned) < 0.5; },
        [&] { return std::string("the turn reaches the simulated ECU's memory: ECU " + number(simulatorReal(frame, *page.scalar)) +
               ", dial " + number(turned)); });
    const wxImage turnedPicture = vorn::testing_support::ScreenPixels(page.dial->dial()).image();
    setSimulatorRaw(frame, *page.scalar, 700);
    const double changed = simulatorReal(frame, *page.scalar);
    program_runs::expectWithin(30s, [&] { return std::abs(page.dial->value() - changed) < 1e-6; },
        [&] { return std::string("a change in the simulated ECU moves the dial: ECU " + number(changed) + ", dial " +
               number(page.dial->value())); });
    // The dial's arc is drawn at the new value.
    int moved = 0;
    program_runs::expectWithin(10s, [&] {
            moved = differingPixels(turnedPicture, vorn::testing_support::ScreenPixels(page.dial->dial()).image());
            return moved > 10;
        },
        [&] { return "the dial is drawn at the simulated ECU's value: " + std::to_string(moved) + " pixels changed"; });
}

// Opens the view's script editor from its context menu, types the script
// there and applies it with the editor's Apply.
bool editScript(vorn::AppView* view, vorn::IScriptable& scriptable, const std::string& text) {
    if (!expect(chooseInContextMenu(view, {"Edit Script..."}), "the view's menu has Edit Script...")) return false;
    jscript::ScriptEditorFrame* editor = nullptr;
    if (!program_runs::expectWithin(10s, [&] { return (editor = jscript::ScriptEditorFrame::existing(scriptable)) &&
                                          editor->IsShownOnScreen(); },
        [&] { return std::string("the script editor opens"); }))
        return false;
    const String typed = String::FromUTF8(text.c_str());
    editor->editor()->setText(typed);
    clickCentre(editor->applyButton());
    return program_runs::expectWithin(10s, [&] { return scriptable.script() == typed; },
        [&] { return std::string("Apply gives the view the script"); });
}

// 4. A check box on the option, scripted through its editor.
void checkBox(AppMainFrame* frame, Page& page) {
    stepStarts(4);
    page.box = addPrompted<vorn::CheckBoxView>(frame, "Add Check Box...", "Closed Loop");
    if (!page.box) return;
    setSimulatorRaw(frame, *page.option, 0);
    if (!editScript(page.box, *page.box,
                    "function onGetValue(checked) { return ecu.option('Idle Mode').getRaw() == 1; }\n"
                    "function onSetValue(checked) { ecu.option('Idle Mode').setRaw(checked ? 1 : 0); }\n"))
        return;
    program_runs::expectWithin(10s, [&] { return !page.box->isChecked(); },
        [&] { return std::string("the box shows the option off"); });
    const wxImage off = vorn::testing_support::ScreenPixels(page.box->control()).image();
    clickOn(page.box->control());
    program_runs::expectWithin(30s, [&] { return page.box->isChecked() && simulatorRaw(frame, *page.option) == 1; },
        [&] { return std::string("a click sets the option in the simulated ECU: raw " + number(simulatorRaw(frame, *page.option))); });
    int changed = 0;
    program_runs::expectWithin(10s, [&] {
            changed = differingPixels(off, vorn::testing_support::ScreenPixels(page.box->control()).image());
            return changed > 10;
        },
        [&] { return "the box is drawn ticked: " + std::to_string(changed) + " pixels changed"; });
    setSimulatorRaw(frame, *page.option, 0);
    program_runs::expectWithin(30s, [&] { return !page.box->isChecked(); },
        [&] { return std::string("the simulated ECU's change shows in the box"); });
    expect(page.box->control()->scriptErrorText().empty(),
           "the script ran without error: " + page.box->control()->scriptErrorText().utf8_string());
    expect(program_runs::saveScreenshot(frame, "engineer-4-scripted.png"), "the screenshot is saved");

    // An error typed on purpose: one row in the script error window, and the
    // program goes on.
    JSErrorDialog* errors = JSErrorDialog::existing();
    const int rowsBefore = errors ? errors->model()->count() : 0;
    editScript(page.box, *page.box,
               "function onGetValue(checked) { return noSuchThing.x; }\n"
               "function onSetValue(checked) { ecu.option('Idle Mode').setRaw(checked ? 1 : 0); }\n");
    // The window lists the failed handler and the script's own message.
    const auto rowsSay = [&](const char* text) {
        if (!errors) return false;
        for (int row = rowsBefore; row < errors->model()->count(); ++row)
            if (errors->model()->items[size_t(row)].message.utf8_string().find(text) != std::string::npos) return true;
        return false;
    };
    program_runs::expectWithin(
        30s,
        [&] {
            errors = JSErrorDialog::existing();
            return rowsSay("Error in onGetValue function") && rowsSay("noSuchThing");
        },
        [&] {
            std::string rows;
            for (int row = rowsBefore; errors && row < errors->model()->count(); ++row)
                rows += errors->model()->items[size_t(row)].message.utf8_string() + " / ";
            return "the script's error is listed in the script error window, its handler and its message: " + rows;
        });
    expect(errors && errors->IsShown(), "the script error window shows");
    const int rowsAfter = errors ? errors->model()->count() : 0;
    // The mended script shows the option as the ECU holds it, and a click
    // writes it again.
    setSimulatorRaw(frame, *page.option, 1);
    editScript(page.box, *page.box,
               "function onGetValue(checked) { return ecu.option('Idle Mode').getRaw() == 1; }\n"
               "function onSetValue(checked) { ecu.option('Idle Mode').setRaw(checked ? 1 : 0); }\n");
    // The ECU's 1 comes back through the comms: a click before the box shows
    // it would set the box, and write 1.
    program_runs::expectWithin(30s, [&] { return page.box->isChecked(); },
                               [] { return std::string("the mended script's box shows the ECU's option set"); });
    // The error window stands where it opened; where it covers the box the
    // engineer moves it aside first.
    if (errors && errors->IsShown()) {
        const wxRect box = page.box->control()->GetScreenRect();
        const wxRect window = errors->GetScreenRect();
        if (window.Intersects(box)) {
            const int x = box.GetRight() + 20;
            errors->Move(x, window.y);
            program_runs::expectWithin(10s, [&] { return !errors->GetScreenRect().Intersects(box); },
                [] { return std::string("the script error window moves aside"); });
        }
    }
    clickOn(page.box->control());
    program_runs::expectWithin(30s, [&] { return !page.box->isChecked() && simulatorRaw(frame, *page.option) == 0; },
        [&] { return std::string("the program goes on: the mended script's box writes the option again: raw " +
               number(simulatorRaw(frame, *page.option))); });
    expect(errors && errors->model()->count() == rowsAfter, "and adds no error");
    if (errors) errors->Hide();
}

// 5. A button's script writes a map site, waits for the write and prints.
void button(AppMainFrame* frame, Page& page) {
    stepStarts(5);
    page.button = addButton<vorn::ButtonView>(frame, "Write Fuel");
    if (!page.button) return;
    const vorncom::SiteIndex site{3u, 2u};
    const double before = sessionReal(frame, *page.fuel, site);
    const double target = std::round(before) + 12.5;
    const std::string value = number(target);
    if (!editScript(page.button, *page.button->button(),
                    "function onClick() {\n"
                    "  ecu.map('Fuel').setReal(" + value + ", [3, 2]);\n"
                    "  ecu.waitForWritesDone();\n"
                    "  print('Fuel written: ' + ecu.map('Fuel').getReal([3, 2]));\n"
                    "}\n"))
        return;
    clickOn(page.button->button());
    JsMessageDialog* output = nullptr;
    program_runs::expectWithin(30s, [&] {
               output = JsMessageDialog::instance();
               return output && output->IsShown() && output->edit()->GetValue().Contains("Fuel written: ");
           },
        [&] { return std::string("the print window shows the script's line: " +
               (output ? output->edit()->GetValue().utf8_string() : std::string("none")) + ", script error: " +
               page.button->button()->scriptErrorText().utf8_string()); });
    expect(std::abs(sessionReal(frame, *page.fuel, site) - target) < 1e-6,
           "the calibration holds the written site: " + number(sessionReal(frame, *page.fuel, site)));
    program_runs::expectWithin(30s, [&] { return std::abs(simulatorReal(frame, *page.fuel, site) - target) < 1e-6; },
        [&] { return std::string("the simulated ECU holds the written site: " + number(simulatorReal(frame, *page.fuel, site))); });
    if (output) output->Hide();
    expect(chooseMenu(frame, "Edit", "Undo"), "Edit > Undo is there");
    program_runs::expectWithin(20s, [&] { return std::abs(sessionReal(frame, *page.fuel, site) - before) < 1e-6; },
        [&] { return std::string("one Undo takes the script's write back: " + number(sessionReal(frame, *page.fuel, site))); });
    program_runs::expectWithin(30s, [&] { return std::abs(simulatorReal(frame, *page.fuel, site) - before) < 1e-6; },
        [&] { return std::string("and the simulated ECU has it back: " + number(simulatorReal(frame, *page.fuel, site))); });
}

// One tick of a driver's click: the pointer is moved to the point first,
// and the button pressed once it is there, again every tenth tick should a
// click be lost.
void pointAndClick(const wxPoint& at, int& ticks) {
    if (wxGetMousePosition() != at) {
        wxUIActionSimulator().MouseMove(at);
        ticks = 0;
        return;
    }
    if (ticks++ % 10 == 0) wxUIActionSimulator().MouseClick();
}

// A prompt for a name answered with the text typed, as a step of a driver
// of such prompts; the step waits while the earlier prompt is still there.
// Prompts are told apart by references that a gone prompt clears, never by
// address: the next prompt may be made where the last one was.
using NamePrompt = vorn::testing_support::ModalDriver<vorn::gui::wx::CustomDialog>;
using Answered = std::vector<wxWeakRef<vorn::gui::wx::CustomDialog>>;
NamePrompt::Step typeName(const char* text, Answered& answered) {
    auto mine = std::make_shared<wxWeakRef<vorn::gui::wx::CustomDialog>>();
    auto taken = std::make_shared<bool>(false);
    auto ticks = std::make_shared<int>(0);
    return [text, &answered, mine, taken, ticks](vorn::gui::wx::CustomDialog* d) {
        // The prompt this step answered has gone: the next step's turn.
        if (*taken && d != mine->get()) return;
        NamePrompt::stayOnThisStep();
        auto* edit = findChild<vorn::gui::wx::TextEdit>(d);
        const bool earlier = std::any_of(answered.begin(), answered.end(),
                                         [d](const wxWeakRef<vorn::gui::wx::CustomDialog>& a) { return a.get() == d; });
        if (!edit || (!*taken && earlier)) return;
        if (!*taken) {
            *taken = true;
            *mine = d;
            answered.emplace_back(d);
            edit->ChangeValue(text);
        }
        wxWindow* ok = d->FindWindow(wxID_OK);
        if (!ok || !ok->IsShownOnScreen()) return;
        // The point taken once the prompt is where it stays on the screen.
        const std::optional<wxRect> r = vorn::testing_support::screenRectNow(ok);
        if (!r) return;
        pointAndClick(wxPoint(r->x + r->width / 2, r->y + r->height / 2), *ticks);
    };
}

// A step of a modal dialog's driver that clicks a control of it until the
// click's effect is seen: the pointer is moved there first and the button
// pressed once it is there, again now and then should a click be lost. It
// clicks nothing while a box it opened is still up.
template <class D>
typename vorn::testing_support::ModalDriver<D>::Step clickUntil(std::function<wxWindow*(D*)> control, std::function<bool(D*)> done) {
    auto ticks = std::make_shared<int>(0);
    return [=](D* d) {
        using Driver = vorn::testing_support::ModalDriver<D>;
        if (done(d)) return;
        Driver::stayOnThisStep();
        wxWindow* target = control(d);
        if (!target || !target->IsShownOnScreen() || NamePrompt::running()) return;
        const std::optional<wxRect> r = vorn::testing_support::screenRectNow(target);
        if (!r) return;
        pointAndClick(wxPoint(r->x + std::min(10, r->width / 2), r->y + r->height / 2), *ticks);
    };
}

constexpr const char* kLayoutName = "Engineer Work";

// Layout > Save Layout..., into the user's layouts under the path's name.
void saveLayoutAs(AppMainFrame* frame) {
    using Browser = vorn::testing_support::ModalDriver<vorn::layouts::LayoutFileBrowser>;
    Browser driver({[](vorn::layouts::LayoutFileBrowser* b) { b->fileBrowser()->setName(String(kLayoutName)); },
                    clickUntil<vorn::layouts::LayoutFileBrowser>([](vorn::layouts::LayoutFileBrowser* b) { return b->acceptButton(); },
                                                                 [](vorn::layouts::LayoutFileBrowser*) { return false; })});
    EngineerAnswers::layoutBrowserDriven() = true;
    expect(chooseMenu(frame, "Layout", "Save Layout..."), "Layout > Save Layout... is there");
    program_runs::expectWithin(30s, [&] { return !Browser::running() && !frame->layoutFileName().empty() &&
                                                 vorn::fileExists(frame->layoutFileName()); },
                               [&] { return "the layout is saved: " + frame->layoutFileName().utf8_string(); });
    EngineerAnswers::layoutBrowserDriven() = false;
    note("layout " + frame->layoutFileName().utf8_string());
}

constexpr const char* kWizardTitle = "Idle Check";
// The wizard's script: Next is refused, with a printed line, until the box
// on its first step is ticked; the step linkage is the script's.
constexpr const char* kWizardScript =
    "wizard.setEnableNext(true);\n"
    "wizard.on('next', function () {\n"
    "  var box = wizard.findViewByTitle('Ready');\n"
    "  if (!box || !box.checked) { print('Next refused: tick Ready first'); wizard.vetoEvent(); return; }\n"
    "  wizard.gotoStep('done');\n"
    "});\n";

// 7. Wizards > Manage Wizards...: Add Wizard names it and its two steps in
// the properties dialog; its editor puts a check box on the first step and
// gives it a script that vetoes Next until the box is ticked; run from the
// Wizards menu, Next is refused, then allowed, and Finish closes it.
void wizardStep(AppMainFrame* frame) {
    stepStarts(7);
    expect(chooseMenu(frame, {"Wizards", "Manage Wizards..."}), "Wizards > Manage Wizards... is there");
    vorn::UserWizardManagerDialog* manager = nullptr;
    if (!program_runs::expectWithin(10s, [&] { return (manager = program_runs::openDialog<vorn::UserWizardManagerDialog>()) &&
                                                      manager->IsShownOnScreen(); },
                                    [] { return std::string("the wizard manager shows"); }))
        return;
    vorn::UserWizardModel& library = frame->wizardLibrary().wizards();
    {
        using Config = vorn::testing_support::ModalDriver<vorn::UserWizardConfigDialog>;
        Answered answered;
        PromptAnswers::labelPromptDriven() = true;
        NamePrompt names({typeName("Check", answered), typeName("Done", answered)});
        // Each step clicks until what the click does is seen: the steps of a
        // dialog are run again from the first should it stay open.
        using W = vorn::UserWizardConfigDialog;
        bool opened = false;
        Config properties({[&opened](W* d) {
                               opened = true;
                               d->titleEdit->setText(String(kWizardTitle));
                           },
                           clickUntil<W>([](W* d) { return d->showInMenu; }, [](W* d) { return d->showInMenu->GetValue(); }),
                           clickUntil<W>([](W* d) { return d->showButtonStrip; },
                                         [](W* d) { return d->showButtonStrip->GetValue(); }),
                           [](W* d) {
                               d->buttonSelector->setSelectedValues({vorn::Variant(int32_t(wxID_FORWARD)),
                                                                     vorn::Variant(int32_t(wxID_OK)),
                                                                     vorn::Variant(int32_t(wxID_CANCEL))});
                           },
                           clickUntil<W>([](W* d) { return d->stepsEditor()->addButton(); },
                                         [](W* d) { return d->steps().count() >= 1; }),
                           clickUntil<W>([](W* d) { return d->stepsEditor()->addButton(); },
                                         [](W* d) { return d->steps().count() >= 2; }),
                           clickUntil<W>([](W* d) { return d->okButton; }, [](W*) { return false; })});
        // A click lost on a loaded machine is given again, as a user would.
        // The dialog is modal: the wait ends only once it has closed.
        for (int click = 0; click < 3 && !opened; ++click) {
            clickOn(manager->addWizardButton);
            runLoopUntil([&] { return opened; }, 5s);
        }
        expect(opened, "Add Wizard opens the wizard's properties");
        program_runs::expectWithin(30s, [&] { return library.findWizard("idle_check") && !Config::running(); },
                                   [&] {
                                       vorn::UserWizardConfigDialog* d = Config::running();
                                       std::string titles;
                                       for (const std::string& id : library.scriptIds()) titles += id + " ";
                                       return std::string("Add Wizard adds the wizard ") + kWizardTitle + ": properties " +
                                              (d ? "open, " + std::to_string(d->steps().count()) + " steps, in menu " +
                                                       std::to_string(d->showInMenu->GetValue()) + ", strip " +
                                                       std::to_string(d->showButtonStrip->GetValue())
                                                 : std::string("closed")) +
                                              ", prompts answered " + std::to_string(answered.size()) + ", wizards " + titles;
                                   });
        PromptAnswers::labelPromptDriven() = false;
    }
    vorn::UserWizardPtr made = library.findWizard("idle_check");
    if (!made) return;
    expect(made->steps.count() == 2 && made->steps.items[0].scriptId == "check" && made->steps.items[1].scriptId == "done",
           "the wizard has its two steps: " + std::to_string(made->steps.count()));
    vorn::UserWizardDialog* editing = nullptr;
    if (!program_runs::expectWithin(20s, [&] { return (editing = dynamic_cast<vorn::UserWizardDialog*>(made->editDialog.get())) &&
                                                      editing->IsShownOnScreen() && editing->ui().editor() &&
                                                      editing->ui().currentStepId() == "check"; },
                                    [&] {
                                        return "the new wizard opens in its editor at its first step: window " +
                                               std::string(made->editDialog ? "there" : "none") + ", " +
                                               (editing && editing->IsShownOnScreen() ? "shown" : "not shown") + ", editor " +
                                               (editing && editing->ui().editor() ? "yes" : "no") + ", step '" +
                                               (editing ? editing->ui().currentStepId() : std::string()) + "'";
                                    }))
        return;
    vorn::UserWizardEditor& editor = *editing->ui().editor();
    vorn::UserWizardPanel& panel = *editing->ui().panel();
    // The editor's Add View menu is the page's: a check box, its label typed.
    {
        Answered answered;
        PromptAnswers::labelPromptDriven() = true;
        NamePrompt label({typeName("Ready", answered)});
        vorn::gui::wx::MenuPopup menu;
        vorn::addAddViewMenuItems(panel, menu);
        expect(program_runs::chooseInMenu(menu, {"Check Box"}), "the editor's Add View menu has Check Box");
        runLoopUntil([] { return !NamePrompt::running(); }, 20s);
        PromptAnswers::labelPromptDriven() = false;
    }
    vorn::CheckBoxView* ready = nullptr;
    if (!program_runs::expectWithin(20s, [&] { return (ready = findChild<vorn::CheckBoxView>(&panel)) && ready->IsShownOnScreen(); },
                                    [] { return std::string("the check box shows on the wizard's first step"); }))
        return;
    // The wizard's script, through the editor's Edit Script.
    clickOn(editor.editScriptTool);
    jscript::ScriptEditorFrame* scriptEditor = nullptr;
    if (!program_runs::expectWithin(10s, [&] { return (scriptEditor = jscript::ScriptEditorFrame::existing(panel)) &&
                                                      scriptEditor->IsShownOnScreen(); },
                                    [] { return std::string("Edit Script opens the wizard's script"); }))
        return;
    scriptEditor->editor()->setText(String(kWizardScript));
    clickOn(scriptEditor->applyButton());
    program_runs::expectWithin(10s, [&] { return panel.script() == String(kWizardScript); },
                               [] { return std::string("Apply gives the wizard its script"); });
    scriptEditor->Close();
    clickOn(editor.saveTool);
    program_runs::expectWithin(10s, [&] { return !editor.modified() && made->layout; },
                               [] { return std::string("Save keeps the wizard's page"); });
    editing->Close();
    program_runs::expectWithin(10s, [&] { return !made->editDialog; }, [] { return std::string("the editor closes"); });
    manager->Close();

    // Run from the Wizards menu.
    if (!expect(chooseMenu(frame, {"Wizards", kWizardTitle}), std::string("Wizards > ") + kWizardTitle + " is there")) return;
    vorn::UserWizardDialog* running = nullptr;
    if (!program_runs::expectWithin(20s, [&] { return (running = dynamic_cast<vorn::UserWizardDialog*>(made->runDialog.get())) &&
                                                      running->IsShownOnScreen() && running->ui().currentStepId() == "check"; },
                                    [] { return std::string("the wizard runs at its first step"); }))
        return;
    vorn::UserWizardUI& ui = running->ui();
    vorn::CheckBoxView* box = findChild<vorn::CheckBoxView>(running);
    if (!expect(box != nullptr && !box->isChecked(), "the first step shows its check box, not ticked")) return;
    program_runs::expectWithin(10s, [&] { return box->control()->IsShownOnScreen() && ui.nextButton()->IsEnabled(); },
                               [] { return std::string("the box and an enabled Next show"); });
    const wxImage unticked = vorn::testing_support::ScreenPixels(box->control()).image();
    clickOn(ui.nextButton());
    JsMessageDialog* output = nullptr;
    program_runs::expectWithin(20s, [&] {
                                   output = JsMessageDialog::instance();
                                   return output && output->edit()->GetValue().Contains("Next refused");
                               },
                               [] { return std::string("the script refuses Next and says why"); });
    expect(ui.currentStepId() == "check", "Next is refused while the box is not ticked: at " + ui.currentStepId());
    if (output) output->Hide();
    clickOn(box->control());
    program_runs::expectWithin(10s, [&] { return box->isChecked(); }, [] { return std::string("a click ticks the box"); });
    int changed = 0;
    program_runs::expectWithin(10s, [&] {
                                   changed = differingPixels(unticked, vorn::testing_support::ScreenPixels(box->control()).image());
                                   return changed > 10;
                               },
                               [&] { return "the ticked box is drawn ticked: " + std::to_string(changed) + " pixels changed"; });
    clickOn(ui.nextButton());
    program_runs::expectWithin(20s, [&] { return ui.currentStepId() == "done"; },
                               [&] { return "Next is allowed once the box is ticked: at " + ui.currentStepId(); });
    program_runs::expectWithin(10s, [&] { return ui.finishButton()->IsShownOnScreen() && ui.finishButton()->IsEnabled() &&
                                                 inkPixels(ui.finishButton()) > 20; },
                               [&] { return "the last step shows Finish with its label: " + std::to_string(inkPixels(ui.finishButton())) +
                                            " ink pixels"; });
    expect(program_runs::saveScreenshot(running, "engineer-7-wizard.png"), "the screenshot is saved");
    clickOn(ui.finishButton());
    program_runs::expectWithin(10s, [&] { return !made->runDialog; }, [] { return std::string("Finish closes the wizard"); });
    saveLayoutAs(frame);
}

// The sequencer's reference to an object of the session, by name.
bool pickObject(vorn::SeqObjectValueItem& step, const wchar_t* name) {
    for (AbstractMetaObjectListModel* list : step.objectModels())
        if (vorncom::MetaObject* found = list->objectByName(String(name))) {
            step.setObjectReference(ModelIdMetaObject(metaObjectModelId(*list), found, MetaObjectRef::fromObject(found)));
            return true;
        }
    return false;
}

bool rowsShow(vorn::SequencerView& view, const std::vector<vorn::SeqItem*>& steps, int red, int green, int blue,
              std::string& seen) {
    seen.clear();
    bool all = true;
    for (vorn::SeqItem* step : steps) {
        const wxColour c = program_runs::sequencerStatusColour(view, step);
        seen += c.GetAsString().utf8_string() + " ";
        all = all && c.IsOk() && c.Red() == red && c.Green() == green && c.Blue() == blue;
    }
    return all;
}

// 6. A sequence of a Set, a Get, a Wait on the swept channel and a Script
// step; then the Wait made impossible.
void sequence(AppMainFrame* frame, Page& page) {
    stepStarts(6);
    expect(chooseMenu(frame, {"View", "Other", "Add Sequencer..."}), "View > Other > Add Sequencer... is there");
    if (!program_runs::expectWithin(20s, [&] { return (page.sequencer = findChild<vorn::SequencerView>(frame)) &&
                                          page.sequencer->IsShownOnScreen(); },
        [&] { return std::string("the sequencer shows on the work page"); }))
        return;
    vorn::SequencerView& view = *page.sequencer;
    for (const char* kind : {"SeqItemSetObjectValue", "SeqItemGetObjectValue", "SeqItemWaitObjectValue", "SeqItemScript"})
        addSequencerStep(view, kind);
    const std::vector<vorn::SeqItem*> steps = view.stepModel().allItems();
    if (!expect(steps.size() == 4, "four steps were added: " + std::to_string(steps.size()))) return;
    auto* set = dynamic_cast<vorn::SeqItemSetObjectValue*>(steps[0]);
    auto* get = dynamic_cast<vorn::SeqItemGetObjectValue*>(steps[1]);
    auto* wait = dynamic_cast<vorn::SeqItemWaitObjectValue*>(steps[2]);
    auto* script = dynamic_cast<vorn::SeqItemScript*>(steps[3]);
    if (!expect(set && get && wait && script, "the picker made the four kinds")) return;
    expect(pickObject(*set, L"Idle Target") && pickObject(*get, L"Idle Target") && pickObject(*wait, L"Lambda"),
           "the steps pick the scalar and the swept channel");
    set->setValueText(String("850"));
    get->setOutputVariable(String("target"));
    get->setOutputType(vorn::SeqObjectValueType::Real);
    wait->setValueType(vorn::SeqObjectValueType::Real);
    wait->setComparison1(vorn::SeqValueCheckMethod::GreaterThan);
    wait->setValue1(String("45"));
    wait->setComparison2(vorn::SeqValueCheckMethod::None);
    wait->setTimeout(20000);
    script->setScript(String("function run() { return sequencer.get('target') == 850; }\n"));

    clickCentre(view.runButton());
    program_runs::expectWithin(40s, [&] { return view.controller().runState() == vorn::SeqItemState::Passed; },
        [&] { return std::string("Run All passes the sequence: " + set->resultMessage().utf8_string() + " / " +
               get->resultMessage().utf8_string() + " / " + wait->resultMessage().utf8_string() + " / " +
               script->resultMessage().utf8_string()); });
    program_runs::expectWithin(30s, [&] { return std::abs(simulatorReal(frame, *page.scalar) - 850) < 1e-6; },
        [&] { return std::string("the Set step's value reaches the simulated ECU: " + number(simulatorReal(frame, *page.scalar))); });
    std::string seen;
    program_runs::expectWithin(10s, [&] { return rowsShow(view, steps, 51, 170, 51, seen); },
        [&] { return std::string("every row ends in the Passed colour: " + seen); });
    view.flushTrace();
    const std::string trace = view.traceWindow()->GetValue().utf8_string();
    for (vorn::SeqItem* step : steps)
        expect(trace.find(step->name().utf8_string()) != std::string::npos,
               "the trace lists " + step->name().utf8_string() + ": " + trace.substr(0, 400));
    expect(program_runs::saveScreenshot(frame, "engineer-6-sequence.png"), "the screenshot is saved");

    // The swept channel never reaches 100: the Wait times out.
    wait->setValue1(String("100"));
    wait->setTimeout(1500);
    clickCentre(view.runButton());
    program_runs::expectWithin(30s, [&] { return view.controller().runState() == vorn::SeqItemState::Failed; },
        [&] { return std::string("the second run fails"); });
    expect(wait->resultMessage() == String("Timeout"), "the Wait ends \"Timeout\": " + wait->resultMessage().utf8_string());
    program_runs::expectWithin(10s, [&] { return rowsShow(view, {wait}, 170, 51, 51, seen); },
        [&] { return std::string("the Wait's row is in the Failed colour: " + seen); });
}

// A turn of the surface's control 7: a word appended to the replayed input.
void turnControl(int value) {
    const std::string replay = program_runs::environment(kReplayVariable);
    char line[32];
    std::snprintf(line, sizeof line, "B0 07 %02X\n", value);
    std::ofstream(replay, std::ios::app) << line;
}

// The last message the program sent to the surface's output port.
uint32_t lastFeedback() {
    auto* replay = dynamic_cast<vorn::ReplayMidiBackend*>(&vorn::midiBackend());
    if (!replay || replay->countDevices() < 2) return 0;
    const auto& shorts = replay->port(1).shorts;
    return shorts.empty() ? 0 : shorts.back();
}

// 11. Configure > Linked Controllers... links the surface's control 7 to the
// scalar: its turns move the scalar in the simulated ECU and the dial, and
// the control is sent the position back.
void controller(AppMainFrame* frame, Page& page) {
    stepStarts(11);
    if (!page.dial || !page.scalar) return;
    expect(chooseMenu(frame, "Configure", "Linked Controllers..."), "Configure > Linked Controllers... is there");
    vorn::LinkedControllersDialog* links = nullptr;
    if (!program_runs::expectWithin(10s, [&] { return (links = vorn::openLinkedControllersDialog()) && links->IsShownOnScreen(); },
                                    [] { return std::string("the linked controllers window shows"); }))
        return;
    vorn::ControllerManager& manager = vorn::ControllerManager::instance();
    links->onAdd();
    VynObjectSelectDialog* picker = nullptr;
    if (!program_runs::expectWithin(10s, [&] { return (picker = links->picker()) && picker->IsShownOnScreen(); },
                                    [] { return std::string("Add opens the object picker"); }))
        return;
    picker->selectObject(page.scalar);
    if (wxWindow* ok = picker->okButton()) {
        // A raise is a request: the click waits until the server stacks the
        // picker on top where its OK is drawn now, and the pointer is there.
        picker->Raise();
        wxPoint at;
        runLoopUntil([&] {
            if (!vorn::testing_support::placedOnScreen(ok)) return false;
            const wxRect r = ok->GetScreenRect();
            at = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
            return vorn::testing_support::topWindowRectAt(at).Contains(picker->GetScreenRect());
        }, 30s);
        wxUIActionSimulator input;
        input.MouseMove(at);
        runLoopUntil([&] { return wxGetMousePosition() == at; }, 5s);
        input.MouseClick();
    }
    vorn::LinkToControllerDialog* link = nullptr;
    if (!program_runs::expectWithin(20s, [&] { return (link = program_runs::openDialog<vorn::LinkToControllerDialog>()) &&
                                                      link->IsShownOnScreen(); },
                                    [] { return std::string("the picked object opens the link dialog"); }))
        return;
    expect(link->target().object == page.scalar, "the link dialog links the scalar");
    // The surface chosen among the devices the dialog lists, control 7 as
    // its value.
    vorn::ControllerManager::DevicePtr knobs;
    for (const vorn::ControllerDeviceName& name : link->devices())
        if (name.type == vorn::ControllerDeviceType::Midi && name.dev == String("Knobs")) knobs = manager.device(name);
    if (!expect(knobs != nullptr, "the link dialog lists the replayed surface Knobs")) return;
    link->setDevice(knobs);
    link->setValueSignal({vorn::ControllerSignalType::CC, 0, 7, 0});
    if (wxWindow* ok = link->FindWindow(wxID_OK)) clickCentre(ok);
    const auto bound = [&] {
        auto entry = manager.devices().find({vorn::ControllerDeviceType::Midi, String("Knobs")});
        if (entry == manager.devices().end() || !entry->second.device) return false;
        auto link = entry->second.links.find({vorn::ControllerSignalType::CC, 0, 7, 0});
        return link != entry->second.links.end() && link->second->target.object == page.scalar;
    };
    if (!program_runs::expectWithin(20s, bound, [] { return std::string("control 7 of Knobs is linked to the scalar"); }))
        return;
    if (wxWindow* close = links->closeButton()) clickCentre(close);
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    for (const int value : {90, 25}) {
        const double before = simulatorReal(frame, *page.scalar);
        turnControl(value);
        program_runs::expectWithin(30s, [&] { return simulatorReal(frame, *page.scalar) != before &&
                                                     std::abs(page.dial->value() - simulatorReal(frame, *page.scalar)) < 1e-6; },
                                   [&] {
                                       return "control 7 at " + std::to_string(value) +
                                              " moves the scalar in the simulated ECU and the dial: ECU " +
                                              number(simulatorReal(frame, *page.scalar)) + ", dial " +
                                              number(page.dial->value());
                                   });
        vorncom::Var lower, upper;
        page.scalar->limits(&lower, &upper, ecu);
        const double fraction = vorncom::Var::interpolationFraction(vorncom::Var(simulatorReal(frame, *page.scalar)), lower, upper);
        const uint32_t expected = vorn::midiWord(0xB0, 7, vorn::feedbackValue7(vorn::controllerFeedback(fraction, {})));
        program_runs::expectWithin(20s, [&] { return lastFeedback() == expected; }, [&] {
            return "the control is sent its new position: sent " + std::to_string(lastFeedback()) + ", expected " +
                   std::to_string(expected);
        });
    }
    expect(program_runs::saveScreenshot(frame, "engineer-11-controller.png"), "the screenshot is saved");
}

// The automation client run as a second process of the same user, with
// its argument vector; its exit status (-1 when it did not end in time) and
// what it printed. The program's loop runs meanwhile: it is the server.
int runAutomate(const std::vector<std::string>& arguments, const std::string& output, std::string& printed) {
    std::vector<std::string> args{CALVIX_AUTOMATE_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return program_runs::runProgram(args, output, printed);
}

// 10. A second process attaches over the local socket: the ECU is
// connected, a read of the calibration as a job waits to its end and writes
// its file; the socket and its folder are the user's alone.
void automation(AppMainFrame* frame) {
    stepStarts(10);
    const std::string socket = vorn::automation::automationSocketPath();
    struct stat folder {}, file {};
    const std::string folderPath = socket.substr(0, socket.rfind('/'));
    if (expect(::stat(folderPath.c_str(), &folder) == 0 && ::stat(socket.c_str(), &file) == 0,
               "the automation socket is there: " + socket)) {
        expect((folder.st_mode & 07777) == 0700, "the socket's folder has mode 0700: " + std::to_string(folder.st_mode & 07777));
        expect((file.st_mode & 07777) == 0600, "the socket has mode 0600: " + std::to_string(file.st_mode & 07777));
    }
    const std::string output = program_runs::environment("HOME") + "/files/automate.txt";
    std::string printed;
    const int connected = runAutomate({"--socket", socket, "call", "IsEcuConnected", "get"}, output, printed);
    // The tool prints the result as JSON, an integer as a number.
    expect(connected == 0 && printed == "1",
           "IsEcuConnected is 1: status " + std::to_string(connected) + ", printed " + printed);
    const std::string read = program_runs::environment("HOME") + "/files/automated.ZolTune";
    const int status = runAutomate({"--socket", socket, "read-calibration", read}, output, printed);
    expect(status == 0, "Ecu.ReadCalibration's job waits to S_OK: status " + std::to_string(status) + ", printed " + printed);
    expect(std::filesystem::exists(read) && std::filesystem::file_size(read) > 0, "the job's file is written: " + read);
    // A map site through GetObject's object, as the calibration holds it.
    const vorncom::SiteIndex site{3u, 2u};
    vorncom::MetaObject* fuel = objectNamed(frame, L"Fuel");
    const int got = runAutomate({"--socket", socket, "call", "GetObject", "method", "[\"Map\", \"Fuel\"]", "then", "GetReal",
                                 "method", "[[3, 2]]"},
                                output, printed);
    const double cell = fuel ? sessionReal(frame, *fuel, site) : std::nan("");
    expect(got == 0 && !printed.empty() && std::abs(std::strtod(printed.c_str(), nullptr) - cell) < 1e-6,
           "GetObject(\"Map\", \"Fuel\").GetReal([3, 2]) is the calibration's site: status " + std::to_string(got) +
               ", printed " + printed + ", calibration " + number(cell));
    program_runs::expectWithin(30s, [&] { return frame->ecuMediator()->transactions().empty() &&
                                                 !program_runs::matchingCalibrationAsked(); },
                               [] { return std::string("the program's read ends"); });
}

constexpr const char* kSavedName = "engineer-page";

// File > Save As..., the calibration browser answered with the path's name.
void saveCalibrationAs(AppMainFrame* frame) {
    EcuMediator* mediator = frame->ecuMediator();
    program_runs::PromptAnswers::browserDriven() = true;
    using Browser = vorn::testing_support::ModalDriver<vorn::layouts::CalBrowser>;
    Browser driver({[](vorn::layouts::CalBrowser* b) { b->setFileName(String(kSavedName)); },
                    clickUntil<vorn::layouts::CalBrowser>([](vorn::layouts::CalBrowser* b) { return b->acceptButton(); },
                                                          [](vorn::layouts::CalBrowser*) { return false; })});
    expect(chooseMenu(frame, "File", "Save As..."), "File > Save As... is there");
    program_runs::expectWithin(30s, [&] { return !mediator->calibrationFileName().empty() && !mediator->isModified() &&
                                                 !Browser::running(); },
                               [&] { return std::string("the calibration is saved under a name"); });
    program_runs::PromptAnswers::browserDriven() = false;
    note("calibration " + mediator->calibrationFileName().utf8_string());
}

// 12, first half: the calibration saved with its work page, the working
// layout saved, and the program left through File > Exit (the parent reads
// its status).
void saveForRestart(AppMainFrame* frame) {
    stepStarts(12);
    saveCalibrationAs(frame);
    expect(chooseMenu(frame, {"Layout", "Working Layout", "Save Working Layout Now"}),
           "Layout > Working Layout > Save Working Layout Now is there");
}

// 9. The saved calibration converted by hand to version B, the rename
// matched by the old name, and compared with the open one: only the map
// differs, in its shape (its list says "Different Dimensions" rather than
// sites); Create Aspect... from the panel includes it.
void conversionAndComparison(AppMainFrame* frame, Page& page) {
    stepStarts(9);
    EcuMediator* mediator = frame->ecuMediator();
    // The ECU's map given a slope along both axes, so that interpolated
    // sites tell from copied ones; read and saved.
    {
        vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
        vorncom::Ecu* ecu = mediator->calibration();
        if (!expect(sim && ecu, "the simulated ECU is there")) return;
        for (uint32_t y = 0; y < 12; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                const uint32_t at[2] = {x, y};
                const vorncom::EcuDataRef ref = page.fuel->dataRef(vorncom::SiteIndex(at, 2), ecu);
                const vorncom::EcuRaw bytes = page.fuel->toEcuRaw(
                    vorncom::Var::fromPayload(vorncom::unsignedTypeOfSize(int(ref.size)), uint64_t(200 + 13 * x + 5 * y)));
                if (bytes.length() >= int(ref.size)) sim->image().writeRange(ref, bytes.data());
            }
    }
    if (!expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "ECU > Read Calibration reads it")) return;
    // Save is offered only for a modified calibration: Save As... again.
    saveCalibrationAs(frame);
    const std::string saved = mediator->calibrationFileName().utf8_string();
    if (!expect(!saved.empty() && fs::exists(saved) && !mediator->isModified(), "the calibration is saved: " + saved)) return;
    try {
        vorncom::EcuInstallHandler::instance().installFile(String::FromUTF8(program_runs::environment(kVersionBVariable).c_str()));
    } catch (const std::exception& e) {
        expect(false, std::string("version B installs: ") + e.what());
        return;
    }
    const vorncom::EcuIdentity versionB = pathIdentity(true);
    if (!program_runs::expectWithin(60s, [&] { return vorncom::EcuInstallHandler::instance().findByIdentity(versionB); },
                                    [] { return std::string("version B is installed"); }))
        return;
    const std::string converted = program_runs::convertByHand(
        frame, saved, versionB, program_runs::environment("HOME") + "/files/engineer-b", "engineer-09-convert");
    if (converted.empty()) return;
    using Browser = vorn::testing_support::ModalDriver<vorn::layouts::CalBrowser>;
    {
        program_runs::PromptAnswers::browserDriven() = true;
        Browser choose({[&](vorn::layouts::CalBrowser* browser) {
            browser->selectPath(String::FromUTF8(converted.c_str()));
            browser->onAccept();
        }});
        expect(chooseMenu(frame, "File", "Compare Calibration..."), "File > Compare Calibration... is there");
        program_runs::expectWithin(30s, [] { return !Browser::running(); }, [] { return std::string("the browser was answered"); });
        program_runs::PromptAnswers::browserDriven() = false;
    }
    vorncom::ComparePanel* panel = nullptr;
    if (!program_runs::expectWithin(30s, [&] {
            const auto panels = vorncom::ComparePanel::panels();
            panel = panels.size() == 1 ? panels[0] : nullptr;
            return panel && panel->comparisons() >= 1 && panel->IsShownOnScreen();
        }, [] { return std::string("a comparison tab shows"); }))
        return;
    // The renamed scalar pairs with its old name and holds its value; the
    // map alone differs, in its shape (an axis of another site count).
    std::string lists;
    for (const auto& list : panel->sources().items)
        lists += list->title().utf8_string() + " (" + std::to_string(list->rowCount(vorn::rootIndex())) + " rows); ";
    auto* map = panel->sources().count() == 1 ? dynamic_cast<vorncom::MultiDifferencesModel*>(panel->sources().items[0].get())
                                               : nullptr;
    if (!expect(map && map->rowItems(0).first == page.fuel && map->dimensionsDiffer() &&
                    map->cellText(0, 0) == String(L"Different Dimensions"),
                "only the map differs, in its dimensions: " + lists))
        return;
    // The converted file holds the scalar's value under its new name and the
    // map resampled by index position (the conversion's rule, not by
    // breakpoint value): site x of 17 reads the ECU's row at x * 15 / 16,
    // interpolated between its neighbours.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definitionB = pathDefinition(true);
    vorn::RefCountedGuardedPtr<vorncom::Calibration> file =
        vorncom::Calibration::loadForVyn(String::FromUTF8(converted.c_str()), definitionB.get());
    vorncom::MetaObject* fuelB = definitionB->findObjectByName(String(L"Fuel"));
    vorncom::MetaObject* scalarB = definitionB->findObjectByName(String(L"Idle Speed"));
    if (!expect(file.get() && fuelB && scalarB, "the converted file opens with version B")) return;
    const auto at = [](uint32_t x, uint32_t y) {
        const uint32_t site[2] = {x, y};
        return vorncom::SiteIndex(site, 2);
    };
    const auto inFile = [&](vorncom::MetaObject& object, const vorncom::SiteIndex& site) {
        vorncom::Var out;
        object.getReal(out, site, nullptr, file.get());
        return out.toDouble();
    };
    int wrong = 0;
    std::string first;
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 17; ++x) {
            const double got = inFile(*fuelB, at(x, y));
            const double position = x * 15.0 / 16.0;
            const uint32_t lower = uint32_t(position), upper = std::min<uint32_t>(lower + 1, 15);
            const double a = simulatorReal(frame, *page.fuel, at(lower, y));
            const double want = a + (simulatorReal(frame, *page.fuel, at(upper, y)) - a) * (position - lower);
            // Within a raw step (0.1), the written value's rounding.
            if (!(std::abs(got - want) < 0.1) && wrong++ == 0)
                first = "site (" + std::to_string(x) + ", " + std::to_string(y) + ") holds " + number(got) + ", expected " + number(want);
        }
    expect(wrong == 0, "the converted map is the ECU's resampled: " + std::to_string(wrong) +
                           " sites wrong, " + first);
    expect(inFile(*scalarB, vorncom::SiteIndex::empty()) == simulatorReal(frame, *page.scalar),
           "the renamed scalar keeps its value: " + number(inFile(*scalarB, vorncom::SiteIndex::empty())) + ", ECU " +
               number(simulatorReal(frame, *page.scalar)));
    // Create Aspect...: the aspect dialog opens with the map included.
    bool included = false;
    std::string seen;
    {
        using Aspect = vorn::testing_support::ModalDriver<vorncom::CalAspectDialog>;
        Aspect driver({[&](vorncom::CalAspectDialog* dialog) {
            const std::vector<int32_t>& maps = dialog->creator().included(10);
            included = std::find(maps.begin(), maps.end(), int32_t(page.fuel->vynIndex())) != maps.end();
            seen = std::to_string(maps.size()) + " maps, " + std::to_string(dialog->creator().included(7).size()) +
                   " options, " + std::to_string(dialog->creator().included(9).size()) + " tables included";
            program_runs::saveScreenshot(dialog, "engineer-09-aspect.png");
            dialog->EndModal(wxID_CANCEL);
        }});
        if (expect(panel->createAspectButton()->IsEnabled(), "Create Aspect... is enabled"))
            clickCentre(panel->createAspectButton());
        program_runs::expectWithin(30s, [&] { return !seen.empty() && !Aspect::running(); },
                                   [] { return std::string("Create Aspect... opens the aspect dialog"); });
    }
    expect(included && seen.rfind("1 maps, 0 options, 0 tables", 0) == 0,
           "the aspect dialog includes the differing map alone: " + seen);
    // The screen: the differing map's row shows its text in the grid.
    vorn::gui::wx::ModelGrid* grid = panel->differencesGrid();
    const auto drawn = [&] {
        // The cell's rectangle is the viewport's.
        const wxRect cell = grid->visibleCellRect(0, 0);
        wxWindow* viewport = grid->viewport();
        vorn::testing_support::ScreenPixels shot(viewport);
        if (cell.width < 20 || cell.height < 6) return false;
        const wxColour ground = shot.at(cell.GetRight() - 2, cell.y + cell.height / 2);
        int ink = 0;
        for (int y = cell.y + 1; y < cell.GetBottom(); ++y)
            for (int x = cell.x + 1; x < std::min(cell.GetRight(), cell.x + 200); ++x) ink += colourDistance(shot.at(x, y), ground) > 200;
        seen = "cell " + std::to_string(cell.x) + "," + std::to_string(cell.y) + " " + std::to_string(cell.width) + "x" +
               std::to_string(cell.height) + ", " + std::to_string(ink) + " ink pixels";
        return ink > 20;
    };
    program_runs::expectWithin(10s, drawn, [&] { return "the differing row's text is drawn in the grid: " + seen; });
    expect(program_runs::saveScreenshot(panel, "engineer-09-compare.png"), "the screenshot is saved");
}

// 12, second half: a new start; the saved file brings the work page back
// with its views, scripts and sequence, asking nothing of the scripts, and
// the instruments follow the simulated ECU again after Connect.
void restartRun(AppMainFrame* frame) {
    stepStarts(12);
    if (!expect(program_runs::restoreMainWindow(frame, wxRect(0, 0, 1260, 1000)), "the main window gets the screen"))
        return;
    if (!program_runs::expectWithin(10s, [&] { return program_runs::chooseRecent(frame, kSavedName); },
                                    [&] { return "the saved file is in the recent files: " + program_runs::recentLabels(frame); }))
        return;
    EcuMediator* mediator = frame->ecuMediator();
    program_runs::expectWithin(30s, [&] { return mediator->calibration() && mediator->calibration()->calibration().get() &&
                                                 mediator->transactions().empty(); },
                               [] { return std::string("the saved file opens"); });
    Page page;
    program_runs::expectWithin(
        30s,
        [&] {
            page.number = findChild<vorn::NumberView>(frame);
            page.bar = findChild<vorn::BarView>(frame);
            page.tacho = findChild<vorn::TachoView>(frame);
            page.scope = findChild<vorn::ScopePanel>(frame);
            page.dial = findChild<vorn::PotView>(frame);
            page.box = findChild<vorn::CheckBoxView>(frame);
            page.sequencer = findChild<vorn::SequencerView>(frame);
            std::vector<vorn::ButtonView*> buttons;
            program_runs::collectChildren(frame, buttons);
            page.button = nullptr;
            for (vorn::ButtonView* b : buttons)
                if (b->button()->script().Contains(L"onClick")) page.button = b;
            return page.number && page.bar && page.tacho && page.scope && page.dial && page.box && page.sequencer &&
                   page.button && page.scope->IsShownOnScreen();
        },
        [&] {
            return std::string("the work page comes back with its instruments, controls and sequence: number ") +
                   (page.number ? "yes" : "no") + ", bar " + (page.bar ? "yes" : "no") + ", tacho " +
                   (page.tacho ? "yes" : "no") + ", scope " + (page.scope ? "yes" : "no") + ", dial " +
                   (page.dial ? "yes" : "no") + ", box " + (page.box ? "yes" : "no") + ", button " +
                   (page.button ? "yes" : "no") + ", sequencer " + (page.sequencer ? "yes" : "no");
        });
    if (!page.number || !page.bar || !page.tacho || !page.scope || !page.box || !page.sequencer || !page.button) return;
    expect(page.box->script().Contains(L"ecu.option('Idle Mode')"), "the check box has its script back");
    expect(page.sequencer->stepModel().allItems().size() == 4,
           "the sequence has its four steps back: " + std::to_string(page.sequencer->stepModel().allItems().size()));
    expect(program_runs::boxesSaying("contains scripts") == 0, "the program's own file asks nothing of its scripts");

    const vorncom::EcuIdentity identity = pathIdentity();
    if (!connectSimulator(frame, identity)) return;
    vorncom::Ecu* ecu = mediator->calibration();
    vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
    page.swept = vyn ? vyn->findChannelByName(String(L"Lambda")) : nullptr;
    page.option = objectNamed(frame, L"Idle Mode");
    if (!expect(page.swept && page.option, "the session has the swept channel and the option")) return;
    expect(program_runs::driveSine(*page.swept, 5.0, 55.0, 1.0, 150.0), "the simulator sweeps Lambda");
    std::string seen;
    program_runs::expectWithin(30s, [&] { return simulatedValue(frame, *page.swept).toDouble() > 4.0 &&
                                                 instrumentsFollow(frame, page, seen); },
                               [&] { return "the instruments follow the simulated ECU again: " + seen; });
    // The check box's script runs: it shows the option as the ECU holds it.
    setSimulatorRaw(frame, *page.option, 1);
    program_runs::expectWithin(30s, [&] { return page.box->isChecked(); },
                               [&] { return std::string("the check box's script runs again and shows the option"); });
    // 9 runs last: its comparison tab, kept in the layout, would stand in
    // front of the work page at a new start.
    page.fuel = objectNamed(frame, L"Fuel");
    page.scalar = objectNamed(frame, L"Idle Target");
    if (expect(page.fuel && page.scalar, "the session has the map and the scalar")) conversionAndComparison(frame, page);
    note("the restart run reached its end");
}

// Where the parent tells the trust run the user's own copy of the layout.
constexpr const char* kOwnLayoutVariable = "CALVIX_ENGINEER_OWN_LAYOUT";

// The work page's button whose script writes the Fuel map; the newest
// when the page was opened again.
vorn::ButtonView* scriptedButton(wxWindow* root) {
    std::vector<vorn::ButtonView*> buttons;
    program_runs::collectChildren(root, buttons);
    vorn::ButtonView* found = nullptr;
    for (vorn::ButtonView* b : buttons)
        if (b->button()->script().Contains(L"onClick") && b->IsShownOnScreen()) found = b;
    return found;
}

// 8. Started with the saved calibration and a copy of the saved layout
// from outside the user's folders: the copy asks once whether its scripts
// may run, and after Don't Run a click on the button runs nothing. The
// user's own copy, opened through Layout > Open Layout..., asks nothing and
// its button's script runs.
void trustRun(AppMainFrame* frame) {
    stepStarts(8);
    if (!expect(program_runs::restoreMainWindow(frame, wxRect(0, 0, 1260, 1000)), "the main window gets the screen"))
        return;
    EcuMediator* mediator = frame->ecuMediator();
    vorn::ButtonView* button = nullptr;
    if (!program_runs::expectWithin(30s, [&] { return mediator->calibration() && mediator->calibration()->calibration().get() &&
                                                      (button = scriptedButton(frame)); },
                                    [] { return std::string("the calibration and the copied layout's button are there"); }))
        return;
    // The copy's button goes with its page when the own copy opens, whose
    // button may be made at its address: the copy's is known by a reference
    // its going clears.
    const wxWeakRef<vorn::ButtonView> copied(button);
    const std::string question = String(jscript::ScriptTrust::questionText()).utf8_string();
    expect(program_runs::boxesSaying(question) == 1,
           "the copy from outside asks once whether its scripts may run: " + std::to_string(program_runs::boxesSaying(question)));
    vorncom::MetaObject* fuel = objectNamed(frame, L"Fuel");
    if (!expect(fuel != nullptr, "the calibration has the Fuel map")) return;
    const vorncom::SiteIndex site{3u, 2u};
    const double before = sessionReal(frame, *fuel, site);
    // A click as the button takes it; lost clicks are given again.
    const auto click = [](vorn::ButtonView* on) {
        int taken = 0;
        on->button()->clicked.connect([&taken] { ++taken; }, on);
        // Where the page has scrolled away from it, the user scrolls back.
        program_runs::scrollBackTo(on);
        for (int i = 0; i < 3 && !taken; ++i) {
            clickOn(on->button());
            runLoopUntil([&] { return taken > 0 && on->button()->clicksPending() == 0; }, 5s);
        }
        on->button()->clicked.disconnect(on);
        return taken > 0;
    };
    if (!expect(click(button), "the button takes a click")) return;
    JsMessageDialog* output = JsMessageDialog::instance();
    expect(!output || !output->edit()->GetValue().Contains("Fuel written"), "Don't Run: the click prints nothing");
    expect(button->button()->scriptErrorText().empty(), "Don't Run: and lists no error");
    expect(sessionReal(frame, *fuel, site) == before, "Don't Run: the Fuel site is unchanged: " + number(sessionReal(frame, *fuel, site)));
    expect(button->button()->script().Contains(L"ecu.map('Fuel')"), "the script's text is kept");

    // The user's own copy, from the user's layouts folder.
    const String own = String::FromUTF8(program_runs::environment(kOwnLayoutVariable).c_str());
    using Browser = vorn::testing_support::ModalDriver<vorn::layouts::LayoutFileBrowser>;
    Browser driver({[&](vorn::layouts::LayoutFileBrowser* b) {
                        b->fileBrowser()->setFolder(false, false, wxFileName(own).GetPath());
                    },
                    [&](vorn::layouts::LayoutFileBrowser* b) {
                        b->fileBrowser()->setName(wxFileName(own).GetFullName());
                        if (b->selectedPath() != own) Browser::stayOnThisStep();
                    },
                    clickUntil<vorn::layouts::LayoutFileBrowser>([](vorn::layouts::LayoutFileBrowser* b) { return b->acceptButton(); },
                                                                 [](vorn::layouts::LayoutFileBrowser*) { return false; })});
    EngineerAnswers::layoutBrowserDriven() = true;
    expect(chooseMenu(frame, "Layout", "Open Layout..."), "Layout > Open Layout... is there");
    vorn::ButtonView* reopened = nullptr;
    program_runs::expectWithin(30s, [&] { return !Browser::running() && (reopened = scriptedButton(frame)) && reopened != copied.get(); },
                               [] { return std::string("the user's own copy opens in place of the copy"); });
    EngineerAnswers::layoutBrowserDriven() = false;
    if (!reopened) return;
    expect(program_runs::boxesSaying(question) == 1, "the user's own copy asks nothing");
    if (!expect(click(reopened), "the own copy's button takes a click")) return;
    program_runs::expectWithin(30s, [&] {
                                   output = JsMessageDialog::instance();
                                   return output && output->edit()->GetValue().Contains("Fuel written") &&
                                          sessionReal(frame, *fuel, site) != before;
                               },
                               [&] {
                                   return "the own copy's button runs its script: site " + number(sessionReal(frame, *fuel, site)) +
                                          ", printed " + (output ? output->edit()->GetValue().utf8_string() : std::string("nothing")) +
                                          ", error " + reopened->button()->scriptErrorText().utf8_string();
                               });
    if (output) output->Hide();
    note("the trust run reached its end");
}

void engineerRun(AppMainFrame* frame) {
    Page page;
    if (!startAndRead(frame, page)) return;
    // A step that fails leaves the next to go on where it can: each names
    // its own number.
    const auto go = [](auto&& stepFn) { stepFn(); };
    go([&] { instruments(frame, page); });
    go([&] { dial(frame, page); });
    go([&] { checkBox(frame, page); });
    go([&] { button(frame, page); });
    go([&] { sequence(frame, page); });
    go([&] { wizardStep(frame); });
    go([&] { automation(frame); });
    go([&] { controller(frame, page); });
    go([&] { saveForRestart(frame); });
    if (Checks::instance().failures() == 0) note("the engineer run reached its end");
}

class EngineerApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<EngineerAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) {
            if (run() == "restart")
                restartRun(frame);
            else if (run() == "trust")
                trustRun(frame);
            else
                engineerRun(frame);
        }
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        if (frame) expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

// ---- the parent ----

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The newest log file of the runs in a HOME.
std::string runLog(const vorn::testing_support::TempFolder& home) {
    const fs::path dir = fs::path(home.file("config")) / "Zol/Calvix/log";
    std::error_code error;
    fs::path newest;
    fs::file_time_type newestTime = fs::file_time_type::min();
    for (const auto& entry : fs::directory_iterator(dir, error))
        if (entry.path().extension() == ".log" && entry.last_write_time() >= newestTime) {
            newest = entry.path();
            newestTime = entry.last_write_time();
        }
    return fileText(newest);
}

// What a run noted after the prefix, to the end of its line.
std::string noted(const std::string& checks, const std::string& prefix) {
    const std::size_t at = checks.find("NOTE " + prefix);
    if (at == std::string::npos) return {};
    const std::size_t from = at + 5 + prefix.size();
    return checks.substr(from, checks.find('\n', from) - from);
}

// A definition's archive, written into the HOME's files under the name.
std::string writeArchive(const vorn::testing_support::TempFolder& home, vorncom::Vyn& definition, const std::string& name) {
    fs::create_directories(home.file("files"));
    const std::vector<uint8_t> bytes = vorncom::writeVyn(definition, vorncom::VynFileData());
    const std::string vyn = home.file("files/" + name + ".vyn");
    std::ofstream(vyn, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string archive = home.file("files/" + name + ".ZolEcudef");
    if (!vorncom::packEcuDefinition(vorn::fromNativePath(vyn), vorn::fromNativePath(archive))) return {};
    return archive;
}

TEST(EngineerPath, InstrumentsControlsScriptsAndASequenceOnOneWorkPage) {
#if !CALVIX_FAULT_INJECTION
    GTEST_SKIP() << "only a build with the fault-injection table replays a control surface";
#endif
    vorn::testing_support::TempFolder home{"engineer-path"};
    const std::string archive = writeArchive(home, *pathDefinition(), "engineer");
    ASSERT_FALSE(archive.empty());
    const std::string replay = home.file("files/midi.txt");
    std::ofstream(replay) << "# the surface the engineer links\nport Knobs\n";
    const std::string versionB = writeArchive(home, *pathDefinition(true), "engineer-b");
    ASSERT_FALSE(versionB.empty());
    const std::vector<std::string> surface{std::string(kReplayVariable) + "=" + replay,
                                           std::string(kVersionBVariable) + "=" + versionB};
    const program_runs::RunResult result = program_runs::runChild(home, "engineer", {archive}, surface);
    program_runs::expectRunReachedItsEnd(result, "the engineer run");
    // 1. No hook slot this batch fills was left empty at the start-up.
    const std::string log = runLog(home);
    ASSERT_NE(log.find("Calvix Version: "), std::string::npos) << "the run wrote its log";
    for (const char* slot : {"UserWizardCatalogue", "ScriptPlatform", "ScriptContextMaker", "CalibrationConverter",
                             "CalibrationTools", "HardwareControllers", "AutomationClassFactory", "ActionCatalogue",
                             "MetaObjectPickerMaker", "ScriptPropertyEditorMaker", "InternalLoggingSetupWindow",
                             "LogDownloadDialogMaker", "AddViewHooks"})
        EXPECT_EQ(log.find(std::string("Hook slot empty: ") + slot), std::string::npos)
            << "step 1: the log names the slot " << slot << " empty";
    // 12. File > Exit ended the run with status 0 (above); a new start in the
    // same HOME brings the work page back.
    const program_runs::RunResult again = program_runs::runChild(home, "restart", {}, surface);
    program_runs::expectRunReachedItsEnd(again, "the restart run");
    // 8. The saved layout copied to a folder outside the user's layouts and
    // named on the command line with the saved calibration.
    const std::string calibration = noted(result.checks, "calibration ");
    const std::string own = noted(result.checks, "layout ");
    ASSERT_TRUE(fs::exists(calibration) && fs::exists(own)) << "step 8: the engineer run saved the calibration "
                                                            << calibration << " and the layout " << own;
    const fs::path outside = fs::path(home.file("files/outside")) / fs::path(own).filename();
    fs::create_directories(outside.parent_path());
    fs::copy_file(own, outside, fs::copy_options::overwrite_existing);
    const program_runs::RunResult trust = program_runs::runChild(
        home, "trust", {calibration, outside.string()}, {std::string(kOwnLayoutVariable) + "=" + own});
    program_runs::expectRunReachedItsEnd(trust, "the trust run");
}

}  // namespace

int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        // The program's scripts run on V8, as the calvix executable has them.
        setScriptPlatform(&engineScriptPlatform());
        wxApp::SetInstance(new EngineerApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
